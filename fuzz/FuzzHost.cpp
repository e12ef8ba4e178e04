// The application object of the fuzz targets and the corpus maker: offscreen, and quiet, since
// every damaged input makes a reader tell the user why.
#include "FuzzEntries.h"

#include "Multilingual.h"
#include "claApplication.h"
#include "claUserInterface.h"

#include <QDir>

namespace {
class claQuietUserInterface : public claUserInterface {
 public:
  void ShowError(const QString&) override {}
  void ShowErrorMessage(const QString&, const QString&, const QString&, const QString&) override {}
  void Beep() override {}
  bool ShowQuestion(const QString&, const QString&, const QString&, const QString&) override { return false; }
};

void DropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}
}  // namespace

namespace claFuzz {
void StartHost(const QString& dataFolder) {
  static int argc = 1;
  static char name[] = "solvanto-fuzz";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(DropMessages);
  auto* app = new claApplication(argc, argv);  // lives as long as the process
  app->SetUserInterface(std::make_unique<claQuietUserInterface>());
  app->SetDataFolder(QDir(dataFolder));
  // No reader may wait on a window.
  app->MediaDialogs.reset();
  app->FontUi.reset();
  Multilingual::LoadLanguageFile(dataFolder + QStringLiteral("/Multilingual/01 en/strings.txt"));
}
}  // namespace claFuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  claFuzz::StartHost(QStringLiteral(SOLVANTO_DATA_FOLDER));
  return 0;
}
