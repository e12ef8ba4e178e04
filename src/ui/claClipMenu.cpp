#include "claClipMenu.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claMedia.h"
#include "claPropertyEditPopup.h"

#include <QFileInfo>

namespace claClipMenu {

namespace {
QString FileName(const claClip& clip) { return QFileInfo(clip.File).fileName(); }
}  // namespace

qsizetype AddClipRows(claPropertyEditPopup& popup, const claClips& clips, claClip::Kind kind, const QImage& loading) {
  qsizetype added = 0;
  for (size_t i = 1; i < clips.Clip.size(); ++i) {
    const claClip& clip = *clips.Clip[i];
    if (clip.Type != kind) continue;
    // The icon is read once, here: a row added while its icon was missing stays disabled until
    // the menu is built again.
    const QImage icon = clip.Icon;
    if (icon.isNull())
      popup.AddRow(FileName(clip), clip.Name, loading, false);
    else
      popup.AddRow(FileName(clip), clip.Name, icon, true);
    ++added;
  }
  return added;
}

claClip* LoadChosen(const claClips& clips, claClip::Kind kind, const QString& file) {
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

qint64 AddToMedia(claMedia& media, const claClip& clip) {
  return media.InsertMedia(clip.Media, FileName(clip), clip.Image, QString());
}

}  // namespace claClipMenu
