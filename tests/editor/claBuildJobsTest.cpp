// The preview, code view, export and publish builds of a document window, run as jobs: where they
// build, what they show, what an export leaves of the folder it goes into, and what a publish
// window receives.
#include "HostedWindowFixture.h"
#include "JobTestSupport.h"
#include "Multilingual.h"
#include "NoThreadStarts.h"
#include "claBuildErrorReport.h"
#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claCodeTextArea.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claFontList.h"
#include "claHost.h"
#include "claHtmlExportThread.h"
#include "claHtmlPreview.h"
#include "claHtmlPreviewThread.h"
#include "claHtmlPublishThread.h"
#include "claItemFactory.h"
#include "claItemGallery.h"
#include "claKeychain.h"
#include "claMedia.h"
#include "claOutOfMemory.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claSpace.h"
#include "claPasswordManager.h"
#include "claProject.h"
#include "claPublishWindow.h"
#include "claServerFileNames.h"
#include "claSiteFixtures.h"
#include "claSolvantoInfoFile.h"
#include "claSystemServices.h"
#include "claTestPictures.h"
#include "claTestUserInterface.h"
#include "winDocument.h"
#include "support/claAddressSpaceRoom.h"
#include "support/claSmallDisk.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <functional>
#include <gtest/gtest.h>

#include "claProgramError.h"

using claServerFileNames::kManifest;
using claServerFileNames::kUpdatingManifest;

namespace {

// The host of these tests: its own user interface that records and answers, earlier publish
// targets, and a count of the runtime errors a build reports. Build errors are answered with
// Cancel, as by every host that cannot ask anybody.
class JobHost : public claHost {
 public:
  JobHost() {
    auto ui = std::make_unique<claTestUserInterface>();
    this->ui = ui.get();
    SetUserInterface(std::move(ui));
  }
  QList<PublishTarget> targets;
  QList<PublishTarget> PublishedTargets() const override { return targets; }
  using claHost::ProgramError;
  void ProgramError(const claProgramErrorReport& report, const QString& message) override {
    ++buildFailures;
    claHost::ProgramError(report, message);
  }
  // The build-error sheets, recorded and closed.
  claBuildErrorAnswer ShowBuildError(const claBuildErrorReport& report, QString* value) override {
    buildErrors << report;
    if (whileSheetShown) whileSheetShown();
    return claHost::ShowBuildError(report, value);
  }
  claTestUserInterface* ui = nullptr;
  int buildFailures = 0;
  QList<claBuildErrorReport> buildErrors;
  // Runs as each build-error sheet shows, on the main thread.
  std::function<void()> whileSheetShown;
};

class RecordingNotifications : public claUserNotifications {
 public:
  bool Available() const override { return true; }
  void SendNotification(const claUserNotification& n) override { sent << n.Title; }
  QStringList sent;
};

class OneKeychain : public claKeychain {
 public:
  Result FindPassword(const QString& service, const QString& account) override {
    ++finds;
    if (service == u"ftp.example.com" && account == u"anna") return {Status::Ok, QStringLiteral("s3cret"), {}};
    return {Status::NotFound, {}, {}};
  }
  Result DeletePassword(const QString&, const QString&) override { return {Status::NotFound, {}, {}}; }
  Result AddPassword(const QString&, const QString&, const QString&) override { return {Status::Ok, {}, {}}; }
  int finds = 0;
};

// Every item below `root`, relative, with a hash of each file's bytes.
QMap<QString, QByteArray> Tree(const QString& root) {
  QMap<QString, QByteArray> items;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString rel = QDir(root).relativeFilePath(path);
    if (QFileInfo(path).isDir()) {
      items.insert(rel + QLatin1Char('/'), QByteArray());
    } else {
      QFile f(path);
      f.open(QIODevice::ReadOnly);
      items.insert(rel, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
    }
  }
  return items;
}

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The publish window as the job meets it: records what it got and finishes the upload.
class PublishStandIn : public claPublishWindow {
 public:
  struct Record {
    Kind kind;
    QString folder, root;
    claCreateWebsite* website = nullptr;
    claSolvantoInfoFile* manifest = nullptr;
    QByteArray updating, final;
    QString server, user, password, path, serverText, pathText, protocol;
  };
  PublishStandIn(Kind kind, QList<Record>* records) : mKind(kind), mRecords(records) {}
  void SetPublishFolder(const QString& folder, claCreateWebsite* website, const QString& root) override {
    mRecord.folder = folder;
    mRecord.root = root;
    mRecord.website = website;
  }
  bool ShowModal() override {
    mRecord.kind = mKind;
    mRecord.manifest = SolvantoInfoFile;
    mRecord.updating = Read(mRecord.folder + u'/' + kUpdatingManifest);
    mRecord.final = Read(mRecord.folder + u'/' + kManifest);
    mRecord.server = LoginServer;
    mRecord.user = LoginUser;
    mRecord.password = LoginPassword;
    mRecord.path = LoginPath;
    mRecord.protocol = LoginProtocol;
    mRecord.serverText = ServerText;
    mRecord.pathText = PathText;
    mRecords->append(mRecord);
    return true;
  }
  bool HostingProtocol() const override { return false; }
  QString ServerFtp() const override { return QStringLiteral("ftp.example.com"); }
  QString UserFtp() const override { return QStringLiteral("anna"); }
  QString ProtocolFtp() const override { return QStringLiteral("sftp"); }
  QString UserHosting() const override { return {}; }
  QString WorkingDirectoryPath() const override { return QStringLiteral("/htdocs"); }
  QHash<QString, QString> AliasNames() const override { return {}; }

 private:
  Kind mKind;
  QList<Record>* mRecords;
  Record mRecord;
};

class BuildJobs : public HostedWindowTest<JobHost> {
 public:
  claPage* start = nullptr;
  claPage* a = nullptr;
  claPage* b = nullptr;

  void SetUp() override {
    OpenWindow();
    if (HasFatalFailure()) return;
    project->Dyn().Assign(u"WebsiteId", qint64(4711));
    start = AddPage(1, 0, "index");
    a = AddPage(2, 1, "a");
    b = AddPage(3, 1, "b");
    window->File = Project("site.svp");
    window->SuggestionName = QStringLiteral("My.Site");
  }
  void TearDown() override { CloseWindow(); }

  claPage* AddPage(qint64 id, qint64 parent, const char* name) {
    project->Page.push_back(std::make_unique<claPage>(project, nullptr, id, parent, QString::fromUtf8(name)));
    claPage* page = project->Page.back().get();
    page->Dyn().Assign(u"HasSubPages", id == 1);
    return page;
  }
  // The project file in its folder "project" of the temporary folder.
  QString Project(const char* name) {
    const QString path = temp.filePath(QStringLiteral("project/") + QString::fromUtf8(name));
    Write(path, "SVP");
    return path;
  }
  template <typename Job>
  void RunJob(const std::shared_ptr<Job>& job) {
    job->Run();
    ASSERT_TRUE(WaitFor([&] { return job->IsFinished(); }, 30000));
  }
  std::shared_ptr<claHtmlPreviewThread> Preview(bool preview, bool external, claPage* page = nullptr) {
    auto job = std::make_shared<claHtmlPreviewThread>(window.get(), QStringLiteral("Building"), preview);
    job->External = external;
    job->Page = page;
    RunJob(job);
    return job;
  }
  // The window's build jobs, made as its commands make them: a preview, a publish, an export into
  // `target`.
  using JobMaker = std::function<std::shared_ptr<claPerformThread>(BuildJobs&)>;
  static std::shared_ptr<claPerformThread> PreviewJob(BuildJobs& t) {
    return std::make_shared<claHtmlPreviewThread>(t.window.get(), QStringLiteral("Building"), true);
  }
  static std::shared_ptr<claPerformThread> PublishJob(BuildJobs& t) {
    return std::make_shared<claHtmlPublishThread>(t.window.get(), QStringLiteral("Publishing"), false);
  }
  static JobMaker ExportJob(const QString& target) {
    return [target](BuildJobs& t) {
      t.host.ui->SetSaveFileAnswer(target);
      return std::make_shared<claHtmlExportThread>(t.window.get(), QStringLiteral("Exporting"));
    };
  }
  // What the publish window's stand-in was handed, and the export's target, in a folder there.
  QList<PublishStandIn::Record> published;
  QString PublishAndExportTarget() {
    claPublishWindow::Factory() = [this](claPublishWindow::Kind kind) {
      return std::make_unique<PublishStandIn>(kind, &published);
    };
    const QString target = temp.filePath(QStringLiteral("export/site"));
    EXPECT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    return target;
  }
  // The job `make` makes, started with what the host recorded cleared: its own thread runs and
  // waits for the web text editor's write-back, which comes once the test has set the scene.
  std::shared_ptr<claPerformThread> WaitingJob(const JobMaker& make) {
    host.buildErrors.clear();
    host.buildFailures = 0;
    host.ui->Clear();
    window->QuitEdit.Set(true);
    std::shared_ptr<claPerformThread> job = make(*this);
    job->Run();
    if (!WaitFor([&] { return window->QuitEdit.Waiting() == 1; }, kEventTurn, "the build's worker to wait for the write-back"))
      return nullptr;
    return job;
  }
  // A gallery on an area of its own on the start page, holding one photo of `width` x `height`
  // pixels: the picture that takes the build's memory.
  void AddGalleryPhoto(int width, int height) {
    claSiteFixtures::AddArea(*project, *start, 980, 1200);
    auto gallery = claItemFactory::Create(QStringLiteral("Gallery"), project, nullptr);
    gallery->Dyn().Assign(u"Id", project->GetId());
    for (const auto& [key, value] : {std::pair{u"Left", 20}, {u"Top", 20}, {u"Width", 400}, {u"Height", 300}})
      gallery->Dyn().Assign(key, qint64(value));
    gallery->CallSetBase(project);
    dynamic_cast<claItemGallery&>(*gallery).InsertAt(
        1, project->Media().InsertMedia(claTestPng(width, height, Qt::darkCyan), QStringLiteral("photo.png"), QImage(), QString()));
    start->Area.back()->Space[0]->Item.push_back(std::move(gallery));
  }
  QStringList PreviewFolders() {
    return QDir(host.TempFolder()).entryList({QStringLiteral("website_preview_*")}, QDir::Dirs);
  }
};

}  // namespace

TEST_F(BuildJobs, APreviewBuildsIntoAFreshFolderAndShowsItsPage) {
  window->pagMain->setCurrentIndex(2);
  auto first = Preview(true, false);
  ASSERT_TRUE(first->c);
  const QString firstFolder = window->PreviewFolder;
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^website_preview_\\d{7}$"))
                  .match(QFileInfo(firstFolder).fileName())
                  .hasMatch());
  EXPECT_EQ(window->htmPreview->LoadedFile(), QDir(firstFolder).filePath(QStringLiteral("index.html")));
  EXPECT_TRUE(QFileInfo::exists(window->htmPreview->LoadedFile()));

  // The next build goes into a new folder and takes the window's last one away.
  b->Dyn().Assign(u"Active", false);
  auto second = Preview(true, false);
  ASSERT_TRUE(second->c);
  EXPECT_NE(window->PreviewFolder, firstFolder);
  EXPECT_FALSE(QFileInfo::exists(firstFolder));
  EXPECT_EQ(PreviewFolders().size(), 1);
  EXPECT_TRUE(QFileInfo::exists(window->PreviewFolder + "/b.html")) << "a preview shows inactive pages too";

  // To the browser: the page's file address, and the window's views stay.
  const QString shown = window->htmPreview->LoadedFile();
  auto external = Preview(true, true);
  ASSERT_EQ(host.ui->OpenedUrls().size(), 1);
  EXPECT_EQ(host.ui->OpenedUrls()[0], QUrl::fromLocalFile(window->PreviewFolder + "/index.html"));
  EXPECT_EQ(window->htmPreview->LoadedFile(), shown);
  EXPECT_EQ(window->pagMain->currentIndex(), 2);
  EXPECT_TRUE(host.ui->Messages().isEmpty());
}

TEST_F(BuildJobs, TheCodeViewShowsThePageInItsEncodingWithSingleLineEndsAndItsSnippets) {
  project->Dyn().Assign(u"CodeFileEncoding", qint64(1));  // Latin-1
  a->Dyn().Assign(u"Title", QStringLiteral("Café"));
  // An anchor kept with CR LF line ends still finds its place in the view's single line ends.
  auto snippet = std::make_unique<claCodeSnippet>(std::make_unique<claDynamicVariables>());
  snippet->Dyn().Assign(u"Code", QStringLiteral("<!-- mine -->"));
  snippet->Dyn().Assign(u"Before", QStringLiteral("Café</title>\r\n"));
  snippet->Dyn().Assign(u"After", QString());
  a->Snippets().Snippet.push_back(std::move(snippet));

  window->pagMain->setCurrentIndex(1);
  window->txtCode->LockModified = true;
  auto job = Preview(false, false, a);
  ASSERT_TRUE(job->c);
  const QString file = window->PreviewFolder + "/a.html";
  EXPECT_TRUE(Read(file).contains("Caf\xe9</title>\r\n")) << "the file is Latin-1 with CR LF";
  EXPECT_FALSE(Read(file).contains("mine")) << "the code view's build places no snippets";

  const QString text = window->txtCode->Text();
  EXPECT_FALSE(text.contains(QLatin1Char('\r')));
  EXPECT_TRUE(text.contains(QStringLiteral("Café</title>\n<!-- mine -->"))) << text.toStdString();
  EXPECT_EQ(window->txtCode->Page, a);
  EXPECT_FALSE(window->txtCode->LockModified);
  EXPECT_FALSE(QFileInfo::exists(window->PreviewFolder + "/index.html")) << "only the page asked for is built";
  EXPECT_TRUE(host.ui->Messages().isEmpty());
}

TEST_F(BuildJobs, APageWithoutAFileIsAClearMessage) {
  b->Dyn().Assign(u"Active", false);  // not built outside a preview
  window->pagMain->setCurrentIndex(1);
  window->txtCode->LockModified = true;
  auto job = Preview(false, false, b);
  ASSERT_TRUE(job->c);
  EXPECT_TRUE(job->ShownFile().isEmpty());
  ASSERT_EQ(host.ui->Messages().size(), 1);
  EXPECT_TRUE(host.ui->Messages()[0].contains(QStringLiteral("\"b\" was not built")));
  EXPECT_TRUE(host.ui->ProgramErrors().isEmpty());
  EXPECT_TRUE(window->txtCode->LockModified) << "the code view was left as it was";
}

TEST_F(BuildJobs, ABuildWaitsForTheWebTextEditorsWriteBack) {
  window->pagMain->setCurrentIndex(2);
  window->QuitEdit.Set(true);
  auto job = std::make_shared<claHtmlPreviewThread>(window.get(), QStringLiteral("Building"), true);
  job->Run();
  ASSERT_TRUE(WaitFor([&] { return window->QuitEdit.Waiting() == 1; }, kEventTurn,
                      "the build's worker to wait for the write-back"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(job->IsFinished()) << "no build while the edit is written back";
  EXPECT_TRUE(job->c == nullptr) << "the worker built before the write-back ended";
  window->QuitEdit.Set(false);
  ASSERT_TRUE(WaitFor([&] { return job->IsFinished(); }, 30000));
  EXPECT_TRUE(job->c);
}

namespace {

struct ExportCase {
  const char* name;
  std::function<void(BuildJobs&, const QString& target)> setUp;
  std::function<QString(BuildJobs&, const QString& target)> chosen;  // empty: the target
  bool answer;        // to a question
  int questions;
  bool installed;     // the new export is in the target
  bool unchanged;     // the target is exactly as before
  int messages;
  int buildFailures;
};

}  // namespace

TEST_F(BuildJobs, WhatAnExportLeavesOfItsTarget) {
  const auto olderExport = [](BuildJobs& t, const QString& target) {
    // An export of this site with a page that is gone since, and the user's own files beside it.
    claPage* old = t.AddPage(9, 1, "old");
    t.host.ui->SetSaveFileAnswer(target);
    auto job = std::make_shared<claHtmlExportThread>(t.window.get(), QStringLiteral("Exporting"));
    t.RunJob(job);
    ASSERT_TRUE(job->Installed());
    ASSERT_TRUE(QFileInfo::exists(target + "/old.html"));
    t.project->Page.erase(std::find_if(t.project->Page.begin(), t.project->Page.end(),
                                       [old](const auto& p) { return p.get() == old; }));
    Write(target + "/notes.txt", "mine");
    Write(target + "/mine/picture.txt", "mine too");
    t.host.ui->Clear();
  };
  const auto othersFiles = [](BuildJobs&, const QString& target) { Write(target + "/notes.txt", "mine"); };
  const auto cancelling = [](BuildJobs& t, const QString&) {
    claPage* alias = t.AddPage(8, 1, "brochure.pdf");  // its file is gone: a build error, answered Cancel
    alias->Dyn().Assign(u"Alias", QString(t.temp.path() + "/missing.pdf"));
  };
  const auto failing = [](BuildJobs& t, const QString&) {
    t.b->Dyn().Assign(u"Name", QStringLiteral("../outside"));  // a runtime error of the build
  };
  const ExportCase cases[] = {
      {"a new folder", nullptr, nullptr, true, 0, true, false, 0, 0},
      {"an empty folder", [](BuildJobs&, const QString& t) { QDir().mkpath(t); }, nullptr, true, 0, true, false, 0, 0},
      {"an older export of the site among other files", olderExport, nullptr, true, 0, true, false, 0, 0},
      {"other files, the user says no", othersFiles, nullptr, false, 1, false, true, 0, 0},
      {"other files, the user says yes", othersFiles, nullptr, true, 1, true, false, 0, 0},
      {"the project file", nullptr, [](BuildJobs& t, const QString&) { return t.window->File; }, true, 0, false, true,
       1, 0},
      {"the project's folder", nullptr,
       [](BuildJobs& t, const QString&) { return QFileInfo(t.window->File).absolutePath(); }, true, 0, false, true, 1,
       0},
      {"a folder above the project", nullptr, [](BuildJobs& t, const QString&) { return t.temp.path(); }, true, 0,
       false, true, 1, 0},
      {"a cancelled build", [&](BuildJobs& t, const QString& target) { olderExport(t, target); cancelling(t, target); },
       nullptr, true, 0, false, true, 0, 0},
      {"a failed build", [&](BuildJobs& t, const QString& target) { olderExport(t, target); failing(t, target); },
       nullptr, true, 0, false, true, 0, 1},
  };
  int n = 0;
  for (const ExportCase& row : cases) {
    SCOPED_TRACE(row.name);
    const QString target = temp.filePath(QStringLiteral("exports%1/site").arg(++n));
    QDir().mkpath(QFileInfo(target).absolutePath());
    host.ui->Clear();
    host.buildFailures = 0;
    if (row.setUp) row.setUp(*this, target);
    const QString chosen = row.chosen ? row.chosen(*this, target) : target;
    const QMap<QString, QByteArray> before = Tree(temp.path());
    const QMap<QString, QByteArray> targetBefore = Tree(target);

    host.ui->SetSaveFileAnswer(chosen);
    host.ui->SetQuestionAnswer(row.answer);
    auto job = std::make_shared<claHtmlExportThread>(window.get(), QStringLiteral("Exporting"));
    RunJob(job);

    EXPECT_EQ(host.ui->Questions().size(), row.questions);
    EXPECT_EQ(host.ui->Messages().size(), row.messages) << host.ui->Messages().join("|").toStdString();
    EXPECT_EQ(host.buildFailures, row.buildFailures);
    EXPECT_EQ(job->Installed(), row.installed);
    // Nothing is left beside the target, whatever happened.
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QFileInfo::exists(target) ? QStringList{"site"} : QStringList{});
    if (row.unchanged) {
      EXPECT_EQ(Tree(temp.path()), before);
      EXPECT_TRUE(host.ui->OpenedUrls().isEmpty());
    }
    if (row.installed) {
      const QMap<QString, QByteArray> after = Tree(target);
      EXPECT_TRUE(after.contains("index.html"));
      EXPECT_TRUE(after.contains("a.html"));
      EXPECT_TRUE(after.contains(claHtmlExportThread::ListingName));
      EXPECT_FALSE(after.contains("old.html")) << "the older export's page that is gone";
      // The user's files stay, byte for byte.
      for (const QString& own : {QStringLiteral("notes.txt"), QStringLiteral("mine/picture.txt")})
        if (targetBefore.contains(own)) EXPECT_EQ(after.value(own), targetBefore.value(own)) << own.toStdString();
      ASSERT_EQ(host.ui->OpenedUrls().size(), 1);
      EXPECT_EQ(host.ui->OpenedUrls()[0], QUrl::fromLocalFile(target));
      EXPECT_EQ(host.PathLastProject(), QFileInfo(target).absolutePath());
    }
    // The alias and the broken name of the two failing cases go again.
    project->Page.erase(std::remove_if(project->Page.begin() + 1, project->Page.end(),
                                       [](const auto& p) { return p->Dyn().GetInt(u"Id") == 8; }),
                        project->Page.end());
    b->Dyn().Assign(u"Name", QStringLiteral("b"));
  }
}

TEST_F(BuildJobs, TheExportDialogStartsBesideTheProjectWithTheSitesName) {
  host.SetPathLastProject(temp.path());
  auto job = std::make_shared<claHtmlExportThread>(window.get(), QStringLiteral("Exporting"));
  RunJob(job);  // cancelled
  ASSERT_EQ(host.ui->SaveDialogs().size(), 1);
  EXPECT_EQ(host.ui->SaveDialogs()[0], QFileInfo(window->File).absolutePath() + "\nMy Website");
  EXPECT_TRUE(job->Folder.isEmpty());
  EXPECT_FALSE(job->CreateWebsite);
}


TEST_F(BuildJobs, APublishHandsItsFolderAndBothManifestsToThePublishWindowAndRemovesTheFolder) {
  QList<PublishStandIn::Record> records;
  claPublishWindow::Factory() = [&records](claPublishWindow::Kind kind) {
    return std::make_unique<PublishStandIn>(kind, &records);
  };
  auto notifications = std::make_shared<RecordingNotifications>();
  host.SetUserNotifications(notifications);
  auto keychain = std::make_unique<OneKeychain>();
  OneKeychain* keys = keychain.get();
  host.SetPasswords(std::make_shared<claPasswordManager>(std::move(keychain)));

  // Asked for a quick re-publish, but never published: the publish dialog.
  auto first = std::make_shared<claHtmlPublishThread>(window.get(), QStringLiteral("Publishing"), true);
  RunJob(first);
  ASSERT_EQ(records.size(), 1);
  // A copy: the second publish appends to the list, which may move its elements.
  const PublishStandIn::Record full = records[0];
  EXPECT_EQ(full.kind, claPublishWindow::Kind::Publish);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^publish_temp_\\d{5}$")).match(QFileInfo(full.folder).fileName()).hasMatch());
  EXPECT_EQ(full.root, full.folder);
  EXPECT_EQ(full.website, first->c.get());
  EXPECT_EQ(full.manifest, first->c->SolvantoInfoFile.get());
  EXPECT_TRUE(full.updating.startsWith("Solvanto ") && full.updating.left(full.updating.indexOf('\r')).endsWith("\t*updating*"));
  EXPECT_FALSE(full.final.left(full.final.indexOf('\r')).contains("*updating*"));
  // The same entries, after the lines of the head.
  EXPECT_EQ(full.updating.split('\r').mid(4), full.final.split('\r').mid(4));
  EXPECT_FALSE(QFileInfo::exists(full.folder)) << "the folder goes after the window";
  EXPECT_EQ(notifications->sent, QStringList{Multilingual::GetString(QStringLiteral("PublishFinishNotificationTitle"))});
  EXPECT_FALSE(first->Update);
  // The dialog's target is the project's for the next time.
  EXPECT_EQ(project->Dyn().GetString(u"LastPublishServer"), QStringLiteral("ftp.example.com"));
  EXPECT_EQ(project->Dyn().GetString(u"LastPublishPath"), QStringLiteral("/htdocs"));
  EXPECT_EQ(project->Dyn().GetString(u"LastPublishProtocol"), QStringLiteral("sftp"));

  // Now the target stands among the earlier ones (letter case aside): the quick window, with the
  // keychain's password.
  host.targets = {{QStringLiteral("other.example.com"), QStringLiteral("bob"), QStringLiteral("/")},
                  {QStringLiteral("ftp.example.com"), QStringLiteral("anna"), QStringLiteral("/HTDOCS")}};
  auto second = std::make_shared<claHtmlPublishThread>(window.get(), QStringLiteral("Publishing"), true);
  RunJob(second);
  ASSERT_EQ(records.size(), 2);
  const PublishStandIn::Record& quick = records[1];
  EXPECT_EQ(quick.kind, claPublishWindow::Kind::PublishUpdate);
  EXPECT_EQ(quick.server, QStringLiteral("ftp.example.com"));
  EXPECT_EQ(quick.user, QStringLiteral("anna"));
  EXPECT_EQ(quick.path, QStringLiteral("/HTDOCS"));
  EXPECT_EQ(quick.protocol, QStringLiteral("sftp"));
  EXPECT_EQ(quick.serverText, QStringLiteral("ftp.example.com"));
  EXPECT_EQ(quick.pathText, QStringLiteral("/HTDOCS"));
  EXPECT_EQ(quick.password, QStringLiteral("s3cret"));
  EXPECT_GE(keys->finds, 1);
  EXPECT_NE(quick.folder, full.folder);
  EXPECT_FALSE(QFileInfo::exists(quick.folder));
  EXPECT_EQ(notifications->sent.size(), 2);
  EXPECT_EQ(notifications->sent[1], Multilingual::GetString(QStringLiteral("PublishFinishNotificationTitleUpdate")));
  EXPECT_TRUE(host.ui->Messages().isEmpty());
}

// The quick re-publish asks for the password of an FTP target the keychain does not hold, and
// never for an anonymous login's, which has none.
TEST_F(BuildJobs, AQuickRepublishOfAnAnonymousLoginAsksForNoPassword) {
  QList<PublishStandIn::Record> records;
  claPublishWindow::Factory() = [&records](claPublishWindow::Kind kind) {
    return std::make_unique<PublishStandIn>(kind, &records);
  };
  int prompts = 0;
  host.SetPasswords(std::make_shared<claPasswordManager>(
      std::make_unique<OneKeychain>(), [&prompts](const QString&, const QString&) -> std::optional<claPasswordManager::Answer> {
        ++prompts;
        return claPasswordManager::Answer{QStringLiteral("typed"), false};
      }));
  const struct {
    const char* user;
    int prompts;
  } rows[] = {{"anonymous", 0}, {"FTP", 0}, {"bob", 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.user);
    prompts = 0;
    records.clear();
    const QString user = QString::fromLatin1(row.user);
    project->Dyn().Assign(u"LastPublishServer", QStringLiteral("ftp.example.org"));
    project->Dyn().Assign(u"LastPublishUser", user);
    project->Dyn().Assign(u"LastPublishPath", QStringLiteral("/"));
    project->Dyn().Assign(u"LastPublishProtocol", QStringLiteral("ftp"));
    host.targets = {{QStringLiteral("ftp.example.org"), user, QStringLiteral("/")}};
    auto job = std::make_shared<claHtmlPublishThread>(window.get(), QStringLiteral("Publishing"), true);
    RunJob(job);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].kind, claPublishWindow::Kind::PublishUpdate);
    EXPECT_EQ(prompts, row.prompts);
  }
}

// A build onto a full disk (the temporary folder of a preview, the code view and a publish; an
// export's target) is refused with the disk's reason in the build-error sheet, no fault of the
// program that offers a report, and leaves nothing on that disk.
TEST_F(BuildJobs, ABuildOntoAFullDiskShowsTheBuildErrorSheetAndLeavesNothingThere) {
  QList<PublishStandIn::Record> records;
  claPublishWindow::Factory() = [&records](claPublishWindow::Kind kind) {
    return std::make_unique<PublishStandIn>(kind, &records);
  };
  const struct {
    const char* name;
    bool temporary;  // onto the temporary folder; else the export's target
    std::function<bool(BuildJobs&, const QString& disk)> run;  // true: nothing was built
  } rows[] = {
      {"a preview", true, [](BuildJobs& t, const QString&) { return !t.Preview(true, false)->c; }},
      {"the code view", true, [](BuildJobs& t, const QString&) { return !t.Preview(false, false)->c; }},
      {"a publish", true,
       [&records](BuildJobs& t, const QString&) {
         auto job = std::make_shared<claHtmlPublishThread>(t.window.get(), QStringLiteral("Publishing"), false);
         t.RunJob(job);
         return !job->c && records.isEmpty();
       }},
      {"an export", false,
       [](BuildJobs& t, const QString& disk) {
         t.host.ui->SetSaveFileAnswer(disk + QStringLiteral("/site"));
         auto job = std::make_shared<claHtmlExportThread>(t.window.get(), QStringLiteral("Exporting"));
         t.RunJob(job);
         t.host.ui->SetSaveFileAnswer(QString());
         return !job->Installed();
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    host.buildErrors.clear();
    host.buildFailures = 0;
    host.ui->Clear();
    const QString folder = row.temporary ? host.TempFolder() : temp.filePath(QStringLiteral("export-disk"));
    ASSERT_FALSE(folder.isEmpty());
    claSmallDisk disk(folder, 64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why().toStdString();
    ASSERT_TRUE(disk.Fill());
    EXPECT_TRUE(row.run(*this, folder));
    EXPECT_EQ(host.buildFailures, 0) << "a full disk is no fault of the program";
    EXPECT_TRUE(host.ui->ProgramErrors().isEmpty());
    ASSERT_EQ(host.buildErrors.size(), 1) << host.ui->Messages().join(u'|').toStdString();
    const claBuildErrorReport& sheet = host.buildErrors.front();
    EXPECT_TRUE(sheet.message.startsWith(QStringLiteral("Cannot ")) && sheet.message.contains(folder + u'/') &&
                sheet.message.endsWith(QStringLiteral(": No space left on device")))
        << sheet.message.toStdString();
    EXPECT_EQ(sheet.explanation, Multilingual::GetString(QStringLiteral("BuildErrorFileSystem")));
    EXPECT_EQ(disk.Leftovers(), QStringList());
  }
}

// Qt scales a large picture in pieces on its pool and waits for each: a piece whose thread the
// system refused is never run. The window's preview, publish and export waited for ever so with
// no thread to be had, their documents lost with the program. Each runs as the command line's
// build does: on a pool settled to one thread it keeps, or, when not even that one can start,
// with the reason in the build-error sheet and no fault of the program.
TEST_F(BuildJobs, AWindowBuildWithNoThreadToBeHadEndsWithTheSiteOrItsReason) {
  SOLVANTO_REQUIRE_THREAD_REFUSAL();
  // A site icon: Qt scales its largest size on its pool, in pieces it waits for.
  project->Dyn().Assign(u"MetaTagIcon", project->Media().InsertMedia(claTestPng(300, 300, Qt::darkCyan),
                                                                      QStringLiteral("icon.png"), QImage(), QString()));

  QList<PublishStandIn::Record>& records = published;
  const QString target = PublishAndExportTarget();
  const struct {
    const char* name;
    JobMaker make;
    std::function<bool(const claPerformThread&)> built;
  } rows[] = {
      {"a preview", PreviewJob,
       [](const claPerformThread& job) { return bool(static_cast<const claHtmlPreviewThread&>(job).c); }},
      {"a publish", PublishJob, [&records](const claPerformThread&) { return !records.isEmpty(); }},
      {"an export", ExportJob(target),
       [&target](const claPerformThread& job) {
         return static_cast<const claHtmlExportThread&>(job).Installed() && QFileInfo::exists(target + "/index.html");
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    records.clear();
    // The job's own thread starts; the build's come after the write-back, with none to be had.
    const std::shared_ptr<claPerformThread> job = WaitingJob(row.make);
    ASSERT_TRUE(job) << "the build's worker did not wait for the write-back";
    // The pool as a process has it that has scaled nothing yet, without a thread of its own for
    // the pieces; unless a build here settled it already (its one thread kept for good). Its
    // threads ask for the default stack meanwhile, which NoThreadStarts refuses.
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->expiryTimeout() >= 0) ASSERT_TRUE(pool->waitForDone(kEventTurn.ms));
    const uint stack = pool->stackSize();
    pool->setStackSize(0);
    {
      const NoThreadStarts none;
      ASSERT_TRUE(none.Set());
      window->QuitEdit.Set(false);
      EXPECT_TRUE(WaitFor([&] { return job->IsFinished(); }, kPublishRun, "the build to end"));
    }
    pool->setStackSize(stack);
    ASSERT_TRUE(job->IsFinished());
    EXPECT_EQ(host.buildFailures, 0) << "no thread to be had is no fault of the program";
    EXPECT_TRUE(host.ui->ProgramErrors().isEmpty());
    if (row.built(*job)) {
      EXPECT_TRUE(host.buildErrors.isEmpty());
      continue;
    }
    ASSERT_EQ(host.buildErrors.size(), 1) << host.ui->Messages().join(u'|').toStdString();
    EXPECT_EQ(host.buildErrors.front().message, Multilingual::GetString(QStringLiteral("BuildErrorNoThread")));
    EXPECT_EQ(host.buildErrors.front().explanation, Multilingual::GetString(QStringLiteral("BuildErrorNoThreadExplanation")));
  }
  host.ui->SetSaveFileAnswer(QString());
}

// A picture the build has no memory for is no damaged picture and no fault of the program: the
// window's preview, publish and export end with "not enough memory" and what to do in the
// build-error sheet, never with the error-report box, and an export leaves nothing beside its
// target. The gallery's photo takes more than the room the build has left once its job runs.
TEST_F(BuildJobs, AWindowBuildShortOfMemoryEndsWithTheReasonInTheBuildErrorSheet) {
  if (claAddressSanitizerIn) GTEST_SKIP() << "the address sanitizer's runtime maps more address space than this room";
  // The system's fonts are read before: the room runs out in the gallery's photo.
  ASSERT_GT(claFontList::Current()->Count(), 0);
  AddGalleryPhoto(5000, 4000);

  QList<PublishStandIn::Record>& records = published;
  const QString target = PublishAndExportTarget();
  const struct {
    const char* name;
    JobMaker make;
  } rows[] = {{"a preview", PreviewJob}, {"a publish", PublishJob}, {"an export", ExportJob(target)}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    records.clear();
    // The job's own thread starts and waits for the write-back; the room is set meanwhile.
    const std::shared_ptr<claPerformThread> job = WaitingJob(row.make);
    ASSERT_TRUE(job) << "the build's worker did not wait for the write-back";
    {
      const claAddressSpaceRoom room(qint64(96) << 20);
      ASSERT_TRUE(room.Set());
      window->QuitEdit.Set(false);
      EXPECT_TRUE(WaitFor([&] { return job->IsFinished(); }, kPublishRun, "the build to end"));
    }
    ASSERT_TRUE(job->IsFinished());
    EXPECT_EQ(host.buildFailures, 0) << "memory that ran out is no fault of the program";
    EXPECT_TRUE(host.ui->ProgramErrors().isEmpty());
    EXPECT_TRUE(records.isEmpty()) << "nothing is published of a build that did not end";
    ASSERT_EQ(host.buildErrors.size(), 1) << host.ui->Messages().join(u'|').toStdString();
    EXPECT_EQ(host.buildErrors.front().message, Multilingual::GetString(QStringLiteral("BuildErrorNoMemory")));
    EXPECT_EQ(host.buildErrors.front().explanation, Multilingual::GetString(QStringLiteral("BuildErrorNoMemoryExplanation")));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(QDir(QFileInfo(target).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
  }
  host.ui->SetSaveFileAnswer(QString());
}

// An export short of memory, wherever the memory runs out (in a picture, in the build's own
// tables, as the build begins): whatever box ends it, and while that box says that nothing was
// changed, no build folder is beside the target, nor after it.
TEST_F(BuildJobs, AWindowExportShortOfMemoryLeavesNothingBesideItsTarget) {
  if (claAddressSanitizerIn) GTEST_SKIP() << "the address sanitizer's runtime maps more address space than this room";
  ASSERT_GT(claFontList::Current()->Count(), 0);
  AddGalleryPhoto(3000, 2000);

  const QString target = PublishAndExportTarget();
  const QString folder = QFileInfo(target).path();
  const auto beside = [&] { return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
  for (const int megabytes : {48, 24, 16, 8, 4, 2}) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB of room");
    // The build folders the boxes and sheets saw beside the target while they were open.
    QStringList seen;
    const auto look = [&] {
      for (const QString& name : beside())
        if (name.startsWith(u'.')) seen << name;
    };
    host.ui->SetBoxesRunLoop(true, [&] {
      look();
      return true;
    });
    host.whileSheetShown = look;
    const std::shared_ptr<claPerformThread> job = WaitingJob(ExportJob(target));
    ASSERT_TRUE(job) << "the build's worker did not wait for the write-back";
    {
      const claAddressSpaceRoom room(qint64(megabytes) << 20);
      ASSERT_TRUE(room.Set());
      window->QuitEdit.Set(false);
      EXPECT_TRUE(WaitFor([&] { return job->IsFinished(); }, kPublishRun, "the export to end"));
    }
    host.ui->SetBoxesRunLoop(false);
    host.whileSheetShown = nullptr;
    ASSERT_TRUE(job->IsFinished());
    EXPECT_TRUE(host.ui->ProgramErrors().isEmpty()) << "memory that ran out is no fault of the program";
    EXPECT_EQ(seen, QStringList()) << host.ui->Messages().join(u'|').toStdString();
    if (static_cast<const claHtmlExportThread&>(*job).Installed()) {
      EXPECT_EQ(beside(), QStringList{QStringLiteral("site")});
      QDir(target).removeRecursively();
      continue;
    }
    EXPECT_EQ(beside(), QStringList()) << host.ui->Messages().join(u'|').toStdString();
  }
  host.ui->SetSaveFileAnswer(QString());
}

// The font code crashes when an allocation fails inside it (fontconfig, as a product's button
// measures its caption in an export): a window build whose room runs short before it measures
// text ends with "not enough memory" and what to do in the build-error sheet, never goes into the
// library without room, and leaves nothing beside the export's target.
TEST_F(BuildJobs, AWindowBuildShortOfRoomForTheFontCodeEndsWithTheReasonInTheBuildErrorSheet) {
  if (claAddressSanitizerIn) GTEST_SKIP() << "the address sanitizer's runtime maps more address space than this room";
  ASSERT_GT(claFontList::Current()->Count(), 0);
  claSiteFixtures::AddArea(*project, *start, 980, 400);
  auto product = claItemFactory::Create(QStringLiteral("Product"), project, nullptr);
  product->Dyn().Assign(u"Id", project->GetId());
  for (const auto& [key, value] : {std::pair{u"Left", 20}, {u"Top", 20}, {u"Width", 200}, {u"Height", 120}})
    product->Dyn().Assign(key, qint64(value));
  product->Dyn().Assign(u"Label", QStringLiteral("In den Warenkorb"));
  product->CallSetBase(project);
  start->Area.back()->Space[0]->Item.push_back(std::move(product));
  auto cart = claItemFactory::Create(QStringLiteral("Cart"), project, nullptr);
  cart->Dyn().Assign(u"Id", project->GetId());
  for (const auto& [key, value] : {std::pair{u"Left", 300}, {u"Top", 20}, {u"Width", 120}, {u"Height", 40}})
    cart->Dyn().Assign(key, qint64(value));
  cart->CallSetBase(project);
  start->Area.back()->Space[0]->Item.push_back(std::move(cart));

  QList<PublishStandIn::Record>& records = published;
  const QString target = PublishAndExportTarget();
  const struct {
    const char* name;
    JobMaker make;
  } rows[] = {{"a preview", PreviewJob}, {"a publish", PublishJob}, {"an export", ExportJob(target)}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    records.clear();
    const std::shared_ptr<claPerformThread> job = WaitingJob(row.make);
    ASSERT_TRUE(job) << "the build's worker did not wait for the write-back";
    {
      const claAddressSpaceRoom room(qint64(claOutOfMemory::kFontRoom / 2));
      ASSERT_TRUE(room.Set());
      window->QuitEdit.Set(false);
      EXPECT_TRUE(WaitFor([&] { return job->IsFinished(); }, kPublishRun, "the build to end"));
    }
    ASSERT_TRUE(job->IsFinished());
    EXPECT_FALSE(claOutOfMemory::InLibrary()) << "the build went into a library without room for it";
    EXPECT_EQ(host.buildFailures, 0) << "memory that ran out is no fault of the program";
    EXPECT_TRUE(host.ui->ProgramErrors().isEmpty());
    EXPECT_TRUE(records.isEmpty()) << "nothing is published of a build that did not end";
    QStringList sheets;
    for (const claBuildErrorReport& sheet : host.buildErrors) sheets << sheet.message + u'/' + sheet.explanation;
    ASSERT_EQ(host.buildErrors.size(), 1) << sheets.join(u'|').toStdString() << host.ui->Messages().join(u'|').toStdString();
    EXPECT_EQ(host.buildErrors.front().message, Multilingual::GetString(QStringLiteral("BuildErrorNoMemory")));
    EXPECT_FALSE(QFileInfo::exists(target));
  }
  host.ui->SetSaveFileAnswer(QString());
}
