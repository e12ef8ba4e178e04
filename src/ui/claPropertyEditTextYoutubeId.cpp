#include "claPropertyEditTextYoutubeId.h"

#include "claDynamicVariables.h"
#include "claItemMedia.h"
#include "claProject.h"

claPropertyEditTextYoutubeId::claPropertyEditTextYoutubeId(claDynamicVariables* record, const QString& caption,
                                                           const QString& key, claProject* project,
                                                           claItemMedia* item)
    : claPropertyEditText(record, caption, key, TypeIdentifier, project, QString(), false), mItem(item) {}

void claPropertyEditTextYoutubeId::ValueChanged() {
  // Journaled like the typed text, so that a redo brings back the identifier and not the link.
  const QString typed = ReadValue(Text(), claValue(QString())).ToString();
  const QString id = claItemMedia::ExtractVideoId(typed, claItemMedia::ShortLinkHost(mItem ? mItem->Base() : nullptr));
  if (!id.isEmpty() && id != typed) Dyn()->SetValue(Text(), id);
}

bool claPropertyEditTextYoutubeId::ChangeValue(const QString& text) {
  if (!claPropertyEditText::ChangeValue(text)) return false;
  // The base has cleaned the identifier by now: only an id of letters, digits, "_" and "-" is asked
  // for, and an empty one drops the preview without asking.
  if (mItem) mItem->StartPreviewLoad();
  return true;
}
