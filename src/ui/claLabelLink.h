#pragma once

#include <QLabel>
#include <functional>

class QUrl;

// A label that acts like a link in a web page: pointing-hand cursor, colour on hover and while
// pressed, and a click opens its Url (or, when that is empty, its text) with the desktop's
// default program. Only web and mail addresses (http, https, mailto) are opened: the text may
// come from a server, and other schemes (file:, javascript:, custom handlers) would let it start
// local programs.
class claLabelLink : public QLabel {
  Q_OBJECT
 public:
  explicit claLabelLink(QWidget* parent = nullptr);
  explicit claLabelLink(const QString& text, QWidget* parent = nullptr);

  // The address opened on a click; empty: the label's text is opened.
  QString Url;

  // The owner's handler of Action; answers true when it dealt with the click itself.
  using ActionHandler = std::function<bool()>;
  void SetActionHandler(ActionHandler handler);

  // Performs a click: raises Action; unless that answers true, opens Url or the text.
  virtual void Push();

  // The address `text` stands for, or an invalid QUrl when it is none that may be opened.
  // An address without scheme ("www.example.com") is taken as http.
  static QUrl OpenableAddress(const QString& text);

  // What opens an address; QDesktopServices by default, replaced by tests. Answers success.
  using UrlOpener = std::function<bool(const QUrl&)>;
  static void SetUrlOpener(UrlOpener opener);

  static constexpr QRgb kColorHover = 0x54B0FF;
  static constexpr QRgb kColorNormal = 0x0000FF;
  static constexpr QRgb kColorPressed = 0xFF0000;

 Q_SIGNALS:
  // At the first show, before the cursor is set: the owner sets Url and the text here or earlier.
  void Open();

 protected:
  virtual bool Event_Action();

  void showEvent(QShowEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetTextColor(QRgb rgb);
  bool IsInside(const QPointF& point) const;

  ActionHandler mActionHandler;
  bool mOpened = false;
  bool mPressed = false;
};
