#pragma once

#include "claBuildKind.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class claContentDates;
class claCreateWebsite;
class claHtmlFile;
class claPageTurns;
class claPage;
struct claPerformProgress;
class claProject;
class claStyleJournal;
class claTextFile;

// One build of a project's website into a folder: a whole site, or the one page of a one-page
// preview or of the code view.
//
// A run goes in named steps. A round makes the run's context and walks the pages twice: the first
// pass, one walk over the items of the pages to build, fixes what their export would otherwise
// meet one page at a time (the run's page tables, the pictures started on the pool, the text open
// in the web text editor taken from it, the texts cut into windows and the first window built, the
// cookie question, the pages' folders); then the pages are exported and written in page order,
// each window's texts built before its first page, and a page's export only reads its texts. Once
// a window's texts are built, the frames of its pages' areas are fitted to their content on the
// main thread (in no undo step), so a page shows every item whole inside its area. A
// page registers its styles in a journal of its own (claStyleJournal), which the run's registry
// commits when the page is done, so that the stylesheet depends on the order of commits alone. On
// the pool the pages after the first are exported side by side; each hands its commit over, which
// is done in page order by whichever thread finishes the page before it (claPageTurns), while the
// page's own thread goes on with the next page; a page that meets a question makes the round go
// again one page after the other.
// The style sheet, the site files (the shop's product list, the search index, robots.txt,
// sitemap.xml) and the alias copies follow. A round that found settings missing asks for all of
// them in one sheet, throws its output away, and the next round builds with the answers; a round
// that lacks nothing keeps its output and writes the manifest (not for a preview). The files that
// are dated by what they hold keep the dates an earlier build gave the same content
// (claContentDates, kept in the user's cache folder and written when a run built).
//
// Threads: Run on the build job's thread, while the document is blocked; the questions of a run
// go to the main thread and the run waits for them. Every setting the run reads yields its base
// value (the thread's variant set is 0 meanwhile, and what it was again afterwards). The work that
// leaves the build's thread (texts made ahead, pictures rendered on the pool, files written by the
// writer's threads) must give the site that a run with none of it writes, byte for byte: a run
// with Workers::OneThread is that reference.
class claSiteBuild {
 public:
  enum class Step { Round, FirstPass, Pages, StyleSheet, SiteFiles, AliasCopies, Manifest };
  // Where the run shares out its own work: over the processors, or none of it, each text built,
  // picture rendered and file written on the build's thread when its page meets it. An item's
  // export that spreads its own work (a gallery's renderings, taken back in their order) does so
  // either way: that is a part of its page's export.
  enum class Workers { Pool, OneThread };
  // Shown: in the build-error sheet, with the reason (the window's builds). InResult: only in the
  // result's failure, for a caller that tells it in its own words (the command line's one line).
  enum class Refusal { Shown, InResult };
  // Who reads the document while a build fits its frames: a window's canvas, which reads it on
  // the main thread, so the frames are fitted there; or nobody but the build (the command line),
  // so they are fitted on the build's own thread. That thread has the program's stack, while the
  // first thread's is what the stack limit (ulimit -s) gave, which the font code can overrun.
  enum class Readers { Window, BuildOnly };
  struct Request {
    QString folder{};                    // the output root
    // The folder the output takes the place of, when that is not `folder` (an export built into
    // a staging folder): its manifest names the dates the files it holds have.
    QString target{};
    BuildKind kind = BuildKind::Export;  // what the build is for
    QString websiteName{};               // the manifest's name of the site
    claPage* only = nullptr;             // the one page to build, or none for the whole site
    Workers workers = Workers::Pool;
    // The texts of the pages' own areas that a window builds are let go once their page is
    // written (on one thread, once the window's pages are): a large site's texts, all built at
    // once, were a good part of its build's memory. Template areas' texts serve many pages and
    // stay. A window closes once it holds this many: its texts are built all at once, and a
    // smaller window costs a pause of the pages between windows.
    size_t windowTexts = 1024;
    // Told, on any thread of the build, that a page's file of the round under way is written and
    // closed: its path below the output root ("/" between folders) and its size. A notice is
    // news of the moment, not of the result: a later round, or the pages built again one after
    // the other, may write the same name with other bytes or leave it out, and only the result
    // (its manifest and files) says what the site is. Must not throw, nor wait on the build.
    std::function<void(const QString& relative, qint64 size)> fileWritten{};
    // Told on the build's thread as each step begins, for a measure of where a run's time goes.
    std::function<void(Step)> stepStarted{};
    // How a run the file system refuses reaches the user.
    Refusal refusal = Refusal::Shown;
    // Where the document is read while it is built (the frames the build fits to their content).
    Readers readers = Readers::Window;
    // Run on the build's thread before a refusal is told: removes the caller's build folder, so
    // that nothing of the run is beside its target while the sheet says that nothing was kept.
    // It asks for no memory: memory may have run out inside a library.
    std::function<void()> discard{};
    // The wall clock the run dates its files by (claContentDates::WallClock); the system's when
    // empty.
    std::function<qint64()> wallClock{};
  };
  enum class Ending {
    Built,
    Cancelled,  // by the user, in a question of the run: what the run wrote is deleted
    // By the file system (a full disk, a folder that may not be written or is gone), by the
    // system that gives no thread for the pictures' scaling (claQtPool), or by memory that ran
    // out (claOutOfMemory): what the run wrote is deleted and the earlier files are back; the
    // reason is told as Request::refusal says.
    Refused,
    Failed,     // by an error of the program: reported once to the host as a program error; the output stays
  };
  struct Result {
    Ending ending = Ending::Failed;
    QString failure;                            // Refused, Failed: the error's own text
    std::unique_ptr<claCreateWebsite> website;  // Built: the run's context; null otherwise
  };

  // `progress` is required: its Maximum is the page count during the pages and 0 for the closing
  // steps, its Value the pages done.
  claSiteBuild(claProject& project, Request request, claPerformProgress* progress);
  ~claSiteBuild();
  claSiteBuild(const claSiteBuild&) = delete;
  claSiteBuild& operator=(const claSiteBuild&) = delete;

  // Builds; once per object.
  Result Run();

  // The build-error sheet for a build the file system refused, with `reason` (a
  // claFileSystemException's message); from any thread, returns once it is closed. For a job that
  // meets the refusal around its run, as in making the folder it builds into.
  static void TellRefusal(const QString& reason);

 private:
  struct Round;
  enum class RoundEnd { Built, Cancelled, AskAgain };

  // Thrown by the pages side by side when one meets what only one page after the other may do: the
  // round is built again so.
  struct OneAfterTheOther {};

  RoundEnd BuildRound(bool collectMissingValues);
  void FirstPass(Round& round);
  bool Pages(Round& round);
  void PrepareTexts(Round& round, size_t page);
  void BuildPage(Round& round, claPage& page);
  bool PagesSideBySide(Round& round, const std::vector<qint64>& pages);
  struct HeldPage;
  void ExportSideBySide(Round& round, claPage& page, claPageTurns& turns);
  // The page exported into `file`, its styles into a journal of its own, which it answers. With
  // `hold` the file is made to its last byte too, held until it is released to the writer.
  std::unique_ptr<claStyleJournal> ExportPage(Round& round, claPage& page, std::optional<claTextFile>& file,
                                              std::optional<claHtmlFile>& html, bool hold = false);
  // The page's file made of its export: code snippets placed, written, handed to the writer.
  void ExportFile(Round& round, claPage& page, claTextFile& file, claHtmlFile& html);
  // The two halves of ExportFile: the file made to its last byte (closed), and the page counted,
  // with a failed write of the writer's ending the run.
  void ComposeFile(Round& round, claPage& page, claTextFile& file, claHtmlFile& html);
  void PageWritten(Round& round);
  void StyleSheet(Round& round);
  void SiteFiles(Round& round);
  bool AliasCopies(Round& round);
  void Manifest(claCreateWebsite& website);
  void Began(Step step);
  // Deletes what the round wrote.
  RoundEnd Cancel(Round& round);

  claProject& mProject;
  const Request mRequest;
  claPerformProgress* mProgress;  // not owned
  // The values the user gave in the sheet of the round before, by key.
  QHash<QString, QString> mAnswered;
  std::unique_ptr<claCreateWebsite> mWebsite;
  // The dates of the files dated by what they hold, as earlier builds left them: read when the run
  // begins, shared by its rounds, kept when it built.
  std::shared_ptr<claContentDates> mContentDates;
  // Whether the pages after the first are exported side by side (a build on the pool; not again
  // once a round met what only one page after the other may do).
  bool mPagesSideBySide = true;
};
