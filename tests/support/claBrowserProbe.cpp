/*
 * Drives a headless Chromium through the DevTools protocol, so that a test can load a page, act on
 * it as a visitor would and collect what came of it. A run starts the browser if none is alive,
 * opens a fresh tab, sends commands as JSON over a socket pair and reads the replies from another.
 * Events that arrive while a reply is awaited go to a handler that gathers the page's errors and
 * load state into the same result. The page is set up before it navigates, then come the input,
 * the caller's script, the checks and the pictures. One deadline spans these steps, and the first
 * that fails ends the run with a text saying why. The tab is closed afterwards, while the browser
 * stays for the next run.
 */
#include "claBrowserProbe.h"

#include "claWaitFor.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves the declaration of this to the program; Start copies it to build the browser's own
// environment.
extern char** environ;

namespace {

constexpr int kStartMs = 30000;  // a cold start on a loaded CI machine takes seconds
// Bounds both the wait for the browser to exit and the closing of a tab, so a hung browser holds a
// test up for a short while at the most.
constexpr int kCloseMs = 5000;

QString JsString(const QString& text) {
  // A JSON string is a JavaScript string literal; the array form is the one QJsonDocument writes.
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  // Cuts the array's brackets off again: the text a"b is written as ["a\"b"], and what is left is
  // "a\"b" with its quotes, ready to be put into a script.
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Goes at the head of an async function's body, which is what makes the bare await at its end
// legal. The boxes are in document coordinates (the scroll offset is added), while
// ClickTargetScript works in those of the viewport. Opacity is looked up through all ancestors
// because it is not inherited as a computed value; visibility is, so the element's own is enough.
const char* kHelpers = R"JS(
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Asks `condition` again every 20 ms until it answers a true value, which it answers in turn;
// past `timeout` milliseconds (stretched by the tests' time scale) it throws, naming `what` (a
// text, or a function answering one, to say what was seen last).
const waitFor = async (condition, what, timeout = 10000) => {
  const start = performance.now();
  const limit = timeout * TIME_SCALE;
  for (;;) {
    const value = await condition();
    if (value) return value;
    const waited = performance.now() - start;
    if (waited > limit)
      throw new Error('waited ' + (waited / 1000).toFixed(1) + ' s for ' + (typeof what === 'function' ? what() : what));
    await sleep(20);
  }
};
const visible = (e) => {
  const r = e.getBoundingClientRect();
  if (r.width === 0 && r.height === 0) return false;
  if (getComputedStyle(e).visibility !== 'visible') return false;
  for (let n = e; n && n.nodeType === 1; n = n.parentElement)
    if (parseFloat(getComputedStyle(n).opacity) === 0) return false;
  return true;
};
const boxOf = (e) => {
  const r = e.getBoundingClientRect();
  return {x: r.left + window.scrollX, y: r.top + window.scrollY, width: r.width, height: r.height, visible: visible(e)};
};
const box = (selector) => { const e = document.querySelector(selector); return e ? boxOf(e) : null; };
const boxes = (selector) => Array.from(document.querySelectorAll(selector), boxOf);
const style = (selector, property) => {
  const e = document.querySelector(selector);
  return e ? getComputedStyle(e).getPropertyValue(property) : null;
};
// Layout and the first paints settle before anything is measured; a page that paints no frame
// (a hidden tab) must not hold the probe up.
await Promise.race([new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))), sleep(200)]);
)JS";

// Resolves once the page's start-up work that jQuery defers past the load has run: a ready
// handler added now runs after the page's own, and one turn of the timers later also after the
// timer from which jQuery throws again what a ready handler threw. Then two frames, so that what
// the page's rendering does once it is loaded (the address's fragment becomes the place the
// keyboard's Tab goes on from) is done before the first input.
const char* kStartUpDone = R"JS((async () => {
  if (typeof window.jQuery === 'function') {
    try { await new Promise((resolve) => window.jQuery(resolve)); } catch (e) {}
  }
  await new Promise((resolve) => setTimeout(resolve, 0));
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  return true;
})())JS";

// The helpers with the tests' time scale written in.
QString Helpers() {
  // A plain text replacement, so no helper may use TIME_SCALE as part of another name. With a
  // scale of 3, the default timeout of 10000 ms in waitFor becomes 30000 ms.
  return QString::fromUtf8(kHelpers).replace(QLatin1String("TIME_SCALE"), QString::number(claTestTimeScale()));
}

// Where the middle of the first element of a selector is, in viewport pixels, after scrolling it
// into view; or why a mouse could not click it there.
// A key of the keyboard by its DOM name, with what the DevTools key events need of it; code 0
// for a name this table does not know.
struct KeyPress {
  // What the page reads as event.key.
  QString key;
  QString codeName;  // the physical key: "Space" where the key is " "
  // The Windows virtual key code, which is the number the protocol takes on any platform.
  int code = 0;
  int modifiers = 0;  // 8: Shift
  // Space types a character too. For a key without text the sender uses rawKeyDown, which presses
  // the key and enters no character.
  QString text;       // what the key types, for Enter
};
// Takes an optional Shift+ off the front and looks the rest up by its exact name. "Shift+Tab"
// gives modifiers 8 and code 9; "Shift+Foo" gives modifiers 8 and code 0, so a caller has to test
// the code and nothing else.
KeyPress KeyOf(QString name) {
  KeyPress press;
  if (name.startsWith(QLatin1String("Shift+"))) {
    press.modifiers = 8;
    // Six is the length of "Shift+".
    name = name.mid(6);
  }
  // Built on the first call and kept. A key added here needs a text below as well if it types
  // something.
  static const QList<QPair<QString, int>> keys{
      {QStringLiteral("Tab"), 9},        {QStringLiteral("Enter"), 13},     {QStringLiteral("Escape"), 27},
      {QStringLiteral("Space"), 32},     {QStringLiteral("End"), 35},       {QStringLiteral("Home"), 36},
      {QStringLiteral("ArrowLeft"), 37}, {QStringLiteral("ArrowUp"), 38},   {QStringLiteral("ArrowRight"), 39},
      {QStringLiteral("ArrowDown"), 40}};
  for (const auto& [key, code] : keys)
    if (key == name) {
      // The DOM calls the space bar's key " " but its physical code "Space"; for the other names
      // in the table the two are the same.
      press.key = name == u"Space" ? QStringLiteral(" ") : name;
      press.codeName = name;
      press.code = code;
      // Enter types a carriage return, not a line feed; it is this character that makes a text
      // field submit its form or a text area break the line.
      if (name == u"Enter") press.text = QStringLiteral("\r");
      if (name == u"Space") press.text = QStringLiteral(" ");
    }
  return press;
}

// The script answers {x, y} or {error}, so a missing or covered element comes back as a value and
// not as an exception. Scrolling comes first because the box is measured against the viewport. A
// box at left 100 with width 40 gives x = 120. A hit on a descendant counts, as a click there
// bubbles up to the element. A malformed selector makes querySelector throw, which the caller sees
// as a failed evaluation.
QString ClickTargetScript(const QString& selector) {
  return QStringLiteral(R"JS((() => {
  const e = document.querySelector(%1);
  if (!e) return {error: 'no element matches'};
  e.scrollIntoView({block: 'center', inline: 'center'});
  const r = e.getBoundingClientRect();
  if (r.width <= 0 || r.height <= 0) return {error: 'the element has no box'};
  const x = r.left + r.width / 2, y = r.top + r.height / 2;
  const hit = document.elementFromPoint(x, y);
  if (!hit || (hit !== e && !e.contains(hit)))
    return {error: 'its middle is covered by ' + (hit ? hit.outerHTML.slice(0, 120) : 'nothing')};
  return {x: x, y: y};
})())JS")
      .arg(JsString(selector));
}

// The browser's description of an error is its message followed by the stack; this keeps the
// message. A text without a line break comes back whole.
QString FirstLine(const QString& text) {
  const qsizetype end = text.indexOf(u'\n');
  return end < 0 ? text : text.left(end);
}

// An object as the console shows it from the preview the browser sends along: {a: 1, b: "x"} or
// [1, 2]; its description ("Object", "Array(2)") when there is no preview.
QString PreviewText(const QJsonObject& preview) {
  // Decides the brackets and also whether the names are shown: in an array they are just the
  // indexes.
  const bool array = preview.value(QStringLiteral("subtype")).toString() == QLatin1String("array");
  QStringList parts;
  for (const QJsonValue& v : preview.value(QStringLiteral("properties")).toArray()) {
    const QJsonObject p = v.toObject();
    // A preview carries its values as text even for numbers, so the type is needed to tell the
    // string "1" from the number 1; the quotes show the difference.
    QString value = p.value(QStringLiteral("value")).toString();
    if (p.value(QStringLiteral("type")).toString() == QLatin1String("string")) value = u'"' + value + u'"';
    parts << (array ? value : p.value(QStringLiteral("name")).toString() + QStringLiteral(": ") + value);
  }
  // The browser cuts the preview of a large object short and sets this flag.
  if (preview.value(QStringLiteral("overflow")).toBool()) parts << QStringLiteral("...");
  return array ? u'[' + parts.join(QStringLiteral(", ")) + u']' : u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

// Turns one console argument into text by the first form that applies, so the order of the tests
// matters: the plain value, the preview, the special numbers, the description and at last the bare
// type name, as for undefined.
QString ArgumentText(const QJsonObject& arg) {
  const QJsonValue value = arg.value(QStringLiteral("value"));
  // A string is shown bare, as the console does at the top level; inside an object PreviewText
  // puts quotes round it.
  if (value.isString()) return value.toString();
  // Numbers, booleans and null go through a one-element array, as in JsString: 42 becomes [42],
  // and without the brackets 42.
  if (!value.isUndefined())
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
  const QString subtype = arg.value(QStringLiteral("subtype")).toString();
  // An error has a preview too, but the first line of its description holds the message a reader
  // wants, so it is passed on to the test further down.
  if (arg.contains(QStringLiteral("preview")) && subtype != QLatin1String("error"))
    return PreviewText(arg.value(QStringLiteral("preview")).toObject());
  // NaN, Infinity, -0 and big integers have no JSON form and arrive as text in this field.
  if (arg.contains(QStringLiteral("unserializableValue"))) return arg.value(QStringLiteral("unserializableValue")).toString();
  if (arg.contains(QStringLiteral("description"))) return FirstLine(arg.value(QStringLiteral("description")).toString());
  return arg.value(QStringLiteral("type")).toString();
}

}  // namespace

QString claBrowserProbe::Result::ErrorsText() const {
  // One line per message, each with its line break; without errors the text is empty, so a test
  // can compare it with an empty string and print it when it fails.
  QString text;
  for (const Message& m : errors)
    text += m.source + QStringLiteral(": ") + m.text +
            (m.url.isEmpty() ? QString() : QStringLiteral(" (%1:%2)").arg(m.url).arg(m.line)) + u'\n';
  return text;
}

// One browser process and the protocol on its pipe. Replies are matched to requests by id;
// events that arrive meanwhile go to the handler of the run in progress.
class claBrowserProbe::Session {
 public:
  // Runs before the members are destroyed, so the browser is gone by the time mProfile removes the
  // folder it was writing to.
  ~Session() { Stop(); }

  // On false `why` is set and no browser is left running. The order matters: the child's
  // descriptors must exist before the spawn, and the parent's copies of them must be closed after
  // it.
  bool Start(const QStringList& extraArguments, QString& why) {
    const QString exe = Executable();
    if (exe.isEmpty()) {
      why = QStringLiteral("no chromium on the PATH (scripts/install.sh installs it)");
      return false;
    }
    // The folder was made along with the session, so a new session begins with an empty profile:
    // no cookies, cache or storage carry over from the browser before it.
    if (!mProfile.isValid()) {
      why = QStringLiteral("no temporary folder for the browser profile");
      return false;
    }
    // fd 3 carries our requests to the browser, fd 4 its answers. Sockets rather than pipes, so that
    // a write to a browser that died fails with an error instead of a SIGPIPE to the test.
    int toBrowser[2], fromBrowser[2];
    // Close-on-exec keeps the parent's ends out of the browser and of other programs the test may
    // start. A stray copy in another process would hold the connection open after one side is
    // gone.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toBrowser) != 0) {
      why = QStringLiteral("socketpair: ") + QString::fromLocal8Bit(strerror(errno));
      return false;
    }
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fromBrowser) != 0) {
      why = QStringLiteral("socketpair: ") + QString::fromLocal8Bit(strerror(errno));
      close(toBrowser[0]);
      close(toBrowser[1]);
      return false;
    }
    // The child's ends moved above 3 and 4 first, so that neither dup2 onto 3 and 4 can overwrite
    // the other or keep its close-on-exec flag.
    const int childIn = fcntl(toBrowser[1], F_DUPFD_CLOEXEC, 10);
    const int childOut = fcntl(fromBrowser[1], F_DUPFD_CLOEXEC, 10);
    close(toBrowser[1]);
    close(fromBrowser[1]);
    // From here the session owns its two ends, and CloseSockets is what gives them back.
    mWrite = toBrowser[0];
    mRead = fromBrowser[0];

    const QByteArray log = QFile::encodeName(LogPath());
    QStringList arguments = {
        exe,
        QStringLiteral("--headless"),
        QStringLiteral("--no-sandbox"),  // tests and CI run as root, where the sandbox refuses to start
        QStringLiteral("--disable-gpu"),
        QStringLiteral("--disable-dev-shm-usage"),
        QStringLiteral("--no-first-run"),
        QStringLiteral("--no-default-browser-check"),
        // No connection leaves the machine: the browser's own services stay off.
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"),
        QStringLiteral("--disable-quic"),
        QStringLiteral("--disable-extensions"),
        QStringLiteral("--disable-crash-reporter"),
        QStringLiteral("--disable-breakpad"),
        QStringLiteral("--mute-audio"),
        QStringLiteral("--hide-scrollbars"),
        QStringLiteral("--password-store=basic"),
        QStringLiteral("--user-data-dir=") + mProfile.path() + QStringLiteral("/profile"),
        QStringLiteral("--remote-debugging-pipe"),
        QStringLiteral("--enable-logging=stderr"),
        QStringLiteral("--v=0"),
    };
    arguments += extraArguments;
    arguments += QStringLiteral("about:blank");
    // argv will hold raw pointers into these byte arrays, so they must all be in place before the
    // first pointer is taken and stay untouched until posix_spawn has returned.
    std::vector<QByteArray> bytes;
    for (const QString& a : arguments) bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    // The list is ended by a null pointer, as exec demands; the environment below is ended the
    // same way.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries these actions out in the order they are added here. Descriptor 1 has to be
    // the log before 2 is made a copy of it; stdout and stderr then share one file position and do
    // not overwrite each other.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // dup2 leaves the new descriptor without the close-on-exec flag, so 3 and 4 survive the exec
    // while childIn and childOut close by themselves.
    posix_spawn_file_actions_adddup2(&actions, childIn, 3);
    posix_spawn_file_actions_adddup2(&actions, childOut, 4);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that the browser's helper processes end with it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's own pid; Stop relies on that when it
    // signals -mPid.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    // The browser's own temporary folders (its single-instance socket's among them, which it
    // removes only on a clean exit) go inside the probe's folder, and with it.
    const QByteArray temp = QFile::encodeName(mProfile.path() + QStringLiteral("/tmp"));
    QDir().mkpath(mProfile.path() + QStringLiteral("/tmp"));
    // Our TMPDIR goes in first and an inherited one is left out below, as with two entries of one
    // name it would be up to the reader which of them counts.
    std::vector<QByteArray> environment{"TMPDIR=" + temp};
    for (char** entry = environ; *entry; ++entry)
      if (qstrncmp(*entry, "TMPDIR=", 7) != 0) environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (QByteArray& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Takes a path and does not search the PATH, so a browser named by the environment variable
    // has to be given as a path. The error is the return value, not errno, hence strerror(spawned)
    // below.
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // As long as the parent kept these copies open, the death of the browser would not show as an
    // end of file on mRead, and Read would wait until its deadline.
    close(childIn);
    close(childOut);
    if (spawned != 0) {
      why = QStringLiteral("%1 did not start: %2").arg(exe, QString::fromLocal8Bit(strerror(spawned)));
      CloseSockets();
      return false;
    }
    // Set once the spawn has succeeded; Running and Stop take a positive pid to mean there is a
    // process to deal with.
    mPid = pid;

    QJsonObject reply;
    // Shows that the browser is up and speaks the protocol. The request may be sent long before
    // the browser reads it, as it waits in the socket. The long start timeout applies here and not
    // to later commands.
    if (!Call(QStringLiteral("Browser.getVersion"), {}, {}, QDeadlineTimer(claScaled(kStartMs)), reply, why)) {
      why = QStringLiteral("the browser did not answer: ") + why + QStringLiteral("\n") + LogTail();
      Stop();
      return false;
    }
    // Kept because the override of the visitor's languages has to name a user agent too.
    mUserAgent = reply.value(QStringLiteral("userAgent")).toString();
    return true;
  }

  const QString& UserAgent() const { return mUserAgent; }

  // Tells what the session has noticed so far: a browser that died since the last exchange still
  // counts as running until a send or a read fails.
  bool Running() const { return mPid > 0 && !mGone; }

  QString LogPath() const { return mProfile.path() + QStringLiteral("/chromium.log"); }

  QString LogTail() const {
    QFile f(LogPath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    // The last 2000 bytes, where the reason for a failed start is likely to be; a whole log would
    // drown the test's message.
    return QStringLiteral("browser log: ") + QString::fromLocal8Bit(all.right(2000));
  }

  // Sends one command and waits for its reply. On false, `why` says what went wrong: the browser's
  // error answer, the deadline, or the browser gone.
  bool Call(const QString& method, const QJsonObject& params, const QString& sessionId, QDeadlineTimer deadline,
            QJsonObject& result, QString& why) {
    if (!Running()) {
      why = QStringLiteral("the browser is not running");
      return false;
    }
    // Ids begin at 1 and are not used twice in a session, so the late reply to a call that timed
    // out cannot be taken for the answer to a newer one.
    const int id = ++mNextId;
    QJsonObject message{{QStringLiteral("id"), id}, {QStringLiteral("method"), method},
                        {QStringLiteral("params"), params}};
    // Commands to the browser itself, such as Target.createTarget, go without a session id; those
    // to a tab carry the id it was attached under.
    if (!sessionId.isEmpty()) message.insert(QStringLiteral("sessionId"), sessionId);
    QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
    bytes.append('\0');
    if (!Send(bytes, why)) return false;
    // The deadline covers the whole wait, however many events come in between.
    for (;;) {
      QJsonObject incoming;
      if (!Read(incoming, deadline, why)) {
        why = method + QStringLiteral(": ") + why;
        return false;
      }
      if (!incoming.contains(QStringLiteral("id"))) {
        // Handlers run inside the call, so the flags and lists they fill may have changed by the
        // time it returns.
        Dispatch(incoming);
        continue;
      }
      if (incoming.value(QStringLiteral("id")).toInt() != id) continue;  // a late reply of an abandoned call
      if (incoming.contains(QStringLiteral("error"))) {
        why = method + QStringLiteral(": ") +
              incoming.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
        return false;
      }
      // Written on success alone; after a failure the caller's object still holds the reply to an
      // earlier command.
      result = incoming.value(QStringLiteral("result")).toObject();
      return true;
    }
  }

  // Reads events until `done` says so or the deadline passes (false then, with `why`). Without a
  // condition it reads until the deadline and answers true.
  bool Pump(QDeadlineTimer deadline, const std::function<bool()>& done, QString& why) {
    // The condition is asked before the first read, because the event it waits for may have been
    // dispatched already, during an earlier Call.
    while (!(done && done())) {
      QJsonObject incoming;
      if (!Read(incoming, deadline, why)) {
        if (mGone) return false;
        if (done) why = QStringLiteral("nothing came in time");
        // Without a condition, running into the deadline is the expected end and counts as
        // success; a lost browser was told apart just above.
        return !done && deadline.hasExpired();
      }
      // A reply that turns up here belongs to a call that was given up, and is dropped.
      if (!incoming.contains(QStringLiteral("id"))) Dispatch(incoming);
    }
    return true;
  }

  // Open sets this to a lambda that refers to its local variables and has to clear it before it
  // returns.
  std::function<void(const QJsonObject&)> onEvent;

  // May be called again without harm: the second time mPid is 0 and both sockets are -1. It asks
  // for a clean exit first, waits a limited time, then kills the whole group whether or not the
  // browser obeyed.
  void Stop() {
    if (mPid > 0) {
      QString ignored;
      QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("id"), ++mNextId},
                                                   {QStringLiteral("method"), QStringLiteral("Browser.close")}})
                             .toJson(QJsonDocument::Compact);
      bytes.append('\0');
      // A failure does not matter here: a browser that can no longer be reached is dealt with by
      // the wait and the kill below. The reply is not read either.
      Send(bytes, ignored);
      // Wait for the exit without reaping, so that the group id stays ours until the helpers that
      // may outlive the browser are ended with it.
      QDeadlineTimer deadline(claScaled(kCloseMs));
      siginfo_t info{};
      while (!deadline.hasExpired()) {
        // With WNOHANG, waitid also returns 0 when nothing has exited yet; si_pid tells the two
        // apart and so has to start from 0.
        info.si_pid = 0;
        // WNOWAIT leaves the dead process unreaped. Once reaped, its pid could be given to a new
        // process, and the kill below could hit a stranger.
        if (waitid(P_PID, id_t(mPid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == mPid) break;
        QThread::msleep(20);
      }
      // The negative number addresses the process group: the browser, if it is still alive, and
      // the helpers that stayed in its group.
      kill(-mPid, SIGKILL);
      int status = 0;
      // Reaps the browser; after the kill it cannot take long. A signal that interrupts the wait
      // only starts it again.
      while (waitpid(mPid, &status, 0) < 0 && errno == EINTR) {
      }
      mPid = 0;
    }
    CloseSockets();
  }

 private:
  // Writes all the bytes, as a stream socket may take just a part of them at a time.
  bool Send(const QByteArray& bytes, QString& why) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
      // MSG_NOSIGNAL turns a write to a closed socket into the error EPIPE; without it the signal
      // would end the test program.
      const ssize_t n = send(mWrite, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        why = QStringLiteral("the browser's pipe is closed: ") + QString::fromLocal8Bit(strerror(errno));
        // Not reset within a session: a broken connection is not repaired, and Open builds a new
        // session instead.
        mGone = true;
        return false;
      }
      sent += n;
    }
    return true;
  }

  // Hands out one message at a time, from the buffer if a complete one is there, otherwise after
  // reading more. A message that is already buffered is delivered even when the deadline has
  // passed.
  bool Read(QJsonObject& message, QDeadlineTimer deadline, QString& why) {
    for (;;) {
      const qsizetype end = mBuffer.indexOf('\0');
      if (end >= 0) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(mBuffer.left(end), &error);
        // Removes the message with its zero byte and keeps what follows, which may be further
        // messages or the start of one.
        mBuffer.remove(0, end + 1);
        // What does not parse as a JSON object is skipped, and the search goes on with the next
        // message.
        if (error.error != QJsonParseError::NoError || !document.isObject()) continue;
        message = document.object();
        return true;
      }
      // Zero means the time is up, while a negative value stands for a deadline that does not
      // expire and becomes an endless poll below.
      const qint64 left = deadline.remainingTime();
      if (left == 0) {
        why = QStringLiteral("no answer in time");
        return false;
      }
      pollfd p{mRead, POLLIN, 0};
      // The cap makes the number fit an int; with 90000 ms left, poll waits 60000 ms, the loop
      // comes round, and it waits for the rest.
      const int ready = poll(&p, 1, left < 0 ? -1 : int(std::min<qint64>(left, 60000)));
      if (ready < 0 && errno == EINTR) continue;
      // poll ran out of its time; the deadline is judged at the top of the loop, not here.
      if (ready == 0) continue;
      char chunk[65536];
      // A read of 0 bytes is the end of the stream, which means that no process holds the
      // browser's end any more. A failed poll is given -1 to take the same way out.
      const ssize_t n = ready > 0 ? read(mRead, chunk, sizeof chunk) : -1;
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Stop reaps the browser and ends what is left of its group.
        why = QStringLiteral("the browser closed its pipe (it crashed or was ended)");
        mGone = true;
        return false;
      }
      mBuffer.append(chunk, n);
    }
  }

  void Dispatch(const QJsonObject& event) {
    // Between runs there is no handler, and events are dropped.
    if (onEvent) onEvent(event);
  }

  void CloseSockets() {
    if (mWrite >= 0) close(mWrite);
    if (mRead >= 0) close(mRead);
    // The -1 keeps a second call from closing a descriptor number that something else in the
    // program may have been given since.
    mWrite = mRead = -1;
  }

  // Holds the browser's profile, its temporary folder and its log, and takes them all away with
  // the session.
  QTemporaryDir mProfile;
  QString mUserAgent;  // the browser's own
  pid_t mPid = 0;
  bool mGone = false;  // the pipe broke: the browser is dead or dying
  int mWrite = -1;
  int mRead = -1;
  int mNextId = 0;
  // Bytes received and not yet handed out: any number of complete messages, and perhaps the
  // beginning of another.
  QByteArray mBuffer;
};

// No browser is started here; the first Open does that, so a probe that is not used costs next to
// nothing.
claBrowserProbe::claBrowserProbe() = default;
// The arguments are kept because they are needed again whenever a lost browser is replaced.
claBrowserProbe::claBrowserProbe(QStringList extraArguments) : mExtraArguments(std::move(extraArguments)) {}
// Defined here, where Session is a complete type, which destroying the session requires.
claBrowserProbe::~claBrowserProbe() = default;

// A browser named in the environment wins and is not checked here, so a wrong path shows up as a
// failed start. Otherwise the first name found on the PATH is taken; an empty answer means there
// is none.
QString claBrowserProbe::Executable() {
  const QString chosen = qEnvironmentVariable("SOLVANTO_CHROMIUM");
  if (!chosen.isEmpty()) return chosen;
  for (const char* name : {"chromium", "chromium-browser"}) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!path.isEmpty()) return path;
  }
  return {};
}

#ifndef SOLVANTO_AXE_CORE_DEFAULT
#define SOLVANTO_AXE_CORE_DEFAULT ""
#endif

// The environment goes before the path the build may have set. QStringLiteral needs a string
// literal, so the macro has to be defined as one, quotes included.
QString claBrowserProbe::AccessibilityEnginePath() {
  const QString chosen = qEnvironmentVariable("SOLVANTO_AXE_CORE");
  return chosen.isEmpty() ? QStringLiteral(SOLVANTO_AXE_CORE_DEFAULT) : chosen;
}

// Reads the whole engine as text to be evaluated in a page. An empty answer means failure, and a
// caller that does not care for the reason may pass a null `why`.
QString claBrowserProbe::AccessibilityEngine(QString* why) {
  QFile file(AccessibilityEnginePath());
  if (AccessibilityEnginePath().isEmpty() || !file.open(QIODevice::ReadOnly)) {
    if (why)
      *why = QStringLiteral("no axe.min.js at \"%1\" (scripts/install.sh installs it; SOLVANTO_AXE_CORE names another)")
                 .arg(AccessibilityEnginePath());
    return {};
  }
  return QString::fromUtf8(file.readAll());
}

// Works on the violations an Open with the accessibility option has stored. Without that option
// the list is empty as well, so an empty answer says nothing about the page unless the check was
// run.
QStringList claBrowserProbe::SeriousViolations(const Result& result) {
  QStringList found;
  for (const QJsonValue& v : result.violations) {
    const QJsonObject o = v.toObject();
    const QString impact = o.value(QStringLiteral("impact")).toString();
    // Lesser impacts, such as moderate and minor, are left out of the list.
    if (impact != u"critical" && impact != u"serious") continue;
    QStringList nodes;
    for (const QJsonValue& n : o.value(QStringLiteral("nodes")).toArray()) nodes << n.toString();
    // The four texts are put in by a single call, so that a percent sign within one of them is not
    // mistaken for a place marker. Two nodes #a and #b end the line with "at #a, #b".
    found << QStringLiteral("%1 (%2): %3 at %4")
                 .arg(o.value(QStringLiteral("id")).toString(), impact, o.value(QStringLiteral("help")).toString(),
                      nodes.join(QStringLiteral(", ")));
  }
  return found;
}

// Builds a script for the script option, where box is among the helpers in scope. A selector that
// matches nothing gets null under its name. The final return is needed because the script runs as
// a function's body.
QString claBrowserProbe::BoxesScript(const QStringList& selectors) {
  QString script = QStringLiteral("const result = {};\n");
  // The one argument fills both markers, so for h1 the line reads result["h1"] = box("h1");
  for (const QString& s : selectors) script += QStringLiteral("result[%1] = box(%1);\n").arg(JsString(s));
  return script + QStringLiteral("return result;\n");
}

claBrowserProbe::Result claBrowserProbe::OpenFile(const QString& path, const Options& options) {
  // A relative path is taken from the current folder and made absolute, as a file URL built from a
  // relative one would not lead to the file.
  return Open(QUrl::fromLocalFile(QDir(path).absolutePath()), options);
}

// Does not throw for a page that misbehaves: what went wrong is in the result's failure, next to
// whatever was gathered up to then. Input goes in a fixed order whatever order the options were
// set in: files, typing, clicks, keys, drags, hovers, presses and then the list of mixed inputs. A
// test that needs another order can use that last list.
claBrowserProbe::Result claBrowserProbe::Open(const QUrl& url, const Options& options) {
  Result result;
  // Stays null when there is no script or the run ends before it.
  result.value = QJsonValue::Null;
  if (!mSession || !mSession->Running()) {
    // Assigning the new session destroys a dead one, whose destructor reaps the old process and
    // removes its folder.
    mSession = std::make_unique<Session>();
    QString why;
    if (!mSession->Start(mExtraArguments, why)) {
      result.failure = why;
      // A session that did not start is dropped, so that the next Open tries afresh.
      mSession.reset();
      return result;
    }
  }
  Session& s = *mSession;
  // One deadline for all the steps of the run, taken after the browser is up, so a slow start does
  // not eat into the page's time.
  const QDeadlineTimer deadline(claScaled(options.timeoutMs));
  // `reply` and `why` are shared by the lambdas below and overwritten by the next command, so what
  // is needed from them has to be read before that.
  QJsonObject reply;
  QString why;

  // The tab opens on a blank page, so that listeners, window size and overrides are in place
  // before the first request for the real one.
  if (!s.Call(QStringLiteral("Target.createTarget"), {{QStringLiteral("url"), QStringLiteral("about:blank")}}, {},
              deadline, reply, why)) {
    result.failure = why;
    return result;
  }
  const QString targetId = reply.value(QStringLiteral("targetId")).toString();
  QString sessionId;
  QString loaderId;
  // The load event may arrive before the reply to Page.navigate tells which loader id to wait for;
  // collecting the ids makes the order irrelevant.
  QSet<QString> loadedDocuments;  // loader ids of the documents whose load event came
  bool crashed = false;

  // Everything of this tab that counts as an error, from the first request on.
  s.onEvent = [&](const QJsonObject& event) {
    // Events of the browser itself carry no session id. Before the tab is attached sessionId is
    // empty too, and the two would look equal without the second test.
    if (event.value(QStringLiteral("sessionId")).toString() != sessionId || sessionId.isEmpty()) return;
    const QString method = event.value(QStringLiteral("method")).toString();
    const QJsonObject params = event.value(QStringLiteral("params")).toObject();
    if (method == QLatin1String("Runtime.exceptionThrown")) {
      const QJsonObject details = params.value(QStringLiteral("exceptionDetails")).toObject();
      const QJsonObject exception = details.value(QStringLiteral("exception")).toObject();
      Message m;
      m.source = QStringLiteral("exception");
      const QString description = exception.value(QStringLiteral("description")).toString();
      // The text is usually just "Uncaught"; with the first line of the description it reads
      // "Uncaught Error: boom". A thrown value that is not an object has no description, so throw
      // 42 reads "Uncaught 42".
      m.text = details.value(QStringLiteral("text")).toString();
      if (!description.isEmpty()) m.text += u' ' + FirstLine(description);
      else if (exception.contains(QStringLiteral("value"))) m.text += u' ' + ArgumentText(exception);
      m.url = details.value(QStringLiteral("url")).toString();
      // The protocol counts lines from 0 and the result from 1. A missing line number is read as
      // -1 and so becomes 0, which no real line has.
      m.line = details.value(QStringLiteral("lineNumber")).toInt(-1) + 1;
      result.errors.append(m);
    } else if (method == QLatin1String("Runtime.consoleAPICalled")) {
      const QString type = params.value(QStringLiteral("type")).toString();
      // Logs, warnings and the other kinds of console call do not count as errors.
      if (type != QLatin1String("error") && type != QLatin1String("assert")) return;
      QStringList parts;
      for (const QJsonValue& arg : params.value(QStringLiteral("args")).toArray()) parts << ArgumentText(arg.toObject());
      Message m;
      m.source = QStringLiteral("console");
      m.text = (type == QLatin1String("assert") ? QStringLiteral("Assertion failed: ") : QString()) + parts.join(u' ');
      const QJsonArray frames =
          params.value(QStringLiteral("stackTrace")).toObject().value(QStringLiteral("callFrames")).toArray();
      // The first frame is the innermost, which is the place where the console was called.
      if (!frames.isEmpty()) {
        m.url = frames[0].toObject().value(QStringLiteral("url")).toString();
        m.line = frames[0].toObject().value(QStringLiteral("lineNumber")).toInt(-1) + 1;
      }
      result.errors.append(m);
    } else if (method == QLatin1String("Log.entryAdded")) {
      // Entries the browser writes by itself, a resource that failed to load for example. Their
      // source, such as "network", is what the favicon exception at the end goes by.
      const QJsonObject entry = params.value(QStringLiteral("entry")).toObject();
      if (entry.value(QStringLiteral("level")).toString() != QLatin1String("error")) return;
      Message m;
      m.source = entry.value(QStringLiteral("source")).toString();
      m.text = entry.value(QStringLiteral("text")).toString();
      m.url = entry.value(QStringLiteral("url")).toString();
      m.line = entry.value(QStringLiteral("lineNumber")).toInt(-1) + 1;
      result.errors.append(m);
    } else if (method == QLatin1String("Page.lifecycleEvent")) {
      if (params.value(QStringLiteral("name")).toString() == QLatin1String("load"))
        loadedDocuments.insert(params.value(QStringLiteral("loaderId")).toString());
    } else if (method == QLatin1String("Inspector.targetCrashed")) {
      // Ends the waits for the load and for conditions early, and is added to the text of a
      // failure.
      crashed = true;
    }
  };

  auto fail = [&](const QString& text) {
    // Records the reason and nothing more: the step that calls this has to return as well.
    result.failure = text;
    if (crashed) result.failure += QStringLiteral(" (the page crashed)");
  };
  auto call = [&](const QString& method, const QJsonObject& params) {
    // sessionId is taken by reference, so the lambda can be defined before the tab is attached but
    // not used until then.
    return s.Call(method, params, sessionId, deadline, reply, why);
  };
  auto evaluate = [&](const QString& expression, QJsonValue& value) {
    // A promise is waited for and its outcome returned. The value comes back as a JSON copy, so an
    // expression should yield plain data and not an element.
    if (!call(QStringLiteral("Runtime.evaluate"), {{QStringLiteral("expression"), expression},
                                                   {QStringLiteral("awaitPromise"), true},
                                                   {QStringLiteral("returnByValue"), true}}))
      return false;
    // For the protocol, an expression that throws is a successful command, so the exception has to
    // be looked for in the reply.
    if (reply.contains(QStringLiteral("exceptionDetails"))) {
      const QJsonObject details = reply.value(QStringLiteral("exceptionDetails")).toObject();
      const QString description =
          details.value(QStringLiteral("exception")).toObject().value(QStringLiteral("description")).toString();
      why = description.isEmpty() ? details.value(QStringLiteral("text")).toString() : FirstLine(description);
      return false;
    }
    // An expression that yields undefined has no value field, and the caller gets an undefined
    // QJsonValue.
    value = reply.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
    return true;
  };

  [&] {
    // Flattened, the tab's messages travel on the same pipe as the browser's, marked with the
    // session id.
    if (!s.Call(QStringLiteral("Target.attachToTarget"),
                {{QStringLiteral("targetId"), targetId}, {QStringLiteral("flatten"), true}}, {}, deadline, reply, why))
      return fail(why);
    sessionId = reply.value(QStringLiteral("sessionId")).toString();
    // Switched on before the navigation, so that errors from the page's first moments reach the
    // handler.
    for (const char* domain : {"Runtime.enable", "Log.enable", "Page.enable"})
      if (!call(QString::fromLatin1(domain), {})) return fail(why);
    // The load event that the wait below depends on is reported only with this on. A scale factor
    // of 1 makes one CSS pixel one pixel of the screenshot.
    if (!call(QStringLiteral("Page.setLifecycleEventsEnabled"), {{QStringLiteral("enabled"), true}}) ||
        !call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
              {{QStringLiteral("width"), options.width},
               {QStringLiteral("height"), options.height},
               {QStringLiteral("deviceScaleFactor"), 1},
               {QStringLiteral("mobile"), false}}) ||
        !call(QStringLiteral("Emulation.setScrollbarsHidden"), {{QStringLiteral("hidden"), true}}))
      return fail(why);
    if (!options.userAgent.isEmpty() || !options.languages.isEmpty()) {
      // The command requires a user agent even if only the languages are to change, so the
      // browser's own is put in.
      QJsonObject visitor{{QStringLiteral("userAgent"), options.userAgent.isEmpty() ? s.UserAgent() : options.userAgent}};
      if (!options.languages.isEmpty()) visitor.insert(QStringLiteral("acceptLanguage"), options.languages);
      if (!call(QStringLiteral("Emulation.setUserAgentOverride"), visitor)) return fail(why);
    }

    // Done before the navigation, so that the page is parsed as in a browser without script and
    // shows its noscript content.
    if (!options.javascript &&
        !call(QStringLiteral("Emulation.setScriptExecutionDisabled"), {{QStringLiteral("value"), true}}))
      return fail(why);
    // A page can tell a touch device from its start and behave differently, so touch is emulated
    // just for runs that tap, and before the page loads.
    const bool touches = std::any_of(options.inputs.begin(), options.inputs.end(),
                                     [](const QString& input) { return input.startsWith(QLatin1String("tap:")); });
    if (touches && !call(QStringLiteral("Emulation.setTouchEmulationEnabled"),
                         {{QStringLiteral("enabled"), true}, {QStringLiteral("maxTouchPoints"), 1}}))
      return fail(why);

    // Runs in a new document ahead of the page's own scripts, so it can replace functions that
    // they will use.
    if (!options.preload.isEmpty() &&
        !call(QStringLiteral("Page.addScriptToEvaluateOnNewDocument"), {{QStringLiteral("source"), options.preload}}))
      return fail(why);
    if (!call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}}))
      return fail(why);
    // A refused connection or an unknown host is not an error of the command: it succeeds, and the
    // reason stands in errorText.
    if (const QString error = reply.value(QStringLiteral("errorText")).toString(); !error.isEmpty())
      return fail(QStringLiteral("%1 did not load: %2").arg(url.toString(), error));
    loaderId = reply.value(QStringLiteral("loaderId")).toString();
    // Without a new document, as when the address only moves to a fragment, there is no load event
    // to wait for.
    if (loaderId.isEmpty()) return fail(QStringLiteral("%1 opened no new document").arg(url.toString()));
    // A crash ends the wait as if the condition were met, hence the second test for it.
    if (!s.Pump(deadline, [&] { return loadedDocuments.contains(loaderId) || crashed; }, why) || crashed)
      return fail(QStringLiteral("%1 did not finish loading: %2").arg(url.toString(), why));
    // Before any input: the errors of the page's deferred start-up come in the run, and the page
    // has rendered itself. A page that moves on by itself meanwhile only cuts this short. Without
    // script nothing is deferred and the page cannot be asked for frames: a screenshot, which the
    // browser makes from a fresh frame, stands in for them.
    {
      // Failures of this step are not failures of the run, so the text from before is put back.
      const QString kept = why;
      QJsonValue started;
      if (options.javascript) evaluate(QString::fromLatin1(kStartUpDone), started);
      else call(QStringLiteral("Page.captureScreenshot"), {{QStringLiteral("format"), QStringLiteral("png")}});
      why = kept;
    }

    // The mouse on an element: the events of `types` at its middle.
    const auto point = [&](const QString& what, const QString& selector, const QStringList& types) {
      // Measured anew for each element, since earlier input may have moved things. On false the
      // failure is already recorded, so callers of this lambda simply return.
      QJsonValue target;
      if (!evaluate(ClickTargetScript(selector), target)) {
        fail(QStringLiteral("%1 %2: %3").arg(what, selector, why));
        return false;
      }
      const QJsonObject at = target.toObject();
      if (at.contains(QStringLiteral("error"))) {
        fail(QStringLiteral("%1 %2: %3").arg(what, selector, at.value(QStringLiteral("error")).toString()));
        return false;
      }
      for (const QString& type : types) {
        QJsonObject mouse{{QStringLiteral("type"), type},
                          {QStringLiteral("x"), at.value(QStringLiteral("x")).toDouble()},
                          {QStringLiteral("y"), at.value(QStringLiteral("y")).toDouble()}};
        // A move has no button. Without clickCount the press and the release would not add up to a
        // click event.
        if (type != u"mouseMoved") {
          mouse.insert(QStringLiteral("button"), QStringLiteral("left"));
          mouse.insert(QStringLiteral("clickCount"), 1);
        }
        if (!call(QStringLiteral("Input.dispatchMouseEvent"), mouse)) {
          fail(QStringLiteral("%1 %2: %3").arg(what, selector, why));
          return false;
        }
      }
      return true;
    };
    // The move comes first, so that hover styles and handlers take effect before the press, as
    // with a real mouse.
    const QStringList click{QStringLiteral("mouseMoved"), QStringLiteral("mousePressed"), QStringLiteral("mouseReleased")};

    for (const auto& [selector, paths] : options.files) {
      // Does not go through evaluate: a handle on the element is needed, and returning by value
      // would give a copy without one.
      if (!call(QStringLiteral("Runtime.evaluate"),
                {{QStringLiteral("expression"), QStringLiteral("document.querySelector(%1)").arg(JsString(selector))}}))
        return fail(QStringLiteral("files for %1: %2").arg(selector, why));
      const QString object =
          reply.value(QStringLiteral("result")).toObject().value(QStringLiteral("objectId")).toString();
      // A selector that matches nothing yields null, which has no object id.
      if (object.isEmpty()) return fail(QStringLiteral("files for %1: nothing matches").arg(selector));
      // Gives the input its files directly, without a file dialog.
      if (!call(QStringLiteral("DOM.setFileInputFiles"),
                {{QStringLiteral("files"), QJsonArray::fromStringList(paths)}, {QStringLiteral("objectId"), object}}))
        return fail(QStringLiteral("files for %1: %2").arg(selector, why));
    }

    // Characters typed on the keyboard, one key press and release each (a surrogate pair kept whole),
    // into whatever has the focus.
    const auto type = [&](const QString& text) {
      for (qsizetype i = 0; i < text.size();) {
        // A character outside the basic plane takes two UTF-16 units: a letter followed by one
        // emoji has size 3 and makes two key presses. A high surrogate at the very end goes alone,
        // which keeps mid within the text.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n;
        // A line break in the text is typed as the Enter key, with the same carriage return and
        // code 13 that KeyOf gives it.
        const bool enter = ch == QStringLiteral("\n");
        const QString key = enter ? QStringLiteral("Enter") : ch;
        QJsonObject down{{QStringLiteral("type"), QStringLiteral("keyDown")},
                         {QStringLiteral("key"), key},
                         {QStringLiteral("text"), enter ? QStringLiteral("\r") : ch},
                         {QStringLiteral("unmodifiedText"), enter ? QStringLiteral("\r") : ch}};
        if (enter) down.insert(QStringLiteral("windowsVirtualKeyCode"), 13);
        // The release carries no text, so the character is entered once.
        if (!call(QStringLiteral("Input.dispatchKeyEvent"), down) ||
            !call(QStringLiteral("Input.dispatchKeyEvent"),
                  {{QStringLiteral("type"), QStringLiteral("keyUp")}, {QStringLiteral("key"), key}}))
          return false;
      }
      return true;
    };

    for (const auto& [selector, text] : options.typing) {
      // The click is what gives the field the focus; the keys themselves go to whatever has it.
      if (!point(QStringLiteral("typing into"), selector, click)) return;
      if (!type(text)) return fail(QStringLiteral("typing into %1: %2").arg(selector, why));
    }

    for (const QString& selector : options.clicks)
      if (!point(QStringLiteral("click on"), selector, click)) return;
    // The mouse left over an element, or pressed on it and held, as a visitor's would be.
    if (!type(options.keys)) return fail(QStringLiteral("typing %1: %2").arg(options.keys, why));

    // Presses at the element's middle, moves by the given offset in ten steps and releases there.
    for (const Options::Drag& drag : options.drags) {
      QJsonValue target;
      if (!evaluate(ClickTargetScript(drag.selector), target))
        return fail(QStringLiteral("drag on %1: %2").arg(drag.selector, why));
      const QJsonObject at = target.toObject();
      if (at.contains(QStringLiteral("error")))
        return fail(QStringLiteral("drag on %1: %2").arg(drag.selector, at.value(QStringLiteral("error")).toString()));
      const double x = at.value(QStringLiteral("x")).toDouble(), y = at.value(QStringLiteral("y")).toDouble();
      const auto mouse = [&](const char* type, double mx, double my, bool held) {
        // `button` names the button that changed and `buttons` the set held down, where 1 is the
        // left one; pages that follow a drag often look at the latter during moves.
        QJsonObject event{{QStringLiteral("type"), QString::fromLatin1(type)}, {QStringLiteral("x"), mx},
                          {QStringLiteral("y"), my}, {QStringLiteral("button"), QStringLiteral("left")},
                          {QStringLiteral("buttons"), held ? 1 : 0}, {QStringLiteral("clickCount"), 1}};
        return call(QStringLiteral("Input.dispatchMouseEvent"), event);
      };
      bool ok = mouse("mouseMoved", x, y, false) && mouse("mousePressed", x, y, true);
      for (int step = 1; ok && step <= 10; ++step) {
        // With dx = 50 the moves go to x + 5, x + 10 and so on up to x + 50, the point where the
        // button is released.
        ok = mouse("mouseMoved", x + drag.dx * step / 10.0, y + drag.dy * step / 10.0, true);
        // A pause of up to 20 ms, less when the deadline is near, which lets the page react
        // between moves while its events are still collected.
        s.Pump(QDeadlineTimer(std::min<qint64>(20, std::max<qint64>(0, deadline.remainingTime()))), {}, why);
      }
      if (!ok || !mouse("mouseReleased", x + drag.dx, y + drag.dy, false))
        return fail(QStringLiteral("drag on %1: %2").arg(drag.selector, why));
    }

    // With several selectors, the mouse ends up on the last.
    for (const QString& selector : options.hovers)
      if (!point(QStringLiteral("mouse on"), selector, {QStringLiteral("mouseMoved")})) return;
    // The button is not released here, so the page stays in the state it has while the button is
    // held.
    for (const QString& selector : options.presses)
      if (!point(QStringLiteral("mouse on"), selector, {QStringLiteral("mouseMoved"), QStringLiteral("mousePressed")}))
        return;
    // Asks `condition` every 20 ms in whatever document the tab shows until it is true; false
    // past the run's deadline. A document replaced while it is asked only fails that one ask.
    const auto holdsInTime = [&](const QString& condition) {
      // The condition must be an expression with an immediate answer: a promise is an object and
      // would count as true at once. The double negation turns an element or a text into a plain
      // boolean that can be returned by value.
      const QString expression =
          QStringLiteral("(() => { try { return !!(") + condition + QStringLiteral("); } catch (e) { return false; } })()");
      for (;;) {
        QJsonValue holds;
        // A failed evaluation is treated like a false answer and asked again.
        if (evaluate(expression, holds) && holds.toBool()) return true;
        if (crashed || deadline.hasExpired()) return false;
        s.Pump(QDeadlineTimer(std::min<qint64>(20, std::max<qint64>(0, deadline.remainingTime()))), {}, why);
      }
    };
    // Remembered from one input to the next, so that a wheel turns where the last move or click of
    // this list was. Clicks and hovers from the other options do not change it; without a move the
    // wheel turns at the viewport's corner.
    double mouseX = 0, mouseY = 0;
    for (const QString& input : options.inputs) {
      const QString kind = input.section(u':', 0, 0);
      // Everything after the first colon, so "click:a:hover" is a click on a:hover and a condition
      // after until: may contain colons of its own.
      const QString argument = input.section(u':', 1);
      if (kind == u"move" || kind == u"click") {
        QJsonValue target;
        if (!evaluate(ClickTargetScript(argument), target)) return fail(QStringLiteral("mouse on %1: %2").arg(argument, why));
        const QJsonObject at = target.toObject();
        if (at.contains(QStringLiteral("error")))
          return fail(QStringLiteral("mouse on %1: %2").arg(argument, at.value(QStringLiteral("error")).toString()));
        mouseX = at.value(QStringLiteral("x")).toDouble();
        mouseY = at.value(QStringLiteral("y")).toDouble();
      } else if (kind == u"leave") {
        // Leaving means moving to the viewport's top left corner; an element that covers the
        // corner will see the mouse on it.
        mouseX = mouseY = 0;
      }
      if (kind == u"move" || kind == u"leave" || kind == u"click") {
        const QStringList types = kind == u"click" ? QStringList{QStringLiteral("mouseMoved"), QStringLiteral("mousePressed"),
                                                                 QStringLiteral("mouseReleased")}
                                                   : QStringList{QStringLiteral("mouseMoved")};
        for (const QString& type : types) {
          QJsonObject mouse{{QStringLiteral("type"), type}, {QStringLiteral("x"), mouseX}, {QStringLiteral("y"), mouseY}};
          if (type != u"mouseMoved") {
            mouse.insert(QStringLiteral("button"), QStringLiteral("left"));
            mouse.insert(QStringLiteral("clickCount"), 1);
          }
          if (!call(QStringLiteral("Input.dispatchMouseEvent"), mouse)) return fail(QStringLiteral("%1: %2").arg(input, why));
        }
      } else if (kind == u"wheel") {
        // A positive number scrolls down, so "wheel:300" moves the content up by 300 pixels; a
        // text that is no number counts as 0.
        if (!call(QStringLiteral("Input.dispatchMouseEvent"), {{QStringLiteral("type"), QStringLiteral("mouseWheel")},
                                                               {QStringLiteral("x"), mouseX},
                                                               {QStringLiteral("y"), mouseY},
                                                               {QStringLiteral("deltaX"), 0},
                                                               {QStringLiteral("deltaY"), argument.toDouble()}}))
          return fail(QStringLiteral("%1: %2").arg(input, why));
      } else if (kind == u"key") {
        const KeyPress key = KeyOf(argument);
        if (key.code == 0) return fail(QStringLiteral("unknown key in %1").arg(input));
        // keyDown with a text also enters a character, which for Tab or an arrow key would be
        // wrong.
        QJsonObject down{{QStringLiteral("type"), key.text.isEmpty() ? QStringLiteral("rawKeyDown") : QStringLiteral("keyDown")},
                         {QStringLiteral("key"), key.key},
                         {QStringLiteral("code"), key.codeName},
                         {QStringLiteral("windowsVirtualKeyCode"), key.code},
                         {QStringLiteral("modifiers"), key.modifiers}};
        if (!key.text.isEmpty()) {
          down.insert(QStringLiteral("text"), key.text);
          down.insert(QStringLiteral("unmodifiedText"), key.text);
        }
        // The release repeats the modifiers, so that the page sees Shift as held in both events.
        QJsonObject up{{QStringLiteral("type"), QStringLiteral("keyUp")},
                       {QStringLiteral("key"), key.key},
                       {QStringLiteral("code"), key.codeName},
                       {QStringLiteral("windowsVirtualKeyCode"), key.code},
                       {QStringLiteral("modifiers"), key.modifiers}};
        if (!call(QStringLiteral("Input.dispatchKeyEvent"), down) || !call(QStringLiteral("Input.dispatchKeyEvent"), up))
          return fail(QStringLiteral("%1: %2").arg(input, why));
      } else if (kind == u"tap") {
        QJsonValue target;
        if (!evaluate(ClickTargetScript(argument), target)) return fail(QStringLiteral("tap on %1: %2").arg(argument, why));
        const QJsonObject at = target.toObject();
        if (at.contains(QStringLiteral("error")))
          return fail(QStringLiteral("tap on %1: %2").arg(argument, at.value(QStringLiteral("error")).toString()));
        // Touch events take a list of the points on the screen; at touchEnd it is empty, since the
        // finger is gone.
        const QJsonArray finger{QJsonObject{{QStringLiteral("x"), at.value(QStringLiteral("x")).toDouble()},
                                            {QStringLiteral("y"), at.value(QStringLiteral("y")).toDouble()}}};
        if (!call(QStringLiteral("Input.dispatchTouchEvent"),
                  {{QStringLiteral("type"), QStringLiteral("touchStart")}, {QStringLiteral("touchPoints"), finger}}) ||
            !call(QStringLiteral("Input.dispatchTouchEvent"),
                  {{QStringLiteral("type"), QStringLiteral("touchEnd")}, {QStringLiteral("touchPoints"), QJsonArray()}}))
          return fail(QStringLiteral("%1: %2").arg(input, why));
      } else if (kind == u"until") {
        if (!holdsInTime(argument)) return fail(QStringLiteral("%1: the page never came to it (last: %2)").arg(input, why));
      } else {
        // An unknown kind ends the run, so that a misspelt input does not pass as one that had no
        // effect.
        return fail(QStringLiteral("unknown input %1").arg(input));
      }
    }

    // The probe's own evaluation needs script: switched on again only now, after the page and
    // the input met a browser without it (scripts that did not run at load stay unrun).
    if (!options.javascript &&
        !call(QStringLiteral("Emulation.setScriptExecutionDisabled"), {{QStringLiteral("value"), false}}))
      return fail(why);
    // Asked after script execution is back on, as a condition cannot be evaluated without it.
    if (!options.scriptWhen.isEmpty() && !holdsInTime(options.scriptWhen))
      return fail(QStringLiteral("the page never came to %1 (last: %2)").arg(options.scriptWhen, why));
    if (!options.script.isEmpty()) {
      // The line break before the closing brace keeps a script that ends in a // comment from
      // swallowing it.
      const QString expression =
          QStringLiteral("(async () => {") + Helpers() + options.script + QStringLiteral("\n})()");
      QJsonValue value;
      if (!evaluate(expression, value)) return fail(QStringLiteral("the probe script failed: ") + why);
      // A script that returns nothing gives null, the same value as no script at all.
      result.value = value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    }
    // For effects that set in after the script has returned, before anything is checked or
    // photographed.
    if (!options.doneWhen.isEmpty() && !holdsInTime(options.doneWhen))
      return fail(QStringLiteral("after the script, the page never came to %1 (last: %2)").arg(options.doneWhen, why));

    for (const QString& method : options.devtools) {
      // These are called without parameters, and the replies are stored under the method's name,
      // so a name listed twice keeps its later reply.
      if (!call(method, {})) return fail(why);
      result.devtools.insert(method, reply);
    }

    if (options.accessibility) {
      // The engine goes into the page as it stands after the script, then checks the document.
      QString engineWhy;
      const QString engine = AccessibilityEngine(&engineWhy);
      if (engine.isEmpty()) return fail(engineWhy);
      QJsonValue loaded;
      // The break before the semicolon protects against an engine text that ends in a comment. The
      // last expression is the evaluation's result, so "object" shows that the engine has defined
      // its global.
      if (!evaluate(engine + QStringLiteral("\n;typeof axe"), loaded) || loaded.toString() != u"object")
        return fail(QStringLiteral("axe-core did not load into the page: ") + why);
      // Boils the engine's answer down to plain data that can be returned by value.
      // SeriousViolations reads the fields id, impact, help and nodes by these names, so the two
      // have to change together.
      const QString run = QStringLiteral(
          "(async () => { const r = await axe.run(document, {runOnly: {type: 'tag', values: "
          "['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice']}, resultTypes: ['violations'],"
          // The stylesheets are the page's own; a file page could not fetch them again.
          " preload: false});"
          " return r.violations.map((v) => ({id: v.id, impact: v.impact, help: v.help,"
          " nodes: v.nodes.map((n) => n.target.join(' '))})); })()");
      QJsonValue violations;
      if (!evaluate(run, violations)) return fail(QStringLiteral("axe-core failed: ") + why);
      result.violations = violations.toArray();
    }

    // A picture of the viewport as the page shows it now.
    const auto shoot = [&](const QString& which, QImage& picture) {
      if (!call(QStringLiteral("Page.captureScreenshot"), {{QStringLiteral("format"), QStringLiteral("png")}})) {
        fail(QStringLiteral("the %1 failed: %2").arg(which, why));
        return false;
      }
      // The picture travels as base64 text within the JSON reply.
      picture = QImage::fromData(QByteArray::fromBase64(reply.value(QStringLiteral("data")).toString().toLatin1()), "PNG");
      if (picture.isNull()) {
        fail(QStringLiteral("the %1 could not be read").arg(which));
        return false;
      }
      return true;
    };
    if (options.screenshot) {
      if (!shoot(QStringLiteral("screenshot"), result.screenshot)) return;
      // A second picture is taken only along with the first, once the page has come to the given
      // condition, so that a test can compare the two.
      if (!options.laterWhen.isEmpty()) {
        if (!holdsInTime(options.laterWhen))
          return fail(QStringLiteral("after the screenshot, the page never came to %1 (last: %2)").arg(options.laterWhen, why));
        if (!shoot(QStringLiteral("later screenshot"), result.laterScreenshot)) return;
      }
    }

    QJsonValue dom;
    // outerHTML does not include the doctype, so it is written out separately in front, if the
    // page has one.
    if (!evaluate(QStringLiteral("(document.doctype ? new XMLSerializer().serializeToString(document.doctype) + "
                                 "'\\n' : '') + document.documentElement.outerHTML"),
                  dom))
      return fail(QStringLiteral("the document could not be read: ") + why);
    result.dom = dom.toString();

    // The browser asks a server for /favicon.ico by itself when the page names no icon; that it is
    // missing is no fault of the page.
    QJsonValue icon;
    // The prefix covers https as well. If the page cannot be asked, the errors stay as they are.
    if (url.scheme().startsWith(QLatin1String("http")) &&
        evaluate(QStringLiteral("!!document.querySelector('link[rel~=\"icon\" i]')"), icon) && !icon.toBool()) {
      // The leading slash replaces the page's whole path: from /a/b.html it leads to /favicon.ico
      // on the same server.
      const QUrl favicon = url.resolved(QUrl(QStringLiteral("/favicon.ico")));
      result.errors.removeIf([&](const Message& m) { return m.source == QLatin1String("network") && QUrl(m.url) == favicon; });
    }
  }();

  // The handler refers to this call's local variables; left in place, it would be run by the next
  // Open's first command, after they are gone. Cleared before the tab closes, it also keeps
  // closing from adding errors to the result.
  s.onEvent = nullptr;
  // The tab goes whatever happened; a browser that no longer answers is started afresh next time.
  QString ignored;
  // Has a deadline of its own, because that of the run may be used up. If the tab cannot be
  // closed, dropping the session ends the browser with everything in its group.
  if (!s.Call(QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), targetId}}, {},
              QDeadlineTimer(claScaled(kCloseMs)), reply, ignored))
    mSession.reset();
  return result;
}
