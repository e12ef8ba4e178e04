#include "claHtmTextEdit.h"

#include "claCanvasView.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claException.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claHost.h"
#include "claHtmTextEditBridge.h"
#include "claHtmlPreview.h"
#include "claItemText.h"
#include "claLink.h"
#include "claProject.h"
#include "claStyledText.h"
#include "claWebEngineRoom.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <algorithm>
#include <optional>

#ifdef SOLVANTO_WEBENGINE
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#endif

namespace {
Q_LOGGING_CATEGORY(lcTextEdit, "solvanto.textedit")

constexpr char kScheme[] = "solvanto-editor";
constexpr char kHost[] = "textedit";
const QString kPlaceholder = QStringLiteral("<!%PLACEHOLDER#1%!>");

QString TextEditFolder() { return Host().DataFolder().filePath(QStringLiteral("textEdit")); }

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw claIOException(QStringLiteral("The text editor's file %1 cannot be read: %2").arg(path, f.errorString()));
  return f.readAll();
}

#ifdef SOLVANTO_WEBENGINE
// Serves the editor page from memory and its other files from the data folder's "textEdit",
// never a file outside it.
class SchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  explicit SchemeHandler(claHtmTextEdit* view) : QWebEngineUrlSchemeHandler(view), mView(view) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QUrl url = job->requestUrl();
    if (url.host() != QLatin1String(kHost) || !mView) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    const QString path = url.path();
    QByteArray bytes;
    QByteArray type = "text/html";
    if (path == u"/index.html") {
      bytes = mView->PageBytes();
    } else if (path == u"/background.png") {
      bytes = mView->BackgroundBytes();
      type = "image/png";
    } else {
      const QDir folder(TextEditFolder());
      const QFileInfo file(folder.filePath(path.mid(1)));
      const QString root = QFileInfo(folder.path()).canonicalFilePath();
      const QString canonical = file.canonicalFilePath();
      if (root.isEmpty() || canonical.isEmpty() || !canonical.startsWith(root + u'/')) {
        qCWarning(lcTextEdit) << "Refused a request outside the editor's folder:" << url.toString();
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
      }
      QFile in(canonical);
      if (!in.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
      }
      bytes = in.readAll();
      const QString suffix = file.suffix().toLower();
      type = suffix == u"css" ? "text/css" : suffix == u"js" ? "text/javascript" : suffix == u"png" ? "image/png"
             : suffix == u"svg" ? "image/svg+xml" : "application/octet-stream";
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    job->reply(type, buffer);
  }

 private:
  QPointer<claHtmTextEdit> mView;
};

// The editor's page may show only its own documents: links, forms and scripts of the edited text
// go nowhere, and no window opens.
class EditorPage : public QWebEnginePage {
 public:
  EditorPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (isMainFrame && url.scheme() == QLatin1String(kScheme) && url.host() == QLatin1String(kHost) &&
        (type == NavigationTypeTyped || type == NavigationTypeReload || type == NavigationTypeOther))
      return true;
    qCWarning(lcTextEdit) << "Refused to leave the editor page for" << url.toString();
    return false;
  }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
  void javaScriptAlert(const QUrl& origin, const QString& text) override {
    // The page talks over the channel; an alert is nothing the user needs to answer.
    qCInfo(lcTextEdit) << "Alert of" << origin.toString() << "ignored:" << text.left(200);
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                const QString& source) override {
    if (Host().DebugMode()) qCInfo(lcTextEdit) << source << line << message;
  }
};

QWebEngineScript AppWorldScript(const QString& name, const QByteArray& source,
                                QWebEngineScript::InjectionPoint point) {
  QWebEngineScript script;
  script.setName(name);
  script.setSourceCode(QString::fromUtf8(source));
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setInjectionPoint(point);
  script.setRunsOnSubFrames(false);
  return script;
}
#endif
}  // namespace

// --- The channel ------------------------------------------------------------------------------------

claHtmTextEditChannel::claHtmTextEditChannel(claHtmTextEdit* view) : QObject(view), mView(view) {}

void claHtmTextEditChannel::send(const QString& command, const QString& payload) {
  mView->HandleMessage(command, payload);
}

void claHtmTextEditChannel::pageReady() {
  if (!mView->ShowsOwnPage()) {
    qCWarning(lcTextEdit) << "A page of another origin announced itself; ignored.";
    return;
  }
  mView->mPageReady = true;
  mView->PageReady();
}

// --- The view ---------------------------------------------------------------------------------------

void claHtmTextEdit::RegisterScheme() {
#ifdef SOLVANTO_WEBENGINE
  QWebEngineUrlScheme scheme(kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
#endif
}

const char* claHtmTextEdit::Scheme() { return kScheme; }

QUrl claHtmTextEdit::PageUrl() {
  return QUrl(QStringLiteral("%1://%2/index.html").arg(QLatin1String(kScheme), QLatin1String(kHost)));
}

claHtmTextEdit::claHtmTextEdit(QWidget* canvas) : QWidget(canvas), mBridge(new claHtmTextEditChannel(this)) {
  setObjectName(QStringLiteral("htmTextEdit"));
  setFocusPolicy(Qt::StrongFocus);
  mSel = std::make_unique<claDynamicVariables>();
  mSelFont = std::make_unique<claFont>(mSel.get(), QString(), nullptr, true, true);
  mSelLink = std::make_unique<claLink>(nullptr);
  // A canvas that grows or shrinks shows more or less of the item.
  if (canvas) canvas->installEventFilter(this);
  hide();
}

claHtmTextEdit::~claHtmTextEdit() {
#ifdef SOLVANTO_WEBENGINE
  // The page must go before its profile, and the profile before the view's own members: the
  // engine hands the scheme handler requests it still holds while the profile goes, and the
  // handler answers them from the view's pictures.
  delete mView;
  mView = nullptr;
  if (mProfile) mProfile->removeAllUrlSchemeHandlers();
  delete mProfile;
  mProfile = nullptr;
#endif
}

void claHtmTextEdit::MakeView() {
#ifdef SOLVANTO_WEBENGINE
  if (mView) return;
  // Read first: a missing file fails the edit before anything of the engine is made.
  const QByteArray channelJs = ReadFile(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  const QByteArray editorJs = ReadFile(QDir(TextEditFolder()).filePath(QStringLiteral("editor.js")));
  // The engine ends the process when a thread is refused: without room for its threads the text
  // is not opened for editing, and the user is told why.
  if (QString reason; !claWebEngineRoom::Enough(0, &reason)) {
    Host().Error(reason);
    return;
  }
  mProfile = new QWebEngineProfile(this);  // no storage name: off the record
  mProfile->installUrlSchemeHandler(kScheme, new SchemeHandler(this));
  mProfile->scripts()->insert(AppWorldScript(QStringLiteral("qwebchannel"), channelJs, QWebEngineScript::DocumentCreation));
  mProfile->scripts()->insert(AppWorldScript(QStringLiteral("editor"), editorJs, QWebEngineScript::DocumentReady));

  mView = new QWebEngineView(this);
  claWebEngineRoom::ViewMade();
  auto* page = new EditorPage(mProfile, mView);
  mChannel = new QWebChannel(page);
  mChannel->registerObject(QStringLiteral("bridge"), mBridge);
  page->setWebChannel(mChannel, QWebEngineScript::ApplicationWorld);
  page->setBackgroundColor(Qt::transparent);
  mView->setPage(page);
  mView->setContextMenuPolicy(Qt::NoContextMenu);
  setFocusProxy(mView);
  mView->setGeometry(rect());
#endif
}

void claHtmTextEdit::Initalize(claStyledText& text, claItemText& item) {
  mStyledText = &text;
  mItemText = &item;
  // The view is a child of the canvas, whose pixels are page units: no offset, no scale. Until the
  // page reports the text's height, the height the canvas laid it out at stands in, so that the
  // first picture of the canvas behind it covers what will show.
  mItemRect = QRect(static_cast<int>(item.DrawContentX), static_cast<int>(item.DrawContentY),
                    static_cast<int>(std::clamp<qint64>(item.DrawContentWidth, 1, kMaxHeight)),
                    static_cast<int>(
                        std::clamp<qint64>(std::max(item.DrawContentHeight, item.MinHeight), 1, kMaxHeight)));
  Reclip();
  mSel = std::make_unique<claDynamicVariables>();
  mSelFont = std::make_unique<claFont>(mSel.get(), QString(), text.Base(), true, true);
  mSelLink = std::make_unique<claLink>(text.Base());
  mSel->Assign(u"HasLink", false);
  mSel->Assign(u"Link", QString());
  mSel->Assign(u"TextType", qint64(0));
  mSel->Assign(u"ListPadding", qint64(20));
  mSel->Assign(u"ListPictureId", qint64(0));
  mIsEmpty = false;
  mQuitEdit = false;

  const QString styles = claHtmTextEditBridge::ExportStyle(item.Base());
  QString page = QString::fromUtf8(ReadFile(QDir(TextEditFolder()).filePath(QStringLiteral("index.html"))));
  const qsizetype at = page.indexOf(kPlaceholder);
  if (at >= 0) page.replace(at, kPlaceholder.size(), styles);
  QByteArray bytes = page.toUtf8();
  // The page stays loaded between edits: with the same styles the next text goes straight in.
  const bool reuse = mView && mPageReady && ShowsOwnPage() && bytes == mPageBytes;
  mPageBytes = std::move(bytes);
  MakeView();
  if (reuse) {
    PageReady();
    return;
  }
#ifdef SOLVANTO_WEBENGINE
  if (mView) {
    mPageReady = false;
    mSentClip = QJsonArray();
    mView->setGeometry(rect());
    mView->load(PageUrl());
  }
#endif
}

void claHtmTextEdit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
#ifdef SOLVANTO_WEBENGINE
  if (mView) mView->setGeometry(rect());
#endif
}

bool claHtmTextEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) Reclip();
  return QWidget::eventFilter(watched, event);
}

void claHtmTextEdit::SetLeft(int left) {
  if (left == mItemRect.x()) return;
  mItemRect.moveLeft(left);
  Reclip();
}

void claHtmTextEdit::SetTop(int top) {
  if (top == mItemRect.y()) return;
  mItemRect.moveTop(top);
  Reclip();
}

QRect claHtmTextEdit::Viewport() const {
  const QWidget* canvas = parentWidget();
  if (!canvas) return {};
  // The page canvas draws its rulers over the items; the text goes under them as well.
  if (qobject_cast<const claEditor*>(canvas))
    return canvas->rect().adjusted(claEditor::kRulerSide, claEditor::kRulerSide, 0, 0);
  return canvas->rect();
}

void claHtmTextEdit::Reclip() {
  QWidget* canvas = parentWidget();
  QRect shown = canvas ? mItemRect.intersected(Viewport()) : mItemRect;
  if (shown.isEmpty()) {
    // Nothing of the item shows: a pixel beyond the canvas keeps the focus and the caret, and the
    // page keeps the part it showed last.
    setGeometry(canvas ? canvas->width() + 10 : -10, 0, 1, 1);
  } else {
    mClipOffset = shown.topLeft() - mItemRect.topLeft();
    setGeometry(shown);
  }
  SendClip();
}

void claHtmTextEdit::SendClip(bool always) {
  if (!mView || !mPageReady) return;
  const QJsonArray arguments{mClipOffset.x(), mClipOffset.y(), mItemRect.width(), mItemRect.height()};
  if (!always && arguments == mSentClip) return;
  mSentClip = arguments;
  CallPage(QStringLiteral("setClip"), arguments);
}

void claHtmTextEdit::FollowPageScroll(QPoint to) {
  const QPoint wanted = to - mClipOffset;
  const QRect before = mItemRect;
  if (!wanted.isNull() && ScrollCanvasBy) {
    const QPoint moved = ScrollCanvasBy(wanted.x(), wanted.y());
    // A canvas that repainted at once has moved the item already.
    if (mItemRect == before) mItemRect.translate(-moved);
  }
  Reclip();
  // The page is where it scrolled to; it goes to the part that shows now, which is the same part
  // when the canvas went all the way.
  SendClip(true);
}

bool claHtmTextEdit::ShowsOwnPage() const {
#ifdef SOLVANTO_WEBENGINE
  if (!mView) return false;
  const QUrl url = mView->page()->url();
  return url.scheme() == QLatin1String(kScheme) && url.host() == QLatin1String(kHost) &&
         url.path() == u"/index.html";
#else
  return false;
#endif
}

void claHtmTextEdit::PageReady() {
  if (mIsEmpty || !mStyledText) return;
  if (Host().DebugMode()) CallPage(QStringLiteral("setDebugMode"), {true});
  SendClip(true);
  const QString html = mStyledText->HtmlForEditField();
  const bool isDefault = mStyledText->GetText(0, 0).compare(claItemText::DefaultPlainText(), Qt::CaseInsensitive) == 0;
  mAwaitShown = true;
  CallPage(QStringLiteral("setHtml"), {html, isDefault});
  // The picture is made while the page lays the text out; it loads apart from the text anyway.
  UpdateBackground();
  show();
  SetFocus();
}

void claHtmTextEdit::CallPage(const QString& function, const QJsonArray& arguments) {
  Q_EMIT mBridge->call(function, arguments);
}

void claHtmTextEdit::CallGetHtml(bool quit) {
  mQuitEdit = quit;
  CallPage(QStringLiteral("getHtml"));
}

void claHtmTextEdit::SetFocus() {
  show();
  raise();
#ifdef SOLVANTO_WEBENGINE
  if (mView) mView->setFocus(Qt::OtherFocusReason);
#endif
  CallPage(QStringLiteral("focusEditor"));
}

void claHtmTextEdit::Empty() {
  hide();
  // Parked beyond the window's right edge, as the canvas expects of an editor not in use.
  if (parentWidget()) {
    mItemRect.moveLeft(parentWidget()->width() + 10);
    Reclip();
  }
  mIsEmpty = true;
  mAwaitShown = false;
  // The page stays for the next edit, without the text: no copy of it is left in the view.
  CallPage(QStringLiteral("setHtml"), {QString(), false});
}

void claHtmTextEdit::ExecuteJavaScript(const QString& script) {
#ifdef SOLVANTO_WEBENGINE
  if (mView && ShowsOwnPage()) mView->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld);
#else
  (void)script;
#endif
}

void claHtmTextEdit::UpdateSelFont(const QStringList& changed) {
  if (changed.isEmpty() || !mSel) return;
  QJsonObject values = claHtmTextEditBridge::SelFontObject(*mSel, changed);
  claProject* project = mStyledText ? mStyledText->Base() : nullptr;
  claFontTemplates* templates = project ? &project->FontTemplates() : nullptr;
  const claFont* tpl = mSelFont->ParentFont;
  if (!tpl && templates) tpl = templates->GetFont(mSel->HasKey(u"TemplateFont") ? mSel->GetInt(u"TemplateFont") : 0);
  if (!tpl && templates) tpl = templates->GetFont(0);
  // The text's link style resolves through the link template and then the selection, in faces made
  // for this reading: the selection's style is replaced with every edited item, and the shared
  // template must not be left pointing at it.
  const claFont* link = mStyledText ? &mStyledText->LinkFont() : nullptr;
  const claFont* linkTemplate = templates ? templates->GetFont(-1) : nullptr;
  std::optional<claFont> linkTemplateFace, linkFace;
  if (link && linkTemplate) {
    linkTemplateFace.emplace(*linkTemplate, mSelFont.get());
    linkFace.emplace(*link, &*linkTemplateFace);
    link = &*linkFace;
  }
  claHtmTextEditBridge::AddInheritedMembers(values, tpl, link, project);
  CallPage(QStringLiteral("setSelFont"), {values});
}

void claHtmTextEdit::UpdateBackground() {
  QWidget* canvas = parentWidget();
  if (!canvas) return;
  // Only the part of the canvas that shows, placed in the page where it lies under the item: an
  // item far taller than the window costs no more than the window.
  QRect visible = mItemRect.intersected(Viewport());
  visible.setSize(visible.size().boundedTo(QSize(int(kMaxHeight), int(kMaxHeight))));
  const QPoint offset = visible.isEmpty() ? QPoint() : visible.topLeft() - mItemRect.topLeft();
  QImage picture(visible.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::white);
  if (!visible.isEmpty()) {
    QPainter p(&picture);
    canvas->render(&p, QPoint(), QRegion(visible), QWidget::DrawWindowBackground);
  }
  QBuffer out(&mBackgroundPng);
  mBackgroundPng.clear();
  out.open(QIODevice::WriteOnly);
  picture.save(&out, "PNG", 90);  // light compression: the picture never leaves the process
  ++mBackgroundSerial;
  CallPage(QStringLiteral("updateBackground"),
           {QStringLiteral("%1://%2/background.png?%3")
                .arg(QLatin1String(kScheme), QLatin1String(kHost))
                .arg(mBackgroundSerial),
            offset.x(), offset.y()});
}

void claHtmTextEdit::PasteAndMatchStyle() {
  const QString text = QApplication::clipboard() ? QApplication::clipboard()->text() : QString();
  CallPage(QStringLiteral("insertPlainText"), {text});
}

const QStringList& claHtmTextEdit::EditCommands() {
  static const QStringList names{QStringLiteral("EditCut"),       QStringLiteral("EditCopy"),
                                 QStringLiteral("EditPaste"),     QStringLiteral("EditPasteAndMatchStyle"),
                                 QStringLiteral("EditClear"),     QStringLiteral("EditSelectAll"),
                                 QStringLiteral("EditDeselectAll")};
  return names;
}

bool claHtmTextEdit::RunEditCommand(const QString& name) {
  if (name.compare(u"EditPasteAndMatchStyle", Qt::CaseInsensitive) == 0) {
    PasteAndMatchStyle();
    return true;
  }
  if (name.compare(u"EditDeselectAll", Qt::CaseInsensitive) == 0) {
    QApplication::beep();
    return true;
  }
  return claHtmlPreview::RunWebEditCommand(mView, name);
}

void claHtmTextEdit::HandleMessage(const QString& command, const QString& payload) {
  using namespace claHtmTextEditBridge;
  if (!ShowsOwnPage()) {
    qCWarning(lcTextEdit) << "Dropped a message from a page that is not the editor's:" << command.left(40);
    Q_EMIT MessageHandled(command, false);
    return;
  }
  if (mIsEmpty) {
    // What the emptied page still reports belongs to no edit.
    Q_EMIT MessageHandled(command, false);
    return;
  }
  claProject* project = mItemText ? mItemText->Base() : nullptr;
  claCanvasView* canvas = project ? project->Editor : nullptr;
  bool accepted = true;
  switch (CommandOf(command)) {
    case Command::ToProtocol:
      if (Host().DebugMode()) qCInfo(lcTextEdit).noquote() << "\n\n" + payload;
      break;
    case Command::SelChange: {
      const QString error = ApplySelChange(payload, *mSel);
      if (!error.isEmpty()) {
        qCWarning(lcTextEdit) << error;
        accepted = false;
        break;
      }
      // The page reports the link it holds; one the link dialog could not have made goes no further.
      if (!claLink::IsAcceptableValue(mSel->GetString(u"Link"))) {
        qCWarning(lcTextEdit) << "selChange: dropped the link" << mSel->GetString(u"Link").left(200);
        mSel->Assign(u"Link", QString());
        mSel->Assign(u"HasLink", false);
      }
      mSelLink->Link = mSel->GetString(u"Link");
      if (canvas) canvas->RefreshProperties();
      break;
    }
    case Command::TextChange:
      if (canvas) canvas->CallSetSaveChanges();
      break;
    case Command::GetHtml: {
      const bool quit = mQuitEdit;
      mQuitEdit = false;
      Q_EMIT TextArrived(RunFormatOf(payload));
      // The item turns the escapes back itself.
      if (mItemText) mItemText->HandOverText(payload, quit);
      break;
    }
    case Command::HeightChange: {
      if (!mItemText) break;
      const qint64 height = HeightOf(payload, mItemText->MaxContentHeight());
      mItemText->MinHeight = height;
      if (canvas) canvas->Refresh(false);
      mItemRect.setHeight(
          static_cast<int>(std::clamp<qint64>(std::max(height, mItemText->DrawContentHeight), 1, kMaxHeight)));
      Reclip();
      if (mAwaitShown) {
        mAwaitShown = false;
        Q_EMIT TextShown();
      } else {
        UpdateBackground();
      }
      break;
    }
    case Command::ScrollChange: {
      const std::optional<QPoint> to = ScrollOf(payload, kMaxHeight);
      if (!to) {
        qCWarning(lcTextEdit) << "scrollChange: ignored the payload" << payload.left(40);
        accepted = false;
        break;
      }
      FollowPageScroll(*to);
      break;
    }
    case Command::Unknown:
      qCWarning(lcTextEdit) << "Ignored a message with the unknown command" << command.left(40);
      accepted = false;
      break;
  }
  Q_EMIT MessageHandled(command, accepted);
}
