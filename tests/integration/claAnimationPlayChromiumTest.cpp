// A site of animations built by the program, served by php -S and played in headless Chromium with
// real mouse and wheel input: every kind on load, the view and scroll triggers, the mouse hooks and
// a link to an animation. What the browser shows at three moments inside each step is compared
// with the step's curve (its keyframes eased by its easing over its duration), the steps' starts
// with their delays and order, and the pages must raise no error and pass the Nu Html Checker.
#include "PhpTestSite.h"
#include "claBrowserProbe.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claHtmlChecker.h"
#include "claItemFactory.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claShapeFixture.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claTestTools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace {
constexpr double kFrame = 1000.0 / 60.0;

// What the page does, recorded from its first script on: each step the page script starts, each
// Web Animation with its keyframes and start time, each window it opens, and at every frame the
// looks of the objects (ids starting with "o"). A probe script awaits what it checks through
// __animationEnded (the plays of an object that came and finished), __animationPlayed (a promise
// of the next play of an object) and __animationFrames (a promise of frames sampled after now).
const char* kRecorder = R"JS(
(function () {
  var rec = window.__animationRecord = { steps: [], plays: [], opened: [], samples: [], scrolls: [] };
  window.addEventListener("scroll", function () { rec.scrolls.push([performance.now(), window.scrollY]); });
  var players = [];
  var realAnimation;
  Object.defineProperty(window, "animation", {
    configurable: true,
    get: function () { return realAnimation; },
    set: function (fn) {
      realAnimation = function (id, kind, delay) {
        rec.steps.push({ id: id, kind: kind, delay: delay, t: performance.now() });
        return fn.apply(this, arguments);
      };
    }
  });
  var animate = Element.prototype.animate;
  var awaitingPlay = [];
  Element.prototype.animate = function (frames, options) {
    var player = animate.call(this, frames, options);
    players.push(player);
    rec.plays.push({ id: this.id, frames: JSON.parse(JSON.stringify(frames)), duration: options.duration,
                     easing: options.easing, index: players.length - 1 });
    var id = this.id;
    awaitingPlay = awaitingPlay.filter(function (w) { if (w.id !== id) return true; w.resolve(player); return false; });
    return player;
  };
  window.__animationPlayed = function (id) {
    return new Promise(function (resolve) { awaitingPlay.push({ id: id, resolve: resolve }); });
  };
  // At least `count` plays of `id` came and each of them finished.
  window.__animationEnded = function (id, count) {
    var mine = rec.plays.filter(function (p) { return p.id === id; });
    return mine.length >= count && mine.every(function (p) { return players[p.index].playState === "finished"; });
  };
  window.__animationFrames = function (count) {
    return new Promise(function (resolve) {
      var left = count;
      (function next() { requestAnimationFrame(function () { if (--left <= 0) resolve(); else next(); }); })();
    });
  };
  // Windows opened are kept across the tab's pages.
  window.open = function (url, target) {
    var opened = JSON.parse(sessionStorage.getItem("opened") || "[]");
    opened.push({ url: String(url), target: String(target) });
    sessionStorage.setItem("opened", JSON.stringify(opened));
    return null;
  };
  window.__animationFinish = function () {
    rec.opened = JSON.parse(sessionStorage.getItem("opened") || "[]");
    rec.plays.forEach(function (p) { p.start = players[p.index].startTime; });
    return rec;
  };
  function sample(time) {
    var objects = document.querySelectorAll("[id^='o']");
    for (var i = 0; i < objects.length; i++) {
      var s = getComputedStyle(objects[i]);
      rec.samples.push({ id: objects[i].id, t: time, opacity: s.opacity, transform: s.transform,
                         clip: s.clipPath, filter: s.filter, visibility: s.visibility });
    }
    requestAnimationFrame(sample);
  }
  requestAnimationFrame(sample);
})();
)JS";

// --- The curve model: keyframes spaced evenly, each numeric part interpolated, the progress eased.
double Bezier(double x1, double y1, double x2, double y2, double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  double lo = 0, hi = 1, t = x;
  for (int i = 0; i < 60; ++i) {
    t = (lo + hi) / 2;
    const double bx = 3 * (1 - t) * (1 - t) * t * x1 + 3 * (1 - t) * t * t * x2 + t * t * t;
    (bx < x ? lo : hi) = t;
  }
  return 3 * (1 - t) * (1 - t) * t * y1 + 3 * (1 - t) * t * t * y2 + t * t * t;
}
double Ease(const QString& easing, double p) {
  if (easing == u"linear") return std::clamp(p, 0.0, 1.0);
  if (easing == u"ease") return Bezier(0.25, 0.1, 0.25, 1, p);
  static const QRegularExpression kCubic(QStringLiteral("cubic-bezier\\(([-\\d.]+),\\s*([-\\d.]+),\\s*([-\\d.]+),\\s*([-\\d.]+)\\)"));
  const auto m = kCubic.match(easing);
  if (!m.hasMatch()) return std::clamp(p, 0.0, 1.0);
  return Bezier(m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble(), p);
}

struct Look {
  std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
  double opacity = 1;
  std::array<double, 4> clip{0, 0, 0, 0};
  double blur = 0, grey = 0;
};

struct Fn {
  QString name;
  std::vector<double> args;
};
std::vector<Fn> Functions(const QString& text) {
  std::vector<Fn> out;
  static const QRegularExpression kFn(QStringLiteral("([a-zA-Z]+)\\(([^)]*)\\)"));
  for (auto it = kFn.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    Fn f{m.captured(1), {}};
    for (const QString& a : m.captured(2).split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts))
      f.args.push_back(QString(a).remove(QRegularExpression(QStringLiteral("[a-z%]+$"))).toDouble());
    out.push_back(f);
  }
  return out;
}
Fn Identity(const QString& name) {
  if (name == u"scale") return {name, {1}};
  return {name, {0, 0}};
}
std::array<double, 6> Compose(const std::vector<Fn>& list) {
  std::array<double, 6> m{1, 0, 0, 1, 0, 0};
  const auto apply = [&](std::array<double, 6> n) {
    m = {m[0] * n[0] + m[2] * n[1], m[1] * n[0] + m[3] * n[1], m[0] * n[2] + m[2] * n[3],
         m[1] * n[2] + m[3] * n[3], m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5]};
  };
  for (const Fn& f : list) {
    const double a0 = f.args.empty() ? 0 : f.args[0], a1 = f.args.size() > 1 ? f.args[1] : 0;
    if (f.name == u"translate") apply({1, 0, 0, 1, a0, a1});
    else if (f.name == u"translateX") apply({1, 0, 0, 1, a0, 0});
    else if (f.name == u"translateY") apply({1, 0, 0, 1, 0, a0});
    else if (f.name == u"scale") apply({a0, 0, 0, f.args.size() > 1 ? a1 : a0, 0, 0});
    else if (f.name == u"rotate") {
      const double r = a0 * M_PI / 180;
      apply({std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0});
    }
  }
  return m;
}
// The transform between two keyframe lists at `t`: the shorter list padded with identities, each
// function's arguments interpolated.
std::array<double, 6> TransformAt(const QString& from, const QString& to, double t) {
  std::vector<Fn> a = Functions(from), b = Functions(to);
  while (a.size() < b.size()) a.push_back(Identity(b[a.size()].name));
  while (b.size() < a.size()) b.push_back(Identity(a[b.size()].name));
  std::vector<Fn> mixed;
  for (size_t i = 0; i < a.size(); ++i) {
    Fn f = a[i];
    for (size_t k = 0; k < f.args.size() && k < b[i].args.size(); ++k) f.args[k] += (b[i].args[k] - f.args[k]) * t;
    mixed.push_back(f);
  }
  return Compose(mixed);
}
double Lerp(double a, double b, double t) { return a + (b - a) * t; }

// The expected look of a Web Animation at progress p (0..1 of its duration).
Look Expected(const QJsonObject& play, double p) {
  const QJsonArray frames = play.value(QStringLiteral("frames")).toArray();
  const double eased = Ease(play.value(QStringLiteral("easing")).toString(), p);
  const int n = int(frames.size());
  const double position = std::clamp(eased, 0.0, 1.0) * (n - 1);
  const int i = std::min(n - 2, int(std::floor(position)));
  double t = position - i;
  if (eased > 1) t = 1 + (eased - 1) * (n - 1);  // an overshooting curve runs past the last frame
  if (eased < 0) t = eased * (n - 1);
  const QJsonObject a = frames[std::max(0, i)].toObject(), b = frames[std::max(0, i) + 1].toObject();
  Look look;
  if (a.contains(QStringLiteral("opacity")))
    look.opacity = std::clamp(Lerp(a.value(QStringLiteral("opacity")).toDouble(), b.value(QStringLiteral("opacity")).toDouble(), t), 0.0, 1.0);
  if (a.contains(QStringLiteral("transform")))
    look.matrix = TransformAt(a.value(QStringLiteral("transform")).toString(), b.value(QStringLiteral("transform")).toString(), t);
  if (a.contains(QStringLiteral("clipPath"))) {
    const auto ca = Functions(a.value(QStringLiteral("clipPath")).toString()), cb = Functions(b.value(QStringLiteral("clipPath")).toString());
    for (int k = 0; k < 4; ++k) {
      const auto arg = [&](const std::vector<Fn>& f) { return f.empty() ? 0.0 : f[0].args[size_t(std::min<size_t>(k, f[0].args.size() - 1))]; };
      look.clip[size_t(k)] = Lerp(arg(ca), arg(cb), t);
    }
  }
  if (a.contains(QStringLiteral("filter"))) {
    const auto value = [](const QJsonObject& f, const char* name) {
      for (const Fn& fn : Functions(f.value(QStringLiteral("filter")).toString()))
        if (fn.name == QLatin1String(name) && !fn.args.empty()) return fn.args[0];
      return 0.0;
    };
    look.blur = Lerp(value(a, "blur"), value(b, "blur"), t);
    look.grey = Lerp(value(a, "grayscale"), value(b, "grayscale"), t);
  }
  return look;
}
Look Seen(const QJsonObject& s) {
  Look look;
  look.opacity = s.value(QStringLiteral("opacity")).toString().toDouble();
  const auto m = Functions(s.value(QStringLiteral("transform")).toString());
  if (!m.empty() && m[0].name == u"matrix" && m[0].args.size() == 6)
    for (size_t k = 0; k < 6; ++k) look.matrix[k] = m[0].args[k];
  const auto clip = Functions(s.value(QStringLiteral("clip")).toString());
  if (!clip.empty() && clip[0].name == u"inset") {
    const auto& a = clip[0].args;
    const std::array<size_t, 4> pick = a.size() == 1 ? std::array<size_t, 4>{0, 0, 0, 0}
                                       : a.size() == 2 ? std::array<size_t, 4>{0, 1, 0, 1}
                                       : a.size() == 3 ? std::array<size_t, 4>{0, 1, 2, 1}
                                                       : std::array<size_t, 4>{0, 1, 2, 3};
    for (size_t k = 0; k < 4; ++k) look.clip[k] = a[pick[k]];
  }
  for (const Fn& fn : Functions(s.value(QStringLiteral("filter")).toString())) {
    if (fn.name == u"blur" && !fn.args.empty()) look.blur = fn.args[0];
    if (fn.name == u"grayscale" && !fn.args.empty()) look.grey = fn.args[0] <= 1 ? fn.args[0] * 100 : fn.args[0];
  }
  return look;
}
// How far `seen` is from the closest of the looks expected one frame either side of its moment.
double Distance(const Look& a, const Look& b) {
  double d = std::abs(a.opacity - b.opacity) * 100;  // one percent of opacity weighs a pixel
  for (size_t k = 0; k < 6; ++k) d = std::max(d, std::abs(a.matrix[k] - b.matrix[k]) * (k < 4 ? 100 : 1));
  for (size_t k = 0; k < 4; ++k) d = std::max(d, std::abs(a.clip[k] - b.clip[k]));
  d = std::max({d, std::abs(a.blur - b.blur), std::abs(a.grey - b.grey)});
  return d;
}

// One site of the fixture: pages with shapes carrying HtmlIds and trigger items.
struct Fixture {
  claProject project;
  claPage* page = nullptr;
  claPageArea* area = nullptr;

  Fixture(const QString& name, qint64 height) {
    page = claSiteFixtures::AddPage(project, 0, name, name);
    area = claSiteFixtures::AddArea(project, *page, 980, height);
  }
  claPageItem* Object(const QString& htmlId, qint64 left, qint64 top) {
    claPageItem* item = claShapeFixture::Add(project, *area, QStringLiteral("Shape"), left, top, 60, 40);
    item->Dyn().Assign(u"HtmlId", htmlId);
    return item;
  }
  claPageItem* Trigger(const QString& name, qint64 autoStart, const QString& value, qint64 top = 0, bool once = true) {
    claPageItem* item = claShapeFixture::Add(project, *area, QStringLiteral("Animation"), 900, top, 20, 20);
    item->Dyn().Assign(u"AnimationName", name);
    item->Dyn().Assign(u"AutoStart", autoStart);
    item->Dyn().Assign(u"AutoStartOnce", once);
    item->Dyn().Assign(u"Animation", value);
    return item;
  }
  static QString Step(const claPageItem* object, int kind, int start, double delay, const QString& options) {
    return QStringList{QString::number(object ? object->Dyn().GetInt(u"Id") : 0),
                       object ? object->Dyn().GetString(u"HtmlId") : QString(), QString::number(kind),
                       QString::number(start), QString::number(delay), options}
        .join(u'\n');
  }
};

// Builds `fixture` into a served site and opens its page with the recorder.
struct Played {
  PhpTestSite site;
  claBrowserProbe::Result result;
  QJsonObject record;
  QStringList pages;
};

void Play(Fixture& fixture, claBrowserProbe::Options options, Played& out, const QString& path = QString()) {
  QString why;
  const claExportedPages built = claExportPages(fixture.project, out.site.Root());
  out.pages = built.files;
  ASSERT_TRUE(out.site.Start(&why)) << why.toStdString();
  options.preload = QString::fromUtf8(kRecorder);
  options.script = options.script + QStringLiteral("\nreturn window.__animationFinish();");
  options.timeoutMs = 40000;
  static claBrowserProbe probe({QStringLiteral("--autoplay-policy=no-user-gesture-required")});
  const QString file = path.isEmpty() ? QFileInfo(built.files.value(0)).fileName() : path;
  out.result = probe.Open(QUrl(QStringLiteral("http://") + out.site.Host() + u'/' + file), options);
  ASSERT_TRUE(out.result.Ran()) << out.result.failure.toStdString();
  EXPECT_TRUE(out.result.errors.isEmpty()) << out.result.ErrorsText().toStdString();
  out.record = out.result.value.toObject();
}

QList<QJsonObject> Plays(const QJsonObject& record, const QString& id) {
  QList<QJsonObject> out;
  for (const QJsonValue& p : record.value(QStringLiteral("plays")).toArray())
    if (p.toObject().value(QStringLiteral("id")).toString() == id) out << p.toObject();
  return out;
}

// At 25, 50 and 75 % of the play, what the page showed is the curve's look within one frame. A busy
// machine drops frames, so the nearest frame drawn while the object played may lie far from the
// moment; its look is judged at its own time. Only a play no frame was drawn in fails for want of one.
void ExpectFollowsCurve(const QJsonObject& record, const QJsonObject& play, const std::string& what) {
  const double start = play.value(QStringLiteral("start")).toDouble();
  const double duration = play.value(QStringLiteral("duration")).toDouble();
  ASSERT_GT(duration, 0) << what;
  const QString id = play.value(QStringLiteral("id")).toString();
  for (const double at : {0.25, 0.5, 0.75}) {
    const double moment = start + at * duration;
    QJsonObject nearest;
    double best = 1e9;
    for (const QJsonValue& v : record.value(QStringLiteral("samples")).toArray()) {
      const QJsonObject s = v.toObject();
      if (s.value(QStringLiteral("id")).toString() != id) continue;
      const double t = s.value(QStringLiteral("t")).toDouble();
      if (t <= start || t >= start + duration) continue;
      const double d = std::abs(t - moment);
      if (d < best) best = d, nearest = s;
    }
    ASSERT_FALSE(nearest.isEmpty()) << what << " drew no frame while it played";
    const double p = (nearest.value(QStringLiteral("t")).toDouble() - start) / duration;
    const Look seen = Seen(nearest);
    double closest = 1e9;
    for (double shift = -kFrame; shift <= kFrame; shift += kFrame / 4)
      closest = std::min(closest, Distance(seen, Expected(play, p + shift / duration)));
    EXPECT_LT(closest, 1.5) << what << " at " << at << ": " << QJsonDocument(nearest).toJson(QJsonDocument::Compact).toStdString();
  }
}

// The built pages pass the Nu Html Checker.
void ExpectValidPages(const QStringList& pages) {
  const QList<claHtmlChecker::Message> errors = claHtmlChecker::Errors(claHtmlChecker::Check(pages));
  EXPECT_TRUE(errors.isEmpty()) << claHtmlChecker::Text(errors).toStdString();
}

QString Options(std::initializer_list<const char*> pairs) {
  QStringList out;
  for (const char* p : pairs) out << QString::fromUtf8(p);
  return out.join(u'\t');
}
}  // namespace

TEST(AnimationPlaysInChromium, EveryKindOnLoadFollowsItsCurve) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  Fixture f(QStringLiteral("index"), 900);
  struct Kind {
    int kind;
    QString options;
  };
  const Kind kinds[] = {
      {0, Options({"sound", ""})},
      {1, Options({"sound", ""})},
      {2, Options({"sound", "chime.mp3", "duration", "0.8"})},
      {3, Options({"sound", "", "duration", "0.8"})},
      {4, Options({"sound", "", "duration", "0.8", "easing", "linear", "direction", "left", "rotation", "none", "fade", "yes"})},
      {5, Options({"sound", "", "duration", "0.8", "easing", "easeInExpo", "direction", "down", "rotation", "right", "fade", "no"})},
      {6, Options({"sound", "", "duration", "0.8", "easing", "ease", "rotation", "none", "fade", "yes"})},
      {7, Options({"sound", "", "duration", "0.8", "easing", "easeOutExpo", "rotation", "left", "fade", "no"})},
      {8, Options({"sound", "", "duration", "0.8", "easing", "linear", "rotation", "none"})},
      {9, Options({"sound", "", "duration", "0.8", "easing", "easeOutBack", "rotation", "none"})},
      {10, Options({"sound", "", "duration", "0.8", "origin", "left"})},
      {11, Options({"sound", "", "duration", "0.8", "origin", "centerMiddle"})},
      {12, Options({"sound", "", "duration", "0.8", "times", "3"})},
      {13, Options({"sound", "", "duration", "0.8", "times", "2"})},
      {14, Options({"sound", "", "duration", "0.8", "times", "4"})},
      {15, Options({"sound", "", "duration", "0.8", "left", "40", "top", "-10", "degree", "30", "easing", "linear"})},
      {17, Options({"sound", "", "duration", "0.8", "opacity", "40", "scale", "150", "blur", "3", "grayscale", "100"})},
  };
  for (const Kind& k : kinds) {
    claPageItem* object = f.Object(QStringLiteral("o%1").arg(k.kind), 40 + (k.kind % 6) * 140, 60 + (k.kind / 6) * 120);
    f.Trigger(QStringLiteral("kind%1").arg(k.kind), 1,
              QStringLiteral("0\r") + Fixture::Step(object, k.kind, 0, 0.3, k.options));
  }
  // Two steps after each other, a third with the second; a repeating one; one started twice.
  claPageItem* a = f.Object(QStringLiteral("oSeqA"), 40, 500);
  claPageItem* b = f.Object(QStringLiteral("oSeqB"), 180, 500);
  f.Trigger(QStringLiteral("seq"), 1,
            QStringList{QStringLiteral("0"), Fixture::Step(a, 2, 0, 0.1, Options({"sound", "", "duration", "0.5"})),
                        Fixture::Step(a, 15, 0, 0.4, Options({"sound", "", "duration", "0.5", "left", "50", "top", "0", "degree", "0", "easing", "ease"})),
                        Fixture::Step(b, 3, 1, 0.2, Options({"sound", "", "duration", "0.4"}))}
                .join(u'\r'));
  claPageItem* r = f.Object(QStringLiteral("oRepeat"), 320, 500);
  f.Trigger(QStringLiteral("rep"), 1, QStringLiteral("1\r") + Fixture::Step(r, 13, 0, 0, Options({"sound", "", "duration", "0.3", "times", "1"})));
  claPageItem* twice = f.Object(QStringLiteral("oTwice"), 460, 500);
  f.Trigger(QStringLiteral("twice"), 0, QStringLiteral("0\r") + Fixture::Step(twice, 2, 0, 0, Options({"sound", "", "duration", "0.6"})));

  // The second start of "twice" comes while its first play runs; then the script awaits the end of
  // every play (two of the sequence's first object, four of the repeating one) and the sound's
  // fetch, and two more sampled frames that show where the steps left the objects. A second start
  // that had not been ignored would have played by then.
  QStringList ends;
  for (const Kind& k : kinds)
    if (k.kind > 1) ends << QStringLiteral("['o%1', 1]").arg(k.kind);
  ends << QStringLiteral("['oSeqA', 2]") << QStringLiteral("['oSeqB', 1]") << QStringLiteral("['oTwice', 1]");
  claBrowserProbe::Options options;
  options.script = QStringLiteral(
                       "const rec = window.__animationRecord;"
                       "const played = window.__animationPlayed('oTwice');"
                       "animationtwice();"
                       "rec.twiceAgain = (await played).playState;"
                       "animationtwice();"
                       "const sounds = () => performance.getEntriesByType('resource')"
                       "  .filter(function (e) { return /chime/.test(e.name); }).map(function (e) { return {name: e.name, t: e.startTime}; });"
                       "const ends = [%1];"
                       "const open = () => ends.filter(([id, n]) => !window.__animationEnded(id, n)).map(([id]) => id);"
                       "const repeats = () => rec.plays.filter((p) => p.id === 'oRepeat').length;"
                       "await waitFor(() => open().length === 0 && repeats() >= 4 && sounds().length > 0,"
                       "  () => 'every play to end and the sound to load (open: ' + open().join(' ') + '; repeats ' + repeats()"
                       "  + '; sounds ' + sounds().length + ')', 30000);"
                       "await window.__animationFrames(2);"
                       "rec.sounds = sounds();")
                       .arg(ends.join(QStringLiteral(", ")));
  Played played;
  Play(f, options, played);
  const QJsonObject& rec = played.record;
  ASSERT_FALSE(rec.isEmpty());

  for (const Kind& k : kinds) {
    const QString id = QStringLiteral("o%1").arg(k.kind);
    const std::string what = "kind " + std::to_string(k.kind);
    // Just before its step (its delay after the call), an entrance object is hidden and the
    // others show.
    double called = -1;
    for (const QJsonValue& v : rec.value(QStringLiteral("steps")).toArray())
      if (v.toObject().value(QStringLiteral("id")).toString() == id) called = v.toObject().value(QStringLiteral("t")).toDouble();
    QJsonObject before;
    for (const QJsonValue& v : rec.value(QStringLiteral("samples")).toArray())
      if (v.toObject().value(QStringLiteral("id")).toString() == id && v.toObject().value(QStringLiteral("t")).toDouble() < called + 250)
        before = v.toObject();
    const bool entrance = k.kind == 0 || k.kind == 2 || k.kind == 4 || k.kind == 6 || k.kind == 8 || k.kind == 10;
    EXPECT_EQ(before.value(QStringLiteral("visibility")).toString(), entrance ? QStringLiteral("hidden") : QStringLiteral("visible")) << what;
    // The step started (with its delay) and, for kinds that move, followed its curve.
    bool stepped = false;
    for (const QJsonValue& v : rec.value(QStringLiteral("steps")).toArray())
      stepped = stepped || (v.toObject().value(QStringLiteral("id")).toString() == id &&
                            v.toObject().value(QStringLiteral("kind")).toInt() == k.kind &&
                            std::abs(v.toObject().value(QStringLiteral("delay")).toDouble() - 0.3) < 1e-9);
    EXPECT_TRUE(stepped) << what;
    const QList<QJsonObject> plays = Plays(rec, id);
    if (k.kind <= 1) {
      EXPECT_TRUE(plays.isEmpty()) << what;
      continue;
    }
    ASSERT_EQ(plays.size(), 1) << what;
    EXPECT_DOUBLE_EQ(plays[0].value(QStringLiteral("duration")).toDouble(), 800) << what;
    ExpectFollowsCurve(rec, plays[0], what);
  }
  // Where the steps end: shown, hidden, moved by 40 and 10 and turned by 30 degrees.
  QHash<QString, QJsonObject> last;
  for (const QJsonValue& v : rec.value(QStringLiteral("samples")).toArray()) last[v.toObject().value(QStringLiteral("id")).toString()] = v.toObject();
  EXPECT_EQ(last[QStringLiteral("o0")].value(QStringLiteral("visibility")).toString(), QStringLiteral("visible"));
  for (const char* gone : {"o1", "o3", "o5", "o7", "o9", "o11"})
    EXPECT_EQ(last[QString::fromLatin1(gone)].value(QStringLiteral("visibility")).toString(), QStringLiteral("hidden")) << gone;
  const Look moved = Seen(last[QStringLiteral("o15")]);
  EXPECT_NEAR(moved.matrix[4], 40, 0.5);
  EXPECT_NEAR(moved.matrix[5], -10, 0.5);
  EXPECT_NEAR(moved.matrix[1], std::sin(30 * M_PI / 180), 0.01);
  const Look transformed = Seen(last[QStringLiteral("o17")]);
  EXPECT_NEAR(transformed.opacity, 0.4, 0.01);
  EXPECT_NEAR(transformed.blur, 3, 0.01);

  // The sequence: the move starts its delay after the fade ended; the fade out with the move.
  const QList<QJsonObject> seqA = Plays(rec, QStringLiteral("oSeqA")), seqB = Plays(rec, QStringLiteral("oSeqB"));
  ASSERT_EQ(seqA.size(), 2);
  ASSERT_EQ(seqB.size(), 1);
  // The browser reports a finish at its next frame and timers run late on a busy machine (the
  // test suite's parallel run makes them a hundred milliseconds late and more): a step starts no
  // sooner than its delay after the one it follows, and well before a doubled delay would.
  const double fadeEnd = seqA[0].value(QStringLiteral("start")).toDouble() + 500;
  const double moveStart = seqA[1].value(QStringLiteral("start")).toDouble();
  const double withStart = seqB[0].value(QStringLiteral("start")).toDouble();
  EXPECT_GE(moveStart - fadeEnd, 400 - kFrame);
  EXPECT_LE(moveStart - fadeEnd, 400 + 12 * kFrame);
  EXPECT_GE(withStart - fadeEnd, 200 - kFrame);
  EXPECT_LE(withStart - fadeEnd, 200 + 10 * kFrame);
  // Started by the same call, the two differ by their delays alone, give or take the frames a busy
  // machine makes either timer late by; a move chained to the fade out would be 200 ms further off.
  EXPECT_NEAR(moveStart - withStart, 200, 8 * kFrame);
  for (const auto& play : {seqA[0], seqA[1], seqB[0]}) ExpectFollowsCurve(rec, play, "sequence");
  // Repeat restarts; a second start while running is ignored.
  EXPECT_GE(Plays(rec, QStringLiteral("oRepeat")).size(), 4);
  EXPECT_EQ(rec.value(QStringLiteral("twiceAgain")).toString(), QStringLiteral("running")) << "the second start came late";
  EXPECT_EQ(Plays(rec, QStringLiteral("oTwice")).size(), 1);
  // The fade in's sound came from the media folder when the step started, not with the page: on a
  // busy machine the step's first frame, which dates its start, comes up to a few frames late.
  const QJsonArray sounds = rec.value(QStringLiteral("sounds")).toArray();
  ASSERT_EQ(sounds.size(), 1);
  EXPECT_TRUE(sounds[0].toObject().value(QStringLiteral("name")).toString().endsWith(QStringLiteral("/media/chime.mp3")));
  const QList<QJsonObject> fade = Plays(rec, QStringLiteral("o2"));
  EXPECT_NEAR(sounds[0].toObject().value(QStringLiteral("t")).toDouble(), fade[0].value(QStringLiteral("start")).toDouble(), 12 * kFrame);

  SOLVANTO_REQUIRE_CHECKER();
  ExpectValidPages(played.pages);
}

TEST(AnimationPlaysInChromium, ViewScrollMouseAndLinkTriggersStartTheirAnimations) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  Fixture f(QStringLiteral("index"), 3000);
  const QString fade = Options({"sound", "", "duration", "0.3"});
  const auto trigger = [&](const char* name, qint64 autoStart, const char* object, qint64 top, qint64 triggerTop) {
    claPageItem* o = f.Object(QString::fromLatin1(object), 40, top);
    f.Trigger(QString::fromLatin1(name), autoStart, QStringLiteral("0\r") + Fixture::Step(o, 3, 0, 0, fade), triggerTop, true);
    return o;
  };
  trigger("inv", 2, "oInView", 1500, 1500);    // comes into view only after scrolling down
  trigger("outv", 5, "oOutView", 100, 100);    // goes out of view when scrolled down
  trigger("down", 4, "oDown", 300, 300);
  trigger("up", 3, "oUp", 400, 400);
  // Hooks: the mouse over one shape starts "hov", leaving it starts "lv".
  claPageItem* hovered = f.Object(QStringLiteral("oHoverTarget"), 300, 40);
  hovered->Dyn().Assign(u"HasAnimationMouseOver", true);
  hovered->Dyn().Assign(u"AnimationMouseOver", QStringLiteral("HOV"));  // any letter case names it
  hovered->Dyn().Assign(u"HasAnimationMouseOut", true);
  hovered->Dyn().Assign(u"AnimationMouseOut", QStringLiteral("lv"));
  trigger("hov", 0, "oHover", 200, 200);
  // A trigger none of whose steps is on the page has no function; its hook must not fail.
  f.Trigger(QStringLiteral("ghost"), 0, QStringLiteral("0\r999999\ngone\n2\n0\n0\nsound\t"), 450);
  claPageItem* ghostHover = f.Object(QStringLiteral("oGhostHover"), 700, 40);
  ghostHover->Dyn().Assign(u"HasAnimationMouseOver", true);
  ghostHover->Dyn().Assign(u"AnimationMouseOver", QStringLiteral("ghost"));
  trigger("lv", 0, "oLeave", 250, 250);
  // A link shape to "#lnk" on the page starts "lnk" when clicked.
  claPageItem* link = claShapeFixture::Add(f.project, *f.area, QStringLiteral("LinkShape"), 500, 40, 80, 40);
  link->Dyn().Assign(u"HtmlId", QStringLiteral("linkToAnimation"));
  link->Dyn().Assign(u"UseShapeAsLink", true);
  link->Dyn().Assign(u"Link", QStringLiteral("0\t0\t-1\tlnk"));
  trigger("lnk", 0, "oLink", 350, 350);

  claBrowserProbe::Options options;
  // Every play started by the input ended, and two frames sampled after it.
  options.script = QStringLiteral(
      "const ids = ['oInView', 'oOutView', 'oDown', 'oUp', 'oHover', 'oLeave', 'oLink'];"
      "const open = () => ids.filter((id) => !window.__animationEnded(id, 1));"
      "await waitFor(() => open().length === 0, () => 'the plays of the input to end (open: ' + open().join(' ') + ')', 30000);"
      "await window.__animationFrames(2);");
  // Each input once the page has started what the one before it starts.
  const auto started = [](const char* ids) {
    return QStringLiteral("until:[%1].every((id) => window.__animationRecord.plays.some((p) => p.id === id))")
        .arg(QString::fromLatin1(ids));
  };
  options.inputs = {QStringLiteral("move:#oGhostHover"), QStringLiteral("move:#oHoverTarget"), QStringLiteral("leave"),
                    started("'oHover', 'oLeave'"),
                    QStringLiteral("wheel:1400"), started("'oDown', 'oInView', 'oOutView'"), QStringLiteral("wheel:-300"),
                    started("'oUp'"), QStringLiteral("click:#linkToAnimation")};
  Played played;
  Play(f, options, played);
  const QJsonObject& rec = played.record;
  ASSERT_FALSE(rec.isEmpty());
  for (const char* started : {"oInView", "oOutView", "oDown", "oUp", "oHover", "oLeave", "oLink"}) {
    const QList<QJsonObject> plays = Plays(rec, QString::fromLatin1(started));
    ASSERT_EQ(plays.size(), 1) << started;
    ExpectFollowsCurve(rec, plays[0], started);
  }
  // Each started by its own event, in the order the input came.
  const auto startOf = [&](const char* id) { return Plays(rec, QString::fromLatin1(id)).value(0).value(QStringLiteral("start")).toDouble(); };
  EXPECT_LT(startOf("oHover"), startOf("oLeave"));
  EXPECT_LT(startOf("oLeave"), startOf("oDown"))
      << QJsonDocument(rec.value(QStringLiteral("scrolls")).toArray()).toJson(QJsonDocument::Compact).toStdString();
  EXPECT_LT(startOf("oDown"), startOf("oUp"));
  EXPECT_LT(startOf("oUp"), startOf("oLink"));
  // Into and out of view only with the wheel, in the frame the scroll down started its animation.
  EXPECT_LT(startOf("oLeave"), startOf("oInView"));
  EXPECT_LT(startOf("oLeave"), startOf("oOutView"));
  EXPECT_LE(startOf("oDown"), startOf("oInView"));

  SOLVANTO_REQUIRE_CHECKER();
  ExpectValidPages(played.pages);
}

TEST(AnimationPlaysInChromium, ALinkStepOpensItsAddressAndArrivalStartsTheNamedAnimation) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  Fixture f(QStringLiteral("index"), 600);
  claPage* second = claSiteFixtures::AddPage(f.project, 0, QStringLiteral("second"), QStringLiteral("Second"));
  claPageArea* secondArea = claSiteFixtures::AddArea(f.project, *second, 980, 600);
  // The first page: a new window for a custom address, then the same tab to the second page and
  // its animation "arrive" (a link to an animation).
  claPageItem* o = f.Object(QStringLiteral("oFirst"), 40, 40);
  f.Trigger(QStringLiteral("go"), 1,
            QStringList{QStringLiteral("0"), Fixture::Step(o, 3, 0, 0, Options({"sound", "", "duration", "0.2"})),
                        Fixture::Step(nullptr, 16, 0, 0.1, QStringLiteral("3\t1\thttps://example.com/?a='1'&b=</script>")),
                        Fixture::Step(nullptr, 16, 0, 0.1, QStringLiteral("0\t0\t%1\tarrive").arg(second->Dyn().GetInt(u"Id")))}
                .join(u'\r'));
  claPageItem* there = claShapeFixture::Add(f.project, *secondArea, QStringLiteral("Shape"), 40, 40, 60, 40);
  there->Dyn().Assign(u"HtmlId", QStringLiteral("oArrived"));
  claPageItem* t = claShapeFixture::Add(f.project, *secondArea, QStringLiteral("Animation"), 900, 0, 20, 20);
  t->Dyn().Assign(u"AnimationName", QStringLiteral("arrive"));
  t->Dyn().Assign(u"AutoStart", qint64(0));
  t->Dyn().Assign(u"Animation", QString(QStringLiteral("0\r") + Fixture::Step(there, 2, 0, 0, Options({"sound", "", "duration", "0.4"}))));

  claBrowserProbe::Options options;
  // The first page plays and moves on by itself; the script runs in the second once it is there.
  options.scriptWhen = QStringLiteral("location.pathname.endsWith('/second.html') && document.readyState === 'complete'");
  options.script = QStringLiteral(
      "await waitFor(() => window.__animationEnded('oArrived', 1), \"the arrival's play to end\", 30000);"
      "await window.__animationFrames(2);"
      "window.__animationRecord.location = location.pathname + location.hash;");
  Played played;
  Play(f, options, played);
  const QJsonObject& rec = played.record;
  EXPECT_TRUE(rec.value(QStringLiteral("location")).toString().endsWith(QStringLiteral("second.html#arrive")))
      << rec.value(QStringLiteral("location")).toString().toStdString();
  const QJsonArray opened = rec.value(QStringLiteral("opened")).toArray();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].toObject().value(QStringLiteral("url")).toString(), QStringLiteral("https://example.com/?a='1'&b=</script>"));
  EXPECT_EQ(opened[0].toObject().value(QStringLiteral("target")).toString(), QStringLiteral("_blank"));
  const QList<QJsonObject> arrived = Plays(rec, QStringLiteral("oArrived"));
  ASSERT_EQ(arrived.size(), 1);
  ExpectFollowsCurve(rec, arrived[0], "arrival");

  SOLVANTO_REQUIRE_CHECKER();
  ExpectValidPages(played.pages);
}
