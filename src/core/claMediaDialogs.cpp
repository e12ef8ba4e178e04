#include "claMediaDialogs.h"

#include "claException.h"

namespace {
std::unique_ptr<claMediaDialogs>& Installed() {
  static std::unique_ptr<claMediaDialogs> dialogs;
  return dialogs;
}
}  // namespace

claMediaDialogs& claMediaDialogs::Instance() {
  if (!Installed()) throw claNilObjectException(QStringLiteral("The media dialogs are not available."));
  return *Installed();
}

void claMediaDialogs::Install(std::unique_ptr<claMediaDialogs> dialogs) { Installed() = std::move(dialogs); }
