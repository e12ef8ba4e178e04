/*
 * Holds the gallery pointer for the derived buttons and passes an empty button caption, which a
 * subclass can set itself.
 */
#include "claPropertyEditButtonGallery.h"

claPropertyEditButtonGallery::claPropertyEditButtonGallery(claDynamicVariables* record, const QString& caption,
                                                           claProject* project, claItemGallery* gallery,
                                                           const QString& checkBoxKey)
    : claPropertyEditButton(record, caption, QString(), project, checkBoxKey), mGallery(gallery) {}
