#pragma once

#include "claDialogWindow.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class claColorEditField;
class claColorField;
class claDialogButton;
class claFontCombobox;
class claFontMissingWarning;
class claFontDialog;
class claMiniButton;

// The text style dialog over a claFontDialog: the model's state reaches the controls when the
// window is made, and every reaction of a control goes through the model, which decides what the
// other controls show (the enabled groups, the one pressed alignment button). Its geometry follows
// the model's height and the group offset of the template row.
class winFont : public claDialogWindow {
  Q_OBJECT
 public:
  explicit winFont(claFontDialog& model, QWidget* parent = nullptr);
  ~winFont() override;

  // Runs the dialog modally and closes it; true when OK ended it.
  bool Run();

  // The controls, named as in the model.
  QCheckBox* cheFont() const { return mCheFont; }
  QCheckBox* cheSize() const { return mCheSize; }
  QCheckBox* cheColor() const { return mCheColor; }
  QCheckBox* cheStyle() const { return mCheStyle; }
  QCheckBox* cheAlignment() const { return mCheAlignment; }
  QCheckBox* cheLineSpace() const { return mCheLineSpace; }
  claFontCombobox* comFont() const { return mComFont; }
  QComboBox* comSize() const { return mComSize; }
  QComboBox* comLineSpace() const { return mComLineSpace; }
  QComboBox* popFontTemplate() const { return mPopFontTemplate; }
  QLabel* staFontTemplate() const { return mStaFontTemplate; }
  claFontMissingWarning* canFontWarning() const { return mCanFontWarning; }
  claColorField* canColor() const { return mCanColor; }
  claColorEditField* txtColor() const { return mTxtColor; }
  claMiniButton* canBold() const { return mCanBold; }
  claMiniButton* canItalic() const { return mCanItalic; }
  claMiniButton* canUnderline() const { return mCanUnderline; }
  claMiniButton* canStrike() const { return mCanStrike; }
  claMiniButton* canAlternative() const { return mCanAlternative; }
  claMiniButton* canAlignment(int index) const { return mCanAlignment.at(size_t(index)); }
  QGroupBox* groStyle() const { return mGroStyle; }
  QGroupBox* groParagraph() const { return mGroParagraph; }
  claDialogButton* pusOK() const { return mOK; }
  claDialogButton* pusCancel() const { return mCancel; }

  // Whether a family is one this computer or the project's web fonts can show; an empty family
  // and the generic CSS families count as shown.
  static bool IsKnownFamily(const QString& family);
  // The fallback fonts dialog on the model's list; the alternatives button runs it.
  void EditAlternatives();

 protected:
  void Event_Open() override;

 private:
  void FromModel();
  // Enabled states, pressed buttons and the missing-font mark, as the model says.
  void ShowState();
  // The fallbacks button follows the font text while the font box is enabled.
  void FollowFontText();

  claFontDialog& mModel;
  bool mFilling = false;
  QGroupBox* mGroStyle;
  QGroupBox* mGroParagraph;
  QCheckBox* mCheFont;
  QCheckBox* mCheSize;
  QCheckBox* mCheColor;
  QCheckBox* mCheStyle;
  QCheckBox* mCheAlignment;
  QCheckBox* mCheLineSpace;
  claFontCombobox* mComFont;
  QComboBox* mComSize;
  QComboBox* mComLineSpace;
  QComboBox* mPopFontTemplate;
  QLabel* mStaFontTemplate;
  QLabel* mStaSize;
  QLabel* mStaLineSpace;
  claFontMissingWarning* mCanFontWarning;
  claColorField* mCanColor;
  claColorEditField* mTxtColor;
  claMiniButton* mCanBold;
  claMiniButton* mCanItalic;
  claMiniButton* mCanUnderline;
  claMiniButton* mCanStrike;
  claMiniButton* mCanAlternative;
  std::array<claMiniButton*, 4> mCanAlignment{};
  claDialogButton* mOK;
  claDialogButton* mCancel;
};
