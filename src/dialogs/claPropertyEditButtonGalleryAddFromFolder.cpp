/*
 * Chooses a folder and starts the gallery's import; a null result from AddFromFolder is reported
 * as no change.
 */
#include "claPropertyEditButtonGalleryAddFromFolder.h"

#include "claGalleryAddFilesThread.h"
#include "claHost.h"
#include "claItemGallery.h"
#include "claUserInterface.h"

bool claPropertyEditButtonGalleryAddFromFolder::Action() {
  if (!Gallery()) return false;
  const QString folder = Host().UserInterface().ChooseFolder();
  if (folder.isEmpty()) return false;
  return Gallery()->AddFromFolder(folder) != nullptr;
}
