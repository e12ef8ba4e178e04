/*
 * Builds one labelled field for each setting a build is missing, enables OK according to the typed
 * texts and returns those texts in report order. mReports, mCaptions and mFields run in parallel:
 * one index means the same setting in all three, and UpdateOK and Values depend on that.
 * ShowReports carries out the whole exchange, from waiting for another dialog to closing this one.
 */
#include "winMissingValues.h"

#include "Multilingual.h"
#include "claBuildErrorDialogGate.h"
#include "claDialogButton.h"
#include "claHost.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

winMissingValues::winMissingValues(const std::vector<claBuildErrorReport>& reports, QWidget* parent)
    : claDialogWindow(parent), mReports(reports) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(12);

  mMessage = new QLabel(Multilingual::GetString(QStringLiteral("BuildMissingValuesMessage")), this);
  mMessage->setObjectName(QStringLiteral("staMessage"));
  mMessage->setWordWrap(true);
  mMessage->setTextFormat(Qt::PlainText);
  QFont bold = mMessage->font();
  bold.setBold(true);
  mMessage->setFont(bold);
  layout->addWidget(mMessage);

  // Each setting: what the build found, then its label and field on one line.
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(4);
  grid->setColumnStretch(1, 1);
  int row = 0;
  // A report takes a message row, a field row and, except after the last, an 8 pixel spacer: the
  // first uses rows 0 to 2, the second starts at row 3. The last one is recognised by its address,
  // so the loop must go over mReports by reference.
  for (const claBuildErrorReport& report : mReports) {
    auto* message = new QLabel(report.message, this);
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    grid->addWidget(message, row++, 0, 1, 2);
    auto* caption = new QLabel(report.caption, this);
    caption->setTextFormat(Qt::PlainText);
    auto* field = new QLineEdit(this);
    field->setText(report.defaultValue);
    field->setPlaceholderText(report.cueText);
    if (report.secret) field->setEchoMode(QLineEdit::Password);
    field->setMinimumWidth(280);
    caption->setBuddy(field);
    grid->addWidget(caption, row, 0);
    grid->addWidget(field, row++, 1);
    if (&report != &mReports.back()) grid->setRowMinimumHeight(row++, 8);
    connect(field, &QLineEdit::textChanged, this, &winMissingValues::UpdateOK);
    mCaptions.push_back(caption);
    mFields.push_back(field);
  }
  layout->addLayout(grid);

  auto* explanation = new QLabel(Multilingual::GetString(QStringLiteral("BuildMissingValuesExplanation")), this);
  explanation->setWordWrap(true);
  explanation->setTextFormat(Qt::PlainText);
  layout->addWidget(explanation);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  mCancel = new claDialogButton(this);
  mOK = new claDialogButton(this);
  mOK->setDefault(true);
  buttons->addWidget(mCancel);
  buttons->addWidget(mOK);
  layout->addLayout(buttons);
  // The window follows the layout's size hint and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // The default texts were set before textChanged was connected, so the first check has to be made
  // here.
  UpdateOK();
  if (!mFields.empty()) mFields.front()->setFocus();
}

winMissingValues::~winMissingValues() = default;

void winMissingValues::Event_Open() {
  setWindowTitle(Multilingual::GetString(QStringLiteral("BuildMissingValuesTitle")));
  SetActionButton(mOK);
  SetCancelButton(mCancel);
}

QStringList winMissingValues::Values() const {
  QStringList values;
  for (const QLineEdit* field : mFields) values << field->text();
  return values;
}

void winMissingValues::UpdateOK() {
  bool complete = true;
  for (size_t i = 0; i < mFields.size() && complete; ++i) {
    const QString text = mFields[i]->text();
    // A report's own check replaces the test for empty text, so a setting whose check accepts an
    // empty string may stay empty.
    complete = mReports[i].valueCheck ? mReports[i].valueCheck(text) : !text.isEmpty();
  }
  mOK->setEnabled(complete);
}

// Leaves `values` untouched unless the user confirms; it may be null when just the answer matters.
bool winMissingValues::ShowReports(const std::vector<claBuildErrorReport>& reports, QStringList* values) {
  claBuildErrorDialogGate::WaitForOpenDialog();
  Host().Beep();
  winMissingValues dialog(reports);
  claDialogButton* pressed = dialog.ShowModal();
  // The first test keeps a missing button from matching a missing action button.
  const bool confirmed = pressed && pressed == dialog.ActionButton();
  if (confirmed && values) *values = dialog.Values();
  dialog.close();
  return confirmed;
}
