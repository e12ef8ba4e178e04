#pragma once

#include "claDialogWindow.h"

#include <QVariant>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QTableWidget;
class QTimer;
class claAnimation;
class claDialogButton;
class claMiniButton;
class claPushButtonLink;
class claSoundPopup;
struct claAnimationValue;

// The animation editor: a fixed 891 x 450 modal dialog with the step list on the left and the
// option page of the selected step on the right. It has OK only; however it is closed, the owner
// stores what the list shows (claAnimation::Edit), so nothing here writes into the project.
//
// The step list keeps each step's data in its cells: the object id (Qt::UserRole of column 1),
// the kind (column 2), the start rule (column 3), the delay as text in the user's number notation
// (column 4) and the option string (hidden column 5). A step whose object was not found keeps its
// stored HTML id in column 1 (kMissingRole) and is shown as missing.
class winAnimation : public claDialogWindow {
  Q_OBJECT
 public:
  static constexpr int kMissingRole = Qt::UserRole + 1;
  // The one menu entry of the add menu that adds a link step.
  static inline const QString kLinkTag = QStringLiteral("AnimationLink");

  explicit winAnimation(QWidget* parent = nullptr);
  ~winAnimation() override;

  // Shows a new editor for `value` of `animation` modally and writes the list back into `value`
  // when it closes, whichever way. What the host's animation editor service runs.
  static void Edit(claAnimation& animation, claAnimationValue& value);

  // The service whose page objects the add menu lists and whose link the link steps edit.
  void SetAnimation(claAnimation* animation);
  claAnimation* Animation() const { return mAnimation; }

  // Fills the list and the repeat toggle from `value` (whose steps the service resolved).
  void SetValue(const claAnimationValue& value);
  // The list as a value: steps in row order, the delay read in the user's notation.
  void GetValue(claAnimationValue& value) const;

  // --- The editor's logic.
  // The caption of a kind in the kind menu; "-" for the link step, empty for unknown kinds.
  QString GetAnimationName(qint64 kind) const;
  // The start column's text of `row` for the start rule `start`.
  QString GetStartText(qint64 start, int row) const;
  // Renumbers the rows and renews every start text.
  void CorrectEntries();
  // The option page of a kind: 1-8 and 10 for the kinds' groups, 9 for the link step, 0 else.
  static int OptionPage(qint64 kind);
  // Selects the kind's page and fills it from the selected row's option string; saves nothing.
  void ShowOptions(qint64 kind);
  // Rebuilds the selected row's option string from the kind's page.
  void SaveOptions(qint64 kind);
  // Appends a step for the add menu's entry `tag` (an object id, or kLinkTag) and selects it.
  void AddStep(const QVariant& tag);
  // Removes the selected step; the row above becomes selected (none from the first row).
  void RemoveStep();
  // Moves row `from` to stand at `to`, as a drag in the list does; the numbers follow at once
  // after the event that moved it.
  void MoveRow(int from, int to);
  // Gives row `row` the kind `kind`, as the kind menu does, and its options in that kind's form.
  void ChooseKind(int row, qint64 kind);
  // Gives row `row` the start rule `start`, as the start menu does.
  void ChooseStart(int row, qint64 start);

  // The kind menu: 17 kinds and 2 separators; each kind entry's data is its kind.
  QMenu* AnimationMenu() const { return mAnimationMenu.get(); }
  // The add menu's entries as it shows them: the objects of the page, a separator, those of the
  // area templates (or one disabled entry when there are none), a separator and the link step.
  struct AddEntry {
    QString caption;
    bool enabled = true;
    QVariant tag;  // an object id, kLinkTag, or none
    bool separator = false;
  };
  std::vector<AddEntry> AddMenuEntries() const;

  // --- Controls.
  claDialogButton* pusOK() const { return mOK; }
  QTableWidget* lstAnimation() const;
  QTimer* timAnimationCorrectEntries() const { return mCorrectEntries; }
  claMiniButton* canAdd() const { return mAdd; }
  claMiniButton* canRemove() const { return mRemove; }
  claMiniButton* canRepeat() const { return mRepeat; }
  QStackedWidget* pagOptions() const { return mPages; }
  claPushButtonLink* pusLink9() const { return mLinkButton; }
  // Any control by its name (objectName), typed as T; null when there is none of that type.
  template <class T>
  T* Control(const QString& name) const {
    return findChild<T*>(name);
  }

  // The arrow pictures of the kind and start cells.
  static QImage ArrowPicture(bool active);

 protected:
  void Event_Open() override;

 private:
  class StepList;
  class ArrowDelegate;
  class LinkEditing;
  struct OptionControl;

  void BuildControls();
  QWidget* Page(int page) const;
  QLabel* AddLabel(const char* name, const char* key, int page, int x, int y, int w, int h);
  QLineEdit* AddText(const char* name, int page, int y);
  QComboBox* AddPopup(const char* name, int page, int y, const char* family);
  claSoundPopup* AddSound(const char* name, int page, int y);
  QCheckBox* AddCheck(const char* name, int page, int y);
  void Bind(int page, const char* key, QWidget* control, char conversion);
  void OptionChanged();
  void SelectionChanged();
  void CellClicked(int row, int column, int x);
  void DelayEdited(int row, int column);
  void AddRow(qint64 objectId, const QString& htmlId, bool missing, qint64 kind, qint64 start, double delay,
              const QString& options);
  int SelectedRow() const;
  qint64 CellInt(int row, int column) const;
  QString ObjectText(qint64 objectId, const QString& htmlId, bool missing) const;

  claAnimation* mAnimation = nullptr;
  bool mSaveLock = false;
  std::unique_ptr<QMenu> mAnimationMenu;
  std::unique_ptr<LinkEditing> mLinkEditing;
  std::vector<OptionControl> mOptions;

  claDialogButton* mOK = nullptr;
  StepList* mList = nullptr;
  QTimer* mCorrectEntries = nullptr;
  claMiniButton* mAdd = nullptr;
  claMiniButton* mRemove = nullptr;
  claMiniButton* mRepeat = nullptr;
  QStackedWidget* mPages = nullptr;
  claPushButtonLink* mLinkButton = nullptr;
  std::vector<claSoundPopup*> mSounds;
};
