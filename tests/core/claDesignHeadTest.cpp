/*
 * Checks that a design's head, meaning its version, preview and information text, is read
 * correctly from bytes and from a saved file. Most cases build head bytes with the DesignHeadBytes
 * helpers and pass them through ReadBytes, which presents them to the reader as an open device.
 * The last test instead saves a real project and reads it back by path, so that writer and reader
 * are held to the same layout.
 */
#include "DesignHeadBytes.h"
#include "claDesignHead.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claProject.h"
#include "claProjectFile.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace {

using DesignHeadBytes::Head;
using DesignHeadBytes::kOwnLength;
using DesignHeadBytes::Png;

claDesignHead ReadBytes(const QByteArray& bytes) {
  QBuffer buffer;
  // The data must be set before the buffer is opened, because QBuffer ignores setData while it is
  // open.
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return claDesignHead::Read(buffer);
}

}  // namespace

TEST(claDesignHead, TableOfHeads) {
  const QByteArray png = Png(190, 95);
  struct Case {
    const char* name;
    QByteArray bytes;
    bool valid;
    // Separate from valid: a preview that cannot be decoded is dropped, yet the head stays valid
    // and keeps its information.
    bool hasPreview;
    // Refused heads expect an empty text even where their bytes carry one, such as the "x" of
    // version 10, so nothing half read gets out.
    QString info;
  } cases[] = {
      {"current version with preview", Head(9, png, "Mobile ready"), true, true, QStringLiteral("Mobile ready")},
      {"first version, same reader", Head(1, png, "old"), true, true, QStringLiteral("old")},
      {"no preview", Head(9, {}, "plain"), true, false, QStringLiteral("plain")},
      {"preview bytes that do not decode", Head(9, "not a picture", "kept"), true, false, QStringLiteral("kept")},
      // Only the PNG decoder sees a preview: other plugins never run on a file of the designs folder.
      {"a TIFF preview", Head(9, DesignHeadBytes::Encoded(190, 95, "TIFF"), "tiff"), true, false, QStringLiteral("tiff")},
      {"a JPEG preview", Head(9, DesignHeadBytes::Encoded(190, 95, "JPEG"), "jpeg"), true, false, QStringLiteral("jpeg")},
      {"a BMP preview", Head(9, DesignHeadBytes::Encoded(190, 95, "BMP"), "bmp"), true, false, QStringLiteral("bmp")},
      {"a PNG claiming 30000 x 30000 pixels", Head(9, DesignHeadBytes::PngClaiming(30000, 30000), "big"), true, false,
       QStringLiteral("big")},
      {"utf-8 information", Head(9, {}, QStringLiteral("Grün").toUtf8()), true, false, QStringLiteral("Grün")},
      {"version zero", Head(0, png, "x"), false, false, QString()},
      {"newer version", Head(10, png, "x"), false, false, QString()},
      {"negative version", Head(-3, png, "x"), false, false, QString()},
      {"negative preview length", Head(9, {}, "x", -5), false, false, QString()},
      {"preview length beyond the bytes left", Head(9, png, "x", std::numeric_limits<qint32>::max()), false, false,
       QString()},
      {"information cut off", Head(9, png, {}).left(Head(9, png, {}).size() - 6), false, false, QString()},
      {"empty file", QByteArray(), false, false, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const claDesignHead head = ReadBytes(c.bytes);
    EXPECT_EQ(head.valid, c.valid);
    EXPECT_EQ(!head.preview.isNull(), c.hasPreview);
    EXPECT_EQ(head.information, c.info);
    // Every row that expects a preview is built from the same 190 x 95 picture, so one fixed size
    // serves them all.
    if (c.hasPreview) {
      EXPECT_EQ(head.preview.size(), QSize(190, 95));
    }
  }
}

TEST(claDesignHead, EveryTruncationOfAHeadIsRefusedWithoutThrowing) {
  const QByteArray whole = Head(9, Png(20, 10), "info", kOwnLength, {});
  // Runs from the empty input to one byte short of the whole, so a cut inside any field is
  // covered.
  for (qsizetype n = 0; n < whole.size(); ++n) {
    const claDesignHead head = ReadBytes(whole.left(n));
    EXPECT_FALSE(head.valid) << n;
  }
  // Shows that the refusals above come from the cuts and not from a head that was bad to begin
  // with.
  EXPECT_TRUE(ReadBytes(whole).valid);
}

TEST(claDesignHead, ReadsTheHeadOfAFileTheProjectWriterWrote) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), 0, QStringLiteral("index")));
  project.Information = QStringLiteral("A small design");
  QImage preview(190, 95, QImage::Format_ARGB32);
  preview.fill(Qt::blue);
  project.PreviewPicture = preview;
  const QString path = dir.filePath(QStringLiteral("d.svd"));
  // Fatal on failure, since the checks below need the written file.
  ASSERT_EQ(claProjectFile::Save(project, path, true), claProjectFile::SaveResult::Saved);
  const claDesignHead head = claDesignHead::Read(path);
  EXPECT_TRUE(head.valid);
  // Compared with the writer's own constant, so the check follows a change of format version.
  EXPECT_EQ(head.version, claProjectFile::kFormatVersion);
  EXPECT_EQ(head.information, QStringLiteral("A small design"));
  EXPECT_EQ(head.preview.size(), QSize(190, 95));
  // A file that does not exist gives an invalid head, not an exception.
  EXPECT_FALSE(claDesignHead::Read(dir.filePath(QStringLiteral("missing.svd"))).valid);
}
