#pragma once

#include <QComboBox>
#include <QVariant>

class QMenu;

// A control with the look of a popup menu that, when clicked, shows a menu of its own: rows carry
// a tag of any kind, rows may be disabled, separators are allowed, the selected row has a check
// mark. Selection is by tag, never by index.
//
// The face is the combo box itself, holding exactly one item: the caption of the selected row, so
// the platform's popup look, enabled state included, comes with it. The rows live in Menu().
class claMenuPopup : public QComboBox {
  Q_OBJECT
 public:
  explicit claMenuPopup(QWidget* parent = nullptr);
  ~claMenuPopup() override;

  // The menu shown on a click; its actions are the rows, in the order added.
  QMenu* Menu() const { return mMenu; }

  // Appends a row; its caption is padded with spaces to about the control's present width, so the
  // menu that pops up is as wide as the control. Nothing is shown or selected.
  void AddRow(const QString& caption, const QVariant& tag, bool enabled = true);
  void AddSeparator();
  // Removes every row; the selected tag and the face stay as they are.
  void DeleteAllRows();

  // Selects the rows that have `tag`: the tag is stored whether or not a row has it; for each row
  // with it in turn the face takes the row's caption and Changed is raised.
  void SetSelectedTag(const QVariant& tag);
  QVariant GetSelectedTag() const { return mSelectedTag; }

  // `caption` followed by as many spaces as keep it, measured in 14-pixel text, within
  // `controlWidth` less 65 pixels.
  static QString PaddedCaption(const QString& caption, int controlWidth);

  // Pops the row menu up at the control's top-left corner instead of the combo box's list.
  void showPopup() override;

 Q_SIGNALS:
  // At the first show; the owner may add rows and select here.
  void Open();
  // The selection changed, by a choice in the menu or by SetSelectedTag.
  void Changed();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowFace(const QString& caption);

  QMenu* mMenu = nullptr;
  QVariant mSelectedTag;
  bool mOpened = false;
};
