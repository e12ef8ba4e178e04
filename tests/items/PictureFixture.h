#pragma once
// A project with one page, one area and picture items on it, and small pictures made in memory, for
// the picture item's tests (model, crop mode, export) and its browser test.

#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claItemPicture.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSpace.h"
#include "Multilingual.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

namespace picture_fixture {

// A picture of four coloured quarters (red, green / blue, yellow), so that crops, flips and
// orientation can be told apart by the colour at a corner.
inline QImage Quarters(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(0, 0, width / 2, height / 2, Qt::red);
  p.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
  p.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
  p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
  return image;
}

inline QByteArray Encode(const QImage& image, const char* format, int quality = 90) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  writer.write(image);
  return bytes;
}

// A JPEG whose EXIF orientation tag says how to turn it (6: a quarter turn clockwise).
inline QByteArray JpegWithOrientation(const QImage& stored, quint16 orientation) {
  const QByteArray jpeg = Encode(stored, "jpeg");
  QByteArray tiff("II*\0\x08\0\0\0", 8);                      // little-endian header, IFD at 8
  tiff += QByteArray("\x01\0", 2);                            // one entry
  tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8);          // Orientation, SHORT, count 1
  tiff += char(orientation & 0xFF);
  tiff += char(orientation >> 8);
  tiff += QByteArray("\0\0", 2);
  tiff += QByteArray("\0\0\0\0", 4);                          // no next IFD
  const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
  const int length = payload.size() + 2;
  QByteArray app1("\xFF\xE1", 2);
  app1 += char(length >> 8);
  app1 += char(length & 0xFF);
  app1 += payload;
  return jpeg.left(2) + app1 + jpeg.mid(2);
}

// The English texts, for tests that read messages and captions.
inline void LoadEnglish() {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
}

struct PictureProject {
  PictureProject() {
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), 0, QStringLiteral("index")));
    page = project.Page.back().get();
    page->Dyn().Assign(u"Title", QStringLiteral("Pictures"));
    auto a = std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString());
    a->Dyn().Assign(u"Width", qint64(900));
    a->Dyn().Assign(u"Height", qint64(900));
    area = a.get();
    page->Area.push_back(std::move(a));
  }

  qint64 AddMedia(const QByteArray& bytes, const QString& name, const QString& comment = QString()) {
    return project.Media().InsertMedia(bytes, name, QImage(), comment);
  }

  // A picture item showing `fileId` in the frame (left, top, width, height), its crop the whole
  // picture and no border or padding.
  claItemPicture* Add(qint64 fileId, qint64 left, qint64 top, qint64 width, qint64 height) {
    auto item = claItemFactory::Create(QStringLiteral("Picture"), &project, std::make_unique<claDynamicVariables>(&project));
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"Id", project.GetId());
    d.Assign(u"FileId", fileId);
    d.Assign(u"Left", left);
    d.Assign(u"Top", top);
    d.Assign(u"Width", width);
    d.Assign(u"Height", height);
    auto* picture = dynamic_cast<claItemPicture*>(item.get());
    area->Space[0]->Item.push_back(std::move(item));
    return picture;
  }

  claProject project;
  claPage* page = nullptr;
  claPageArea* area = nullptr;
};

}  // namespace picture_fixture
