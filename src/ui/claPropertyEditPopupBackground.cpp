#include "claPropertyEditPopupBackground.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claMedia.h"
#include "claProject.h"

namespace {
claPropertyEditPopupBackground::ClipLibrary& Library() {
  static claPropertyEditPopupBackground::ClipLibrary library;
  return library;
}
}  // namespace

void claPropertyEditPopupBackground::SetClipLibrary(ClipLibrary library) { Library() = std::move(library); }

claPropertyEditPopupBackground::claPropertyEditPopupBackground(claDynamicVariables* record, const QString& caption,
                                                               const QString& key, const QString& prefix,
                                                               claProject* project, const QString& checkBoxKey,
                                                               bool variantAware)
    : claPropertyEditPopup(record, caption, key, project, checkBoxKey, variantAware), mPrefix(prefix) {
  AddRow(qint64(0), Multilingual::GetString(QStringLiteral("BackgroundPictureClipAdd")));
  AddSeperator();
}

void claPropertyEditPopupBackground::OpenMenu() {
  // Built anew at every opening: a clip whose icon has arrived since can now be chosen.
  std::vector<MenuRow>& menu = Menu();
  if (menu.size() > 2) menu.resize(2);
  if (!Library().backgroundClips) return;
  for (const Clip& clip : Library().backgroundClips()) AddRow(clip.file, clip.name, clip.icon, !clip.icon.isNull());
}

bool claPropertyEditPopupBackground::PopupAction(const claValue& value) {
  if (value.IsInteger() || value.IsDouble()) return false;  // the first entry: no clip
  claProject* project = Base() ? Base() : (Dyn() ? claProject::Of(*Dyn()) : nullptr);
  const QString file = value.ToString();
  QByteArray bytes;
  QImage picture;
  // A clip that cannot be read adds nothing; the row goes back to what it showed.
  if (!project || !Dyn() || !Library().load || !Library().load(file, bytes, picture) || bytes.isEmpty()) return true;
  const qint64 key = project->Media().InsertMedia(bytes, file, picture, QString());
  Dyn()->SetValue(QString(mPrefix + u"Clip"), qint64(0));
  Dyn()->SetValue(QString(mPrefix + u"HasBackgroundImage"), true);
  Dyn()->SetValue(QString(mPrefix + u"BackgroundImage"), key);
  return false;
}
