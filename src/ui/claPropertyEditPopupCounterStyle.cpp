#include "claPropertyEditPopupCounterStyle.h"

#include "Multilingual.h"
#include "claBuiltInPicture.h"
#include "claClipMenu.h"
#include "claClips.h"
#include "claDynamicVariables.h"
#include "claItemCounter.h"
#include "claProject.h"

claPropertyEditPopupCounterStyle::claPropertyEditPopupCounterStyle(claDynamicVariables* record,
                                                                   const QString& caption, const QString& key,
                                                                   claItemCounter* counter, claProject* project,
                                                                   const QString& checkboxKey, const claClips* clips)
    : claPropertyEditPopup(record, caption, key, project, checkboxKey, false),
      mCounter(counter),
      mClips(clips ? clips : &claClips::Shared()) {
  static const char* const kStyles[] = {"CounterPropertyStyleBlack",  "CounterPropertyStyleLightBlue",
                                        "CounterPropertyStyleGreen",  "CounterPropertyStyleRed",
                                        "CounterPropertyStyleOrange", "CounterPropertyStylePink",
                                        "CounterPropertyStyleDarkBlue"};
  for (qint64 n = 1; n <= 7; ++n) {
    const QImage preview =
        mCounter ? claItemCounter::GetPreviewPicture(mCounter->GetPicture(n), 2, true) : QImage();
    AddRow(n, Multilingual::GetString(QLatin1String(kStyles[n - 1])), preview, true);
  }
  AddSeperator();
  AddRow(qint64(0), Multilingual::GetString(QStringLiteral("CounterPropertyStyleCustomStyle")));
}

void claPropertyEditPopupCounterStyle::OpenMenu() {
  std::vector<MenuRow>& menu = Menu();
  if (qsizetype(menu.size()) > kClipStartPos) menu.resize(size_t(kClipStartPos));
  if (mClips->TotalClipsCounter() < 1) return;
  AddSeperator();
  static const QImage loading = claBuiltInPicture(u"picCounterMenuLoading.png");
  // The count says a counter clip is there; the separator goes again when none was listed.
  if (claClipMenu::AddClipRows(*this, *mClips, claClip::Kind::Counter, loading) == 0)
    menu.resize(size_t(kClipStartPos));
}

bool claPropertyEditPopupCounterStyle::PrepareChoice(const claValue& value, claValue& stored) {
  mChosen = nullptr;
  if (!value.IsString()) return true;  // a built-in style or the own strip: its number is the change
  claProject* project = Base() ? Base() : (Dyn() ? claProject::Of(*Dyn()) : nullptr);
  if (!project) return false;
  mChosen = claClipMenu::LoadChosen(*mClips, claClip::Kind::Counter, value.ToString());
  if (!mChosen) return false;
  // "Style" is a number: a clip's strip is the counter's own style.
  stored = qint64(0);
  return true;
}

bool claPropertyEditPopupCounterStyle::PopupAction(const claValue& value) {
  claClip* clip = mChosen;
  mChosen = nullptr;
  if (!value.IsString() || !clip) return false;
  claProject* project = Base() ? Base() : claProject::Of(*Dyn());
  const qint64 key = claClipMenu::AddToMedia(project->Media(), *clip);
  Dyn()->SetValue(QStringLiteral("HasPicture"), true);
  Dyn()->SetValue(QStringLiteral("FileId"), key);
  return false;
}
