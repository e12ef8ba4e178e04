#include "claPropertyEditButtonContentPageArea.h"

#include "Multilingual.h"
#include "claPage.h"

claPropertyEditButtonContentPageArea::claPropertyEditButtonContentPageArea(claPage* page)
    : claPropertyEditButton(nullptr, Multilingual::GetString(QStringLiteral("ContexualMenuEditContent")),
                            Multilingual::GetString(QStringLiteral("ButtonEdit")), nullptr, QString()),
      mPage(page) {}

bool claPropertyEditButtonContentPageArea::Action() {
  // The page rebuilds the panel and the palette for the area and redraws the canvas itself.
  if (mPage) mPage->StartEdit(true);
  return false;
}
