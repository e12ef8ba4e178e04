#include "claFileTypes.h"

#include <QFileInfo>

bool claFileType::Matches(const QString& fileName) const {
  return Extensions.contains(QFileInfo(fileName).suffix().toLower());
}

namespace ImageTypes {
const claFileType& Gif() {
  static const claFileType type{QStringLiteral("GIF Image"), {QStringLiteral("gif")}};
  return type;
}
const claFileType& Jpg() {
  static const claFileType type{QStringLiteral("JPG Image"), {QStringLiteral("jpg"), QStringLiteral("jpeg")}};
  return type;
}
const claFileType& Png() {
  static const claFileType type{QStringLiteral("PNG Image"), {QStringLiteral("png")}};
  return type;
}
const claFileType& Svg() {
  static const claFileType type{QStringLiteral("SVG Image"), {QStringLiteral("svg")}};
  return type;
}
}  // namespace ImageTypes

namespace AudioTypes {
const claFileType& Mp3() {
  static const claFileType type{QStringLiteral("audio/mp3"), {QStringLiteral("mp3"), QStringLiteral("swa")}};
  return type;
}
const claFileType& Wav() {
  static const claFileType type{QStringLiteral("audio/wav"), {QStringLiteral("wav")}};
  return type;
}
const claFileType& Ogg() {
  static const claFileType type{QStringLiteral("audio/ogg"), {QStringLiteral("ogg")}};
  return type;
}
QString All() { return claFileTypes::Join({Mp3(), Wav(), Ogg()}); }
}  // namespace AudioTypes

namespace claFileTypes {

const claFileType* Find(const QString& name) {
  for (const claFileType* type : {&ImageTypes::Gif(), &ImageTypes::Jpg(), &ImageTypes::Png(), &ImageTypes::Svg(),
                                  &AudioTypes::Mp3(),
                                  &AudioTypes::Wav(), &AudioTypes::Ogg()}) {
    if (type->Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return type;
  }
  return nullptr;
}

QString Join(const QList<claFileType>& types) {
  QStringList names;
  for (const claFileType& type : types) names << type.Name;
  return names.join(u';');
}

QString NameFilter(const QString& typeNames) {
  QStringList filters;
  QStringList allPatterns;
  for (const QString& name : typeNames.split(u';', Qt::SkipEmptyParts)) {
    const claFileType* type = Find(name);
    if (!type) continue;
    QStringList patterns;
    for (const QString& ext : type->Extensions) patterns << QStringLiteral("*.") + ext;
    allPatterns << patterns;
    filters << type->Name + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  if (filters.isEmpty()) return {};
  // One entry that admits every listed type first, so the dialog opens showing all of them.
  if (filters.size() > 1) filters.prepend(QStringLiteral("(") + allPatterns.join(u' ') + u')');
  return filters.join(QStringLiteral(";;"));
}

bool Accepts(const QString& typeNames, const QString& fileName) {
  for (const QString& name : typeNames.split(u';', Qt::SkipEmptyParts)) {
    const claFileType* type = Find(name);
    if (type && type->Matches(fileName)) return true;
  }
  return false;
}

}  // namespace claFileTypes
