/*
 * Reduces an entered profile text to its id: ValueChanged reads the value back and runs it through
 * FollowProfileId.
 */
#include "claPropertyEditTextFollow.h"

#include "claDynamicVariables.h"
#include "claItemSocialMarketing.h"

claPropertyEditTextFollow::claPropertyEditTextFollow(claDynamicVariables* record, const QString& caption,
                                                     const QString& key, claProject* project,
                                                     const QString& checkBoxKey)
    : claPropertyEditText(record, caption, key, TypeText, project, checkBoxKey, false) {}

void claPropertyEditTextFollow::ValueChanged() {
  const QString typed = ReadValue(Text(), claValue(QByteArray())).ToString();
  const QString id = claItemSocialMarketing::FollowProfileId(typed);
  // Text that is already a plain id is left alone, which spares a second write of the same value.
  if (id != typed) Dyn()->SetValue(Text(), id);
}
