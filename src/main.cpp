#include "claApplication.h"
#include "claCommandLine.h"
#include "claDisplayWatch.h"
#include "claHtmTextEdit.h"
#include "claSftpWorker.h"
#include "claSignalStop.h"
#include "claStartUp.h"
#include "claThreadBudget.h"

#include <csignal>
#include <memory>

namespace {

int RunProgram(int argc, char** argv) {
  // Building or publishing from a script needs no window, nor the display a window needs.
  const claCommandLine::Request request = claCommandLine::Parse(claCommandLine::Arguments(argc, argv));
  if (request.mode != claCommandLine::Request::Mode::Window)
    return claThreadBudget::OnProgramStack([&] { return claCommandLine::Run(argc, argv, request); });
  // The preview pane's web engine shares the widgets' graphics contexts; it must be told so before
  // the application object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The text editor's page comes from a scheme of ours, which the web engine must know this early.
  claHtmTextEdit::RegisterScheme();
  // Without a display the application object cannot be made: one line and status 1, not an abort.
  auto watch = std::make_unique<claDisplayWatch>();
  claApplication app(argc, argv);
  watch.reset();
  const int status = claStartUp::Run(app);
  if (status == claStartUp::kHandedOver) return 0;
  if (status != 0) return status;
  // A logout or a shutdown ends the program through these: as a quit nobody answers.
  const claSignalStop sessionEnd({SIGTERM, SIGHUP}, [&app](int) { app.EndSession(); });
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread: each gets a stack of its own size, whatever the stack limit.
  claThreadBudget::SettleThreadStacks();
  const int status = RunProgram(argc, argv);
  // An SFTP session let go at the end of a publish may still be saying goodbye on its thread.
  claSftpWorker::EndReleased();
  return status;
}
