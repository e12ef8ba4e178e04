/*
 * Keeps an editable font box and its warning icon in step: each edit runs through TextChanged,
 * which stores the text, signals the holder and then shows or hides the icon. Fill swaps the list
 * without touching the typed text or sending signals.
 */
#include "claFontCombobox.h"

#include "claFontList.h"
#include "claFontMissingWarning.h"
#include "claHost.h"

#include <QCompleter>

namespace {
// Unlocks when the handling ends, also by an exception from the holder's handler.
class LockGuard {
 public:
  explicit LockGuard(bool& locked) : mLocked(locked) { mLocked = true; }
  ~LockGuard() { mLocked = false; }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  bool& mLocked;
};
}  // namespace

claFontCombobox::claFontCombobox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  if (completer()) {
    completer()->setCompletionMode(QCompleter::InlineCompletion);
    completer()->setCaseSensitivity(Qt::CaseInsensitive);
  }
  connect(this, &QComboBox::editTextChanged, this, [this](const QString& text) { TextChanged(text); });
}

void claFontCombobox::Fill(const QStringList& embedded) {
  const QString text = currentText();
  // Clearing and refilling would otherwise send passing texts through TextChanged and overwrite
  // OldText.
  const QSignalBlocker quiet(this);
  clear();
  addItems(embedded);
  if (!embedded.isEmpty()) insertSeparator(count());
  addItems(claFontList::Current()->DisplayNames());
  setCurrentIndex(-1);
  setEditText(text);
}

bool claFontCombobox::IsAvailable(const QString& family) {
  if (claFontList::Current()->FontPsName(family)) return true;
  return claFontList::ActivatedFont(family).has_value();
}

void claFontCombobox::TextChanged(const QString& text) {
  if (text == QLatin1String("-")) {
    setEditText(OldText);
    Host().Beep();
    return;
  }
  OldText = text;
  // OldText is already updated here, so a change made by the handler is kept though not signalled
  // again.
  if (mLocked) return;
  LockGuard lock(mLocked);
  Q_EMIT FontTextChanged(text);
  if (!Warning) return;
  // Reads the box afresh, because the handler may have replaced `text`.
  const bool available = IsAvailable(currentText());
  if (available == Warning->isHidden()) return;
  Warning->setVisible(!available);
}
