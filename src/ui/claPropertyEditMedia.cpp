/*
 * Opens the media library's editor on a press and reports an edit when the editor answers true; a
 * row without a library does nothing.
 */
#include "claPropertyEditMedia.h"

#include "claMedia.h"

claPropertyEditMedia::claPropertyEditMedia(claDynamicVariables* record, const QString& caption, claMedia* media,
                                           const QString& buttonCaption, claProject* project,
                                           const QString& checkBoxKey)
    : claPropertyEditButton(record, caption, buttonCaption, project, checkBoxKey), mMedia(media) {}

bool claPropertyEditMedia::Action() { return mMedia && mMedia->ShowMediaEditor(); }
