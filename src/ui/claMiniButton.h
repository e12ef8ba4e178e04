#pragma once

#include "claCanvasButton.h"

// The look of the small square button under lists and beside fields (22 x 22 in every layout): a
// push button, a toggle button whose Value flips at each release before Action, or a menu button.
// It draws itself from three background pictures, an optional icon, caption and menu marker.
class claMiniButton : public claCanvasButton {
  Q_OBJECT
 public:
  enum ButtonType : qint64 { PushButton = 0, ToggleButton = 1, MenuButton = 2 };

  explicit claMiniButton(QWidget* parent = nullptr);
  ~claMiniButton() override;

  // A push button of the row under a list: an icon from the control pictures, a help tag, and no
  // keyboard focus, so that the list keeps it while the user adds and removes entries.
  static claMiniButton* CreateListButton(QWidget* parent, const QString& name, const QString& iconName,
                                         const QString& helpTag);

  bool Value = false;
  QString Caption;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;

 protected:
  bool IsMenuButton() const override { return Type == MenuButton; }
  // An empty menu and the disabled icon's buffers, then Open.
  void Event_Open() override;
  void Event_MouseUp(int x, int y) override;
  void Event_Paint(QPainter& g) override;

 private:
  void DrawDisabledIcon(QPainter& g);

  QImage mIconBuffer;  // the disabled icon's grey silhouette, at twice the button's size
  QImage mIconMask;    // the icon stamped over white; dark pixels make the silhouette opaque
};
