/*
 * Offers the background clips in a menu and points the background's picture keys at the one
 * chosen. The constructor lays down two fixed rows, OpenMenu renews the clip rows after them, and
 * the base class loads the chosen clip and stores it in the project before it calls ClipAdded.
 */
#include "claPropertyEditPopupBackground.h"

#include "Multilingual.h"
#include "claBuiltInPicture.h"
#include "claDynamicVariables.h"

claPropertyEditPopupBackground::claPropertyEditPopupBackground(claDynamicVariables* record, const QString& caption,
                                                               const QString& key, const QString& prefix,
                                                               claProject* project, const QString& checkBoxKey,
                                                               bool variantAware, const claClips* clips)
    : claPropertyEditPopupClips(record, caption, key, project, checkBoxKey, variantAware, claClip::Kind::Background,
                                clips),
      mPrefix(prefix) {
  AddRow(qint64(0), Multilingual::GetString(QStringLiteral("BackgroundPictureClipAdd")));
  AddSeperator();
}

void claPropertyEditPopupBackground::OpenMenu() {
  // Built anew at every opening: a clip whose icon has arrived since can now be chosen.
  std::vector<MenuRow>& menu = Menu();
  // Keeps only the constructor's entry and separator: after an opening that listed five clips the
  // size drops from 7 to 2, so the clips are not listed twice.
  if (menu.size() > 2) menu.resize(2);
  static const QImage loading = claBuiltInPicture(u"picBackgroundClipsLoading.png");
  AddClipRows(loading);
}

void claPropertyEditPopupBackground::ClipAdded(qint64 mediaKey) {
  // Both keys carry the prefix given to the constructor, so the same class can serve different
  // backgrounds in one record.
  Dyn()->SetValue(QString(mPrefix + u"HasBackgroundImage"), true);
  Dyn()->SetValue(QString(mPrefix + u"BackgroundImage"), mediaKey);
}
