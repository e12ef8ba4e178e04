/*
 * Offers the counter's numbered styles, its custom style and the library's counter clips in one
 * menu. The first nine rows are made once in the constructor, and OpenMenu cuts the menu back to
 * them before it appends the clips afresh. A chosen clip comes back through ClipAdded, which makes
 * it the counter's own picture.
 */
#include "claPropertyEditPopupCounterStyle.h"

#include "Multilingual.h"
#include "claBuiltInPicture.h"
#include "claDynamicVariables.h"
#include "claItemCounter.h"

claPropertyEditPopupCounterStyle::claPropertyEditPopupCounterStyle(claDynamicVariables* record,
                                                                   const QString& caption, const QString& key,
                                                                   claItemCounter* counter, claProject* project,
                                                                   const QString& checkboxKey, const claClips* clips)
    : claPropertyEditPopupClips(record, caption, key, project, checkboxKey, false, claClip::Kind::Counter, clips),
      mCounter(counter) {
  // The order is tied to the stored numbers: the name at index n - 1 belongs to style n, so moving
  // an entry would relabel existing counters.
  static const char* const kStyles[] = {"CounterPropertyStyleBlack",  "CounterPropertyStyleLightBlue",
                                        "CounterPropertyStyleGreen",  "CounterPropertyStyleRed",
                                        "CounterPropertyStyleOrange", "CounterPropertyStylePink",
                                        "CounterPropertyStyleDarkBlue"};
  for (qint64 n = 1; n <= 7; ++n) {
    const QImage preview =
        mCounter ? claItemCounter::GetPreviewPicture(mCounter->GetPicture(n), 2, true) : QImage();
    AddRow(n, Multilingual::GetString(QLatin1String(kStyles[n - 1])), preview, true);
  }
  // Seven styles, this separator and the custom row fill positions 0 to 8. Adding or removing a
  // fixed row means changing kClipStartPos as well, or OpenMenu cuts at the wrong place.
  AddSeperator();
  AddRow(qint64(0), Multilingual::GetString(QStringLiteral("CounterPropertyStyleCustomStyle")));
}

void claPropertyEditPopupCounterStyle::OpenMenu() {
  std::vector<MenuRow>& menu = Menu();
  if (qsizetype(menu.size()) > kClipStartPos) menu.resize(size_t(kClipStartPos));
  // Returning before the separator is added keeps the menu from ending in a bare line.
  if (Clips().TotalClipsCounter() < 1) return;
  AddSeperator();
  static const QImage loading = claBuiltInPicture(u"picCounterMenuLoading.png");
  // The count says a counter clip is there; the separator goes again when none was listed.
  if (AddClipRows(loading) == 0)
    menu.resize(size_t(kClipStartPos));
}

void claPropertyEditPopupCounterStyle::ClipAdded(qint64 mediaKey) {
  // "Style" took 0 with the choice: the clip's strip is the counter's own style.
  Dyn()->SetValue(QStringLiteral("HasPicture"), true);
  Dyn()->SetValue(QStringLiteral("FileId"), mediaKey);
}
