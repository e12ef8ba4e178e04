/*
 * Checks how a fetched list of packages is read, judged and stored. The first two tests call the
 * date reading and the judgement directly, without network or file; the third runs whole refreshes
 * against a stub service and a copy on disk. That last test is one sequence: its steps build on
 * the copy and the signal counts left by the steps before, so their order matters.
 */
#include "claUpdateClipsPackages.h"

#include "ServiceStub.h"
#include "claWaitFor.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The date is 08:00 in UTC, which the tests below expect. The key "other" is not needed for
// acceptance; it is there to show that the stored copy keeps it.
const QByteArray kGood = R"({"modified": "2030-05-01 10:00:00.+02:00 CEST", "packages": [{"appSeach": "Trevalux Sea", "shortName": "Sea", "other": 1}]})";

}  // namespace

TEST(claUpdateClipsPackages, ParsesTheRepliesDateAsUtc) {
  EXPECT_EQ(claUpdateClipsPackages::ParseModified(QStringLiteral("2030-05-01 10:00:00.+02:00 CEST")),
            QDateTime(QDate(2030, 5, 1), QTime(8, 0), Qt::UTC));
  // Without an offset the time is taken as UTC already, not as the local time of the machine.
  EXPECT_EQ(claUpdateClipsPackages::ParseModified(QStringLiteral("2030-05-01 10:00:00")),
            QDateTime(QDate(2030, 5, 1), QTime(10, 0), Qt::UTC));
  EXPECT_EQ(claUpdateClipsPackages::ParseModified(QStringLiteral("2030-05-01 10:00:00.-5:30")),
            QDateTime(QDate(2030, 5, 1), QTime(15, 0), Qt::UTC));
  // Text that is no date gives an invalid value instead of some default moment, which could pass
  // for a real date when compared.
  EXPECT_FALSE(claUpdateClipsPackages::ParseModified(QStringLiteral("yesterday")).isValid());
  EXPECT_FALSE(claUpdateClipsPackages::ParseModified(QString()).isValid());
}

TEST(claUpdateClipsPackages, OnlyAWholeNewerListOfPackagesIsAccepted) {
  const QDateTime older(QDate(2029, 1, 1), QTime(0, 0), Qt::UTC);
  const QDateTime newer(QDate(2031, 1, 1), QTime(0, 0), Qt::UTC);
  // The rows with broken packages carry a date newer than `older`, so their refusal can only come
  // from the packages. Equal moments count as not newer: 10:00 at +02:00 is 08:00 UTC.
  struct Case {
    const char* name;
    int status;
    QByteArray body;
    // The date of the copy at hand; an invalid one stands for having no copy.
    QDateTime current;
    bool accepted;
  } cases[] = {
      {"a newer list", 200, kGood, older, true},
      {"no copy yet", 200, kGood, QDateTime(), true},
      {"the copy is newer", 200, kGood, newer, false},
      {"the same moment in another zone", 200, kGood, QDateTime(QDate(2030, 5, 1), QTime(8, 0), Qt::UTC), false},
      {"an error page", 500, kGood, older, false},
      {"a proxy's page", 200, "<html>login</html>", older, false},
      {"packages not a list", 200, R"({"modified": "2030-05-01 10:00:00", "packages": {}})", older, false},
      {"a package without name", 200, R"({"modified": "2030-05-01 10:00:00", "packages": [{"appSeach": "x"}]})", older, false},
      {"a package of numbers", 200, R"({"modified": "2030-05-01 10:00:00", "packages": [{"appSeach": 1, "shortName": 2}]})", older, false},
      {"a package that is no object", 200, R"({"modified": "2030-05-01 10:00:00", "packages": ["x"]})", older, false},
      {"no date", 200, R"({"packages": []})", older, false},
  };
  for (const Case& c : cases) {
    const claUpdateClipsPackages::Answer a = claUpdateClipsPackages::Judge(c.status, c.body, c.current);
    EXPECT_EQ(a.accepted, c.accepted) << c.name << ": " << a.why.toStdString();
    // A reason is due even when the list is merely not newer, a case in which a refresh reports no
    // error.
    if (!a.accepted) EXPECT_FALSE(a.why.isEmpty()) << c.name;
  }
}

TEST(claUpdateClipsPackages, ARefreshReplacesTheCopyOnlyWithAnAcceptedAnswer) {
  QTemporaryDir pref;
  ASSERT_TRUE(pref.isValid());
  const QString copy = pref.filePath(QStringLiteral("clipsPackages.json"));
  const QByteArray before = R"([{"appSeach": "Trevalux Old", "shortName": "Old"}])";
  {
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(before);
    // The time can be set only while the file is open; the block then closes it before a refresh
    // works on the same path.
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2029, 1, 1), QTime(0, 0), Qt::UTC), QFileDevice::FileModificationTime));
  }
  ServiceStub service;
  // Declared before the updater, which holds a pointer to it, and so destroyed after it.
  QNetworkAccessManager network;
  claUpdateClipsPackages update(&network);
  QSignalSpy updated(&update, &claUpdateClipsPackages::Updated);
  QSignalSpy errors(&update, &claUpdateClipsPackages::JsonError);
  // Gives the later steps something to wait for when a refresh brings neither of the other two
  // signals.
  QSignalSpy ended(&update, &claUpdateClipsPackages::Ended);

  // Reads from disk at each call. A copy that has vanished reads as empty and so differs from
  // `before`.
  auto read = [&] {
    QFile f(copy);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  // Refused answers leave the copy as it was.
  for (int status : {404, 200}) {
    service.status = status;
    // Each round spoils one thing only: 404 comes with a good body, 200 with a body that is no
    // JSON.
    service.body = status == 200 ? QByteArray("not json") : kGood;
    update.Refresh(service.Address(), copy);
    ASSERT_TRUE(errors.wait(10000));
    // Taking the entry out empties the spy again, so that the count of 0 errors checked after the
    // good answer holds.
    EXPECT_FALSE(errors.takeLast()[0].toString().isEmpty());
    EXPECT_EQ(read(), before);
  }
  EXPECT_EQ(service.path, QByteArray("/clipsStore/?version=2"));
  EXPECT_EQ(updated.size(), 0);

  service.status = 200;
  service.body = kGood;
  update.Refresh(service.Address(), copy);
  ASSERT_TRUE(updated.wait(10000));
  EXPECT_EQ(errors.size(), 0);
  EXPECT_TRUE(read().contains("Trevalux Sea"));
  EXPECT_TRUE(read().contains("\"other\""));
  // The file carries the list's own date, not the time of the download.
  EXPECT_EQ(QFileInfo(copy).lastModified().toUTC(), QDateTime(QDate(2030, 5, 1), QTime(8, 0), Qt::UTC));

  // The same answer again is no newer than the copy now: neither signal comes.
  const qsizetype asked = service.paths.size();
  qsizetype refreshes = ended.size();
  update.Refresh(service.Address(), copy);
  ASSERT_TRUE(WaitFor([&] { return ended.size() > refreshes; }, kEventTurn, "the refresh to end"));
  // Shows that the service really was asked, so the missing signals come from the judgement and
  // not from a skipped request.
  EXPECT_GT(service.paths.size(), asked);
  EXPECT_EQ(updated.size(), 1);
  EXPECT_EQ(errors.size(), 0);

  // No answer at all (nothing listens) is no reply: neither signal, the copy stays.
  const QByteArray stored = read();
  refreshes = ended.size();
  update.Refresh(QStringLiteral("http://127.0.0.1:1"), copy);
  ASSERT_TRUE(WaitFor([&] { return ended.size() > refreshes; }, kEventTurn, "the refresh without an answer to end"));
  EXPECT_EQ(updated.size(), 1);
  EXPECT_EQ(errors.size(), 0);
  EXPECT_EQ(read(), stored);
}
