#include "MediaTestSupport.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claProject.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <thread>
#include <vector>

namespace {
const QByteArray kSvg =
    "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\">"
    "<rect width=\"100\" height=\"50\" fill=\"blue\"/></svg>";

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST_F(MediaTest, BitmapIsDecodedOnceAndSharedUntilResetMemory) {
  claMedia m(nullptr);
  const qint64 key = AddEntry(m, QStringLiteral("a.png"), Encode(Picture(30, 20), "png"));
  const qint64 before = claMedia::PictureDecodings();
  const QImage first = m.GetPicture(key, 0, 0);
  const QImage second = m.GetPicture(key, 300, 300);
  EXPECT_EQ(claMedia::PictureDecodings() - before, 1);
  EXPECT_EQ(first.size(), QSize(30, 20));
  EXPECT_EQ(first.cacheKey(), second.cacheKey());  // the same picture, not a copy
  m.ResetMemory();
  const QImage third = m.GetPicture(key, 0, 0);
  EXPECT_EQ(claMedia::PictureDecodings() - before, 2);
  EXPECT_NE(third.cacheKey(), first.cacheKey());
}

TEST_F(MediaTest, SvgIsRasterisedPerBoxAndKeptWhileTheBoxStays) {
  claMedia m(nullptr);
  const qint64 key = AddEntry(m, QStringLiteral("shape.svg"), kSvg);
  const qint64 start = claMedia::PictureDecodings();
  auto decodes = [&] { return claMedia::PictureDecodings() - start; };
  EXPECT_EQ(m.GetPicture(key, 200, 100).size(), QSize(200, 100));
  EXPECT_EQ(m.GetPicture(key, 200, 100).size(), QSize(200, 100));
  EXPECT_EQ(decodes(), 1);
  EXPECT_EQ(m.GetPicture(key, 300, 150).size(), QSize(300, 150));
  EXPECT_EQ(decodes(), 2);
  EXPECT_EQ(m.GetPicture(key, 0, 0).size(), QSize(200, 100));  // declared size doubled
  EXPECT_EQ(decodes(), 3);
  // A box of other proportions: the raster fits inside, and repeated requests reuse it.
  EXPECT_EQ(m.GetPicture(key, 200, 200).size(), QSize(200, 100));
  EXPECT_EQ(m.GetPicture(key, 200, 200).size(), QSize(200, 100));
  EXPECT_EQ(decodes(), 4);
}

TEST_F(MediaTest, MissingAndUndecodableEntriesGiveTheDamagedIcon) {
  claMedia m(nullptr);
  EXPECT_TRUE(m.GetPicture(0, 0, 0).isNull());
  EXPECT_TRUE(m.GetPicture(-2, 0, 0).isNull());
  const QImage icon = claMedia::DamagedFileIcon();
  EXPECT_FALSE(icon.isNull());
  EXPECT_EQ(m.GetPicture(9, 0, 0).cacheKey(), icon.cacheKey());
  const qint64 pdf = AddEntry(m, QStringLiteral("doc.pdf"), "%PDF-1.4 not a picture");
  const qint64 before = claMedia::PictureDecodings();
  EXPECT_EQ(m.GetPicture(pdf, 0, 0).cacheKey(), icon.cacheKey());
  EXPECT_EQ(m.GetPicture(pdf, 0, 0).cacheKey(), icon.cacheKey());
  // The same bytes fail the same way: the failure is remembered with its reason, so a repaint
  // decodes nothing; new bytes under the key are decoded anew.
  EXPECT_EQ(claMedia::PictureDecodings() - before, 1);
  EXPECT_FALSE(m.PictureDecodeError(pdf).isEmpty());
  m.StoreEntryAt(pdf, Encode(Picture(4, 3), "png"), m.MetaData(pdf)->Duplicate(nullptr));
  EXPECT_EQ(m.GetPicture(pdf, 0, 0).size(), QSize(4, 3));
  EXPECT_TRUE(m.PictureDecodeError(pdf).isEmpty());
}

TEST_F(MediaTest, ExportWritesOncePerBuildWithTheEntrysDates) {
  claMedia m(nullptr);
  const qint64 key = AddEntry(m, QStringLiteral("photo.jpg"), "JPEGBYTES");
  m.MetaData(key)->Assign(u"CreationDate", claDate{1500000000.0});
  claProject buildProject;
  claCreateWebsite build(&buildProject, Folder(), BuildKind::Export);
  const QString folder = build.GetMediaFolder();
  // A stale file of that name from an earlier export is replaced.
  WriteFile(QStringLiteral("media/photo.jpg"), "OLD");
  const QString path = m.ExportMedia(folder, key, &build);
  EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("photo.jpg"));
  EXPECT_EQ(ReadAll(path), QByteArray("JPEGBYTES"));
  EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), 1500000000);
  // The second use in the same build does not write again.
  WriteFile(QStringLiteral("media/photo.jpg"), "TOUCHED");
  EXPECT_EQ(m.ExportMedia(folder, key, &build), path);
  EXPECT_EQ(ReadAll(path), QByteArray("TOUCHED"));
  EXPECT_TRUE(m.ExportMedia(folder, 77, &build).isEmpty());
  EXPECT_TRUE(build.Errors().isEmpty());
}

TEST_F(MediaTest, ExportReportsFailuresAndUnsafeNamesToTheBuild) {
  claMedia m(nullptr);
  const qint64 evil = AddEntry(m, QStringLiteral("x.php"), "evil");
  m.MetaData(evil)->Assign(u"Name", QStringLiteral("../escape.php"));  // set behind the library's back
  claProject buildProject;
  claCreateWebsite build(&buildProject, Folder(), BuildKind::Export);
  const QString folder = build.GetMediaFolder();
  EXPECT_TRUE(m.ExportMedia(folder, evil, &build).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("/escape.php")));
  EXPECT_EQ(build.Errors().size(), 1);

  // A folder that is a file cannot take the media file.
  const qint64 ok = AddEntry(m, QStringLiteral("ok.bin"), "fine");
  const QString notAFolder = WriteFile(QStringLiteral("plain"), "file");
  m.ExportMedia(notAFolder, ok, &build);
  EXPECT_EQ(build.Errors().size(), 2);
}

// Pages on several threads show the same media entry: one of them writes it, each links the
// whole file, and a file that cannot be written is told to the user once, not once a page.
TEST_F(MediaTest, AnEntryExportedFromSeveralThreadsIsWrittenOnceAndAFailureReportedOnce) {
  claMedia m(nullptr);
  const QByteArray bytes(512 * 1024, 'm');
  const qint64 big = AddEntry(m, QStringLiteral("big.bin"), bytes);
  claProject buildProject;
  claCreateWebsite build(&buildProject, Folder(), BuildKind::Export);
  const QString folder = build.GetMediaFolder();
  const QString notAFolder = WriteFile(QStringLiteral("plain"), "file");
  std::atomic<int> whole{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int page = 0; page < 5; ++page) {
        const QString path = m.ExportMedia(folder, big, &build);
        if (QFileInfo(path).size() == bytes.size()) ++whole;
        m.ExportMedia(notAFolder, big, &build);
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(whole.load(), 40);
  EXPECT_EQ(build.Errors().size(), 1) << build.Errors().join(u'\n').toStdString();
  EXPECT_FALSE(build.WrittenFiles.IsMade(QFileInfo(notAFolder + QStringLiteral("/big.bin")).absoluteFilePath()));
}

TEST_F(MediaTest, UniquePictureNamesNumberDistinctPicturesPerOutputName) {
  claMedia m(nullptr);
  claProject buildProject;
  claCreateWebsite build(&buildProject, Folder(), BuildKind::Export);
  const QString photo = QStringLiteral("photo.jpg");
  const QImage a = Picture(4, 4, Qt::red), b = Picture(4, 4, Qt::green), c = Picture(4, 4, Qt::blue);
  EXPECT_EQ(m.GetUniquePictureName(build, 1, photo, a, QStringLiteral("png")), QStringLiteral("photo_1.png"));
  EXPECT_EQ(m.GetUniquePictureName(build, 1, photo, b, QStringLiteral("png")), QStringLiteral("photo_2.png"));
  EXPECT_EQ(m.GetUniquePictureName(build, 1, photo, c, QStringLiteral("png")), QStringLiteral("photo_3.png"));
  EXPECT_EQ(m.GetUniquePictureName(build, 1, photo, b, QStringLiteral("png")), QStringLiteral("photo_2.png"));
  EXPECT_EQ(m.GetUniquePictureName(build, 1, photo, a, QStringLiteral("jpg")), QStringLiteral("photo_1.jpg"));
  EXPECT_EQ(m.GetUniquePictureName(build, 1, photo, QImage(), QStringLiteral("png")), QString());
  // Another entry of the same stem does not reuse photo_1.png for another picture.
  const QImage d = Picture(5, 5, Qt::yellow);
  EXPECT_EQ(m.GetUniquePictureName(build, 2, QStringLiteral("photo.png"), d, QStringLiteral("png")),
            QStringLiteral("photo_4.png"));
  // Extensions without an encoding still tell pictures apart.
  EXPECT_NE(m.GetUniquePictureName(build, 1, photo, a, QStringLiteral("gif")),
            m.GetUniquePictureName(build, 1, photo, b, QStringLiteral("gif")));
  // A name an entry holds is never given to a derived picture.
  AddEntry(m, QStringLiteral("logo_1.png"), "entry");
  EXPECT_EQ(m.GetUniquePictureName(build, 3, QStringLiteral("logo.png"), a, QStringLiteral("png")), QStringLiteral("logo_2.png"));
  // A new build starts again at 1.
  claCreateWebsite next(&buildProject, Folder(), BuildKind::Export);
  EXPECT_EQ(m.GetUniquePictureName(next, 1, photo, c, QStringLiteral("png")), QStringLiteral("photo_1.png"));
}
