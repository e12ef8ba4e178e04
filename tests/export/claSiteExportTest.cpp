// The site build: which pages a run writes, cancelled and failed runs, progress, the stylesheet,
// the shop's product list and the local publish manifest.
#include "claBuildErrorReport.h"
#include "BuildFixture.h"
#include "claFileSizeLimit.h"
#include "claFolderSnapshot.h"
#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claItemText.h"
#include "claPageArea.h"
#include "claServerFileNames.h"
#include "claShapeFixture.h"
#include "claSiteBuild.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claStyledText.h"
#include "claException.h"
#include "claExportTarget.h"
#include "claTargetLock.h"
#include "claHost.h"
#include "claMedia.h"
#include "claPerformProgress.h"
#include "claSolvantoInfoFile.h"
#include "claStoreProducts.h"
#include "claTextFile.h"
#include "claWaitFor.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <functional>


#include <sys/stat.h>

#include "claProgramError.h"

using claServerFileNames::kManifest;

namespace {

// Counts the program errors a build reports; build errors are answered with Cancel, as by the
// default host.
class RecordingHost : public claHost {
 public:
  int programErrors = 0;
  QString lastError;
  QStringList buildErrors;  // the build-error sheets' messages
  claBuildErrorAnswer ShowBuildError(const claBuildErrorReport& report, QString* value) override {
    buildErrors << report.message;
    return claHost::ShowBuildError(report, value);
  }
  // Where the user finds an alias target that moved; empty: not found.
  QString located;
  void ProgramError(const claProgramErrorReport& report, const QString& message) override {
    ++programErrors;
    lastError = report.Message;
  }
  QString GetFolderItemFromSaveInfo(const QString& saveInfo, const QString& projectFile, claProject*, bool& changed,
                                    const QString&, bool) override {
    const QString found = ResolveSaveInfo(saveInfo, projectFile);
    if (!found.isEmpty() || located.isEmpty()) return found;
    changed = true;
    return located;
  }
};

int Mode(const QString& path) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st.st_mode & 07777;
}

class SiteExport : public BuildFixture {
 public:  // the case tables change the pages through the fixture
  using BuildFixture::AddPage;
  using BuildFixture::Out;
  using BuildFixture::project;
  using BuildFixture::temp;
  RecordingHost host;
  claPerformProgress progress;
  claPage* start = nullptr;
  claPage* a = nullptr;
  claPage* b = nullptr;
  claPage* c = nullptr;

  void SetUp() override {
    host.SetDataFolder(Host().DataFolder());
    claHost::Install(&host);
    start = AddPage(1, 0, "index", true);
    a = AddPage(2, 1, "a");
    b = AddPage(3, 1, "b");
    c = AddPage(4, 1, "c");
  }
  void TearDown() override { claHost::Install(nullptr); }

  claSiteBuild::Result Run(bool preview = false, claPage* only = nullptr) {
    const BuildKind kind = preview ? BuildKind::Preview : BuildKind::Export;
    return claSiteBuild(project,
                        {.folder = Out(), .kind = kind, .websiteName = QStringLiteral("My site"), .only = only},
                        &progress)
        .Run();
  }
  std::unique_ptr<claCreateWebsite> Build(bool preview = false, claPage* only = nullptr) {
    return Run(preview, only).website;
  }
  QStringList PageFiles() const {
    QStringList names;
    for (const QString& name : {"index.html", "a.html", "b.html", "c.html"})
      if (QFileInfo::exists(Out() + "/" + name)) names << name;
    return names;
  }
};

}  // namespace

TEST_F(SiteExport, ThePagesOfARun) {
  const struct {
    const char* name;
    std::function<void(SiteExport&)> setUp;
    bool preview;
    int only;  // 0: the whole site, else the page's id
    QStringList files;
  } cases[] = {
      {"every active page", [](SiteExport&) {}, false, 0, {"index.html", "a.html", "b.html", "c.html"}},
      {"the start page whatever it says",
       [](SiteExport& t) {
         t.start->Dyn().Assign(u"Active", false);
         t.start->Dyn().Assign(u"IsExternalMenuLink", true);
       },
       false, 0, {"index.html", "a.html", "b.html", "c.html"}},
      {"an inactive page only in a preview", [](SiteExport& t) { t.b->Dyn().Assign(u"Active", false); }, false, 0,
       {"index.html", "a.html", "c.html"}},
      {"an inactive page in a preview", [](SiteExport& t) { t.b->Dyn().Assign(u"Active", false); }, true, 0,
       {"index.html", "a.html", "b.html", "c.html"}},
      {"no link to elsewhere, not even in a preview",
       [](SiteExport& t) { t.a->Dyn().Assign(u"IsExternalMenuLink", true); }, true, 0,
       {"index.html", "b.html", "c.html"}},
      {"one page: only that page", [](SiteExport&) {}, false, 3, {"b.html"}},
      {"one page: the start page", [](SiteExport&) {}, false, 1, {"index.html"}},
      {"one page that is inactive: none outside a preview", [](SiteExport& t) { t.b->Dyn().Assign(u"Active", false); },
       false, 3, {}},
      // The run reads base values: a responsive variant set of the editor switches nothing off.
      {"base values, not the variant set in force",
       [](SiteExport& t) {
         t.c->Dyn().Assign(u"7_Active", false);
         claDynamicVariables::SetVarSet(7);
       },
       false, 0, {"index.html", "a.html", "b.html", "c.html"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    QDir(Out()).removeRecursively();
    for (claPage* p : {start, a, b, c}) {
      p->Dyn().Assign(u"Active", true);
      p->Dyn().Assign(u"IsExternalMenuLink", false);
      if (p->Dyn().HasKey(u"7_Active")) p->Dyn().Remove(u"7_Active");
    }
    row.setUp(*this);
    const qint64 varSet = claDynamicVariables::VarSet();
    auto website = Build(row.preview, row.only ? project.GetPage(row.only) : nullptr);
    EXPECT_EQ(claDynamicVariables::VarSet(), varSet);
    claDynamicVariables::SetVarSet(0);
    ASSERT_TRUE(website) << host.lastError.toStdString();
    EXPECT_EQ(PageFiles(), row.files);
    // The closing steps run in every mode.
    EXPECT_TRUE(QFileInfo::exists(Out() + "/support/global_style.css"));
    EXPECT_EQ(QFileInfo::exists(Out() + "/robots.txt"), !row.preview);
    EXPECT_EQ(QFileInfo::exists(Out() + u'/' + kManifest), !row.preview);
    EXPECT_EQ(progress.Maximum.load(), 0);
    EXPECT_EQ(progress.Value.load(), 4);
  }
  EXPECT_EQ(host.programErrors, 0);
}

TEST_F(SiteExport, CodeSnippetsArePlacedInWholeSiteRunsOnlyAndMatchAcrossLineEnds) {
  // Cut out of the code view, whose text has single line ends; the page file has CR LF.
  auto snippet = std::make_unique<claCodeSnippet>(std::make_unique<claDynamicVariables>());
  snippet->Dyn().Assign(u"Code", QStringLiteral("<!-- mine\nend -->"));
  snippet->Dyn().Assign(u"Before", QStringLiteral("</title>\n"));
  snippet->Dyn().Assign(u"After", QString());
  a->Snippets().Snippet.push_back(std::move(snippet));

  ASSERT_TRUE(Build()) << host.lastError.toStdString();
  const QByteArray whole = Read(Out() + "/a.html");
  EXPECT_TRUE(whole.contains("</title>\r\n<!-- mine\r\nend -->")) << whole.constData();

  QDir(Out()).removeRecursively();
  ASSERT_TRUE(Build(false, a));
  EXPECT_FALSE(Read(Out() + "/a.html").contains("mine"));
}

// A build error the user does not resolve cancels the run: what it wrote goes, and the folder the
// user chose keeps what it held, an earlier export included, as it was.
TEST_F(SiteExport, ACancelledRunRemovesOnlyWhatItWroteAndPutsBackWhatItReplaced) {
  ASSERT_TRUE(Build());  // the earlier export
  WriteFile(Out() + "/notes.txt", "the user's own file");
  ASSERT_TRUE(QDir().mkpath(Out() + "/mine"));
  WriteFile(Out() + "/mine/picture.txt", "kept");
  const QMap<QString, QByteArray> before = FolderSnapshot(Out());

  // Changed content, a new page, and an alias whose file is gone: its error cancels the run after
  // every page, the stylesheet and robots.txt have been written.
  a->Dyn().Assign(u"Title", QStringLiteral("Changed"));
  claPage* d = AddPage(5, 1, "d");
  claPage* alias = AddPage(6, 1, "brochure.pdf");
  alias->Dyn().Assign(u"Alias", QString(temp.path() + "/missing.pdf"));
  project.Dyn().Assign(u"SitemapXmlCreate", false);
  Q_UNUSED(d);

  EXPECT_FALSE(Build());
  EXPECT_EQ(host.programErrors, 0);
  EXPECT_EQ(FolderSnapshot(Out()), before);
  EXPECT_EQ(QDir(Out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
            QDir(Out()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());  // no backup left
}

TEST_F(SiteExport, ACancelledRunIntoAFolderOfItsOwnRemovesTheFolder) {
  claPage* alias = AddPage(5, 1, "brochure.pdf");
  alias->Dyn().Assign(u"Alias", QString(temp.path() + "/missing.pdf"));
  EXPECT_FALSE(Build());
  EXPECT_FALSE(QFileInfo::exists(Out()));
  EXPECT_TRUE(QFileInfo::exists(temp.path()));
}

TEST_F(SiteExport, ARuntimeErrorIsOneProgramErrorAndKeepsTheOutput) {
  // A page name that would lead out of the site stops the run with a format error.
  c->Dyn().Assign(u"Name", QStringLiteral("../outside"));
  claDynamicVariables::SetVarSet(3);
  EXPECT_FALSE(Build());
  EXPECT_EQ(claDynamicVariables::VarSet(), 3);
  claDynamicVariables::SetVarSet(0);
  EXPECT_EQ(host.programErrors, 1);
  EXPECT_FALSE(host.lastError.isEmpty());
  EXPECT_EQ(PageFiles(), (QStringList{"index.html", "a.html", "b.html"}));
  EXPECT_FALSE(QFileInfo::exists(temp.path() + "/outside.html"));

  // No progress record: the same path, nothing written.
  QDir(Out()).removeRecursively();
  EXPECT_FALSE(claSiteBuild(project, {.folder = Out(), .kind = BuildKind::Export}, nullptr).Run().website);
  EXPECT_EQ(host.programErrors, 2);
}

// The windows and the command line tell the user how a run ended and, for a failure, why: a
// cancel is no error, and a failure's own text survives the one generic program error.
TEST_F(SiteExport, TheResultSaysHowTheRunEndedAndWhy) {
  const struct {
    const char* name;
    std::function<void(SiteExport&)> setUp;
    bool withProgress;
    claSiteBuild::Ending ending;
    QString failure;  // a part of the failure's text; empty: none at all
    int programErrors;
  } cases[] = {
      {"built", [](SiteExport&) {}, true, claSiteBuild::Ending::Built, {}, 0},
      {"cancelled in the alias copies' question",
       [](SiteExport& t) {
         t.AddPage(5, 1, "brochure.pdf")->Dyn().Assign(u"Alias", QString(t.temp.path() + "/missing.pdf"));
       },
       true,
       claSiteBuild::Ending::Cancelled,
       {},
       0},
      {"failed on a page name leading out of the site",
       [](SiteExport& t) { t.c->Dyn().Assign(u"Name", QStringLiteral("../outside")); }, true,
       claSiteBuild::Ending::Failed, QStringLiteral("\"../outside.html\" is not a plain file name"), 1},
      {"failed without a progress record", [](SiteExport&) {}, false, claSiteBuild::Ending::Failed,
       QStringLiteral("no progress record"), 1},
  };
  // A fresh site and host for each row.
  struct Site : SiteExport {
    void TestBody() override {}
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    Site t;
    t.SetUp();
    row.setUp(t);
    claSiteBuild::Result result = claSiteBuild(t.project, {.folder = t.Out(), .kind = BuildKind::Export},
                                               row.withProgress ? &t.progress : nullptr)
                                      .Run();
    EXPECT_EQ(result.ending, row.ending);
    EXPECT_EQ(bool(result.website), row.ending == claSiteBuild::Ending::Built);
    if (row.failure.isEmpty()) {
      EXPECT_TRUE(result.failure.isEmpty()) << result.failure.toStdString();
    } else {
      EXPECT_TRUE(result.failure.contains(row.failure)) << result.failure.toStdString();
    }
    EXPECT_EQ(t.host.programErrors, row.programErrors);
    claHost::Install(&host);
  }
}

// A page file whose bytes cannot be written (here: beyond the process's file size limit) ends the
// run instead of leaving a site with a page missing: refused with the system's reason in one
// build-error sheet, as a limit of the file system is no fault of the program.
TEST_F(SiteExport, APageFileThatCannotBeWrittenEndsTheRunWithItsReason) {
  ASSERT_TRUE(Build());  // the support files are there from now on, and are kept
  ASSERT_GT(QFileInfo(Out() + "/a.html").size(), 300);
  bool built = true;
  {
    const claFileSizeLimit limit(300);
    ASSERT_TRUE(limit.Held());
    built = bool(Build());
  }
  EXPECT_FALSE(built);
  EXPECT_EQ(host.programErrors, 0);
  ASSERT_EQ(host.buildErrors.size(), 1);
  EXPECT_TRUE(host.buildErrors.front().endsWith(QStringLiteral(": File too large"))) << host.buildErrors.front().toStdString();
}

TEST_F(SiteExport, AProjectOfAnotherVersionIsDatedNowAndOneOfThisVersionKeepsItsDate) {
  const claDate old{1000000.0};
  project.Dyn().Assign(u"ModificationDate", old);
  a->Dyn().Assign(u"ModificationDate", old);
  auto website = Build();
  ASSERT_TRUE(website);
  website->ApplyToProject();
  EXPECT_EQ(project.Dyn().GetDate(u"ModificationDate").seconds, old.seconds);

  // The second build comes seconds after the first, so that a page dated by the bytes the first
  // build wrote (the same bytes this build writes) tells from one dated by this run.
  const qint64 first = QFileInfo(Out() + "/a.html").lastModified().toSecsSinceEpoch();
  ASSERT_TRUE(WaitFor([first] { return QDateTime::currentSecsSinceEpoch() > first + 2; }, kEventTurn, "the clock past the first build"));
  project.Dyn().Assign(u"SolvantoVersion", QStringLiteral("0.1"));
  const double before = QDateTime::currentMSecsSinceEpoch() / 1000.0;
  website = Build();
  ASSERT_TRUE(website);
  // The pages are dated with the run's date; the project takes it at the job's finish.
  EXPECT_GE(QFileInfo(Out() + "/a.html").lastModified().toMSecsSinceEpoch() / 1000.0, before - 1);
  EXPECT_EQ(project.Dyn().GetDate(u"ModificationDate").seconds, old.seconds);
  website->ApplyToProject();
  EXPECT_GE(project.Dyn().GetDate(u"ModificationDate").seconds, before - 1);
}

// The build runs on a worker while the main thread paints and the user edits: it reads the model
// and keeps what the project must change (a new date, an alias target the user located anew) for
// the main thread, which applies it at the job's finish.
TEST_F(SiteExport, ABuildWritesNothingOfTheModelAndItsFinishAppliesWhatItFound) {
  const QString site = temp.path() + "/site";
  ASSERT_TRUE(QDir().mkpath(site + "/files"));
  WriteFile(site + "/files/new.pdf", "pdf");
  project.File = site + "/site.svp";
  project.Dyn().Assign(u"ModificationDate", claDate{1000000.0});
  project.Dyn().Assign(u"SolvantoVersion", QStringLiteral("0.1"));
  claPage* alias = AddPage(5, 1, "manual.pdf");
  alias->Dyn().Assign(u"Alias", QStringLiteral("files/old.pdf"));
  host.located = site + "/files/new.pdf";
  const QByteArray stores = claSiteFixtures::StoreBytes(project);
  const double before = QDateTime::currentMSecsSinceEpoch() / 1000.0;

  auto website = Build();
  ASSERT_TRUE(website);
  EXPECT_EQ(Read(Out() + "/manual.pdf"), QByteArray("pdf"));
  EXPECT_EQ(claSiteFixtures::StoreBytes(project), stores) << "the run wrote the model";
  EXPECT_EQ(website->PageAliases().value(5), QStringLiteral("files/new.pdf"));

  website->ApplyToProject();
  EXPECT_EQ(alias->Dyn().GetString(u"Alias"), QStringLiteral("files/new.pdf"));
  EXPECT_GE(project.Dyn().GetDate(u"ModificationDate").seconds, before - 1);
  website = Build();
  ASSERT_TRUE(website);
  EXPECT_TRUE(website->PageAliases().isEmpty()) << "the target is found where the page says now";

  // A page deleted before the finish takes nothing.
  alias->Dyn().Assign(u"Alias", QStringLiteral("files/old.pdf"));
  website = Build();
  ASSERT_TRUE(website);
  ASSERT_EQ(website->PageAliases().size(), 1);
  project.Page.pop_back();
  website->ApplyToProject();
  EXPECT_EQ(project.GetPage(5), nullptr);
}

// Another site's folder holds its run's mark while that site is built (and one taken aside, below
// it): a page whose alias is that folder brings the rest of it into the site, and the site a build
// leaves holds no mark at any depth, a first build and a rebuild over it alike. The rebuild's own
// mark stands in the target, alone, while the build holds it, and goes with the build.
TEST_F(SiteExport, AnOutsideFolderBeingBuiltBringsNoMarkIntoTheSite) {
  const QString outside = temp.path() + "/other-site";
  const auto write = [](const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  };
  write(outside + "/index.html", "their page");
  write(outside + "/" + claTargetLock::MarkName, "4711 1700000000 elsewhere\n");
  write(outside + "/media/pic.png", "png");
  write(outside + "/media/" + claTargetLock::MarkName + ".gone-4711", "4711 1700000000 elsewhere\n");
  claPage* files = AddPage(5, 1, "files");
  files->Dyn().Assign(u"Alias", outside);
  files->Dyn().Assign(u"AliasIsFolder", true);
  const QString target = temp.path() + "/site";
  const auto marks = [](const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
      if (claTargetLock::IsMarkName(QFileInfo(it.next()).fileName())) found << QDir(folder).relativeFilePath(it.filePath());
    return found;
  };
  for (const char* round : {"a first build", "a rebuild"}) {
    SCOPED_TRACE(round);
    {
      claExportTarget export_(target, 4711);
      export_.Take([](const QString&) {});
      ASSERT_TRUE(export_.HoldsOnlyThisSite());
      const QString staging = export_.MakeStaging();
      claSiteBuild::Result built =
          claSiteBuild(project, {.folder = staging, .target = target, .kind = BuildKind::Export, .websiteName = "site"}, &progress)
              .Run();
      ASSERT_TRUE(built.website) << built.failure.toStdString();
      // The build folder holds no mark; a target that is there holds the run's own, alone (a first
      // build's folder is marked as it becomes the target).
      EXPECT_TRUE(marks(staging).isEmpty()) << marks(staging).join(u' ').toStdString();
      if (QFileInfo(target).isDir()) EXPECT_EQ(marks(target), QStringList{claTargetLock::MarkName});
      ASSERT_TRUE(export_.Install());
      export_.DiscardStaging();
    }
    EXPECT_EQ(Read(target + "/files/index.html"), "their page");
    EXPECT_EQ(Read(target + "/files/media/pic.png"), "png");
    EXPECT_TRUE(marks(target).isEmpty()) << marks(target).join(u' ').toStdString();
  }
}

TEST_F(SiteExport, TheManifestListsTheOutputAndItself) {
  ASSERT_TRUE(QDir().mkpath(Out() + "/support/saved"));
  auto website = Build();
  ASSERT_TRUE(website && website->SolvantoInfoFile);
  claSolvantoInfoFile& manifest = *website->SolvantoInfoFile;
  EXPECT_EQ(manifest.WebsiteName, "My site");
  ASSERT_TRUE(manifest.GetFileInfo(kManifest));
  EXPECT_EQ(manifest.GetFileInfo(kManifest)->Permissions, 0644);  // readable as the site's other files
  EXPECT_EQ(Mode(Out() + u'/' + kManifest), 0644);
  ASSERT_TRUE(manifest.GetFileInfo("support/saved/"));
  EXPECT_EQ(manifest.GetFileInfo("support/saved/")->Permissions, 0777);  // the upload's copy only

  const QString text = QString::fromUtf8(Read(Out() + u'/' + kManifest));
  const QStringList lines = text.split(u'\r');
  ASSERT_GE(lines.size(), 5);
  EXPECT_TRUE(lines[0].startsWith("Solvanto "));
  EXPECT_EQ(lines[1], QString::number(project.Dyn().GetInt(u"WebsiteId")));
  EXPECT_EQ(lines[2], "My site");
  EXPECT_TRUE(text.contains("File\tindex.html\t"));
  EXPECT_TRUE(text.contains("Folder\tsupport/\t"));
  EXPECT_FALSE(text.contains("solvanto_info.txt"));
  EXPECT_FALSE(text.contains('\n'));
  EXPECT_FALSE(text.contains("\t777\r"));  // the file keeps the mode the folder has
}

TEST_F(SiteExport, ProductRecordsGoInFrontOfTheFirstClosingTagInOnePass) {
  auto website = Context();
  const QString list = website->GetSupportFolder() + "/store/products.php";
  ASSERT_TRUE(QDir().mkpath(website->GetSupportFolder() + "/store"));
  const struct {
    const char* name;
    QByteArray before;
    QStringList records;
    QByteArray after;
  } cases[] = {
      {"records in their order", "<?php\r\n$p = [];\r\n?>\r\n<?php ?>", {"A;\n", "B;\n"},
       "<?php\r\n$p = [];\r\nA;\r\nB;\r\n?>\r\n<?php ?>"},
      // A record holding "?>" must not become the place of the next one.
      {"a record with a closing tag", "<?php\n?>", {"echo '?>';\n", "B;\n"}, "<?php\r\necho '?>';\r\nB;\r\n?>"},
      {"only the date: line ends made even", "<?php\rx;\n?>", {}, "<?php\r\nx;\r\n?>"},
      {"no closing tag: nothing added", "<?php\nx;", {"A;\n"}, "<?php\r\nx;"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    WriteFile(list, row.before);
    project.StoreProducts = std::make_unique<claStoreProducts>();
    for (int i = 0; i < row.records.size(); ++i) project.StoreProducts->Add(QString::number(i), row.records[i]);
    project.StoreProducts->NoteModificationDate(claDate{86400.0 * 365});
    project.MergeStoreProducts(*website);
    EXPECT_EQ(Read(list), row.after);
    EXPECT_EQ(QFileInfo(list).lastModified().toSecsSinceEpoch(), 86400 * 365);
  }
  QFile::remove(list);
  EXPECT_THROW(project.MergeStoreProducts(*website), claIOException);
}

// Two builds must never share a folder: an old preview's or publish's files would mix into the next.
namespace {
// Pages of two texts each and a band based on a template area, whose text every page shows.
void TextSite(claProject& project, int pages) {
  project.TemplateArea.push_back(std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QStringLiteral("Band")));
  claPageArea& band = *project.TemplateArea.back();
  band.Dyn().Assign(u"Width", qint64(900));
  band.Dyn().Assign(u"Height", qint64(60));
  claShapeFixture::Add(project, band, QStringLiteral("Text"), 10, 10, 400, 40)
      ->Dyn()
      .Assign(u"Text", QByteArray("Shared band|d~1|f~Arial|x~0|c~000000000|s~12|z~5|t~0~20~0|\\"));
  claPage* start = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"), true);
  for (int n = 0; n < pages; ++n) {
    claPage* page = n == 0 ? start
                           : claSiteFixtures::AddPage(project, start->Dyn().GetInt(u"Id"), QStringLiteral("p%1").arg(n),
                                                      QStringLiteral("Page %1").arg(n));
    claPageArea* area = claSiteFixtures::AddArea(project, *page, 900, 300);
    const QString heading = QStringLiteral("Page %1 <%2>\r|d~1|f~Arial|x~0|c~000000000|s~28|z~5|t~1~20~0|\\").arg(n).arg(n % 3);
    const QString body = QStringLiteral("Some & more ") + QString::number(n * 7) +
                         QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~14|z~5|t~0~20~0|\\bold|d~1|f~Arial|x~0|c~200000000|s~14|z~5|b|t~0~20~0|\\");
    claShapeFixture::Add(project, *area, QStringLiteral("Text"), 10, 10, 800, 50)->Dyn().Assign(u"Text", heading.toUtf8());
    claShapeFixture::Add(project, *area, QStringLiteral("Text"), 10, 80, 800, 60)->Dyn().Assign(u"Text", body.toUtf8());
    claPageArea* banded = claSiteFixtures::AddArea(project, *page, 900, 60);
    banded->Dyn().Assign(u"TemplateArea", band.Dyn().GetInt(u"Id"));
  }
}

// What a build wrote, its build stamps aside.
QMap<QString, QByteArray> Written(const QString& root) {
  static const QRegularExpression kStamp(QStringLiteral("cdate=[0-9]{14}"));
  QMap<QString, QByteArray> files = FolderSnapshot(root);
  for (QByteArray& bytes : files) bytes = QString::fromUtf8(bytes).replace(kStamp, QStringLiteral("cdate=")).toUtf8();
  return files;
}
}  // namespace

// The build makes the pages' texts ahead on several threads: the site is byte for byte the site of
// the same texts made one by one, as the pages meet them.
TEST(SiteTexts, TextsMadeAheadGiveTheSiteOfTextsMadeOneByOne) {
  QTemporaryDir temp;
  claProject ahead, oneByOne;
  TextSite(ahead, 24);
  TextSite(oneByOne, 24);
  int texts = 0;
  const auto makeEach = [&](claPageArea& area) {
    for (const auto& space : area.Space)
      for (size_t n = 1; n < space->Item.size(); ++n)
        if (auto* text = dynamic_cast<claItemText*>(space->Item[n].get())) {
          text->Initialize();
          ++texts;
        }
  };
  for (size_t p = 1; p < oneByOne.Page.size(); ++p)
    for (size_t a = 1; a < oneByOne.Page[p]->Area.size(); ++a) makeEach(*oneByOne.Page[p]->Area[a]);
  for (const auto& band : oneByOne.TemplateArea)
    if (band) makeEach(*band);
  ASSERT_EQ(texts, 2 * 24 + 1);

  claPerformProgress first, second;
  const QString a = temp.path() + QStringLiteral("/ahead"), b = temp.path() + QStringLiteral("/oneByOne");
  ASSERT_TRUE(
      claSiteBuild(ahead, {.folder = a, .kind = BuildKind::Preview, .websiteName = QStringLiteral("Site")}, &first)
          .Run()
          .website);
  ASSERT_TRUE(
      claSiteBuild(oneByOne, {.folder = b, .kind = BuildKind::Preview, .websiteName = QStringLiteral("Site")}, &second)
          .Run()
          .website);
  const QMap<QString, QByteArray> built = Written(a);
  EXPECT_EQ(built, Written(b));
  ASSERT_TRUE(built.contains(QStringLiteral("p23.html")));
  EXPECT_TRUE(built.value(QStringLiteral("p23.html")).contains("Page 23 &lt;2&gt;"));
  EXPECT_TRUE(built.value(QStringLiteral("p23.html")).contains("Shared band"));
}

// A build lets go of the texts it built once their pages are written, a window of pages at a time,
// so that a large site's texts are never all built at once; texts built before the run (shown in
// the editor) and those of template areas stay built. Enough pages for several windows.
TEST(SiteTexts, TheTextsABuildMadeAreLetGoOnceTheirPagesAreWritten) {
  QTemporaryDir temp;
  claProject project;
  constexpr int kPages = 2200;
  TextSite(project, kPages);
  std::vector<claItemText*> own, shown, band;
  for (size_t p = 1; p < project.Page.size(); ++p)
    for (const auto& space : project.Page[p]->Area[1]->Space)
      for (size_t n = 1; n < space->Item.size(); ++n)
        if (auto* text = dynamic_cast<claItemText*>(space->Item[n].get())) (p % 500 == 7 ? shown : own).push_back(text);
  for (const auto& area : project.TemplateArea)
    if (area)
      for (const auto& space : area->Space)
        for (size_t n = 1; n < space->Item.size(); ++n)
          if (auto* text = dynamic_cast<claItemText*>(space->Item[n].get())) band.push_back(text);
  ASSERT_EQ(own.size() + shown.size(), size_t(2 * kPages));
  ASSERT_EQ(band.size(), 1u);
  for (claItemText* text : shown) text->Initialize();

  claPerformProgress progress;
  const QString out = temp.path() + QStringLiteral("/site");
  ASSERT_TRUE(claSiteBuild(project, {.folder = out, .kind = BuildKind::Preview, .websiteName = QStringLiteral("Site")},
                           &progress)
                  .Run()
                  .website);
  for (const int n : {1, 7, 2048, kPages - 1}) {
    QFile page(out + QStringLiteral("/p%1.html").arg(n));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << n;
    const QByteArray html = page.readAll();
    EXPECT_TRUE(html.contains(QStringLiteral("Page %1 &lt;%2&gt;").arg(n).arg(n % 3).toUtf8())) << n;
    EXPECT_TRUE(html.contains(QByteArray(QByteArray("Some &amp; more ") + QByteArray::number(n * 7)))) << n;
    EXPECT_TRUE(html.contains("Shared band")) << n;
  }
  EXPECT_EQ(std::count_if(own.begin(), own.end(), [](claItemText* t) { return t->Text().Initialized; }), 0);
  EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](claItemText* t) { return t->Text().Initialized; }));
  EXPECT_TRUE(band.front()->Text().Initialized);
  // A text let go is built again from its key when it is next needed.
  own.back()->Initialize();
  EXPECT_TRUE(own.back()->Text().GetStyledText(0, 0).startsWith(QStringLiteral("Some & more")));
}

TEST(TemporaryBuildFolder, EveryFolderIsNewAndATakenNameIsNeverReused) {
  QSet<QString> made;
  for (int i = 0; i < 10; ++i) {
    const QString folder = claCreateWebsite::MakeTemporaryBuildFolder(QStringLiteral("bench_tmp_"), 1);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_TRUE(QFileInfo(folder).fileName().contains(QRegularExpression("^bench_tmp_\\d$")));
    made.insert(folder);
  }
  EXPECT_EQ(made.size(), 10);
  EXPECT_THROW(claCreateWebsite::MakeTemporaryBuildFolder(QStringLiteral("bench_tmp_"), 1), claIOException);
  for (const QString& folder : made) QDir(folder).removeRecursively();

  const QString preview = claCreateWebsite::MakeTemporaryBuildFolder(QStringLiteral("website_preview_"), 7);
  EXPECT_TRUE(QFileInfo(preview).fileName().contains(QRegularExpression("^website_preview_\\d{7}$")));
  QDir(preview).removeRecursively();
}

// The web fonts of the site: one rule a face, the sources in the browsers' order whatever the order
// of the files, each file written once into the media folder.
TEST_F(SiteExport, EmbeddedFontsBecomeFontFaceRulesWithTheirFilesInTheMediaFolder) {
  claMedia& media = project.Media();
  const qint64 woff2 = media.InsertMedia("w2", QStringLiteral("meadow-regular.woff2"), QImage(), QString());
  const qint64 woff = media.InsertMedia("w1", QStringLiteral("meadow-regular.woff"), QImage(), QString());
  const qint64 eot = media.InsertMedia("eo", QStringLiteral("meadow-regular.eot"), QImage(), QString());
  const qint64 ttf = media.InsertMedia("tt", QStringLiteral("meadow-bold.ttf"), QImage(), QString());
  const qint64 svg = media.InsertMedia("sv", QStringLiteral("meadow-bold.svg"), QImage(), QString());
  const auto ids = [](std::initializer_list<qint64> keys) {
    QStringList list;
    for (qint64 k : keys) list << QString::number(k);
    return list.join(u' ');
  };
  project.Dyn().Assign(u"EmbeddedFonts", QString("Meadow Sans\t0\t" + ids({eot, woff2, woff}) + "\rMeadow Sans\t1\t" +
                                                 ids({ttf, svg}) + "\rO'Brien\t9\t"));
  ASSERT_TRUE(Build()) << host.lastError.toStdString();
  const QString css = QString::fromUtf8(Read(Out() + "/support/global_style.css"));
  const QString expected = QStringLiteral(
      "@font-face{\r\n"
      "\tfont-family:'Meadow Sans';\r\n"
      "\tfont-style:normal;\r\n"
      "\tfont-weight:normal;\r\n"
      "\tsrc:url('../media/meadow-regular.eot');\r\n"
      "\tsrc:local('Meadow Sans'),local('Meadow Sans-Regular'),\r\n"
      "\turl('../media/meadow-regular.eot?#iefix') format('embedded-opentype'),\r\n"
      "\turl('../media/meadow-regular.woff2') format('woff2'),\r\n"
      "\turl('../media/meadow-regular.woff') format('woff');\r\n"
      "}\r\n"
      "@font-face{\r\n"
      "\tfont-family:'Meadow Sans';\r\n"
      "\tfont-style:normal;\r\n"
      "\tfont-weight:bold;\r\n"
      "\tsrc:local('Meadow Sans Bold'),local('Meadow Sans-Bold'),\r\n"
      "\turl('../media/meadow-bold.ttf') format('truetype'),\r\n"
      "\turl('../media/meadow-bold.svg#Meadow%20Sans') format('svg');\r\n"
      "}\r\n"
      // An apostrophe in the family cannot end the CSS string; no style lines for an unknown style.
      "@font-face{\r\n"
      "\tfont-family:'O\\'Brien';\r\n"
      "\tsrc:local('O\\'Brien'),local('O\\'Brien');\r\n"
      "}\r\n");
  EXPECT_TRUE(css.endsWith(expected)) << css.right(900).toStdString();
  EXPECT_EQ(Read(Out() + "/media/meadow-regular.eot"), "eo");
  EXPECT_EQ(Read(Out() + "/media/meadow-bold.svg"), "sv");
}
