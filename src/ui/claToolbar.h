#pragma once

#include <QPointer>
#include <QToolBar>

class QAction;

// The document window's toolbar: the view toggles Design, Code and Preview, a space, Publish and
// Visit, a flexible space, then Help, Manual, News and the maker's site. It reports a click with
// the item's name; the window decides what it does. Items are QActions named like that.
class claToolbar : public QToolBar {
  Q_OBJECT

 public:
  explicit claToolbar(QWidget* parent = nullptr);

  // The window's own view toggles, which its view changes push and release: every rebuild reuses
  // them, so the window's references stay valid. Without them the toolbar makes its own.
  void SetToggles(QAction* design, QAction* code, QAction* preview);
  // Rebuilds every item with fresh captions and icons; the first pushed toggle and whether Code is
  // enabled are kept (Code is disabled when there was none before).
  void RefreshTools();
  // The opening: the items are built, the toolbar shows, Design is pushed.
  void OpenToolbar();
  // The item of that name; none for a name the toolbar has not.
  QAction* Item(const QString& name) const;

 Q_SIGNALS:
  void Action(const QString& name);

 private:
  QPointer<QAction> mToggles[3];
};
