/*
 * Sets up a file row with a fixed caption, fixed keys and a filter of four picture types.
 */
#include "claPropertyEditFileMenuPicture.h"

#include "Multilingual.h"
#include "claFileTypes.h"
#include "claProject.h"

QString claPropertyEditFileMenuPicture::FileTypes() {
  return claFileTypes::Join({ImageTypes::Jpg(), ImageTypes::Png(), ImageTypes::Gif(), ImageTypes::Svg()});
}

// FileTypes is static, so it can be called here before the base is constructed. The conditional
// keeps a null project from being dereferenced.
claPropertyEditFileMenuPicture::claPropertyEditFileMenuPicture(claDynamicVariables* record, claProject* project)
    : claPropertyEditFile(record, Multilingual::GetString(QStringLiteral("PagePropertyMenuPicture")),
                          QStringLiteral("MenuPicture"), project ? &project->Media() : nullptr, FileTypes(), project,
                          QStringLiteral("HasMenuPicture"), false, false) {}
