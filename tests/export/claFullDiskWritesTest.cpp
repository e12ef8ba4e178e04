// Every writer of a build that meets a full disk throws a claFileSystemException naming its file
// with the system's reason, also when the disk fills halfway through the file: Qt's buffered
// devices keep no reason of such a write, and a copy said "Unknown error" there. The file writer
// hands the exception over whole from its threads.
#include "claBinaryStream.h"
#include "claException.h"
#include "claFileWriter.h"
#include "claHost.h"
#include "claSiteFileSync.h"
#include "claTextFile.h"
#include "support/claSmallDisk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {
const QByteArray kBytes(96 * 1024, 'b');  // larger than the room left
}  // namespace

TEST(FullDiskWrites, AWriterThatMeetsAFullDiskHalfwaySaysThereIsNoSpace) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString source = temp.filePath(QStringLiteral("source.bin"));
  {
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kBytes);
  }
  const QDateTime date(QDate(2021, 3, 4), QTime(5, 6, 7));
  const struct {
    const char* name;
    std::function<void(const QString& file)> write;
  } writers[] = {
      {"a copy", [&](const QString& file) { claHost::CopyFile(source, QFileInfo(file).path(), QFileInfo(file).fileName()); }},
      {"a file written when changed", [&](const QString& file) { claSiteFileSync::WriteWhenChanged(file, kBytes, date); }},
      {"a text file", [&](const QString& file) {
         claTextFile text(file, date, QStringConverter::Utf8);
         text.Write(QString::fromLatin1(kBytes));
         text.Close();
       }},
      {"a text file on the writer's threads", [&](const QString& file) {
         claFileWriter writer(2);
         {
           claTextFile text(file, date, QStringConverter::Utf8, &writer);
           text.Write(QString::fromLatin1(kBytes));
           text.Close();
         }
         writer.Finish();
       }},
      {"a saved stream (a project's save)", [&](const QString& file) {
         QFile out(file);
         if (!out.open(QIODevice::WriteOnly)) throw claFileSystemException::Of(QStringLiteral("Cannot create"), file, errno);
         claBinaryStream stream(&out);
         stream.WriteBytes(kBytes);
         stream.WriteInt32(1);
         stream.Close();
       }},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.name);
    const QString folder = temp.filePath(QStringLiteral("disk"));
    claSmallDisk disk(folder, 256 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why().toStdString();
    ASSERT_TRUE(disk.Fill(32 * 1024));
    const QString file = folder + QStringLiteral("/out.bin");
    try {
      w.write(file);
      ADD_FAILURE() << "the full disk was not told";
    } catch (const claFileSystemException& e) {
      EXPECT_EQ(e.Path().toStdString(), file.toStdString());
      EXPECT_EQ(e.Reason().toStdString(), "No space left on device") << e.Message().toStdString();
      EXPECT_EQ(e.Error(), ENOSPC) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(file)) << e.Message().toStdString();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not told as the file system's refusal: " << e.what();
    }
  }
}
