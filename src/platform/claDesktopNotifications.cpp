#include "claDesktopNotifications.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kActionKey = QStringLiteral("solvanto-open");
}  // namespace

claDesktopNotifications::claDesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent), mBus(std::move(bus)) {
  OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  if (mBus.isConnected() && mBus.interface()) {
    // A notification service may be started on demand by the bus, so an activatable one counts too.
    mService = mBus.interface()->isServiceRegistered(kService).value() ||
               mBus.interface()->activatableServiceNames().value().contains(kService);
  }
  if (mService) {
    mBus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(ActionInvoked(uint, QString)));
    mBus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(NotificationClosed(uint, uint)));
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) && QSystemTrayIcon::isSystemTrayAvailable() &&
             QSystemTrayIcon::supportsMessages()) {
    mTray = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
  }
}

claDesktopNotifications::~claDesktopNotifications() = default;

bool claDesktopNotifications::Available() const { return mService || mTray; }

void claDesktopNotifications::SendNotification(const claUserNotification& notification) {
  if (mService) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QStringList actions;
    if (!notification.ActionCaption.isEmpty() && !notification.ActionAddress.isEmpty())
      actions << kActionKey << notification.ActionCaption;
    call << QCoreApplication::applicationName() << uint(0) << QString() << notification.Title << notification.Text
         << actions << QVariantMap() << int(-1);
    // Asynchronous: the service may take its time, and the program must not wait for it.
    auto* watcher = new QDBusPendingCallWatcher(mBus.asyncCall(call), this);
    const QString address = actions.isEmpty() ? QString() : notification.ActionAddress;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, address](QDBusPendingCallWatcher* w) {
      const QDBusPendingReply<uint> reply = *w;
      if (reply.isValid() && !address.isEmpty()) mActions.insert(reply.value(), address);
      w->deleteLater();
    });
    return;
  }
  if (mTray) {
    // The tray shows a message only while its icon is shown.
    mTray->show();
    mTray->showMessage(notification.Title, notification.Text);
  }
}

void claDesktopNotifications::ActionInvoked(uint id, const QString& actionKey) {
  // Only our action button opens the address; a click on the notification itself does nothing.
  if (actionKey != kActionKey) return;
  const auto it = mActions.constFind(id);
  if (it == mActions.constEnd()) return;
  if (OpenUrl) OpenUrl(QUrl(it.value()));
}

void claDesktopNotifications::NotificationClosed(uint id, uint) { mActions.remove(id); }
