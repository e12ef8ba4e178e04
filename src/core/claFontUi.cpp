#include "claFontUi.h"

#include "claException.h"

namespace {
// Installed once at start-up on the main thread, and used only there.
std::unique_ptr<claFontUi> gUi;
}  // namespace

claFontUi::~claFontUi() = default;

claFontUi& claFontUi::Current() {
  if (!gUi) throw claNilObjectException(QStringLiteral("No user interface for text styles is installed."));
  return *gUi;
}

bool claFontUi::IsInstalled() { return gUi != nullptr; }

std::unique_ptr<claFontUi> claFontUi::Install(std::unique_ptr<claFontUi> ui) {
  std::swap(gUi, ui);
  return ui;
}
