#include "Multilingual.h"
#include "claBinaryStream.h"
#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claMedia.h"
#include "claPage.h"
#include "claProject.h"
#include "claTestUserInterface.h"
#include "claUndoManager.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QString T(const char* key, const QString& p1 = {}) { return Multilingual::GetString(QString::fromLatin1(key), p1); }

class UndoJournal : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    TestUserInterface().Clear();
    page = new claPage(&project, nullptr, 11, 0, QStringLiteral("Home"));
    project.Page.emplace_back(page);
    page->Dyn().Assign(u"Width", qint64(100));
  }
  claUndoManager& J() { return *project.UndoManager(); }
  QStringList Messages() const { return TestUserInterface().Messages(); }

  claProject project;
  claPage* page = nullptr;
};

// Overwrites journal bytes in place, as damage on disk would.
void Damage(claUndoManager& j, const QByteArray& find, int which, const QByteArray& with) {
  const QByteArray bytes = j.JournalBytes();
  qsizetype at = -1;
  for (int i = 0; i <= which; ++i) at = bytes.indexOf(find, at + 1);
  ASSERT_GE(at, 0);
  QFile f(j.JournalFileName());
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.seek(at);
  f.write(with);
}

}  // namespace

TEST_F(UndoJournal, OneStepOfOnePropertyGoesBackAndForth) {
  EXPECT_EQ(J().GetUndoMenuTitle(), T("MenuEditUndo"));
  EXPECT_EQ(J().GetRedoMenuTitle(), T("MenuEditRedo"));
  EXPECT_TRUE(J().JournalFileName().isEmpty());  // nothing recorded, no file yet

  J().StopStep(T("UndoMove"));
  page->Dyn().SetValue(u"Width", QByteArray("wide"));  // a change of type as well
  EXPECT_EQ(J().Records(), 2);
  EXPECT_EQ(J().Pos(), 1);
  EXPECT_EQ(J().GetUndoMenuTitle(), QStringLiteral("Undo Move"));
  EXPECT_EQ(J().GetRedoMenuTitle(), T("MenuEditRedo"));

  page->Dyn().SetModified(false);
  J().Undo();
  EXPECT_EQ(page->Dyn().Lookup(u"Width", {}), claValue(qint64(100)));
  EXPECT_FALSE(page->Dyn().Modified());  // put back directly, not through the editing path
  EXPECT_EQ(J().Pos(), -1);
  EXPECT_EQ(J().Records(), 2);
  EXPECT_EQ(J().GetUndoMenuTitle(), T("MenuEditUndo"));
  EXPECT_EQ(J().GetRedoMenuTitle(), QStringLiteral("Redo Move"));

  J().Redo();
  EXPECT_EQ(page->Dyn().GetBytes(u"Width"), QByteArray("wide"));
  EXPECT_EQ(J().Pos(), 1);
  J().Redo();  // no tail: nothing happens
  EXPECT_EQ(J().Pos(), 1);
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(UndoJournal, RecordIsBigEndianAndNamesItsOwner) {
  // Owner kinds: an object by its Id, the project's own record, a media entry's metadata.
  const qint64 media = project.Media().InsertMedia("bytes", QStringLiteral("a.png"), QImage(), QString());
  struct Case {
    claDynamicVariables* store;
    const char16_t* key;
    qint32 owner;
    qint32 mediaKey;
  } cases[] = {
      {&page->Dyn(), u"Width", 11, 0},
      {&project.Dyn(), u"IndexFileName", -1, 0},
      {project.Media().MetaData(media), u"Comment", -2, qint32(media)},
  };
  for (const Case& c : cases) {
    const QString key = QString::fromUtf16(c.key);
    const claValue before = c.store->Value(key);
    J().StopStep(T("UndoModification"));
    c.store->SetValue(key, QByteArray("changed"));
    QByteArray bytes = J().JournalBytes();
    const qsizetype at = bytes.lastIndexOf("PROPERTY") - 1;
    claBinaryStream in(bytes.mid(at));
    in.SetBigEndian(true);
    EXPECT_EQ(in.ReadPString(), QByteArray("PROPERTY"));
    EXPECT_EQ(in.ReadInt32(), c.owner) << qPrintable(key);
    EXPECT_EQ(in.ReadInt32(), c.mediaKey);
    EXPECT_EQ(QString::fromUtf8(in.ReadPString()), key);
    const quint64 length = in.ReadUInt64();
    claDynamicVariables old, now;
    old.LoadValue(in, false);
    EXPECT_EQ(in.Position(), 1 + 8 + 4 + 4 + 1 + key.size() + 8 + qint64(length));
    now.LoadValue(in, false);
    EXPECT_TRUE(in.EndOfFile());
    EXPECT_EQ(old.Value(key), before);
    EXPECT_EQ(now.GetBytes(key), QByteArray("changed"));

    J().Undo();
    EXPECT_EQ(c.store->Value(key), before) << qPrintable(key);
    J().Redo();
    EXPECT_EQ(c.store->GetBytes(key), QByteArray("changed"));
  }
}

TEST_F(UndoJournal, VariantSetEditIsUndoneInItsSet) {
  page->Dyn().Assign(u"3_Height", qint64(30));
  page->Dyn().Assign(u"Height", qint64(10));
  {
    claVarSetScope set(3);
    J().StopStep(T("UndoResize"));
    page->Dyn().SetValue(u"Width", qint64(300));   // the set had no value of its own
    page->Dyn().SetValue(u"Height", qint64(33));   // the set had one
  }
  EXPECT_EQ(page->Dyn().GetInt(u"3_Width"), 300);
  J().Undo();
  EXPECT_FALSE(page->Dyn().HasKey(u"3_Width"));  // removed again, not left at the plain value
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 100);
  EXPECT_EQ(page->Dyn().GetInt(u"3_Height"), 30);
  EXPECT_EQ(page->Dyn().GetInt(u"Height"), 10);
  J().Redo();
  EXPECT_EQ(page->Dyn().GetInt(u"3_Width"), 300);
  EXPECT_EQ(page->Dyn().GetInt(u"3_Height"), 33);
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 100);
}

TEST_F(UndoJournal, StepsWalkBackAndForthAndANewRecordCutsTheTail) {
  for (int i = 1; i <= 3; ++i) {
    J().StopStep(QStringLiteral("Step %1").arg(i));
    page->Dyn().SetValue(u"Width", qint64(100 + i));
    page->Dyn().SetValue(u"Name", QStringLiteral("n%1").arg(i));
  }
  J().Undo();
  J().Undo();
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 101);
  EXPECT_EQ(page->Dyn().GetString(u"Name"), QStringLiteral("n1"));
  EXPECT_EQ(J().GetRedoMenuTitle(), QStringLiteral("Redo Step 2"));
  J().Redo();
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 102);
  EXPECT_EQ(J().Pos(), 5);

  J().StopStep(QStringLiteral("New"));  // cuts step 3
  page->Dyn().SetValue(u"Width", qint64(7));
  EXPECT_EQ(J().StepNames(), (QStringList{"Step 1", "Step 2", "New"}));
  EXPECT_EQ(J().GetRedoMenuTitle(), T("MenuEditRedo"));
  J().Undo();
  J().Undo();
  J().Undo();
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 100);
  EXPECT_EQ(page->Dyn().GetString(u"Name"), QStringLiteral("Home"));
  J().Undo();  // empty history: nothing changes
  EXPECT_EQ(J().Pos(), -1);
}

TEST_F(UndoJournal, TitlesSkipUnnamedStepsAndFollowTheLock) {
  J().StopStep(QStringLiteral("Named"));
  page->Dyn().SetValue(u"Width", qint64(1));
  J().StopStep(QString());
  page->Dyn().SetValue(u"Width", qint64(2));
  EXPECT_EQ(J().GetUndoMenuTitle(), QStringLiteral("Undo Named"));
  J().SetUndoLock(true);
  EXPECT_EQ(J().GetUndoMenuTitle(), T("MenuEditUndo"));
  J().SetUndoLock(false);
  J().Undo();  // the unnamed step alone
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 1);
  EXPECT_EQ(J().GetRedoMenuTitle(), T("MenuEditRedo"));  // the tail names nothing
}

TEST_F(UndoJournal, NothingIsRecordedWhileWriting) {
  J().StopStep(QStringLiteral("A"));
  const qsizetype before = J().Records();
  J().SetWriting(true);
  J().StopStep(QStringLiteral("B"));
  page->Dyn().SetValue(u"Width", qint64(5));
  J().ChangeText2(11, QStringLiteral("x"), 0, 0);
  J().Undo();
  J().SetWriting(false);
  EXPECT_EQ(J().Records(), before);
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 5);
}

// The history is not cut at any number of steps: the undo-count preference of the settings file
// is not applied to it. A hundred and twenty steps all go back to the start and forward again.
TEST_F(UndoJournal, EveryStepIsKeptWhileTheProjectIsOpen) {
  constexpr int kSteps = 120;
  for (int i = 1; i <= kSteps; ++i) {
    J().StopStep(QStringLiteral("Step %1").arg(i));
    page->Dyn().SetValue(u"Width", qint64(i));
  }
  EXPECT_EQ(J().StepNames().size(), kSteps);
  for (int i = kSteps; i >= 1; --i) {
    ASSERT_EQ(J().GetUndoMenuTitle(), QStringLiteral("Undo Step %1").arg(i));
    J().Undo();
    ASSERT_EQ(page->Dyn().GetInt(u"Width"), i == 1 ? 100 : i - 1);
  }
  EXPECT_EQ(J().GetUndoMenuTitle(), T("MenuEditUndo"));
  for (int i = 1; i <= kSteps; ++i) {
    ASSERT_EQ(J().GetRedoMenuTitle(), QStringLiteral("Redo Step %1").arg(i));
    J().Redo();
    ASSERT_EQ(page->Dyn().GetInt(u"Width"), i);
  }
  EXPECT_EQ(J().GetRedoMenuTitle(), T("MenuEditRedo"));
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(UndoJournal, ManyDistinctStepNamesStayWithTheirSteps) {
  // More distinct names than the name table holds before it is compacted, and again after; the
  // size limit lets the oldest steps (and with them some names) go meanwhile.
  J().StopStep(QStringLiteral("Probe"));
  page->Dyn().SetValue(u"Width", qint64(0));
  const qint64 perStep = J().JournalBytes().size();
  J().SetSizeLimit(40 * perStep);
  for (int i = 1; i <= 300; ++i) {
    J().StopStep(QStringLiteral("Step %1").arg(i % 150));  // names come back after a while
    page->Dyn().SetValue(u"Width", qint64(i));
  }
  const QStringList names = J().StepNames();
  ASSERT_GE(names.size(), 20);
  ASSERT_LT(names.size(), 150);
  QStringList expected;
  for (int i = 300 - int(names.size()) + 1; i <= 300; ++i) expected << QStringLiteral("Step %1").arg(i % 150);
  EXPECT_EQ(names, expected);
  EXPECT_EQ(J().GetUndoMenuTitle(), QStringLiteral("Undo Step 0"));
  J().Undo();
  EXPECT_EQ(J().GetUndoMenuTitle(), QStringLiteral("Undo Step 149"));
  EXPECT_EQ(J().GetRedoMenuTitle(), QStringLiteral("Redo Step 0"));
}

// ChangeProperty1 begins the record in memory and ChangeProperty2 completes it: what happens in
// between (the journal written out and read, the redo tail cut) leaves it whole.
TEST_F(UndoJournal, PropertyRecordBegunBeforeAWriteOrACutIsRecordedWhole) {
  claDynamicVariables& d = page->Dyn();
  J().StopStep(QStringLiteral("A"));
  d.SetValue(u"Width", qint64(1));
  J().StopStep(QStringLiteral("B"));
  J().ChangeProperty1(d, u"Width", d.Value(u"Width"));  // the value before, as the store holds it
  EXPECT_EQ(J().JournalBytes().count("PROPERTY"), 1);  // only what is complete
  d.Assign(u"Width", qint64(50));
  J().ChangeProperty2(d, u"Width", d.Value(u"Width"));
  EXPECT_EQ(J().JournalBytes().count("PROPERTY"), 2);
  J().Undo();
  EXPECT_EQ(d.GetInt(u"Width"), 1);

  // "B" is the redo tail now: the record completed after it cuts it and joins step "A".
  J().ChangeProperty1(d, u"Width", d.Value(u"Width"));  // the value before, as the store holds it
  d.Assign(u"Width", qint64(60));
  J().ChangeProperty2(d, u"Width", d.Value(u"Width"));
  EXPECT_EQ(J().StepNames(), QStringList{"A"});
  EXPECT_EQ(J().JournalBytes().count("PROPERTY"), 2);
  J().Undo();
  EXPECT_EQ(d.GetInt(u"Width"), 100);
  J().Redo();
  EXPECT_EQ(d.GetInt(u"Width"), 60);
  EXPECT_TRUE(Messages().isEmpty());
}

// A step recorded after an undo takes the undone step's place in the file: whatever of the longer
// undone step lies past the new end is never read as a record, and the file does not grow with
// each round of undo and new step.
TEST_F(UndoJournal, ANewStepAfterAnUndoTakesTheUndoneStepsPlace) {
  const QByteArray big(200 * 1024, 'x');
  J().StopStep(QStringLiteral("Long"));
  page->Dyn().SetValue(u"Name", big);
  J().JournalBytes();  // in the file
  J().Undo();
  const qint64 longFile = QFileInfo(J().JournalFileName()).size();
  EXPECT_GE(longFile, big.size());

  J().StopStep(QStringLiteral("Short"));
  page->Dyn().SetValue(u"Width", qint64(7));
  const QByteArray live = J().JournalBytes();
  EXPECT_EQ(live.count("PROPERTY"), 1);
  EXPECT_FALSE(live.contains("xxxx"));
  EXPECT_EQ(J().StepNames(), QStringList{"Short"});
  EXPECT_EQ(J().GetRedoMenuTitle(), T("MenuEditRedo"));
  J().Undo();
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 100);
  J().Redo();
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 7);
  J().Redo();  // the long step is gone, not a tail
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 7);
  EXPECT_NE(page->Dyn().GetBytes(u"Name"), big);

  for (int i = 0; i < 10; ++i) {
    J().StopStep(QStringLiteral("Again"));
    page->Dyn().SetValue(u"Name", QByteArray(big + QByteArray::number(i)));
    J().JournalBytes();
    J().Undo();
  }
  EXPECT_LE(QFileInfo(J().JournalFileName()).size(), longFile + 1024);
  J().Redo();
  EXPECT_EQ(page->Dyn().GetBytes(u"Name"), QByteArray(big + "9"));
  J().Undo();
  J().Undo();
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 100);
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(UndoJournal, SizeLimitKeepsTheFileSmall) {
  J().SetSizeLimit(256 * 1024);
  const QByteArray big(100 * 1024, 'x');
  for (int i = 0; i < 60; ++i) {
    J().StopStep(QStringLiteral("Step"));
    page->Dyn().SetValue(u"Name", QByteArray(big + QByteArray::number(i)));
  }
  J().JournalBytes();  // writes what is pending
  EXPECT_LE(QFileInfo(J().JournalFileName()).size(), 4 * 256 * 1024);  // not 60 x 100 KiB
  EXPECT_LE(J().StepNames().size(), 3);
  J().Undo();
  EXPECT_EQ(page->Dyn().GetBytes(u"Name"), QByteArray(big + "58"));
  // The owner learns, once, that the oldest steps can no longer be undone.
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages().front().contains(T("UndoJournalOldStepsDropped", claHost::FormatByteString(256 * 1024))))
      << Messages().front().toStdString();
}

TEST_F(UndoJournal, FileIsPrivateUniqueAndRemovedWithItsDocument) {
  auto copy = std::make_unique<claProject>();
  copy->Dyn().Assign(u"WebsiteId", project.Dyn().GetInt(u"WebsiteId"));
  copy->SetUndoManager(std::make_unique<claUndoManager>(copy.get()));  // named after the same number
  J().StopStep(QStringLiteral("A"));
  copy->UndoManager()->StopStep(QStringLiteral("B"));
  const QString mine = J().JournalFileName();
  const QString theirs = copy->UndoManager()->JournalFileName();
  EXPECT_NE(mine, theirs);
  EXPECT_TRUE(QFileInfo(mine).fileName().startsWith(
      QStringLiteral("SolvantoUndoRedoStoreFile") + QString::number(project.Dyn().GetInt(u"WebsiteId"))));
  EXPECT_EQ(QFileInfo(mine).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
            QFileDevice::Permissions());
  copy.reset();
  EXPECT_FALSE(QFileInfo::exists(theirs));
  EXPECT_TRUE(QFileInfo::exists(mine));
}

TEST_F(UndoJournal, DamagedRecordLeavesTheModelAsItWasAndIsToldOnce) {
  J().StopStep(QStringLiteral("A"));
  page->Dyn().SetValue(u"Width", qint64(1));
  J().StopStep(QStringLiteral("B"));
  page->Dyn().SetValue(u"Name", QStringLiteral("first"));
  page->Dyn().SetValue(u"Width", qint64(2));
  // Damage the step's older record: the newer one must not be applied alone.
  Damage(J(), "PROPERTY", 1, "PROPERTX");
  J().Undo();
  EXPECT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages().value(0).contains(QStringLiteral("PROPERTX")));
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 2);
  EXPECT_EQ(page->Dyn().GetString(u"Name"), QStringLiteral("first"));
  EXPECT_EQ(J().GetUndoMenuTitle(), T("MenuEditUndo"));  // no way past the damage
  // The journal goes on working.
  J().StopStep(QStringLiteral("C"));
  page->Dyn().SetValue(u"Width", qint64(3));
  J().Undo();
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 2);
}

TEST_F(UndoJournal, StepThatNoLongerFitsTheModelIsTakenBackWhole) {
  auto* other = new claPage(&project, nullptr, 12, 0, QStringLiteral("Other"));
  project.Page.emplace_back(other);
  J().StopStep(QStringLiteral("Both"));
  page->Dyn().SetValue(u"Width", qint64(1));
  other->Dyn().SetValue(u"Name", QStringLiteral("changed"));
  project.Page.pop_back();  // the second owner is gone behind the journal's back
  J().Undo();
  EXPECT_EQ(Messages().size(), 1);
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 1);  // applied, then taken back with the step
}

TEST_F(UndoJournal, LengthFieldsAreCheckedBeforeUse) {
  J().StopStep(QStringLiteral("A"));
  page->Dyn().SetValue(u"Width", qint64(1));
  const QByteArray bytes = J().JournalBytes();
  // OldValueLength: the eight bytes after "PROPERTY", the owner fields and the key.
  const qsizetype at = bytes.indexOf("PROPERTY") + 8 + 8 + 1 + 5;
  QFile f(J().JournalFileName());
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.seek(at);
  f.write(QByteArray::fromHex("7fffffffffffffff"));
  f.close();
  J().Undo();
  EXPECT_EQ(Messages().size(), 1);
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 1);
}

TEST_F(UndoJournal, FailedRecordDropsItsStepIsToldOnceAndRecordingResumes) {
  J().StopStep(QStringLiteral("Good"));
  page->Dyn().SetValue(u"Width", qint64(1));
  J().StopStep(QStringLiteral("Broken"));
  page->Dyn().SetValue(u"Width", qint64(2));
  J().ChangeDeleteMedia(project.Media(), 99);  // no such entry: the record cannot be written
  page->Dyn().SetValue(u"Width", qint64(3));   // the rest of the step is not recorded
  J().ChangeDeleteMedia(project.Media(), 98);
  EXPECT_EQ(Messages().size(), 1);
  EXPECT_EQ(J().StepNames(), QStringList{"Good"});
  EXPECT_EQ(J().GetUndoMenuTitle(), QStringLiteral("Undo Good"));

  J().StopStep(QStringLiteral("Later"));
  page->Dyn().SetValue(u"Width", qint64(4));
  EXPECT_EQ(J().StepNames(), (QStringList{"Good", "Later"}));
  J().Undo();
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 3);
  J().Undo();
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 100);  // "Good" restores what it recorded
}

TEST_F(UndoJournal, DeletedMediaComesBackAndGoesAgain) {
  const qint64 a = project.Media().InsertMedia("AAAA", QStringLiteral("a.png"), QImage(), QStringLiteral("first"));
  const qint64 b = project.Media().InsertMedia(QByteArray(5000, 'b'), QStringLiteral("b.jpg"), QImage(), QString());
  J().StopStep(T("UndoDelete"));
  for (const qint64 key : {b, a}) {
    J().ChangeDeleteMedia(project.Media(), key);
    project.Media().RemoveMedia(key);
  }
  J().Undo();
  ASSERT_TRUE(project.Media().HasEntry(a));
  EXPECT_EQ(project.Media().GetMedia(a), QByteArray("AAAA"));
  EXPECT_EQ(project.Media().MetaData(a)->GetString(u"Comment"), QStringLiteral("first"));
  EXPECT_EQ(project.Media().GetMedia(b), QByteArray(5000, 'b'));
  J().Redo();
  EXPECT_EQ(project.Media().Count(), 0);
}

TEST_F(UndoJournal, CodeSnippetsAddedAndRemovedAtTheirPlace) {
  auto& list = page->Snippets().Snippet;
  for (const char* code : {"<b>", "<i>"}) {
    auto store = std::make_unique<claDynamicVariables>();
    store->Assign(u"Code", QByteArray(code));
    list.push_back(std::make_unique<claCodeSnippet>(std::move(store)));
  }
  J().StopStep(T("UndoEditCode"));
  J().ChangeRemoveCodeSnippet(*list[0], *page, 0);
  list.erase(list.begin());
  auto added = std::make_unique<claDynamicVariables>();
  added->Assign(u"Code", QByteArray("<u>"));
  list.push_back(std::make_unique<claCodeSnippet>(std::move(added)));
  J().ChangeAddCodeSnippet(*list.back(), *page, 1);

  auto codes = [&] {
    QByteArrayList out;
    for (const auto& s : list) out << s->Dyn().GetBytes(u"Code");
    return out;
  };
  J().Undo();
  EXPECT_EQ(codes(), (QByteArrayList{"<b>", "<i>"}));
  J().Redo();
  EXPECT_EQ(codes(), (QByteArrayList{"<i>", "<u>"}));
}

namespace {
// Stands in for the text item: records what the replay hands it.
class TextJournal : public claUndoManager {
 public:
  using claUndoManager::claUndoManager;
  void ApplyText(qint64 id, const QByteArray& text, qint64 from, qint64 to) override {
    applied << QStringLiteral("%1:%2:%3-%4").arg(id).arg(QString::fromUtf8(text)).arg(from).arg(to);
  }
  QStringList applied;
};
}  // namespace

TEST_F(UndoJournal, RunOfTypingIsOneRecordAndRedoRestoresAllOfIt) {
  auto journal = std::make_unique<TextJournal>(&project);
  TextJournal& j = *journal;
  project.SetUndoManager(std::move(journal));
  j.StopStep(T("UndoTyping"));
  j.ChangeText1(QString(), 0, 0);  // start of the run: an empty text
  j.ChangeText2(42, QStringLiteral("Hällo world"), 11, 11);
  EXPECT_EQ(j.RecordCount(), 1);

  const QByteArray bytes = j.JournalBytes();
  claBinaryStream in(bytes.mid(bytes.indexOf("TEXT") - 1));
  in.SetBigEndian(true);
  EXPECT_EQ(in.ReadPString(), QByteArray("TEXT"));
  EXPECT_EQ(in.ReadInt32(), 42);
  EXPECT_EQ(in.ReadUInt64(), 0u);  // empty old text: its count, then the old selection
  EXPECT_EQ(in.ReadInt32(), 0);
  EXPECT_EQ(in.ReadInt32(), 0);
  EXPECT_EQ(in.ReadBytes(qint64(in.ReadUInt64())), QStringLiteral("Hällo world").toUtf8());

  j.Undo();
  j.Redo();
  EXPECT_EQ(j.applied, (QStringList{"42::0-0", "42:Hällo world:11-11"}));
}

TEST_F(UndoJournal, TextOfAnItemThatIsNotThereIsRefusedWhole) {
  J().StopStep(T("UndoTyping"));
  page->Dyn().SetValue(u"Width", qint64(1));
  J().ChangeText1(QStringLiteral("a"), 0, 1);
  J().ChangeText2(4242, QStringLiteral("ab"), 2, 2);
  J().Undo();
  EXPECT_EQ(Messages().size(), 1);
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 1);
}

// The journal records the value before a change as the caller hands it over: a change made
// without the store's own SetValue (a nudge written as the pointer moved) is undone to the value
// the caller kept, and the store is never written to for the record.
TEST_F(UndoJournal, ValueBeforeComesFromTheCallerNotTheStore) {
  J().StopStep(T("UndoMove"));
  page->Dyn().Assign(u"Width", qint64(180));  // already moved, unjournaled
  const quint64 generation = page->Dyn().Generation();
  J().ChangeProperty1(page->Dyn(), u"Width", claValue(qint64(100)));
  J().ChangeProperty2(page->Dyn(), u"Width", page->Dyn().Value(u"Width"));
  EXPECT_EQ(page->Dyn().Generation(), generation);
  J().Undo();
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 100);
  J().Redo();
  EXPECT_EQ(page->Dyn().GetInt(u"Width"), 180);
}
