#pragma once

#include <QTextEdit>

class QAction;

// A multi-line text area holding plain text, whose stretches may differ in colour, with the Edit
// menu's Select All and Deselect All.
//
// Positions and lengths (SelStart, SelLength) count characters, as users of the control count
// them: a character outside the Basic Multilingual Plane (an emoji) is one character, although
// QString and QTextDocument spend two UTF-16 units on it. The conversion happens here, at the edge.
class claTextAreaSelectAll : public QTextEdit {
  Q_OBJECT
 public:
  explicit claTextAreaSelectAll(QWidget* parent = nullptr);
  ~claTextAreaSelectAll() override;

  // The text as the document holds it, block ends as "\n", everything else unchanged (unlike
  // toPlainText, which turns non-breaking spaces into blanks). Its UTF-16 offsets are the
  // document's cursor positions.
  QString Text() const;
  // Replaces the whole text; the new text takes the current typing colour (SelTextColor).
  void AssignText(const QString& text);

  qint64 SelStart() const;
  qint64 SelLength() const;
  // Puts the caret at `start` (clamped to the text), with no selection.
  void SetSelStart(qint64 start);
  // Selects `length` characters from SelStart (clamped to the text).
  void SetSelLength(qint64 length);

  // The colour of the selection's text, or, with a bare caret, of the text typed next.
  QColor SelTextColor() const;
  // Colours the selected text; with a bare caret, text inserted next gets the colour.
  void SetSelTextColor(const QColor& colour);
  QString SelText() const;
  // Replaces the selection (or inserts at the caret) with plain `text` in the current typing
  // colour; the caret stands behind the new text.
  void SetSelText(const QString& text);

  // Edit menu. The window that holds the control binds the two actions to "EditSelectAll" and
  // "EditDeselectAll" while the control has the focus, and asks it to enable them.
  virtual void Event_EnableMenuItems(QAction* editSelectAll, QAction* editDeselectAll);
  virtual bool _EditDeselectAll_Action();
  virtual bool _EditSelectAll_Action();

  // Characters in the first `units` UTF-16 units of `text`, and the reverse; a count beyond the
  // text is clamped to its end.
  static qint64 UnitsToCharacters(const QString& text, qsizetype units);
  static qsizetype CharactersToUnits(const QString& text, qint64 characters);

 private:
  void Select(qsizetype anchorUnits, qsizetype positionUnits);
};
