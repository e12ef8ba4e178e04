// Shared main of the test executables of the layers below the windows: a GUI application object
// on the offscreen platform (pictures and fonts need one, widgets do not), and the default host
// with a user interface that records messages instead of showing boxes.
#include "claHost.h"
#include "claTestHome.h"
#include "claTestUserInterface.h"
#include "claTestVerdict.h"
#ifdef SOLVANTO_TESTMAIN_PUBLISH
#include "claSftpWorker.h"
#endif

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {
claTestUserInterface* gTestUi = nullptr;
}

claTestUserInterface& TestUserInterface() { return *gTestUi; }

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // What the program keeps in the user's folders (settings, designs and clips, the dates of a
  // build's files) goes to folders of the test process, and of every program it starts, instead
  // of the user's.
  const claTestHome home;
  if (!home.IsValid()) return 1;
  QGuiApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Solvanto"));
  app.setApplicationVersion(QStringLiteral(SOLVANTO_VERSION_TEXT));
  auto ui = std::make_unique<claTestUserInterface>();
  gTestUi = ui.get();
  Host().SetUserInterface(std::move(ui));
  Host().SetDataFolder(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER)));
  ::testing::InitGoogleTest(&argc, argv);
  const int status = claTestVerdict(RUN_ALL_TESTS());
#ifdef SOLVANTO_TESTMAIN_PUBLISH
  // As the program's main: an SFTP session let go at the end of a publish (an extra one still on
  // its way in, say) may still be saying goodbye on its thread when the process ends.
  claSftpWorker::EndReleased();
#endif
  return status;
}
