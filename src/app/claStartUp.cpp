#include "claStartUp.h"

#include "claApplication.h"

#include <QMainWindow>
#include <cstdio>

namespace claStartUp {
int Run(claApplication& app) {
  if (!app.FindDataFolder()) {
    std::fprintf(stderr, "Solvanto cannot find its data folder beside the program.\n");
    return 2;
  }
  auto* window = new QMainWindow;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->resize(1024, 700);
  window->show();
  return 0;
}
}  // namespace claStartUp
