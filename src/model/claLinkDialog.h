#pragma once

#include <QString>
#include <QVariant>

class claLink;
class claMedia;
class claProject;

// What the editing of a link value needs of the link dialog: its controls' values and states,
// independent of widgets, so the editing runs headless in tests. The window (winLink) implements it.
class claLinkDialog {
 public:
  enum class Kind { None, Internal, Email, File, Custom };

  virtual ~claLinkDialog() = default;

  virtual void SetLink(claLink* link) = 0;
  virtual void SetMedia(claMedia* media) = 0;  // of the file button
  virtual void SetEmailKindEnabled(bool enabled) = 0;
  virtual void SetNewWindowEnabled(bool enabled) = 0;

  // The page popup: tagged rows, selection by tag (a selection that meets a row rebuilds the
  // element popup for that page).
  virtual void AddPageRow(const QString& caption, const QVariant& tag, bool enabled) = 0;
  virtual void AddPageSeparator() = 0;
  virtual void SetSelectedPage(const QVariant& tag) = 0;
  virtual QVariant SelectedPage() const = 0;  // invalid when none is selected
  // The page-element popup keeps a selected tag even when no row carries it.
  virtual void AddElementRow(const QString& caption, const QVariant& tag, bool enabled) = 0;
  virtual void AddElementSeparator() = 0;
  virtual void DeleteAllElementRows() = 0;
  virtual void SetSelectedElement(const QVariant& tag) = 0;
  virtual QVariant SelectedElement() const = 0;

  // Choosing a kind applies its enabling rule; None chooses no radio button.
  virtual void Choose(Kind kind) = 0;
  virtual Kind Chosen() const = 0;
  virtual void SetEmail(const QString& text) = 0;
  virtual QString Email() const = 0;
  virtual void SetCustom(const QString& text) = 0;
  virtual QString Custom() const = 0;
  virtual void SetFileId(qint64 id) = 0;
  virtual qint64 FileId() const = 0;
  virtual void SetNewWindow(bool checked) = 0;
  virtual bool NewWindow() const = 0;

  // Shows the dialog modally; true when its OK button ended it.
  virtual bool Run() = 0;
  virtual void Close() = 0;
};

// The page model's part of the dialog: the page tree of the page popup and, whenever the chosen
// page changes, the page-element rows (anchors, animations, the redirect switch). Installed by the
// page model; without it the page popup offers only what the editing adds itself.
class claLinkPageChoice {
 public:
  virtual ~claLinkPageChoice() = default;
  // Whether the project's editor shows a page or an area template (the "current page" row).
  virtual bool EditorShowsPageOrArea(claProject* project) = 0;
  // Adds the pages below `level` depth-first and selects the link's page.
  virtual void AddToPagePopup(claLink& link, claLinkDialog& dialog, qint64 level) = 0;
  // The chosen page changed: rebuild the page-element rows for it and select the element tag 0.
  virtual void PageChanged(claLink& link, claLinkDialog& dialog) = 0;
};
