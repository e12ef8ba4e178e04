#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class claWindowButtonMenu;

// A window's toolbar button: one icon tinted by state on a flat background with a one-pixel rule
// along the top. A plain button raises Action when released inside; a menu button (Type 1) opens
// its drop-down menu, which the owner fills at every opening, the moment it is pressed.
class claWindowButton : public QWidget {
  Q_OBJECT
 public:
  enum ButtonType : qint64 { PlainButton = 0, MenuButton = 1 };

  explicit claWindowButton(QWidget* parent = nullptr);
  ~claWindowButton() override;

  // A double-resolution template picture whose dark, opaque pixels are the ink.
  QImage Icon;
  qint64 Type = PlainButton;

  // Runs the button's opening once: at its first show, or earlier when the owner asks. Fails with
  // claNilObjectException when the add icon picture, which sizes the colour buffers, is missing.
  void EnsureOpen();
  bool IsOpen() const { return mOpen; }
  bool IsActive() const { return mActive; }

  // From a ConstructingMenu handler: the entry's tag is its number, 1 for the first since the menu
  // was rebuilt. Before the button opened there is no menu (claNilObjectException).
  virtual void AddMenuItem(const QString& caption);
  virtual void AddSeperator();
  virtual void CallAction();
  // Rebuilds the menu, gives it the button's enabled state and returns it (owned by the button,
  // valid until the next rebuild; see claWindowButtonMenu::AppendTo).
  virtual claWindowButtonMenu* GetMenu();
  virtual void CallMenuAction(qint64 tag);

  void SetHelpTag(const QString& text) { setToolTip(text); }
  QString HelpTag() const { return toolTip(); }

 Q_SIGNALS:
  void Action();
  void Open();
  void MenuAction(qint64 tag);
  void ConstructingMenu();

 protected:
  virtual void Event_Open();
  virtual bool Event_MouseDown(int x, int y);
  virtual void Event_MouseDrag(int x, int y);
  virtual void Event_MouseUp(int x, int y);
  virtual void Event_Paint(QPainter& g);
  // Pops the menu up below the button's lower-left corner; returns when it closed.
  virtual void PopUpMenu(claWindowButtonMenu* menu, const QPoint& screenPoint);

  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct ColourBuffer {
    QImage picture;  // the state colour where the stamped icon is dark
    QImage mask;     // the icon stamped over white
    QColor colour;   // fixed when the button opens
  };
  void ConstructMenu();
  void RequireMenu() const;
  bool Inside(int x, int y) const;
  static ColourBuffer MakeBuffer(const QSize& size, const QColor& colour);

  bool mOpen = false;
  bool mActive = false;
  bool mTracking = false;
  QPointer<claWindowButtonMenu> mMenu;
  qint64 mMenuItemCount = 0;
  ColourBuffer mIconBuffer;
  ColourBuffer mIconSelectedBuffer;
  ColourBuffer mIconDisabledBuffer;
};
