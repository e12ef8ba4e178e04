#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class claApplication;
class claWindowsOneInstance;
class claWindowMenuWindow;

// The start-up sequence of the program: data folder, language, menus, first window.
namespace claStartUp {
// Returns 0 when the program can enter its event loop, kHandedOver when a running program took the
// request (this one ends with status 0), otherwise the exit status.
constexpr int kHandedOver = -1;
int Run(claApplication& app);

// One step of the sequence, named for its report.
struct Step {
  QString name;
  std::function<void()> run;
};
// The steps up to Started (settings, autosave, Open Recent ...) and those after it (the autosaved
// documents, the files asked for or the start window).
struct Sequence {
  std::vector<Step> beforeStarted;
  std::vector<Step> afterStarted;
};
// The program's own steps, for Run; tests run them with steps of their own added.
Sequence Steps(claApplication& app);
// Runs the steps in order. A step that fails is reported (the program error report names it) and
// the sequence goes on, so it always reaches Started and opens the files asked for, also those
// that arrived while it ran. Answers the names of the failed steps.
QStringList RunSequence(claApplication& app, const Sequence& sequence);

// Tells the user, once, that the run's temporary folder (`folder`, as the host made it) could not
// be made; the run goes on without it. Answers whether there is one.
bool ReportTemporaryFolder(claApplication& app, const QString& folder);
// Tells the user, once, that the settings folder (which holds the settings, the autosave copies
// and Open Recent) cannot be made or written, naming it; the run goes on, keeping nothing there.
// Answers whether it can be written.
bool ReportSettingsFolder(claApplication& app, const QString& folder);
// Makes the run's clip package list (bringing the user's copy up to the program's and sending its
// refresh) and registers the clips folder of every installed package under its category, unless
// the packages were skipped at this start.
void SearchClipPackages(claApplication& app);
// Whether Alt, held at this start, skipped the clip packages.
bool& PackagesSkipped();
// Points the application to the designs folder of this version and, at the first start of the
// version, fills it with the program's own designs (an empty folder when none ship), copied whole
// under another name first. A designs folder the file system refuses is told by its reason, unless
// the settings folder cannot be written either: that one message tells of the same home.
void SeedDesignsFolder(claApplication& app);
// The line the protocol gets at every start: what the program was built with.
QString BuildLine();

// What the command line asks for. Every argument is a file, also one that begins with "-",
// except the few options the program knows and what follows "--", which is always a file.
struct CommandLine {
  QStringList files;    // the project files, absolute, in the order given
  QStringList refused;  // the arguments that name no regular file, as given
};
CommandLine ParseCommandLine(const QStringList& arguments);
// What the user is told of an argument that opens nothing: that nothing has that name, that it is
// a folder, or that it is a pipe, device or socket, each of which would be no project file.
QString RefusedArgumentMessage(const QString& argument);
// A later start's request handed to the running program: kHandedOver when it took it; when the
// running program cannot be reached (it holds the guard, but does not answer even after a retry)
// the status that refuses this start, after one message: two programs on one settings folder
// would reopen each other's autosave copies.
int HandOver(claApplication& app, claWindowsOneInstance& guard, const QStringList& files);
// Tells the user something at start-up, before any window: on stderr for logs and terminals, and
// in a message box when there is a screen to show one on.
void Tell(claApplication& app, const QString& message);

// The start window (winStart) with the menu bar (New and Open act; File > Close closes it), shown
// when no document opens at start or a later start hands over no file while no window is open.
// It closes when a document window opens and deletes itself when closed; while one is open, it is
// brought to the front instead of a second.
claWindowMenuWindow* OpenMainWindow(claApplication& app);

// The last step of a run, at quit: the settings reach their file, but only from a run whose
// start-up had loaded them.
void AtQuit(claApplication& app);
}  // namespace claStartUp
