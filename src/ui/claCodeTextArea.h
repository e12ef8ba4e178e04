#pragma once

#include "claTextAreaSelectAll.h"

#include <QList>
#include <memory>

class QMenu;
class claPage;
class claPlaceCodeSnippetEngineCodeTextArea;

// The code view: a page's generated code in black, with the user's own code snippets of the page
// placed into it in pure red. A stretch of text is snippet code exactly when its colour is
// SnippetColor(); any other red counts as generated code.
class claCodeTextArea : public claTextAreaSelectAll {
  Q_OBJECT
 public:
  explicit claCodeTextArea(QWidget* parent = nullptr);
  ~claCodeTextArea() override;

  static QColor SnippetColor() { return QColor(255, 0, 0); }
  static QColor CodeColor() { return QColor(0, 0, 0); }

  claPage* Page = nullptr;  // the page whose code is shown; not owned, set by the owner before SetText
  // Selection (characters) and scroll position, remembered while the user works so that showing
  // fresh code does not move the user's place. They belong to the control, not to a page.
  qint64 StoredSelStart = 0;
  qint64 StoredSelLength = 0;
  qint64 StoredScrollpositionX = 0;
  qint64 StoredScrollposition = 0;
  // The red text may differ from the page's list of snippets; only parsing the snippets clears it.
  bool Modified = false;
  // While set, text changes are no edits: Modified stays, no TextChange, nothing is remembered.
  bool LockModified = false;
  // Created when the control opens; refers back to this control.
  std::unique_ptr<claPlaceCodeSnippetEngineCodeTextArea> PlaceCodeSnippetEngine;

  // Runs the control's opening once: at its first show, or earlier when the owner asks.
  void EnsureOpen();

  // Shows `code`, the page's code as the build generated it, with Page's snippets placed into it,
  // then puts the remembered scroll position and selection back. Unparsed edits are discarded.
  virtual void SetText(const QString& code);

  // A stretch of snippet code in the text: start and length in UTF-16 units of Text(). A line end
  // belongs to a run when it is red itself, so code over several lines is one run.
  struct Run {
    qsizetype Start = 0;
    qsizetype Length = 0;
  };
  // The red runs, in text order.
  QList<Run> SnippetRuns() const;
  // Every stretch of the text, red or not, in text order; neighbours differ in kind.
  struct StyleRun {
    qsizetype Start = 0;
    qsizetype Length = 0;
    bool Snippet = false;
  };
  QList<StyleRun> StyleRuns() const;

  // True when every character the selection covers is snippet code (also for an empty selection
  // or one inside a single red run). Meant for a non-empty selection.
  bool OnlySnippetsSelected() const;

  // Takes the user's edits into Page's snippets, when there are any (Modified): one snippet per
  // red run, anchored by up to kAnchorLength characters on either side, as one undo step. The
  // anchors of a run are cut from the text without the code of the runs after it, which is the
  // text the placement sees when it puts the snippet back. A text whose runs and anchors equal
  // the page's snippets changes nothing and opens no step. Answers whether the list changed, so
  // that the owner can mark its document changed.
  bool ParseCodeSnippets();

  // Edit > Paste: the clipboard's plain text, never its styles, in the snippet colour, in place
  // of the selection or at the caret. Refused (beep) while the selection touches generated code.
  virtual bool _EditPaste_Action();
  // The contextual menu: copies of the window's Edit and Help items with their current state,
  // after an enabling pass. Null when the control sits in no window with a menu bar.
  std::unique_ptr<QMenu> ConstructContextualMenu();

  // Empties the view without an entry on its undo stack; for the owner while it is locked.
  void Clear();
  // Takes every red run out of the text, the last first; each removal is an edit of the user's.
  // Answers how many went.
  int RemoveSnippetRuns();
  static constexpr qsizetype kAnchorLength = 150;

 Q_SIGNALS:
  // After each change of the text while LockModified is false; Modified is already set.
  void TextChange();

 protected:
  virtual void Event_TextChange();
  virtual void Event_Open();
  virtual void Event_SelChange();
  virtual void Event_LostFocus();

  // Backspace over generated code beeps and deletes nothing; typed text is snippet code.
  virtual bool Event_KeyDown(QKeyEvent* event);

  void showEvent(QShowEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // True when every UTF-16 unit in [from, to) is snippet code.
  bool AllSnippet(qsizetype from, qsizetype to) const;
  // Inserts `text` in the snippet colour in place of the selection, as one step of the view's
  // undo stack.
  void InsertSnippetText(const QString& text);

  bool mOpen = false;
};
