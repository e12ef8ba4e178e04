#include "claNewEditor.h"

#include "claHost.h"
#include "claWebEngineRoom.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#ifdef SOLVANTO_WEBENGINE
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#endif

namespace {
Q_LOGGING_CATEGORY(lcNewEditor, "solvanto.neweditor")

#ifdef SOLVANTO_WEBENGINE
// Takes the page's reply addresses apart instead of loading them; the editor page stays.
class NewEditorPage : public QWebEnginePage {
 public:
  NewEditorPage(QWebEngineProfile* profile, claNewEditor* view, QObject* parent)
      : QWebEnginePage(profile, parent), mView(view) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    switch (claNewEditor::AddressKind(url, claNewEditor::Folder())) {
      case claNewEditor::Address::Page:
        return true;
      case claNewEditor::Address::Reply:
        mView->TakeReply(url.toString(QUrl::FullyEncoded));
        return false;
      case claNewEditor::Address::Refused:
        break;
    }
    // Only the editor's own page may reach the bridge: the view stays on it.
    qCWarning(lcNewEditor) << "Refused to leave the editor page for" << url.toDisplayString(QUrl::RemoveQuery).left(200);
    return false;
  }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

 private:
  claNewEditor* mView;
};
#endif
}  // namespace

const QString& claNewEditor::ReplyMarker() {
  static const QString marker = QStringLiteral("corvelRes.html?res=");
  return marker;
}

claNewEditor::claNewEditor(QWidget* parent) : QWidget(parent), mWait(new QTimer(this)) {
  mWait->setSingleShot(true);
  connect(mWait, &QTimer::timeout, this, [this] {
    qCWarning(lcNewEditor) << "The editor page did not answer in time.";
    Reply reply = std::move(mReply);
    mReply = nullptr;
    if (reply) reply(QVariant());
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

claNewEditor::~claNewEditor() {
#ifdef SOLVANTO_WEBENGINE
  // The page must go before its profile, which is a child of this view too.
  delete mView;
  mView = nullptr;
#endif
}

std::optional<QString> claNewEditor::ConvertToJsParam(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return value.toString();
    case QMetaType::Double: {
      const double d = value.toDouble();
      if (!std::isfinite(d)) return std::nullopt;
      return QString::number(d, 'g', 17);
    }
    case QMetaType::QString: {
      // A JSON string is a valid script literal once the two line separators are escaped too.
      QString text = QString::fromUtf8(QJsonDocument(QJsonArray{value.toString()}).toJson(QJsonDocument::Compact));
      text = text.mid(1, text.size() - 2);
      text.replace(QChar(0x2028), QStringLiteral("\\u2028")).replace(QChar(0x2029), QStringLiteral("\\u2029"));
      return text;
    }
    default:
      return std::nullopt;
  }
}

std::optional<QString> claNewEditor::CallText(const QString& name, const QVariantList& arguments) {
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
  if (!identifier.match(name).hasMatch()) return std::nullopt;
  QStringList texts;
  for (const QVariant& v : arguments) {
    const std::optional<QString> t = ConvertToJsParam(v);
    if (!t) return std::nullopt;
    texts << *t;
  }
  return name + u'(' + texts.join(QStringLiteral(", ")) + QStringLiteral(");");
}

std::optional<QVariant> claNewEditor::ReplyOf(const QString& url) {
  const QString& marker = ReplyMarker();
  const qsizetype at = url.indexOf(marker);
  if (at <= 0) return std::nullopt;
  const qsizetype start = at + marker.size();
  const qsizetype next = url.indexOf(marker, start);
  const QString encoded = next < 0 ? url.mid(start) : url.mid(start, next - start);
  const QString text = QUrl::fromPercentEncoding(encoded.toUtf8());
  bool number = false;
  const double d = text.trimmed().toDouble(&number);
  if (number && !text.trimmed().isEmpty()) return QVariant(d);
  return QVariant(text);
}

QString claNewEditor::Folder() { return Host().DataFolder().filePath(QStringLiteral("NewEditor")); }

claNewEditor::Address claNewEditor::AddressKind(const QUrl& url, const QString& folder) {
  if (!url.isLocalFile() || folder.isEmpty()) return Address::Refused;
  // Compared as cleaned absolute paths, so "NewEditor/../x" or a folder named "NewEditorX" is outside.
  const QString root = QDir::cleanPath(QDir(folder).absolutePath());
  const QString path = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
  if (!path.startsWith(root + u'/')) return Address::Refused;
  const QString reply = root + u'/' + ReplyMarker().section(u'?', 0, 0);
  if (url.hasQuery() || url.toString(QUrl::FullyEncoded).contains(ReplyMarker())) {
    // The page's only address with a query is its reply address.
    return path == reply && ReplyOf(url.toString(QUrl::FullyEncoded)) ? Address::Reply : Address::Refused;
  }
  return Address::Page;
}

void claNewEditor::showEvent(QShowEvent* event) {
  MakeView();
  QWidget::showEvent(event);
}

void claNewEditor::MakeView() {
#ifdef SOLVANTO_WEBENGINE
  if (mView) return;
  // The engine ends the process when a thread is refused: without room for its threads the page
  // stays empty, and the user is told why.
  if (QString reason; !claWebEngineRoom::Enough(0, &reason)) {
    Host().Error(reason);
    return;
  }
  // Off the record: the page keeps nothing between runs. The profile outlives the page: the page
  // goes with the view, which the destructor removes first.
  auto* profile = new QWebEngineProfile(this);
  mView = new QWebEngineView(this);
  claWebEngineRoom::ViewMade();
  mView->setPage(new NewEditorPage(profile, this, mView));
  layout()->addWidget(mView);
  connect(mView, &QWebEngineView::loadFinished, this, [this](bool) {
    mLoaded = true;
    const QStringList queued = std::exchange(mQueued, QStringList());
    for (const QString& script : queued) Run(script);
  });
  mView->load(QUrl::fromLocalFile(Host().DataFolder().filePath(QStringLiteral("NewEditor/index.html"))));
#endif
}

void claNewEditor::Run(const QString& script) {
#ifdef SOLVANTO_WEBENGINE
  if (mView && mLoaded) {
    mView->page()->runJavaScript(script);
    return;
  }
#endif
  mQueued << script;
}

void claNewEditor::Zoom(qint64 level) { JsCall(QStringLiteral("zoomEditor"), {QVariant(level)}); }

bool claNewEditor::JsCall(const QString& name, const QVariantList& arguments) {
  const std::optional<QString> script = CallText(name, arguments);
  if (!script) {
    qCWarning(lcNewEditor) << "Refused a call of" << name.left(40) << "with a value that has no script form.";
    return false;
  }
  Run(*script);
  return true;
}

bool claNewEditor::JsCall(const QString& name, const QVariantList& arguments, Reply reply, int waitMs) {
  if (mReply) return false;  // one reply slot: a second call would take the first one's answer
  const std::optional<QString> nameText = ConvertToJsParam(name);
  QVariantList all{name};
  all += arguments;
  const std::optional<QString> script = CallText(QStringLiteral("callFunctionFromCorvel"), all);
  if (!nameText || !script) return false;
  mReply = std::move(reply);
  mWait->start(std::max(0, waitMs));
  Run(*script);
  return true;
}

void claNewEditor::TakeReply(const QString& url) {
  if (AddressKind(QUrl(url), Folder()) != Address::Reply) {
    qCWarning(lcNewEditor) << "Dropped a reply from outside the editor page's folder:" << url.left(200);
    return;
  }
  const std::optional<QVariant> result = ReplyOf(url);
  if (!result) return;
  mWait->stop();
  Reply reply = std::move(mReply);
  mReply = nullptr;
  if (reply) reply(*result);
}
