#pragma once

#include "claLinkDialog.h"

#include <QString>

class claPageArea;

// The page model's part of the link dialog: the page tree in the page popup and, for the chosen
// page, the page-element rows (the page itself, its redirects switched off, the animations to
// start and the anchors of its areas and items, with those of the area templates behind them).
//
// Walks over the page tree and over chains of area templates stop at what they already visited,
// so a damaged project (parents or templates in a ring) cannot hang the dialog.
class claPageLinkChoice : public claLinkPageChoice {
 public:
  bool EditorShowsPageOrArea(claProject* project) override;
  void AddToPagePopup(claLink& link, claLinkDialog& dialog, qint64 level) override;
  void PageChanged(claLink& link, claLinkDialog& dialog) override;

  // The rows of one area and of its area templates; true when a row was added.
  static bool FillPageElementPopupAnimation(claProject* project, claLinkDialog& dialog, claPageArea* area);
  static bool FillPageElementPopupItem(claProject* project, claLinkDialog& dialog, claPageArea* area);
  // The animation name as the animation item writes it as its element's id: only a-z, A-Z, 0-9,
  // "_" and "-" are kept.
  static QString CleanAnimationName(const QString& name);

  // Installs one shared instance as the link dialog's page choice.
  static void Install();
};
