/*
 * Lays out a fixed-size font dialog and carries values between its controls and the model.
 * FromModel copies the model into the controls, then ShowState and FollowFontText settle what is
 * enabled, pressed and warned about. From then on each control's signal hands the user's input to
 * the model at once, and where other controls may depend on it, ShowState reads the model again.
 * Controls also signal when the code itself changes them, so mFilling is set during such changes
 * and the handlers that could echo them back return early.
 */
#include "winFont.h"

#include "Multilingual.h"
#include "claColorEditField.h"
#include "claColorField.h"
#include "claControlPictures.h"
#include "claDialogButton.h"
#include "claEmbeddedFonts.h"
#include "claFontCombobox.h"
#include "claFontDialog.h"
#include "claFontMissingWarning.h"
#include "claFontList.h"
#include "claMiniButton.h"
#include "winAlternativeFont.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

namespace {
using Group = claFontDialog::Group;

QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

// The window's width and the tops of its parts as designed; the group boxes move down by the
// model's offset when the template row is shown.
constexpr int kWidth = 604;
// The boxes fit together by these numbers: the character box ends at 15 + 174 = 189, 12 above the
// paragraph box at 201. Sideways, 20 + 564 leaves a margin of 20 in the width of 604.
constexpr int kStyleTop = 15;
constexpr int kStyleHeight = 174;
constexpr int kParagraphTop = 201;
constexpr int kParagraphHeight = 105;
constexpr int kGroupLeft = 20;
constexpr int kGroupWidth = 564;

QCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption, int x, int y, int w) {
  auto* box = new QCheckBox(Text(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(x, y, w, 20);
  return box;
}

QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items, int x, int y, int w) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setEditable(true);
  box->addItems(items);
  // Typed text stays in the edit field and isn't added to the choices when Enter is pressed.
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setGeometry(x, y, w, 18);
  return box;
}

// A toggle button keeps a pressed state in Value, which the style and alignment handlers use; the
// other kind only reports its press.
claMiniButton* Mini(QWidget* parent, const char* name, int x, int y, bool toggle, const char* help) {
  auto* button = new claMiniButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(x, y, 22, 22);
  button->Type = toggle ? claMiniButton::ToggleButton : claMiniButton::PushButton;
  button->SetHelpTag(Text(help));
  return button;
}

QImage Icon(const char* name) { return claControlPictures::Resource(QString::fromLatin1(name) + QStringLiteral(".png")); }
}  // namespace

winFont::winFont(claFontDialog& model, QWidget* parent) : claDialogWindow(parent), mModel(model) {
  setObjectName(QStringLiteral("winFont"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetPlacement(Placement::Default);
  SetResizeable(false);

  mStaFontTemplate = new QLabel(Text("FontStyleFontTemplate"), this);
  mStaFontTemplate->setObjectName(QStringLiteral("staFontTemplate"));
  mStaFontTemplate->setGeometry(20, 15, 119, 20);
  mPopFontTemplate = new QComboBox(this);
  mPopFontTemplate->setObjectName(QStringLiteral("popFontTemplate"));
  mPopFontTemplate->setGeometry(218, 14, 366, 20);

  // Positions inside the group boxes are relative to the box.
  mGroStyle = new QGroupBox(Text("FontStyleCharacters"), this);
  mGroStyle->setObjectName(QStringLiteral("groStyle"));
  QWidget* s = mGroStyle;
  mCheFont = CheckBox(s, "cheFont", "FontStyleFont", 17, 34, 146);
  mCanFontWarning = new claFontMissingWarning(s);
  mCanFontWarning->setObjectName(QStringLiteral("canFontWarning"));
  mCanFontWarning->setGeometry(167, 34, 22, 22);
  mCanAlternative = Mini(s, "canAlternative", 198, 34, false, "FontStyleHelpTagAlternativeFont");
  mCanAlternative->Icon = Icon("picIconEdit");
  mComFont = new claFontCombobox(s);
  mComFont->setObjectName(QStringLiteral("comFont"));
  mComFont->setGeometry(232, 36, 317, 18);

  mCheStyle = CheckBox(s, "cheStyle", "FontStyleStyle", 17, 68, 146);
  mCanBold = Mini(s, "canBold", 198, 68, true, "FontStyleHelpTagBold");
  mCanBold->Caption = QStringLiteral("B");
  mCanBold->Bold = true;
  mCanItalic = Mini(s, "canItalic", 227, 68, true, "FontStyleHelpTagItalic");
  mCanItalic->Caption = QStringLiteral("I");
  mCanItalic->Italic = true;
  mCanUnderline = Mini(s, "canUnderline", 256, 68, true, "FontStyleHelpTagUnderline");
  mCanUnderline->Caption = QStringLiteral("U");
  mCanUnderline->Underline = true;
  mCanStrike = Mini(s, "canStrike", 285, 68, true, "FontStyleHelpTagStrike");
  mCanStrike->Icon = Icon("picIconStrike");

  mCheSize = CheckBox(s, "cheSize", "FontStyleSize", 17, 103, 146);
  mComSize = Combo(s, "comSize", claFontDialog::SizeChoices(), 198, 105, 80);
  mStaSize = new QLabel(Text("FontStylePoint"), s);
  mStaSize->setObjectName(QStringLiteral("staSize"));
  mStaSize->setGeometry(290, 104, 100, 20);

  mCheColor = CheckBox(s, "cheColor", "FontStyleColor", 17, 135, 146);
  mCanColor = new claColorField(s);
  mCanColor->setObjectName(QStringLiteral("canColor"));
  mCanColor->setGeometry(198, 133, 22, 22);
  mTxtColor = new claColorEditField(s);
  mTxtColor->setObjectName(QStringLiteral("txtColor"));
  mTxtColor->setGeometry(227, 133, 80, 22);
  // The two colour controls refer to each other, so both must exist before either link is set.
  mCanColor->Field = mTxtColor;
  mTxtColor->Field = mCanColor;

  mGroParagraph = new QGroupBox(Text("FontStyleParagraph"), this);
  mGroParagraph->setObjectName(QStringLiteral("groParagraph"));
  QWidget* p = mGroParagraph;
  mCheLineSpace = CheckBox(p, "cheLineSpace", "FontStyleLineSpace", 17, 34, 152);
  mComLineSpace = Combo(p, "comLineSpace", claFontDialog::LineSpaceChoices(), 198, 36, 80);
  mStaLineSpace = new QLabel(Text("FontStylePoint"), p);
  mStaLineSpace->setObjectName(QStringLiteral("staLineSpace"));
  mStaLineSpace->setGeometry(290, 35, 100, 20);
  mCheAlignment = CheckBox(p, "cheAlignment", "FontStyleAlignment", 17, 68, 152);
  // The position in this array is the alignment's number everywhere: in canAlignment, in
  // UserPressAlignment, and in FromModel, which may hide number 3, the justified one. Both arrays
  // must keep the same order.
  const char* const icons[] = {"picIconAlignmentLeft", "picIconAlignmentCenter", "picIconAlignmentRight",
                               "picIconAlignmentJustified"};
  const char* const helps[] = {"FontStyleHelpTagLeft", "FontStyleHelpTagCenter", "FontStyleHelpTagRight",
                               "FontStyleHelpTagJustified"};
  for (int i = 0; i < 4; ++i) {
    const QByteArray name = "canAlignment" + QByteArray::number(i);
    // The buttons stand at 198, 227, 256 and 285, in line with the four style buttons above and 7
    // apart.
    mCanAlignment[size_t(i)] = Mini(p, name.constData(), 198 + 29 * i, 66, true, helps[i]);
    mCanAlignment[size_t(i)]->Icon = Icon(icons[i]);
  }

  mCancel = new claDialogButton(this);
  mCancel->setObjectName(QStringLiteral("pusCancel"));
  // Keeps Cancel from taking over the default role when it gets the focus, so OK keeps it.
  mCancel->setAutoDefault(false);
  mOK = new claDialogButton(this);
  mOK->setObjectName(QStringLiteral("pusOK"));
  mOK->setDefault(true);

  // The paragraph box's controls come first, then the character box's, then the buttons and the
  // template choice; the mini buttons and the colour well take no focus.
  const QList<QWidget*> order = {mCheAlignment, mComLineSpace, mCheLineSpace, mComFont, mTxtColor, mCheColor,
                                 mCheSize,      mCheStyle,     mCheFont,      mComSize, mOK,       mCancel,
                                 mPopFontTemplate};
  // Each call places one control right after the one before it, so the chain has to be built from
  // front to back.
  for (qsizetype i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);

  // The first fill comes before the connections below, so no handler hears it; a fill after them
  // relies on mFilling.
  FromModel();

  // Every reaction goes through the model; the model decides the other controls' state.
  const auto group = [this](QCheckBox* box, Group g) {
    // The group is captured by value, because the parameter is gone by the time the box is
    // toggled. setChecked also emits toggled, which is why the guard is needed.
    connect(box, &QCheckBox::toggled, this, [this, g](bool on) {
      if (mFilling) return;
      mModel.SetGroupChecked(g, on);
      ShowState();
    });
  };
  group(mCheFont, Group::Font);
  group(mCheSize, Group::Size);
  group(mCheColor, Group::Color);
  group(mCheStyle, Group::Style);
  group(mCheAlignment, Group::Alignment);
  group(mCheLineSpace, Group::LineSpace);
  connect(mComFont, &claFontCombobox::FontTextChanged, this, [this](const QString& text) {
    if (mFilling) return;
    mModel.UserSetFont(text);
    ShowState();
    // Has to come after ShowState, which sets the alternatives button by its group alone and would
    // overwrite an answer given earlier.
    FollowFontText();
  });
  connect(mCanAlternative, &claMiniButton::Action, this, [this] { EditAlternatives(); });
  connect(mComSize, &QComboBox::editTextChanged, this, [this](const QString& text) {
    // Every keystroke goes to the model, half-typed numbers included; making sense of the text is
    // left to the model.
    if (!mFilling) mModel.UserSetSize(text);
  });
  connect(mComLineSpace, &QComboBox::editTextChanged, this, [this](const QString& text) {
    if (!mFilling) mModel.UserSetLineSpace(text);
  });
  connect(mCanColor, &claColorField::Action, this, [this] {
    if (mFilling) return;
    mModel.UserSetColor(mCanColor->ColorValue);
    // The field shows the code as the model now holds it. Without the flag, setting that text
    // would send the same colour back as if it had been typed.
    mFilling = true;
    mTxtColor->setText(mModel.txtColor);
    mFilling = false;
  });
  connect(mTxtColor, &claColorEditField::TextChange, this, [this] {
    // Only a complete code is a colour; the field takes back the last one when editing ends.
    if (!mFilling && claColorEditField::IsCompleteCode(mTxtColor->text())) mModel.UserSetColorCode(mTxtColor->text());
  });
  for (claMiniButton* b : {mCanBold, mCanItalic, mCanUnderline, mCanStrike})
    connect(b, &claMiniButton::Action, this, [this] {
      // All four states go over together, whichever button was pressed, so the model always
      // receives the whole style.
      mModel.UserSetStyle(mCanBold->Value, mCanItalic->Value, mCanUnderline->Value, mCanStrike->Value);
    });
  for (int i = 0; i < 4; ++i)
    connect(mCanAlignment[size_t(i)], &claMiniButton::Action, this, [this, i] {
      mModel.UserPressAlignment(i);
      // The model decides which alignments are pressed after this click, and ShowState writes that
      // back to all four buttons.
      ShowState();
    });
  connect(mPopFontTemplate, &QComboBox::currentIndexChanged, this, [this](int row) {
    if (!mFilling) mModel.UserSelectTemplate(row);
  });
}

winFont::~winFont() = default;

void winFont::Event_Open() {
  setWindowTitle(Text("FontStyleTitle"));
  SetActionButton(mOK);
  SetCancelButton(mCancel);
}

// Decides whether the missing-font warning stays away. Surrounding spaces and the case of a
// generic name don't matter, so " Sans-Serif " is known, and an empty name counts as known because
// no font is asked for.
bool winFont::IsKnownFamily(const QString& family) {
  static const QStringList generic{QStringLiteral("serif"),     QStringLiteral("sans-serif"),
                                   QStringLiteral("monospace"), QStringLiteral("cursive"),
                                   QStringLiteral("fantasy"),   QStringLiteral("system-ui")};
  const QString name = family.trimmed();
  if (name.isEmpty() || generic.contains(name, Qt::CaseInsensitive)) return true;
  return claFontCombobox::IsAvailable(name);
}

void winFont::FromModel() {
  mFilling = true;
  // Both boxes shift by the same amount and keep their gap: an offset of 30 puts them at 45 and
  // 231.
  const int offset = mModel.GroupBoxOffset;
  mGroStyle->setGeometry(kGroupLeft, kStyleTop + offset, kGroupWidth, kStyleHeight);
  mGroParagraph->setGeometry(kGroupLeft, kParagraphTop + offset, kGroupWidth, kParagraphHeight);
  const int h = mModel.Height;
  // Both buttons keep 20 points to the bottom edge.
  mCancel->setGeometry(384, h - 40, 108, 20);
  // OK ends at 504 + 80 = 584, level with the right edge of the group boxes, and Cancel ends 12
  // before it.
  mOK->setGeometry(504, h - 40, 80, 20);
  resize(kWidth, h);

  mStaFontTemplate->setVisible(mModel.staFontTemplateVisible);
  mPopFontTemplate->setVisible(mModel.popFontTemplateVisible);
  mGroParagraph->setVisible(mModel.groParagraphVisible);
  mCanAlignment[3]->setVisible(mModel.canAlignment3Visible);

  // Clearing the list and adding its first entry both change the current index, which without
  // mFilling would reach the model as a choice of template.
  mPopFontTemplate->clear();
  for (const claFontDialog::PopupRow& row : mModel.popFontTemplate) {
    if (row.separator)
      mPopFontTemplate->insertSeparator(mPopFontTemplate->count());
    else
      mPopFontTemplate->addItem(row.text, row.tag);
  }
  mPopFontTemplate->setCurrentIndex(mModel.popFontTemplateIndex);

  // The project's web fonts first, then the installed fonts and their faces; the text stays as the
  // model has it.
  mComFont->Fill(mModel.EmbeddedFonts ? mModel.EmbeddedFonts->FontName() : QStringList());
  mComFont->setEditText(mModel.comFont);
  mComSize->setEditText(mModel.comSize);
  mComLineSpace->setEditText(mModel.comLineSpace);
  mCanColor->SetColor(mModel.canColor, false);
  mTxtColor->setText(mModel.txtColor);

  // Pairs each box with the address of its state in the model, so that one loop sets them all.
  const std::pair<QCheckBox*, const claFontDialog::CheckBox*> boxes[] = {
      {mCheFont, &mModel.cheFont},   {mCheSize, &mModel.cheSize},           {mCheColor, &mModel.cheColor},
      {mCheStyle, &mModel.cheStyle}, {mCheAlignment, &mModel.cheAlignment}, {mCheLineSpace, &mModel.cheLineSpace}};
  for (const auto& [box, state] : boxes) {
    box->setChecked(state->value);
    box->setEnabled(state->enabled);
  }
  mCanBold->Value = mModel.canBold;
  mCanItalic->Value = mModel.canItalic;
  mCanUnderline->Value = mModel.canUnderline;
  mCanStrike->Value = mModel.canStrike;
  // Can be cleared here, since the two calls below only change enabled, pressed and visible
  // states, which no handler listens to.
  mFilling = false;
  ShowState();
  FollowFontText();
}

// Narrows what ShowState has set: with the font group on and no font text, ShowState enables the
// alternatives button and this disables it again.
void winFont::FollowFontText() {
  // No fallbacks for no font; a disabled font box leaves the button as its group set it.
  if (mComFont->isEnabled()) mCanAlternative->setEnabled(!mModel.comFont.isEmpty());
}

// Works everything out from the model afresh and keeps nothing from the last call, so it can be
// run after any change. All controls of a group share one answer.
void winFont::ShowState() {
  const auto enable = [this](Group g, std::initializer_list<QWidget*> controls) {
    const bool on = mModel.GroupControlsEnabled(g);
    for (QWidget* c : controls) c->setEnabled(on);
  };
  enable(Group::Font, {mComFont, mCanAlternative, mCanFontWarning});
  enable(Group::Color, {mCanColor, mTxtColor});
  enable(Group::Size, {mComSize, mStaSize});
  enable(Group::Style, {mCanBold, mCanItalic, mCanUnderline, mCanStrike});
  enable(Group::Alignment, {mCanAlignment[0], mCanAlignment[1], mCanAlignment[2], mCanAlignment[3]});
  enable(Group::LineSpace, {mComLineSpace, mStaLineSpace});
  for (int i = 0; i < 4; ++i) {
    mCanAlignment[size_t(i)]->Value = mModel.canAlignment[size_t(i)];
    // Value is assigned directly, so the repaint is asked for here.
    mCanAlignment[size_t(i)]->update();
  }
  // The warning is worked out here and stored in the model as well, so the model's flag agrees
  // with what the window shows.
  mModel.canFontWarningVisible = !IsKnownFamily(mModel.comFont);
  mCanFontWarning->setVisible(mModel.canFontWarningVisible);
}

void winFont::EditAlternatives() {
  // isHidden asks only whether the warning itself was hidden, whereas isVisible would also depend
  // on the windows around it.
  winAlternativeFont dialog(mModel.comFont, !mCanFontWarning->isHidden(),
                            mModel.EmbeddedFonts ? mModel.EmbeddedFonts->FontName() : QStringList(), this);
  // The dialog edits a copy, so the model keeps its list unless Run confirms the change.
  QStringList alternatives = mModel.AlternativeFont;
  if (dialog.Run(alternatives)) mModel.UserSetAlternativeFonts(alternatives);
}

bool winFont::Run() {
  claDialogButton* pressed = ShowModal();
  // The null test matters: a dialog that ended without a button must not count as confirmed by
  // matching an action button that was never set.
  const bool confirmed = pressed && pressed == ActionButton();
  close();
  // False doesn't undo anything: the model has already received the edits, and what becomes of
  // them is up to the caller.
  return confirmed;
}
