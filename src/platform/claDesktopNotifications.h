#pragma once

#include "claSystemServices.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

class QSystemTrayIcon;

// The system's notifications on a Linux desktop: the freedesktop notification service over the
// session bus, with the notification's action button; where no such service runs, a message of a
// tray icon (which has no action button); where neither exists, none (Available() is false).
class claDesktopNotifications : public QObject, public claUserNotifications {
  Q_OBJECT
 public:
  explicit claDesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
  ~claDesktopNotifications() override;

  bool Available() const override;
  void SendNotification(const claUserNotification& notification) override;

  // Whether the notification service answers on the bus (else the tray fallback, or nothing).
  bool UsesNotificationService() const { return mService; }
  // What an action button opens; the user's browser unless replaced (tests).
  std::function<void(const QUrl&)> OpenUrl;

 private Q_SLOTS:
  void ActionInvoked(uint id, const QString& actionKey);
  void NotificationClosed(uint id, uint reason);

 private:
  QDBusConnection mBus;
  bool mService = false;
  std::unique_ptr<QSystemTrayIcon> mTray;
  QHash<uint, QString> mActions;  // notification id -> address of its action
};
