/*
 * Beeps and shows an error message whose heading and button texts come from a replaceable source
 * shared by all instances, while the message itself is passed on untranslated.
 */
#include "claErrorMessage.h"

#include "claApplication.h"
#include "claUserInterface.h"

namespace {

claErrorMessage::TextSource& TextSourceSlot() {
  // Constructed on first call, so setting a source during static initialization works too.
  static claErrorMessage::TextSource source;
  return source;
}

QString LocalText(const QString& key) {
  const claErrorMessage::TextSource& source = TextSourceSlot();
  // With no source set, the key itself is the text, such as "ButtonOK".
  return source ? source(key) : key;
}

}  // namespace

claErrorMessage::claErrorMessage(const QString& message, claUserInterface* ui)
    : mMessage(message), mUserInterface(ui) {
  Run();
}

void claErrorMessage::SetTextSource(TextSource source) { TextSourceSlot() = std::move(source); }

void claErrorMessage::Event_RunInMainThread() {
  claUserInterface& ui = mUserInterface ? *mUserInterface : App().UserInterface();
  ui.Beep();
  ui.ShowErrorMessage(QStringLiteral("Solvanto"), LocalText(QStringLiteral("AppErrorMessage")), mMessage,
                      LocalText(QStringLiteral("ButtonOK")));
}
