// The picture item's export: markup and CSS of fixture items against golden files, the files it
// writes, and what it does with damaged or hostile pictures.
#include "claGolden.h"
#include "PictureFixture.h"

#include "claCreateWebsite.h"
#include "claHtmlFile.h"
#include "claPictureCheck.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

using namespace picture_fixture;

namespace {
struct Built {
  QString body;
  QString css;
  QString head;
  QStringList errors;
  QString pageFolder;
  QString mediaFolder;
  bool changeImage = false, spinner = false, overlay = false;
};

// Exports the items into a page of `folder` in one build run (pages of the run share its memo).
// `prepare`: the run first starts the items' renderings on the thread pool, as the site build does.
Built Export(PictureProject& f, const QString& folder, const std::vector<claItemPicture*>& items,
             const std::function<void()>& betweenItems = {}, bool prepare = false) {
  claCreateWebsite site(&f.project, folder, BuildKind::Export);
  std::optional<claItemPicture::PreparedRenderings> prepared;
  if (prepare) {
    prepared.emplace(site);
    for (const claItemPicture* item : items) prepared->Start(*item);
  }
  const QString pageFile = site.GetFileOfPage(f.page);
  claTextFile file(pageFile, QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile html(&file, f.page, &f.project);
  for (claItemPicture* item : items) {
    item->CallExport(html, site);
    if (betweenItems) betweenItems();
  }
  Built b{html.BodyText(), site.Style->ExportStyle(), html.HeaderCode(), site.Errors(),
          QFileInfo(pageFile).absolutePath(), site.GetMediaFolder()};
  b.changeImage = html.RequiresChangeImage;
  b.spinner = html.RequiresSpinner;
  b.overlay = html.RequiresOverlay;
  return b;
}

// Every address the markup names, as a path from the page's folder; each must stand for a file.
QStringList Addresses(const Built& b) {
  static const QRegularExpression attribute(QStringLiteral("(?:src|href|data-[a-z]+)=\"([^\"]*)\""));
  QStringList out;
  for (auto it = attribute.globalMatch(b.body); it.hasNext();) {
    QString value = it.next().captured(1);
    value.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&lt;"), QLatin1String("<"));
    value.replace(QLatin1String("&gt;"), QLatin1String(">")).replace(QLatin1String("&#39;"), QLatin1String("'"));
    value.replace(QLatin1String("&amp;"), QLatin1String("&"));
    out << QUrl::fromPercentEncoding(value.toUtf8());
  }
  return out;
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString GoldenPath(const QString& name) {
  return QStringLiteral(SOLVANTO_TESTS_DIR "/items/golden/picture_") + name + QStringLiteral(".txt");
}

// The body and the registered CSS; SOLVANTO_UPDATE_GOLDEN=1 writes them as the new reference.
void ExpectGolden(const QString& name, const Built& b) {
  const QString text = b.body + QStringLiteral("\n---- css\n") + b.css + QStringLiteral("\n---- head\n") + b.head;
  claExpectGolden(GoldenPath(name), text);
}

QColor At(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }
bool Near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

struct Sample {
  PictureProject f;
  qint64 photo = 0, hover = 0, down = 0;
  claItemPicture* p = nullptr;
  Sample() {
    photo = f.AddMedia(Encode(Quarters(400, 200), "jpeg"), QStringLiteral("photo.jpg"),
                       QStringLiteral("A \"quoted\" <b>comment</b>\rsecond line"));
    hover = f.AddMedia(Encode(Quarters(20, 10).mirrored(true, false), "png"), QStringLiteral("hover.png"));
    down = f.AddMedia(Encode(Quarters(20, 10).mirrored(false, true), "png"), QStringLiteral("down.png"));
    p = f.Add(photo, 10, 10, 200, 100);
  }
};
}  // namespace

// Markup and CSS of one item for each feature, against the reference files in golden/.
TEST(PictureExport, FixtureItemsMatchTheirGoldenFiles) {
  struct Case {
    const char* name;
    std::function<void(Sample&)> setup;
  };
  const Case cases[] = {
      {"plain", [](Sample&) {}},
      {"crop", [](Sample& s) {
         for (auto [key, v] : {std::pair{u"SourceLeft", 100}, {u"SourceTop", 50}, {u"SourceWidth", 200}, {u"SourceHeight", 100}})
           s.p->Dyn().Assign(key, qint64(v));
       }},
      {"flips", [](Sample& s) {
         s.f.project.Dyn().Assign(u"Retina", false);
         s.p->Dyn().Assign(u"FlipHorizontal", true);
         s.p->Dyn().Assign(u"FlipVertical", true);
       }},
      {"uncalculated", [](Sample& s) {
         s.p->Dyn().Assign(u"CalculatePicture", false);
         s.p->Dyn().Assign(u"FlipHorizontal", true);
       }},
      {"shadow", [](Sample& s) { s.p->Dyn().Assign(u"HasShadow", true); }},
      {"reflection", [](Sample& s) { s.p->Dyn().Assign(u"HasReflection", true); }},
      {"swap", [](Sample& s) {
         s.p->Dyn().Assign(u"UsePictureAsLink", true);
         s.p->Dyn().Assign(u"Link", QStringLiteral("3\t0\thttps://example.org/a?b=1&c=\"2\"\t"));
         s.p->Dyn().Assign(u"HoverChangePicture", true);
         s.p->Dyn().Assign(u"HoverPicture", s.hover);
         s.p->Dyn().Assign(u"ActiveChangePicture", true);
         s.p->Dyn().Assign(u"ActivePicture", s.down);
       }},
      {"zoom", [](Sample& s) {
         s.p->Dyn().Assign(u"ImageZoom", true);
         s.p->Dyn().Assign(u"UsePictureAsLink", true);  // the zoom wins
         s.p->Dyn().Assign(u"ZoomBackgroundOpacity", qint64(99));
       }},
      {"link", [](Sample& s) {
         s.p->Dyn().Assign(u"UsePictureAsLink", true);
         s.p->Dyn().Assign(u"Link", QStringLiteral("3\t1\thttps://example.org/\t"));
         s.p->Dyn().Assign(u"HoverChangePicture", true);
         s.p->Dyn().Assign(u"HoverPicture", s.hover);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir temp;
    Sample s;
    c.setup(s);
    const Built b = Export(s.f, temp.path(), {s.p});
    EXPECT_TRUE(b.errors.isEmpty()) << b.errors.join(u'\n').toStdString();
    ExpectGolden(QString::fromLatin1(c.name), b);
    for (const QString& address : Addresses(b)) {
      if (address.startsWith(u"https:")) continue;
      EXPECT_TRUE(QFileInfo::exists(QDir(b.pageFolder).filePath(address))) << address.toStdString();
    }
  }
}

// The rendered files hold the crop, the flips and the retina size; shadow and swap files exist.
TEST(PictureExport, RenderedPicturesHoldWhatTheItemShows) {
  QTemporaryDir temp;
  Sample s;
  for (auto [key, v] : {std::pair{u"SourceLeft", 100}, {u"SourceTop", 50}, {u"SourceWidth", 200}, {u"SourceHeight", 100}})
    s.p->Dyn().Assign(key, qint64(v));
  s.p->Dyn().Assign(u"FlipHorizontal", true);
  s.p->Dyn().Assign(u"HasShadow", true);
  s.p->Dyn().Assign(u"HasReflection", true);
  const Built b = Export(s.f, temp.path(), {s.p});
  ASSERT_TRUE(b.errors.isEmpty()) << b.errors.join(u'\n').toStdString();
  const QImage main(QDir(b.mediaFolder).filePath(QStringLiteral("photo_1.jpg")));
  ASSERT_EQ(main.size(), QSize(400, 200));  // retina: twice the 200 x 100 box
  EXPECT_TRUE(Near(At(main, 397, 2), Qt::red));  // the crop's top left, mirrored to the right
  EXPECT_TRUE(Near(At(main, 2, 197), Qt::yellow));  // the crop's bottom right
  const QImage shadow(QDir(b.mediaFolder).filePath(QStringLiteral("pictureShaddow%1.png").arg(s.p->Dyn().GetInt(u"Id"))));
  EXPECT_EQ(shadow.size(), QSize(410, 210));
  EXPECT_TRUE(b.body.contains(QLatin1String("left: 0.5px;")) || b.css.contains(QLatin1String("left: 0.5px;")));
  const QImage reflection(
      QDir(b.mediaFolder).filePath(QStringLiteral("pictureReflection%1.png").arg(s.p->Dyn().GetInt(u"Id"))));
  EXPECT_EQ(reflection.size(), QSize(400, 80));
}

// Whatever is wrong with a picture's bytes, the check says so before anything decodes them.
TEST(PictureExport, DamagedAndHostilePicturesAreRecognised) {
  using P = claPictureCheck::Problem;
  const QByteArray png = Encode(Quarters(64, 64), "png");
  const QByteArray jpeg = Encode(Quarters(64, 64), "jpeg");
  const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                       "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                       43);
  auto crc = [](const QByteArray& data) {
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data) {
      c ^= quint8(ch);
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
  };
  auto chunk = [&](const QByteArray& type, const QByteArray& data) {
    QByteArray out;
    for (int shift : {24, 16, 8, 0}) out += char((data.size() >> shift) & 0xFF);
    const quint32 sum = crc(type + data);
    out += type + data;
    for (int shift : {24, 16, 8, 0}) out += char((sum >> shift) & 0xFF);
    return out;
  };
  QByteArray ihdr;
  for (quint32 side : {30000u, 30000u})
    for (int shift : {24, 16, 8, 0}) ihdr += char((side >> shift) & 0xFF);
  ihdr += QByteArray("\x08\x06\x00\x00\x00", 5);
  const QByteArray huge = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", QByteArray(16, '\0')) +
                          chunk("IEND", {});
  const QByteArray svgHead("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                           "width=\"20\" height=\"20\">");
  struct Case {
    const char* name;
    QByteArray bytes;
    P problem;
  };
  const Case cases[] = {
      {"png", png, P::None},
      {"jpeg", jpeg, P::None},
      {"gif", gif, P::None},
      {"jpeg with orientation", JpegWithOrientation(Quarters(40, 20), 6), P::None},
      {"empty", {}, P::Empty},
      {"text", "hello, world", P::Unknown},
      {"truncated png", png.left(png.size() / 2), P::Truncated},
      {"png without its end", png.left(png.size() - 12), P::Truncated},
      {"truncated jpeg", jpeg.left(jpeg.size() * 2 / 3), P::Truncated},
      {"truncated gif", gif.left(gif.size() - 1), P::Truncated},
      {"30000 x 30000 png header", huge, P::TooLarge},
      {"svg", svgHead + "<rect width=\"20\" height=\"20\" fill=\"url(#g)\"/><use xlink:href=\"#r\"/></svg>", P::None},
      {"svg with external entity",
       "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + svgHead + "<text>&x;</text></svg>",
       P::UnsafeSvg},
      {"svg with script", svgHead + "<script>alert(1)</script></svg>", P::UnsafeSvg},
      {"svg with handler", svgHead + "<rect onload=\"alert(1)\" width=\"1\" height=\"1\"/></svg>", P::UnsafeSvg},
      {"svg with outside picture", svgHead + "<image href=\"https://example.org/a.png\" width=\"1\" height=\"1\"/></svg>",
       P::UnsafeSvg},
      {"svg with outside xlink", svgHead + "<use xlink:href=\"other.svg#a\"/></svg>", P::UnsafeSvg},
      {"svg with outside style", svgHead + "<style>@import url(https://example.org/a.css);</style></svg>", P::UnsafeSvg},
      {"svg with outside paint", svgHead + "<rect fill=\"url(https://example.org/p#g)\" width=\"1\" height=\"1\"/></svg>",
       P::UnsafeSvg},
      {"truncated svg", svgHead + "<rect width=\"2\"", P::Truncated},
      {"30000 x 30000 svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30000\" height=\"30000\"><rect width=\"1\" height=\"1\"/></svg>",
       P::TooLarge},
  };
  for (const Case& c : cases) EXPECT_EQ(claPictureCheck::Check(c.bytes), c.problem) << c.name;
}

// A picture that cannot be used is a build error naming the page, the item and the file; nothing of
// it reaches the site, and the build goes on with the next item.
TEST(PictureExport, UnusablePictureIsABuildErrorAndWritesNothing) {
  LoadEnglish();
  const QByteArray png = Encode(Quarters(64, 64), "png");
  struct Case {
    const char* name;
    QByteArray bytes;
    QString fileName;
    bool calculate;
  };
  const Case cases[] = {
      {"truncated png", png.left(png.size() / 2), QStringLiteral("cut.png"), true},
      {"unsafe svg copied as it is", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"><script>x()</script></svg>",
       QStringLiteral("evil.svg"), false},
      {"unsafe svg rendered", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"><script>x()</script></svg>",
       QStringLiteral("evil2.svg"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir temp;
    PictureProject f;
    const qint64 bad = f.AddMedia(c.bytes, c.fileName);
    claItemPicture* item = f.Add(bad, 0, 0, 50, 50);
    item->Dyn().Assign(u"CalculatePicture", c.calculate);
    item->Dyn().Assign(u"ImageZoom", true);
    const qint64 good = f.AddMedia(png, QStringLiteral("good.png"));
    claItemPicture* next = f.Add(good, 0, 60, 50, 50);
    const Built b = Export(f, temp.path(), {item, next});
    ASSERT_EQ(b.errors.size(), 1) << b.errors.join(u'\n').toStdString();
    EXPECT_TRUE(b.errors[0].contains(c.fileName));
    EXPECT_TRUE(b.errors[0].contains(QString::number(item->Dyn().GetInt(u"Id"))));
    EXPECT_TRUE(b.errors[0].contains(QStringLiteral("\"index\"")));
    EXPECT_EQ(b.body.count(QLatin1String("<img")), 1);
    EXPECT_TRUE(b.body.contains(QLatin1String("good_1.png")));
    const QStringList written = QDir(b.mediaFolder).entryList(QDir::Files);
    EXPECT_EQ(written, QStringList{QStringLiteral("good_1.png")});
  }
}

// Exporting again into a folder that holds an older build replaces what changed and leaves alone
// what did not.
TEST(PictureExport, FilesAreRewrittenOnlyWhenTheirContentDiffers) {
  LoadEnglish();
  QTemporaryDir temp;
  Sample s;
  s.p->Dyn().Assign(u"HasShadow", true);
  Built b = Export(s.f, temp.path(), {s.p});
  const QString main = QDir(b.mediaFolder).filePath(QStringLiteral("photo_1.jpg"));
  const QString shadow = QDir(b.mediaFolder).filePath(QStringLiteral("pictureShaddow%1.png").arg(s.p->Dyn().GetInt(u"Id")));
  const QByteArray mainBytes = ReadFile(main), shadowBytes = ReadFile(shadow);
  ASSERT_FALSE(mainBytes.isEmpty());
  {
    QFile stale(main);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stale.write("an older build's picture");
  }
  const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000);
  {
    QFile kept(shadow);
    ASSERT_TRUE(kept.open(QIODevice::ReadWrite));
    ASSERT_TRUE(kept.setFileTime(old, QFileDevice::FileModificationTime));
  }
  b = Export(s.f, temp.path(), {s.p});
  EXPECT_TRUE(b.errors.isEmpty());
  EXPECT_EQ(ReadFile(main), mainBytes);
  EXPECT_EQ(ReadFile(shadow), shadowBytes);
  EXPECT_EQ(QFileInfo(shadow).lastModified(), old);

  // A file that cannot be written (here a folder stands in its place) is a build error, not a page
  // naming a file that is not there.
  QFile::remove(main);
  ASSERT_TRUE(QDir().mkpath(main));
  b = Export(s.f, temp.path(), {s.p});
  ASSERT_EQ(b.errors.size(), 1);
  EXPECT_TRUE(b.errors[0].contains(QLatin1String("photo_1.jpg")));
  EXPECT_FALSE(b.body.contains(QLatin1String("photo_")));
}

// One picture shown by many items on many pages is decoded and written once per build.
TEST(PictureExport, ASharedPictureRendersOncePerBuild) {
  QTemporaryDir temp;
  Sample s;
  claItemPicture* second = s.f.Add(s.photo, 300, 10, 200, 100);
  claItemPicture* third = s.f.Add(s.photo, 10, 300, 200, 100);
  claItemPicture* other = s.f.Add(s.photo, 300, 300, 200, 100);
  other->Dyn().Assign(u"SourceWidth", qint64(100));
  const qint64 before = claMedia::PictureDecodings();
  // The site build releases decoded pictures after every page.
  const Built b = Export(s.f, temp.path(), {s.p, second, third}, [&] { s.f.project.Media().ResetMemory(); });
  EXPECT_EQ(claMedia::PictureDecodings() - before, 1);
  EXPECT_EQ(b.body.count(QLatin1String("photo_1.jpg")), 3);
  const Built more = Export(s.f, temp.path(), {other});
  EXPECT_TRUE(more.body.contains(QLatin1String("photo_1.jpg")));  // a new build numbers anew
  EXPECT_TRUE(more.errors.isEmpty());
}

// The renderings the pool prepares ahead of the pages are the files, names and markup the items
// would write themselves, and the build's own thread decodes nothing for them; a picture the pool
// cannot render is rendered (and reported) by its item as before.
TEST(PictureExport, PreparedRenderingsMatchWhatTheItemsRender) {
  LoadEnglish();
  struct Case {
    const char* name;
    std::function<std::vector<claItemPicture*>(Sample&)> setup;
    int buildThreadDecodings;  // with the renderings prepared
  };
  const Case cases[] = {
      {"shared, cropped, mirrored and another size", [](Sample& s) {
         claItemPicture* same = s.f.Add(s.photo, 300, 10, 200, 100);
         claItemPicture* crop = s.f.Add(s.photo, 10, 300, 200, 100);
         for (auto [key, v] : {std::pair{u"SourceLeft", 100}, {u"SourceTop", 50}, {u"SourceWidth", 200}, {u"SourceHeight", 100}})
           crop->Dyn().Assign(key, qint64(v));
         claItemPicture* mirrored = s.f.Add(s.photo, 300, 300, 200, 100);
         mirrored->Dyn().Assign(u"FlipHorizontal", true);
         claItemPicture* small = s.f.Add(s.hover, 600, 10, 30, 15);
         return std::vector<claItemPicture*>{s.p, same, crop, mirrored, small};
       }, 0},
      {"a shadow needs the item's own pixels", [](Sample& s) {
         claItemPicture* shadow = s.f.Add(s.photo, 300, 10, 200, 100);
         shadow->Dyn().Assign(u"HasShadow", true);
         return std::vector<claItemPicture*>{s.p, shadow};
       }, 1},
      {"damaged bytes", [](Sample& s) {
         const QByteArray png = Encode(Quarters(64, 64), "png");
         claItemPicture* cut = s.f.Add(s.f.AddMedia(png.left(png.size() / 2), QStringLiteral("cut.png")), 0, 0, 50, 50);
         return std::vector<claItemPicture*>{cut, s.p};
       }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Built built[2];
    QMap<QString, QByteArray> files[2];
    for (int prepare = 0; prepare < 2; ++prepare) {
      QTemporaryDir temp;
      Sample s;
      const std::vector<claItemPicture*> items = c.setup(s);
      const qint64 before = claMedia::PictureDecodings();
      built[prepare] = Export(s.f, temp.path(), items, [&] { s.f.project.Media().ResetMemory(); }, prepare == 1);
      if (prepare == 1) EXPECT_EQ(claMedia::PictureDecodings() - before, c.buildThreadDecodings);
      for (const QString& name : QDir(built[prepare].mediaFolder).entryList(QDir::Files))
        files[prepare].insert(name, ReadFile(QDir(built[prepare].mediaFolder).filePath(name)));
    }
    EXPECT_EQ(built[1].body, built[0].body);
    EXPECT_EQ(built[1].css, built[0].css);
    EXPECT_EQ(built[1].errors, built[0].errors);
    EXPECT_EQ(files[1].keys(), files[0].keys());
    EXPECT_TRUE(files[1] == files[0]);
    EXPECT_FALSE(files[0].isEmpty());
  }
}

TEST(PictureExport, BoxUnderOnePixelWritesNothing) {
  QTemporaryDir temp;
  Sample s;
  s.p->Dyn().Assign(u"Width", qint64(0));
  s.p->Dyn().Assign(u"HasShadow", true);
  const Built b = Export(s.f, temp.path(), {s.p});
  EXPECT_FALSE(b.body.contains(QLatin1String("<img")));
  EXPECT_TRUE(QDir(b.mediaFolder).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(b.errors.isEmpty());
}

// Only JPEG and PNG are written; the zoom picture of a GIF becomes a PNG under a matching name.
TEST(PictureExport, ZoomPictureOfAGifIsAPng) {
  QTemporaryDir temp;
  PictureProject f;
  const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                       "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                       43);
  claItemPicture* p = f.Add(f.AddMedia(gif, QStringLiteral("dot.gif")), 0, 0, 20, 20);
  p->Dyn().Assign(u"ImageZoom", true);
  const Built b = Export(f, temp.path(), {p});
  ASSERT_TRUE(b.errors.isEmpty()) << b.errors.join(u'\n').toStdString();
  const QRegularExpressionMatch zoom = QRegularExpression(QStringLiteral("<a href=\"([^\"]+)\"")).match(b.body);
  ASSERT_TRUE(zoom.hasMatch());
  EXPECT_TRUE(zoom.captured(1).endsWith(QLatin1String(".png")));
  EXPECT_TRUE(ReadFile(QDir(b.pageFolder).filePath(zoom.captured(1))).startsWith("\x89PNG"));
  EXPECT_TRUE(b.body.contains(QLatin1String("displayWidth_1 displayHeight_1")));  // retina halves, rounded
  EXPECT_TRUE(b.spinner && b.overlay);
}

// A media name with quotes, ampersands, blanks and angle brackets stays inside its attributes and
// still names the file.
TEST(PictureExport, MediaNamesAreEscapedInAttributes) {
  QTemporaryDir temp;
  Sample s;
  // Imports repair such names; a name that reached the library another way must still stay in place.
  const qint64 odd = s.f.AddMedia(Encode(Quarters(20, 10), "png"), QStringLiteral("odd.png"));
  s.f.project.Media().MetaData(odd)->Assign(u"Name", QStringLiteral("a \"b\" & <c>'d' 100%.png"));
  s.p->Dyn().Assign(u"CalculatePicture", false);
  s.p->Dyn().Assign(u"FileId", odd);
  s.p->Dyn().Assign(u"ImageZoom", true);
  claItemPicture* swap = s.f.Add(s.photo, 0, 200, 50, 50);
  swap->Dyn().Assign(u"UsePictureAsLink", true);
  swap->Dyn().Assign(u"HoverChangePicture", true);
  swap->Dyn().Assign(u"HoverPicture", odd);
  const Built b = Export(s.f, temp.path(), {s.p, swap});
  ASSERT_TRUE(b.errors.isEmpty()) << b.errors.join(u'\n').toStdString();
  static const QRegularExpression tag(QStringLiteral("<[^<>]*>"));
  QString outside = b.body;
  outside.remove(tag);
  EXPECT_TRUE(outside.trimmed().isEmpty()) << outside.toStdString();  // every quote and bracket stayed in its tag
  const QString name = s.f.project.Media().GetName(odd);
  ASSERT_TRUE(name.contains(u'"') && name.contains(u'<') && name.contains(u'&')) << name.toStdString();
  int named = 0;
  for (const QString& address : Addresses(b)) {
    if (QFileInfo(address).fileName() != name) continue;
    ++named;
    EXPECT_TRUE(QFileInfo::exists(QDir(b.pageFolder).filePath(address))) << address.toStdString();
  }
  EXPECT_EQ(named, 3);  // the zoom anchor, the picture and the swap attribute
}

// A photo whose camera tag turns it stands upright in the rendered file.
TEST(PictureExport, ExifOrientationIsApplied) {
  QTemporaryDir temp;
  PictureProject f;
  f.project.Dyn().Assign(u"Retina", false);
  // Stored 40 x 20 (red, green over blue, yellow); turned a quarter clockwise it is 20 x 40 with
  // blue at the top left.
  const qint64 key = f.AddMedia(JpegWithOrientation(Quarters(40, 20), 6), QStringLiteral("turned.jpg"));
  EXPECT_EQ(f.project.Media().GetPicture(key, 0, 0).size(), QSize(20, 40));
  claItemPicture* p = f.Add(key, 0, 0, 20, 40);
  const Built b = Export(f, temp.path(), {p});
  const QImage out(QDir(b.mediaFolder).filePath(QStringLiteral("turned_1.jpg")));
  ASSERT_EQ(out.size(), QSize(20, 40));
  EXPECT_TRUE(Near(At(out, 3, 3), Qt::blue));
  EXPECT_TRUE(Near(At(out, 16, 36), Qt::green));
}
