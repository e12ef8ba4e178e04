#include "claFontList.h"

#include <QFontDatabase>
#include <QMutex>

namespace {
QMutex gMutex;
std::shared_ptr<const claFontList> gCurrent;
QHash<QString, QString> gActivated;  // folded family -> installed name

QString Fold(const QString& s) { return s.toCaseFolded(); }
}  // namespace

void claFontList::Add(const QString& name, const QString& psName, const QString& family) {
  mPsName.insert(Fold(name), Names{name, psName});
  mFamily.insert(Fold(name), Names{name, family});
  mName.insert(Fold(psName), Names{psName, name});
}

std::optional<QString> claFontList::FontPsName(const QString& name) const {
  const auto it = mPsName.constFind(Fold(name));
  if (it == mPsName.cend()) return std::nullopt;
  return it->value;
}

std::optional<QString> claFontList::FontFamily(const QString& name) const {
  const auto it = mFamily.constFind(Fold(name));
  if (it == mFamily.cend()) return std::nullopt;
  return it->value;
}

std::optional<QString> claFontList::FontName(const QString& psName) const {
  const auto it = mName.constFind(Fold(psName));
  if (it == mName.cend()) return std::nullopt;
  return it->value;
}

std::shared_ptr<const claFontList> claFontList::FromSystem() {
  auto list = std::make_shared<claFontList>();
  const QStringList families = QFontDatabase::families();
  for (const QString& family : families) {
    list->Add(family, family, family);
    for (const QString& style : QFontDatabase::styles(family)) {
      // "Regular" and "Normal" are the family itself, not a face name anybody writes.
      if (style.compare(QLatin1String("Regular"), Qt::CaseInsensitive) == 0 ||
          style.compare(QLatin1String("Normal"), Qt::CaseInsensitive) == 0)
        continue;
      const QString face = family + QLatin1Char(' ') + style;
      list->Add(face, face, family);
    }
  }
  return list;
}

std::shared_ptr<const claFontList> claFontList::Current() {
  QMutexLocker lock(&gMutex);
  if (!gCurrent) gCurrent = FromSystem();
  return gCurrent;
}

void claFontList::SetCurrent(std::shared_ptr<const claFontList> list) {
  QMutexLocker lock(&gMutex);
  gCurrent = std::move(list);
}

std::optional<QString> claFontList::ActivatedFont(const QString& family) {
  QMutexLocker lock(&gMutex);
  const auto it = gActivated.constFind(Fold(family));
  if (it == gActivated.cend()) return std::nullopt;
  return *it;
}

void claFontList::SetActivatedFont(const QString& family, const QString& installedName) {
  QMutexLocker lock(&gMutex);
  gActivated.insert(Fold(family), installedName);
}

void claFontList::ClearActivatedFonts() {
  QMutexLocker lock(&gMutex);
  gActivated.clear();
}
