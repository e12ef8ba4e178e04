#pragma once

// A private X display for tests that start real programs and watch their windows: its own Xvfb,
// and a private home (HOME, the XDG folders, a runtime folder of mode 0700, TMPDIR) so that what
// the programs keep per user (single-instance lock, settings, autosave copies, recent lists) never
// meets the machine's. The windows are found and driven with the X tools (xdotool, xprop) rather
// than from inside the programs, so the tests see what a user would.
//
// No window manager runs: windows are not decorated or placed, and keys reach the window that was
// given the input focus through the XTEST extension, as a keyboard's would. Tests send no key or
// click but through this class's input calls (scripts/check-layers.sh holds tests/app to it),
// which wait for the target window to be mapped and focused first.
//
// Everything started in a session ends with it: its programs first, then the display. The
// session's folder is removed last.
//
// A session that watches boxes (WatchBoxes, as the on-display fixture does) ends every wait at
// once when a program of it shows a box the test does not expect, and the test fails naming the
// box (claDisplayBoxWarden.h): a refusal nobody answers reads as itself, not as a deadline.
#include "claDisplayBoxWarden.h"
#include "claX11Window.h"

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

  // `parent`: the folder the session's own folder is made in (empty: the temporary folder), one
  // another user reaches when the session's programs run as that user (claOtherUserFolder).
  explicit claXvfbSession(QSize screen = QSize(1600, 1000), const QString& parent = {});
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

  // From now on, the programs launched report their boxes (SOLVANTO_BOX_LOG), and every wait of
  // the session, WaitFor's included, ends at a box the test does not expect.
  void WatchBoxes();
  // A box of the class `text`, or whose title or one of whose texts contains `text`, is the
  // test's, which answers it.
  void ExpectBox(const QString& text);
  // The warden of a session that watches boxes; null otherwise.
  claDisplayBoxWarden* Boxes() const { return mBoxes.get(); }
  // The box that stands in the test's way in this session (see claDisplayBoxWarden::Unexpected), or
  // in any live session that watches boxes, described; empty when none.
  QString Obstruction(const std::vector<claX11Window>* listed = nullptr) const;
  static QString AnyObstruction();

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
  // With `reports`, the program prints what tests wait on (SOLVANTO_PRINT_LAYOUT), read with
  // WaitForReport and WaitForFocusIn.
  // `adjust`, when given, changes the environment last (a start with another HOME, without a
  // runtime folder).
  QProcess* Launch(const QString& program, const QStringList& arguments = {}, bool reports = false,
                   const std::function<void(QProcessEnvironment&)>& adjust = {});
  // Waits up to `ms` for a launched program to end; answers its exit code, or -1 when it did not
  // end in time, crashed, or a box nobody answers stands in its way (AnyObstruction).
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

  // Input. Every key, text and pointer action a test sends goes through these, and each first
  // waits (up to kInputWaitMs) until `window` is mapped and holds the X server's input focus:
  // it gives the focus when the window lacks it (there is no window manager to do so) and asks
  // the server until the server says so; only then does it send. A busy machine maps windows
  // late and a program may hand the focus on while it opens, so a key sent on a guess lands
  // elsewhere or nowhere. A false answer leaves in InputFailure() (and on standard error) what
  // was waited for. The `ms` of every wait of the session is stretched by the tests' time scale
  // (SOLVANTO_TEST_TIME_SCALE, claWaitFor.h).
  static constexpr int kInputWaitMs = 20000;
  // What holds the input focus as the server says (its top-level window); 0 for none.
  quint64 FocusedWindow() const;
  // Whether the window with `id` is mapped (viewable) as a top-level window now.
  bool IsMapped(quint64 id) const;
  // Waits until `window` is mapped and holds the input focus, giving it the focus. A menu the
  // window's program opened counts as the window: it holds the keyboard for it.
  bool Focus(const claX11Window& window, int ms = kInputWaitMs) const;
  // Waits for a mapped window `match` accepts (a dialog or sheet a step opens) and then until it
  // holds the input focus, within `ms` in all; the window, or none with InputFailure() set.
  std::optional<claX11Window> WaitForFocused(const std::function<bool(const claX11Window&)>& match,
                                             int ms = kInputWaitMs) const;
  // Presses a key combination in `window` with xdotool's names: "ctrl+n", "Return", "alt+f";
  // several apart by spaces one after the other ("Down Down Return").
  bool Key(const claX11Window& window, const QString& keys) const;
  // Presses `keys` in `window`, and again every `retryMs` until `done` holds for the windows, for
  // up to `ms`. Only for keys whose repeat does no harm (Return on a message): a window that maps
  // before its program is ready for keys may miss the first press.
  bool PressUntil(const claX11Window& window, const QString& keys,
                  const std::function<bool(const std::vector<claX11Window>&)>& done, int ms, int retryMs = 3000) const;
  // Types `text` into `window` as key presses.
  bool Type(const claX11Window& window, const QString& text) const;
  // Clicks with the left button at `x`, `y` of `window` (the window's own coordinates).
  bool Click(const claX11Window& window, int x, int y) const;

  // A pointer gesture in screen coordinates (where the layout reports place things), sent as one
  // run once its window holds the focus. A pause paces the hand between steps (a press held
  // before a drag starts, a double click's two clicks); it decides nothing.
  class Gesture {
   public:
    Gesture& MoveTo(int x, int y);
    Gesture& Press(int button = 1);
    Gesture& Release(int button = 1);
    // `count` clicks of `button`, `gapMs` apart (a double click: 2).
    Gesture& Click(int button = 1, int count = 1, int gapMs = 80);
    Gesture& Pause(int ms);
    // A key combination pressed as Key presses it ("ctrl+s"): keys timed against each other
    // (one given 30 ms after another) go in one gesture, sent to whatever holds the focus then.
    Gesture& Key(const QString& combination);
    const QStringList& Arguments() const { return mArguments; }

   private:
    QStringList mArguments;
  };
  bool Pointer(const claX11Window& window, const Gesture& gesture) const;

  // Where `window` lies on the screen, or a null rect when the server does not say.
  QRect Geometry(const claX11Window& window) const;
  // Moves and sizes a top-level window (no window manager places them).
  bool Place(const claX11Window& window, const QRect& where) const;

  // The last report a launched program printed on a line of its own beginning with `kind`
  // ("solvanto-layout", "solvanto-focus"); empty when none yet.
  static QJsonObject LastReport(QProcess* process, const QByteArray& kind);
  // Waits up to `ms` until the last report of `kind` satisfies `done`. False when the program
  // ended or the time ran out first; `why` then says what was waited for and what was seen last.
  static bool WaitForReport(QProcess* process, const QByteArray& kind, const std::function<bool(const QJsonObject&)>& done,
                            int ms, QString* why = nullptr);
  // Waits until the program says that the keyboard is in a widget of `window` which `widget`
  // accepts (any when not given): the report names the widget's class ("widget"), object name
  // ("name"), for a list its row count ("rows") and current row's text ("current"), and the
  // window's default button, the one Return presses ("default": its caption, "defaultEnabled"), and
  // a message box's text ("message"). The X
  // server knows only which window holds the focus; a window mapped and focused may still be
  // building its widgets, and keys then fall between them.
  bool WaitForFocusIn(QProcess* process, const claX11Window& window,
                      const std::function<bool(const QJsonObject&)>& widget = {}, int ms = kInputWaitMs) const;

  // Waits until the program says the keyboard is in `window` or in none of its windows (with no
  // window manager the focus goes nowhere when a dialog closes): a message or dialog the program
  // shows takes the keyboard, so none is up once this holds.
  bool WaitForNoOtherFocus(QProcess* process, const claX11Window& window, int ms = kInputWaitMs) const;

  // What the last input call that failed waited for, for failure messages.
  QString InputFailure() const { return mInputFailure; }
  // The whole screen as a PNG (ImageMagick's import); for looking at a run, not for assertions.
  bool Screenshot(const QString& pngFile) const;
  // Takes screenshots until two in a row show `region` of the screen alike (the whole screen when
  // null), for up to `ms`: what the programs were painting has reached the screen. The last
  // screenshot is left in `pngFile` when one is named. False when the screen kept changing, no
  // screenshot could be taken, or a box the test does not expect stands (InputFailure says which).
  bool WaitForStillScreen(QRect region = {}, int ms = 5000, const QString& pngFile = {}) const;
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
  mutable QString mInputFailure;
  std::unique_ptr<claDisplayBoxWarden> mBoxes;

  bool Failed(const QString& why) const;
  bool IsMenuOf(quint64 holder, const claX11Window& window) const;
  std::optional<claX11Window> WaitForMatch(const std::function<bool(const claX11Window&)>& match, int ms,
                                           std::vector<claX11Window>* seen) const;
  bool Send(const claX11Window& window, const QString& what, const QStringList& xdotool) const;
};
