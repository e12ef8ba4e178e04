#pragma once

// A private X display for tests that start real programs and watch their windows: its own Xvfb,
// and a private home (HOME, the XDG folders, a runtime folder of mode 0700, TMPDIR) so that what
// the programs keep per user (single-instance lock, settings, autosave copies, recent lists) never
// meets the machine's. The windows are found and driven with the X tools (xdotool, xprop) rather
// than from inside the programs, so the tests see what a user would.
//
// No window manager runs: windows are not decorated or placed, and keys reach the window that was
// given the input focus (Focus) through the XTEST extension, as a keyboard's would.
//
// Everything started in a session ends with it: its programs first, then the display. The
// session's folder is removed last.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A top-level window on the display as the X tools see it.
struct claX11Window {
  quint64 id = 0;
  QString name;         // _NET_WM_NAME (else WM_NAME)
  qint64 pid = 0;       // _NET_WM_PID; 0 when the window names none
  QStringList types;    // _NET_WM_WINDOW_TYPE without its prefix: "NORMAL", "DIALOG" ...
  QString wmClass;      // the class part of WM_CLASS
  quint64 transientFor = 0;

  bool IsDialog() const { return types.contains(QLatin1String("DIALOG")); }
  // An open menu (of a menu bar, or a context menu).
  bool IsMenu() const {
    return types.contains(QLatin1String("DROPDOWN_MENU")) || types.contains(QLatin1String("POPUP_MENU"));
  }
};

class claXvfbSession {
 public:
  // What a finished tool run said.
  struct Ran {
    int status = -1;  // the exit code; -1 when it did not start or end in time, or crashed
    QByteArray out;
    QByteArray err;
    // Why it did not end with 0, naming the command, for failure messages; empty when it did.
    QString failure;
    bool Succeeded() const { return status == 0; }
  };

  // The programs a session needs on the PATH, and those of them missing here.
  static QStringList RequiredTools();
  static QStringList MissingTools(const QStringList& tools = RequiredTools());

  explicit claXvfbSession(QSize screen = QSize(1600, 1000));
  ~claXvfbSession();
  claXvfbSession(const claXvfbSession&) = delete;
  claXvfbSession& operator=(const claXvfbSession&) = delete;

  // Starts the display on a free display number drawn at random, so that parallel sessions
  // neither race for one nor reuse one just left. False with `error` set when it could not.
  bool Start(QString* error = nullptr);
  QString Display() const { return mDisplay; }  // ":7"
  // The session's private folders.
  QString Home() const;
  QString ConfigHome() const;  // XDG_CONFIG_HOME
  QString DataHome() const;    // XDG_DATA_HOME
  QString RuntimeDir() const;  // XDG_RUNTIME_DIR
  QString FilePath(const QString& name) const;  // a path in the session's scratch folder

  // Starts a session bus of the session's own (dbus-daemon, nothing activated on demand): the
  // programs launched afterwards reach it as their session bus, so a test can offer them desktop
  // services of its own (a notification recorder). False with `error` set when it could not.
  bool StartSessionBus(QString* error = nullptr);

  // The environment of a program on the display: the caller's, with the display, the xcb
  // platform, the private folders, and no way to the machine's session bus or session manager
  // (only to the session's own, once started).
  QProcessEnvironment Environment() const;

  // Starts `program` on the display; the session owns it and ends it at the latest with itself.
  // Its output (both channels) goes to a file of the session, which Output reads, so that a
  // failing test can show it.
  QProcess* Launch(const QString& program, const QStringList& arguments = {});
  // Waits up to `ms` for a launched program to end; answers its exit code, or -1 when it did not
  // end in time or crashed.
  static int WaitForExit(QProcess* process, int ms);
  // Whether a launched program still runs. Asks the system: without an event loop, QProcess's
  // own state learns of an end only when asked.
  static bool IsRunning(QProcess* process);
  // What a launched program wrote so far.
  static QByteArray Output(QProcess* process);

  // Runs an X tool (or any program) on the display and waits for it.
  Ran Run(const QString& program, const QStringList& arguments, int ms = 10000) const;

  // The mapped top-level windows, in stacking order (bottom first).
  std::vector<claX11Window> Windows() const;
  // Waits up to `ms` until `done` holds for the current windows; answers whether it did. The
  // windows seen last are left in `last` when given.
  bool WaitForWindows(const std::function<bool(const std::vector<claX11Window>&)>& done, int ms,
                      std::vector<claX11Window>* last = nullptr) const;
  // Waits up to `ms` for one mapped window that `match` accepts.
  std::optional<claX11Window> WaitForWindow(const std::function<bool(const claX11Window&)>& match, int ms) const;

  // Gives `window` the input focus (and waits until it has it); then keys go there.
  bool Focus(const claX11Window& window) const;
  // Presses a key combination with xdotool's names: "ctrl+n", "Return", "alt+f".
  bool Key(const QString& keys) const;
  // Focuses `window` and presses `keys`, and again every `retryMs` until `done` holds for the
  // windows, for up to `ms`. Only for keys whose repeat does no harm (Return on a message): a
  // window that maps before its program is ready for keys may miss the first press.
  bool PressUntil(const claX11Window& window, const QString& keys,
                  const std::function<bool(const std::vector<claX11Window>&)>& done, int ms, int retryMs = 3000) const;
  // Types `text` as key presses.
  bool Type(const QString& text) const;
  // Clicks with the left button at `x`, `y` of `window`.
  bool Click(const claX11Window& window, int x, int y) const;
  // The whole screen as a PNG (ImageMagick's import); for looking at a run, not for assertions.
  bool Screenshot(const QString& pngFile) const;
  // A screenshot named `name` in the folder that SOLVANTO_XVFB_SCREENSHOTS names, for looking at
  // a run afterwards; true without one when the variable is not set.
  bool ScreenshotIfAsked(const QString& name) const;

  // One line per window, for failure messages.
  static QString Describe(const std::vector<claX11Window>& windows);

 private:
  QTemporaryDir mDir;
  QSize mScreen;
  std::unique_ptr<QProcess> mServer;
  QString mDisplay;
  QString mBusAddress;
  std::vector<std::unique_ptr<QProcess>> mPrograms;
};
