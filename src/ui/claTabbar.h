#pragma once

#include <QImage>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <vector>

// One tab of a claTabbar. `Button` is empty (no button) or three pictures: normal, under the
// pointer, pressed; tabs may share one array.
struct claTabbarTab {
  QString Caption;
  QVariant Tag;
  int Type = 0;  // 0 flexible: shares the free width; 1 fixed, 130 wide
  int DrawLeft = 0;  // as the last paint that drew the tab placed it
  QImage Icon;
  std::shared_ptr<const std::vector<QImage>> Button;
  int ButtonLeft = 0;  // as the last paint that showed the button placed it
};

// A custom-drawn row of tabs. The owner supplies the tabs in ResetTabs, which RefreshTabs raises
// after emptying the list; tabs that do not fit the width are cut off behind a "..." marker, and a
// release over a tab (but the first) is reported through Action.
class claTabbar : public QWidget {
  Q_OBJECT

 public:
  explicit claTabbar(QWidget* parent = nullptr);

  std::vector<claTabbarTab> Tab;
  int Selected = 0;  // drawn highlighted; 2 once the strip has opened

  void AddTab(const QString& caption, int type, const QVariant& tag, const QImage& icon,
              std::shared_ptr<const std::vector<QImage>> buttons);
  void RefreshTabs();
  // Sets the opening state and raises Open, once; showing the strip does it, tests may call it.
  void OpenStrip();

  // What the pointer is over: a tab index, −10 for the overflow marker, −1 for nothing.
  int Pressed() const { return mPressed; }
  int Hover() const { return mHover; }
  bool ButtonHover() const { return mButtonHover; }
  bool HasMore() const { return mHasMore; }
  int LastDrawn() const { return mLastDrawn; }
  int GetTabFromPosition(int x, int y, bool& onButton) const;

 Q_SIGNALS:
  void Open();
  void ResetTabs();
  void Action(const claTabbarTab& tab);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int mPressed = 0;
  int mHover = 0;
  bool mButtonHover = false;
  bool mHasMore = false;
  int mLastDrawn = 0;
  bool mOpened = false;
};
