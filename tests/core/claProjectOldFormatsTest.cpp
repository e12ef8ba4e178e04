// Files of every older format version the program opens: each is written here byte by byte in
// the layout of its version, opened, checked for the repairs its version needs, and saved again.
#include "ProjectFileBytes.h"
#include "Multilingual.h"
#include "claAlignmentGuide.h"
#include "claHost.h"
#include "claBinaryStream.h"
#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claSpace.h"
#include "claTestUserInterface.h"

#include <QBuffer>
#include <QDateTime>
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {
using Entries = std::initializer_list<std::pair<const char16_t*, claValue>>;

// A property record; its layout is the same in every format version.
void Record(claBinaryStream& s, Entries entries) {
  claDynamicVariables d;
  for (const auto& [key, value] : entries) d.Assign(key, value);
  d.Save(s, false);
}

constexpr qint64 kMediaKey = 3;
const QByteArray kMediaBytes = "hello media";
const QDateTime kMediaCreated(QDate(2015, 3, 4), QTime(5, 6, 7));
const QString kItemCode = QStringLiteral("<i>item</i>");

// An area record: up to format 5 an area held one space and its record gave no space count.
void Area(claBinaryStream& s, qint32 version, Entries entries, bool withItem) {
  Record(s, entries);
  if (version >= 6) s.WriteInt32(0);  // last space index
  s.WriteInt32(withItem ? 1 : 0);
  if (withItem) {
    s.WritePString(QByteArray("Shape"));
    Record(s, {{u"Type", "Shape"}, {u"Id", qint64(30)}, {u"HtmlCodeCode", kItemCode}, {u"HtmlCssCode", ""}});
  }
  s.WriteInt32(withItem ? 1 : 0);  // guides
  if (withItem) {
    s.WriteInt32(40);
    s.WriteInt32(1);
  }
}

// A whole file of `version` as the program of that version wrote it: a page (ids from before the
// id counter existed) with a cover background and old code fields, its area on an area template
// holding an item, three font templates and a media entry the page uses.
QByteArray OldFile(qint32 version) {
  QByteArray bytes;
  claBinaryStream s(&bytes);
  s.WritePString(QByteArray("Solvanto Version 3.5.1 Document"));
  s.WriteInt32(version);
  s.WriteInt32(0);  // no preview picture
  s.WritePString(QByteArray("old site"));
  Record(s, {{u"IdCounter", qint64(0)},
             {u"Retina", true},
             {u"SolvantoVersion", "3.5"},
             {u"AdminPassword", "quilp"}});

  s.WriteInt32(1);
  Record(s, {{u"Id", qint64(5)},
             {u"Parent", qint64(0)},
             {u"TemplatePage", qint64(0)},
             {u"Name", "Home"},
             {u"DisableContent", false},
             {u"HtmlHeaderCode", "<meta x>"},
             {u"HtmlBodyCode", ""},
             {u"HtmlCssCode", ""},
             {u"MenuPicture", kMediaKey},
             {u"BackgroundImageRepeat", qint64(4)},
             {u"BackgroundImagePositionHorizontal", "left"},
             {u"BackgroundImagePositionVertical", "top"}});
  s.WriteInt32(1);
  Area(s, version,
       {{u"Id", qint64(20)}, {u"TemplateArea", qint64(7)}, {u"HtmlCodeCode", "<p>area</p>"}, {u"HtmlCssCode", ""}},
       true);
  if (version >= 8) {
    Record(s, {{u"NotAllocatedCode", "kept"}});
    s.WriteInt32(0);  // last snippet index
    Record(s, {{u"Code", "<s>"}, {u"Before", ""}, {u"After", ""}});
  }

  s.WriteInt32(0);  // page templates
  s.WriteInt32(1);  // area templates
  Area(s, version, {{u"Id", qint64(7)}, {u"TemplateArea", qint64(0)}, {u"HtmlCodeCode", "<p>tpl</p>"}, {u"HtmlCssCode", ""}},
       false);

  s.WriteInt32(3);
  s.WriteInt32(0);
  s.WritePString(QByteArray("MasterFont"));
  Record(s, {{u"Size", qint64(16)}});
  s.WriteInt32(-5);
  s.WritePString(QByteArray("Headline1Font"));
  Record(s, {{u"StyleEnabled", true}, {u"SizeEnabled", true}, {u"Size", qint64(30)}});
  s.WriteInt32(3);
  s.WritePString(QByteArray("Mine"));
  Record(s, {{u"Size", qint64(20)}});  // stores no enable flag

  s.WriteInt32(1);
  if (version >= 7) {
    Record(s, {{u"Key", kMediaKey},
               {u"Name", "notes.txt"},
               {u"Comment", "a note"},
               {u"CreationDate", claDate{kMediaCreated.toMSecsSinceEpoch() / 1000.0}},
               {u"Length", qint64(kMediaBytes.size())}});
  } else {
    s.WriteInt32(kMediaKey);
    s.WritePString(QByteArray("notes.txt"));
    s.WritePString(QByteArray("a note"));
    s.WritePString(kMediaCreated.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8());
    s.WriteInt32(static_cast<qint32>(kMediaBytes.size()));
  }
  s.WriteBytes(kMediaBytes);
  s.Close();
  return bytes;
}

QByteArray Bytes(claProject& p) { return ProjectFileBytes(p); }

claProjectFile::ReadResult Read(QByteArray bytes) {
  return ReadProjectFileBytes(std::move(bytes), false, QStringLiteral("old.svp"));
}

// What a file of a version must look like once opened; each flag names the repair or old layout
// the version calls for.
struct Row {
  qint32 version;
  bool fontFlagsOnByDefault;  // text styles made while reading switch their six flags on
  bool oldMediaForm;          // media entries in the fixed old form, without "Position"
  bool before8;               // Retina off, headlines repaired, code fields imported, cover centred
};

const Row kRows[] = {
    {2, true, true, true},   {3, false, true, true},  {4, false, true, true},  {5, false, true, true},
    {6, false, true, true},  {7, false, false, true}, {8, false, false, false},
};

const QStringList kEnableFlags{QStringLiteral("FontEnabled"),  QStringLiteral("ColorEnabled"),
                               QStringLiteral("SizeEnabled"),  QStringLiteral("StyleEnabled"),
                               QStringLiteral("LineSpaceEnabled"), QStringLiteral("AlignmentEnabled")};

// The repaired project; also what the format-9 file must read back as.
void ExpectRepaired(claProject& p, const Row& row, bool resaved) {
  SCOPED_TRACE(resaved ? "read back from format 9" : "opened");
  EXPECT_FALSE(p.OpenOldFontHack);
  EXPECT_FALSE(p.ReadingFile);
  EXPECT_EQ(p.Information, QStringLiteral("old site"));
  EXPECT_EQ(p.Dyn().GetBool(u"Retina"), !row.before8);
  EXPECT_EQ(p.Dyn().GetString(u"AdminPassword"), QString());

  // Ids: the file had no counter, so the start page becomes 1 and the area template is renumbered,
  // with the area's reference to it.
  ASSERT_EQ(p.Page.size(), 2u);
  ASSERT_EQ(p.TemplateArea.size(), 2u);
  claPage& page = *p.Page[1];
  EXPECT_EQ(page.Dyn().GetInt(u"Id"), 1);
  EXPECT_EQ(p.TemplateArea[1]->Dyn().GetInt(u"Id"), 2);
  EXPECT_EQ(p.Dyn().GetInt(u"IdCounter"), 2);

  // The area: its one space with the item, the empty space editing keeps after it, the guide.
  ASSERT_EQ(page.Area.size(), 2u);
  claPageArea& area = *page.Area[1];
  EXPECT_EQ(area.Dyn().GetInt(u"Id"), 20);
  EXPECT_EQ(area.Dyn().GetInt(u"TemplateArea"), 2);
  ASSERT_EQ(area.Space.size(), 2u);
  ASSERT_EQ(area.Space[0]->Item.size(), 2u);
  EXPECT_EQ(area.Space[0]->Item[1]->Type(), QStringLiteral("Shape"));
  EXPECT_EQ(area.Space[0]->Item[1]->Dyn().GetInt(u"Id"), 30);
  EXPECT_EQ(area.Space[1]->Item.size(), 1u);
  ASSERT_EQ(area.AlignmentGuide.size(), 2u);
  EXPECT_EQ(area.AlignmentGuide[1]->Pos, 40);
  EXPECT_EQ(area.AlignmentGuide[1]->Alignment, 1);
  EXPECT_EQ(p.TemplateArea[1]->Space[0]->Item.size(), 1u);
  EXPECT_EQ(p.TemplateArea[1]->AlignmentGuide.size(), 1u);

  // Code: old fields became the page's unplaced code (deepest template first); later files carry
  // their own snippet list.
  claCodeSnippets& snippets = page.Snippets();
  if (row.before8) {
    EXPECT_EQ(snippets.Dyn().GetString(u"NotAllocatedCode"),
              QStringLiteral("<meta x>\n\n<p>tpl</p>\n\n<p>area</p>\n\n\n\n\n\n") + kItemCode);
    EXPECT_TRUE(snippets.Snippet.empty());
  } else {
    EXPECT_EQ(snippets.Dyn().GetString(u"NotAllocatedCode"), QStringLiteral("kept"));
    ASSERT_EQ(snippets.Snippet.size(), 1u);
    EXPECT_EQ(snippets.Snippet[0]->Dyn().GetString(u"Code"), QStringLiteral("<s>"));
  }

  // Cover backgrounds of old files were centred.
  EXPECT_EQ(page.Dyn().GetString(u"BackgroundImagePositionHorizontal"),
            row.before8 ? QStringLiteral("center") : QStringLiteral("left"));
  EXPECT_EQ(page.Dyn().GetString(u"BackgroundImagePositionVertical"),
            row.before8 ? QStringLiteral("center") : QStringLiteral("top"));

  // Text styles made while the file was read: the user's template and the area's own.
  claFontTemplates& templates = p.FontTemplates();
  ASSERT_NE(templates.GetFont(3), nullptr);
  for (const QString& flag : kEnableFlags) {
    EXPECT_EQ(templates.GetFont(3)->Dyn()->GetBool(flag), row.fontFlagsOnByDefault) << flag.toStdString();
    EXPECT_EQ(area.Dyn().GetBool(QString(QStringLiteral("BlogFont") + flag)), row.fontFlagsOnByDefault) << flag.toStdString();
  }
  EXPECT_EQ(templates.GetFont(3)->Dyn()->GetInt(u"Size"), 20);
  EXPECT_EQ(templates.GetFont(0)->Dyn()->GetInt(u"Size"), 16);
  EXPECT_EQ(templates.GetFont(0)->Dyn()->GetInt(u"Type"), 1);
  // Headlines of old files take style and size from the master.
  for (qint64 id = -10; id <= -5; ++id) {
    ASSERT_NE(templates.GetFont(id), nullptr);
    // Format 8 keeps what the file (-5) or the built-in set (the others) says: on.
    const bool stored = !row.before8;
    EXPECT_EQ(templates.GetFont(id)->Dyn()->GetBool(u"StyleEnabled"), stored) << id;
    EXPECT_EQ(templates.GetFont(id)->Dyn()->GetBool(u"SizeEnabled"), stored) << id;
  }

  claMedia& media = p.Media();
  ASSERT_EQ(media.Keys(), QList<qint64>{kMediaKey});
  EXPECT_EQ(media.GetMedia(kMediaKey), kMediaBytes);
  EXPECT_EQ(media.GetName(kMediaKey), QStringLiteral("notes.txt"));
  EXPECT_EQ(media.GetComment(kMediaKey, 0, true), QStringLiteral("a note"));
  EXPECT_EQ(media.GetCreationDate(kMediaKey).seconds, kMediaCreated.toMSecsSinceEpoch() / 1000.0);
  // The offset the bytes were read from: old-form entries have none until read from a later file.
  EXPECT_EQ(media.MetaData(kMediaKey)->HasKey(u"Position"), resaved || !row.oldMediaForm);
}

// Records the program writes after opening (the undo journal's) have today's layout, whatever
// version the project was read from.
void ExpectTodaysRecordsRead(claProject& p) {
  QByteArray record;
  {
    claBinaryStream s(&record);
    p.Page[1]->Save(s, false);
    s.Close();
  }
  claBinaryStream s(static_cast<const QByteArray&>(record));
  claPage copy(&p, std::make_unique<claDynamicVariables>(&p), 0, 0, QString());
  ASSERT_NO_THROW(copy.Load(s, false));
  EXPECT_EQ(s.Remaining(), 0) << "the page record was not read whole";
  ASSERT_EQ(copy.Area.size(), 2u);
  EXPECT_EQ(copy.Area[1]->Space[0]->Item.size(), 2u);
  EXPECT_EQ(copy.Area[1]->AlignmentGuide.size(), 2u);
  EXPECT_EQ(copy.Snippets().Dyn().GetString(u"NotAllocatedCode"),
            p.Page[1]->Snippets().Dyn().GetString(u"NotAllocatedCode"));
  EXPECT_EQ(copy.Snippets().Snippet.size(), p.Page[1]->Snippets().Snippet.size());
}

// The records of the document: the project's, its pages', areas', items' and snippet lists'.
QByteArray DocumentRecords(claProject& p) {
  QByteArray all = p.Dyn().Serialize(false);
  auto addArea = [&all](claPageArea& area) {
    all += area.Dyn().Serialize(false);
    for (const auto& space : area.Space)
      for (size_t i = 1; i < space->Item.size(); ++i) all += space->Item[i]->Dyn().Serialize(false);
  };
  for (size_t i = 1; i < p.Page.size(); ++i) {
    all += p.Page[i]->Dyn().Serialize(false) + p.Page[i]->Snippets().Dyn().Serialize(false);
    for (const auto& snippet : p.Page[i]->Snippets().Snippet) all += snippet->Dyn().Serialize(false);
    for (size_t a = 1; a < p.Page[i]->Area.size(); ++a) addArea(*p.Page[i]->Area[a]);
  }
  for (size_t i = 1; i < p.TemplateArea.size(); ++i) addArea(*p.TemplateArea[i]);
  return all;
}

// The file bytes without the media offsets, which by their nature differ between two files.
QByteArray BytesWithoutPositions(claProject& p) {
  for (qint64 key : p.Media().Keys())
    if (p.Media().MetaData(key)->HasKey(u"Position")) p.Media().MetaData(key)->Remove(u"Position");
  return Bytes(p);
}

class ProjectOldFormatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    static_cast<claTestUserInterface&>(Host().UserInterface()).Clear();
  }
};


// One version's file opened, checked, saved as format 9 and read back; a failed assertion ends
// this version's round only.
void OpenRepairAndResave(const Row& row) {
  SCOPED_TRACE(::testing::Message() << "format " << row.version);
  auto opened = Read(OldFile(row.version));
  ASSERT_TRUE(opened.project) << opened.error.toStdString();
  EXPECT_EQ(opened.version, row.version);
  EXPECT_EQ(opened.project->FileVersion, row.version);
  ExpectRepaired(*opened.project, row, false);
  ExpectTodaysRecordsRead(*opened.project);

  const QByteArray saved = Bytes(*opened.project);
  auto again = Read(saved);
  ASSERT_TRUE(again.project) << again.error.toStdString();
  EXPECT_EQ(again.version, claProjectFile::kFormatVersion);
  ExpectRepaired(*again.project, row, true);
  EXPECT_EQ(DocumentRecords(*again.project), DocumentRecords(*opened.project));
  // Read from a file, the built-in link templates become paragraph styles with two more keys,
  // and every media entry notes where its bytes lay: past those, format 9 reads back as written.
  auto third = Read(Bytes(*again.project));
  ASSERT_TRUE(third.project) << third.error.toStdString();
  EXPECT_EQ(BytesWithoutPositions(*third.project), BytesWithoutPositions(*again.project));
}
}  // namespace

TEST_F(ProjectOldFormatsTest, EachOlderVersionOpensRepairedAndSavesAsFormatNine) {
  for (const Row& row : kRows) OpenRepairAndResave(row);
  EXPECT_TRUE(static_cast<claTestUserInterface&>(Host().UserInterface()).Messages().isEmpty());
}
