#include "claXvfbSession.h"

#include "claWaitFor.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QVariant>

#include <algorithm>

namespace {

const int kServerStartMs = claScaled(kServerStart);
constexpr int kPollMs = 50;

QString Unquote(QString value) {
  value = value.trimmed();
  if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) value = value.mid(1, value.size() - 2);
  return value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
}

// The sessions alive in this test program, so that the waits that know no session (a program's
// end, a report, WaitFor) still stop at a box of any of them. The test's thread only.
std::vector<const claXvfbSession*>& LiveSessions() {
  static std::vector<const claXvfbSession*> sessions;
  return sessions;
}

// A program that ignores SIGTERM (or hangs in its quit) still ends: a test must not leave it on
// the machine.
void End(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(3000)) {
    process.kill();
    process.waitForFinished(5000);
  }
}

}  // namespace

QStringList claXvfbSession::RequiredTools() {
  return {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("xprop"), QStringLiteral("xwininfo")};
}

QStringList claXvfbSession::MissingTools(const QStringList& tools) {
  QStringList missing;
  for (const QString& tool : tools)
    if (QStandardPaths::findExecutable(tool).isEmpty()) missing << tool;
  return missing;
}

claXvfbSession::claXvfbSession(QSize screen, const QString& parent)
    : mDir(parent.isEmpty() ? QDir::tempPath() + QStringLiteral("/xvfb-session-XXXXXX") : parent + QStringLiteral("/xvfb-session-XXXXXX")),
      mScreen(screen) {
  LiveSessions().push_back(this);
  const QDir root(mDir.path());
  for (const char* folder : {"home", "config", "data", "runtime", "tmp", "files"}) root.mkpath(QString::fromLatin1(folder));
  // The runtime folder holds the program's lock and socket; the XDG rules ask for user-only.
  QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

claXvfbSession::~claXvfbSession() {
  claWaitDetail::RemoveObstacles(this);
  std::erase(LiveSessions(), this);
  // Newest first: a later start may be talking to an earlier one.
  for (auto it = mPrograms.rbegin(); it != mPrograms.rend(); ++it) End(**it);
  mPrograms.clear();
  if (mServer) End(*mServer);
}

void claXvfbSession::WatchBoxes() {
  if (mBoxes) return;
  mBoxes = std::make_unique<claDisplayBoxWarden>(QDir(mDir.path()).filePath(QStringLiteral("boxes.log")));
  claWaitDetail::AddObstacle(this, [this] { return Obstruction().toStdString(); });
}

void claXvfbSession::ExpectBox(const QString& text) {
  if (mBoxes) mBoxes->Expect(text);
}

QString claXvfbSession::Obstruction(const std::vector<claX11Window>* listed) const {
  if (!mBoxes) return {};
  const std::optional<claDisplayBoxWarden::Box> box = mBoxes->Unexpected(listed);
  return box ? QStringLiteral("a box nobody answers stands: ") + box->Describe() : QString();
}

QString claXvfbSession::AnyObstruction() {
  for (const claXvfbSession* session : LiveSessions())
    if (QString why = session->Obstruction(); !why.isEmpty()) return why;
  return {};
}

QString claXvfbSession::Home() const { return QDir(mDir.path()).filePath(QStringLiteral("home")); }
QString claXvfbSession::ConfigHome() const { return QDir(mDir.path()).filePath(QStringLiteral("config")); }
QString claXvfbSession::DataHome() const { return QDir(mDir.path()).filePath(QStringLiteral("data")); }
QString claXvfbSession::RuntimeDir() const { return QDir(mDir.path()).filePath(QStringLiteral("runtime")); }
QString claXvfbSession::FilePath(const QString& name) const {
  return QDir(QDir(mDir.path()).filePath(QStringLiteral("files"))).filePath(name);
}

bool claXvfbSession::Start(QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (!mDir.isValid()) return fail(QStringLiteral("no temporary folder: ") + mDir.errorString());
  const QStringList missing = MissingTools();
  if (!missing.isEmpty()) return fail(missing.join(QStringLiteral(", ")) + QStringLiteral(" missing"));
  // A number of its own, drawn at random. Xvfb's own choice (-displayfd alone) is the lowest free
  // number, the one a session of a test running beside has just left, and programs started on
  // it then at times could not connect. -displayfd writes the number once the server takes
  // connections; -noreset keeps it from starting over whenever its last client leaves.
  QString why;
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int number = QRandomGenerator::global()->bounded(1000, 30000);
    if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) continue;
    mServer = std::make_unique<QProcess>();
    mServer->start(QStringLiteral("Xvfb"),
                   {QStringLiteral(":%1").arg(number), QStringLiteral("-displayfd"), QStringLiteral("1"),
                    QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("%1x%2x24").arg(mScreen.width()).arg(mScreen.height()), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
    if (!mServer->waitForStarted(kServerStartMs)) return fail(QStringLiteral("Xvfb did not start"));
    QDeadlineTimer deadline(kServerStartMs);
    QByteArray written;
    while (!written.endsWith('\n') && !deadline.hasExpired() && mServer->state() != QProcess::NotRunning) {
      mServer->waitForReadyRead(kPollMs);
      written += mServer->readAllStandardOutput();
    }
    if (written.trimmed() == QByteArray::number(number)) {
      mDisplay = QStringLiteral(":%1").arg(number);
      return true;
    }
    // Taken meanwhile, or the server failed: the next number.
    why = QString::fromLocal8Bit(mServer->readAllStandardError()).trimmed();
    End(*mServer);
    mServer.reset();
  }
  return fail(QStringLiteral("Xvfb found no free display: ") + why);
}

QProcessEnvironment claXvfbSession::Environment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), mDisplay);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("HOME"), Home());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigHome());
  env.insert(QStringLiteral("XDG_DATA_HOME"), DataHome());
  env.insert(QStringLiteral("XDG_CACHE_HOME"), QDir(mDir.path()).filePath(QStringLiteral("home/.cache")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeDir());
  env.insert(QStringLiteral("TMPDIR"), QDir(mDir.path()).filePath(QStringLiteral("tmp")));
  // The display is ours alone; a cookie file of the caller's would only be sent along.
  env.remove(QStringLiteral("XAUTHORITY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("SESSION_MANAGER"));
  // A bus address that leads nowhere: without one, the bus library would start a bus of its own
  // for the display; with the caller's, the programs would meet the user's desktop services.
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
             mBusAddress.isEmpty() ? QStringLiteral("unix:path=") + QDir(mDir.path()).filePath(QStringLiteral("no-bus"))
                                   : mBusAddress);
  env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
  if (mBoxes) env.insert(QStringLiteral("SOLVANTO_BOX_LOG"), mBoxes->LogFile());
  // Under the sanitizer build, two checks are off for the program on the display, and only there:
  // the X keyboard library copies the server's keymap names with strndup from buffers that end
  // right after the name, which the strict string checks take for an overflow; and the drivers
  // the display loads and unloads leave allocations at exit whose library is gone by the time the
  // leak check runs, so no suppression can name it. And the web engine, which is not built with
  // the sanitizer, frees some of its own blocks at a quit right after a page began loading with a
  // size other than they were made with: the sized delete the sanitizer puts in the program takes
  // that for a mismatch inside the engine's frames alone. The in-process tests keep these checks
  // on our code; the program keeps every other check.
  const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
  if (!asan.isEmpty()) {
    QString relaxed = asan;
    relaxed.replace(QLatin1String("strict_string_checks=1"), QLatin1String("strict_string_checks=0"));
    relaxed.replace(QLatin1String("detect_leaks=1"), QLatin1String("detect_leaks=0"));
    relaxed += QLatin1String(":new_delete_type_mismatch=0");
    env.insert(QStringLiteral("ASAN_OPTIONS"), relaxed);
  }
  return env;
}

bool claXvfbSession::StartSessionBus(QString* error) {
  const QDir root(mDir.path());
  const QString socket = root.filePath(QStringLiteral("bus"));
  const QString config = root.filePath(QStringLiteral("bus.conf"));
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    if (error) *error = QStringLiteral("cannot write ") + config;
    return false;
  }
  // No service folders: nothing of the machine's is started on demand on this bus.
  file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                            "<busconfig><type>session</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                 .arg(socket)
                 .toUtf8());
  file.close();
  QProcess* bus = Launch(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork")});
  for (QDeadlineTimer deadline(kServerStartMs); !QFileInfo::exists(socket) && !deadline.hasExpired() && IsRunning(bus);)
    QThread::msleep(kPollMs);
  if (!IsRunning(bus) || !QFileInfo::exists(socket)) {
    if (error) *error = QStringLiteral("dbus-daemon did not start: ") + QString::fromUtf8(Output(bus));
    return false;
  }
  mBusAddress = QStringLiteral("unix:path=") + socket;
  return true;
}

QProcess* claXvfbSession::Launch(const QString& program, const QStringList& arguments, bool reports,
                                 const std::function<void(QProcessEnvironment&)>& adjust) {
  auto process = std::make_unique<QProcess>();
  QProcessEnvironment env = Environment();
  if (reports) env.insert(QStringLiteral("SOLVANTO_PRINT_LAYOUT"), QStringLiteral("1"));
  if (adjust) adjust(env);
  process->setProcessEnvironment(env);
  // Into a file, not a pipe: the test waits without an event loop, and a program whose pipe
  // nobody empties stops at its next write once the pipe is full.
  const QString log = QDir(mDir.path()).filePath(QStringLiteral("output-%1.log").arg(mPrograms.size()));
  process->setProperty("claXvfbLog", log);
  process->setProcessChannelMode(QProcess::MergedChannels);
  process->setStandardOutputFile(log);
  process->setWorkingDirectory(QDir(mDir.path()).filePath(QStringLiteral("files")));
  process->start(program, arguments);
  process->waitForStarted(10000);
  mPrograms.push_back(std::move(process));
  return mPrograms.back().get();
}

int claXvfbSession::WaitForExit(QProcess* process, int ms) {
  // In turns, so that a box standing in the program's way ends the wait at once.
  for (QDeadlineTimer deadline(claScaled(ms)); process->state() != QProcess::NotRunning;) {
    if (process->waitForFinished(int(std::clamp<qint64>(deadline.remainingTime(), 0, 100)))) break;
    if (const QString why = AnyObstruction(); !why.isEmpty()) {
      qWarning("claXvfbSession: a program's end not waited for: %s", qPrintable(why));
      return -1;
    }
    if (deadline.hasExpired()) return -1;
  }
  return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

bool claXvfbSession::IsRunning(QProcess* process) {
  if (process->state() == QProcess::NotRunning) return false;
  return !process->waitForFinished(0);
}

QByteArray claXvfbSession::Output(QProcess* process) {
  QFile log(process->property("claXvfbLog").toString());
  return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

claXvfbSession::Ran claXvfbSession::Run(const QString& program, const QStringList& arguments, int ms) const {
  QProcess process;
  process.setProcessEnvironment(Environment());
  process.start(program, arguments);
  Ran ran;
  const QString command = (QStringList{program} + arguments).join(u' ');
  if (!process.waitForStarted(ms)) {
    ran.failure = command + QStringLiteral(": did not start: ") + process.errorString();
    return ran;
  }
  if (!process.waitForFinished(ms)) {
    process.kill();
    process.waitForFinished(3000);
    ran.failure = command + QStringLiteral(": did not end within %1 ms").arg(ms);
    return ran;
  }
  ran.out = process.readAllStandardOutput();
  ran.err = process.readAllStandardError();
  const QString said = QString::fromLocal8Bit(ran.err).trimmed();
  if (process.exitStatus() != QProcess::NormalExit) {
    ran.failure = command + QStringLiteral(": crashed: ") + said;
    return ran;
  }
  ran.status = process.exitCode();
  if (ran.status != 0) ran.failure = command + QStringLiteral(": ended with %1: ").arg(ran.status) + said;
  return ran;
}

std::vector<claX11Window> claXvfbSession::Windows() const {
  std::vector<claX11Window> windows;
  // The root's children only: without a window manager, the programs' windows sit there
  // undecorated; deeper ones are parts of a window.
  const Ran search = Run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                     QStringLiteral("--maxdepth"), QStringLiteral("1"),
                                                     QStringLiteral("--name"), QString()});
  for (const QByteArray& line : search.out.split('\n')) {
    bool ok = false;
    const quint64 id = line.trimmed().toULongLong(&ok);
    if (!ok) continue;
    const Ran props = Run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id), QStringLiteral("-notype"),
                                                    QStringLiteral("_NET_WM_NAME"), QStringLiteral("WM_NAME"),
                                                    QStringLiteral("_NET_WM_PID"), QStringLiteral("_NET_WM_WINDOW_TYPE"),
                                                    QStringLiteral("WM_CLASS"), QStringLiteral("WM_TRANSIENT_FOR")});
    // A window that went between the search and here is not listed.
    if (props.status != 0) continue;
    claX11Window window;
    window.id = id;
    QString wmName;
    // "NAME = value", or for some kinds "NAME: value"; a property the window lacks says so
    // unquoted ("NAME:  not found.").
    static const QRegularExpression property(QStringLiteral("^([A-Z_]+)(?: = |: )(.*)$"));
    for (const QString& entry : QString::fromUtf8(props.out).split(u'\n')) {
      const QRegularExpressionMatch match = property.match(entry);
      if (!match.hasMatch()) continue;
      const QString key = match.captured(1);
      const QString value = match.captured(2).trimmed();
      if (value == QLatin1String("not found.") || value.startsWith(QLatin1String("no such atom"))) continue;
      if (key == QLatin1String("_NET_WM_NAME")) {
        window.name = Unquote(value);
      } else if (key == QLatin1String("WM_NAME")) {
        wmName = Unquote(value);
      } else if (key == QLatin1String("_NET_WM_PID")) {
        window.pid = value.trimmed().toLongLong();
      } else if (key == QLatin1String("_NET_WM_WINDOW_TYPE")) {
        for (const QString& type : value.split(u',', Qt::SkipEmptyParts))
          window.types << type.trimmed().remove(QStringLiteral("_NET_WM_WINDOW_TYPE_"));
      } else if (key == QLatin1String("WM_CLASS")) {
        window.wmClass = Unquote(value.section(u',', 1));
      } else if (key == QLatin1String("WM_TRANSIENT_FOR")) {
        const QRegularExpressionMatch hex = QRegularExpression(QStringLiteral("0x([0-9a-fA-F]+)")).match(value);
        if (hex.hasMatch()) window.transientFor = hex.captured(1).toULongLong(nullptr, 16);
      }
    }
    if (window.name.isEmpty()) window.name = wmName;
    windows.push_back(std::move(window));
  }
  return windows;
}

bool claXvfbSession::WaitForWindows(const std::function<bool(const std::vector<claX11Window>&)>& done, int ms,
                                    std::vector<claX11Window>* last) const {
  QDeadlineTimer deadline(claScaled(ms));
  for (;;) {
    std::vector<claX11Window> windows = Windows();
    const bool met = done(windows);
    // Judged over the same windows the condition saw, so that a box it looks for is its own.
    const QString why = met ? QString() : Obstruction(&windows);
    if (last) *last = std::move(windows);
    if (met) return true;
    if (!why.isEmpty()) return Failed(why);
    if (deadline.hasExpired()) return false;
    QThread::msleep(kPollMs);
  }
}

std::optional<claX11Window> claXvfbSession::WaitForWindow(const std::function<bool(const claX11Window&)>& match,
                                                          int ms) const {
  return WaitForMatch(match, ms, nullptr);
}

std::optional<claX11Window> claXvfbSession::WaitForMatch(const std::function<bool(const claX11Window&)>& match, int ms,
                                                         std::vector<claX11Window>* seen) const {
  std::optional<claX11Window> found;
  WaitForWindows(
      [&](const std::vector<claX11Window>& windows) {
        for (const claX11Window& window : windows)
          if (match(window)) {
            // A box the test looked for is its own.
            if (mBoxes) mBoxes->Accept(window.id);
            found = window;
            return true;
          }
        return false;
      },
      ms, seen);
  return found;
}

quint64 claXvfbSession::FocusedWindow() const {
  // xdotool climbs from the focused window to the one with a WM_CLASS: the program's top level,
  // not a native child inside it.
  const Ran ran = Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, 5000);
  return ran.Succeeded() ? ran.out.trimmed().toULongLong() : 0;
}

bool claXvfbSession::IsMapped(quint64 id) const {
  const Ran search = Run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                     QStringLiteral("--maxdepth"), QStringLiteral("1"),
                                                     QStringLiteral("--name"), QString()},
                         5000);
  for (const QByteArray& line : search.out.split('\n'))
    if (line.trimmed().toULongLong() == id) return true;
  return false;
}

bool claXvfbSession::IsMenuOf(quint64 holder, const claX11Window& window) const {
  // A menu or popup the window's program opened holds the keyboard for it: the keys are meant
  // for the menu, and taking the focus back would close it. Such windows bypass the window
  // manager (override-redirect); a menu opened without a parent names no menu type.
  if (holder == 0 || window.pid == 0) return false;
  for (const claX11Window& open : Windows()) {
    if (open.id != holder) continue;
    if (open.pid != window.pid) return false;
    if (open.IsMenu()) return true;
    const Ran info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(holder)}, 5000);
    return info.out.contains("Override Redirect State: yes");
  }
  return false;
}

bool claXvfbSession::Failed(const QString& why) const {
  mInputFailure = why;
  qWarning("claXvfbSession: %s", qPrintable(why));
  return false;
}

bool claXvfbSession::Focus(const claX11Window& window, int ms) const {
  QDeadlineTimer deadline(claScaled(ms));
  const QString id = QString::number(window.id);
  // Input sent to a box answers it: the box is the test's.
  if (mBoxes) mBoxes->Accept(window.id);
  bool mapped = false;
  quint64 holder = 0;
  for (;;) {
    if (const QString why = Obstruction(); !why.isEmpty()) return Failed(why);
    mapped = IsMapped(window.id);
    if (mapped) {
      holder = FocusedWindow();
      if (holder == window.id || IsMenuOf(holder, window)) {
        mInputFailure.clear();
        return true;
      }
      // Given only when another window holds it: giving it again to the window that has it
      // would close the menu the window has open. --sync waits for the server to report the
      // change; the next turn asks it once more.
      Run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}, 5000);
      holder = FocusedWindow();
      if (holder == window.id) {
        mInputFailure.clear();
        return true;
      }
    }
    if (deadline.hasExpired()) break;
    QThread::msleep(kPollMs);
  }
  return Failed(mapped ? QStringLiteral("window %1 \"%2\" did not get the input focus within %3 ms (window %4 has it)")
                             .arg(id, window.name)
                             .arg(ms)
                             .arg(holder)
                       : QStringLiteral("window %1 \"%2\" was not mapped within %3 ms").arg(id, window.name).arg(ms));
}

std::optional<claX11Window> claXvfbSession::WaitForFocused(const std::function<bool(const claX11Window&)>& match,
                                                           int ms) const {
  QDeadlineTimer deadline(claScaled(ms));
  std::vector<claX11Window> seen;
  const std::optional<claX11Window> found = WaitForMatch(match, ms, &seen);
  if (!found) {
    Failed(QStringLiteral("the window waited for was not mapped within %1 ms; windows:\n").arg(ms) + Describe(seen));
    return std::nullopt;
  }
  if (!Focus(*found, int(std::max<qint64>(deadline.remainingTime(), 1)))) return std::nullopt;
  return found;
}

bool claXvfbSession::Send(const claX11Window& window, const QString& what, const QStringList& xdotool) const {
  if (!Focus(window)) return Failed(what + QStringLiteral(" not sent: ") + mInputFailure);
  const Ran ran = Run(QStringLiteral("xdotool"), xdotool, 30000);
  if (!ran.Succeeded()) return Failed(what + QStringLiteral(": ") + ran.failure);
  return true;
}

bool claXvfbSession::Key(const claX11Window& window, const QString& keys) const {
  // Several combinations apart by spaces go in one run, pressed one after the other.
  return Send(window, QStringLiteral("keys ") + keys,
              QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + keys.split(u' ', Qt::SkipEmptyParts));
}

bool claXvfbSession::PressUntil(const claX11Window& window, const QString& keys,
                                const std::function<bool(const std::vector<claX11Window>&)>& done, int ms,
                                int retryMs) const {
  QDeadlineTimer deadline(claScaled(ms));
  for (;;) {
    // A window that is mapped but not yet viewable refuses the focus, and one that went away
    // refuses it too: either way the windows tell, and a refused press is tried again soon.
    const bool pressed = IsMapped(window.id) && Key(window, keys);
    const qint64 wait = std::min<qint64>(pressed ? retryMs : 200, std::max<qint64>(deadline.remainingTime(), 0));
    if (WaitForWindows(done, int(wait))) return true;
    if (deadline.hasExpired()) return false;
  }
}

bool claXvfbSession::Type(const claX11Window& window, const QString& text) const {
  return Send(window, QStringLiteral("text \"%1\"").arg(text),
              {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

bool claXvfbSession::Click(const claX11Window& window, int x, int y) const {
  return Send(window, QStringLiteral("click at %1,%2").arg(x).arg(y),
              {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window.id), QString::number(x),
               QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
}

claXvfbSession::Gesture& claXvfbSession::Gesture::MoveTo(int x, int y) {
  mArguments << QStringLiteral("mousemove") << QString::number(x) << QString::number(y);
  return *this;
}

claXvfbSession::Gesture& claXvfbSession::Gesture::Press(int button) {
  mArguments << QStringLiteral("mousedown") << QString::number(button);
  return *this;
}

claXvfbSession::Gesture& claXvfbSession::Gesture::Release(int button) {
  mArguments << QStringLiteral("mouseup") << QString::number(button);
  return *this;
}

claXvfbSession::Gesture& claXvfbSession::Gesture::Click(int button, int count, int gapMs) {
  mArguments << QStringLiteral("click") << QStringLiteral("--repeat") << QString::number(count) << QStringLiteral("--delay")
             << QString::number(gapMs) << QString::number(button);
  return *this;
}

claXvfbSession::Gesture& claXvfbSession::Gesture::Pause(int ms) {
  mArguments << QStringLiteral("sleep") << QString::number(ms / 1000.0, 'f', 3);
  return *this;
}

claXvfbSession::Gesture& claXvfbSession::Gesture::Key(const QString& combination) {
  mArguments << QStringLiteral("key") << QStringLiteral("--clearmodifiers") << combination;
  return *this;
}

bool claXvfbSession::Pointer(const claX11Window& window, const Gesture& gesture) const {
  return Send(window, QStringLiteral("pointer ") + gesture.Arguments().join(u' '), gesture.Arguments());
}

QRect claXvfbSession::Geometry(const claX11Window& window) const {
  const Ran ran = Run(QStringLiteral("xdotool"),
                      {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window.id)});
  if (!ran.Succeeded()) return {};
  static const QRegularExpression pair(QStringLiteral("^([A-Z]+)=(-?\\d+)$"), QRegularExpression::MultilineOption);
  int values[4] = {0, 0, -1, -1};
  for (auto it = pair.globalMatch(QString::fromLatin1(ran.out)); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const int index = QStringList{"X", "Y", "WIDTH", "HEIGHT"}.indexOf(m.captured(1));
    if (index >= 0) values[index] = m.captured(2).toInt();
  }
  return values[2] < 0 || values[3] < 0 ? QRect() : QRect(values[0], values[1], values[2], values[3]);
}

bool claXvfbSession::Place(const claX11Window& window, const QRect& where) const {
  const QString id = QString::number(window.id);
  return Run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QStringLiteral("--sync"), id,
                                         QString::number(where.x()), QString::number(where.y())})
                 .Succeeded() &&
         Run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QStringLiteral("--sync"), id,
                                         QString::number(where.width()), QString::number(where.height())})
             .Succeeded();
}

QJsonObject claXvfbSession::LastReport(QProcess* process, const QByteArray& kind) {
  const QByteArray output = Output(process);
  const QByteArray start = kind + ' ';
  // The last whole line: a report being written has no line end yet.
  for (qsizetype end = output.lastIndexOf('\n'); end > 0;) {
    const qsizetype begin = output.lastIndexOf('\n', end - 1) + 1;
    const QByteArray line = output.mid(begin, end - begin);
    if (line.startsWith(start)) {
      const QJsonDocument doc = QJsonDocument::fromJson(line.mid(start.size()));
      if (doc.isObject()) return doc.object();
    }
    end = begin - 1;
  }
  return {};
}

bool claXvfbSession::WaitForReport(QProcess* process, const QByteArray& kind,
                                   const std::function<bool(const QJsonObject&)>& done, int ms, QString* why) {
  QDeadlineTimer deadline(claScaled(ms));
  for (;;) {
    const QJsonObject last = LastReport(process, kind);
    if (!last.isEmpty() && done(last)) return true;
    const bool running = IsRunning(process);
    if (const QString obstruction = AnyObstruction(); !obstruction.isEmpty()) {
      if (why)
        *why = QStringLiteral("%1 report not waited for: %2").arg(QString::fromLatin1(kind), obstruction);
      return false;
    }
    if (deadline.hasExpired() || !running) {
      if (why)
        *why = QStringLiteral("%1 report waited for %2 ms%3; last: %4")
                   .arg(QString::fromLatin1(kind))
                   .arg(ms)
                   .arg(running ? QString() : QStringLiteral(" (the program ended)"),
                        QString::fromUtf8(QJsonDocument(last).toJson(QJsonDocument::Compact)));
      return false;
    }
    QThread::msleep(kPollMs);
  }
}

bool claXvfbSession::WaitForFocusIn(QProcess* process, const claX11Window& window,
                                    const std::function<bool(const QJsonObject&)>& widget, int ms) const {
  QString why;
  const QString id = QString::number(window.id);
  if (WaitForReport(
          process, "solvanto-focus",
          [&](const QJsonObject& focus) { return focus["window"].toString() == id && (!widget || widget(focus)); }, ms,
          &why))
    return true;
  return Failed(QStringLiteral("the keyboard in window %1 \"%2\": ").arg(id, window.name) + why);
}

bool claXvfbSession::WaitForNoOtherFocus(QProcess* process, const claX11Window& window, int ms) const {
  QString why;
  const QString id = QString::number(window.id);
  if (WaitForReport(
          process, "solvanto-focus",
          [&](const QJsonObject& focus) {
            const QString in = focus["window"].toString();
            return in == id || in == QLatin1String("0");
          },
          ms, &why))
    return true;
  return Failed(QStringLiteral("another window of the program kept the keyboard from window %1 \"%2\": ").arg(id, window.name) +
                why);
}

bool claXvfbSession::Screenshot(const QString& pngFile) const {
  return Run(QStringLiteral("import"),
             {QStringLiteral("-display"), mDisplay, QStringLiteral("-window"), QStringLiteral("root"), pngFile}, 30000)
             .status == 0;
}

bool claXvfbSession::WaitForStillScreen(QRect region, int ms, const QString& pngFile) const {
  const QString shot = pngFile.isEmpty() ? FilePath(QStringLiteral("still-screen.png")) : pngFile;
  QImage before;
  // Each look is a screenshot, which takes its own time: the poll needs no pause of its own.
  for (QDeadlineTimer deadline(claScaled(ms));;) {
    if (!Screenshot(shot)) return false;
    // Judged after the look, so that a box that reached the screen in it is never taken for the
    // still picture the test waits for.
    if (const QString why = Obstruction(); !why.isEmpty()) return Failed(why);
    QImage now(shot);
    if (!region.isNull()) now = now.copy(region);
    if (!now.isNull() && now == before) return true;
    if (deadline.hasExpired()) return false;
    before = std::move(now);
  }
}

bool claXvfbSession::ScreenshotIfAsked(const QString& name) const {
  const QString folder = qEnvironmentVariable("SOLVANTO_XVFB_SCREENSHOTS");
  if (folder.isEmpty()) return true;
  QDir().mkpath(folder);
  return Screenshot(QDir(folder).filePath(name + QStringLiteral(".png")));
}

QString claXvfbSession::Describe(const std::vector<claX11Window>& windows) {
  QStringList lines;
  for (const claX11Window& w : windows)
    lines << QStringLiteral("%1 \"%2\" pid %3 %4 class %5%6")
                 .arg(w.id)
                 .arg(w.name)
                 .arg(w.pid)
                 .arg(w.types.join(u'|'), w.wmClass,
                      w.transientFor ? QStringLiteral(" for %1").arg(w.transientFor) : QString());
  return lines.isEmpty() ? QStringLiteral("(no windows)") : lines.join(u'\n');
}
