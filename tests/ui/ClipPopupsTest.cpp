// The two popups that offer clips of the clip library: the counter's digit styles with its counter
// clips, and the backgrounds' picture clips. Clips are real files in a temporary folder, listed and
// given their icons by the library itself.
#include "Multilingual.h"
#include "PanelFixture.h"
#include "claBuiltInPicture.h"
#include "claPropertyEditPopupClips.h"
#include "claClips.h"
#include "claItemCounter.h"
#include "claItemFactory.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claSpace.h"
#include "claPropertyEditPopupBackground.h"
#include "claPropertyEditPopupCounterStyle.h"
#include "claPropertyRows.h"
#include "claPropertyRowsPanel.h"
#include "claPropertySections.h"
#include "claTestUserInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

claTestUserInterface& TestUserInterface();

namespace {

// Ten digit cells of 20 x 30 pixels, each its own colour, so a strip shows which clip it is.
QImage DigitStrip(int hueOffset) {
  QImage strip(200, 30, QImage::Format_ARGB32);
  for (int d = 0; d < 10; ++d)
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 20; ++x) strip.setPixelColor(d * 20 + x, y, QColor::fromHsv((hueOffset + d * 36) % 360, 255, 230));
  return strip;
}

QImage Filled(int w, int h, QColor colour) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

// A clip folder with two counter clips, two background clips and a picture clip, listed by the
// library with the icons its loader made.
struct ClipShelf {
  ClipShelf() {
    Write(first, QStringLiteral("Amber.counter.png"), DigitStrip(30));
    Write(first, QStringLiteral("Neon.counter.png"), DigitStrip(180));
    Write(first, QStringLiteral("Sea.background.png"), Filled(64, 64, Qt::blue));
    Write(first, QStringLiteral("Sky.background.png"), Filled(64, 64, Qt::cyan));
    Write(first, QStringLiteral("Star.png"), Filled(20, 20, Qt::yellow));
    // The same file name in a second folder: a second row with the same value.
    Write(second, QStringLiteral("Sky.background.png"), Filled(64, 64, Qt::red));
    clips.LoadClips({first.path(), second.path()}, cache.path());
    clips.WaitForIcons();
    QCoreApplication::sendPostedEvents();
  }
  static void Write(const QTemporaryDir& dir, const QString& name, const QImage& image) {
    ASSERT_TRUE(image.save(dir.filePath(name), "PNG")) << name.toStdString();
  }
  claClip* Named(const QString& name) const {
    for (size_t i = 1; i < clips.Clip.size(); ++i)
      if (clips.Clip[i]->Name == name) return clips.Clip[i].get();
    return nullptr;
  }
  QByteArray Bytes(const QString& file) const {
    QFile in(first.filePath(file));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  }
  QTemporaryDir first, second, cache;
  claClips clips;
};

// The menu choice is the test's; the menu it would show is kept.
template <class Row>
class Choosing : public Row {
 public:
  using Row::Row;
  qsizetype pick = -1;
  std::vector<claPropertyEditPopup::MenuRow> shown;
  // A press on the value and its release, as the panel delivers them.
  void Press() {
    const int x = int(this->Width()) - 20;
    this->CallMouseDown(x, 5);
    this->CallMouseUp(x, 5);
  }

 protected:
  qsizetype ExecMenu(const QPoint&) override {
    shown = this->Menu();
    return pick;
  }
};
using CounterRow = Choosing<claPropertyEditPopupCounterStyle>;
using BackgroundRow = Choosing<claPropertyEditPopupBackground>;

void English() {
  static const bool loaded = [] {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    return true;
  }();
  (void)loaded;
}

// A counter on a page of the fixture's project, so that the journal finds it again at undo.
claItemCounter* AddCounter(claProject& project) {
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), 0, QStringLiteral("index")));
  auto area = std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString());
  auto made = claItemFactory::Create(QStringLiteral("Counter"), &project, std::make_unique<claDynamicVariables>(&project));
  auto* counter = dynamic_cast<claItemCounter*>(made.get());
  counter->Dyn().Assign(u"Id", project.GetId());
  area->Space[0]->Item.push_back(std::move(made));
  project.Page.back()->Area.push_back(std::move(area));
  return counter;
}

struct CounterOnPanel {
  explicit CounterOnPanel(const claClips& clips) {
    English();
    counter = AddCounter(f.project);
    row = f.AddSection(QStringLiteral("S"))->Append(std::make_unique<CounterRow>(
        &counter->Dyn(), Multilingual::GetString(QStringLiteral("CounterPropertyStyle")), QStringLiteral("Style"),
        counter, &f.project, QString(), &clips));
    f.Layout();
  }
  claDynamicVariables& Dyn() { return counter->Dyn(); }
  PanelFixture f;
  claItemCounter* counter = nullptr;
  CounterRow* row = nullptr;
};

qsizetype RowOf(const std::vector<claPropertyEditPopup::MenuRow>& menu, const QString& value) {
  for (size_t i = 0; i < menu.size(); ++i)
    if (menu[i].hasTag && menu[i].tag == claValue(value)) return qsizetype(i);
  return -1;
}

bool SamePixels(const QImage& a, const QImage& b) {
  return a.size() == b.size() &&
         a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// --- Counter style ---

TEST(CounterStylePopup, WithoutCounterClipsTheMenuIsTheNineFixedRows) {
  claClips clips;  // nothing installed
  CounterOnPanel c(clips);
  static const char* const kStyles[] = {"CounterPropertyStyleBlack",  "CounterPropertyStyleLightBlue",
                                        "CounterPropertyStyleGreen",  "CounterPropertyStyleRed",
                                        "CounterPropertyStyleOrange", "CounterPropertyStylePink",
                                        "CounterPropertyStyleDarkBlue"};
  for (int opening = 0; opening < 2; ++opening) {
    c.row->Press();
    ASSERT_EQ(c.row->shown.size(), 9u) << "opening " << opening;
    for (int n = 1; n <= 7; ++n) {
      const auto& r = c.row->shown[size_t(n - 1)];
      EXPECT_EQ(r.tag, claValue(qint64(n)));
      EXPECT_EQ(r.text, Multilingual::GetString(QLatin1String(kStyles[n - 1])));
      EXPECT_FALSE(r.text.isEmpty());
      // Two digits of the built-in strip at half size.
      const QImage strip = c.counter->GetPicture(n);
      ASSERT_FALSE(strip.isNull());
      EXPECT_TRUE(SamePixels(r.icon, claItemCounter::GetPreviewPicture(strip, 2, true))) << n;
      EXPECT_EQ(r.icon.width(), (strip.width() / 2) % 10 + 2 * (strip.width() / 20));
      EXPECT_TRUE(r.enabled);
    }
    EXPECT_FALSE(c.row->shown[7].hasTag) << "a separator";
    EXPECT_EQ(c.row->shown[8].tag, claValue(qint64(0)));
    EXPECT_EQ(c.row->shown[8].text, Multilingual::GetString(QStringLiteral("CounterPropertyStyleCustomStyle")));
    EXPECT_TRUE(c.row->shown[8].icon.isNull());
  }
}

TEST(CounterStylePopup, ClipRowsFollowTheLibraryAndTheIconsMadeSoFar) {
  ClipShelf shelf;
  CounterOnPanel c(shelf.clips);
  claClip* amber = shelf.Named(QStringLiteral("Amber"));
  ASSERT_NE(amber, nullptr);
  ASSERT_FALSE(amber->Icon.isNull());
  const QImage amberIcon = amber->Icon;
  amber->Icon = QImage();  // the loader has not reached it yet

  for (int opening = 0; opening < 2; ++opening) {
    c.row->Press();
    // Nine fixed rows, the separator and the two counter clips in the library's order; the
    // background and picture clips of the library are not offered.
    ASSERT_EQ(c.row->shown.size(), 12u) << "opening " << opening;
    EXPECT_FALSE(c.row->shown[9].hasTag);
    const auto& first = c.row->shown[10];
    EXPECT_EQ(first.tag, claValue(QStringLiteral("Amber.counter.png")));
    EXPECT_EQ(first.text, QStringLiteral("Amber")) << "the clip's name, no language key";
    EXPECT_FALSE(first.enabled);
    EXPECT_TRUE(SamePixels(first.icon, claBuiltInPicture(u"picCounterMenuLoading.png")));
    EXPECT_FALSE(first.icon.isNull());
    const auto& second = c.row->shown[11];
    EXPECT_EQ(second.tag, claValue(QStringLiteral("Neon.counter.png")));
    EXPECT_TRUE(second.enabled);
    EXPECT_TRUE(SamePixels(second.icon, shelf.Named(QStringLiteral("Neon"))->Icon));
    EXPECT_EQ(second.icon.width(), 41);
  }
  // A disabled row cannot be chosen; once the icon is there, the next opening offers it.
  c.row->pick = 10;
  c.row->Press();
  EXPECT_EQ(c.Dyn().GetInt(u"Style"), 1);
  amber->Icon = amberIcon;
  c.row->Press();
  EXPECT_TRUE(c.row->shown[10].enabled);
  EXPECT_EQ(c.Dyn().GetInt(u"Style"), 0);
  EXPECT_TRUE(c.Dyn().GetBool(u"HasPicture"));
}

TEST(CounterStylePopup, EachChoiceWritesItsKeysInOneUndoStep) {
  ClipShelf shelf;
  CounterOnPanel c(shelf.clips);
  claMedia& media = c.f.project.Media();
  c.row->Press();
  const qsizetype neon = RowOf(c.row->shown, QStringLiteral("Neon.counter.png"));
  ASSERT_GE(neon, 10);
  qint64 neonKey = 0;

  struct Case {
    const char* name;
    qsizetype pick;
    qint64 style;
    bool hasPicture;
    bool fileFromClip;  // "FileId" holds the clip's media key
    qsizetype mediaCount;
    int steps;
  } cases[] = {
      {"a built-in style", 2, 3, false, false, 0, 1},
      {"the own strip", 8, 0, false, false, 0, 2},
      {"a clip", neon, 0, true, true, 1, 3},
      {"back to a built-in style keeps the strip", 1, 2, true, true, 1, 4},
      {"the same clip again takes its entry again", neon, 0, true, true, 1, 5},
      {"the style already stored", 8, 0, true, true, 1, 5},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    c.row->pick = t.pick;
    c.row->Press();
    EXPECT_EQ(c.Dyn().Value(u"Style"), claValue(t.style)) << "always a number";
    EXPECT_EQ(c.Dyn().GetBool(u"HasPicture"), t.hasPicture);
    if (t.fileFromClip) {
      if (neonKey == 0) neonKey = c.Dyn().GetInt(u"FileId");
      EXPECT_EQ(c.Dyn().GetInt(u"FileId"), neonKey);
    } else {
      EXPECT_EQ(c.Dyn().GetInt(u"FileId"), 0);
    }
    EXPECT_EQ(media.Count(), t.mediaCount);
    EXPECT_EQ(c.f.Steps(), t.steps);
  }
  ASSERT_NE(neonKey, 0);
  EXPECT_EQ(media.GetMedia(neonKey), shelf.Bytes(QStringLiteral("Neon.counter.png")));
  EXPECT_TRUE(media.GetName(neonKey).startsWith(QStringLiteral("Neon"))) << "named after the clip's file";
  // The counter shows the clip's digits.
  EXPECT_TRUE(SamePixels(c.counter->GetPicture(0), DigitStrip(180)));

  // One undo takes the clip's three keys back together; the media entry stays.
  c.f.project.UndoManager()->Undo();
  EXPECT_EQ(c.Dyn().Value(u"Style"), claValue(qint64(2)));
  c.f.project.UndoManager()->Undo();
  c.f.project.UndoManager()->Undo();
  EXPECT_EQ(c.Dyn().Value(u"Style"), claValue(qint64(0)));
  EXPECT_FALSE(c.Dyn().GetBool(u"HasPicture"));
  EXPECT_EQ(c.Dyn().GetInt(u"FileId"), 0);
  EXPECT_EQ(media.Count(), 1);
  c.f.project.UndoManager()->Redo();
  EXPECT_TRUE(c.Dyn().GetBool(u"HasPicture"));
  EXPECT_EQ(c.Dyn().GetInt(u"FileId"), neonKey);
}

TEST(CounterStylePopup, ClipThatCannotBeReadWritesNothing) {
  struct Case {
    const char* name;
    std::function<void(const QString& path)> damage;
  } cases[] = {
      {"its file is gone", [](const QString& path) { QFile::remove(path); }},
      {"its file holds no picture",
       [](const QString& path) {
         QFile out(path);
         ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
         out.write("no picture here");
       }},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    ClipShelf shelf;
    CounterOnPanel c(shelf.clips);
    c.Dyn().Assign(u"Style", qint64(5));
    c.row->Press();
    c.row->pick = RowOf(c.row->shown, QStringLiteral("Amber.counter.png"));
    ASSERT_GE(c.row->pick, 10);
    t.damage(shelf.first.filePath(QStringLiteral("Amber.counter.png")));
    const qsizetype messages = TestUserInterface().Messages().size();
    c.row->Press();
    EXPECT_EQ(c.Dyn().Value(u"Style"), claValue(qint64(5)));
    EXPECT_FALSE(c.Dyn().GetBool(u"HasPicture"));
    EXPECT_EQ(c.Dyn().GetInt(u"FileId"), 0);
    EXPECT_EQ(c.f.project.Media().Count(), 0);
    EXPECT_EQ(c.f.Steps(), 0) << "no undo step for a choice that wrote nothing";
    const QStringList shown = TestUserInterface().Messages();
    ASSERT_EQ(shown.size(), messages + 1) << "the user is told";
    EXPECT_TRUE(shown.back().contains(QStringLiteral("Amber.counter.png"))) << shown.back().toStdString();
  }
}

TEST(CounterStylePopup, ClipLoadedBeforeIsNotReadAgain) {
  ClipShelf shelf;
  CounterOnPanel c(shelf.clips);
  c.row->Press();
  c.row->pick = RowOf(c.row->shown, QStringLiteral("Neon.counter.png"));
  c.row->Press();
  const qint64 key = c.Dyn().GetInt(u"FileId");
  ASSERT_NE(key, 0);
  ASSERT_TRUE(QFile::remove(shelf.first.filePath(QStringLiteral("Neon.counter.png"))));
  c.Dyn().Assign(u"Style", qint64(4));
  c.row->Press();
  EXPECT_EQ(c.Dyn().Value(u"Style"), claValue(qint64(0)));
  EXPECT_EQ(c.Dyn().GetInt(u"FileId"), key);
}

TEST(CounterStylePopup, TheCountersPanelOffersIt) {
  English();
  PanelFixture f;
  claItemCounter* counter = AddCounter(f.project);
  claPropertySections sections;
  counter->CallBuildPropertiesSelected(&sections);
  claPropertyEditPopupCounterStyle* style = nullptr;
  std::vector<std::unique_ptr<claPropertyEditSection>> shown;
  for (qsizetype s = 1; s <= sections.Count() && !style; ++s) {
    shown.push_back(std::make_unique<claPropertyEditSection>(sections.Section(s)->caption));
    claPropertyRowsPanel::Deliver(shown.back().get(), sections.Section(s)->rows);
    for (qsizetype i = 1; i <= shown.back()->RowCount() && !style; ++i)
      style = dynamic_cast<claPropertyEditPopupCounterStyle*>(shown.back()->Row(i));
  }
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->Value(), QStringLiteral("Style"));
  EXPECT_EQ(style->ParentCounter(), counter);
  EXPECT_EQ(style->Caption(), Multilingual::GetString(QStringLiteral("CounterPropertyStyle")));
  EXPECT_EQ(style->Base(), &f.project);
  EXPECT_FALSE(style->MqAcessible());
  EXPECT_FALSE(style->HasCheckbox());
}

// --- Background clips ---

struct BackgroundOnPanel {
  explicit BackgroundOnPanel(const claClips& clips) {
    English();
    claDynamicVariables& d = f.Dyn();
    d.SetDefault(u"BgClip", qint64(0));
    d.SetDefault(u"BgHasBackgroundImage", false);
    d.SetDefault(u"BgBackgroundImage", qint64(0));
    row = f.AddSection(QStringLiteral("S"))->Append(std::make_unique<BackgroundRow>(
        &d, QStringLiteral("Clip"), QStringLiteral("BgClip"), QStringLiteral("Bg"), &f.project, QString(), true,
        &clips));
    f.Layout();
  }
  claDynamicVariables& Dyn() { return f.Dyn(); }
  PanelFixture f;
  BackgroundRow* row = nullptr;
};

TEST(BackgroundClipPopup, MenuIsTheFirstRowTheSeparatorAndEachBackgroundClip) {
  claClips none;
  BackgroundOnPanel empty(none);
  empty.row->pick = 0;
  empty.row->Press();
  ASSERT_EQ(empty.row->shown.size(), 2u);
  EXPECT_EQ(empty.row->shown[0].text, Multilingual::GetString(QStringLiteral("BackgroundPictureClipAdd")));
  EXPECT_FALSE(empty.row->shown[1].hasTag);
  EXPECT_EQ(empty.f.Steps(), 0) << "the first row while the key holds 0 writes nothing";

  ClipShelf shelf;
  claClip* sea = shelf.Named(QStringLiteral("Sea"));
  ASSERT_NE(sea, nullptr);
  sea->Icon = QImage();  // still being made
  BackgroundOnPanel b(shelf.clips);
  for (int opening = 0; opening < 2; ++opening) {
    b.row->Press();
    // Sea and the two Sky clips of the two folders; no counter or picture clip.
    ASSERT_EQ(b.row->shown.size(), 5u) << "opening " << opening;
    EXPECT_EQ(b.row->shown[2].tag, claValue(QStringLiteral("Sea.background.png")));
    EXPECT_EQ(b.row->shown[2].text, QStringLiteral("Sea"));
    EXPECT_FALSE(b.row->shown[2].enabled);
    EXPECT_TRUE(SamePixels(b.row->shown[2].icon, claBuiltInPicture(u"picBackgroundClipsLoading.png")));
    EXPECT_FALSE(b.row->shown[2].icon.isNull());
    for (size_t i : {size_t(3), size_t(4)}) {
      EXPECT_EQ(b.row->shown[i].tag, claValue(QStringLiteral("Sky.background.png")));
      EXPECT_TRUE(b.row->shown[i].enabled);
      EXPECT_EQ(b.row->shown[i].icon.size(), QSize(32, 32));
    }
  }
}

TEST(BackgroundClipPopup, ChosenClipBecomesThePictureInOneStepAndTheRowReadsAsItsFirstEntry) {
  ClipShelf shelf;
  BackgroundOnPanel b(shelf.clips);
  claMedia& media = b.f.project.Media();
  const QByteArray sky = shelf.Bytes(QStringLiteral("Sky.background.png"));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    b.row->pick = 4;  // the second folder's Sky: the first of that name is added
    b.row->Press();
    EXPECT_EQ(b.Dyn().Value(u"BgClip"), claValue(qint64(0)));
    EXPECT_EQ(b.row->CurrentCaption(), Multilingual::GetString(QStringLiteral("BackgroundPictureClipAdd")));
    EXPECT_TRUE(b.Dyn().GetBool(u"BgHasBackgroundImage"));
    const qint64 key = b.Dyn().GetInt(u"BgBackgroundImage");
    EXPECT_EQ(media.GetMedia(key), sky);
    EXPECT_TRUE(media.GetName(key).startsWith(QStringLiteral("Sky"))) << "named after the clip's file";
    EXPECT_EQ(media.Count(), 1) << "the same bytes take their entry again";
    // One undo takes the whole choice back; the entry stays.
    b.f.project.UndoManager()->Undo();
    EXPECT_FALSE(b.Dyn().GetBool(u"BgHasBackgroundImage"));
    EXPECT_EQ(b.Dyn().GetInt(u"BgBackgroundImage"), 0);
    EXPECT_EQ(b.Dyn().Value(u"BgClip"), claValue(qint64(0)));
    EXPECT_EQ(media.Count(), 1);
  }
}

TEST(BackgroundClipPopup, ClipThatCannotBeReadLeavesEveryKey) {
  ClipShelf shelf;
  BackgroundOnPanel b(shelf.clips);
  b.Dyn().Assign(u"BgHasBackgroundImage", true);
  b.Dyn().Assign(u"BgBackgroundImage", qint64(77));
  b.row->Press();
  ASSERT_TRUE(QFile::remove(shelf.first.filePath(QStringLiteral("Sea.background.png"))));
  const qsizetype messages = TestUserInterface().Messages().size();
  b.row->pick = 2;
  b.row->Press();
  EXPECT_EQ(b.Dyn().Value(u"BgClip"), claValue(qint64(0))) << "never a file name in the number key";
  EXPECT_TRUE(b.Dyn().GetBool(u"BgHasBackgroundImage"));
  EXPECT_EQ(b.Dyn().GetInt(u"BgBackgroundImage"), 77);
  EXPECT_EQ(b.f.project.Media().Count(), 0);
  EXPECT_EQ(b.f.Steps(), 0);
  EXPECT_EQ(TestUserInterface().Messages().size(), messages + 1);
}

// The background's clip row stays usable while a responsive variant set is active, and its
// writes are that set's own; the counter's style row takes no per-set values and ignores presses.
TEST(ClipPopups, UnderAVariantSetTheBackgroundWritesTheSetsKeysAndTheCounterIgnoresPresses) {
  ClipShelf shelf;
  BackgroundOnPanel b(shelf.clips);
  CounterOnPanel c(shelf.clips);
  {
    claVarSetScope set(1);
    b.row->pick = 3;  // the first Sky
    b.row->Press();
    EXPECT_TRUE(b.Dyn().GetBool(u"BgHasBackgroundImage"));
    EXPECT_NE(b.Dyn().GetInt(u"BgBackgroundImage"), 0);
    c.row->pick = 2;
    c.row->Press();
    EXPECT_TRUE(c.row->shown.empty()) << "no menu opened";
    EXPECT_EQ(c.Dyn().GetInt(u"Style"), 1);
  }
  EXPECT_FALSE(b.Dyn().GetBool(u"BgHasBackgroundImage")) << "the page without the set is as it was";
  EXPECT_EQ(b.Dyn().GetInt(u"BgBackgroundImage"), 0);
}

TEST(ClipMenu, ChosenClipIsFoundIgnoringCaseAndOnlyAmongItsKind) {
  English();
  ClipShelf shelf;
  struct Case {
    const char* file;
    claClip::Kind kind;
    const char* found;  // the clip's name, or null for none
  } cases[] = {
      {"neon.COUNTER.png", claClip::Kind::Counter, "Neon"},
      {"Neon.counter.png", claClip::Kind::Background, nullptr},
      {"Star.png", claClip::Kind::Counter, nullptr},
      {"Gone.counter.png", claClip::Kind::Counter, nullptr},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.file);
    claClip* clip = claPropertyEditPopupClips::LoadChosen(shelf.clips, t.kind, QString::fromLatin1(t.file));
    if (!t.found) {
      EXPECT_EQ(clip, nullptr);
      continue;
    }
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Name, QString::fromLatin1(t.found));
    EXPECT_FALSE(clip->Image.isNull());
    EXPECT_FALSE(clip->Media.isEmpty());
  }
}

}  // namespace
