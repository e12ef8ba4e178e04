// Autosave in one process: the list file, the copies, restoring, pruning, the change flag and
// the close that waits for a running write.
#include "AutosaveSite.h"
#include "JobTestSupport.h"
#include "Multilingual.h"
#include "claAutosave.h"
#include "claAutosaveList.h"
#include "claAutosaveThread.h"
#include "claStatusNote.h"
#include "claException.h"
#include "claItemFactory.h"
#include "claPageItem.h"
#include "claPerformThread.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claSpace.h"
#include "claUndoManager.h"
#include "claTestUserInterface.h"
#include "support/claSmallDisk.h"
#include "winDocument.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QFontMetrics>
#include <QLayout>
#include <QPointer>
#include <QStatusBar>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>
#include <QBuffer>
#include <QMutex>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <sys/stat.h>

claTestUserInterface& TestUserInterface();

namespace {
QByteArray Contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The marker of a project file, or "<unreadable>".
QString Marker(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<unreadable>");
  auto read = claProjectFile::Read(f, false, path);
  return read.project ? read.project->Information : QStringLiteral("<unreadable>");
}

// What a save in one go writes of the document as it is now.
QByteArray OneGo(winDocument& w) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  claProjectFile::Write(*w.Project(), buffer, false);
  return bytes;
}

// Pages enough that a copy taken one piece at a time spans many events, each with an area and
// a few items.
void AddPages(claProject& p, int pages) {
  for (int i = 0; i < pages; ++i) {
    p.Page.push_back(std::make_unique<claPage>(&p, std::make_unique<claDynamicVariables>(&p), p.GetId(), 0,
                                               QStringLiteral("page%1").arg(i)));
    claPage& page = *p.Page.back();
    page.Area.push_back(
        std::make_unique<claPageArea>(&p, std::make_unique<claDynamicVariables>(&p), p.GetId(), QString()));
    for (int k = 0; k < 3; ++k) {
      auto item = claItemFactory::Create(QStringLiteral("Shape"), &p, std::make_unique<claDynamicVariables>(&p));
      item->Dyn().Assign(u"Id", p.GetId());
      page.Area.back()->Space.front()->Item.push_back(std::move(item));
    }
    page.Area.back()->SkipToSpace(0);
  }
}

class Autosave : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mPrefs.isValid());
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    TestUserInterface().Clear();
    Restart();
    // A changed window that closes must never wait for a real message box here.
    winDocument::AskSaveChanges = [](winDocument&) { return winDocument::SaveAnswer::DontSave; };
  }
  void TearDown() override {
    mGo.release(100);
    mListGo.release(100);
    mAutosave->WaitForWriter();
    claAutosaveThread::PieceWritten = nullptr;
    winDocument::AskSaveChanges = nullptr;
    winDocument::ChooseSaveFile = nullptr;
    const QList<winDocument*> open = winDocument::DocumentWindows();
    for (winDocument* w : open) delete w;
    for (const QPointer<winDocument>& w : mWindows) delete w.data();
    mAutosave.reset();
  }

  // A manager as a new run makes it, installed for the windows.
  void Restart() {
    mAutosave.reset();
    mAutosave = std::make_unique<claAutosave>(mPrefs.path());
    winDocument::SetAutosave(mAutosave.get());
  }

  winDocument& Open(const QString& marker, const QString& file = {}, int mediaBytes = 0) {
    auto* w = new winDocument;
    mWindows.append(w);
    w->SetProject(MakeAutosaveSite(marker, mediaBytes));
    w->File = file;
    w->SuggestionName = marker;
    w->Event_Open();
    w->SetSaveChanged();
    w->show();
    return *w;
  }

  // Makes the next copy stop after its first piece until Release. Called while no copy is written.
  void Stall() {
    mStallArmed = true;
    claAutosaveThread::PieceWritten = [this](qint64) {
      if (!mStallArmed.exchange(false)) return;
      mStalled.release();
      mGo.acquire();
    };
  }
  void Release() { mGo.release(); }

  // Holds the list's writer before its next write until ReleaseList; every list it is about to
  // write is kept in ListsWritten. Called while no list write is asked for.
  void HoldList() {
    mListHeld = true;
    mAutosave->List().WillWrite = [this](const QByteArray& bytes) {
      {
        QMutexLocker lock(&mListMutex);
        mListsWritten.append(bytes);
      }
      if (!mListHeld.exchange(false)) return;
      mListHolding.release();
      mListGo.acquire();
    };
  }
  void ReleaseList() { mListGo.release(); }
  QList<QByteArray> ListsWritten() {
    QMutexLocker lock(&mListMutex);
    return mListsWritten;
  }
  QByteArray ListInMemory() const { return QJsonDocument(mAutosave->Entries()).toJson(QJsonDocument::Compact); }

  // Serves events until the copy being serialised is whole (or given up).
  void ServeUntilSerialised() {
    for (QDeadlineTimer deadline(30000); mAutosave->Serialising() && !deadline.hasExpired();)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(mAutosave->Serialising());
  }

  QJsonArray ListFile() const { return QJsonDocument::fromJson(Contents(mAutosave->InfoFile())).array(); }
  QString Copy(qint64 id) const { return QDir(mAutosave->Folder()).filePath(QString::number(id) + ".svp"); }
  QString Saving(qint64 id) const { return QDir(mAutosave->Folder()).filePath(QString::number(id) + ".saving.svp"); }

  QTemporaryDir mPrefs;
  std::unique_ptr<claAutosave> mAutosave;
  QList<QPointer<winDocument>> mWindows;
  QSemaphore mStalled, mGo;
  std::atomic<bool> mStallArmed{false};
  QSemaphore mListHolding, mListGo;
  std::atomic<bool> mListHeld{false};
  QMutex mListMutex;
  QList<QByteArray> mListsWritten;
};

// The warnings logged while it lives.
class Warnings {
 public:
  Warnings() {
    QMutexLocker lock(&sMutex);
    sLines.clear();
    mPrevious = qInstallMessageHandler(&Handle);
  }
  ~Warnings() { qInstallMessageHandler(mPrevious); }
  QStringList Lines() const {
    QMutexLocker lock(&sMutex);
    return sLines;
  }

 private:
  static void Handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
    QMutexLocker lock(&sMutex);
    if (type == QtWarningMsg) sLines << text;
  }
  static inline QMutex sMutex;
  static inline QStringList sLines;
  QtMessageHandler mPrevious;
};
}  // namespace

TEST_F(Autosave, TheListRoundTripsKeepsItsOrderAndIsAnEmptyArrayWhenEmpty) {
  QTemporaryDir docs;
  const QString file = docs.filePath("site.svp");
  winDocument& a = Open("A", file);
  winDocument& b = Open("B");
  for (winDocument* w : {&a, &b, &a}) {
    w->SetSaveChanged();
    w->timAutosave_Action();
    mAutosave->WaitForWriter();
    EXPECT_FALSE(w->AutosaveContentChanged);
  }
  const QJsonArray list = ListFile();
  ASSERT_EQ(list.size(), 2) << "a later autosave replaces the window's entry in place";
  const QJsonObject first = list[0].toObject();
  EXPECT_EQ(first["Id"].toInteger(), a.AutosaveId);
  EXPECT_EQ(first["Path"].toString(), QDir::toNativeSeparators(file));
  EXPECT_EQ(first["ContentsChanged"].toBool(), true);
  EXPECT_EQ(first["SuggestionName"].toString(), "A");
  EXPECT_EQ(list[1].toObject()["Path"].toString(), "");
  EXPECT_EQ(Marker(Copy(a.AutosaveId)), "A");
  EXPECT_EQ(Marker(Copy(b.AutosaveId)), "B");
  EXPECT_FALSE(QFileInfo::exists(Saving(a.AutosaveId)));
  // A copy can hold a form's SMTP password: no one but the owner reads it.
  EXPECT_EQ(QFileInfo(Copy(a.AutosaveId)).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
            QFileDevice::Permissions());

  claAutosave reread(mPrefs.path());
  EXPECT_EQ(reread.Entries(), list);

  a.close();
  b.close();
  mAutosave->WaitForList();
  EXPECT_EQ(Contents(mAutosave->InfoFile()).trimmed(), "[]");
  EXPECT_TRUE(QFileInfo::exists(Copy(a.AutosaveId))) << "copies stay until the pruning at quit";
}

TEST_F(Autosave, AListThatIsNoArrayOpensNothingAndIsReplacedByTheNextWrite) {
  for (const QByteArray& text : {QByteArray("not json"), QByteArray("{\"Id\": 5}")}) {
    Put(mAutosave->InfoFile(), text);
    ASSERT_EQ(claProjectFile::Save(*MakeAutosaveSite("five"), Copy(5), false), claProjectFile::SaveResult::Saved);
    claAutosave autosave(mPrefs.path());
    EXPECT_TRUE(autosave.Entries().isEmpty());
    autosave.LoadAutosaveWindows();
    EXPECT_TRUE(winDocument::DocumentWindows().isEmpty());
    EXPECT_EQ(Contents(mAutosave->InfoFile()), text) << "reading leaves the file as it was";
  }
  winDocument& w = Open("A");
  w.timAutosave_Action();
  mAutosave->WaitForWriter();
  EXPECT_EQ(ListFile().size(), 1);
}

TEST_F(Autosave, IdsAreUniqueAmongWindowsEntriesAndCopies) {
  // Eight ids to draw from: 1 and 2 have copies, 3 an unfinished copy, 4 an entry, 5 to 7 windows.
  Put(Copy(1), "x");
  Put(Copy(2), "x");
  Put(Saving(3), "x");
  Put(mAutosave->InfoFile(), R"([{"Id": 4, "Path": "", "ContentsChanged": true, "SuggestionName": "x"}])");
  Restart();
  mAutosave->IdMax = 8;
  QSet<qint64> ids;
  for (int i = 0; i < 3; ++i) ids.insert(Open("w").AutosaveId);
  EXPECT_EQ(ids.size(), 3);
  for (qint64 id : ids) EXPECT_TRUE(id >= 5 && id <= 8) << id;
  for (int round = 0; round < 20; ++round) {
    const qint64 id = mAutosave->NewAutosaveId();
    EXPECT_FALSE(ids.contains(id) || id < 5 || id > 8) << id;
  }
  Open("w");
  EXPECT_THROW(mAutosave->NewAutosaveId(), claException) << "every id taken";
}

TEST_F(Autosave, RestoringGivesTheDocumentItsFileStateAndNameNeverTheCopy) {
  QTemporaryDir docs;
  const QString kept = docs.filePath("kept.svp");
  const QString gone = docs.filePath("gone.svp");
  ASSERT_EQ(claProjectFile::Save(*MakeAutosaveSite("on disk"), kept, false), claProjectFile::SaveResult::Saved);
  struct Row {
    qint64 id;
    QString path;
    bool changed;
    QString name;
    QString file;        // expected File
    bool markedChanged;  // expected changed mark
    QString title;       // expected suggestion name
  };
  const Row rows[] = {
      {11, kept, false, "Kept", kept, false, "Kept"},
      {12, "", true, "Draft", "", true, "Draft"},
      {13, gone, false, "", "", true, "gone"},  // the file went: untitled and changed
  };
  QJsonArray list;
  for (const Row& r : rows) {
    ASSERT_EQ(claProjectFile::Save(*MakeAutosaveSite("copy " + QString::number(r.id)), Copy(r.id), false),
              claProjectFile::SaveResult::Saved);
    list.append(QJsonObject{{"Id", r.id}, {"Path", r.path}, {"ContentsChanged", r.changed}, {"SuggestionName", r.name}});
  }
  list.append(QJsonObject{{"Id", 14}, {"Path", ""}, {"ContentsChanged", true}, {"SuggestionName", "no copy"}});
  Put(mAutosave->InfoFile(), QJsonDocument(list).toJson());
  Restart();
  mAutosave->LoadAutosaveWindows();

  const QList<winDocument*> windows = winDocument::DocumentWindows();
  ASSERT_EQ(windows.size(), 3);
  for (int i = 0; i < 3; ++i) {
    const Row& r = rows[2 - i];  // the last listed opens first
    winDocument& w = *windows[i];
    SCOPED_TRACE(r.id);
    EXPECT_EQ(w.AutosaveId, r.id);
    EXPECT_EQ(w.File, r.file);
    EXPECT_EQ(w.ContentsChanged(), r.markedChanged);
    EXPECT_EQ(w.AutosaveContentChanged, r.markedChanged);
    EXPECT_EQ(w.SuggestionName, r.title);
    EXPECT_EQ(w.Project()->Information, "copy " + QString::number(r.id));
  }
  EXPECT_EQ(mAutosave->Entries().size(), 3) << "the entry without a copy is dropped";

  // The untitled document's save asks for a place and never writes into the autosave folder.
  winDocument& untitled = *windows[0];
  const QString chosen = docs.filePath("recovered.svp");
  int asked = 0;
  winDocument::ChooseSaveFile = [&](winDocument&, const QString&, const QString&, winDocument::FileType) {
    ++asked;
    return chosen;
  };
  ASSERT_TRUE(untitled.Save());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(untitled.File, chosen);
  EXPECT_FALSE(untitled.ContentsChanged());
  EXPECT_EQ(Marker(chosen), "copy 13");
}

TEST_F(Autosave, ACopyThatDoesNotLoadOpensNothingAndIsKeptWithItsEntry) {
  Put(Copy(21), "Solvanto Version damaged");
  const QByteArray list = R"([{"Id": 21, "Path": "", "ContentsChanged": true, "SuggestionName": "Holiday"}])";
  Put(mAutosave->InfoFile(), list);
  Restart();
  mAutosave->LoadAutosaveWindows();
  EXPECT_TRUE(winDocument::DocumentWindows().isEmpty());
  const QStringList messages = TestUserInterface().Messages();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("Holiday"));
  EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(Copy(21))));
  EXPECT_EQ(mAutosave->Entries().size(), 1);

  // Even old and beyond the ten newest, a copy the list still names survives the pruning.
  const QDateTime old = QDateTime::currentDateTimeUtc().addMonths(-3);
  for (int i = 0; i < 12; ++i) Put(Copy(100 + i), "x");
  QFile damaged(Copy(21));
  ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
  damaged.setFileTime(old, QFileDevice::FileModificationTime);
  damaged.close();
  mAutosave->Clean();
  EXPECT_TRUE(QFileInfo::exists(Copy(21)));
  EXPECT_EQ(Contents(mAutosave->InfoFile()), list);
}

TEST_F(Autosave, CleanKeepsTheTenNewestAndWhatIsYoungerThanAMonth) {
  struct Row {
    const char* name;
    int daysOld;
    bool stays;
  };
  // Newest first by date, not by name: a small id with a recent date stays.
  const Row rows[] = {
      {"1.svp", 0, true},      {"900.svp", 1, true},    {"901.svp", 2, true},   {"902.svp", 3, true},
      {"903.svp", 4, true},    {"904.svp", 5, true},    {"905.svp", 6, true},   {"906.svp", 7, true},
      {"907.svp", 8, true},    {"908.svp", 100, true},  // the tenth newest stays, however old
      {"910.svp", 300, false}, {"911.svp", 400, false},
      {"5.saving.svp", 0, false}, {"6.SAVING.SVP", 50, false},  // unfinished copies always go
      {"AutosaveInfo.json", 400, true}, {"notes.txt", 400, true},
  };
  for (const Row& r : rows) {
    const QString path = QDir(mAutosave->Folder()).filePath(r.name);
    Put(path, "x");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::currentDateTimeUtc().addDays(-r.daysOld), QFileDevice::FileModificationTime);
  }
  mAutosave->Clean();
  for (const Row& r : rows)
    EXPECT_EQ(QFileInfo::exists(QDir(mAutosave->Folder()).filePath(r.name)), r.stays) << r.name;
}

TEST_F(Autosave, AnOldCopyBeyondTheTenNewestGoesOnlyOnceAMonthOld) {
  for (int i = 0; i < 10; ++i) Put(Copy(i + 1), "x");
  struct Row {
    qint64 id;
    QDateTime date;
    bool stays;
  };
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const Row rows[] = {{50, now.addMonths(-1).addDays(1), true}, {51, now.addMonths(-1).addDays(-1), false}};
  for (const Row& r : rows) {
    Put(Copy(r.id), "x");
    QFile f(Copy(r.id));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(r.date, QFileDevice::FileModificationTime);
  }
  mAutosave->Clean();
  for (const Row& r : rows) EXPECT_EQ(QFileInfo::exists(Copy(r.id)), r.stays) << r.id;
}

TEST_F(Autosave, AStopAskedOfAnEarlierWriteDoesNotCutTheNextOne) {
  QTemporaryDir docs;
  winDocument& w = Open("whole", docs.filePath("site.svp"));
  w.Project()->CancelSave = true;  // left from a write that was stopped
  w.timAutosave_Action();
  mAutosave->WaitForWriter();
  EXPECT_EQ(Marker(Copy(w.AutosaveId)), "whole");

  w.Project()->CancelSave = true;
  ASSERT_TRUE(w.Save());
  EXPECT_EQ(Marker(docs.filePath("site.svp")), "whole") << "the ordinary save writes the whole project";
}

TEST_F(Autosave, TheChangeFlagStaysUntilACopyIsWritten) {
  winDocument& a = Open("A", {}, 3 << 20);
  winDocument& b = Open("B");
  // A job works on the document: nothing is read or written, the flag waits.
  struct HeldJob : claPerformThread {
    using claPerformThread::claPerformThread;
    QSemaphore go;
    void Event_ThreadRun() override { go.acquire(); }
  };
  auto job = std::make_shared<HeldJob>(&b, QStringLiteral("job"));
  job->Run();
  b.timAutosave_Action();
  EXPECT_TRUE(b.AutosaveContentChanged);
  mAutosave->WaitForList();
  EXPECT_TRUE(ListFile().isEmpty());
  job->go.release();
  // A loaded machine may take a while to run the job's end.
  ASSERT_TRUE(WaitFor([&] { return job->IsFinished(); }, 10000));

  // The writer is busy with A: B's entry is updated, its flag kept.
  Stall();
  a.timAutosave_Action();
  // The copy is serialised a slice at a time between events before its pieces are written: the
  // wait turns the event loop, or a slow machine's copy would never reach its first piece.
  ASSERT_TRUE(WaitFor([&] { return mStalled.tryAcquire(); }, kEventTurn, "the copy's first piece to be written"));
  EXPECT_FALSE(a.AutosaveContentChanged);
  b.timAutosave_Action();
  EXPECT_TRUE(b.AutosaveContentChanged);
  mAutosave->WaitForList();
  EXPECT_EQ(ListFile().size(), 2);
  EXPECT_FALSE(QFileInfo::exists(Copy(b.AutosaveId)));
  Release();
  mAutosave->WaitForWriter();
  b.timAutosave_Action();
  mAutosave->WaitForWriter();
  EXPECT_FALSE(b.AutosaveContentChanged);
  EXPECT_EQ(Marker(Copy(b.AutosaveId)), "B");

  // A write that fails (the copy's name is taken by a folder) gives the flag back.
  ASSERT_TRUE(QFile::remove(Copy(a.AutosaveId)));
  ASSERT_TRUE(QDir().mkpath(Copy(a.AutosaveId)));
  a.SetSaveChanged();
  a.timAutosave_Action();
  mAutosave->WaitForWriter();
  EXPECT_TRUE(a.AutosaveContentChanged);
}

// A copy that meets a full disk left its partial ".saving.svp" (and the disk full) for as long as
// the program ran, and the window said nothing. It goes at once, the window's status line says
// why once however many periods fail, and the next period after the disk has room writes the copy.
TEST_F(Autosave, ACopyOntoAFullDiskLeavesNoPartAndIsToldOnce) {
  claSmallDisk disk(mAutosave->Folder(), 16 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why().toStdString();
  winDocument& a = Open("A", {}, 2 << 20);
  a.timAutosave_Action();
  mAutosave->WaitForWriter();
  ASSERT_EQ(Marker(Copy(a.AutosaveId)), "A");
  const QByteArray before = Contents(Copy(a.AutosaveId));
  ASSERT_TRUE(disk.Fill(256 * 1024));
  QPointer<claStatusNote> note;
  for (int period = 0; period < 3; ++period) {
    SCOPED_TRACE(period);
    a.SetSaveChanged();
    a.timAutosave_Action();
    mAutosave->WaitForWriter();
    EXPECT_TRUE(a.AutosaveContentChanged);
    EXPECT_FALSE(QFileInfo::exists(Saving(a.AutosaveId))) << "the part of the failed copy stays on the full disk";
    EXPECT_EQ(Contents(Copy(a.AutosaveId)), before) << "the copy before it is kept";
    // Told once: the first period's note stays as it was.
    if (period == 0) note = claStatusNote::Of(a);
    ASSERT_TRUE(note);
    EXPECT_EQ(claStatusNote::Of(a), note.data());
  }
  const QString line = note->text();
  EXPECT_TRUE(line.contains(QStringLiteral("No space left on device"))) << line.toStdString();
  EXPECT_TRUE(line.contains(QString::number(a.AutosaveId) + QStringLiteral(".saving.svp"))) << line.toStdString();
  EXPECT_TRUE(TestUserInterface().Messages().isEmpty()) << "no box per period";
  // At the window's default width the line wraps and shows its reason: it was cut at
  // "No space left o".
  a.resize(winDocument::kLayoutWidth, winDocument::kLayoutHeight);
  QCoreApplication::sendPostedEvents();
  a.layout()->activate();
  const QFontMetrics metrics(note->font());
  EXPECT_GT(metrics.horizontalAdvance(line), note->contentsRect().width()) << "the note fits one line: make it longer";
  EXPECT_GE(note->contentsRect().height(), note->heightForWidth(note->width()) - note->contentsMargins().top() -
                                               note->contentsMargins().bottom())
      << "the note is cut: " << note->height() << " pixels high for " << note->heightForWidth(note->width());
  EXPECT_GE(note->height(), 2 * metrics.lineSpacing()) << "one line high";
  EXPECT_LE(note->geometry().bottom(), a.statusBar()->contentsRect().bottom() + 1);

  ASSERT_TRUE(QFile::remove(QDir(mAutosave->Folder()).filePath(QStringLiteral("filler"))));
  a.timAutosave_Action();
  mAutosave->WaitForWriter();
  EXPECT_FALSE(a.AutosaveContentChanged);
  EXPECT_EQ(Marker(Copy(a.AutosaveId)), "A");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(claStatusNote::Of(a), nullptr) << "the note stays after a copy was written";
  EXPECT_TRUE(a.AutosaveFailure.isEmpty());
}

TEST_F(Autosave, ClosingTheWindowBeingWrittenClosesOnlyItOnceTheWriteStopped) {
  winDocument& a = Open("first", {}, 3 << 20);
  winDocument& other = Open("other");
  const qint64 id = a.AutosaveId;
  a.timAutosave_Action();
  mAutosave->WaitForWriter();
  ASSERT_EQ(Marker(Copy(id)), "first");

  int asked = 0;
  winDocument::AskSaveChanges = [&](winDocument&) {
    ++asked;
    return winDocument::SaveAnswer::DontSave;
  };
  a.Project()->Information = "second";
  a.SetSaveChanged();
  Stall();
  a.timAutosave_Action();
  // The copy is serialised a slice at a time between events before its pieces are written: the
  // wait turns the event loop, or a slow machine's copy would never reach its first piece.
  ASSERT_TRUE(WaitFor([&] { return mStalled.tryAcquire(); }, kEventTurn, "the copy's first piece to be written"));
  EXPECT_FALSE(a.close()) << "refused while its copy is written";
  EXPECT_EQ(asked, 0) << "without a question";
  EXPECT_TRUE(a.QuitAfterSave);
  EXPECT_FALSE(a.QuitAfterSaveApplication) << "no quit is running: only this window waits";
  Release();
  mAutosave->WaitForWriter();
  for (int i = 0; i < 5 && a.isVisible(); ++i) QCoreApplication::processEvents();

  EXPECT_EQ(asked, 1) << "asked again, now with the usual question";
  EXPECT_FALSE(a.isVisible());
  EXPECT_EQ(winDocument::DocumentWindows(), QList<winDocument*>{&other}) << "the other window stays open";
  EXPECT_EQ(Marker(Copy(id)), "first") << "the stopped write left the previous copy";
  // The close's list goes to the disk on the list's thread.
  mAutosave->WaitForList();
  EXPECT_TRUE(ListFile().isEmpty() || ListFile()[0].toObject()["Id"].toInteger() != id);
  mAutosave->Clean();
  EXPECT_FALSE(QFileInfo::exists(Saving(id)));
  EXPECT_EQ(Marker(Copy(id)), "first");
}

TEST_F(Autosave, AQuitHeldBackByAWriteQuitsAgainOnceTheWriteStopped) {
  winDocument& a = Open("first", {}, 3 << 20);
  winDocument& other = Open("other");
  bool quitting = false;
  mAutosave->Quitting = [&] { return quitting; };
  // One piece a slice, as a busy machine's copy goes: the copy reaches its write between events.
  mAutosave->SliceMilliseconds = 0;
  Stall();
  a.timAutosave_Action();
  // The copy is serialised a slice at a time between events before its pieces are written: the
  // wait turns the event loop, or a slow machine's copy would never reach its first piece.
  ASSERT_TRUE(WaitFor([&] { return mStalled.tryAcquire(); }, kEventTurn, "the copy's first piece to be written"));
  quitting = true;  // as while the program's quit asks every window
  EXPECT_FALSE(a.close());
  quitting = false;  // the quit was refused and is over
  EXPECT_TRUE(a.QuitAfterSaveApplication);
  EXPECT_TRUE(other.isVisible());

  // The stopped write hands the quit back to the main thread; the event loop runs until it quits.
  bool timedOut = false;
  QTimer guard;  // goes with the test, so it can never end a later test's event loop
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    timedOut = true;
    QCoreApplication::exit(1);
  });
  guard.start(10000);
  Release();
  const int status = QCoreApplication::exec();
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(a.isVisible()) << "the second quit closed the window with the usual question";
  EXPECT_FALSE(other.isVisible());
  EXPECT_TRUE(winDocument::DocumentWindows().isEmpty());
  EXPECT_EQ(Marker(Copy(a.AutosaveId)), "<unreadable>") << "no copy had been complete before";
}

// A large project's copy is serialised a slice at a time while the window's events go on being
// served, and the copy holds exactly the bytes a save in one go writes.
TEST_F(Autosave, ALargeCopyIsSerialisedBetweenEventsAndIsTheFileInOneGo) {
  winDocument& w = Open("many", {}, 1 << 20);
  AddPages(*w.Project(), 60);
  mAutosave->SliceMilliseconds = 0;  // one piece a slice
  int ticks = 0;
  QTimer tick;
  tick.setInterval(0);
  QObject::connect(&tick, &QTimer::timeout, [&] { ticks += mAutosave->Serialising() ? 1 : 0; });
  tick.start();
  w.timAutosave_Action();
  EXPECT_TRUE(mAutosave->Serialising());
  EXPECT_FALSE(w.AutosaveContentChanged) << "a copy is under way";
  EXPECT_EQ(mAutosave->Writer(), nullptr) << "nothing is written before the copy is whole";
  ServeUntilSerialised();
  tick.stop();
  EXPECT_GT(ticks, 10) << "the window's timers ran between the slices";
  mAutosave->WaitForWriter();
  EXPECT_FALSE(w.AutosaveContentChanged);
  const QByteArray copy = Contents(Copy(w.AutosaveId));
  EXPECT_TRUE(copy == OneGo(w)) << copy.size() << " bytes against " << OneGo(w).size();
  EXPECT_EQ(Marker(Copy(w.AutosaveId)), "many");
}

// Before work goes to a part that may end the process (the preview's web engine), a changed
// document's copy is on the disk when the call returns: serialised in one go and written on the
// calling thread, which needs no thread of the system's. An unchanged one gets none.
TEST_F(Autosave, ARecoveryCopyIsWholeOnTheDiskWhenItReturns) {
  winDocument& w = Open("recover", {}, 1 << 20);
  AddPages(*w.Project(), 60);
  mAutosave->SliceMilliseconds = 0;  // a copy in slices would take many turns of the event loop
  std::atomic<int> elsewhere{0}, pieces{0};
  QThread* main = QThread::currentThread();
  claAutosaveThread::PieceWritten = [&](qint64) {
    ++pieces;
    if (QThread::currentThread() != main) ++elsewhere;
  };
  EXPECT_TRUE(w.SaveRecoveryCopy());
  EXPECT_FALSE(mAutosave->Serialising());
  EXPECT_FALSE(w.AutosaveContentChanged);
  const QByteArray copy = Contents(Copy(w.AutosaveId));
  EXPECT_TRUE(copy == OneGo(w)) << copy.size() << " bytes against " << OneGo(w).size();
  EXPECT_GT(pieces.load(), 0);
  EXPECT_EQ(elsewhere.load(), 0) << "the copy was written on another thread";
  EXPECT_FALSE(QFileInfo::exists(Saving(w.AutosaveId)));
  // Nothing changed since: no copy is made again.
  pieces = 0;
  EXPECT_FALSE(w.SaveRecoveryCopy());
  EXPECT_EQ(pieces.load(), 0);
  // The periodic copies go back to their thread.
  w.SetSaveChanged();
  w.timAutosave_Action();
  ServeUntilSerialised();
  mAutosave->WaitForWriter();
  EXPECT_GT(elsewhere.load(), 0) << "the next periodic copy was written on the main thread";
}

// A change between two slices would leave a copy made of two states: the copy starts again and
// holds the document as it is after the change, whichever way the change came.
TEST_F(Autosave, AChangeBetweenSlicesStartsTheCopyAgain) {
  struct Row {
    const char* name;
    std::function<void(winDocument&)> change;
  };
  const Row rows[] = {
      {"a change the window marks",
       [](winDocument& w) {
         w.Project()->Information = QStringLiteral("changed");
         w.SetSaveChanged();
       }},
      {"an edit the journal records",
       [](winDocument& w) {
         w.Project()->UndoManager()->StopStep(QStringLiteral("Rename"));
         w.Project()->Page[1]->Dyn().SetValue(u"Name", QStringLiteral("renamed"));
       }},
      {"a page added, nothing marked",
       [](winDocument& w) { AddPages(*w.Project(), 1); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    winDocument& w = Open("before");
    AddPages(*w.Project(), 60);
    mAutosave->SliceMilliseconds = 0;
    w.timAutosave_Action();
    ASSERT_TRUE(mAutosave->Serialising());
    // A few slices first, so that pages the change concerns may be written already.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(mAutosave->Serialising());
    row.change(w);
    // One pass of the event loop at a time: the next slice sees the change.
    for (QDeadlineTimer deadline(30000); mAutosave->Serialising() && mAutosave->Restarts() == 0 && !deadline.hasExpired();)
      QCoreApplication::processEvents();
    EXPECT_EQ(mAutosave->Restarts(), 1);
    ServeUntilSerialised();
    mAutosave->WaitForWriter();
    EXPECT_TRUE(Contents(Copy(w.AutosaveId)) == OneGo(w));
    w.close();
  }
}

// A user who changes the document before every slice still gets a copy: after the restarts
// allowed it is serialised in one go, whole, with the latest change.
TEST_F(Autosave, ADocumentThatNeverStopsChangingIsCopiedInOneGoAtLast) {
  winDocument& w = Open("0");
  AddPages(*w.Project(), 60);
  mAutosave->SliceMilliseconds = 0;
  w.timAutosave_Action();
  int changes = 0;
  for (QDeadlineTimer deadline(30000); mAutosave->Serialising() && !deadline.hasExpired();) {
    w.Project()->Information = QString::number(++changes);
    w.SetSaveChanged();
    QCoreApplication::processEvents();
  }
  ASSERT_FALSE(mAutosave->Serialising());
  mAutosave->WaitForWriter();
  EXPECT_LE(changes, 100) << "the copy did not wait for the changes to stop";
  EXPECT_EQ(Marker(Copy(w.AutosaveId)), QString::number(changes));
  EXPECT_TRUE(Contents(Copy(w.AutosaveId)) == OneGo(w));
}

// A window that closes while its copy is serialised closes at once; the copy is given up and the
// one before it stays.
TEST_F(Autosave, AWindowClosedWhileItsCopyIsSerialisedClosesAndKeepsThePreviousCopy) {
  winDocument& w = Open("first");
  AddPages(*w.Project(), 60);
  const qint64 id = w.AutosaveId;
  w.timAutosave_Action();
  mAutosave->WaitForWriter();
  ASSERT_EQ(Marker(Copy(id)), "first");
  mAutosave->SliceMilliseconds = 0;
  w.Project()->Information = QStringLiteral("second");
  w.SetSaveChanged();
  w.timAutosave_Action();
  ASSERT_TRUE(mAutosave->Serialising());
  EXPECT_TRUE(w.close());
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(mAutosave->Serialising());
  mAutosave->WaitForWriter();
  EXPECT_EQ(Marker(Copy(id)), "first");
  EXPECT_FALSE(QFileInfo::exists(Saving(id))) << "nothing of the given-up copy reached the disk";
}

// A job that starts on the document while its copy is serialised owns the model from then on:
// the copy is given up without another piece read, the change flag waits, and the first period
// after the job takes a whole copy.
TEST_F(Autosave, AJobStartedDuringTheCopyStopsItAndTheCopyFollowsTheJob) {
  struct HeldJob : claPerformThread {
    using claPerformThread::claPerformThread;
    QSemaphore go;
    void Event_ThreadRun() override { go.acquire(); }
  };
  winDocument& w = Open("during");
  AddPages(*w.Project(), 60);
  mAutosave->SliceMilliseconds = 0;
  w.timAutosave_Action();
  ASSERT_TRUE(mAutosave->Serialising());
  auto job = std::make_shared<HeldJob>(&w, QStringLiteral("job"));
  job->Run();
  QCoreApplication::processEvents();
  EXPECT_FALSE(mAutosave->Serialising());
  EXPECT_TRUE(w.AutosaveContentChanged);
  EXPECT_FALSE(QFileInfo::exists(Copy(w.AutosaveId)));
  job->go.release();
  ASSERT_TRUE(WaitFor([&] { return job->IsFinished(); }, 10000));
  w.timAutosave_Action();
  ServeUntilSerialised();
  mAutosave->WaitForWriter();
  EXPECT_FALSE(w.AutosaveContentChanged);
  EXPECT_TRUE(Contents(Copy(w.AutosaveId)) == OneGo(w));
}

// Each period rewrites a window's entry, mostly as it was; the list file, written through a
// synced temporary, is replaced only when its text changes.
TEST_F(Autosave, TheListFileIsReplacedOnlyWhenItsTextChanges) {
  const auto inode = [this] {
    struct stat st {};
    return ::stat(QFile::encodeName(mAutosave->InfoFile()).constData(), &st) == 0 ? qint64(st.st_ino) : qint64(-1);
  };
  winDocument& w = Open("list");
  w.timAutosave_Action();
  mAutosave->WaitForWriter();
  const qint64 first = inode();
  ASSERT_NE(first, -1);
  const QByteArray text = Contents(mAutosave->InfoFile());
  w.SetSaveChanged();
  w.timAutosave_Action();
  mAutosave->WaitForWriter();
  EXPECT_EQ(inode(), first) << "the same entry again";
  EXPECT_EQ(Contents(mAutosave->InfoFile()), text);

  w.SuggestionName = QStringLiteral("renamed");
  w.SetSaveChanged();
  w.timAutosave_Action();
  mAutosave->WaitForWriter();
  EXPECT_NE(inode(), first);
  EXPECT_EQ(ListFile()[0].toObject()["SuggestionName"].toString(), "renamed");

  // A list file that went is written again, even with the same text.
  ASSERT_TRUE(QFile::remove(mAutosave->InfoFile()));
  w.SetSaveChanged();
  w.timAutosave_Action();
  mAutosave->WaitForWriter();
  EXPECT_EQ(ListFile()[0].toObject()["SuggestionName"].toString(), "renamed");
}

// The list's sync may wait behind a large copy's for a second: the main thread hands the list to a
// writer of its own and goes on. The lists reach the file in the order they were made (one waiting
// is replaced by a newer one, never written after it), and a copy takes its name only once the list
// that names it is on the disk, so that a crash in between cannot leave a copy no restore opens.
TEST_F(Autosave, TheListIsWrittenAwayFromTheWindowInTheOrderItWasMade) {
  winDocument& c = Open("C");
  winDocument& a = Open("A");
  winDocument& b = Open("B");
  HoldList();
  c.timAutosave_Action();
  ASSERT_TRUE(mListHolding.tryAcquire(1, claScaled(kEventTurn))) << "the first list write began";
  const QByteArray first = ListInMemory();
  // The window goes on while that write waits for the disk.
  a.timAutosave_Action();
  b.timAutosave_Action();
  EXPECT_TRUE(a.close());
  const QByteArray last = ListInMemory();
  EXPECT_FALSE(QFileInfo::exists(mAutosave->InfoFile()));

  ASSERT_WAIT_FOR(mAutosave->List().Waiters() == 1, kEventTurn, "C's copy to wait for the list that names it");
  EXPECT_FALSE(QFileInfo::exists(Copy(c.AutosaveId))) << "no copy before the list that names it";
  ReleaseList();
  mAutosave->WaitForWriter();
  EXPECT_EQ(Marker(Copy(c.AutosaveId)), "C");
  EXPECT_EQ(Contents(mAutosave->InfoFile()), last);
  EXPECT_EQ(ListsWritten(), (QList<QByteArray>{first, last})) << "the lists in between gave way to the newest";
  const QJsonArray list = ListFile();
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].toObject()["Id"].toInteger(), c.AutosaveId);
  EXPECT_EQ(list[1].toObject()["Id"].toInteger(), b.AutosaveId);
}

// A quit must not lose the last list: the pruning at quit and the manager's end both return only
// once the lists still waiting are on the disk. The first of them is held until the end waits.
TEST_F(Autosave, TheLastListIsOnTheDiskBeforeTheProgramEnds) {
  struct Row {
    const char* name;
    std::function<void(std::unique_ptr<claAutosave>&)> end;
  };
  const Row rows[] = {
      {"the pruning at quit", [](std::unique_ptr<claAutosave>& autosave) { autosave->Clean(); }},
      {"the manager goes", [](std::unique_ptr<claAutosave>& autosave) { autosave.reset(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Restart();
    winDocument& a = Open("A");
    winDocument& b = Open("B");
    for (winDocument* w : {&a, &b}) {
      w->timAutosave_Action();
      mAutosave->WaitForWriter();
    }
    ASSERT_EQ(ListFile().size(), 2);
    HoldList();
    EXPECT_TRUE(a.close());
    ASSERT_TRUE(mListHolding.tryAcquire(1, claScaled(kEventTurn))) << "the first list write began";
    EXPECT_TRUE(b.close());  // waits behind the held write
    const QString file = mAutosave->InfoFile();
    claAutosaveList& list = mAutosave->List();
    std::atomic<bool> waited{false};
    std::thread release([&] {
      waited = list.WaitForWaiter(claScaled(kEventTurn));
      ReleaseList();
    });
    row.end(mAutosave);
    release.join();
    EXPECT_TRUE(waited) << "the end waited for the list";
    EXPECT_EQ(Contents(file).trimmed(), "[]");
  }
  Restart();
}

// A list that cannot be written (its name is taken by a folder) is told when its end comes back:
// an autosave's in the log, and the window keeps its change flag so that its next period writes
// the list again; a close's as the program error it would be in the close. The copy is written
// all the same.
TEST_F(Autosave, AListThatCannotBeWrittenIsToldAndWrittenAgain) {
  struct Row {
    const char* name;
    bool close;
  };
  const Row rows[] = {{"an autosave", false}, {"a window's close", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestUserInterface().Clear();
    Restart();
    winDocument& a = Open("A");
    winDocument& b = Open("B");
    if (row.close) {
      for (winDocument* w : {&a, &b}) {
        w->timAutosave_Action();
        mAutosave->WaitForWriter();
        ASSERT_FALSE(w->AutosaveContentChanged);
      }
    }
    QFile::remove(mAutosave->InfoFile());
    ASSERT_TRUE(QDir().mkpath(mAutosave->InfoFile()));
    Warnings warnings;
    if (row.close)
      EXPECT_TRUE(b.close());
    else
      a.timAutosave_Action();
    mAutosave->WaitForWriter();

    const QList<claUserInterface::ProgramErrorDialog> errors = TestUserInterface().ProgramErrors();
    const QStringList failed = warnings.Lines().filter(QStringLiteral("Autosave of A failed"));
    if (row.close) {
      ASSERT_EQ(errors.size(), 1);
      EXPECT_TRUE(errors[0].Report.contains(QStringLiteral("claIOException"))) << errors[0].Report.toStdString();
      EXPECT_TRUE(failed.isEmpty());
      EXPECT_FALSE(a.AutosaveContentChanged);
    } else {
      EXPECT_TRUE(errors.isEmpty());
      EXPECT_EQ(failed.size(), 1) << warnings.Lines().join('\n').toStdString();
      EXPECT_TRUE(a.AutosaveContentChanged) << "the next period writes the list again";
      EXPECT_EQ(Marker(Copy(a.AutosaveId)), "A");
    }

    ASSERT_TRUE(QDir(mAutosave->InfoFile()).removeRecursively());
    a.SetSaveChanged();
    a.timAutosave_Action();
    mAutosave->WaitForWriter();
    EXPECT_FALSE(a.AutosaveContentChanged);
    EXPECT_EQ(Contents(mAutosave->InfoFile()), ListInMemory());
    QSet<qint64> listed;
    for (const QJsonValue& entry : ListFile()) listed.insert(entry.toObject()["Id"].toInteger());
    EXPECT_TRUE(listed.contains(a.AutosaveId));
    EXPECT_FALSE(listed.contains(b.AutosaveId));
    const QList<winDocument*> open = winDocument::DocumentWindows();
    for (winDocument* w : open) delete w;
  }
}
