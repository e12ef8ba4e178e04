#pragma once

#include "claBinaryStream.h"
#include "claColor.h"
#include "claValue.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>
#include <vector>

// Writes files of format version 1 as the old program laid them out, for the tests, the fuzz seeds
// and the benchmark of the import: header text, version, preview, information, the project record,
// the media records, the page count, the template page record and the page records with their
// item and guide records. Property records are written field by field with the old type codes
// (2 a 32-bit integer, 5 a double, 7 a date, 8 a text, 11 a Boolean, 16 a colour, 99 one with alpha).
namespace claVersionOne {

struct Record {
  QList<QPair<QByteArray, claValue>> entries;
  Record& Set(const char* key, const claValue& value) {
    entries.append({QByteArray(key), value});
    return *this;
  }
  Record& Set(const QString& key, const claValue& value) {
    entries.append({key.toUtf8(), value});
    return *this;
  }
};

struct Media {
  QString name;
  QByteArray bytes;
  QString second;
};

struct Guide {
  qint32 pos = 0;
  bool vertical = false;
};

struct Page {
  QString fileName;  // not written for the template record
  Record settings;
  std::vector<Record> items;
  std::vector<Guide> guides;
  // Counts written in place of the lists' sizes (a damaged or odd file); the lists still follow.
  std::optional<qint32> itemCount, guideCount;
};

struct File {
  QByteArray header = "Solvanto Version 1.0 Document";
  qint32 version = 1;
  QByteArray preview;
  QString information;
  Record project;
  std::vector<Media> media;
  Page templatePage;
  std::vector<Page> pages;
};

inline void WriteShort(claBinaryStream& s, const QByteArray& bytes) {
  s.WriteByte(quint8(bytes.size()));
  s.WriteBytes(bytes.left(255));
}

inline void WriteRecord(claBinaryStream& s, const Record& record) {
  s.WriteInt32(qint32(record.entries.size()));
  for (const auto& [key, value] : record.entries) {
    switch (value.GetKind()) {
      case claValue::Kind::Integer:
        s.WriteInt32(2);
        WriteShort(s, key);
        s.WriteInt32(qint32(value.ToInt64()));
        break;
      case claValue::Kind::Double:
        s.WriteInt32(5);
        WriteShort(s, key);
        s.WriteDouble(value.ToDouble());
        break;
      case claValue::Kind::Date:
        s.WriteInt32(7);
        WriteShort(s, key);
        s.WriteDouble(value.ToDate().seconds);
        break;
      case claValue::Kind::String: {
        const QByteArray text = value.ToBytes();
        s.WriteInt32(8);
        WriteShort(s, key);
        s.WriteInt32(qint32(text.size()));
        s.WriteBytes(text);
        break;
      }
      case claValue::Kind::Boolean:
        s.WriteInt32(11);
        WriteShort(s, key);
        s.WriteByte(value.ToBoolean() ? 1 : 0);
        break;
      case claValue::Kind::Color: {
        const claColor c = value.ToColor();
        s.WriteInt32(c.Alpha() ? 99 : 16);
        WriteShort(s, key);
        s.WriteInt32(c.Red());
        s.WriteInt32(c.Green());
        s.WriteInt32(c.Blue());
        if (c.Alpha()) s.WriteInt32(c.Alpha());
        break;
      }
    }
  }
}

inline void WritePage(claBinaryStream& s, const Page& page, bool isTemplate) {
  if (!isTemplate) WriteShort(s, page.fileName.toUtf8());
  WriteRecord(s, page.settings);
  s.WriteInt32(page.itemCount.value_or(qint32(page.items.size())));
  for (const Record& item : page.items) WriteRecord(s, item);
  s.WriteInt32(page.guideCount.value_or(qint32(page.guides.size())));
  for (const Guide& g : page.guides) {
    s.WriteInt32(g.pos);
    s.WriteByte(g.vertical ? 1 : 0);
  }
}

inline QByteArray Write(const File& file) {
  QByteArray bytes;
  claBinaryStream s(&bytes);
  WriteShort(s, file.header);
  s.WriteInt32(file.version);
  s.WriteInt32(qint32(file.preview.size()));
  s.WriteBytes(file.preview);
  WriteShort(s, file.information.toUtf8());
  WriteRecord(s, file.project);
  s.WriteInt32(qint32(file.media.size()));
  for (const Media& m : file.media) {
    WriteShort(s, m.name.toUtf8());
    WriteShort(s, m.second.toUtf8());
    s.WriteInt32(qint32(m.bytes.size()));
    s.WriteBytes(m.bytes);
  }
  s.WriteInt32(qint32(file.pages.size()));
  WritePage(s, file.templatePage, true);
  for (const Page& p : file.pages) WritePage(s, p, false);
  s.Close();
  return bytes;
}

// A page record's settings with the keys every old page has.
inline Record PageSettings(qint32 id, qint32 parent, const QString& title = {}) {
  Record r;
  r.Set("Id", qint64(id)).Set("ParentId", qint64(parent)).Set("DocumentTitle", title);
  return r;
}

// An old run of text: its text (bars and backslashes escaped), the attributes, the run end.
inline QString Run(QString text, const QString& attributes = {}) {
  text.replace(u'|', QStringLiteral("<$%special-i%$>"));
  text.replace(u'\\', QStringLiteral("<$%special-/%$>"));
  return text + u'|' + attributes + u'\\';
}

// An old link attribute with its trailing bar: page id, address, new-window flag, media file name.
inline QString OldLink(qint32 page, const QString& address = {}, const QString& newWindow = QStringLiteral("0"),
                       const QString& file = {}) {
  return u"q~" + QString::number(page) + u'~' + address + u'~' + newWindow + u'~' + file + u'|';
}

// A PNG picture of the given size, for media records.
inline QByteArray PngPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(QColor(40, 120, 160));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

// A generated site of `pages` pages (old ids 2, then 3 onward, each page under the start page):
// on each a headline, a text whose runs link to the next page (a record later in the file), to an
// address and to a media file, a picture linking back to the start page, a rectangle, a line and a
// menu; `pictures` picture files shared by the pages.
inline File GeneratedSite(int pages, int pictures = 4) {
  File f;
  f.information = QStringLiteral("A site of the first version");
  f.project.Set("MetaTagName", QStringLiteral("author\rdescription\r"))
      .Set("MetaTagContent", QStringLiteral("Someone\rAn old site\r"))
      .Set("MetaTagHttp", QStringLiteral("0\r0\r"));
  for (int i = 1; i <= pictures; ++i)
    f.media.push_back({QStringLiteral("picture%1.png").arg(i), PngPicture(16 + i, 12 + i), QString()});
  f.templatePage.settings = PageSettings(1, 0);
  Record footer;
  footer.Set("Type", QStringLiteral("Code")).Set("Code", QStringLiteral("<small>footer</small>"));
  f.templatePage.items.push_back(footer);
  for (int n = 0; n < pages; ++n) {
    const qint32 id = n == 0 ? 2 : n + 2;
    const qint32 next = n + 1 < pages ? n + 3 : 2;
    Page page;
    page.fileName = n == 0 ? QStringLiteral("index.html") : QStringLiteral("page%1.html").arg(n);
    page.settings = PageSettings(id, 2, QStringLiteral("Page %1").arg(n + 1));
    page.settings.Set("Width", qint64(800)).Set("StandardPage", true).Set("ObjectBackgroundColor", claColor(250, 250, 250));
    Record headline;
    headline.Set("Type", QStringLiteral("Headline")).Set("Text", QStringLiteral("Page %1").arg(n + 1));
    headline.Set("Align", qint64(0)).Set("TextFontFont", QStringLiteral("Arial")).Set("TextFontTextColor", claColor(20, 20, 80));
    headline.Set("TextFontTextSize", qint64(28)).Set("TextFontBold", true).Set("TextFontItalic", false);
    headline.Set("TextFontUnderline", false).Set("Left", qint64(20)).Set("Top", qint64(20));
    headline.Set("Width", qint64(600)).Set("Height", qint64(40));
    page.items.push_back(headline);
    Record text;
    QString markup = Run(QStringLiteral("Welcome to page %1. ").arg(n + 1), QStringLiteral("f~Arial|s~14|"));
    markup += Run(QStringLiteral("Next page"), QStringLiteral("f~Arial|s~14|u|") + OldLink(next));
    markup += Run(QStringLiteral(" or "), QStringLiteral("s~14|"));
    markup += Run(QStringLiteral("the maker"), OldLink(0, QStringLiteral("https://example.org/"), QStringLiteral("1")));
    markup += Run(QStringLiteral(" and a picture file."), OldLink(0, {}, QStringLiteral("0"), QStringLiteral("picture1.png")));
    text.Set("Type", QStringLiteral("Text")).Set("TextFieldText", markup).Set("TextFieldLineHeight", qint64(4));
    text.Set("TextFieldFontTextColor", claColor(0, 0, 200)).Set("TextFieldFontUnderline", true);
    text.Set("Left", qint64(20)).Set("Top", qint64(80)).Set("Width", qint64(500)).Set("Height", qint64(80));
    page.items.push_back(text);
    Record picture;
    picture.Set("Type", QStringLiteral("Picture"))
        .Set("PictureFileName", QStringLiteral("picture%1.png").arg(1 + n % pictures))
        .Set("LinkEnabled", true)
        .Set("LinkInternalAddress", qint64(2));
    picture.Set("Left", qint64(20)).Set("Top", qint64(180)).Set("Width", qint64(200)).Set("Height", qint64(150));
    page.items.push_back(picture);
    Record shape;
    shape.Set("Type", QStringLiteral("Rectangle")).Set("HasFillColor", true).Set("FillColor", claColor(200, 220, 240));
    shape.Set("Left", qint64(250)).Set("Top", qint64(180)).Set("Width", qint64(100)).Set("Height", qint64(100));
    page.items.push_back(shape);
    Record line;
    line.Set("Type", QStringLiteral("Line")).Set("Size", qint64(2)).Set("LineColor", claColor(90, 90, 90));
    line.Set("Left", qint64(20)).Set("Top", qint64(350)).Set("Width", qint64(600)).Set("Height", qint64(2));
    page.items.push_back(line);
    Record menu;
    menu.Set("Type", QStringLiteral("Menu_2")).Set("BaseFolderId", qint64(2)).Set("MenuType", qint64(1));
    menu.Set("EntryWidth", qint64(150)).Set("EntryHeight", qint64(28)).Set("EntryBackgroundEnabled", true);
    menu.Set("EntryBackgroundBackgroundColorEnabled", true).Set("EntryBackgroundBackgroundColor", claColor(220, 220, 220));
    menu.Set("EntryLinkEffectsLinkEffectsBackgroundHoverEnabled", true);
    menu.Set("Left", qint64(640)).Set("Top", qint64(20)).Set("Width", qint64(150)).Set("Height", qint64(200));
    page.items.push_back(menu);
    page.guides = {{20, true}, {20, false}};
    f.pages.push_back(std::move(page));
  }
  return f;
}

}  // namespace claVersionOne
