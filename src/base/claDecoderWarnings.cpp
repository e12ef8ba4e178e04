#include "claDecoderWarnings.h"

#include "claOnce.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <mutex>

namespace {
thread_local claDecoderWarnings* tInnermost = nullptr;
// The handler before ours: Qt answers its default one when none was installed.
std::atomic<QtMessageHandler> gPassOn{nullptr};
claOnce gInstalled;
}  // namespace

struct claDecoderWarningsHandler {
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    try {
      Pass(type, context, message);
    } catch (...) {
      // No memory to keep or print the message with: the decode that sent it is told as memory.
      if (claDecoderWarnings* kept = tInnermost) kept->mShort = true;
    }
  }
  static void Pass(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    claDecoderWarnings* kept = tInnermost;
    // A thread Qt could not start while it decoded is the system's word, not the decoder's: it
    // goes on to whoever watches for it (a run that ends when Qt's pool has no thread).
    const bool decoder = !message.startsWith(QLatin1String("QThread::start"));
    if (kept && decoder && (type == QtWarningMsg || type == QtCriticalMsg)) {
      if (message.contains(QLatin1String("out of memory"), Qt::CaseInsensitive) ||
          message.contains(QLatin1String("insufficient memory"), Qt::CaseInsensitive))
        kept->mShort = true;
      try {
        kept->mMessages << message.trimmed();
      } catch (...) {
        kept->mShort = true;
      }
      return;
    }
    if (const QtMessageHandler before = gPassOn.load()) {
      before(type, context, message);
      return;
    }
    // No handler was handed over: what Qt's default one does, without installing it again for
    // one message, which would race with the other threads.
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    if (type == QtFatalMsg) std::abort();
  }
};

claDecoderWarnings::claDecoderWarnings() {
  gInstalled.Run([] { gPassOn.store(qInstallMessageHandler(&claDecoderWarningsHandler::Handle)); });
  mOuter = tInnermost;
  tInnermost = this;
}

claDecoderWarnings::~claDecoderWarnings() { tInnermost = mOuter; }

QString claDecoderWarnings::Text() const { return mMessages.join(QStringLiteral("; ")); }
