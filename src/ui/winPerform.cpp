/*
 * Shows a job's progress in a small sheet by polling a shared record, and passes the keys it gets
 * to the document window. A timer drives timProgress_Action, which refreshes the waiting line and
 * then the bar; keyPressEvent refreshes the line as well, once the window has had the key.
 * ShowWaiting remembers the list last shown and resizes the sheet when it changes.
 */
#include "winPerform.h"

#include "Multilingual.h"
#include "claPerformProgress.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <limits>

winPerform::winPerform(QWidget* document, const QString& caption, const claPerformProgress& progress)
    : QDialog(document, Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint), mProgress(&progress) {
  setObjectName(QStringLiteral("winPerform"));
  setWindowTitle(QStringLiteral("Solvanto"));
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
  mLater->setWordWrap(true);
  mLater->hide();

  mTimer.setInterval(50);
  connect(&mTimer, &QTimer::timeout, this, &winPerform::timProgress_Action);
  mTimer.start();
}

winPerform::~winPerform() { mTimer.stop(); }

void winPerform::timProgress_Action() {
  // Comes before the returns below, so the line stays current while the bar is busy too.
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
  // For a maximum of 5,000,000,000 the divisor is 2 + 1 = 3 and the range ends at 1,666,666,666.
  // Without the + 1 it would end at 2,500,000,000, which does not fit an int.
  const qint64 divisor = maximum > kLimit ? maximum / kLimit + 1 : 1;
  mBar->setRange(0, static_cast<int>(maximum / divisor));
  // Value and maximum are loaded separately and may not match, hence the clamp; QProgressBar
  // ignores a value outside its range, so the range is set first.
  mBar->setValue(static_cast<int>(std::clamp<qint64>(value, 0, maximum) / divisor));
}

void winPerform::keyPressEvent(QKeyEvent* event) {
  // The window decides what a key given during its job is: a shortcut it keeps, or nothing.
  if (QWidget* document = parentWidget()) {
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                   event->nativeVirtualKey(), event->nativeModifiers(), event->text(), event->isAutoRepeat(),
                   quint16(event->count()));
    QCoreApplication::sendEvent(document, &copy);
    // The window may just have kept this key's command; the line then names it now instead of at
    // the next tick.
    ShowWaiting();
  }
  event->accept();
}

void winPerform::ShowWaiting() {
  // An unset Waiting counts as an empty list, since calling an empty std::function throws.
  const QStringList waiting = Waiting ? Waiting() : QStringList();
  if (waiting == mShownWaiting) return;
  mShownWaiting = waiting;
  const int height = ShowWaitingLine(*mLater, waiting, 344);
  if (height == 0) {
    setFixedSize(384, 86);
    return;
  }
  mLater->setGeometry(20, 74, 344, height);
  // The line starts at 74 and keeps 10 below it: a height of 32 gives 74 + 32 + 10 = 116.
  setFixedSize(384, 74 + height + 10);
}

int winPerform::ShowWaitingLine(QLabel& line, const QStringList& waiting, int width) {
  if (waiting.isEmpty()) {
    line.hide();
    line.clear();
    return 0;
  }
  line.setWordWrap(true);
  line.setText(Multilingual::GetString(QStringLiteral("AppJobCommandLater"), waiting.join(QStringLiteral(", "))));
  line.show();
  return line.heightForWidth(width);
}
