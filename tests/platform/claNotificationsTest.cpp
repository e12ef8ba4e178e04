// The notification at the end of a publish: what the window sends through the host's seam, and
// the desktop notification service on a private session bus with its action button.
#include "JobTestSupport.h"
#include "Multilingual.h"
#include "claApplication.h"
#include "claDesktopNotifications.h"
#include "winDocument.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Takes the place of the application's notification service and keeps what it is given. Tests
// clear available to act as a desktop without notifications.
class RecordingNotifications : public claUserNotifications {
 public:
  bool available = true;
  QList<claUserNotification> sent;
  bool Available() const override { return available; }
  void SendNotification(const claUserNotification& n) override { sent << n; }
};

class NotificationsTest : public ::testing::Test {
 protected:
  // The language file comes first because expected and sent texts are both looked up in it. The
  // service belongs to the application and outlives a single test, so the previous one is saved
  // before it is replaced and TearDown puts it back.
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    mBefore = App().UserNotifications();
    App().SetUserNotifications(mRecorder);
  }
  void TearDown() override { App().SetUserNotifications(mBefore); }
  // The recorder is shared with the application, so the tests can still read it while the window
  // sends through it.
  std::shared_ptr<RecordingNotifications> mRecorder = std::make_shared<RecordingNotifications>();
  std::shared_ptr<claUserNotifications> mBefore;
};

QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

TEST_F(NotificationsTest, PublishedMessageSendsTitleTextAndShowcaseAction) {
  winDocument window;
  const struct {
    bool update;
    const char* title;
    const char* text;
  } cases[] = {{false, "PublishFinishNotificationTitle", "PublishFinishNotificationMessage"},
               {true, "PublishFinishNotificationTitleUpdate", "PublishFinishNotificationMessageUpdate"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // One window serves both cases, so the previous notification has to go for the count of one to
    // mean this call.
    mRecorder->sent.clear();
    window.ShowWebsitePublishedMessage(c.update, QString());
    ASSERT_EQ(mRecorder->sent.size(), 1);
    const claUserNotification& n = mRecorder->sent[0];
    EXPECT_EQ(n.Title, Text(c.title));
    EXPECT_EQ(n.Text, Text(c.text));
    // The comparison with the looked-up text would also hold if both sides were empty.
    EXPECT_FALSE(n.Title.isEmpty());
    EXPECT_EQ(n.ActionCaption, Text("PublishFinishNotificationAction"));
    EXPECT_EQ(n.ActionAddress, Text("DocumentBuildShowcaseLink"));
    EXPECT_TRUE(n.ActionAddress.startsWith(QStringLiteral("https://")));
  }
}

TEST_F(NotificationsTest, NothingIsSentWhereTheDesktopHasNoNotifications) {
  mRecorder->available = false;
  winDocument window;
  window.ShowWebsitePublishedMessage(true, QString());
  window.ShowWebsitePublishedMessage(false, QString());
  EXPECT_TRUE(mRecorder->sent.isEmpty());
  // TearDown restores the service from before the test, so removing it here has no effect on later
  // tests.
  App().SetUserNotifications(nullptr);
  window.ShowWebsitePublishedMessage(false, QString());  // and no crash without any service
}

// A stand-in for the desktop's notification service: notes every call and hands out ids.
class FakeNotificationService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  struct Call {
    QString app, summary, body;
    QStringList actions;
  };
  QList<Call> calls;

 public Q_SLOTS:
  // The slot's name and parameter types form the D-Bus signature callers use. The unnamed
  // parameters must stay although their values are dropped, or the call no longer matches.
  uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap&, int) {
    calls << Call{app, summary, body, actions};
    // The call is already in the list, so the first id is 40 + 1 = 41, the id the test expects.
    return 40 + calls.size();
  }
  QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
};

// A session bus of the test's own, ended with the test.
class PrivateBus {
 public:
  // Each failure returns early and leaves address empty, which the test takes as its reason to
  // skip. Starting and printing the address may each take up to five seconds.
  PrivateBus() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) return;
    // With --nofork the daemon stays this process's child, so the destructor can end it.
    // --print-address=1 sends the address to standard output, where it is read below.
    mProcess.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                            QStringLiteral("--print-address=1")});
    if (!mProcess.waitForStarted(5000)) return;
    if (!mProcess.waitForReadyRead(5000)) return;
    // The line ends in a newline, which must not become part of the address.
    address = QString::fromUtf8(mProcess.readLine()).trimmed();
  }
  // QtDBus keeps connections by name for the whole process, so both are dropped before their bus
  // goes away. The names must match those the test connects with.
  ~PrivateBus() {
    QDBusConnection::disconnectFromBus(QStringLiteral("test-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("test-client"));
    if (mProcess.state() != QProcess::NotRunning) {
      mProcess.terminate();
      // The daemon gets three seconds to end by itself before it is killed. The last wait collects
      // a killed process, so mProcess isn't destroyed while it runs.
      if (!mProcess.waitForFinished(3000)) mProcess.kill();
      mProcess.waitForFinished(3000);
    }
  }
  QString address;

 private:
  QProcess mProcess;
};

TEST_F(NotificationsTest, TheDesktopServiceShowsTheNotificationAndItsActionOpensTheAddress) {
  // Declared first and so destroyed last, after the objects that use its connections.
  PrivateBus bus;
  if (bus.address.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed or did not start; no session bus to test on";
  // Service and client have separate connections, so calls and signals really cross the bus.
  QDBusConnection service = QDBusConnection::connectToBus(bus.address, QStringLiteral("test-service"));
  QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("test-client"));
  ASSERT_TRUE(service.isConnected() && client.isConnected());

  // Without a service on the bus (and no tray on the offscreen platform) there is nothing to send to.
  EXPECT_FALSE(claDesktopNotifications(client).Available());

  FakeNotificationService fake;
  // The object is registered before the name, so whoever finds the name also finds an object that
  // answers.
  ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
                                     QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));

  claDesktopNotifications notifications(client);
  QList<QUrl> opened;
  // Notes the address instead of opening a browser.
  notifications.OpenUrl = [&](const QUrl& url) { opened << url; };
  ASSERT_TRUE(notifications.Available());
  EXPECT_TRUE(notifications.UsesNotificationService());

  notifications.SendNotification({QStringLiteral("Website published"), QStringLiteral("Your website is online."),
                                  QStringLiteral("Show"), QStringLiteral("https://example.org/showcase")});
  // The call crosses the bus and reaches the fake only while events are processed, so it can't be
  // checked right after sending.
  ASSERT_TRUE(WaitFor([&] { return !fake.calls.isEmpty(); }));
  const auto& call = fake.calls[0];
  EXPECT_EQ(call.summary, QStringLiteral("Website published"));
  EXPECT_EQ(call.body, QStringLiteral("Your website is online."));
  // Actions come as a key followed by its caption, so one button makes two entries: key at 0,
  // caption at 1. Both are used below.
  ASSERT_EQ(call.actions.size(), 2);
  EXPECT_EQ(call.actions[1], QStringLiteral("Show"));
  const uint id = 41;

  // Sends the signal from the service's connection, as a desktop would after a click. The id says
  // which notification was meant and the key which action.
  const auto invoke = [&](uint which, const QString& key) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"),
                                                     QStringLiteral("ActionInvoked"));
    signal << which << key;
    service.send(signal);
  };
  // A click on the notification itself, or on another program's notification, opens nothing.
  invoke(id, QStringLiteral("default"));
  // The right key with id 48, which the fake has not handed out.
  invoke(id + 7, call.actions[0]);
  // The action button opens the address.
  invoke(id, call.actions[0]);
  // The bus keeps the order of signals from one connection. Once the third has opened the address,
  // the two before it have been delivered, and an address opened by them would be in the list too.
  ASSERT_TRUE(WaitFor([&] { return !opened.isEmpty(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/showcase"))});
}

}  // namespace

#include "claNotificationsTest.moc"
