#pragma once

#include "claDialogWindow.h"

#include <QStringList>
#include <vector>

class QComboBox;
class QLabel;
class claDialogButton;
class claFontCombobox;
class claFontMissingWarning;
class claMiniButton;

// The fallback fonts of a text style: the style's own family on the first line, one row per
// fallback family below it (label, missing-font icon, font box) and, in the panel under the rows,
// the generic family and the buttons. Each row adds 38 pixels: row i stands at 14 + 38 i, the
// panel at 46 + 38 n and the window is 126 + 38 n high with n rows.
class winAlternativeFont : public claDialogWindow {
  Q_OBJECT
 public:
  static constexpr int kWidth = 588;
  static constexpr int kHeight = 126;
  static constexpr int kRowStep = 38;

  // `family` is the style's own family, `missing` whether its icon shows in the font dialog,
  // `embedded` the project's web font families the boxes offer first.
  winAlternativeFont(const QString& family, bool missing, const QStringList& embedded, QWidget* parent = nullptr);
  ~winAlternativeFont() override;

  // Shows the rows and the generic family of `alternatives` (the style's families after its own)
  // and runs the dialog; on OK `alternatives` holds the edited list. True when OK ended it.
  bool Run(QStringList& alternatives);

  // Fills the dialog from a list without running it; Result reads it back.
  void SetAlternatives(const QStringList& alternatives);
  QStringList Result() const;

  void AddAlternative(const QString& name);
  void RemoveLastAlternative();
  int Count() const { return int(mRows.size()); }

  claDialogButton* pusOK() const { return mOK; }
  claDialogButton* pusCancel() const { return mCancel; }
  QWidget* canBottom() const { return mBottom; }
  QComboBox* popBase() const { return mBase; }
  claMiniButton* canAdd() const { return mAdd; }
  claMiniButton* canRemove() const { return mRemove; }
  QLabel* staFontFamily() const { return mFamily; }
  claFontMissingWarning* canFontWarningBase() const { return mWarningBase; }
  claFontCombobox* comAlternative(int row) const;  // rows from 1
  QLabel* staAlternative(int row) const;
  claFontMissingWarning* canFontWarning(int row) const;

 protected:
  void Event_Open() override;

 private:
  struct Row {
    QLabel* label;
    claFontMissingWarning* warning;
    claFontCombobox* box;
  };
  void Place();

  QStringList mEmbedded;
  std::vector<Row> mRows;
  QWidget* mBottom;
  claDialogButton* mOK;
  claDialogButton* mCancel;
  QLabel* mBaseLabel;
  QComboBox* mBase;
  claMiniButton* mRemove;
  claMiniButton* mAdd;
  QLabel* mFamilyLabel;
  QLabel* mFamily;
  claFontMissingWarning* mWarningBase;
};
