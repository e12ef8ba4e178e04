#pragma once

#include "claDialogWindow.h"

#include <QList>
#include <QStringList>
#include <QVector>

class claEditableListbox;
class claDialogButton;
class claMiniButton;

// The value list dialog: one editable list with a heading row, add and remove buttons, OK and
// Cancel. It reads and writes no model; its caller fills it with shown cell texts and reads them
// back after OK. The list always ends with one blank entry row, which is never part of the rows
// read back; a row that holds nothing vanishes at the next committed edit. A check-box column's
// cell reads "1" or "0". Masked columns show and take their text as bullets.
class winEditValueList : public claDialogWindow {
  Q_OBJECT
 public:
  explicit winEditValueList(QWidget* parent = nullptr);
  ~winEditValueList() override;

  void SetColumns(const QStringList& header, const QVector<qint64>& kinds, const QVector<int>& masked);
  // Replaces the rows and appends the blank entry row.
  void SetRows(const QList<QStringList>& rows);
  // Every row but the blank entry row, one text per column.
  QList<QStringList> Rows() const;

  claEditableListbox* lstValues() const { return mList; }
  claMiniButton* canAdd() const { return mAdd; }
  claMiniButton* canRemove() const { return mRemove; }
  claDialogButton* pusOK() const { return mOK; }
  claDialogButton* pusCancel() const { return mCancel; }

  // The list's rules, also run by the buttons: drop rows whose first cell is empty and end with
  // one blank row; clear and drop the selected rows (never the blank one).
  void Add();
  void Delete();

 protected:
  void Event_Open() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void AppendRow(const QStringList& cells);
  void ShowRemoveState();

  claEditableListbox* mList = nullptr;
  claMiniButton* mAdd = nullptr;
  claMiniButton* mRemove = nullptr;
  claDialogButton* mOK = nullptr;
  claDialogButton* mCancel = nullptr;
  bool mFilling = false;
};
