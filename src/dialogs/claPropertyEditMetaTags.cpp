/*
 * Hands a button press to the tag object's own editor; with null tags the press opens nothing and
 * returns false.
 */
#include "claPropertyEditMetaTags.h"

#include "claMetaTags.h"

claPropertyEditMetaTags::claPropertyEditMetaTags(claDynamicVariables* record, const QString& caption,
                                                 claMetaTags* tags)
    : claPropertyEditButton(record, caption, QString(), nullptr, QString()), mTags(tags) {}

bool claPropertyEditMetaTags::Action() { return mTags && mTags->ShowEditor(); }
