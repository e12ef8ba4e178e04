/*
 * Keeps the one dialogs implementation in the host object, where Install replaces the previous one
 * and Instance hands it out by reference.
 */
#include "claMediaDialogs.h"

#include "claException.h"
#include "claHost.h"

claMediaDialogs& claMediaDialogs::Instance() {
  claMediaDialogs* dialogs = Host().MediaDialogs.get();
  if (!dialogs) throw claNilObjectException(QStringLiteral("The media dialogs are not available."));
  return *dialogs;
}

void claMediaDialogs::Install(std::unique_ptr<claMediaDialogs> dialogs) { Host().MediaDialogs = std::move(dialogs); }
