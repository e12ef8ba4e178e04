#pragma once

#include "claTextEdit.h"

#include <QByteArray>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class QWebEngineProfile;
class QWebEngineView;
class QWebChannel;
class claHtmTextEdit;

// The object the editor page reaches over the web channel. It lives in a script world of its own
// (the page's content cannot reach it), and answers only while the view shows its own page.
class claHtmTextEditChannel : public QObject {
  Q_OBJECT
 public:
  explicit claHtmTextEditChannel(claHtmTextEdit* view);

  // A message of the page: one of its six commands and the payload, as two values.
  Q_INVOKABLE void send(const QString& command, const QString& payload);
  // The page's script has connected to the channel and waits for its calls.
  Q_INVOKABLE void pageReady();

 Q_SIGNALS:
  // Runs one of the page's functions with the arguments, handed over as values.
  void call(const QString& function, const QJsonArray& arguments);

 private:
  claHtmTextEdit* mView;
};

// The in-place rich text editor of the document window: a web view laid over the text item being
// edited, showing the editor page (data/textEdit) with the item's text. The page edits; the view
// hands it the text, a picture of the canvas behind the item and the project's styles, and takes
// back the edited text in the run format.
//
// The view covers only the part of the item that the canvas shows: a text thousands of pixels tall
// would otherwise have the engine paint, and the window copy, all of it on every change. The page
// lays the text out at the item's full size and scrolls to the shown part; when the engine scrolls
// the page itself (to bring the caret into view), the canvas is scrolled to follow.
//
// The page is served by a scheme of our own from memory and the data folder, in an off-the-record
// profile; it may not navigate anywhere else. Its script and the channel run in the application's
// script world, and the page forbids every script of its own, so pasted markup runs nothing.
// The web engine starts its processes when the first text is edited, not with the window.
class claHtmTextEdit : public QWidget, public claTextEdit {
  Q_OBJECT
 public:
  // The editor page's scheme, which the web engine must know before the application object exists.
  static void RegisterScheme();
  static const char* Scheme();
  // The address of the editor page.
  static QUrl PageUrl();
  // The largest side of the background picture, in pixels; the content's height is kept within the
  // edited item's own limit (claPageItem::MaxContentHeight), which never exceeds it.
  static constexpr qint64 kMaxHeight = 32000;

  explicit claHtmTextEdit(QWidget* canvas);
  ~claHtmTextEdit() override;

  // --- claTextEdit.
  void Initalize(claStyledText& text, claItemText& item) override;
  void CallGetHtml(bool quit) override;
  void SetFocus() override;
  void Empty() override;
  // Runs a program's fixed script text in the editor's script world; never text from a document.
  void ExecuteJavaScript(const QString& script) override;
  void UpdateSelFont(const QStringList& changed) override;
  bool Visible() const override { return isVisible(); }
  // The item's content box on the canvas, which the view need not cover whole.
  int Left() const override { return mItemRect.x(); }
  int Top() const override { return mItemRect.y(); }
  void SetLeft(int left) override;
  void SetTop(int top) override;
  claDynamicVariables& Sel() override { return *mSel; }
  claFont& SelFont() override { return *mSelFont; }
  claLink& SelLink() override { return *mSelLink; }

  // Renders the part of the canvas behind the view that the window shows and hands the picture to
  // the page with the place in the view where it goes.
  void UpdateBackground();
  // Inserts the clipboard's plain text at the page's selection, in the selection's format.
  void PasteAndMatchStyle();
  // The Edit menu's commands while the view has the focus: the clipboard ones and Select All are
  // the page's own, Paste and Match Style inserts plain text, Deselect All only beeps. False for a
  // command the view does not take.
  bool RunEditCommand(const QString& name);
  static const QStringList& EditCommands();
  // One message of the page. Dropped, and logged, unless the view shows its own page.
  void HandleMessage(const QString& command, const QString& payload);
  bool IsEmpty() const { return mIsEmpty; }
  bool QuitEdit() const { return mQuitEdit; }
  // The web view, once the first edit made it; null before and without the web engine.
  QWebEngineView* WebView() const { return mView; }
  // The edited item's content box on the canvas, as tall as its text; the view covers the part of it
  // inside the canvas, and the page is scrolled by ClipOffset to show that part.
  QRect ItemRect() const { return mItemRect; }
  QPoint ClipOffset() const { return mClipOffset; }
  // Scrolls the canvas by (dx, dy) pixels and answers how far it went; set by the window. Without it
  // the canvas stays and the page goes back to the shown part.
  std::function<QPoint(int dx, int dy)> ScrollCanvasBy;
  // Calls a function of the page with values (for the view's own steps and tests).
  void CallPage(const QString& function, const QJsonArray& arguments = {});

  // What the scheme serves: the filled editor page and the background picture.
  QByteArray PageBytes() const { return mPageBytes; }
  QByteArray BackgroundBytes() const { return mBackgroundPng; }

 Q_SIGNALS:
  // The page shows the item's text (its first height after setHtml).
  void TextShown();
  // The page's text arrived, in the run format (escapes undone), before the item took it.
  void TextArrived(const QString& runs);
  // A message was handled or dropped; for tests and logs.
  void MessageHandled(const QString& command, bool accepted);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class claHtmTextEditChannel;
  void MakeView();
  void PageReady();
  bool ShowsOwnPage() const;
  // The part of the canvas that shows the page: all of it but the rulers.
  QRect Viewport() const;
  // Lays the view over the part of the item inside the canvas and has the page show that part.
  void Reclip();
  // Hands the page the item's size and the shown part's offset, unless it has them (or `always`).
  void SendClip(bool always = false);
  // The page scrolled itself to `to`: the canvas follows as far as it can.
  void FollowPageScroll(QPoint to);

  QWebEngineProfile* mProfile = nullptr;
  QWebEngineView* mView = nullptr;
  QWebChannel* mChannel = nullptr;
  claHtmTextEditChannel* mBridge = nullptr;

  QRect mItemRect;
  QPoint mClipOffset;
  QJsonArray mSentClip;  // the last setClip arguments the page was handed since its load

  claStyledText* mStyledText = nullptr;
  claItemText* mItemText = nullptr;
  std::unique_ptr<claDynamicVariables> mSel;
  std::unique_ptr<claFont> mSelFont;
  std::unique_ptr<claLink> mSelLink;
  QByteArray mPageBytes;
  QByteArray mBackgroundPng;
  quint64 mBackgroundSerial = 0;
  bool mQuitEdit = false;
  bool mIsEmpty = false;
  bool mAwaitShown = false;
  bool mPageReady = false;  // the page's script has answered since its last load
};
