// A program for the tests to kill with SIGKILL while it saves, so that they can see what a killed
// run leaves on disk. Everything it writes goes where the test tells it.
//
//   save-loop <file>             saves a site to <file> again and again; after each completed save
//                                prints "saved <n>"; n continues from the marker the file holds
//   autosave <prefs> <file> <stall>
//                                opens two documents (one with <file>, one never saved), changes
//                                both and writes their autosave copies; prints "autosaved <id>" for
//                                each, then "ready". With stall 1 it then changes the first again
//                                and stops in the middle of writing its copy ("writing").
// It then waits to be killed.
#include "AutosaveSite.h"
#include "claApplication.h"
#include "claAutosave.h"
#include "claAutosaveThread.h"
#include "claProjectFile.h"
#include "winDocument.h"

#include <QFile>
#include <QThread>
#include <cstdio>
#include <cstring>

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
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  claApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 3 && args[1] == QLatin1String("save-loop")) return SaveLoop(args[2]);
  if (args.size() == 5 && args[1] == QLatin1String("autosave"))
    return Autosave(args[2], args[3] == QLatin1String("-") ? QString() : args[3], args[4] == QLatin1String("1"));
  std::fprintf(stderr, "usage: save-loop <file> | autosave <prefs> <file|-> <stall 0|1>\n");
  return 2;
}
