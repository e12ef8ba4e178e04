#pragma once

#include <QByteArray>
#include <QImage>
#include <QStringView>

// The program's own pictures, compiled into its resources under "pictures/".
//
// Decoded once a run and shared by every thread (the build asks for them on its worker), in
// premultiplied ARGB, the format painting is fastest with. A name that is missing gives a null
// picture and is looked up again at the next call, so a failed lookup is never remembered.
QImage claBuiltInPicture(QStringView fileName);

// The picture file's bytes as stored, for copying it into a site without decoding and encoding it
// again; empty when the name is missing.
QByteArray claBuiltInPictureFile(QStringView fileName);
