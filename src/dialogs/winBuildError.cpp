/*
 * Runs the modal report of a build problem in two forms: a message to acknowledge or a request for
 * a value. The constructor lays out the controls of both forms and hides those that only one of
 * them needs. ShowReport then fills a fresh dialog, shows what the report calls for and turns the
 * pressed button into an answer. OK follows the text field through txtProperty_TextChange, except
 * in a report that asks for nothing, where ShowReport enables it directly.
 */
#include "winBuildError.h"

#include "Multilingual.h"
#include "claBuildErrorDialogGate.h"
#include "claHost.h"
#include "claDialogButton.h"
#include "claLabelLink.h"

#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {
// The world logo at the dialog's left: a globe of meridians and parallels.
class GlobeCanvas : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the outline, whose pen is 2 wide and straddles the ellipse's edge.
    // On the 68 x 68 canvas the globe is 64 across and starts at (2, 2).
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    const QColor line(0x2a, 0x6f, 0xb8);
    p.setPen(QPen(line, 2));
    p.setBrush(QColor(0xd8, 0xea, 0xfb));
    p.drawEllipse(r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(line, 1.2));
    // Each full-height ellipse gives one meridian on either side of the centre; in a globe 64 wide
    // they are 22.4 and 44.8 wide. The brush is off by now, or they would paint over each other.
    for (double f : {0.35, 0.7})
      p.drawEllipse(QRectF(r.center().x() - r.width() * f / 2, r.top(), r.width() * f, r.height()));
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    for (double f : {0.25, 0.75}) {
      const double y = r.top() + r.height() * f;
      // Half the chord of the ellipse at this height, so that the parallel ends on the outline.
      // For f = 0.25 the root of 0.25 - 0.0625 is 0.433; times 64 that is 27.7 to each side of the
      // centre.
      const double half = std::sqrt(std::max(0.0, 0.25 - (f - 0.5) * (f - 0.5))) * r.width();
      p.drawLine(QPointF(r.center().x() - half, y), QPointF(r.center().x() + half, y));
    }
  }
};
}  // namespace

winBuildError::winBuildError(QWidget* parent) : claDialogWindow(parent) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                 Qt::CustomizeWindowHint);
  resize(588, 185);
  SetResizeable(false);

  mError = new QLabel(this);
  mError->setGeometry(107, 14, 461, 37);
  mError->setWordWrap(true);
  mError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Plain text keeps characters such as "<" in a message from being read as markup.
  mError->setTextFormat(Qt::PlainText);
  QFont bold = mError->font();
  bold.setBold(true);
  mError->setFont(bold);

  mCanvas = new GlobeCanvas(this);
  mCanvas->setGeometry(20, 14, 68, 68);
  mCanvas->setFocusPolicy(Qt::NoFocus);

  mExplanation = new QLabel(this);
  mExplanation->setGeometry(107, 63, 461, 69);
  mExplanation->setWordWrap(true);
  mExplanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  mExplanation->setTextFormat(Qt::PlainText);

  mInfoLink = new claLabelLink(this);
  mInfoLink->setGeometry(107, 112, 265, 20);
  mInfoLink->setTextFormat(Qt::PlainText);
  // The address is a localised text, so each language can point to its own page.
  mInfoLink->setText(Multilingual::GetString(QStringLiteral("BildErrorCloudInfo")));
  mInfoLink->Url = Multilingual::GetString(QStringLiteral("TrevaluxCloudInfoLink"));
  QFont underlined = mInfoLink->font();
  underlined.setUnderline(true);
  mInfoLink->setFont(underlined);
  mInfoLink->hide();

  mOK = new claDialogButton(this);
  mOK->setGeometry(454, 145, 114, 20);
  // The field starts empty and setting it up emits no textChanged, so the disabled state is given
  // here by hand.
  mOK->setEnabled(false);
  mOK->setDefault(true);

  mCancel = new claDialogButton(this);
  mCancel->setGeometry(335, 145, 107, 20);
  mCancel->hide();

  mProperty = new QLabel(this);
  mProperty->setGeometry(107, 112, 170, 20);
  mProperty->setTextFormat(Qt::PlainText);
  mProperty->hide();

  mText = new QLineEdit(this);
  mText->setGeometry(262, 111, 306, 22);
  mText->hide();
  connect(mText, &QLineEdit::textChanged, this, &winBuildError::txtProperty_TextChange);
}

winBuildError::~winBuildError() = default;

void winBuildError::Event_Open() {
  setWindowTitle(Title.isEmpty() ? Multilingual::GetString(QStringLiteral("BuildErrorTitle")) : Title);
  SetActionButton(mOK);
  SetCancelButton(mCancel);
}

void winBuildError::Event_ChangeButtonCaption() {
  if (!CancelCaption.isEmpty()) mCancel->setText(CancelCaption);
}

void winBuildError::SetValueCheck(std::function<bool(const QString&)> check) {
  mValueCheck = std::move(check);
  // Judges the text already in the field at once; otherwise OK would keep the old test's verdict
  // until the next edit.
  txtProperty_TextChange(mText->text());
}

void winBuildError::txtProperty_TextChange(const QString& text) {
  mOK->setEnabled(mValueCheck ? mValueCheck(text) : !text.isEmpty());
}

void winBuildError::SetTexts(const QString& message, const QString& explanation) {
  // A break chance after each "/" that a word of its own cannot give, and after each "~" of the
  // long names of a run's own folders (its mark).
  QString shown = message;
  shown.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
  shown.replace(QLatin1Char('~'), QStringLiteral("~\u200B"));
  mError->setText(shown);
  mExplanation->setText(explanation);
  // Makes a label as tall as its wrapped text needs at its present width and returns the pixels
  // added. It never shrinks one, so a second call with shorter texts keeps the taller layout.
  const auto grow = [](QLabel* label) {
    const int wanted = label->heightForWidth(label->width());
    const int more = std::max(0, wanted - label->height());
    label->resize(label->width(), label->height() + more);
    return more;
  };
  // The message grows first, because the explanation has to move by that amount. If the message
  // needs 55 pixels instead of 37, the explanation goes from y 63 to 81; if that then needs 80
  // instead of 69, the controls below move by 18 + 11 = 29 and the window becomes 214 high.
  const int below = grow(mError);
  mExplanation->move(mExplanation->x(), mExplanation->y() + below);
  const int more = below + grow(mExplanation);
  if (more == 0) return;
  for (QWidget* w : std::initializer_list<QWidget*>{mInfoLink, mOK, mCancel, mProperty, mText})
    w->move(w->x(), w->y() + more);
  resize(width(), height() + more);
}

void winBuildError::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // A null button ends the dialog as shut, which ShowReport reports as Dismissed. Escape with a
    // modifier goes to the base class like other keys.
    Action(nullptr);
    return;
  }
  claDialogWindow::keyPressEvent(event);
}

claBuildErrorAnswer winBuildError::ShowReport(const claBuildErrorReport& report, QString* value) {
  claBuildErrorDialogGate::WaitForOpenDialog();
  Host().Beep();
  winBuildError dialog;
  dialog.Title = report.title;
  dialog.SetTexts(report.message,
                  !report.explanation.isEmpty() ? report.explanation
                  : Multilingual::GetString(report.asksValue ? QStringLiteral("BuildErrorEnterValue")
                                                             : QStringLiteral("BuildErrorError")));
  // Cancel stays hidden in this form, so the answer depends only on whether a button was pressed
  // at all.
  if (!report.asksValue) {
    if (report.showInfoLink) dialog.staInfoLink()->show();
    dialog.pusOK()->setEnabled(true);
    const bool shut = dialog.ShowModal() == nullptr;
    dialog.close();
    return shut ? claBuildErrorAnswer::Dismissed : claBuildErrorAnswer::Declined;
  }
  dialog.staProperty()->setText(report.caption);
  dialog.staProperty()->show();
  dialog.txtProperty()->show();
  if (report.secret) dialog.txtProperty()->setEchoMode(QLineEdit::Password);
  // Set before the default value goes in, so that the value is judged by this test. An empty
  // default changes nothing in the field and emits no signal; the verdict from SetValueCheck then
  // stands.
  if (report.valueCheck) dialog.SetValueCheck(report.valueCheck);
  dialog.pusCancel()->show();
  dialog.CancelCaption = report.cancelCaption;
  dialog.txtProperty()->setText(report.defaultValue);
  dialog.txtProperty()->setPlaceholderText(report.cueText);
  dialog.txtProperty()->setFocus();
  claDialogButton* pressed = dialog.ShowModal();
  const bool confirmed = pressed && pressed == dialog.ActionButton();
  // The caller's string is written only on OK, and a null pointer is allowed; after Cancel or
  // Escape it keeps its content.
  if (confirmed && value) *value = dialog.txtProperty()->text();
  dialog.close();
  if (confirmed) return claBuildErrorAnswer::Given;
  return pressed ? claBuildErrorAnswer::Declined : claBuildErrorAnswer::Dismissed;
}
