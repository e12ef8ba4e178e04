// A program for the tests to kill with SIGKILL while it saves, so that they can see what a killed
// run leaves on disk. Everything it writes goes where the test tells it.
//
//   save-loop <file>             saves a site to <file> again and again; after each completed save
//                                prints "saved <n>"; n continues from the marker the file holds
//   window-save-loop <file>      the same through a document window's own save, which writes a
//                                snapshot of the document on a worker while the window answers
//   open-save <file> <marker>    opens <file> in a document window as a user does (a file another
//                                copy has open is opened all the same), sets the project's
//                                information to <marker> and saves; prints "asked <question>" for
//                                each question it was asked and "saved" or "not saved", then ends
//   autosave <prefs> <file> <stall>
//                                opens two documents (one with <file>, one never saved), changes
//                                both and writes their autosave copies; prints "autosaved <id>" for
//                                each, then "ready". With stall 1 it then changes the first again
//                                and stops in the middle of writing its copy ("writing").
//   job <prefs> <kind> <target>  opens a document and writes its autosave copy ("autosaved <id>"),
//                                then adds a page "unsaved" and starts the window's command
//                                <kind> (export into <target>, publish, print, preview, code): a
//                                library the job calls ends the process (SIGABRT) once the job has
//                                the document ("crashing").
// It then waits to be killed.
#include "AutosaveSite.h"
#include "Multilingual.h"
#include "claApplication.h"
#include "claAutosave.h"
#include "claAutosaveThread.h"
#include "claFileOpenThread.h"
#include "claProjectFile.h"
#include "claTestUserInterface.h"
#include "winDocument.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {
void Say(const QByteArray& line) {
  std::fputs(line.constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

[[noreturn]] void WaitForTheKill() {
  for (;;) QThread::sleep(60);
}

int SaveLoop(const QString& path) {
  qint64 n = 0;
  QFile existing(path);
  if (existing.open(QIODevice::ReadOnly)) {
    auto read = claProjectFile::Read(existing, false, path);
    if (read.project) n = read.project->Information.section(QLatin1Char(' '), 1).toLongLong();
  }
  auto project = MakeAutosaveSite(QString(), 512 * 1024);
  for (;;) {
    ++n;
    project->Information = QStringLiteral("save %1").arg(n);
    if (claProjectFile::Save(*project, path, false, false) != claProjectFile::SaveResult::Saved) return 3;
    Say("saved " + QByteArray::number(n));
  }
}

int WindowSaveLoop(const QString& path) {
  qint64 n = 0;
  QFile existing(path);
  if (existing.open(QIODevice::ReadOnly)) {
    auto read = claProjectFile::Read(existing, false, path);
    if (read.project) n = read.project->Information.section(QLatin1Char(' '), 1).toLongLong();
  }
  winDocument window;
  window.SetProject(MakeAutosaveSite(QString(), 512 * 1024));
  window.File = path;
  window.SuggestionName = QStringLiteral("site");
  // The file there is this run's own, left by the run before it.
  window.FileRecord = claFileIdentity::WithDigest(path);
  for (;;) {
    ++n;
    window.Project()->Information = QStringLiteral("save %1").arg(n);
    window.SetSaveChanged();
    if (!window.Save()) return 3;
    Say("saved " + QByteArray::number(n));
  }
}

int OpenSave(claApplication& app, const QString& path, const QString& marker) {
  // The questions are printed in the words of the data folder the test names.
  if (const QString data = qEnvironmentVariable("SOLVANTO_DATA_DIR"); !data.isEmpty())
    Multilingual::LoadLanguageFile(data + QStringLiteral("/Multilingual/01 en/strings.txt"));
  auto owned = std::make_unique<claTestUserInterface>();
  claTestUserInterface* ui = owned.get();
  ui->SetQuestionAnswer(true);
  app.SetUserInterface(std::move(owned));
  auto* window = new winDocument;
  auto job = claFileOpenThread::Open(path, false, window);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!job->IsFinished()) {
    if (std::chrono::steady_clock::now() > deadline) return 5;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  for (const QString& question : ui->Questions()) Say("asked " + question.section(u'\n', 0, 0).toUtf8());
  if (!window->Project()) {
    Say("not opened");
    return 0;
  }
  window->Project()->Information = marker;
  window->SetSaveChanged();
  const qsizetype asked = ui->Questions().size();
  const bool saved = window->Save();
  for (const QString& question : ui->Questions().mid(asked)) Say("asked " + question.section(u'\n', 0, 0).toUtf8());
  Say(saved ? "saved" : "not saved");
  window->Event_Close();
  delete window;
  return 0;
}

winDocument* OpenDocument(const QString& file, const QString& name, const QString& marker, int mediaBytes) {
  auto* window = new winDocument;
  window->SetProject(MakeAutosaveSite(marker, mediaBytes));
  window->File = file;
  window->SuggestionName = name;
  window->Event_Open();
  window->SetSaveChanged();
  return window;
}

int Autosave(const QString& prefs, const QString& file, bool stall) {
  claAutosave autosave(prefs);
  winDocument::SetAutosave(&autosave);
  // Large enough that the copy is written in several pieces.
  winDocument* saved = OpenDocument(file, QStringLiteral("My Site"), QStringLiteral("first"), 3 << 20);
  winDocument* draft = OpenDocument(QString(), QStringLiteral("Draft"), QStringLiteral("draft"), 0);
  for (winDocument* window : {saved, draft}) {
    window->timAutosave_Action();
    autosave.WaitForWriter();
    if (window->AutosaveContentChanged) return 4;
    Say("autosaved " + QByteArray::number(window->AutosaveId));
  }
  Say("ready");
  if (stall) {
    claAutosaveThread::PieceWritten = [](qint64) {
      Say("writing");
      WaitForTheKill();
    };
    saved->Project()->Information = QStringLiteral("second");
    saved->SetSaveChanged();
    saved->timAutosave_Action();
  }
  WaitForTheKill();
}
// A crash inside a library the job called, as fontconfig's under a cap on the address space.
[[noreturn]] void CrashInTheLibrary() {
  Say("crashing");
  std::abort();
}

int Job(claApplication& app, const QString& prefs, const QString& kind, const QString& target) {
  claAutosave autosave(prefs);
  winDocument::SetAutosave(&autosave);
  auto ui = std::make_unique<claTestUserInterface>();
  ui->SetSaveFileAnswer(target);
  app.SetUserInterface(std::move(ui));
  winDocument* window = OpenDocument(QString(), QStringLiteral("Site"), QStringLiteral("job"), 0);
  window->timAutosave_Action();
  autosave.WaitForWriter();
  if (window->AutosaveContentChanged) return 4;
  Say("autosaved " + QByteArray::number(window->AutosaveId));
  // The owner's work since that copy: a page the periodic copy has not taken yet.
  claProject& project = *window->Project();
  project.Page.push_back(std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project),
                                                   project.GetId(), 0, QStringLiteral("unsaved")));
  window->SetSaveChanged();
  // A build's worker holds the document from the moment it waits for the web text editor's
  // write-back: the crash comes there; the printer's dialog is where printing has it.
  window->QuitEdit.Set(true);
  std::thread([window] {
    // The job reaches its wait in well under a second; a helper whose job never does says so
    // and ends, rather than leave its test to time out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (window->QuitEdit.Waiting() == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        Say("the job never waited for the web text editor");
        std::_Exit(5);
      }
      QThread::msleep(1);
    }
    CrashInTheLibrary();
  }).detach();
  winDocument::PrintDialog = [](winDocument&, QPrinter&) -> bool { CrashInTheLibrary(); };
  if (kind == u"export")
    window->_ExportWebsite_Action();
  else if (kind == u"publish")
    window->_FilePublishWebsiteAs_Action();
  else if (kind == u"print")
    window->_FilePrint_Action();
  else if (kind == u"preview")
    window->_ViewPreviewInBrowser_Action();
  else if (kind == u"code")
    window->_ViewCode_Action();
  else
    return 2;
  app.exec();
  return 5;  // the job ended without the crash
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  claApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 3 && args[1] == QLatin1String("save-loop")) return SaveLoop(args[2]);
  if (args.size() == 3 && args[1] == QLatin1String("window-save-loop")) return WindowSaveLoop(args[2]);
  if (args.size() == 4 && args[1] == QLatin1String("open-save")) return OpenSave(app, args[2], args[3]);
  if (args.size() == 5 && args[1] == QLatin1String("autosave"))
    return Autosave(args[2], args[3] == QLatin1String("-") ? QString() : args[3], args[4] == QLatin1String("1"));
  if (args.size() == 5 && args[1] == QLatin1String("job")) return Job(app, args[2], args[3], args[4]);
  std::fprintf(stderr, "usage: save-loop <file> | window-save-loop <file> | open-save <file> <marker> | autosave <prefs> <file|-> <stall 0|1> | job <prefs> <kind> <target>\n");
  return 2;
}
