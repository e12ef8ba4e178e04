#include "claApplication.h"
#include "claHtmTextEdit.h"
#include "claStartUp.h"

int main(int argc, char** argv) {
  // The preview pane's web engine shares the widgets' graphics contexts; it must be told so before
  // the application object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The text editor's page comes from a scheme of ours, which the web engine must know this early.
  claHtmTextEdit::RegisterScheme();
  claApplication app(argc, argv);
  const int status = claStartUp::Run(app);
  if (status == claStartUp::kHandedOver) return 0;
  if (status != 0) return status;
  return app.exec();
}
