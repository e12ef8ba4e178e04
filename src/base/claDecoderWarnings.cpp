#include "claDecoderWarnings.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <mutex>

namespace {
thread_local claDecoderWarnings* tInnermost = nullptr;
// The handler before ours; null for Qt's own, which qt_message_output would reach again.
std::atomic<QtMessageHandler> gPassOn{nullptr};
std::once_flag gInstalled;
}  // namespace

struct claDecoderWarningsHandler {
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    claDecoderWarnings* kept = tInnermost;
    if (kept && (type == QtWarningMsg || type == QtCriticalMsg)) {
      kept->mMessages << message.trimmed();
      return;
    }
    if (const QtMessageHandler before = gPassOn.load()) {
      before(type, context, message);
      return;
    }
    // Qt's own output: the default handler, reached by installing none for this one message
    // would race with other threads; qFormatLogMessage and stderr are what it does.
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    if (type == QtFatalMsg) std::abort();
  }
};

claDecoderWarnings::claDecoderWarnings() {
  std::call_once(gInstalled, [] { gPassOn.store(qInstallMessageHandler(&claDecoderWarningsHandler::Handle)); });
  mOuter = tInnermost;
  tInnermost = this;
}

claDecoderWarnings::~claDecoderWarnings() { tInnermost = mOuter; }

QString claDecoderWarnings::Text() const { return mMessages.join(QStringLiteral("; ")); }
