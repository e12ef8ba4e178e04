#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

// A contextual menu described as data: the model says which entries it offers and what choosing
// one does; the canvas shows them as a menu. So the model builds menus without a widget.
class claContextMenu {
 public:
  struct Entry {
    QString name;     // the entry's object name, for tests and scripts
    QString caption;  // empty for a separator
    std::function<void()> action;
    bool separator = false;
    bool enabled = true;
    // The entry is the menu bar's item of this name itself (with its sub-menu), so both run the
    // same command and show one enabled state.
    bool menuItem = false;
  };

  void AddEntry(const QString& name, const QString& caption, std::function<void()> action, bool enabled = true) {
    mEntries.push_back(Entry{name, caption, std::move(action), false, enabled});
  }
  void AddMenuItem(const QString& name, bool enabled) {
    mEntries.push_back(Entry{name, QString(), {}, false, enabled, true});
  }
  void AddSeparator() { mEntries.push_back(Entry{QString(), QString(), {}, true, true}); }

  const std::vector<Entry>& Entries() const { return mEntries; }
  bool IsEmpty() const { return mEntries.empty(); }

  // What the builder knows of the element under the pointer (a gallery picture, a form element),
  // for the clipboard and duplicate commands chosen from this menu. It lives as long as the menu.
  void SetClickData(const QVariant& data) { mClickData = data; }
  const QVariant& ClickData() const { return mClickData; }

 private:
  std::vector<Entry> mEntries;
  QVariant mClickData;
};
