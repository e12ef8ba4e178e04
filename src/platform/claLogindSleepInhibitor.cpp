#include "claLogindSleepInhibitor.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

namespace {
// Holds logind's lock: the descriptor is the lock, and the last copy closing ends it.
class LogindActivity : public claSystemActivity {
 public:
  explicit LogindActivity(QDBusUnixFileDescriptor fd) : mFd(std::move(fd)) {}

 private:
  QDBusUnixFileDescriptor mFd;
};
}  // namespace

claLogindSleepInhibitor::claLogindSleepInhibitor(QDBusConnection bus) : mBus(std::move(bus)) {}

std::unique_ptr<claSystemActivity> claLogindSleepInhibitor::BeginActivity(const QString& reason) {
  if (!mBus.isConnected()) return nullptr;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
  call << QStringLiteral("sleep:idle") << QCoreApplication::applicationName() << reason << QStringLiteral("block");
  // A short wait: the job starts right after, and a missing logind must not hold it up.
  const QDBusReply<QDBusUnixFileDescriptor> reply = mBus.call(call, QDBus::Block, 2000);
  if (!reply.isValid() || !reply.value().isValid()) return nullptr;
  return std::make_unique<LogindActivity>(reply.value());
}
