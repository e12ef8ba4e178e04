#pragma once

#include <QImage>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class claCanvasButtonMenu;

// What the small self-drawn buttons share whatever they look like: one opening (at the first show,
// or earlier when the owner asks), a pressed look while a press is held with the pointer inside,
// Action on a release inside, and a drop-down menu that the owner fills at every opening, which a
// menu button opens the moment it is pressed. A look is a subclass (claMiniButton,
// claWindowButton): it sets the size, numbers the types, prepares what it draws with when the
// button opens, and paints.
class claCanvasButton : public QWidget {
  Q_OBJECT
 public:
  ~claCanvasButton() override;

  QImage Icon;
  // One of the look's button types; what a press does follows from IsMenuButton.
  qint64 Type = 0;

  // Runs the button's opening once: at its first show, or earlier when the owner asks.
  void EnsureOpen();
  bool IsOpen() const { return mOpen; }
  bool IsActive() const { return mActive; }

  // Building the menu, from a ConstructingMenu handler. A missing tag (an invalid QVariant) gives
  // the entry its running number: 1 for the first entry added since the menu was rebuilt. Before
  // the button opened there is no menu (claNilObjectException).
  virtual void AddMenuItem(const QString& caption, bool enabled = true, const QVariant& tag = QVariant());
  virtual void AddSeperator();
  virtual void CallAction();
  // Rebuilds the menu, gives it the button's enabled state and returns it (owned by the button,
  // valid until the next rebuild; see claCanvasButtonMenu::AppendTo to offer it in another menu).
  virtual claCanvasButtonMenu* GetMenu();
  virtual void CallMenuAction(const QVariant& tag);
  // Entries of the current menu, separators included.
  virtual qint64 GetMenuLength() const;
  virtual void MenuItemEnabled(qint64 tag, bool enabled);

  void SetHelpTag(const QString& text) { setToolTip(text); }
  QString HelpTag() const { return toolTip(); }

 Q_SIGNALS:
  void Action();
  void Open();
  // A disabled button raises none of its events.
  void MenuAction(const QVariant& tag);
  void ConstructingMenu();

 protected:
  // The owner may not add a contextual menu; the look sets the size.
  explicit claCanvasButton(QWidget* parent);

  // Whether the look's current Type opens the menu on a press instead of raising Action.
  virtual bool IsMenuButton() const = 0;
  // Raises Open; a look prepares its drawing around it.
  virtual void Event_Open();
  virtual bool Event_MouseDown(int x, int y);
  virtual void Event_MouseDrag(int x, int y);
  virtual void Event_MouseUp(int x, int y);
  virtual void Event_Paint(QPainter& g) = 0;
  // Pops the menu up below the button's lower-left corner; returns when it closed.
  virtual void PopUpMenu(claCanvasButtonMenu* menu, const QPoint& screenPoint);

  // A new, empty menu replaces the current one.
  void StartMenu();
  // StartMenu, then ConstructingMenu for the owner to add the entries; titled with the help tag.
  void ConstructMenu();

  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void RequireMenu() const;
  // Column 0 and row 0 count as outside, column W and row H as inside.
  bool Inside(int x, int y) const;

  bool mOpen = false;
  bool mActive = false;
  bool mTracking = false;  // a press was accepted, so its drags and release belong to the button
  QPointer<claCanvasButtonMenu> mMenu;
  qint64 mMenuItemCount = 0;
};
