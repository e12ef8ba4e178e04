#include "claCommandLine.h"

#include "Multilingual.h"
#include "claApplication.h"
#include "claBuildInputs.h"
#include "claBuildErrorReport.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claExportTarget.h"
#include "claGraphics.h"
#include "claFileOpenThread.h"
#include "claLeftToExit.h"
#include "claOutOfMemory.h"
#include "claPasswordManager.h"
#include "claPerformProgress.h"
#include "claPreferences.h"
#include "claProgramError.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claPublishDialogRules.h"
#include "claPublishRecord.h"
#include "claPublishUpdateRun.h"
#include "claQtPool.h"
#include "claServerFileNames.h"
#include "claMeasureMemo.h"
#include "claSignalStop.h"
#include "claSiteBuild.h"
#include "claSolvantoInfoFile.h"
#include "claUserInterface.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <iterator>
#include <utility>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <exception>
#include <new>
#include <functional>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// What the run tells, in the user's language: every line it prints is the language table's.
QString Said(const char* key, const QString& p1 = {}, const QString& p2 = {}, const QString& p3 = {}) {
  return Multilingual::GetString(QString::fromLatin1(key), p1, p2, p3);
}

// One message; its own line ends stay, any other control character that reached it (from a
// server's reply, say) is written as an escape, so that it neither moves the cursor nor cuts the
// message at a NUL.
void Print(const QString& line) {
  QString shown;
  shown.reserve(line.size() + 1);
  for (const QChar c : line) {
    // A backslash stays as it is: the texts printed have their servers' parts told already.
    if (c == u'\n' || c == u'\t' || c == u'\\') shown += c;
    else shown += claPublishTransport::Shown(QStringView(&c, 1));
  }
  shown += u'\n';
  const QByteArray bytes = shown.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
  std::fflush(stderr);
}

// Nobody is there to click a box away: what a box would say goes to stderr, and every question
// takes its cancel button, as a box's default does.
class ConsoleUserInterface : public claUserInterface {
  static QString Taken(const QString& cancelCaption) {
    return Multilingual::GetString(QStringLiteral("ConsoleAnswerTaken"),
                                   cancelCaption.isEmpty() ? Multilingual::GetString(QStringLiteral("ButtonCancel")) : cancelCaption);
  }

 public:
  void ShowError(const QString& text) override { Print(text); }
  void ShowMessage(const QString& text) override { Print(text); }
  void ShowErrorMessage(const QString& title, const QString& message, const QString& explanation,
                        const QString&) override {
    Print(QStringList{title, message, explanation}.join(u'\n').trimmed());
  }
  void Beep() override {}
  // A question printed as it stands would end on an offer nobody can take: the line after it
  // says which answer was taken.
  bool ShowQuestion(const QString& message, const QString& explanation, const QString&, const QString& cancelCaption) override {
    Print(QStringList{message, explanation, Taken(cancelCaption)}.join(u'\n').trimmed());
    return false;
  }
  Choice ShowChoice(const QString& message, const QString& explanation, const QString&, const QString&,
                    const QString& cancelCaption) override {
    Print(QStringList{message, explanation, Taken(cancelCaption)}.join(u'\n').trimmed());
    return Choice::Cancel;
  }
  QString ChooseSaveFile(const QString&, const QString& suggestedName) override {
    Print(Said("CommandLineNoSaveChoice", suggestedName));
    return {};
  }
  QString ChooseOpenFile(const QString&) override {
    Print(Said("CommandLineNoOpenChoice"));
    return {};
  }
  QString ChooseFolder() override {
    Print(Said("CommandLineNoFolderChoice"));
    return {};
  }
  void OpenUrl(const QUrl&) override {}
  ProgramErrorAnswer ShowProgramError(const ProgramErrorDialog& dialog) override {
    Print(QStringList{dialog.Message, dialog.Explanation, dialog.Report}.join(u'\n').trimmed());
    return ProgramErrorAnswer::Ignore;
  }
};

// The program's application object with no dialog anywhere: messages are printed where they
// arise (a queued box would never be seen before the process ends), every question the windows
// would ask is answered as its cancel button answers it, with what it asks printed, and a missing
// file is not looked for. No window belongs to a run without a display, not even an unseen one:
// each one made is named as a fault of the program (kWindowMade), and one that would still open
// (a dialog the model reaches in a way nobody thought of) is closed the moment it shows, with its
// texts printed, so that a run never waits on nobody.
class ConsoleApplication : public claApplication {
 public:
  ConsoleApplication(int& argc, char** argv) : claApplication(argc, argv) {
    SetUserInterface(std::make_unique<ConsoleUserInterface>());
    ItemChooser = [](const ItemChooserRequest&) { return QString(); };
    // The dialog services of the editor: a run without a window has none, so a call that reaches
    // them ends in an error that is printed instead of a dialog.
    LinkDialogFactory = {};
    MediaDialogs.reset();
    FontUi.reset();
    MetaTagsEditor = {};
    AnimationEditor = {};
    // A scheduled job makes no sound.
    SetSoundOutput(nullptr);
    installEventFilter(this);
  }
  using claApplication::ProgramError;
  void Error(const QString& text) override { UserInterface().ShowError(text); }
  void ProgramError(const claProgramErrorReport& report, const QString& message) override {
    UserInterface().ShowError((message.isEmpty() ? QString() : message + u'\n') + report.Text());
  }
  // Answered by the cancel button. A choice's explanation offers its buttons, which nobody can
  // press here: the line says what the run does instead.
  claBuildErrorAnswer ShowBuildError(const claBuildErrorReport& report, QString*) override {
    const QString after = report.cancelCaption.isEmpty()
                              ? report.explanation
                              : Multilingual::GetString(QStringLiteral("BuildErrorNobodyChooses"), report.cancelCaption);
    UserInterface().ShowError(QStringList{report.message, after}.join(u'\n').trimmed());
    return claBuildErrorAnswer::Declined;
  }
  // The sheet's own words: its heading, then each setting the build found missing and the field
  // it would be typed into. Answered Cancel, which ends the build.
  bool ShowMissingValues(const std::vector<claBuildErrorReport>& reports, QStringList*) override {
    QStringList lines{Multilingual::GetString(QStringLiteral("BuildMissingValuesMessage"))};
    for (const claBuildErrorReport& report : reports)
      lines << (report.caption.isEmpty() ? QStringLiteral("- %1").arg(report.message)
                                         : QStringLiteral("- %1 (%2)").arg(report.message, report.caption.trimmed()));
    UserInterface().ShowError(lines.join(u'\n'));
    return false;
  }
  std::unique_ptr<claJobSheet> OpenJobSheet(QObject*, const QString&, const claPerformProgress&) override {
    return nullptr;
  }
  void AddToProtocol(const QString& line) override {
    if (DebugMode()) claHost::AddToProtocol(line);
  }
  // Nobody can locate a moved file: it is named and the run goes on without it.
  QString GetFolderItemFromSaveInfo(const QString& saveInfo, const QString& projectFile, claProject* project,
                                    bool& changed, const QString& name, bool isFolder) override {
    const QString found = claHost::GetFolderItemFromSaveInfo(saveInfo, projectFile, project, changed, name, isFolder);
    if (found.isEmpty() && !name.isEmpty())
      Print(Multilingual::GetString(isFolder ? QStringLiteral("AppSafeInfoNotFoundFolder")
                                             : QStringLiteral("AppSafeInfoNotFoundFile"),
                                    name));
    return found;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Sent from inside QWidget's constructor, where the widget already knows whether it is a
    // window but not yet what it will be.
    if (event->type() == QEvent::Create && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
      Print(QString::fromLatin1(claCommandLine::kWindowMade));
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      const Qt::WindowType type = widget->windowType();
      if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet)) Refuse(widget);
    }
    return claApplication::eventFilter(watched, event);
  }

 private:
  static void Refuse(QWidget* window) {
    QStringList texts{window->windowTitle()};
    for (const QLabel* label : window->findChildren<QLabel*>())
      if (!label->text().trimmed().isEmpty()) texts << label->text().trimmed();
    texts.removeAll(QString());
    Print(Said("CommandLineWindowUnanswered", QString::fromLatin1(window->metaObject()->className()), texts.join(u'\n')));
    // Closed once its modal loop runs: a dialog hidden while it is being shown would leave exec()
    // waiting for ever.
    QPointer<QWidget> guard(window);
    QTimer::singleShot(0, window, [guard] {
      if (!guard) return;
      if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
        dialog->reject();
      else
        guard->close();
    });
  }
};


// The ends told where nothing may be allocated (memory ran out, Qt's fatal message), made in the
// user's language once the language table is read (TellEndsInTheUsersLanguage); before that, the
// built-in language's.
struct EndsWithoutAllocating {
  QByteArray outOfMemory = QByteArrayLiteral("Solvanto ran out of memory and stopped.\n");
  QByteArray cannotGoOn = QByteArrayLiteral("Solvanto cannot go on and stopped.\n");
};
EndsWithoutAllocating gEnds;

void TellEndsInTheUsersLanguage() {
  gEnds.outOfMemory = (Said("CommandLineOutOfMemory") + u'\n').toLocal8Bit();
  gEnds.cannotGoOn = (Said("CommandLineCannotGoOn") + u'\n').toLocal8Bit();
}

// That memory ran out, written without allocating.
void SayOutOfMemory() {
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, gEnds.outOfMemory.constData(), size_t(gEnds.outOfMemory.size()));
}

// Whether the address space is too short for a library and what it loads (a platform plugin
// takes tens of megabytes of it): Qt tells a plugin it could not load without the reason.
bool AddressSpaceShort() {
  constexpr size_t kRoom = size_t(64) << 20;
  void* room = ::mmap(nullptr, kRoom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return errno == ENOMEM;
  ::munmap(room, kRoom);
  return false;
}

// Memory that ran out where nothing could catch it (in a function that may not throw), and Qt's
// fatal messages (its platform plugin not loaded for want of memory): the run ends with status 1
// and what happened, written without allocating. Any other end of that kind keeps the default.
void EndWithReasonWhenResourcesRunOut() {
  static std::terminate_handler previous = nullptr;
  previous = std::set_terminate([] {
    if (const std::exception_ptr current = std::current_exception()) {
      try {
        std::rethrow_exception(current);
      } catch (const std::bad_alloc&) {
        claExportTarget::RemoveStagingsNow();
        SayOutOfMemory();
        std::_Exit(claCommandLine::kFailed);
      } catch (...) {
      }
    }
    if (previous) previous();
    std::abort();
  });
  static QtMessageHandler qtPrevious = nullptr;
  qtPrevious = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
      if (qtPrevious)
        qtPrevious(type, context, text);
      else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
      return;
    }
    // Made first: the other threads are held from the removal on, one of them maybe in the allocator.
    const bool memory = claOutOfMemory::RanShort() || AddressSpaceShort();
    const QByteArray bytes = (text + u'\n').toLocal8Bit() + (memory ? gEnds.outOfMemory : gEnds.cannotGoOn);
    claExportTarget::RemoveStagingsNow();
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, bytes.constData(), size_t(bytes.size()));
    std::_Exit(claCommandLine::kFailed);
  });
}

// Under a cap on the address space, the C library's allocator would reserve 64 MB of it for
// nearly every thread that allocates (an arena of its own), and what the cap leaves after a few
// threads fails allocations anywhere, inside libraries that do not survive it. The threads then
// share two arenas: a little contention against a build that has room for its work.
bool AddressSpaceCapped() {
  rlimit cap{};
  return ::getrlimit(RLIMIT_AS, &cap) == 0 && cap.rlim_cur != RLIM_INFINITY;
}

void ShareAllocatorArenasUnderACap() {
  if (AddressSpaceCapped()) ::mallopt(M_ARENA_MAX, 2);
}

QString SignalName(int number) {
  return number == SIGINT ? QStringLiteral("SIGINT") : number == SIGHUP ? QStringLiteral("SIGHUP") : QStringLiteral("SIGTERM");
}

// Runs `work` on a worker thread, as the document window's jobs do (the export reaches the main
// thread for some of its work), and prints how far it came while the main thread waits. Why the
// work broke off goes to `failed`, or is printed when it is null.
template <typename Result>
Result RunJob(const QString& caption, claPerformProgress& progress, const std::function<Result()>& work,
              QString* failed = nullptr) {
  Result result{};
  QString failure;
  const auto body = [&] {
    try {
      result = work();
    } catch (const claException& e) {
      failure = e.Message();
    } catch (const std::bad_alloc&) {
      claOutOfMemory::NoteShort();
      failure = claOutOfMemory::NoMemoryText();
    } catch (const std::exception& e) {
      failure = QString::fromLocal8Bit(e.what());
    }
  };
  QThread* thread = QThread::create(body);
  QEventLoop loop;
  QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
  qint64 shown = -1;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const qint64 maximum = progress.Maximum.load();
    if (maximum <= 0) return;
    const qint64 percent = std::clamp<qint64>(progress.Value.load() * 100 / maximum, 0, 100);
    if (percent / 10 == shown / 10) return;
    shown = percent;
    Print(QStringLiteral("%1 %2 %").arg(caption).arg(percent));
  });
  timer.start(200);
  Print(caption);
  {
    // Its refusal is handled here: the work runs on this thread then.
    const claQtPool::OwnStart own;
    thread->start();
  }
  if (thread->isRunning() || thread->isFinished()) {
    loop.exec();
    thread->wait();
  } else {
    // The system gave no thread (a task limit, an address-space limit): its finish would never
    // come. The work runs here instead; what it hands to the main thread then runs in place.
    Print(Said("CommandLineNoThread"));
    body();
  }
  delete thread;
  if (failed)
    *failed = failure;
  else if (!failure.isEmpty())
    Print(failure);
  return result;
}

std::unique_ptr<claProject> OpenProject(const QString& file) {
  if (const QString refusal = claProjectFile::OpenRefusal(file); !refusal.isEmpty()) {
    Print(refusal);
    return nullptr;
  }
  // Qt reads the font configuration at the first question to its font database, in thousands of
  // small allocations, and crashes at the first one refused. Asked after the project took its
  // memory, under a cap on the address space, a thread's arena that cannot get another heap gives
  // each of them a page of its own, and the room the font code is entered with runs out within the
  // reading. Read now, while the process is small; without room even now the run ends in words.
  try {
    claGraphics::Fonts([] { QFontDatabase::families(); });
  } catch (const std::bad_alloc&) {
    Print(claOutOfMemory::NoMemoryText());
    return nullptr;
  }
  std::unique_ptr<claProject> project = claProjectFile::Open(QFileInfo(file).absoluteFilePath(), false);
  // The project knows its file as the window's does: the site's scripts name a site whose start
  // page keeps the new page's title by it.
  if (project) project->File = QFileInfo(file).absoluteFilePath();
  // What the read repaired or left out, which the window tells once it shows the project: here the
  // run goes on, and the notes say what it goes on with.
  if (project)
    for (const QString& note : std::exchange(project->LoadNotes, {})) Print(Said("PublishCommandLineWarning", note));
  return project;
}

// A build the file system refused around its run (its folder, the publish's second manifest), told
// as the run tells a refusal of its own.
claSiteBuild::Result Refused(const claFileSystemException& refusal) {
  claSiteBuild::Result result;
  result.ending = claSiteBuild::Ending::Refused;
  result.failure = refusal.Message();
  return result;
}

// Why the build of `file` gave no site, in one line.
QString NotBuilt(const QString& file, const claSiteBuild::Result& result) {
  const QString shown = QDir::toNativeSeparators(file);
  // Nobody here can cancel a build (a signal is told on its own): it stopped at a question that
  // nobody can answer here, told above it.
  if (result.ending == claSiteBuild::Ending::Cancelled) return Said("CommandLineNotBuiltAtQuestion", shown);
  if (!result.failure.isEmpty()) return Said("CommandLineNotBuiltBecause", shown, result.failure);
  return Said("CommandLineNotBuilt", shown);
}

// How a --build ends at once: by SIGTERM (a scheduler's time limit), SIGHUP (its terminal closed)
// or SIGINT (Ctrl-C), or as memory ran out inside a library, which may hold a lock that nothing
// will give back. The build folder beside the target goes first, and the reason is printed, with
// system calls alone: the build's threads may be anywhere then. What is said is made before the
// work, as the handlers can make nothing. While the built site is moved into place a signal
// waits for the move (which puts everything back if it fails) and ends the run after it.
class BuildEnd {
 public:
  BuildEnd(const QString& file, const QString& target) {
    const QString shown = QDir::toNativeSeparators(file);
    const QString into = QDir::toNativeSeparators(target);
    for (const int number : kSignals) {
      const QString name = SignalName(number);
      Text(sStopped, number) = (Said("CommandLineBuildStopped", shown, name) + u'\n').toLocal8Bit();
      Text(sStoppedBuilt, number) = (Said("CommandLineStoppedAfterBuilt", name, into) + u'\n').toLocal8Bit();
    }
    sNoMemory = (Said("CommandLineNotBuiltBecause", shown, claOutOfMemory::NoMemoryText()) + u'\n').toLocal8Bit();
    struct sigaction action {};
    action.sa_handler = &BuildEnd::OnSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : kSignals) sigaddset(&action.sa_mask, number);
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &mOld[i]);
    struct sigaction fault {};
    fault.sa_handler = &BuildEnd::OnFault;
    sigemptyset(&fault.sa_mask);
    for (size_t i = 0; i < std::size(kFaults); ++i) ::sigaction(kFaults[i], &fault, &mOldFault[i]);
    claOutOfMemory::SetReaction(&BuildEnd::OnOutOfMemory);
  }
  ~BuildEnd() {
    claOutOfMemory::SetReaction(nullptr);
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &mOld[i], nullptr);
    for (size_t i = 0; i < std::size(kFaults); ++i) ::sigaction(kFaults[i], &mOldFault[i], nullptr);
  }
  BuildEnd(const BuildEnd&) = delete;
  BuildEnd& operator=(const BuildEnd&) = delete;

  // The built site goes into place now: a signal waits for it.
  void Installing() { sInstalling.store(true); }
  // The move is over: the signal that came meanwhile, 0 for none, which the caller answers.
  int Installed() {
    sBuilt.store(true);
    sInstalling.store(false);
    return sDeferred.load();
  }

 private:
  static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
  static constexpr int kFaults[] = {SIGSEGV, SIGBUS};
  static QByteArray& Text(QByteArray (&texts)[3], int number) {
    return texts[number == SIGTERM ? 0 : number == SIGHUP ? 1 : 2];
  }
  static void Write(const QByteArray& text) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.constData(), size_t(text.size()));
  }
  static void OnSignal(int number) {
    if (sInstalling.load()) {
      int none = 0;
      sDeferred.compare_exchange_strong(none, number);
      return;
    }
    Ending();
    claExportTarget::RemoveStagingsNow();
    Write(Text(sBuilt.load() ? sStoppedBuilt : sStopped, number));
    ::_exit(128 + number);
  }
  static void OnOutOfMemory() {
    Ending();
    claExportTarget::RemoveStagingsNow();
    Write(sNoMemory);
    ::_exit(claCommandLine::kFailed);
  }
  // The run ends here, on this thread: a thread that faults meanwhile (Qt's, short of the memory
  // this one ran out of) waits for that end.
  static void Ending() {
    if (sEnding.exchange(true))
      for (;;) ::pause();
  }
  // A fault once memory ran short is the memory's: a library that does not survive a failed
  // allocation (Qt's pieces of a picture on its pool) ended there, and the run ends with that
  // reason. Any other fault ends the process the default way, with its core.
  static void OnFault(int number) {
    if (!claOutOfMemory::RanShort() && !sEnding.load()) {
      // The faulting instruction runs again, under the default handling.
      ::signal(number, SIG_DFL);
      return;
    }
    Ending();
    claExportTarget::RemoveStagingsNow();
    Write(sNoMemory);
    ::_exit(claCommandLine::kFailed);
  }
  static inline QByteArray sStopped[3];
  static inline QByteArray sStoppedBuilt[3];
  static inline QByteArray sNoMemory;
  static inline std::atomic<bool> sInstalling{false};
  static inline std::atomic<bool> sBuilt{false};
  static inline std::atomic<int> sDeferred{0};
  static inline std::atomic<bool> sEnding{false};
  struct sigaction mOld[3] {};
  struct sigaction mOldFault[2] {};
};

int Build(const QString& file, const QString& folder) {
  // A script's builds may be all the user runs: what ended runs left goes here, not only at the
  // window's start.
  claExportTarget::RemoveEndedRuns();
  // The frames measured by an earlier open or build of the same content are not measured again;
  // the memo is written back whatever the end.
  claMeasureMemo::Process().UseFile(claMeasureMemo::DefaultFile());
  const auto keepMeasures = qScopeGuard([] { claMeasureMemo::Process().Write(); });
  std::unique_ptr<claProject> project = OpenProject(file);
  if (!project) return claCommandLine::kFailed;
  const QString target = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  const QString refusal = claExportTarget::RefusalKey(target, QFileInfo(file).absoluteFilePath());
  if (!refusal.isEmpty()) {
    Print(Multilingual::GetString(refusal, QDir::toNativeSeparators(target)));
    return claCommandLine::kFailed;
  }
  claExportTarget export_(target, project->Dyn().GetInt(u"WebsiteId"));
  // One run writes the folder at a time: a script's build waits for the other, and says for whom.
  export_.Take([](const QString& waiting) { Print(waiting); });
  // The window asks before it exports among somebody else's files; here nobody can agree.
  if (!export_.HoldsOnlyThisSite()) {
    Print(Multilingual::GetString(QStringLiteral("ProjectExportFolderNotEmpty"), QDir::toNativeSeparators(target)));
    // Why it does: an earlier move cut off, and where the files are that it took out.
    if (!export_.KeptAside().isEmpty()) Print(export_.KeptAsideText());
    return claCommandLine::kFailed;
  }
  if (!export_.KeptAside().isEmpty()) Print(Said("PublishCommandLineWarning", export_.KeptAsideText()));
  BuildEnd end(file, target);
  claPerformProgress progress;
  QString brokeOff;
  claSiteBuild::Result built = RunJob<claSiteBuild::Result>(
      Multilingual::GetString(QStringLiteral("DocumentBuildWebsite")), progress, [&] {
        try {
          const claSiteBuild::Request request{.folder = export_.MakeStaging(),
                                              .target = target,
                                              .kind = BuildKind::Export,
                                              .websiteName = QFileInfo(target).fileName(),
                                              .refusal = claSiteBuild::Refusal::InResult,
                                              .readers = claSiteBuild::Readers::BuildOnly};
          return claSiteBuild(*project, request, &progress).Run();
        } catch (const claFileSystemException& refusal) {
          return Refused(refusal);
        }
      },
      &brokeOff);
  // The reason on the run's last line.
  if (built.failure.isEmpty() && !built.website) built.failure = brokeOff;
  std::unique_ptr<claCreateWebsite> website = std::move(built.website);
  if (!website) {
    export_.DiscardStaging();
    Print(NotBuilt(file, built));
    return claCommandLine::kFailed;
  }
  website->ApplyToProject();
  end.Installing();
  const bool installed = export_.Install();
  export_.DiscardStaging();
  if (const int signal = end.Installed()) {
    Print(installed ? Said("CommandLineStoppedAfterBuilt", SignalName(signal), QDir::toNativeSeparators(target))
                    : Said("CommandLineStopped", SignalName(signal)));
    return 128 + signal;
  }
  if (!installed) return claCommandLine::kFailed;
  if (const QString ended = export_.EndedText(); !ended.isEmpty()) Print(Said("PublishCommandLineWarning", ended));
  for (const QString& warning : website->Warnings()) Print(Said("PublishCommandLineWarning", warning));
  // What the build could not do (a picture that does not decode, a file not written) leaves the
  // site short of it: it is in place as the window would leave it, but the run did not succeed.
  if (const QStringList errors = website->Errors(); !errors.isEmpty()) {
    for (const QString& error : errors) Print(error);
    Print(Said("CommandLineBuiltWithErrors", QDir::toNativeSeparators(file), QDir::toNativeSeparators(target)));
    return claCommandLine::kFailed;
  }
  Print(Said("CommandLineBuilt", QDir::toNativeSeparators(target)));
  // The site is in place and the process ends next.
  website.reset();
  claLeftToExit::Keep(std::move(project));
  return 0;
}

// The quick re-publish run shown on stderr: what its window's status line would show, each line
// once, and the questions that would have a window of their own answered without one.
class ConsolePublish : public claPublishUpdateRun::View {
 public:
  void ShowStatus(const QString& line) override {
    // A window shows "Not connected" as the state it is left in; a script's run ends with a line
    // of its own that says how, and the connection's end before it would read as a failure.
    if (line == Multilingual::GetString(QStringLiteral("PublishStatusNotConnected"))) return;
    if (line != mShown) Print(mShown = line);
  }
  void ShowProgress(qint64, qint64) override {}
  void ShowPath(const QString&) override {}
  // The passphrase of a locked key comes from the environment or not at all: a scheduled job has
  // nobody to ask, and one that waited for a terminal would hang.
  claFtpSocket::PassphraseAnswer AskPassphrase(const QString& keyFile, bool wrongBefore) override {
    const QString variable = QString::fromLatin1(claCommandLine::kPassphraseVariable);
    const QString key = QDir::toNativeSeparators(keyFile);
    if (!qEnvironmentVariableIsSet(claCommandLine::kPassphraseVariable))
      return {false, {}, Said("CommandLineKeyNeedsPassphrase", key, variable)};
    if (wrongBefore)
      return {false, {}, Said("CommandLineKeyPassphraseWrong", key, variable)};
    return {true, qEnvironmentVariable(claCommandLine::kPassphraseVariable), {}};
  }
  void RunEnded(claPublishUpdateRun::Result) override { mEnded.quit(); }
  // Runs the event loop until the run has ended.
  void Wait(const claPublishUpdateRun& run) {
    if (!run.Ended()) mEnded.exec();
  }

 private:
  QString mShown;
  QEventLoop mEnded;
};

// The publish build's folder goes without holding the status or the exit: a large site's
// thousands of files take seconds to remove. It is renamed out of the program's temporary folder
// (which goes at the exit) into a folder of the same kind, which the program's next start removes
// should this removal not finish, and a process of its own removes it; only where no such
// process can be started is it removed here.
void RemoveBuildFolder(const QString& folder) {
  if (folder.isEmpty() || !QFileInfo::exists(folder)) return;
  QString target = folder;
  const QString run = QFileInfo(Host().TempFolder()).fileName();  // the run's own: prefix, pid, six characters
  if (run.size() > 6) {
    QTemporaryDir aside(QDir::temp().filePath(run.left(run.size() - 6) + QStringLiteral("XXXXXX")));
    // rename(2) takes the empty folder's place.
    if (aside.isValid() && ::rename(QFile::encodeName(folder).constData(), QFile::encodeName(aside.path()).constData()) == 0) {
      aside.setAutoRemove(false);
      target = aside.path();
    }
  }
  if (const QString rm = QStandardPaths::findExecutable(QStringLiteral("rm")); !rm.isEmpty()) {
    QProcess remover;
    remover.setProgram(rm);
    remover.setArguments({QStringLiteral("-rf"), QStringLiteral("--"), target});
    remover.setWorkingDirectory(QDir::rootPath());
    // Nothing of it may keep the caller's output open: a script reading it would wait for it.
    remover.setStandardInputFile(QProcess::nullDevice());
    remover.setStandardOutputFile(QProcess::nullDevice());
    remover.setStandardErrorFile(QProcess::nullDevice());
    if (remover.startDetached()) return;
  }
  QDir(target).removeRecursively();
}

QString ProjectString(const claProject& project, QStringView key) {
  const claValue* value = project.Dyn().Get(key);
  return value ? value->ToString() : QString();
}

// The password of `user` at `server` (empty: the hosting service) from the environment or the
// keychain; false, told, when a login needs one and neither holds it.
bool PasswordFor(ConsoleApplication& app, const QString& server, const QString& user, bool sftp, QString& password) {
  password = qEnvironmentVariable(claCommandLine::kPasswordVariable);
  if (password.isEmpty()) {
    claPasswordManager& passwords = app.PasswordManager();
    password = server.isEmpty() ? passwords.GetPassword(user, false) : passwords.GetPassword(server, user, false);
  }
  // Over SFTP the user's keys (agent, ~/.ssh) log in as well: no password is no failure yet; an
  // anonymous FTP login has none.
  if (password.isEmpty() && !sftp && (server.isEmpty() || !claPasswordManager::AnonymousLogin(user))) {
    Print(Said("CommandLineNoPassword", user, server.isEmpty() ? Said("CommandLineHostingService") : server,
               QString::fromLatin1(claCommandLine::kPasswordVariable)));
    return false;
  }
  return true;
}

bool IsSftpTarget(const QString& server, const QString& protocol) {
  return !server.isEmpty() && (claPublishDialogRules::IsSftp(protocol) || claPublishDialogRules::ParseServerText(server).Sftp);
}

// The run's target as the command line hands it to a quick re-publish run.
void AimAt(claPublishUpdateRun& run, const claPublishRecord::Target& to, QString& password) {
  run.OfferFolderCreation = false;
  run.LoginServer = to.Server;
  run.LoginUser = to.User;
  run.LoginPassword = password;
  run.LoginPath = to.Path;
  // The protocol the target was stored with: SFTP, or FTP with or without TLS as chosen then.
  run.LoginProtocol = IsSftpTarget(to.Server, to.Protocol) ? QString::fromLatin1(claPublishDialogRules::kProtocolSftp)
                                                           : to.Protocol;
  password.fill(QChar(0));
}

// The count of connections the run's server took, when the run learnt a new one, goes into the
// settings file at once: the next --publish there starts with it. Only that account's entry is
// written, into the file as it is now, so that a window open meanwhile keeps what it saved.
void KeepConnectionsTaken(ConsoleApplication& app, const claPublishWindowServer& client, const QStringList& before) {
  const QStringList& now = app.Preferences().FtpConnectionsTaken;
  const int taken = claPublishDialogRules::ConnectionsTaken(now, client.Address, client.Port, client.User);
  if (taken <= 0 || taken == claPublishDialogRules::ConnectionsTaken(before, client.Address, client.Port, client.User)) return;
  const QString host = client.Address;
  const quint16 port = client.Port;
  const QString user = client.User;
  app.Preferences().SaveChange([&](claPreferences& preferences) {
    claPublishDialogRules::RememberConnectionsTaken(preferences.FtpConnectionsTaken, host, port, user, taken);
  });
}

// The server check files the run left on the server, and those of earlier runs its login removed,
// go into the settings file at once, as the entries they are: the account's next login, a window's
// or a script's, deletes what is left.
void KeepLeftProbes(ConsoleApplication& app, const QStringList& before) {
  const QStringList now = app.Preferences().FtpLeftProbes;
  if (now == before) return;
  app.Preferences().SaveChange([&](claPreferences& preferences) {
    QStringList& probes = preferences.FtpLeftProbes;
    for (const QString& gone : before)
      if (!now.contains(gone)) probes.removeAll(gone);
    for (const QString& left : now)
      if (!before.contains(left) && !probes.contains(left)) probes.append(left);
  });
}

enum class Compared { Unchanged, Changed, Failed, Stopped };

// Whether the server holds what a build of the project would make, by the record of the last
// whole publish of the same inputs: one login, the folder's listing and manifest, the goodbye.
// Nothing is built and nothing is sent; Changed leaves the build and the publish to the caller.
Compared CompareWithServer(ConsoleApplication& app, const claPublishRecord::Entry& record, int& signal) {
  QString password;
  if (!PasswordFor(app, record.To.Server, record.To.User, IsSftpTarget(record.To.Server, record.To.Protocol), password))
    return Compared::Failed;
  ConsolePublish console;
  claPublishUpdateRun run(app.Preferences(), &app.PasswordManager(), console, nullptr);
  claSignalStop signals({SIGINT, SIGTERM}, [&run](int number) {
    Print(Said("PublishCommandLineStopping", SignalName(number)));
    run.Stop();
  });
  AimAt(run, record.To, password);
  run.UnchangedManifest = record.Manifest;
  run.UnchangedSizes = record.Sizes;
  const QStringList probesBefore = app.Preferences().FtpLeftProbes;
  run.Start();
  console.Wait(run);
  run.Server().WaitForClose(claFtpSocket::kProbeRemovalMs);
  run.LoginPassword.fill(QChar(0));
  KeepLeftProbes(app, probesBefore);
  if (signals.Signal()) {
    signal = signals.Signal();
    const QString named = record.To.Server.isEmpty()
                              ? claPublishTransport::Told(record.To.User)
                              : claPublishDialogRules::ServerNamed(record.To.Server, run.Server().TransportKind());
    Print(Said("PublishCommandLineStoppedNothingSent", SignalName(signal), named));
    return Compared::Stopped;
  }
  switch (run.RunResult()) {
    case claPublishUpdateRun::Result::Unchanged: return Compared::Unchanged;
    case claPublishUpdateRun::Result::Changed: return Compared::Changed;
    default: return Compared::Failed;
  }
}

// For the tests of a publish that sends while it builds: with SOLVANTO_TEST_HOLD_BUILD set to a
// path, the build waits before its style sheet, its pages written, until a file is there (two
// minutes at most). Unset (every run but the tests'), it does nothing.
void HoldBuildForTest(claSiteBuild::Step step) {
  static const QString hold = qEnvironmentVariable("SOLVANTO_TEST_HOLD_BUILD");
  if (hold.isEmpty() || step != claSiteBuild::Step::StyleSheet) return;
  const QDeadlineTimer deadline(120000);
  while (!QFileInfo::exists(hold) && !deadline.hasExpired()) QThread::msleep(10);
}

int Publish(ConsoleApplication& app, const QString& file) {
  // The publish builds of ended runs (one whose remover was cut off among them) go first.
  claExportTarget::RemoveEndedRuns();
  // A project file published whole before, with the same inputs: when the server still holds
  // what that publish left, a build would make the same site, and nothing is built or sent.
  const QString records = claPublishRecord::DefaultStore();
  const QByteArray identity = claPublishRecord::Identity(file);
  const QByteArray inputs = claPublishRecord::Inputs(file);
  if (const std::optional<claPublishRecord::Entry> record = claPublishRecord::Find(records, file);
      record && claPublishRecord::Unchanged(*record, inputs)) {
    int signal = 0;
    switch (CompareWithServer(app, *record, signal)) {
      case Compared::Unchanged: {
        const claPublishRecord::Target& to = record->To;
        const QString shownServer = to.Server.isEmpty() ? to.User : to.Server;
        const QString shownPath = to.Server.isEmpty() ? QString() : to.Path;
        Print(Said("PublishCommandLinePublished", shownServer + (shownPath.isEmpty() ? QString() : u' ' + shownPath)));
        return 0;
      }
      case Compared::Failed: return claCommandLine::kFailed;
      case Compared::Stopped: return 128 + signal;
      case Compared::Changed: break;
    }
  }
  // The frames measured by an earlier open or build of the same content are not measured again;
  // the memo is written back whatever the end.
  claMeasureMemo::Process().UseFile(claMeasureMemo::DefaultFile());
  const auto keepMeasures = qScopeGuard([] { claMeasureMemo::Process().Write(); });
  std::unique_ptr<claProject> project = OpenProject(file);
  if (!project) return claCommandLine::kFailed;
  const QString server = ProjectString(*project, u"LastPublishServer");
  const QString user = ProjectString(*project, u"LastPublishUser");
  const QString path = ProjectString(*project, u"LastPublishPath");
  const QString protocol = ProjectString(*project, u"LastPublishProtocol");
  const claPublishRecord::Target target{server, user, path, protocol};
  if (server.isEmpty() && user.isEmpty()) {
    Print(Said("CommandLineNoPublishTarget", QDir::toNativeSeparators(file)));
    return claCommandLine::kFailed;
  }
  QString password;
  if (!PasswordFor(app, server, user, IsSftpTarget(server, protocol), password)) return claCommandLine::kFailed;

  ConsolePublish console;
  // Nobody is there to choose a hosting account's new password: the run has no dialog parent.
  claPublishUpdateRun run(app.Preferences(), &app.PasswordManager(), console, nullptr);
  AimAt(run, target, password);
  const QStringList takenBefore = app.Preferences().FtpConnectionsTaken;
  const QStringList probesBefore = app.Preferences().FtpLeftProbes;
  // A server of the project's own, with the site's address known, asks nobody anything before it
  // connects: the run logs in and reads the folder while the site is built, and sends nothing
  // before the build is whole. A hosting account, or a site without an address, goes after it.
  const bool connectWhileBuilding = !server.isEmpty() && !ProjectString(*project, u"PageUrl").trimmed().isEmpty();
  // The run begun beside a build that gives nothing to send ends, nothing sent, before the exit.
  const auto endUnsent = [&] {
    if (!connectWhileBuilding) return;
    run.BuildFinished(nullptr);
    console.Wait(run);
    run.Server().WaitForClose(claFtpSocket::kProbeRemovalMs);
    run.LoginPassword.fill(QChar(0));
    KeepConnectionsTaken(app, run.Server(), takenBefore);
    KeepLeftProbes(app, probesBefore);
  };
  // How a stop by `signal` left the server, the server named as the window names it, its protocol
  // first: as it was unless a request that writes went to it.
  const auto toldStopped = [&](int signal) {
    const claPublishWindowServer& client = run.Server();
    const QString named = server.isEmpty() ? claPublishTransport::Told(user)
                                           : claPublishDialogRules::ServerNamed(server, client.TransportKind());
    if (!client.WriteSent() && !client.ProbeOnServer()) {
      // Stopped while connecting or browsing, or while the site was built with what went up
      // meanwhile removed again: the server is as it was.
      Print(Said(client.EarlyWritten() ? "PublishCommandLineStoppedEarlyRemoved" : "PublishCommandLineStoppedNothingSent",
                 SignalName(signal), named));
      return 128 + signal;
    }
    Print(Said("PublishCommandLineStoppedPart", SignalName(signal), named));
    Print(client.ProbeOnServer() ? Said("PublishErrorProbeLeft") : Said("PublishCommandLineProbeRemoved"));
    return 128 + signal;
  };

  // A signal during the build ends the run once the build is over: nothing has gone to the server.
  claSignalStop signals({SIGINT, SIGTERM}, {});
  if (connectWhileBuilding) {
    signals.SetStop([&run](int) { run.Stop(); });
    run.BuildUnderWay = true;
    run.Start();
  }

  // The publish build, as the window's publish job makes it: a fresh folder, the site with its
  // manifest, and the manifest's "updating" twin the upload sends first.
  QString folder;
  try {
    folder = claCreateWebsite::MakeTemporaryBuildFolder(QStringLiteral("publish_temp_"), 5);
  } catch (const claFileSystemException& refusal) {
    endUnsent();
    Print(NotBuilt(file, Refused(refusal)));
    return claCommandLine::kFailed;
  }
  const auto cleanUp = qScopeGuard([&folder] { RemoveBuildFolder(folder); });
  // The pages go up as they are written, while the rest of the site is made.
  if (connectWhileBuilding) {
    run.EarlyRoot = folder;
    run.EarlyAddress = ProjectString(*project, u"PageUrl");
    run.EarlyWebsiteId = project->Dyn().GetInt(u"WebsiteId");
  }
  claPerformProgress progress;
  claSiteBuild::Result built = RunJob<claSiteBuild::Result>(
      Multilingual::GetString(QStringLiteral("DocumentBuildWebsite")), progress, [&] {
        const claSiteBuild::Request request{.folder = folder,
                                            .kind = BuildKind::Publish,
                                            .websiteName = claFileOpenThread::SuggestionNameOf(file),
                                            .fileWritten = connectWhileBuilding ? run.EarlySink() : nullptr,
                                            .stepStarted = HoldBuildForTest,
                                            .refusal = claSiteBuild::Refusal::InResult,
                                            .readers = claSiteBuild::Readers::BuildOnly};
        claSiteBuild::Result result = claSiteBuild(*project, request, &progress).Run();
        if (!result.website || !result.website->SolvantoInfoFile) return result;
        claSolvantoInfoFile& manifest = *result.website->SolvantoInfoFile;
        manifest.Updating = true;
        const QString updating =
            QDir(result.website->GetProjectFolder()).filePath(claServerFileNames::kUpdatingManifest);
        QFile out(updating);
        const QByteArray bytes = manifest.GetData(Host().LongVersion()).toUtf8();
        try {
          const QString doing = Said("CommandLineCannotWriteFile");
          claFileSystemException::Try(doing, updating, out, [&] { return out.open(QIODevice::WriteOnly | QIODevice::Truncate); });
          claFileSystemException::Try(doing, updating, out, [&] { return out.write(bytes) == bytes.size() && out.flush(); });
        } catch (const claFileSystemException& refusal) {
          return Refused(refusal);
        }
        return result;
      });
  if (signals.Signal()) {
    if (connectWhileBuilding) {
      endUnsent();
      return toldStopped(signals.Signal());
    }
    Print(Said("PublishCommandLineStoppedBeforeUpload", SignalName(signals.Signal())));
    return 128 + signals.Signal();
  }
  std::unique_ptr<claCreateWebsite> website = std::move(built.website);
  if (!website) {
    endUnsent();
    Print(NotBuilt(file, built));
    return claCommandLine::kFailed;
  }
  for (const QString& warning : website->Warnings()) Print(Said("PublishCommandLineWarning", warning));
  // A site short of what the build could not do is not sent: the server keeps the last whole one.
  if (const QStringList errors = website->Errors(); !errors.isEmpty()) {
    endUnsent();
    for (const QString& error : errors) Print(error);
    Print(Said("PublishCommandLineBuildFailed", QDir::toNativeSeparators(file)));
    return claCommandLine::kFailed;
  }
  website->ApplyToProject();
  // What the build read outside the project file, as it read it: the record of this publish.
  const QByteArray read = website->Inputs().Text();

  // A signal stops the run as the window's Stop does: the probe removed, QUIT, the server's
  // "updating" manifest naming what is up, all within the reply time-out.
  signals.SetStop([&run](int number) {
    Print(Said("PublishCommandLineStopping", SignalName(number)));
    run.Stop();
  });
  if (!connectWhileBuilding) run.CreateWebsite = website.get();
  if (!run.SetPublishFolder(folder, website.get(), folder)) {
    endUnsent();
    return claCommandLine::kFailed;
  }
  const QString sentManifest = QDir(website->GetProjectFolder()).filePath(claServerFileNames::kManifest);
  run.SolvantoInfoFile = website->SolvantoInfoFile.get();
  // The model of a large site takes long to tear down, and the process ends right after the run.
  const auto leave = qScopeGuard([&] {
    claLeftToExit::Keep(std::move(website));
    claLeftToExit::Keep(std::move(project));
  });
  if (connectWhileBuilding) run.BuildFinished(website.get());
  else run.Start();
  console.Wait(run);
  // Out of every event of the client: its QUIT is answered before the process ends.
  run.Server().WaitForClose(claFtpSocket::kProbeRemovalMs);
  run.LoginPassword.fill(QChar(0));
  KeepConnectionsTaken(app, run.Server(), takenBefore);
  KeepLeftProbes(app, probesBefore);
  const bool published = run.RunResult() == claPublishUpdateRun::Result::Published;
  const claPublishWindowServer& client = run.Server();
  for (const QString& warning : client.Warnings()) Print(Said("PublishCommandLineWarning", warning));
  if (signals.Signal()) return toldStopped(signals.Signal());
  if (!published && run.CertificateAsked()) Print(Said("PublishCommandLineTrustCertificate", Said("ButtonAcceptAlways")));
  if (!published) {
    // The reason was told; whether the probe, which tells anyone the server's PHP version, went
    // with the run is told too (its being left is part of the reason).
    if (client.ProbeRemoved() && !client.ProbeOnServer()) Print(Said("PublishCommandLineProbeRemoved"));
    return claCommandLine::kFailed;
  }
  const QString shownServer = server.isEmpty() ? user : server;
  const QString shownPath = server.isEmpty() ? QString() : path;
  Print(Said("PublishCommandLinePublished", shownServer + (shownPath.isEmpty() ? QString() : u' ' + shownPath)));
  if (client.ProbeOnServer()) {
    // The site is up, but the server refused to remove the probe, which tells anyone the PHP
    // version: the run is not clean.
    Print(Said("PublishCommandLineWarning", Said("PublishErrorProbeLeft")));
    return claCommandLine::kProbeLeft;
  }
  // The server holds the whole build: its final manifest, and the inputs it was built from,
  // unless the project file changed while it was built (then the record would name bytes the
  // build never read).
  QFile sent(sentManifest);
  QString unrecorded;
  if (!inputs.isEmpty() && !read.isEmpty() && claPublishRecord::Identity(file) == identity && sent.open(QIODevice::ReadOnly) &&
      !claPublishRecord::Save(records, file,
                              {inputs, claPublishRecord::ManifestDigest(sent.readAll()), target, read,
                               claPublishRecord::SizesDigest(client.SiteSizes())},
                              &unrecorded))
    Print(Said("PublishCommandLineWarning", unrecorded));
  return 0;
}

}  // namespace

namespace {

// Qt's own options, which the window's application object takes out of the list itself (with one
// dash or two, a value after a blank or after "="); `value`: whether one follows.
bool IsQtOption(QStringView name, bool& value) {
  static const char* const kWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                           "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                           "style", "stylesheet", "display", "geometry", "title", "name"};
  static const char* const kAlone[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability",
                                       "qmljsdebugger"};
  for (const char* known : kWithValue)
    if (name == QLatin1String(known)) return value = true;
  for (const char* known : kAlone)
    if (name == QLatin1String(known)) {
      value = false;
      return true;
    }
  return false;
}

}  // namespace

namespace claCommandLine {

QString UnknownOption(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments.at(i);
    if (argument == u"--") break;  // what follows are files, whatever their names
    if (argument.size() < 2 || !argument.startsWith(u'-')) continue;
    // A file named "-x.svp" opens like any other.
    if (QFileInfo::exists(argument)) continue;
    const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1).section(u'=', 0, 0);
    bool value = false;
    if (!IsQtOption(name, value)) return argument;
    if (value && !argument.contains(u'=')) ++i;
  }
  return {};
}

QStringList Arguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

Request Parse(const QStringList& arguments) {
  Request request;
  if (arguments.size() < 2) return request;
  const QString& option = arguments.at(1);
  const QStringList rest = arguments.mid(2);
  auto usage = [&request](const char* problemKey, const QString& argument = {}) {
    request.mode = Request::Mode::Usage;
    request.problemKey = QString::fromLatin1(problemKey);
    request.problemArgument = argument;
    return request;
  };
  if (option == u"--help" || option == u"-h") {
    request.mode = Request::Mode::Help;
  } else if (option == u"--version") {
    request.mode = Request::Mode::Version;
  } else if (option == u"--build") {
    if (rest.size() != 2) return usage("CommandLineBuildArguments");
    request.mode = Request::Mode::Build;
    request.project = rest.at(0);
    request.folder = rest.at(1);
  } else if (option == u"--publish") {
    if (rest.size() != 1) return usage("CommandLinePublishArguments");
    request.mode = Request::Mode::Publish;
    request.project = rest.at(0);
  } else if (const QString unknown = UnknownOption(arguments); !unknown.isEmpty()) {
    // Told here, before an application object looks for a display: taken for a file name, the
    // option would end without one in an abort.
    return usage("CommandLineUnknownOption", unknown);
  }
  return request;
}

namespace {

// `text` broken at blanks into lines of at most `width` characters (a longer word keeps a line of
// its own), each after `indent` blanks.
QStringList Wrapped(const QString& text, int width, int indent) {
  QStringList lines;
  QString line;
  for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
    if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
      lines << QString(indent, u' ') + line;
      line.clear();
    }
    line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
  }
  if (!line.isEmpty()) lines << QString(indent, u' ') + line;
  return lines;
}

}  // namespace

QString HelpText(const QString& program) {
  const struct {
    QString usage;
    QString text;
  } rows[] = {
      {Said("CommandLineHelpOpenUsage"), Said("CommandLineHelpOpen")},
      {Said("CommandLineHelpBuildUsage"), Said("CommandLineHelpBuild")},
      {Said("CommandLineHelpPublishUsage"), Said("CommandLineHelpPublish")},
      {QStringLiteral("--help"), Said("CommandLineHelpHelp")},
      {QStringLiteral("--version"), Said("CommandLineHelpVersion")},
  };
  qsizetype usageWidth = 0;
  for (const auto& row : rows) usageWidth = std::max(usageWidth, 2 + program.size() + 1 + row.usage.size());
  // The descriptions share one column; a program name so long that it leaves them too little room
  // puts them below their usage instead.
  const int column = int(usageWidth) + 2;
  const bool below = column > kHelpWidth - 30;
  QString text = Said("CommandLineHelpUsage") + u'\n';
  for (const auto& row : rows) {
    const QString usage = QStringLiteral("  ") + program + u' ' + row.usage;
    const int indent = below ? 6 : column;
    QStringList lines = Wrapped(row.text, kHelpWidth - indent, indent);
    if (below)
      text += usage + u'\n';
    else if (!lines.isEmpty())
      lines[0] = usage.leftJustified(column) + lines[0].mid(column);
    for (const QString& line : lines) text += line + u'\n';
  }
  const QString notes[] = {
      Said("CommandLineHelpNoDisplay"),
      Said("CommandLineHelpFolder"),
      Said("CommandLineHelpPassword", QString::fromLatin1(kPasswordVariable)),
      Said("CommandLineHelpSftp", QString::fromLatin1(kPassphraseVariable)),
      Said("CommandLineHelpFtps"),
      Said("CommandLineHelpDashes"),
  };
  text += u'\n';
  for (const QString& note : notes)
    for (const QString& line : Wrapped(note, kHelpWidth, 0)) text += line + u'\n';
  const auto number = [](int status) { return QString::number(status); };
  const struct {
    QString status;
    QString text;
  } statuses[] = {
      {number(0), Said("CommandLineHelpStatusDone")},
      {number(kFailed), Said("CommandLineHelpStatusFailed")},
      {number(kUsage), Said("CommandLineHelpStatusUsage")},
      {number(kProbeLeft), Said("CommandLineHelpStatusProbeLeft", QString::fromLatin1(claServerFileNames::kServerCheck))},
      {Said("CommandLineHelpStatusEither", number(128 + SIGINT), number(128 + SIGTERM)), Said("CommandLineHelpStatusSignal")},
      {Said("CommandLineHelpStatusAny", number(128 + SIGHUP), number(128 + SIGINT), number(128 + SIGTERM)),
       Said("CommandLineHelpStatusBuildSignal")},
  };
  text += u'\n';
  for (const auto& row : statuses)
    for (const QString& line : Wrapped(Said("CommandLineHelpStatus", row.status, row.text), kHelpWidth, 0))
      text += line + u'\n';
  return text;
}

namespace {
// The language table of the user's locale, from the data folder beside the program; false, told
// in the built-in language (there is no table to say it in), when there is none. Needs an
// application object.
bool SpeakTheUsersLanguage() {
  if (!Host().FindDataFolder()) {
    Print(QStringLiteral("Solvanto cannot find its data folder beside the program."));
    return false;
  }
  try {
    const QDir multilingual(Host().DataFolder().filePath(QStringLiteral("Multilingual")));
    Multilingual::Initialize(multilingual, Multilingual::SystemLanguage(multilingual));
  } catch (const claException& e) {
    Print(e.Message());
    return false;
  }
  TellEndsInTheUsersLanguage();
  return true;
}

// What a run says when Qt handed a piece of a picture to a pool that has no thread.
QByteArray gNoThread;
}  // namespace

QString VersionText() { return QStringLiteral("Solvanto %1\n").arg(QStringLiteral(SOLVANTO_VERSION_TEXT)); }

int Run(int& argc, char** argv, const Request& request) {
  const QString program = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QStringLiteral("solvanto");
  if (request.mode == Request::Mode::Version) {
    std::fprintf(stdout, "%s", VersionText().toLocal8Bit().constData());
    return 0;
  }
  if (request.mode == Request::Mode::Help || request.mode == Request::Mode::Usage) {
    // The help is the language table's too; a core application finds the data folder it is in.
    const QCoreApplication core(argc, argv);
    if (!SpeakTheUsersLanguage()) return kFailed;
    if (request.mode == Request::Mode::Help) {
      std::fprintf(stdout, "%s", HelpText(program).toLocal8Bit().constData());
      return 0;
    }
    Print(Multilingual::GetString(request.problemKey, request.problemArgument));
    Print(HelpText(program));
    return kUsage;
  }
  // A run for a script ends with a status and a reason, also when the machine runs out of what
  // the program needs (a cap on the address space, a task limit): never by a signal.
  EndWithReasonWhenResourcesRunOut();
  ShareAllocatorArenasUnderACap();
  // Before the application object, whose desktop services take a thread of their own: under a
  // task limit that leaves one thread to spare, it is the pool's.
  claQtPool::Settle();
  // No window opens, and the platform of no display keeps it so should a fault make one.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt's own event loops rather than GLib's, which ends the process when an allocation fails (a
  // thread's loop made under an address-space cap); a run without a window needs nothing of GLib.
  qputenv("QT_NO_GLIB", "1");
  ConsoleApplication app(argc, argv);
  if (!SpeakTheUsersLanguage()) return kFailed;
  try {
    // The settings are read for the FTP port, FTPS and the certificates accepted always; a run
    // without a window writes back only the connections a server took (KeepConnectionsTaken).
    app.Preferences().Load();
  } catch (const claException& e) {
    Print(e.Message());
    return kFailed;
  }
  // Every end of the run leaves nothing in TMPDIR: its temporary folder is made now, while there is
  // room for it, and whatever ends the run (a signal, memory that ran out, the end below without
  // the application's teardown) removes it with the build folders.
  if (const QString temp = Host().TempFolder(); !temp.isEmpty()) claExportTarget::RemoveNowToo(temp);
  // Before anything else of the work, as every build does before its own: the reading of a
  // project converts pictures too. With no thread for the pool the run goes on on the threads
  // there are, and ends with the reason should Qt hand a piece of a picture to the pool after all.
  if (!claQtPool::Settle()) {
    gNoThread = (Multilingual::GetString(QStringLiteral("BuildErrorNoThread")) + u'\n' +
                 Multilingual::GetString(QStringLiteral("BuildErrorNoThreadExplanation")) + u'\n')
                    .toLocal8Bit();
    claQtPool::SetLastResort([] {
      claExportTarget::RemoveStagingsNow();
      [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, gNoThread.constData(), size_t(gNoThread.size()));
      ::_exit(kFailed);
    });
  }
  int status = kFailed;
  try {
    status = request.mode == Request::Mode::Build ? Build(request.project, request.folder) : Publish(app, request.project);
  } catch (const claException& e) {
    Print(e.Message());
  } catch (const std::bad_alloc&) {
    claOutOfMemory::NoteShort();
    SayOutOfMemory();
  }
  // Libraries that ran short of memory may not survive their own teardown (fontconfig frees what
  // it never made): the status and what was printed stand, and the process ends without it. Under
  // a cap on the address space a run that failed may have run short where nobody was told (a C
  // library answers a failed allocation by going on without).
  // A thread of Qt's pool that the system refused is one the application's end would wait for.
  if (claOutOfMemory::RanShort() || (status != 0 && AddressSpaceCapped()) || claQtPool::Refused()) {
    std::fflush(stdout);
    std::fflush(stderr);
    claExportTarget::RemoveStagingsNow();
    std::_Exit(status);
  }
  return status;
}

}  // namespace claCommandLine
