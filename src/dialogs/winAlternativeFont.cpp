/*
 * Turns a list of fallback families into rows of font boxes plus one generic family, and back into
 * a list. Run fills the rows, shows the window and reads them again only when OK ended it. Rows
 * are added and removed at the end alone, so the rows above never move. Both ways of changing the
 * row count finish in Place, which derives the panel's position and the window's height from the
 * count.
 */
#include "winAlternativeFont.h"

#include "Multilingual.h"
#include "claDialogButton.h"
#include "claFontCombobox.h"
#include "claFontDialog.h"
#include "claFontMissingWarning.h"
#include "claMiniButton.h"

#include <QComboBox>
#include <QLabel>

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }
}  // namespace

winAlternativeFont::winAlternativeFont(const QString& family, bool missing, const QStringList& embedded,
                                       QWidget* parent)
    : claDialogWindow(parent), mEmbedded(embedded) {
  setObjectName(QStringLiteral("winAlternativeFont"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetPlacement(Placement::Default);
  SetResizeable(false);
  setMinimumSize(64, 64);

  // Created in tab order; the panel's children keep their places inside it.
  mBottom = new QWidget(this);
  mBottom->setObjectName(QStringLiteral("canBottom"));
  mBottom->setFocusPolicy(Qt::NoFocus);
  mOK = new claDialogButton(mBottom);
  mOK->setObjectName(QStringLiteral("pusOK"));
  mOK->setDefault(true);
  mOK->setGeometry(468, 32, 80, 20);
  mCancel = new claDialogButton(mBottom);
  mCancel->setObjectName(QStringLiteral("pusCancel"));
  mCancel->setAutoDefault(false);
  mCancel->setGeometry(348, 32, 108, 20);
  mBaseLabel = new QLabel(Text("AlternativeFontBaseFontFamily"), mBottom);
  mBaseLabel->setObjectName(QStringLiteral("Label4"));
  mBaseLabel->setGeometry(0, 1, 154, 20);
  mBase = new QComboBox(mBottom);
  mBase->setObjectName(QStringLiteral("popBase"));
  mBase->setGeometry(221, 0, 327, 20);
  const char* const generic[] = {"AlternativeFontSerifs", "AlternativeFontSansSerif", "AlternativeFontHandWritten",
                                 "AlternativeFontFantasy", "AlternativeFontMonospace"};
  // The position in this popup is the generic family's index: SetAlternatives sets it from the
  // split list and Result hands it to JoinAlternatives. The captions must therefore stay in the
  // order of GenericFamilies.
  for (int i = 0; i < 5; ++i) mBase->addItem(Text(generic[i]), claFontDialog::GenericFamilies()[i]);
  mBase->setCurrentIndex(0);
  mRemove = claMiniButton::CreateListButton(mBottom, QStringLiteral("canRemove"), QStringLiteral("picIconDelete"),
                                            Text("AlternativeFontRemoveAlternativeFont"));
  mRemove->setGeometry(30, 32, 22, 22);
  mRemove->setEnabled(false);
  mAdd = claMiniButton::CreateListButton(mBottom, QStringLiteral("canAdd"), QStringLiteral("picIconAdd"),
                                         Text("AlternativeFontAddAlternativeFont"));
  mAdd->setGeometry(0, 32, 22, 22);

  mFamilyLabel = new QLabel(Text("AlternativeFontFontFamily"), this);
  mFamilyLabel->setObjectName(QStringLiteral("Label1"));
  mFamilyLabel->setGeometry(20, 14, 175, 20);
  mFamily = new QLabel(family, this);
  mFamily->setObjectName(QStringLiteral("staFontFamily"));
  mFamily->setGeometry(241, 14, 327, 20);
  mWarningBase = new claFontMissingWarning(this);
  mWarningBase->setObjectName(QStringLiteral("canFontWarningBase"));
  mWarningBase->setGeometry(207, 14, 22, 22);
  mWarningBase->setVisible(missing);

  connect(mAdd, &claMiniButton::Action, this, [this] { AddAlternative(QString()); });
  connect(mRemove, &claMiniButton::Action, this, [this] { RemoveLastAlternative(); });
  // Gives the window its size for no rows, 588 by 126, and switches the remove button off.
  Place();
}

winAlternativeFont::~winAlternativeFont() = default;

void winAlternativeFont::Event_Open() {
  setWindowTitle(Text("AlternativeFontTitle"));
  SetActionButton(mOK);
  SetCancelButton(mCancel);
}

// Must run after each change of mRows, since nothing else moves the panel or resizes the window.
// With two rows the panel stands at 46 + 76 = 122 and the window is 126 + 76 = 202 high.
void winAlternativeFont::Place() {
  const int n = Count();
  mBottom->setGeometry(20, 46 + kRowStep * n, 548, 60);
  setFixedSize(kWidth, kHeight + kRowStep * n);
  mRemove->setEnabled(n != 0);
}

// Rows count from 1 here and from 0 in mRows. A number outside 1 to Count() gives null, so callers
// have to check the result.
claFontCombobox* winAlternativeFont::comAlternative(int row) const {
  return row >= 1 && row <= Count() ? mRows[size_t(row - 1)].box : nullptr;
}
QLabel* winAlternativeFont::staAlternative(int row) const {
  return row >= 1 && row <= Count() ? mRows[size_t(row - 1)].label : nullptr;
}
claFontMissingWarning* winAlternativeFont::canFontWarning(int row) const {
  return row >= 1 && row <= Count() ? mRows[size_t(row - 1)].warning : nullptr;
}

void winAlternativeFont::AddAlternative(const QString& name) {
  // Count() does not include the new row yet, hence the + 1: the first row stands at 14 + 38 = 52,
  // the second at 90.
  const int top = 14 + kRowStep * (Count() + 1);
  Row row{};
  row.label = new QLabel(Text("AlternativeFontAlternativeFontFamily"), this);
  row.label->setObjectName(QStringLiteral("staAlternative"));
  row.label->setGeometry(20, top, 175, 20);
  row.warning = new claFontMissingWarning(this);
  row.warning->setObjectName(QStringLiteral("canFontWarning"));
  row.warning->setGeometry(207, top, 22, 22);
  row.box = new claFontCombobox(this);
  row.box->setObjectName(QStringLiteral("comAlternative"));
  row.box->setGeometry(241, top, 327, 18);
  row.box->Fill(mEmbedded);
  // The icon first, so that the text's check finds it.
  row.box->Warning = row.warning;
  row.box->setEditText(name);
  // An empty text may not count as a change; a new empty row names no font either.
  if (name.isEmpty()) row.warning->show();
  // Made after the window showed, the label and the box show only when told; the icon is the box's.
  if (isVisible()) {
    row.label->show();
    row.box->show();
  }
  // Every font box before the panel's buttons in the tab order, as the rows are made.
  QWidget::setTabOrder(mRows.empty() ? static_cast<QWidget*>(mWarningBase) : mRows.back().box, row.box);
  // Place counts the rows in mRows, so the new one has to be in the vector before the call.
  mRows.push_back(row);
  Place();
}

void winAlternativeFont::RemoveLastAlternative() {
  if (mRows.empty()) return;
  const Row row = mRows.back();
  mRows.pop_back();
  // The box goes first because its Warning member points to the icon. The window is the parent of
  // all three widgets and would otherwise keep them until it is destroyed itself.
  delete row.box;
  delete row.warning;
  delete row.label;
  Place();
}

// Replaces what the dialog shows: rows of an earlier list are removed first, so calling it twice
// does not add up. The generic family is taken out of the list by the split and gets no row.
void winAlternativeFont::SetAlternatives(const QStringList& alternatives) {
  while (!mRows.empty()) RemoveLastAlternative();
  const claFontDialog::Alternatives split = claFontDialog::SplitAlternatives(alternatives);
  for (const QString& family : split.rows) AddAlternative(family);
  mBase->setCurrentIndex(split.generic);
}

// Takes the text of each box from top to bottom, so the order of the rows is the order of the
// fallbacks. Empty boxes are passed on to JoinAlternatives as empty strings.
QStringList winAlternativeFont::Result() const {
  QStringList rows;
  for (const Row& row : mRows) rows << row.box->currentText();
  return claFontDialog::JoinAlternatives(rows, mBase->currentIndex());
}

// The caller's list is written only after OK; any other end leaves it as it was. The boxes are
// read before the window is closed.
bool winAlternativeFont::Run(QStringList& alternatives) {
  SetAlternatives(alternatives);
  const bool confirmed = ShowModal() == mOK;
  if (confirmed) alternatives = Result();
  close();
  return confirmed;
}
