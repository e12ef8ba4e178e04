#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QWidget>
#include <functional>
#include <optional>

class QTimer;
class QUrl;
class QWebEngineView;

// The web-based page editor view (data/NewEditor): the program calls the page's functions with
// values and the page replies by asking for an address that carries the result.
//
// The window is not offered to the user, so the view makes its web view (and with it the web
// engine's processes) only when it is first shown. Arguments go to the page as JSON literals; a
// value of any other kind refuses the call. A call with a result does not wait: its answer comes
// to a callback, or an empty value when the page has not answered in time.
class claNewEditor : public QWidget {
  Q_OBJECT
 public:
  using Reply = std::function<void(const QVariant& result)>;
  // The reply address's marker.
  static const QString& ReplyMarker();
  static constexpr int kDefaultReplyWait = 5000;

  explicit claNewEditor(QWidget* parent = nullptr);
  ~claNewEditor() override;

  // The JSON literal of a value: integers, doubles, strings (quoted and escaped, U+2028 and U+2029
  // too) and nothing for any other kind.
  static std::optional<QString> ConvertToJsParam(const QVariant& value);
  // The script that calls `name` with the values; nothing when the name is no plain script name or a
  // value has no literal.
  static std::optional<QString> CallText(const QString& name, const QVariantList& arguments);
  // The result a reply address carries: after the first marker (not at the address's start), up to
  // the next one; percent-decoded as UTF-8; a number when it reads as one. Nothing for other addresses.
  static std::optional<QVariant> ReplyOf(const QString& url);
  // What an address the page asks for is to the view: a file of the editor's own folder, the reply
  // address of that folder, or anything else (refused).
  enum class Address { Page, Reply, Refused };
  static Address AddressKind(const QUrl& url, const QString& folder);
  // The editor page's folder (data/NewEditor).
  static QString Folder();

  // Runs zoomEditor(level) in the page (once it has loaded).
  void Zoom(qint64 level);
  // Runs name(arguments) in the page; false, and nothing run, when the call cannot be written.
  bool JsCall(const QString& name, const QVariantList& arguments = {});
  // Runs callFunctionFromCorvel(name, arguments); `reply` receives the page's answer, or an invalid
  // value after `waitMs`. A call made while another waits refuses (false) and sends nothing.
  bool JsCall(const QString& name, const QVariantList& arguments, Reply reply, int waitMs = kDefaultReplyWait);
  // A reply address the page asked for (the web view's navigation hands them here); an address outside
  // the editor's folder answers nothing and is logged.
  void TakeReply(const QString& url);
  QWebEngineView* WebView() const { return mView; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void MakeView();
  void Run(const QString& script);

  QWebEngineView* mView = nullptr;
  QTimer* mWait = nullptr;
  Reply mReply;
  QStringList mQueued;  // scripts asked for before the page had loaded
  bool mLoaded = false;
};
