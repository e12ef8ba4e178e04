#pragma once

#include <QByteArray>
#include <QString>

class claCreateWebsite;
class claMedia;

// The file name of a picture derived within a build from the entry named `name`: its stem, "_", a
// number that is the same for pictures of the same `digest` within the build, and `extension`. A
// number whose name an entry of `media` holds is passed over, since the media folder receives the
// entries under their own names.
QString claDerivedPictureName(claCreateWebsite& build, const claMedia& media, const QString& name,
                              const QByteArray& digest, const QString& extension);
