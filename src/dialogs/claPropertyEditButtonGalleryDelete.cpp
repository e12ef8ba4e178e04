/*
 * Empties the gallery at one press and reports a change.
 */
#include "claPropertyEditButtonGalleryDelete.h"

#include "Multilingual.h"
#include "claItemGallery.h"

claPropertyEditButtonGalleryDelete::claPropertyEditButtonGalleryDelete(claDynamicVariables* record,
                                                                       const QString& caption, claProject* project,
                                                                       claItemGallery* gallery,
                                                                       const QString& checkBoxKey)
    : claPropertyEditButtonGallery(record, caption, project, gallery, checkBoxKey) {
  // The gallery base passes an empty caption, so the button's text has to be set here.
  SetButtonCaption(Multilingual::GetString(QStringLiteral("ButtonDelete")));
}

bool claPropertyEditButtonGalleryDelete::Action() {
  if (!Gallery()) return false;
  Gallery()->DeleteAll();
  // Reports a change even if the gallery held no pictures.
  return true;
}
