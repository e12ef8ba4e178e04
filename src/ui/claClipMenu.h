#pragma once

#include "claClips.h"

class claMedia;
class claPropertyEditPopup;

// The clip part of the popups that offer clips of one kind (the counter's digit strips, the
// backgrounds' pictures). The menu is built from the icons the library has made so far and reads
// no clip file; only a chosen clip is read, and before anything of the choice is written.
namespace claClipMenu {

// Appends a row for every clip of `kind` in the library's order: the name of the clip's file as
// the value, the clip's name as the caption (no language key), its icon. A clip whose icon is
// still being made shows `loading` and cannot be chosen. Answers the number of rows appended.
qsizetype AddClipRows(claPropertyEditPopup& popup, const claClips& clips, claClip::Kind kind, const QImage& loading);

// The first clip of `kind` whose file is named `file` (letter case ignored), its bytes and picture
// read when it was not loaded before. Null when there is no such clip or its file gives no
// picture; the user is then told why, and the caller writes nothing.
claClip* LoadChosen(const claClips& clips, claClip::Kind kind, const QString& file);

// Adds a loaded clip's file to `media` (an entry with the same bytes is taken again) and answers
// its media key.
qint64 AddToMedia(claMedia& media, const claClip& clip);

}  // namespace claClipMenu
