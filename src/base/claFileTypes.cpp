/*
 * Keeps a fixed table of file types and answers questions about them by type name or by a file's
 * suffix. Each type is built on the first call of its function and then stays in place, so the
 * pointers that All and Find hand out can be kept and compared by address. Lists of types travel
 * as names joined by semicolons; NameFilter, Accepts and OnlyPictures split such a list and look
 * each name up through Find, which walks All.
 */
#include "claFileTypes.h"

#include <QFileInfo>
#include <algorithm>
#include <iterator>

namespace {
// Filled by position from the arguments of CLA_FILE_TYPE, so a field added or moved here must be
// added or moved in every table entry as well.
struct Row {
  const char* name;
  const char* extensions;
  const char* macType;
  const char* macCreator;
  const char* mimeType;
  bool imported;
  const char* conformsTo;
  const char* uti;
};

claFileType Make(const Row& row) {
  claFileType type;
  type.Name = QString::fromUtf8(row.name);
  type.ExtensionsText = QString::fromUtf8(row.extensions);
  for (QString ext : type.ExtensionsText.split(u';', Qt::SkipEmptyParts)) {
    // The table writes extensions with or without a dot; both end up bare and in lower case, the
    // form Matches compares with. ".mp3;.swa" gives "mp3" and "swa".
    if (ext.startsWith(u'.')) ext.remove(0, 1);
    type.Extensions << ext.toLower();
  }
  type.MacType = QString::fromUtf8(row.macType);
  type.MacCreator = QString::fromUtf8(row.macCreator);
  type.MimeType = QString::fromUtf8(row.mimeType);
  type.Imported = row.imported;
  type.ConformsTo = QString::fromUtf8(row.conformsTo);
  type.UTI = QString::fromUtf8(row.uti);
  return type;
}

// The static inside the function is initialised once, even when several threads make the first
// call, and needs no order of start-up between source files.
#define CLA_FILE_TYPE(function, ...)                      \
  const claFileType& function() {                         \
    static const claFileType type = Make(Row{__VA_ARGS__}); \
    return type;                                          \
  }
}  // namespace

bool claFileType::Matches(const QString& fileName) const {
  // Only the part after the last dot counts: "scene.old.OBJ" is tested as "obj". A name without a
  // dot matches no type.
  const QString suffix = QFileInfo(fileName).suffix();
  return !suffix.isEmpty() && Extensions.contains(suffix.toLower());
}

namespace MainTypes {
CLA_FILE_TYPE(Project, "Solvanto Project", ".svp", "svfp", "SVTP", "", false, "", "com.trevalux.solvanto.project")
CLA_FILE_TYPE(Design, "Solvanto Design", ".svd", "svfd", "SVTP", "", false, "", "com.trevalux.solvanto.design")
}  // namespace MainTypes

namespace ImageTypes {
CLA_FILE_TYPE(Gif, "GIF Image", "gif", "GIFf", "????", "", true, "", "com.compuserve.gif")
CLA_FILE_TYPE(Jpg, "JPG Image", "jpg;jpeg", "JPEG", "????", "", true, "", "public.jpeg")
CLA_FILE_TYPE(Png, "PNG Image", "png", "PNGf", "????", "", true, "", "public.png")
CLA_FILE_TYPE(Favicon, "Favicon", "ico", "ICO ", "????", "", true, "", "com.microsoft.ico")
CLA_FILE_TYPE(Svg, "SVG Image", "svg", "svgf", "????", "", true, "", "public.svg-image")
}  // namespace ImageTypes

namespace AudioTypes {
// These names are also lookup keys: All() below repeats them as text, so a renamed type must be
// renamed there too. The same holds for File3dTypes.
CLA_FILE_TYPE(Mp3, "audio/mp3", ".mp3;.swa", "Mp3 ", "????", "", true, "", "public.mp3")
CLA_FILE_TYPE(Wav, "audio/wav", ".wav;.bwf", ".WAV", "????", "", true, "", "public.wav")
CLA_FILE_TYPE(Ogg, "audio/ogg", ".ogg", "OggS", "????", "", true, "", "public.ogg")
QString All() { return QStringLiteral("audio/mp3;audio/wav;audio/ogg"); }
}  // namespace AudioTypes

namespace File3dTypes {
CLA_FILE_TYPE(collada, "collada", ".dae", "", "", "application/xml", true, "public.xml",
              "org.khronos.collada.digital-asset-exchange")
CLA_FILE_TYPE(obj, "obj", ".obj", "", "TVOD", "text/plain", true, "public.text", "public.geometry-definition-format")
CLA_FILE_TYPE(Javascript, "Javascript", ".js;.json", "", "", "application/javascript", true, "public.text",
              "com.netscape.javascript-source")
QString All() { return QStringLiteral("collada;obj;Javascript"); }
}  // namespace File3dTypes

namespace OtherTypes {
// Having no extensions, Generic matches no file by suffix, and TypeName never answers it. It works
// through its name instead: in a list it stands for any file.
CLA_FILE_TYPE(Generic, "Generic", "", "????", "????", "", true, "", "public.data")
CLA_FILE_TYPE(VideoMp4, "video/mp4", ".mp4", "mpg4", "TVOD", "", true, "", "")
CLA_FILE_TYPE(VideoQuicktime, "video/quicktime", ".moov;.mov;.qt;.mqv", "MooV", "TVOD", "", true, "",
              "com.apple.quicktime-movie")
CLA_FILE_TYPE(VideoMpeg, "video/mpeg", ".mpe;.mpeg;.mpg;.m1s;.m1v;.m1a;.m75;.m15;.mp2;.mpm;.mpv;.mpa", "MPEG", "TVOD",
              "", true, "", "public.mpeg")
CLA_FILE_TYPE(Pdf, "application/pdf", ".pdf", "PDF ", "prvw", "", true, "", "com.adobe.pdf")
CLA_FILE_TYPE(Font, "Font", ".ttf;.otf;.ttc;.ps;.bmap;.dfont;.eot;.woff;.woff2", "", "", "", true, "", "public.data")
}  // namespace OtherTypes

namespace claFileTypes {

const QList<const claFileType*>& All() {
  // Find and TypeName see only what is listed here, and the first match wins, so the order would
  // decide between two types that shared an extension.
  static const QList<const claFileType*> types{
      &MainTypes::Project(),       &MainTypes::Design(),       &ImageTypes::Gif(),
      &ImageTypes::Jpg(),          &ImageTypes::Png(),         &ImageTypes::Favicon(),
      &ImageTypes::Svg(),          &AudioTypes::Mp3(),         &AudioTypes::Wav(),
      &AudioTypes::Ogg(),          &File3dTypes::collada(),    &File3dTypes::obj(),
      &File3dTypes::Javascript(),  &OtherTypes::Generic(),     &OtherTypes::VideoMp4(),
      &OtherTypes::VideoQuicktime(), &OtherTypes::VideoMpeg(), &OtherTypes::Pdf(),
      &OtherTypes::Font()};
  return types;
}

const claFileType* Find(const QString& name) {
  // Blanks around the name and its case are ignored, so " PDF image" differs from a known name but
  // " png image " finds Png. An unknown name gives null, which callers must expect.
  const QString wanted = name.trimmed();
  for (const claFileType* type : All())
    if (type->Name.compare(wanted, Qt::CaseInsensitive) == 0) return type;
  return nullptr;
}

QString TypeName(const QString& fileName) {
  for (const claFileType* type : All())
    if (type->Matches(fileName)) return type->Name;
  return {};
}

QString Join(const QList<claFileType>& types) {
  QString joined;
  for (const claFileType& type : types) joined = joined.isEmpty() ? type.Name : Join(joined, type.Name);
  return joined;
}

QString Join(const QString& left, const QString& right) {
  // One pass of replace can leave a pair behind, as "a;;;b" becomes "a;;b", hence the loop. An
  // empty side leaves one semicolon at that end, which the functions reading such lists skip.
  QString joined = left + u';' + right;
  while (joined.contains(QLatin1String(";;"))) joined.replace(QLatin1String(";;"), QLatin1String(";"));
  return joined;
}

namespace {
// Comparing addresses is enough, since Find returns the one instance that Generic() holds.
bool NamesGeneric(const QStringList& names) {
  for (const QString& name : names)
    if (Find(name) == &OtherTypes::Generic()) return true;
  return false;
}
}  // namespace

// Builds the filter text of a Qt file dialog, with entries separated by ";;". "obj;Javascript"
// gives "(*.obj *.js *.json);;obj (*.obj);;Javascript (*.js *.json)". An empty result means no
// restriction, as for a list that names Generic.
QString NameFilter(const QString& typeNames) {
  const QStringList names = typeNames.split(u';', Qt::SkipEmptyParts);
  if (NamesGeneric(names)) return {};
  QStringList filters;
  QStringList allPatterns;
  for (const QString& name : names) {
    const claFileType* type = Find(name);
    // Unknown names and types without extensions add no entry; if nothing else is listed, the
    // result is empty.
    if (!type || type->Extensions.isEmpty()) continue;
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
  const QStringList names = typeNames.split(u';', Qt::SkipEmptyParts);
  // Generic has to be tested before the loop, because its own Matches is false for every file.
  if (NamesGeneric(names)) return true;
  for (const QString& name : names) {
    const claFileType* type = Find(name);
    if (type && type->Matches(fileName)) return true;
  }
  return false;
}

bool OnlyPictures(const QString& typeNames) {
  const QStringList names = typeNames.split(u';', Qt::SkipEmptyParts);
  const claFileType* pictures[] = {&ImageTypes::Gif(), &ImageTypes::Jpg(), &ImageTypes::Png(),
                                   &ImageTypes::Favicon(), &ImageTypes::Svg()};
  for (const QString& name : names) {
    const claFileType* type = Find(name);
    // An unknown name arrives here as null, which is not among the pictures, so it makes the
    // answer false.
    if (std::find(std::begin(pictures), std::end(pictures), type) == std::end(pictures)) return false;
  }
  // An empty list passes the loop untouched; this keeps it from counting as pictures only.
  return !names.isEmpty();
}

}  // namespace claFileTypes
