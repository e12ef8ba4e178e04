/*
 * Chooses one picture file and hands it to the gallery, whose answer becomes the button's own
 * result.
 */
#include "claPropertyEditButtonGalleryAdd.h"

#include "claHost.h"
#include "claItemGallery.h"
#include "claUserInterface.h"

claPropertyEditButtonGalleryAdd::claPropertyEditButtonGalleryAdd(claDynamicVariables* record, const QString& caption,
                                                                 claProject* project, claItemGallery* gallery,
                                                                 const QString& checkBoxKey, const QString& fileTypes)
    : claPropertyEditButtonGallery(record, caption, project, gallery, checkBoxKey), mFileTypes(fileTypes) {}

bool claPropertyEditButtonGalleryAdd::Action() {
  if (!Gallery()) return false;
  const QString file = Host().UserInterface().ChooseOpenFile(mFileTypes);
  // An empty path means the chooser was cancelled; returning false reports no change.
  if (file.isEmpty()) return false;
  // A refused file gives false as well, so the panel hears of no edit.
  return Gallery()->AddOnePicture(file);
}
