#include "claErrorMessage.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claUserInterface.h"

namespace {


QString LocalText(const QString& key) {
  const claErrorMessage::TextSource& source = Host().ErrorTextSource;
  if (source) return source(key);
  // Before the language table is loaded (or for a key it lacks) the key itself is better than nothing.
  const QString text = Multilingual::GetString(key);
  return text.isEmpty() ? key : text;
}

}  // namespace

claErrorMessage::claErrorMessage(const QString& message, claUserInterface* ui)
    : mMessage(message), mUserInterface(ui) {
  Run();
}

void claErrorMessage::SetTextSource(TextSource source) { Host().ErrorTextSource = std::move(source); }

void claErrorMessage::Event_RunInMainThread() {
  claUserInterface& ui = mUserInterface ? *mUserInterface : Host().UserInterface();
  ui.Beep();
  ui.ShowErrorMessage(QStringLiteral("Solvanto"), LocalText(QStringLiteral("AppErrorMessage")), mMessage,
                      LocalText(QStringLiteral("ButtonOK")));
}
