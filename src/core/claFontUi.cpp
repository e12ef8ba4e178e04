/*
 * Hands out the one set of text style services that the host holds.
 */
#include "claFontUi.h"

#include "claException.h"
#include "claHost.h"

claFontUi::~claFontUi() = default;

claFontUi& claFontUi::Current() {
  claFontUi* ui = Host().FontUi.get();
  if (!ui) throw claNilObjectException(QStringLiteral("No user interface for text styles is installed."));
  return *ui;
}

bool claFontUi::IsInstalled() { return Host().FontUi != nullptr; }

std::shared_ptr<claFontUi> claFontUi::Install(std::shared_ptr<claFontUi> ui) {
  // After the swap the parameter holds the previous services; passing null uninstalls.
  std::swap(Host().FontUi, ui);
  return ui;
}
