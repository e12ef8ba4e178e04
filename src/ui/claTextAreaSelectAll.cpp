#include "claTextAreaSelectAll.h"

#include <QAction>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

claTextAreaSelectAll::claTextAreaSelectAll(QWidget* parent) : QTextEdit(parent) {
  // Pasted and dropped text arrives as plain text; only the control itself colours text.
  setAcceptRichText(false);
}

claTextAreaSelectAll::~claTextAreaSelectAll() = default;

QString claTextAreaSelectAll::Text() const {
  QString text = document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text;
}

void claTextAreaSelectAll::AssignText(const QString& text) {
  const QTextCharFormat format = currentCharFormat();
  QTextCursor cursor(document());
  cursor.select(QTextCursor::Document);
  cursor.insertText(text, format);
  setTextCursor(cursor);
  setCurrentCharFormat(format);
}

qint64 claTextAreaSelectAll::UnitsToCharacters(const QString& text, qsizetype units) {
  units = std::clamp<qsizetype>(units, 0, text.size());
  qint64 characters = 0;
  for (qsizetype i = 0; i < units; ++i, ++characters)
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
  return characters;
}

qsizetype claTextAreaSelectAll::CharactersToUnits(const QString& text, qint64 characters) {
  qsizetype i = 0;
  for (qint64 c = 0; c < characters && i < text.size(); ++c)
    i += text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
  return i;
}

qint64 claTextAreaSelectAll::SelStart() const {
  return UnitsToCharacters(Text(), textCursor().selectionStart());
}

qint64 claTextAreaSelectAll::SelLength() const {
  const QTextCursor cursor = textCursor();
  const QString text = Text();
  return UnitsToCharacters(text, cursor.selectionEnd()) - UnitsToCharacters(text, cursor.selectionStart());
}

void claTextAreaSelectAll::Select(qsizetype anchorUnits, qsizetype positionUnits) {
  QTextCursor cursor(document());
  cursor.setPosition(anchorUnits);
  cursor.setPosition(positionUnits, QTextCursor::KeepAnchor);
  setTextCursor(cursor);
}

void claTextAreaSelectAll::SetSelStart(qint64 start) {
  const qsizetype units = CharactersToUnits(Text(), std::max<qint64>(start, 0));
  Select(units, units);
}

void claTextAreaSelectAll::SetSelLength(qint64 length) {
  const QString text = Text();
  const qsizetype startUnits = textCursor().selectionStart();
  const qint64 end = UnitsToCharacters(text, startUnits) + std::max<qint64>(length, 0);
  Select(startUnits, CharactersToUnits(text, end));
}

QColor claTextAreaSelectAll::SelTextColor() const { return currentCharFormat().foreground().color(); }

void claTextAreaSelectAll::SetSelTextColor(const QColor& colour) { setTextColor(colour); }

QString claTextAreaSelectAll::SelText() const {
  QString text = textCursor().selectedText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text;
}

void claTextAreaSelectAll::SetSelText(const QString& text) {
  const QTextCharFormat format = currentCharFormat();
  QTextCursor cursor = textCursor();
  cursor.insertText(text, format);
  setTextCursor(cursor);
  setCurrentCharFormat(format);
}

void claTextAreaSelectAll::Event_EnableMenuItems(QAction* editSelectAll, QAction* editDeselectAll) {
  const qint64 n = UnitsToCharacters(Text(), Text().size());
  const qint64 s = SelLength();
  if (editSelectAll) editSelectAll->setEnabled(n >= 1 && s < n);
  if (editDeselectAll) editDeselectAll->setEnabled(s >= 1);
}

bool claTextAreaSelectAll::_EditSelectAll_Action() {
  SetSelStart(0);
  SetSelLength(UnitsToCharacters(Text(), Text().size()));
  return true;
}

bool claTextAreaSelectAll::_EditDeselectAll_Action() {
  SetSelStart(SelStart());
  return true;
}
