// The platform video's identifier row of the audio and video item, typed into through the panel's
// field, with the program's own still fetcher asking a still server on 127.0.0.1.
#include "PhpTestSite.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claItemFactory.h"
#include "claItemMedia.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPropertyEditTextYoutubeId.h"
#include "claSpace.h"
#include "claTestTools.h"
#include "claUndoManager.h"
#include "ui/PanelFixture.h"
#include "support/claWaitFor.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
QByteArray Jpeg(int width, int height) {
  QImage still(width, height, QImage::Format_RGB32);
  still.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  still.save(&buffer, "JPG");
  return bytes;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A still server, a page with an embedded platform video item and its identifier row in a panel.
class VideoIdRow : public ::testing::Test {
 protected:
  void SetUp() override {
    SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
    // "wide" has only the default still (the largest is missing); "html" answers 200 with a page.
    stub.Write(QStringLiteral("vi/wide/0.jpg"), Jpeg(1280, 720));
    stub.Write(QStringLiteral("vi/abc123/maxresdefault.jpg"), Jpeg(480, 360));
    stub.Write(QStringLiteral("vi/html/maxresdefault.jpg"), "<!DOCTYPE html><title>Error</title><p>gone");
    QString why;
    ASSERT_TRUE(stub.Start(&why)) << why.toStdString();
    Host().SetVideoAddresses({}, {QStringLiteral("http://%1/vi/").arg(stub.Host())});
    f.project.Page.push_back(std::make_unique<claPage>(&f.project, nullptr, f.project.GetId(), 0, QStringLiteral("index")));
    auto a = std::make_unique<claPageArea>(&f.project, nullptr, f.project.GetId(), QString());
    area = a.get();
    f.project.Page.back()->Area.push_back(std::move(a));
    auto made = claItemFactory::Create(QStringLiteral("Media"), &f.project,
                                       std::make_unique<claDynamicVariables>(&f.project));
    item = dynamic_cast<claItemMedia*>(made.get());
    ASSERT_NE(item, nullptr);
    item->Dyn().Assign(u"Id", f.project.GetId());
    item->Dyn().Assign(u"Type", qint64(claItemMedia::Embed));
    item->Dyn().Assign(u"Width", qint64(200));
    item->Dyn().Assign(u"Height", qint64(150));
    area->Space[0]->Item.push_back(std::move(made));
    row = f.AddSection(QStringLiteral("Media"))
              ->Append(std::make_unique<claPropertyEditTextYoutubeId>(&item->Dyn(), QStringLiteral("Video id"),
                                                                      QStringLiteral("VideoId"), &f.project, item));
    f.Layout();
  }
  // Types `text` into the row's field and commits it, as a user leaving the field does.
  void Type(const QString& text) {
    row->CallMouseDown(row->Width() - 20, 5);
    ASSERT_TRUE(f.field->IsOpen());
    f.field->setText(text);
    f.field->Commit();
  }
  QString Asked() const { return QString::fromUtf8(ReadAll(stub.Temp() + QStringLiteral("/server.log"))); }
  claDynamicVariables& D() { return item->Dyn(); }

  // The program's still folder points at the stub for the test's length.
  struct RestoreVideoAddresses {
    ~RestoreVideoAddresses() { Host().SetVideoAddresses({}, {}); }
  } restoreVideoAddresses;
  PhpTestSite stub;
  PanelFixture f;
  claPageArea* area = nullptr;
  claItemMedia* item = nullptr;
  claPropertyEditTextYoutubeId* row = nullptr;
};
}  // namespace

// Whatever is pasted, the identifier alone is stored, and only a clean one is asked for.
TEST_F(VideoIdRow, PastedLinksAndCodesKeepTheIdentifierAlone) {
  struct Case {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"https://www.youtube.com/embed/abc123?rel=0", "abc123"},
      {"<iframe src=\"https://www.youtube.com/embed/abc123\" frameborder=\"0\"></iframe>", "abc123"},
      {"https://www.youtube.com/embed/abc123", "abc123"},
      {"https://www.youtube.com/watch?v=abc123&t=42", "abc123"},
      {"https://www.youtube.com/watch?v=abc123", "abc123"},
      {"https://youtu.be/abc123", "abc123"},
      {"https://youtu.be/abc123&x=1", "abc123"},
      {"abc_12-3", "abc_12-3"},
      {"abc 123", "abc123"},
      {"https://www.youtube.com/embed/abc123?v=zzz", "abc123"},  // the embed rule comes first
      // Path tricks and quotes never reach the still's address.
      {"../../etc/passwd?x", "etcpasswdx"},
      {"watch?v=ab\"c/../1&t=1", "abc1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    D().Assign(u"VideoId", QStringLiteral("before"));
    Type(QString::fromUtf8(c.typed));
    EXPECT_EQ(D().GetString(u"VideoId"), QString::fromUtf8(c.stored));
    const QString address = QStringLiteral("/vi/%1/maxresdefault.jpg").arg(QString::fromUtf8(c.stored));
    EXPECT_TRUE(WaitFor([&] { return Asked().contains(address); })) << Asked().toStdString();
  }
  // Every address asked for holds an identifier of the clean kind, and nothing else.
  for (const QString& line : Asked().split(u'\n'))
    if (line.contains(u"/vi/"))
      EXPECT_TRUE(QRegularExpression(QStringLiteral("GET /vi/[A-Za-z0-9_-]+/(maxresdefault|0)\\.jpg( |$)"))
                      .match(line.trimmed())
                      .hasMatch())
          << line.toStdString();

  // The last case's largest still is missing, so its default still is asked for after it; the
  // server also logs each connection's end after its request. Only requests count, once the cases'
  // last one has come.
  ASSERT_TRUE(WaitFor([&] { return Asked().contains(QStringLiteral("/vi/abc1/0.jpg")); }, kEventTurn,
                      "the last case's default still"))
      << Asked().toStdString();
  const auto requests = [&] {
    QStringList found;
    for (const QString& line : Asked().split(u'\n'))
      if (line.contains(u"GET /vi/")) found << line;
    return found;
  };
  const qsizetype before = requests().size();

  // Cleared: no preview and no request. A request of the cleared row would reach the server
  // before the one of the identifier typed next.
  D().Assign(u"PreviewImage", qint64(9));
  Type(QString());
  EXPECT_EQ(D().GetString(u"VideoId"), QString());
  EXPECT_EQ(D().GetInt(u"PreviewImage"), 0);
  Type(QStringLiteral("wide"));
  ASSERT_TRUE(WaitFor([&] { return Asked().contains(QStringLiteral("/vi/wide/maxresdefault.jpg")); }, kEventTurn,
                      "the next identifier's still"));
  const QStringList after = requests().mid(before);
  ASSERT_FALSE(after.isEmpty());
  EXPECT_TRUE(after.first().contains(u"/vi/wide/")) << after.join(u'\n').toStdString();
}

// The largest still is missing: the default one follows and sizes the item, at most 700 wide.
TEST_F(VideoIdRow, MissingLargestStillFallsBackAndTheItemIsAtMost700Wide) {
  const qsizetype steps = f.project.UndoManager()->StepNames().size();
  Type(QStringLiteral("https://youtu.be/wide"));
  ASSERT_TRUE(WaitFor([&] { return D().GetInt(u"PreviewImage") != 0; })) << Asked().toStdString();
  const qsizetype largest = Asked().indexOf(u"/vi/wide/maxresdefault.jpg");
  EXPECT_GE(largest, 0);
  EXPECT_GT(Asked().indexOf(u"/vi/wide/0.jpg"), largest);
  EXPECT_EQ(f.project.Media().GetMedia(D().GetInt(u"PreviewImage")), Jpeg(1280, 720));
  EXPECT_EQ(D().GetInt(u"Width"), 700);
  EXPECT_EQ(D().GetInt(u"OrgWidth"), 700);
  EXPECT_EQ(D().GetInt(u"Height"), 393);  // 720 x 700 / 1280 = 393.75, cut
  EXPECT_EQ(D().GetInt(u"OrgHeight"), 393);
  // The typed id is one step, the still another.
  EXPECT_EQ(f.project.UndoManager()->StepNames().size(), steps + 2);
}

// A 200 answer that is no picture stores nothing and asks for no second still.
TEST_F(VideoIdRow, HtmlBodyWithStatus200StoresNothing) {
  const QList<qint64> keys = f.project.Media().Keys();
  Type(QStringLiteral("html"));
  ASSERT_TRUE(WaitFor([&] { return Asked().contains(u"/vi/html/maxresdefault.jpg"); })) << Asked().toStdString();
  WaitFor([] { return false; }, 1000);  // nothing may arrive late either
  EXPECT_EQ(f.project.Media().Keys(), keys);
  EXPECT_EQ(D().GetInt(u"PreviewImage"), 0);
  EXPECT_EQ(D().GetInt(u"Width"), 200);
  EXPECT_EQ(D().GetInt(u"Height"), 150);
  EXPECT_FALSE(Asked().contains(u"/vi/html/0.jpg"));
}

// The item deleted while its still is on the way: the answer touches nothing.
TEST_F(VideoIdRow, DeletedItemIsLeftAlone) {
  const QList<qint64> keys = f.project.Media().Keys();
  Type(QStringLiteral("abc123"));
  area->Selected.push_back(item);
  area->DeleteSelection();
  item = nullptr;
  row = nullptr;
  ASSERT_EQ(area->Space[0]->Item.size(), 1u);  // only the empty first place
  WaitFor([] { return false; }, 1500);
  EXPECT_EQ(f.project.Media().Keys(), keys);
  // Undo brings the item back without the still of the dropped download.
  f.project.UndoManager()->Undo();
  ASSERT_EQ(area->Space[0]->Item.size(), 2u);
  EXPECT_EQ(area->Space[0]->Item[1]->Dyn().GetInt(u"PreviewImage"), 0);
  WaitFor([] { return false; }, 500);
  EXPECT_EQ(f.project.Media().Keys(), keys);
}

// An undo while the still is on the way: the item no longer holds that id, the still is not its.
TEST_F(VideoIdRow, AnswerForAnIdTheItemNoLongerHoldsIsDropped) {
  D().Assign(u"VideoId", QStringLiteral("older"));
  const QList<qint64> keys = f.project.Media().Keys();
  Type(QStringLiteral("abc123"));
  ASSERT_EQ(D().GetString(u"VideoId"), QStringLiteral("abc123"));
  f.project.UndoManager()->Undo();
  ASSERT_EQ(D().GetString(u"VideoId"), QStringLiteral("older"));
  ASSERT_TRUE(WaitFor([&] { return Asked().contains(u"/vi/abc123/maxresdefault.jpg"); })) << Asked().toStdString();
  WaitFor([] { return false; }, 1000);
  EXPECT_EQ(f.project.Media().Keys(), keys);
  EXPECT_EQ(D().GetInt(u"PreviewImage"), 0);
  EXPECT_EQ(D().GetInt(u"Width"), 200);
}
