#include "claPropertyEditPopupBackground.h"

#include "Multilingual.h"
#include "claBuiltInPicture.h"
#include "claClipMenu.h"
#include "claClips.h"
#include "claDynamicVariables.h"
#include "claProject.h"

claPropertyEditPopupBackground::claPropertyEditPopupBackground(claDynamicVariables* record, const QString& caption,
                                                               const QString& key, const QString& prefix,
                                                               claProject* project, const QString& checkBoxKey,
                                                               bool variantAware, const claClips* clips)
    : claPropertyEditPopup(record, caption, key, project, checkBoxKey, variantAware),
      mPrefix(prefix),
      mClips(clips ? clips : &claClips::Shared()) {
  AddRow(qint64(0), Multilingual::GetString(QStringLiteral("BackgroundPictureClipAdd")));
  AddSeperator();
}

void claPropertyEditPopupBackground::OpenMenu() {
  // Built anew at every opening: a clip whose icon has arrived since can now be chosen.
  std::vector<MenuRow>& menu = Menu();
  if (menu.size() > 2) menu.resize(2);
  static const QImage loading = claBuiltInPicture(u"picBackgroundClipsLoading.png");
  claClipMenu::AddClipRows(*this, *mClips, claClip::Kind::Background, loading);
}

bool claPropertyEditPopupBackground::PrepareChoice(const claValue& value, claValue& stored) {
  mChosen = nullptr;
  if (!value.IsString()) return true;  // the first entry: the base writes 0 back
  claProject* project = Base() ? Base() : (Dyn() ? claProject::Of(*Dyn()) : nullptr);
  if (!project) return false;
  mChosen = claClipMenu::LoadChosen(*mClips, claClip::Kind::Background, value.ToString());
  if (!mChosen) return false;
  // The key is a number; a clip's file name never goes into it.
  stored = qint64(0);
  return true;
}

bool claPropertyEditPopupBackground::PopupAction(const claValue& value) {
  claClip* clip = mChosen;
  mChosen = nullptr;
  if (!value.IsString() || !clip) return false;
  claProject* project = Base() ? Base() : claProject::Of(*Dyn());
  const qint64 key = claClipMenu::AddToMedia(project->Media(), *clip);
  Dyn()->SetValue(QString(mPrefix + u"HasBackgroundImage"), true);
  Dyn()->SetValue(QString(mPrefix + u"BackgroundImage"), key);
  return false;
}
