// Shared main of every test executable: the program's application object on the offscreen
// platform, with a user interface that records messages instead of showing boxes.
#include "claApplication.h"
#include "claBoxWarden.h"
#include "claHtmTextEdit.h"
#include "claSftpWorker.h"
#include "claTestHome.h"
#include "claTestUserInterface.h"
#include "claTestVerdict.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {
claTestUserInterface* gTestUi = nullptr;
claBoxWarden* gWarden = nullptr;
}

claTestUserInterface& TestUserInterface() { return *gTestUi; }
claBoxWarden& BoxWarden() { return *gWarden; }

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Tests that show the preview pane start the web engine, whose sandbox refuses the super-user
  // (CI runs as root). The program itself never turns the sandbox off.
  if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
  // The maker's services are never reached from a test: the program and every program a test starts
  // ask a loopback port where nothing answers, unless a test starts its own stand-in there.
  if (!qEnvironmentVariableIsSet("SOLVANTO_SERVICES_ADDRESS"))
    qputenv("SOLVANTO_SERVICES_ADDRESS", "https://127.0.0.1:9");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  claHtmTextEdit::RegisterScheme();
  // Each test process is its own user session: a start-up run here must not find the program of
  // another test process (or the user's own) and hand its files over. What the program keeps in
  // the user's folders (settings, designs and clips, the dates of a build's files) goes to folders
  // of the test process, and of every program it starts, instead of the user's.
  const claTestHome home;
  if (!home.IsValid()) return 1;
  claApplication app(argc, argv);
  auto ui = std::make_unique<claTestUserInterface>();
  gTestUi = ui.get();
  app.SetUserInterface(std::move(ui));
  app.SetDataFolder(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER)));
  // Tests install the media and text style dialogs they exercise themselves (or fakes); without
  // that, a dialog must not open modally in a test run.
  app.MediaDialogs.reset();
  app.FontUi.reset();
  // No box the program shows a test waits past its deadline on an answer nobody gives.
  claBoxWarden warden;
  gWarden = &warden;
  ::testing::InitGoogleTest(&argc, argv);
  const int status = claTestVerdict(RUN_ALL_TESTS());
  // As the program's main: an SFTP session let go at the end of a publish (an extra one still on
  // its way in, say) may still be saying goodbye on its thread when the process ends.
  claSftpWorker::EndReleased();
  return status;
}
