#include "winPerform.h"

#include "Multilingual.h"
#include "claMenuBar.h"
#include "claPerformProgress.h"

#include <QKeyEvent>

#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <limits>

winPerform::winPerform(QWidget* document, const QString& caption, const claPerformProgress& progress)
    : QDialog(document, Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint), mProgress(&progress) {
  setObjectName(QStringLiteral("winPerform"));
  setWindowTitle(QStringLiteral("Solvanto"));
  setWindowModality(Qt::WindowModal);
  setFixedSize(384, 86);
  setSizeGripEnabled(false);

  mMessage = new QLabel(caption, this);
  mMessage->setObjectName(QStringLiteral("staMessage"));
  mMessage->setGeometry(20, 14, 344, 20);
  mMessage->setTextInteractionFlags(Qt::NoTextInteraction);

  mBar = new QProgressBar(this);
  mBar->setObjectName(QStringLiteral("proPerform"));
  mBar->setGeometry(20, 46, 344, 20);
  mBar->setRange(0, 100);
  mBar->setValue(0);
  mBar->setTextVisible(false);

  mLater = new QLabel(this);
  mLater->setObjectName(QStringLiteral("staLater"));
  mLater->setGeometry(20, 74, 344, 20);
  mLater->setTextInteractionFlags(Qt::NoTextInteraction);
  mLater->hide();

  mTimer.setInterval(50);
  connect(&mTimer, &QTimer::timeout, this, &winPerform::timProgress_Action);
  mTimer.start();
}

winPerform::~winPerform() { mTimer.stop(); }

void winPerform::timProgress_Action() {
  ShowWaiting();
  if (!mProgress) return;
  const qint64 maximum = mProgress->Maximum.load(std::memory_order_relaxed);
  const qint64 value = mProgress->Value.load(std::memory_order_relaxed);
  if (maximum <= 0) {
    // A range of 0 to 0 is the bar's busy state.
    mBar->setRange(0, 0);
    return;
  }
  // The bar counts in int; a job counting bytes may pass that, so large counts are scaled down.
  constexpr qint64 kLimit = std::numeric_limits<int>::max();
  const qint64 divisor = maximum > kLimit ? maximum / kLimit + 1 : 1;
  mBar->setRange(0, static_cast<int>(maximum / divisor));
  mBar->setValue(static_cast<int>(std::clamp<qint64>(value, 0, maximum) / divisor));
}

claMenuBar* winPerform::DocumentBar() const {
  QWidget* document = parentWidget();
  return document ? document->findChild<claMenuBar*>() : nullptr;
}

void winPerform::keyPressEvent(QKeyEvent* event) {
  claMenuBar* bar = DocumentBar();
  const int key = event->key();
  const bool modifierOnly = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
                            key == Qt::Key_Meta || key == Qt::Key_unknown;
  const QString name = bar && !modifierOnly ? bar->ItemOfShortcut(QKeySequence(event->keyCombination())) : QString();
  if (name.isEmpty()) {
    QDialog::keyPressEvent(event);
    return;
  }
  bar->Defer(name);
  ShowWaiting();
  event->accept();
}

void winPerform::ShowWaiting() {
  claMenuBar* bar = DocumentBar();
  const QStringList waiting = bar ? bar->Deferred() : QStringList();
  if (waiting == mShownWaiting) return;
  mShownWaiting = waiting;
  if (waiting.isEmpty()) {
    mLater->hide();
    setFixedSize(384, 86);
    return;
  }
  QStringList captions;
  for (const QString& name : waiting) captions << bar->CaptionOf(name);
  mLater->setText(Multilingual::GetString(QStringLiteral("AppJobCommandLater"), captions.join(QStringLiteral(", "))));
  setFixedSize(384, 104);
  mLater->show();
}
