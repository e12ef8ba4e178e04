#include "claApplication.h"
#include "claStartUp.h"

int main(int argc, char** argv) {
  claApplication app(argc, argv);
  const int status = claStartUp::Run(app);
  if (status != 0) return status;
  return app.exec();
}
