#pragma once

#include <QTabWidget>

// A tab widget whose shown tab cannot change while it is disabled: a change then (a click, or
// code setting the index) is undone at once, and the owner hears of tab changes (Change) only
// while the panel is enabled.
class claTabPanel : public QTabWidget {
  Q_OBJECT
 public:
  explicit claTabPanel(QWidget* parent = nullptr);

  // The tab shown after the last change accepted while enabled; a disabled panel returns to it.
  int OldValue = 0;

  int Value() const { return currentIndex(); }
  void SetValue(int index) { setCurrentIndex(index); }

 Q_SIGNALS:
  // The shown tab changed while the panel was enabled; read Value.
  void Change();

 protected:
  virtual void Event_Change();

 private:
  int mShown = -1;
};
