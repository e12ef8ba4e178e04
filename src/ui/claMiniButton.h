#pragma once

#include <QImage>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class claMiniButtonMenu;

// The small square button under lists and beside fields (22 x 22 in every layout): a push button,
// a toggle button or a menu button whose drop-down menu the owner fills at every opening. It draws
// itself from three background pictures, an optional icon, caption and menu marker.
class claMiniButton : public QWidget {
  Q_OBJECT
 public:
  enum ButtonType : qint64 { PushButton = 0, ToggleButton = 1, MenuButton = 2 };

  explicit claMiniButton(QWidget* parent = nullptr);
  ~claMiniButton() override;

  // A push button of the row under a list: an icon from the control pictures, a help tag, and no
  // keyboard focus, so that the list keeps it while the user adds and removes entries.
  static claMiniButton* CreateListButton(QWidget* parent, const QString& name, const QString& iconName,
                                         const QString& helpTag);

  QImage Icon;
  bool Value = false;
  qint64 Type = PushButton;
  QString Caption;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;

  // Runs the button's opening once: at its first show, or earlier when the owner asks.
  void EnsureOpen();
  bool IsOpen() const { return mOpen; }
  bool IsActive() const { return mActive; }

  // Building the menu, from a ConstructingMenu handler. A missing tag (an invalid QVariant) gives
  // the entry its running number: 1 for the first entry added since the menu was rebuilt.
  virtual void AddMenuItem(const QString& caption, bool enabled = true, const QVariant& tag = QVariant());
  virtual void AddSeperator();
  virtual void CallAction();
  // Rebuilds the menu, gives it the button's enabled state and returns it (owned by the button,
  // valid until the next rebuild; see claMiniButtonMenu::AppendTo to offer it in another menu).
  virtual claMiniButtonMenu* GetMenu();
  virtual void CallMenuAction(const QVariant& tag);
  // Entries of the current menu, separators included.
  virtual qint64 GetMenuLength() const;
  virtual void MenuItemEnabled(qint64 tag, bool enabled);

  void SetHelpTag(const QString& text) { setToolTip(text); }
  QString HelpTag() const { return toolTip(); }

 Q_SIGNALS:
  void Action();
  void Open();
  void MenuAction(const QVariant& tag);
  void ConstructingMenu();

 protected:
  virtual void Event_Open();
  virtual bool Event_MouseDown(int x, int y);
  virtual void Event_MouseDrag(int x, int y);
  virtual void Event_MouseUp(int x, int y);
  virtual void Event_Paint(QPainter& g);
  // Pops the menu up below the button's lower-left corner; returns when it closed.
  virtual void PopUpMenu(claMiniButtonMenu* menu, const QPoint& screenPoint);

  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void ConstructMenu();
  void RequireMenu() const;
  bool Inside(int x, int y) const;
  void DrawDisabledIcon(QPainter& g);

  bool mOpen = false;
  bool mActive = false;
  bool mTracking = false;  // a press was accepted, so its drags and release belong to the button
  QPointer<claMiniButtonMenu> mMenu;
  qint64 mMenuItemCount = 0;
  QImage mIconBuffer;  // the disabled icon's grey silhouette, at twice the button's size
  QImage mIconMask;    // the icon stamped over white; dark pixels make the silhouette opaque
};
