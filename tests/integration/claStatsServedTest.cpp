// Visitor statistics of an exported site served by PHP's own web server: pages opened in a browser
// are counted, the viewer shows the counts and passes the HTML checker, visitor data shows as text,
// visits that come at the same time are all counted, and a damaged record is kept aside.
#include "PhpTestSite.h"

#include "claBrowserProbe.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claHtmlChecker.h"
#include "claPage.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claTestTools.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Fixtures = claSiteFixtures;

const QByteArray kViewer = "/support/stats/index.php";
const QByteArray kCounter = "/support/stats/count.php";

// A site of three pages (one in a folder) with statistics on, exported as the site build does and
// served; `workers` PHP processes answer at the same time.
struct StatsSite {
  PhpTestSite site;
  QStringList pages;  // addresses from the root: "/index.html", ...

  static std::unique_ptr<StatsSite> Make(int workers = 1) {
    auto s = std::make_unique<StatsSite>();
    claProject project;
    claPage* home = Fixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"), true);
    Fixtures::AddPage(project, home->Dyn().GetInt(u"Id"), QStringLiteral("about"), QStringLiteral("About"));
    claPage* docs = Fixtures::AddPage(project, home->Dyn().GetInt(u"Id"), QStringLiteral("docs"), QStringLiteral("Docs"), true);
    Fixtures::AddPage(project, docs->Dyn().GetInt(u"Id"), QStringLiteral("guide"), QStringLiteral("Guide"));
    project.Dyn().Assign(u"IncludeStats", true);
    project.Dyn().Assign(u"StatsStringToday", QByteArray("Heute <b>&"));
    const claExportedPages out = claExportPages(project, s->site.Root());
    project.ExportStats(nullptr, *out.website, false);
    for (const QString& file : out.files) {
      const QString page = QDir(s->site.Root()).relativeFilePath(file);
      if (page.endsWith(u".html")) s->pages << u'/' + page;
    }
    for (const char* script : {"index.php", "functions.php", "count.php"})
      EXPECT_EQ(s->site.LintErrors(QStringLiteral("support/stats/") + QLatin1String(script)), QString()) << script;
    if (workers > 1) qputenv("PHP_CLI_SERVER_WORKERS", QByteArray::number(workers));
    QString why;
    const bool started = s->site.Start(&why);
    qunsetenv("PHP_CLI_SERVER_WORKERS");
    if (!started) {
      ADD_FAILURE() << why.toStdString();
      return nullptr;
    }
    return s;
  }

  QByteArray Viewer(const PhpTestSite::Headers& headers = {}) const {
    const PhpTestSite::Response r = site.Request("GET", kViewer, headers);
    EXPECT_EQ(r.status, 200);
    return r.body;
  }

  // The number a card of the viewer shows ("Today", "ThisMonth", "ThisYear", "Total").
  static std::string Card(const QByteArray& viewer, const char* card) {
    const QRegularExpression re(QStringLiteral("id=\"solvantoStats%1\">([^<]*)<").arg(QLatin1String(card)));
    return re.match(QString::fromUtf8(viewer)).captured(1).toStdString();
  }

  // Waits until the viewer's total reaches `count` (the browser sends visits after a page loaded).
  QByteArray ViewerWithTotal(int count) const {
    // Long enough for a machine four times slower than a quiet one.
    QElapsedTimer timer;
    timer.start();
    QByteArray viewer = Viewer();
    while (Card(viewer, "Total") != std::to_string(count) && timer.elapsed() < 40000) {
      QThread::msleep(100);
      viewer = Viewer();
    }
    return viewer;
  }

  PhpTestSite::Response Visit(const QByteArray& page) const {
    return site.Request("POST", kCounter, {}, "page=" + QUrl::toPercentEncoding(QString::fromUtf8(page)));
  }
};

TEST(StatsServed, PagesOpenedInABrowserAreCountedAndTheViewerShowsThemAsValidHtml) {
  SOLVANTO_REQUIRE_PHP();
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_CHECKER();
  auto s = StatsSite::Make();
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->pages.contains(QStringLiteral("/docs/guide.html"))) << s->pages.join(u' ').toStdString();

  claBrowserProbe browser;
  claBrowserProbe::Options options;
  const QStringList opened = {"/index.html", "/docs/guide.html", "/index.html", "/about.html", "/index.html"};
  for (const QString& page : opened) {
    const claBrowserProbe::Result r = browser.Open(QUrl(QStringLiteral("http://") + s->site.Host() + page), options);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    EXPECT_TRUE(r.errors.isEmpty()) << page.toStdString() << "\n" << r.ErrorsText().toStdString();
  }
  const QByteArray viewer = s->ViewerWithTotal(int(opened.size()));
  for (const char* card : {"Today", "ThisMonth", "ThisYear", "Total"})
    EXPECT_EQ(StatsSite::Card(viewer, card), "5") << card;
  EXPECT_TRUE(viewer.contains("<h2>Heute &lt;b&gt;&amp;</h2>"));
  EXPECT_TRUE(viewer.contains("<td class=\"solvantoStatsPage\">/index.html</td><td class=\"solvantoStatsNumber\">3</td>"));
  EXPECT_TRUE(viewer.contains("<td class=\"solvantoStatsPage\">/docs/guide.html</td><td class=\"solvantoStatsNumber\">1</td>"));

  // The viewer in the browser: it loads cleanly and counts no visit of its own.
  options.script = QStringLiteral("return document.getElementById('solvantoStatsTotal').textContent;");
  const claBrowserProbe::Result shown =
      browser.Open(QUrl(QStringLiteral("http://") + s->site.Host() + QString::fromUtf8(kViewer)), options);
  ASSERT_TRUE(shown.Ran()) << shown.failure.toStdString();
  EXPECT_TRUE(shown.errors.isEmpty()) << shown.ErrorsText().toStdString();
  EXPECT_EQ(shown.value.toString(), "5");

  // What a visitor sends is shown as text: a page address, and the host name the request names.
  EXPECT_EQ(s->Visit("/<img src=x onerror=alert(1)>.html").status, 204);
  const QByteArray hostile = s->Viewer({{"Host", "<script>x()</script>"}});
  EXPECT_FALSE(hostile.contains("<img src=x"));
  EXPECT_FALSE(hostile.contains("<script>x()"));
  EXPECT_TRUE(hostile.contains("&lt;img src=x onerror=alert(1)&gt;.html"));
  EXPECT_TRUE(hostile.contains("&lt;script&gt;x()&lt;/script&gt;"));
  EXPECT_EQ(StatsSite::Card(hostile, "Total"), "6");

  // The checker reads files: the viewer as the server answered it.
  const QString copy = s->site.Temp() + QStringLiteral("/viewer.html");
  QFile file(copy);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(hostile);
  file.close();
  // The three start-up pictures of home-screen web apps are chosen by the device's size, as the
  // phones that show them read it; the checker calls that media feature deprecated. Those three
  // lines are meant as they are; anything else is an error.
  QList<claHtmlChecker::Message> errors;
  int startupPictures = 0;
  for (const claHtmlChecker::Message& m : claHtmlChecker::Errors(claHtmlChecker::Check({copy}))) {
    if (m.text.contains(QStringLiteral("Deprecated media feature \u201Cdevice-width\u201D")) &&
        m.text.contains(QStringLiteral("element \u201Clink\u201D")))
      ++startupPictures;
    else
      errors << m;
  }
  EXPECT_TRUE(errors.isEmpty()) << claHtmlChecker::Text(errors).toStdString();
  EXPECT_LE(startupPictures, 3);

  s->site.Stop();
  EXPECT_EQ(s->site.ErrorLog(), QString());
}

TEST(StatsServed, VisitsAtTheSameTimeAreAllCountedAndADamagedRecordIsSetAside) {
  SOLVANTO_REQUIRE_PHP();
  auto s = StatsSite::Make(4);
  ASSERT_TRUE(s);

  // Requests that are not visits count nothing.
  EXPECT_EQ(s->site.Request("GET", kCounter + "?page=/index.html").status, 405);
  EXPECT_EQ(s->Visit("").status, 204);  // no address: counted for the start page
  EXPECT_EQ(StatsSite::Card(s->Viewer(), "Total"), "1");

  // Forty visits sent at once, over four server processes.
  constexpr int kVisits = 40;
  std::vector<std::unique_ptr<QTcpSocket>> sockets;
  const QByteArray body = "page=%2Fabout.html";
  for (int i = 0; i < kVisits; ++i) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, quint16(s->site.Host().section(u':', 1).toUInt()));
    ASSERT_TRUE(socket->waitForConnected(claScaled(kEventTurn)));
    socket->write("POST " + kCounter + " HTTP/1.0\r\nHost: " + s->site.Host().toUtf8() +
                  "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket->flush();
    sockets.push_back(std::move(socket));
  }
  int counted = 0;
  for (auto& socket : sockets) {
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (socket->state() != QAbstractSocket::UnconnectedState && timer.elapsed() < claScaled(kEventTurn)) {
      socket->waitForReadyRead(200);
      answer += socket->readAll();
    }
    answer += socket->readAll();
    if (answer.startsWith("HTTP/1.0 204") || answer.startsWith("HTTP/1.1 204")) ++counted;
  }
  EXPECT_EQ(counted, kVisits);
  const QByteArray viewer = s->Viewer();
  EXPECT_EQ(StatsSite::Card(viewer, "Total"), "41");
  EXPECT_EQ(StatsSite::Card(viewer, "Today"), "41");
  EXPECT_TRUE(viewer.contains("<td class=\"solvantoStatsPage\">/about.html</td><td class=\"solvantoStatsNumber\">40</td>"));

  // A record that cannot be read is shown as no number, never as zero; the next visit keeps it
  // under a dated name and counts from one, so the counter does not stay broken.
  const QString saved = s->site.Root() + QStringLiteral("/support/saved");
  const QByteArray bytes = "<?php exit; ?>\n{\"total\":12";
  QFile damaged(saved + QStringLiteral("/stats_visits.php"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write(bytes);
  damaged.close();
  EXPECT_EQ(StatsSite::Card(s->Viewer(), "Total"), "&ndash;");
  EXPECT_EQ(s->Visit("/index.html").status, 204);
  EXPECT_EQ(StatsSite::Card(s->Viewer(), "Total"), "1");
  const QStringList aside = QDir(saved).entryList({QStringLiteral("stats_visits-damaged-*.txt")}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  QFile kept(saved + u'/' + aside[0]);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), bytes);
  s->site.Stop();
  EXPECT_TRUE(s->site.ErrorLog().contains(QStringLiteral("damaged"))) << s->site.ErrorLog().toStdString();
}

}  // namespace
