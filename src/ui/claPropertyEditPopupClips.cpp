/*
 * Lists library clips as menu rows and, when one is picked, loads it and inserts it into the
 * project's media. The work is split over the two hooks of Choose: PrepareChoice does what can
 * fail and keeps the clip in mChosen, then PopupAction inserts it and passes the media key to
 * ClipAdded.
 */
#include "claPropertyEditPopupClips.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claMedia.h"
#include "claProject.h"

#include <QFileInfo>

namespace {
QString FileName(const claClip& clip) { return QFileInfo(clip.File).fileName(); }
}  // namespace

claPropertyEditPopupClips::claPropertyEditPopupClips(claDynamicVariables* record, const QString& caption,
                                                     const QString& key, claProject* project,
                                                     const QString& checkBoxKey, bool variantAware,
                                                     claClip::Kind kind, const claClips* clips)
    : claPropertyEditPopup(record, caption, key, project, checkBoxKey, variantAware),
      mClips(clips ? clips : &claClips::Shared()),
      mKind(kind) {}

qsizetype claPropertyEditPopupClips::AddClipRows(const QImage& loading) {
  qsizetype added = 0;
  // Index 0 is passed over here and in LoadChosen; the clips looked at begin at 1.
  for (size_t i = 1; i < mClips->Clip.size(); ++i) {
    const claClip& clip = *mClips->Clip[i];
    if (clip.Type != mKind) continue;
    // The icon is read once, here: a row added while its icon was missing stays disabled until
    // the menu is built again.
    const QImage icon = clip.Icon;
    if (icon.isNull())
      AddRow(FileName(clip), clip.Name, loading, false);
    else
      AddRow(FileName(clip), clip.Name, icon, true);
    ++added;
  }
  return added;
}

claClip* claPropertyEditPopupClips::LoadChosen(const claClips& clips, claClip::Kind kind, const QString& file) {
  claClip* chosen = nullptr;
  for (size_t i = 1; i < clips.Clip.size() && !chosen; ++i)
    if (clips.Clip[i]->Type == kind && FileName(*clips.Clip[i]).compare(file, Qt::CaseInsensitive) == 0)
      chosen = clips.Clip[i].get();
  QString reason;
  if (!chosen)
    reason = QStringLiteral("The clip \"%1\" is no longer installed.").arg(file);
  else if (chosen->Image.isNull() || chosen->Media.isEmpty())
    if (!chosen->CallLoad(&reason)) chosen = nullptr;
  if (!chosen) {
    // Without a language table the reason alone still says what went wrong.
    const QString text = Multilingual::GetString(QStringLiteral("ClipLoadError"), reason);
    Host().Error(text.isEmpty() ? reason : text);
  }
  return chosen;
}

bool claPropertyEditPopupClips::PrepareChoice(const claValue& value, claValue& stored) {
  // Cleared first, so that a choice that fails or picks a fixed entry cannot leave an earlier clip
  // for PopupAction.
  mChosen = nullptr;
  if (!value.IsString()) return true;  // one of the row's own entries: its number is the change
  claProject* project = Base() ? Base() : (Dyn() ? claProject::Of(*Dyn()) : nullptr);
  if (!project) return false;
  mChosen = LoadChosen(*mClips, mKind, value.ToString());
  if (!mChosen) return false;
  // Replaces the file name as the value to be written, while PopupAction still receives the name
  // and so knows that a clip was picked.
  stored = qint64(0);
  return true;
}

bool claPropertyEditPopupClips::PopupAction(const claValue& value) {
  claClip* clip = mChosen;
  mChosen = nullptr;
  if (!value.IsString() || !clip) return false;
  // The project needs no check here: mChosen is set only after PrepareChoice found one by the same
  // lookup.
  claProject* project = Base() ? Base() : claProject::Of(*Dyn());
  ClipAdded(project->Media().InsertMedia(clip->Media, FileName(*clip), clip->Image, QString()));
  // False keeps the 0 that Choose has just written; true would put the previous number back.
  return false;
}
