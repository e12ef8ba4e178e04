#pragma once

// Opens pages in headless Chromium for tests and reports what a visitor's browser made of them:
// every error the page raised, a JSON value that a probe script computed inside the page, and the
// live DOM at the end.
//
// The browser is Debian's `chromium`, driven over the DevTools protocol on the pipe that
// `--remote-debugging-pipe` opens (file descriptors 3 and 4 of the browser). The probe subscribes to
// the page's console, exceptions and log before it navigates, so errors of the page's own head
// scripts are seen without touching the document: the page is opened as it is, from a file or from
// a server on 127.0.0.1.
//
// One object keeps one browser for its whole life; each Open gets a fresh tab of its own window
// size, so a test that opens several pages pays the browser's start once. Not thread-safe; one
// thread drives one object.
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include "claTestTools.h"

class claBrowserProbe {
 public:
  // What the page reported as an error, in the order it came. The browser's own request for
  // /favicon.ico on a server, made for a page that names no icon, is not the page's and not listed.
  struct Message {
    // "exception" (uncaught, promise rejections included), "console" (console.error and failed
    // console.assert), or the source of a browser log entry of level error ("network" for a file
    // or address that did not load, "security", "javascript", ...).
    QString source;
    QString text;
    QString url;   // the document or script it came from, when the browser names one
    int line = 0;  // 1-based; 0 when unknown
  };

  struct Options {
    // The viewport in CSS pixels, scroll bars hidden, device scale 1. The width decides the layout:
    // give the width of the window the page is meant for.
    int width = 1280;
    int height = 800;
    // The input below comes after the page's load event and the start-up work jQuery defers
    // past it (the page's ready handlers, and the errors they throw), each event once the page
    // has handled the one before (the browser answers an input event only when the page has run
    // its handlers), and nothing waits a fixed time: what an input or the page starts in its own
    // time (a transition, a timer, a request, a new document) is awaited by a condition, with an
    // "until:" input, scriptWhen, waitFor in the script or doneWhen, so that a run decides the
    // same on a machine of any speed.
    //
    // Selectors clicked in this order with the mouse (a press and release at the middle of the
    // first element that matches, scrolled into view). A selector that matches nothing visible,
    // or whose middle is covered by another element, makes the run fail.
    QStringList clicks;
    // Before the clicks, in this order: files chosen for file inputs (selector, absolute paths), as
    // the browser's file chooser sets them, with the change event it fires; then text typed into
    // fields (selector, text): the field is clicked as above, then every character is a key press
    // of the keyboard ("\n" is the Enter key).
    QList<QPair<QString, QStringList>> files;
    QList<QPair<QString, QString>> typing;
    // After the clicks: selectors the mouse is moved onto and left over (hover), then selectors
    // pressed with the left button and held down (hover and active) while the script runs.
    QStringList hovers;
    QStringList presses;
    // After the presses, real input in this order: "move:<selector>" moves the mouse onto the
    // middle of an element (scrolled into view), "click:<selector>" also presses and releases the
    // left button there, "leave" moves it to the viewport's top left corner, "wheel:<dy>" turns
    // the mouse wheel by dy pixels where the mouse is, "until:<expression>" waits until a
    // JavaScript expression holds in the page (asked as scriptWhen is), so that the next input
    // meets what the one before started; "key:<name>" presses and releases a key of the keyboard
    // by its DOM name ("Tab", "Shift+Tab", "Enter", "Escape", "ArrowDown" ...) into whatever has
    // the focus; "tap:<selector>" touches the middle of an element with one finger and lifts it,
    // as a phone's touch screen does (the page is then told it has a touch screen).
    QStringList inputs;
    // False: the page's own scripts do not run, as in a browser with JavaScript switched off (the
    // probe script still runs).
    bool javascript = true;
    // A script run in every document before the page's own scripts (DevTools'
    // Page.addScriptToEvaluateOnNewDocument), e.g. to record what the page does from its start.
    QString preload;
    // After the clicks: characters typed on the keyboard, one key press and release each, into
    // whatever has the focus then (click a field first).
    QString keys;
    // After the keys: drags with the left button, from the middle of the first element that
    // matches by (dx, dy) CSS pixels, in ten moves 20 ms apart, as a hand drags (a page that
    // follows the pointer goes by the distance, not by that pace).
    struct Drag {
      QString selector;
      int dx = 0;
      int dy = 0;
    };
    QList<Drag> drags;
    // Before the script, after all the input, when given: a JavaScript expression asked every
    // 20 ms, in whatever document the tab shows at the time, until it is true (an expression that
    // throws counts as false). What a click or the page itself opens in the tab, such as a form's
    // answer page, is awaited with it (the document being replaced while it is asked only makes it
    // ask again in the next); past the run's timeout the run fails naming the expression.
    QString scriptWhen;
    // The body of an async function run in the page after the clicks; what it returns (anything
    // JSON can hold) comes back as Result::value. These helpers are in scope:
    //   box(selector)      {x, y, width, height, visible} of the first match in document pixels
    //                      (the border box), or null when nothing matches;
    //   boxes(selector)    the same for every match, in document order;
    //   style(selector, property)  the computed value of a CSS property of the first match;
    //   waitFor(condition, what, timeout = 10000)  asks condition() (it may be async) every 20 ms
    //                      until it answers a true value and resolves to that; past timeout ms
    //                      (scaled as every test deadline is, claWaitFor.h) it throws "waited ... s
    //                      for <what>", which fails the run. A script decides from what it awaited,
    //                      never from a count of samples or a pause.
    // "visible" is false for an element without a box, of visibility hidden or opacity 0, or with
    // a hidden ancestor.
    QString script;
    // After the script, when given: a JavaScript expression asked as scriptWhen is, until it is
    // true: what the script started (a form it sent reaching its answer page) is awaited with it.
    QString doneWhen;
    // The visitor the server and the page's scripts see: the User-Agent (empty: the browser's own)
    // and the languages of Accept-Language and navigator.languages (empty: the browser's own), as
    // the pages of a site redirect phones and languages by them.
    QString userAgent;
    QString languages;  // e.g. "fr-FR,fr"
    // The whole run, the browser's start excepted (stretched by the tests' time scale); past it
    // the run fails with what it was doing.
    int timeoutMs = 20000;
    // DevTools methods of the page's session called without parameters after the script (such as
    // "Page.getAppManifest"); their replies come back in Result::devtools under the method's name.
    QStringList devtools;
    // A picture of the viewport after the script, in Result::screenshot (CSS pixels, as the device
    // scale is 1).
    bool screenshot = false;
    // With the screenshot, when given: a second one, in Result::laterScreenshot, once this
    // JavaScript expression holds, asked as scriptWhen is. It is first asked right after the
    // first screenshot, so what it counts from its first ask (animation frames, events) counts
    // from that picture on; past the run's timeout the run fails naming it.
    QString laterWhen;
    // After the script: the accessibility engine axe-core (pinned in scripts/tools.env) is put
    // into the page and checks it against WCAG 2.1 A and AA and axe's best practices; what it
    // finds comes back in Result::violations. A missing engine fails the run.
    bool accessibility = false;
  };

  struct Result {
    // Why the run did not do what was asked (the browser would not start, the page did not load,
    // a click found no element, the script threw); empty when it did.
    QString failure;
    QList<Message> errors;
    QJsonValue value;  // the script's result; null without a script
    QString dom;       // the document as serialised at the end, doctype included
    QImage screenshot;  // when asked for
    QImage laterScreenshot;  // with Options::laterWhen
    QJsonObject devtools;  // the replies of Options::devtools
    // With Options::accessibility: axe's violations, each {id, impact, help, nodes: [selector]}.
    QJsonArray violations;

    bool Ran() const { return failure.isEmpty(); }
    // The errors one to a line, for assertion messages.
    QString ErrorsText() const;
  };

  claBrowserProbe();
  // A browser started with further command-line switches (for example "--font-render-hinting=none",
  // so that text is measured as a layout without hinting measures it).
  explicit claBrowserProbe(QStringList extraArguments);
  ~claBrowserProbe();
  claBrowserProbe(const claBrowserProbe&) = delete;
  claBrowserProbe& operator=(const claBrowserProbe&) = delete;

  // The browser executable: $SOLVANTO_CHROMIUM when set, else chromium (or chromium-browser) on
  // the PATH; empty when there is none.
  static QString Executable();

  // Opens `url` (a file:// address or an http address on this machine) in a new tab and runs the
  // probe. A page that moves on by itself (a script or a refresh) is probed wherever it is when
  // the input begins; scriptWhen awaits the document meant. Starts the browser on first use; a
  // browser that cannot start fails the run with the reason and the end of its log.
  Result Open(const QUrl& url, const Options& options);
  Result OpenFile(const QString& path, const Options& options);

  // A probe script that answers {selector: box(selector)} for each of the selectors.
  static QString BoxesScript(const QStringList& selectors);

  // The accessibility engine's script: $SOLVANTO_AXE_CORE when set, else the pinned axe.min.js
  // where scripts/install.sh puts it; empty (with the reason in `why`) when it cannot be read.
  static QString AccessibilityEnginePath();
  static QString AccessibilityEngine(QString* why = nullptr);
  // The violations of impact "critical" or "serious" of a run, one line each with where.
  static QStringList SeriousViolations(const Result& result);

 private:
  class Session;
  std::unique_ptr<Session> mSession;
  QStringList mExtraArguments;
};

// Ends a test that needs headless Chromium when it is not installed (see SOLVANTO_REQUIRE_TOOL).
#define SOLVANTO_REQUIRE_CHROMIUM() \
  SOLVANTO_REQUIRE_TOOL(!claBrowserProbe::Executable().isEmpty(), QStringLiteral("chromium is not installed"))
