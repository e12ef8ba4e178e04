// A shared design is a file of somebody else's: every number, date and colour of every store in it
// holding text must not put that text into any page, style sheet or script of a site built on it.
#include "Multilingual.h"
#include "claHostileValues.h"
#include "claCreateWebsite.h"
#include "claPerformProgress.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claSiteBuild.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ValueKindsOfDesigns, TextInEveryNumberAndColourOfADesignNeverReachesTheSite) {
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const QDir designs(QStringLiteral(SOLVANTO_DESIGNS_FOLDER));
  const QStringList files = designs.entryList({QStringLiteral("*.svd")}, QDir::Files, QDir::Name);
  ASSERT_GE(files.size(), 3);
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    QFile file(designs.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    claProjectFile::ReadResult read = claProjectFile::Read(file, true, name);
    ASSERT_TRUE(read.project) << read.error.toStdString();
    ASSERT_GT(claHostileValues::Poison(*read.project), 1000);
    QTemporaryDir out;
    claPerformProgress progress;
    ASSERT_TRUE(claSiteBuild(*read.project,
                             {.folder = out.path(), .kind = BuildKind::Export, .websiteName = QStringLiteral("Site")},
                             &progress)
                    .Run()
                    .website);
    ASSERT_TRUE(QFile::exists(out.filePath(QStringLiteral("index.html"))) ||
                QFile::exists(out.filePath(QStringLiteral("index.php"))));
    EXPECT_EQ(claHostileValues::FilesWithMarks(out.path()).join(u'\n').toStdString(), "");
  }
}
