#pragma once

#include "claPropertyEditButton.h"

#include <QList>
#include <QStringList>
#include <QVector>

// A small table kept as one text value: rows joined by carriage returns (none after the last),
// cells joined by tabs, one cell per column. Numbers are stored in one locale-independent form
// and shown in the user's locale; a check-box cell is "1" or "0". The button opens the value
// list dialog on the table and writes the confirmed table back in one undo step.
class claPropertyEditButtonValueList : public claPropertyEditButton {
 public:
  enum ColumnKind : qint64 { KindText = 0, KindInteger = 1, KindAmount = 2, KindRate = 3, KindText2 = 4,
                             KindCheckbox = 6 };

  claPropertyEditButtonValueList(claDynamicVariables* record, const QString& caption, const QString& key,
                                 const QStringList& header, const QVector<qint64>& kinds, claProject* project,
                                 const QString& checkBoxKey);

  const QString& Value() const { return mValue; }
  const QStringList& Header() const { return mHeader; }
  const QVector<qint64>& Type() const { return mType; }

  // Columns whose cells are secrets: the dialog shows and takes them masked. The table value
  // itself is stored as before.
  void SetMaskedColumns(const QVector<int>& columns) { mMasked = columns; }
  const QVector<int>& MaskedColumns() const { return mMasked; }

  // The shown form of a stored cell and the stored form of a shown one.
  static QString GetText(const QString& stored, qint64 kind);
  static QString GetValue(const QString& shown, qint64 kind);

  // The table's rows as shown: one entry per column; a check-box cell as "1" or "0".
  QList<QStringList> ShownRows() const;
  // The table value of shown rows.
  QString StoredText(const QList<QStringList>& shownRows) const;

 protected:
  bool Action() override;
  // Lets the user edit the rows; true with the edited rows when confirmed. Runs the value list
  // dialog; tests answer instead.
  virtual bool EditRows(QList<QStringList>& rows);
  // After a confirmed table was written; for subclasses.
  virtual void TableAction() {}

 private:
  QString mValue;
  QStringList mHeader;
  QVector<qint64> mType;
  QVector<int> mMasked;
};
