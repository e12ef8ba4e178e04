/*
 * Checks how the clip package list is chosen from two copies, the program's and the user's, and
 * how a reply from the service replaces it. Each test builds the list on temporary folders, and
 * the file dates written beforehand decide which copy wins. Constructing the list already seeds or
 * updates the user's copy, so the tests read that file straight afterwards. The refresh test adds
 * a stub service and a network manager, and runs the event loop until the refresh reports its end
 * before it looks at signals, list and file.
 */
#include "claClipsPackages.h"

#include "DatedFile.h"
#include "ServiceStub.h"
#include "claWaitFor.h"
#include "claClipsFolders.h"
#include "claUpdateClipsPackages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The date of the program's copy in every test that writes one. User copies are dated around it,
// and the replies of 2020 and 2030 lie on either side of it.
const QDateTime kProgramDate(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);

// A missing or unreadable file reads as empty, so a comparison with a real list fails instead of
// crashing.
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An index past the end gives an empty string, because QJsonArray::at then returns an undefined
// value.
QString ShortName(const claClipsPackages& list, qsizetype n) {
  return list.Packages().at(n).toObject().value(QStringLiteral("shortName")).toString();
}

}  // namespace

// The program's own list names the sample package the build ships.
TEST(claClipsPackages, TheShippedListNamesTheSamplePackage) {
  QTemporaryDir pref, packages;
  const claClipsPackages list(QStringLiteral(SOLVANTO_DATA_FOLDER), pref.path(), nullptr, QString());
  ASSERT_FALSE(list.Packages().isEmpty());
  // The package is the folder above "Clips". The category expected below, "Sample", is shorter
  // than that folder's name, so it cannot be the bare name taken over.
  const QString clips = packages.filePath(QStringLiteral("Trevalux Sample Clips/Clips"));
  ASSERT_TRUE(QDir().mkpath(clips));
  claClipsFolders folders(list.Packages());
  folders.AddClipsFolder(clips);
  ASSERT_EQ(folders.ClipsCategory().size(), 1);
  EXPECT_EQ(folders.ClipsCategory()[0], QStringLiteral("Sample"));
}

// The user's copy is seeded and updated from the program's copy by date, and keeps that date.
TEST(claClipsPackages, TheUserCopyIsBroughtUpToTheProgramsCopy) {
  const QByteArray program = R"([{"appSeach": "Trevalux Star", "shortName": "Program"}])";
  const QByteArray users = R"([{"appSeach": "Trevalux Star", "shortName": "User"}])";
  struct Case {
    const char* name;
    bool userCopy;
    QDateTime userDate;
    const char* shortName;
  } cases[] = {
      {"first start", false, {}, "Program"},
      {"a program update", true, kProgramDate.addDays(-1), "Program"},
      {"written by an earlier refresh", true, kProgramDate.addDays(1), "User"},
      {"of the same date", true, kProgramDate, "User"},
  };
  for (const Case& c : cases) {
    QTemporaryDir data, pref;
    WriteDated(data.filePath(QStringLiteral("clipsPackages.json")), program, kProgramDate);
    const QString user = pref.filePath(QStringLiteral("clipsPackages.json"));
    // With the program's copy of 1 January 2024, a user copy of 31 December 2023 is overwritten,
    // while one of 2 January 2024 or of the very same date stays.
    if (c.userCopy) WriteDated(user, users, c.userDate);
    const claClipsPackages list(data.path(), pref.path(), nullptr, QString());
    ASSERT_EQ(list.Packages().size(), 1) << c.name;
    EXPECT_EQ(ShortName(list, 0), QString::fromLatin1(c.shortName)) << c.name;
    // The QByteArray makes this a comparison of the characters; two bare C strings would be
    // compared by address.
    EXPECT_EQ(Read(user), QByteArray(c.shortName) == "User" ? users : program) << c.name;
    if (!c.userCopy) EXPECT_EQ(QFileInfo(user).lastModified().toUTC(), kProgramDate) << c.name;
  }
  // Without either copy the list is empty, and start-up goes on.
  QTemporaryDir data, pref;
  EXPECT_TRUE(claClipsPackages(data.path(), pref.path(), nullptr, QString()).Packages().isEmpty());
}

// A user copy cut short by a crash must not leave the clips unnamed.
TEST(claClipsPackages, ADamagedUserCopyGivesTheProgramsCopy) {
  QTemporaryDir data, pref;
  WriteDated(data.filePath(QStringLiteral("clipsPackages.json")), R"([{"appSeach": "Trevalux Star", "shortName": "Stars"}])",
        kProgramDate);
  const QString user = pref.filePath(QStringLiteral("clipsPackages.json"));
  // Three kinds of damage: JSON that breaks off, valid JSON that is an object and not an array,
  // and an empty file.
  for (const QByteArray& damaged : {QByteArray(R"([{"appSeach": "Trev)"), QByteArray(R"({"not": "a list"})"), QByteArray()}) {
    // Newer than the program's copy, so it is not replaced at start.
    WriteDated(user, damaged, QDateTime::currentDateTimeUtc().addDays(1));
    const claClipsPackages list(data.path(), pref.path(), nullptr, QString());
    ASSERT_EQ(list.Packages().size(), 1) << damaged.toStdString();
    EXPECT_EQ(ShortName(list, 0), QStringLiteral("Stars"));
  }
}

// The list object sends its refresh once; a newer reply is stored and loaded into it, an unusable
// one changes nothing, and one no newer than the copy raises neither signal.
TEST(claClipsPackages, ItsRefreshReloadsTheListOnlyWithANewerWholeReply) {
  // The two numbers are how often each signal is expected. An older list expects 0 and 0, while a
  // reply of 2030 without packages, or one sent with status 503, expects one error although its
  // date is newer.
  struct Case {
    const char* name;
    int status;
    QByteArray body;
    int updated;
    int errors;
    const char* shortName;
  } cases[] = {
      {"a newer list", 200,
       R"({"modified": "2030-05-01 10:00:00.+02:00", "packages": [{"appSeach": "Star", "shortName": "New"}, {"appSeach": "Sea", "shortName": "Sea"}]})",
       1, 0, "New"},
      {"an older list", 200, R"({"modified": "2020-05-01 10:00:00", "packages": [{"appSeach": "Star", "shortName": "New"}]})", 0,
       0, "Program"},
      {"no packages", 200, R"({"modified": "2030-05-01 10:00:00"})", 0, 1, "Program"},
      {"no JSON", 200, "<html>login</html>", 0, 1, "Program"},
      {"an error status", 503, R"({"modified": "2030-05-01 10:00:00", "packages": []})", 0, 1, "Program"},
  };
  for (const Case& c : cases) {
    QTemporaryDir data, pref;
    const QByteArray program = R"([{"appSeach": "Star", "shortName": "Program"}])";
    WriteDated(data.filePath(QStringLiteral("clipsPackages.json")), program, kProgramDate);
    ServiceStub service;
    service.status = c.status;
    service.body = c.body;
    // Declared before the list, as the stub is, so that both outlive it: locals are destroyed in
    // reverse order.
    QNetworkAccessManager network;
    claClipsPackages list(data.path(), pref.path(), &network, service.Address());
    ASSERT_NE(list.UpdateClipsPackages(), nullptr);
    EXPECT_EQ(list.UpdateClipsPackages()->Parent(), &list);
    // The spies can be attached after the constructor has sent the request, because the reply is
    // handled only once the event loop runs, in the wait below.
    QSignalSpy updated(list.UpdateClipsPackages(), &claUpdateClipsPackages::Updated);
    QSignalSpy errors(list.UpdateClipsPackages(), &claUpdateClipsPackages::JsonError);
    QSignalSpy ended(list.UpdateClipsPackages(), &claUpdateClipsPackages::Ended);
    // The request went out before the list was loaded; the reply meets the loaded list.
    EXPECT_EQ(ShortName(list, 0), QStringLiteral("Program")) << c.name;
    // Waits for the end of the refresh and not for Updated or JsonError, since an older list
    // raises neither and the wait would run out.
    ASSERT_TRUE(WaitFor([&] { return !ended.isEmpty(); }, kEventTurn, "the refresh to end")) << c.name;
    EXPECT_EQ(updated.size(), c.updated) << c.name;
    EXPECT_EQ(errors.size(), c.errors) << c.name;
    // Comparing the whole list of paths also proves that the request was sent exactly once.
    EXPECT_EQ(service.paths, QList<QByteArray>{"/clipsStore/?version=2"}) << c.name;
    EXPECT_EQ(ShortName(list, 0), QString::fromLatin1(c.shortName)) << c.name;
    if (c.updated) {
      // The reply replaces the list and is not merged into it: one entry named "Program" becomes
      // the two entries "New" and "Sea".
      EXPECT_EQ(list.Packages().size(), 2);
      EXPECT_TRUE(Read(list.UserFile()).contains("\"Sea\""));
    } else {
      // The user's file must still hold, byte for byte, what the constructor seeded from the
      // program's copy.
      EXPECT_EQ(Read(list.UserFile()), program) << c.name;
    }
  }
}
