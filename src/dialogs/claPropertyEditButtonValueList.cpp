/*
 * Converts a small table between its stored text and the cells a dialog shows. ShownRows splits
 * the text and formats cells by column kind, EditRows lets the user change them, and StoredText
 * parses them back and joins them. Both conversions walk the header, which therefore fixes the
 * number of cells in a row. Action ties them together and writes when the table's stored form has
 * changed.
 */
#include "claPropertyEditButtonValueList.h"

#include "claDynamicVariables.h"
#include "claNumberText.h"
#include "winEditValueList.h"

#include <QLocale>
#include <cmath>

namespace {
// Unreadable or non-finite text counts as 0.
double ReadPlain(const QString& text) {
  bool ok = false;
  const double v = QLocale::c().toDouble(text.trimmed(), &ok);
  return ok && std::isfinite(v) ? v : 0.0;
}

// A cell as the owner typed it, with the window's decimal sign or the point.
double ReadLocal(const QString& text) { return claNumberText::Read(text).value_or(0.0); }

// Whole numbers beyond the 64-bit range cannot be stored as such.
QString PlainWhole(double v) {
  const double r = std::round(v);
  // The limit lies below 2^63, about 9.22e18, so the cast stays in range.
  if (std::fabs(r) > 9.0e18) return QStringLiteral("0");
  return QString::number(static_cast<qint64>(r));
}

QString PlainNumber(double v) {
  // Whole values take the integer path, so 1e15 is stored as "1000000000000000" and not in the
  // exponent form that 'g' with 15 digits would give.
  if (v == std::floor(v) && std::fabs(v) < 9.0e18) return QString::number(static_cast<qint64>(v));
  return QLocale::c().toString(v, 'g', 15);
}

QString Grouped(double v, int decimals) { return claNumberText::Write(v, decimals, true); }
}  // namespace

claPropertyEditButtonValueList::claPropertyEditButtonValueList(claDynamicVariables* record, const QString& caption,
                                                               const QString& key, const QStringList& header,
                                                               const QVector<qint64>& kinds, claProject* project,
                                                               const QString& checkBoxKey)
    : claPropertyEditButton(record, caption, QString(), project, checkBoxKey),
      mValue(key),
      mHeader(header),
      mType(kinds) {}

QString claPropertyEditButtonValueList::GetText(const QString& stored, qint64 kind) {
  switch (kind) {
    case KindText:
    case KindText2: return stored;
    case KindInteger: return PlainWhole(ReadPlain(stored));
    case KindAmount: return Grouped(ReadPlain(stored), 2);
    case KindRate: return Grouped(ReadPlain(stored), 1);
    default: return QString();
  }
}

QString claPropertyEditButtonValueList::GetValue(const QString& shown, qint64 kind) {
  switch (kind) {
    case KindText:
    case KindText2: return shown;
    case KindInteger: return PlainWhole(ReadLocal(shown));
    case KindAmount:
    case KindRate: return PlainNumber(ReadLocal(shown));
    default: return QString();
  }
}

QList<QStringList> claPropertyEditButtonValueList::ShownRows() const {
  QList<QStringList> rows;
  const QString table = ReadValue(mValue, claValue(QByteArray())).ToString();
  // Splitting an empty text yields one empty string, which would show up as a blank row.
  if (table.isEmpty()) return rows;
  for (const QString& line : table.split(QChar(13))) {
    const QStringList fields = line.split(QChar(9));
    QStringList cells;
    for (qsizetype k = 0; k < mHeader.size(); ++k) {
      // A short line is padded with empty fields, fields beyond the header are dropped, and a
      // column without a kind counts as text.
      const QString field = k < fields.size() ? fields[k] : QString();
      const qint64 kind = k < mType.size() ? mType[k] : KindText;
      // Check boxes are settled here because GetText returns an empty string for their kind.
      cells << (kind == KindCheckbox ? QString(field == QLatin1String("1") ? "1" : "0") : GetText(field, kind));
    }
    rows << cells;
  }
  return rows;
}

QString claPropertyEditButtonValueList::StoredText(const QList<QStringList>& shownRows) const {
  QStringList lines;
  lines.reserve(shownRows.size());
  for (const QStringList& row : shownRows) {
    QStringList cells;
    for (qsizetype k = 0; k < mHeader.size(); ++k) {
      const QString shown = k < row.size() ? row[k] : QString();
      const qint64 kind = k < mType.size() ? mType[k] : KindText;
      QString cell = kind == KindCheckbox ? QString(shown == QLatin1String("1") ? "1" : "0") : GetValue(shown, kind);
      // Tabs and carriage returns are the table's own separators; a cell cannot hold them.
      cell.replace(QChar(9), QChar(' ')).replace(QChar(13), QChar(' ')).replace(QChar(10), QChar(' '));
      cells << cell;
    }
    lines << cells.join(QChar(9));
  }
  return lines.join(QChar(13));
}

bool claPropertyEditButtonValueList::Action() {
  if (!Dyn()) return false;
  QList<QStringList> rows = ShownRows();
  // Taken from the shown rows, not the stored text, because formatting can lose digits: an amount
  // of 1.239 shown as 1.24 reads back as 1.24. Compared with the raw text alone, confirming an
  // untouched table would count as an edit.
  const QString before = StoredText(rows);
  if (!EditRows(rows)) return false;
  const QString text = StoredText(rows);
  if (text == before || text == Dyn()->GetString(mValue)) return false;
  OpenUndoStep();
  Dyn()->SetValue(mValue, text);
  TableAction();
  return true;
}

bool claPropertyEditButtonValueList::EditRows(QList<QStringList>& rows) {
  winEditValueList dialog;
  dialog.SetColumns(mHeader, mType, mMasked);
  dialog.SetRows(rows);
  // Without the second test, a result of 0 would pass as confirmed if ActionButton() were 0 too.
  if (dialog.ShowModal() != dialog.ActionButton() || !dialog.ActionButton()) {
    dialog.close();
    return false;
  }
  rows = dialog.Rows();
  dialog.close();
  return true;
}
