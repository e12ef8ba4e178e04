#include "claCommandLine.h"

#include "Multilingual.h"
#include "claApplication.h"
#include "claBuildErrorReport.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claExportTarget.h"
#include "claFileOpenThread.h"
#include "claLeftToExit.h"
#include "claPasswordManager.h"
#include "claPerformProgress.h"
#include "claPreferences.h"
#include "claProgramError.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claPublishDialogRules.h"
#include "claSolvantoInfoFile.h"
#include "claUserInterface.h"
#include "winPublishUpdate.h"

#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

void Print(const QString& line) {
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

// Nobody is there to click a box away: what a box would say goes to stderr, and every question
// takes its cancel button, as a box's default does.
class ConsoleUserInterface : public claUserInterface {
 public:
  void ShowError(const QString& text) override { Print(text); }
  void ShowMessage(const QString& text) override { Print(text); }
  void ShowErrorMessage(const QString& title, const QString& message, const QString& explanation,
                        const QString&) override {
    Print(QStringList{title, message, explanation}.join(u'\n').trimmed());
  }
  void Beep() override {}
  bool ShowQuestion(const QString& message, const QString& explanation, const QString&, const QString&) override {
    Print(QStringList{message, explanation}.join(u'\n').trimmed());
    return false;
  }
  Choice ShowChoice(const QString& message, const QString& explanation, const QString&, const QString&,
                    const QString&) override {
    Print(QStringList{message, explanation}.join(u'\n').trimmed());
    return Choice::Cancel;
  }
  QString ChooseSaveFile(const QString&, const QString& suggestedName) override {
    Print(QStringLiteral("Nobody can choose where \"%1\" goes here; nothing was chosen.").arg(suggestedName));
    return {};
  }
  QString ChooseOpenFile(const QString&) override {
    Print(QStringLiteral("Nobody can choose a file here; nothing was chosen."));
    return {};
  }
  QString ChooseFolder() override {
    Print(QStringLiteral("Nobody can choose a folder here; nothing was chosen."));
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
// file is not looked for. A window that would still open (a dialog the model reaches in a way
// nobody thought of) is closed the moment it shows, with its texts printed, so that a run never
// waits on nobody; only the run's own publish window, which no screen shows, is let be.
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
  bool ShowBuildError(const claBuildErrorReport& report, QString*) override {
    UserInterface().ShowError(QStringList{report.message, report.explanation}.join(u'\n').trimmed());
    return false;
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
  // The run's own window, shown on no screen.
  void AllowWindow(QWidget* window) { mAllowed.insert(window); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      const Qt::WindowType type = widget->windowType();
      if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet) &&
          !mAllowed.contains(widget))
        Refuse(widget);
    }
    return claApplication::eventFilter(watched, event);
  }

 private:
  static void Refuse(QWidget* window) {
    QStringList texts{window->windowTitle()};
    for (const QLabel* label : window->findChildren<QLabel*>())
      if (!label->text().trimmed().isEmpty()) texts << label->text().trimmed();
    texts.removeAll(QString());
    Print(QStringLiteral("Nobody can answer the window %1 here; it was closed unanswered.\n%2")
              .arg(QString::fromLatin1(window->metaObject()->className()), texts.join(u'\n')));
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
  QSet<const QWidget*> mAllowed;
};

// Runs `work` on a worker thread, as the document window's jobs do (the export reaches the main
// thread for some of its work), and prints how far it came while the main thread waits.
template <typename Result>
Result RunJob(const QString& caption, claPerformProgress& progress, const std::function<Result()>& work) {
  Result result{};
  QString failure;
  QThread* thread = QThread::create([&] {
    try {
      result = work();
    } catch (const claException& e) {
      failure = e.Message();
    } catch (const std::exception& e) {
      failure = QString::fromLocal8Bit(e.what());
    }
  });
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
  thread->start();
  loop.exec();
  thread->wait();
  delete thread;
  if (!failure.isEmpty()) Print(failure);
  return result;
}

std::unique_ptr<claProject> OpenProject(const QString& file) {
  if (const QString refusal = claProjectFile::OpenRefusal(file); !refusal.isEmpty()) {
    Print(refusal);
    return nullptr;
  }
  return claProjectFile::Open(QFileInfo(file).absoluteFilePath(), false);
}

int Build(const QString& file, const QString& folder) {
  std::unique_ptr<claProject> project = OpenProject(file);
  if (!project) return claCommandLine::kFailed;
  const QString target = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  const QString refusal = claExportTarget::RefusalKey(target, QFileInfo(file).absoluteFilePath());
  if (!refusal.isEmpty()) {
    Print(Multilingual::GetString(refusal, QDir::toNativeSeparators(target)));
    return claCommandLine::kFailed;
  }
  claExportTarget export_(target, project->Dyn().GetInt(u"WebsiteId"));
  // The window asks before it exports among somebody else's files; here nobody can agree.
  if (!export_.HoldsOnlyThisSite()) {
    Print(Multilingual::GetString(QStringLiteral("ProjectExportFolderNotEmpty"), QDir::toNativeSeparators(target)));
    return claCommandLine::kFailed;
  }
  claPerformProgress progress;
  std::unique_ptr<claCreateWebsite> website = RunJob<std::unique_ptr<claCreateWebsite>>(
      Multilingual::GetString(QStringLiteral("DocumentBuildWebsite")), progress, [&] {
        return project->Export(export_.MakeStaging(), false, false, true, QFileInfo(target).fileName(), &progress,
                               nullptr);
      });
  if (!website) {
    export_.DiscardStaging();
    Print(QStringLiteral("The website of %1 was not built.").arg(QDir::toNativeSeparators(file)));
    return claCommandLine::kFailed;
  }
  website->ApplyToProject();
  const bool installed = export_.Install();
  export_.DiscardStaging();
  if (!installed) return claCommandLine::kFailed;
  // What the build could not do (a picture that does not decode, a file not written) leaves the
  // site short of it: it is in place as the window would leave it, but the run did not succeed.
  if (const QStringList errors = website->Errors(); !errors.isEmpty()) {
    for (const QString& error : errors) Print(error);
    Print(QStringLiteral("The website of %1 was built into %2 without what these messages name.")
              .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(target)));
    return claCommandLine::kFailed;
  }
  Print(QStringLiteral("Built into %1").arg(QDir::toNativeSeparators(target)));
  // The site is in place and the process ends next.
  website.reset();
  claLeftToExit::Keep(std::move(project));
  return 0;
}

// The quick re-publish window, on the offscreen platform: its run, its checks and its messages
// are the window's; only what its status line shows is printed as well.
class ConsolePublishWindow : public winPublishUpdate {
 public:
  using winPublishUpdate::winPublishUpdate;
  void tcpServer_StatusChanged(int status, qint64 progress, qint64 maximum, const QString& text,
                               qint64 percent) override {
    winPublishUpdate::tcpServer_StatusChanged(status, progress, maximum, text, percent);
    const QString line = staStatus()->text();
    if (line != mShown) Print(mShown = line);
  }
  // The passphrase of a locked key comes from the environment or not at all: a scheduled job has
  // nobody to ask, and one that waited for a terminal would hang.
  claFtpSocket::PassphraseAnswer tcpServer_KeyPassphrase(const QString& keyFile, bool wrongBefore) override {
    const QString variable = QString::fromLatin1(claCommandLine::kPassphraseVariable);
    const QString key = QDir::toNativeSeparators(keyFile);
    if (!qEnvironmentVariableIsSet(claCommandLine::kPassphraseVariable))
      return {false, {}, QStringLiteral("The SSH key %1 needs its passphrase: set the environment variable %2 to it.").arg(key, variable)};
    if (wrongBefore)
      return {false, {}, QStringLiteral("The passphrase in the environment variable %2 does not open the SSH key %1.").arg(key, variable)};
    return {true, qEnvironmentVariable(claCommandLine::kPassphraseVariable), {}};
  }

 private:
  QString mShown;
};

QString ProjectString(const claProject& project, QStringView key) {
  const claValue* value = project.Dyn().Get(key);
  return value ? value->ToString() : QString();
}

int Publish(ConsoleApplication& app, const QString& file) {
  std::unique_ptr<claProject> project = OpenProject(file);
  if (!project) return claCommandLine::kFailed;
  const QString server = ProjectString(*project, u"LastPublishServer");
  const QString user = ProjectString(*project, u"LastPublishUser");
  const QString path = ProjectString(*project, u"LastPublishPath");
  const QString protocol = ProjectString(*project, u"LastPublishProtocol");
  const bool sftp = !server.isEmpty() && (claPublishDialogRules::IsSftp(protocol) || claPublishDialogRules::ParseServerText(server).Sftp);
  if (server.isEmpty() && user.isEmpty()) {
    Print(QStringLiteral("%1 remembers no publish target: publish it once from its window.")
              .arg(QDir::toNativeSeparators(file)));
    return claCommandLine::kFailed;
  }
  QString password = qEnvironmentVariable(claCommandLine::kPasswordVariable);
  if (password.isEmpty()) {
    claPasswordManager& passwords = app.PasswordManager();
    password = server.isEmpty() ? passwords.GetPassword(user, false) : passwords.GetPassword(server, user, false);
  }
  // Over SFTP the user's keys (agent, ~/.ssh) log in as well: no password is no failure yet.
  if (password.isEmpty() && !sftp) {
    Print(QStringLiteral("No password for %1 at %2: neither the keychain nor %3 holds one.")
              .arg(user, server.isEmpty() ? QStringLiteral("the hosting service") : server,
                   QString::fromLatin1(claCommandLine::kPasswordVariable)));
    return claCommandLine::kFailed;
  }

  // The publish build, as the window's publish job makes it: a fresh folder, the site with its
  // manifest, and the manifest's "updating" twin the upload sends first.
  const QString folder = claCreateWebsite::MakeTemporaryBuildFolder(QStringLiteral("publish_temp_"), 5);
  const auto cleanUp = qScopeGuard([&folder] {
    if (!folder.isEmpty()) QDir(folder).removeRecursively();
  });
  claPerformProgress progress;
  std::unique_ptr<claCreateWebsite> website = RunJob<std::unique_ptr<claCreateWebsite>>(
      Multilingual::GetString(QStringLiteral("DocumentBuildWebsite")), progress, [&] {
        auto built = project->Export(folder, true, false, false, claFileOpenThread::SuggestionNameOf(file), &progress,
                                     nullptr);
        if (!built || !built->SolvantoInfoFile) return std::unique_ptr<claCreateWebsite>();
        claSolvantoInfoFile& manifest = *built->SolvantoInfoFile;
        manifest.Updating = true;
        const QString updating = QDir(built->GetProjectFolder()).filePath(QStringLiteral("solvanto_info_updating.txt"));
        QFile out(updating);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(manifest.GetData(Host().LongVersion()).toUtf8()) < 0 || !out.flush())
          throw claIOException(QStringLiteral("Cannot write the file %1: %2").arg(updating, out.errorString()));
        return built;
      });
  if (!website) {
    Print(QStringLiteral("The website of %1 was not built.").arg(QDir::toNativeSeparators(file)));
    return claCommandLine::kFailed;
  }
  // A site short of what the build could not do is not sent: the server keeps the last whole one.
  if (const QStringList errors = website->Errors(); !errors.isEmpty()) {
    for (const QString& error : errors) Print(error);
    Print(QStringLiteral("The website of %1 was not published: its build did not succeed.").arg(QDir::toNativeSeparators(file)));
    return claCommandLine::kFailed;
  }
  website->ApplyToProject();

  ConsolePublishWindow window(app.Preferences(), &app.PasswordManager());
  app.AllowWindow(&window);
  window.CreateWebsite = website.get();
  window.ServerText = server.isEmpty() ? user : server;
  window.PathText = server.isEmpty() ? QString() : path;
  window.LoginServer = server;
  window.LoginUser = user;
  window.LoginPassword = password;
  window.LoginPath = path;
  window.LoginProtocol = sftp ? QString::fromLatin1(claPublishDialogRules::kProtocolSftp) : QString();
  password.fill(QChar(0));
  window.SetPublishFolder(folder, website.get(), folder);
  window.SolvantoInfoFile = website->SolvantoInfoFile.get();
  const bool published = window.ShowModal();
  window.LoginPassword.fill(QChar(0));
  if (!published) return claCommandLine::kFailed;
  Print(QStringLiteral("Published to %1").arg(window.ServerText + (window.PathText.isEmpty() ? QString() : u' ' + window.PathText)));
  return 0;
}

}  // namespace

namespace claCommandLine {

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
  auto usage = [&request](const QString& problem) {
    request.mode = Request::Mode::Usage;
    request.problem = problem;
    return request;
  };
  if (option == u"--help" || option == u"-h") {
    request.mode = Request::Mode::Help;
  } else if (option == u"--build") {
    if (rest.size() != 2) return usage(QStringLiteral("--build takes a project file and a folder."));
    request.mode = Request::Mode::Build;
    request.project = rest.at(0);
    request.folder = rest.at(1);
  } else if (option == u"--publish") {
    if (rest.size() != 1) return usage(QStringLiteral("--publish takes one project file."));
    request.mode = Request::Mode::Publish;
    request.project = rest.at(0);
  }
  return request;
}

QString HelpText(const QString& program) {
  return QStringLiteral(
             "Usage:\n"
             "  %1 [FILE...]                 open the project files in their windows\n"
             "  %1 --build PROJECT FOLDER    build the website of PROJECT into FOLDER\n"
             "  %1 --publish PROJECT         build the website of PROJECT and publish it to the\n"
             "                               server, user and folder it was last published to\n"
             "  %1 --help                    show this text\n"
             "\n"
             "--build and --publish need no display. Progress and messages go to stderr; the exit\n"
             "status is 0 when the website was built or published, %2 when it was not, %3 when the\n"
             "arguments are wrong.\n"
             "FOLDER must be empty, new, or hold an earlier build of the same website.\n"
             "--publish takes the password from the environment variable %4 when it is set, else\n"
             "from the keychain entry the program stored for that server and user.\n"
             "A project published over SFTP publishes over SFTP again: the server's host key must be\n"
             "in ~/.ssh/known_hosts (a key not there, or another one, is refused), and the login\n"
             "tries the SSH agent's keys and those of ~/.ssh before the password. A key locked by a\n"
             "passphrase takes it from the environment variable %5; without it the run fails\n"
             "(nothing is asked on the terminal).\n"
             "A file name after \"--\" always opens as a file.\n")
      .arg(program)
      .arg(kFailed)
      .arg(kUsage)
      .arg(QString::fromLatin1(kPasswordVariable), QString::fromLatin1(kPassphraseVariable));
}

int Run(int& argc, char** argv, const Request& request) {
  const QString program = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QStringLiteral("solvanto");
  if (request.mode == Request::Mode::Help) {
    std::fprintf(stdout, "%s", HelpText(program).toLocal8Bit().constData());
    return 0;
  }
  if (request.mode == Request::Mode::Usage) {
    Print(request.problem);
    Print(HelpText(program));
    return kUsage;
  }
  // No window opens: the widgets the publish run holds are never shown on a screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ConsoleApplication app(argc, argv);
  if (!app.FindDataFolder()) {
    Print(QStringLiteral("Solvanto cannot find its data folder beside the program."));
    return kFailed;
  }
  try {
    const QDir multilingual(app.DataFolder().filePath(QStringLiteral("Multilingual")));
    Multilingual::Initialize(multilingual, Multilingual::SystemLanguage(multilingual));
    // The settings are read for the FTP port, FTPS and the certificates accepted always; a run
    // without a window never writes them back.
    app.Preferences().Load();
  } catch (const claException& e) {
    Print(e.Message());
    return kFailed;
  }
  try {
    return request.mode == Request::Mode::Build ? Build(request.project, request.folder)
                                                : Publish(app, request.project);
  } catch (const claException& e) {
    Print(e.Message());
    return kFailed;
  }
}

}  // namespace claCommandLine
