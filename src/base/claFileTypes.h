#pragma once

#include <QString>
#include <QStringList>

// A file type as the open-file dialogs and drops filter by: a name ("PNG Image", "audio/mp3") and
// the file name extensions it stands for.
struct claFileType {
  QString Name;
  QStringList Extensions;  // lower case, without the dot

  bool Matches(const QString& fileName) const;
};

namespace ImageTypes {
const claFileType& Gif();
const claFileType& Jpg();
const claFileType& Png();
const claFileType& Svg();
}  // namespace ImageTypes

namespace AudioTypes {
const claFileType& Mp3();
const claFileType& Wav();
const claFileType& Ogg();
// The filter of every audio type that the program imports: "audio/mp3;audio/wav;audio/ogg".
QString All();
}  // namespace AudioTypes

namespace claFileTypes {
// The known type of a name, or nullptr.
const claFileType* Find(const QString& name);
// Joins type names with ";", the form that filters are handed around in.
QString Join(const QList<claFileType>& types);
// A Qt name filter ("GIF Image (*.gif);;...") for a ";"-separated list of type names; an empty list
// (or one naming no known type) gives the empty filter, which offers every file.
QString NameFilter(const QString& typeNames);
// True when the file's extension belongs to one of the named types.
bool Accepts(const QString& typeNames, const QString& fileName);
}  // namespace claFileTypes
