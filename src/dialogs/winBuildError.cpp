#include "winBuildError.h"

#include "Multilingual.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace {
// The world logo at the dialog's left: a globe of meridians and parallels.
class GlobeCanvas : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(QColor(0x2a, 0x6f, 0xb8), 2));
    p.setBrush(QColor(0xd8, 0xea, 0xfb));
    p.drawEllipse(r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x2a, 0x6f, 0xb8), 1.2));
    for (double f : {0.35, 0.7}) p.drawEllipse(QRectF(r.center().x() - r.width() * f / 2, r.top(), r.width() * f, r.height()));
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    for (double f : {0.25, 0.75}) {
      const double y = r.top() + r.height() * f;
      const double half = std::sqrt(std::max(0.0, 0.25 - (f - 0.5) * (f - 0.5))) * r.width();
      p.drawLine(QPointF(r.center().x() - half, y), QPointF(r.center().x() + half, y));
    }
  }
};
}  // namespace

winBuildError::winBuildError(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                 Qt::CustomizeWindowHint);
  setFixedSize(588, 185);
  setWindowTitle(Multilingual::GetString(QStringLiteral("BuildErrorTitle")));

  mError = new QLabel(this);
  mError->setGeometry(107, 14, 461, 37);
  mError->setWordWrap(true);
  mError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont bold = mError->font();
  bold.setBold(true);
  mError->setFont(bold);

  mCanvas = new GlobeCanvas(this);
  mCanvas->setGeometry(20, 14, 68, 68);
  mCanvas->setFocusPolicy(Qt::NoFocus);
  mCanvas->setAttribute(Qt::WA_TranslucentBackground);

  mExplanation = new QLabel(this);
  mExplanation->setGeometry(107, 63, 461, 69);
  mExplanation->setWordWrap(true);
  mExplanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  mInfoLink = new QLabel(this);
  mInfoLink->setGeometry(107, 112, 265, 20);
  mInfoLink->setTextFormat(Qt::PlainText);
  mInfoLink->setStyleSheet(QStringLiteral("color: #0000ff; text-decoration: underline;"));
  mInfoLink->setCursor(Qt::PointingHandCursor);
  mInfoLink->setText(Multilingual::GetString(QStringLiteral("BildErrorCloudInfo")));
  InfoLinkUrl = Multilingual::GetString(QStringLiteral("TrevaluxCloudInfoLink"));
  mInfoLink->hide();
  mInfoLink->installEventFilter(this);

  mOK = new QPushButton(Multilingual::GetString(QStringLiteral("ButtonOK")), this);
  mOK->setGeometry(454, 145, 114, 20);
  mOK->setEnabled(false);
  mOK->setDefault(true);

  mCancel = new QPushButton(Multilingual::GetString(QStringLiteral("ButtonCancel")), this);
  mCancel->setGeometry(335, 145, 107, 20);
  mCancel->hide();

  mProperty = new QLabel(this);
  mProperty->setGeometry(107, 112, 170, 20);
  mProperty->hide();

  mText = new QLineEdit(this);
  mText->setGeometry(262, 111, 306, 22);
  mText->hide();

  connect(mOK, &QPushButton::clicked, this, [this] {
    mPressed = mOK;
    hide();
  });
  connect(mCancel, &QPushButton::clicked, this, [this] {
    mPressed = mCancel;
    hide();
  });
  connect(mText, &QLineEdit::textChanged, this, &winBuildError::txtProperty_TextChange);

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

winBuildError::~winBuildError() = default;

void winBuildError::SetValueCheck(std::function<bool(const QString&)> check) {
  mValueCheck = std::move(check);
  txtProperty_TextChange(mText->text());
}

void winBuildError::txtProperty_TextChange(const QString& text) {
  mOK->setEnabled(mValueCheck ? mValueCheck(text) : !text.isEmpty());
}

QPushButton* winBuildError::ShowModal() {
  mPressed = nullptr;
  exec();
  return mPressed.data();
}

bool winBuildError::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mInfoLink && event->type() == QEvent::MouseButtonRelease) {
    Q_EMIT InfoLinkActivated(InfoLinkUrl);
    const QUrl url(InfoLinkUrl);
    // Only web addresses: the text comes from a language file.
    if (url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http")) QDesktopServices::openUrl(url);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
