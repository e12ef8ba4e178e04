#pragma once

#include "claClips.h"
#include "claPropertyEditPopup.h"

class claMedia;

// A popup that offers the clips of one kind of the clip library (the counter's digit strips, the
// backgrounds' pictures) after its own rows. The clip rows are built from the icons the library has
// made so far and read no clip file; only a chosen clip is read, and before anything of the choice
// is written. A clip that is gone or whose file gives no picture writes nothing, opens no undo step
// and leaves every key as it was; the user is told why. The row's own key is a number and takes 0
// for a clip: a clip's file name never goes into it.
class claPropertyEditPopupClips : public claPropertyEditPopup {
 public:
  // `clips` is the library the menu lists (the application's when null); it outlives the row.
  claPropertyEditPopupClips(claDynamicVariables* record, const QString& caption, const QString& key,
                            claProject* project, const QString& checkBoxKey, bool variantAware, claClip::Kind kind,
                            const claClips* clips);

  // The first clip of `kind` in `clips` whose file is named `file` (letter case ignored), its
  // bytes and picture read when it was not loaded before. Null when there is no such clip or its
  // file gives no picture; the user is then told why.
  static claClip* LoadChosen(const claClips& clips, claClip::Kind kind, const QString& file);

 protected:
  const claClips& Clips() const { return *mClips; }
  // Appends a row for every clip of the kind in the library's order: the name of the clip's file
  // as the value, the clip's name as the caption (no language key), its icon; a clip whose icon is
  // still being made shows `loading` and cannot be chosen. Answers the number of rows appended.
  qsizetype AddClipRows(const QImage& loading);
  // A chosen clip's file is in the project's media library under `mediaKey`: the kind writes its
  // keys, which join the choice's undo step.
  virtual void ClipAdded(qint64 mediaKey) = 0;

  bool PrepareChoice(const claValue& value, claValue& stored) override;
  bool PopupAction(const claValue& value) override;

 private:
  const claClips* mClips;
  claClip::Kind mKind;
  claClip* mChosen = nullptr;  // read by PrepareChoice for the PopupAction that follows
};
