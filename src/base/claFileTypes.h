#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A file type as the open and save dialogs, drops and the document code recognise files by: a
// name ("PNG Image", "audio/mp3", "Solvanto Project") and the file name extensions it stands for,
// with the codes the type is declared by on other systems. One shared object per type, built at its
// first use (thread-safe) and never changed afterwards, so any thread may read it.
struct claFileType {
  QString Name;
  QStringList Extensions;  // lower case, without the dot, in the order of ExtensionsText
  // The extensions as the type declares them, ";"-separated; the picture types write them without
  // a dot ("jpg;jpeg"), the others with one (".mp3;.swa"). A document's suggested file name is its
  // title followed by this text, so the document types carry exactly one extension.
  QString ExtensionsText;
  QString MacType;
  QString MacCreator;
  QString MimeType;
  bool Imported = true;  // false for the program's own document types
  QString ConformsTo;
  QString UTI;

  // True when the file name's extension (either case) is one of the type's. A type without
  // extensions (Generic) matches no name here; filters that name it accept every file instead.
  bool Matches(const QString& fileName) const;
};

namespace MainTypes {
const claFileType& Project();
const claFileType& Design();
}  // namespace MainTypes

namespace ImageTypes {
const claFileType& Gif();
const claFileType& Jpg();
const claFileType& Png();
const claFileType& Favicon();
const claFileType& Svg();
}  // namespace ImageTypes

namespace AudioTypes {
const claFileType& Mp3();
const claFileType& Wav();
const claFileType& Ogg();
// The filter of every audio type that the program imports: "audio/mp3;audio/wav;audio/ogg".
QString All();
}  // namespace AudioTypes

namespace File3dTypes {
const claFileType& collada();
const claFileType& obj();
const claFileType& Javascript();
// The filter of the 3D model file chooser: "collada;obj;Javascript".
QString All();
}  // namespace File3dTypes

namespace OtherTypes {
// Any file: a filter or drop target naming it accepts every file.
const claFileType& Generic();
const claFileType& VideoMp4();
const claFileType& VideoQuicktime();
const claFileType& VideoMpeg();
const claFileType& Pdf();
const claFileType& Font();
}  // namespace OtherTypes

namespace claFileTypes {
// Every type, set by set in the order the sets are declared above.
const QList<const claFileType*>& All();
// The known type of a name (letter case ignored), or nullptr.
const claFileType* Find(const QString& name);
// The name of the type whose extensions hold the file's extension; empty when none does.
QString TypeName(const QString& fileName);
// Joins type names with ";", the form that filters are handed around in.
QString Join(const QList<claFileType>& types);
// Joins two filter texts (a type name, or names already joined) with one ";" between them: a
// doubled ";" that the join would make is written once.
QString Join(const QString& left, const QString& right);
// A Qt name filter ("GIF Image (*.gif);;...") for a ";"-separated list of type names; an empty list,
// one naming no known type, or one naming Generic gives the empty filter, which offers every file.
QString NameFilter(const QString& typeNames);
// True when the file's extension belongs to one of the named types, or the list names Generic.
bool Accepts(const QString& typeNames, const QString& fileName);
// True when the list names picture types only (at least one): a chooser of such files starts
// among the user's pictures.
bool OnlyPictures(const QString& typeNames);
}  // namespace claFileTypes
