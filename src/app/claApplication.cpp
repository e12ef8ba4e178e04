#include "claApplication.h"

#include "claBoxReport.h"

#include "claErrorReportUpload.h"
#include "claPointerInput.h"

#include "claBackground.h"
#include "claCanvasView.h"
#include "claLink.h"
#include "claPageLinkChoice.h"
#include "claVideoPreviewLoader.h"
#include "winEditMetaTags.h"
#include "winLink.h"

#include "claErrorMessage.h"
#include "claAppearance.h"
#include "claAutosave.h"
#include "claWindowsOneInstance.h"
#include "claClipsFolders.h"
#include "claClipsPackages.h"
#include "winDocument.h"
#include "claClipboard.h"
#include "claDragItemStore.h"
#include "claException.h"
#include "claGraphicsLibrary.h"
#include "claPreferences.h"
#include "claPreferencesSizes.h"
#include "claControlServices.h"
#include "claProgramControlServices.h"
#include "claDialogUserInterface.h"
#include "claMediaDialogs.h"
#include "claFontUi.h"
#include "winBuildError.h"
#include "winMissingValues.h"
#include "winFontDialogs.h"
#include "winMediaDialogs.h"
#include "Multilingual.h"
#include "claPasswordManager.h"
#include "claDynamicVariables.h"
#include "claProject.h"
#include "claQtKeychain.h"
#include "winEnterPassword.h"
#include "winHostingDone.h"
#include "winPerform.h"
#include "winPublishDone.h"
#include "claDesktopNotifications.h"
#include "claLogindSleepInhibitor.h"
#include "claSoundEffectOutput.h"
#include "winProtocol.h"
#include "claProgramError.h"
#include "winPublish.h"
#include "winPublishUpdate.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QMessageBox>
#include <QDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QEvent>
#include <QItemSelectionModel>
#include <algorithm>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGridLayout>
#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPalette>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <thread>

namespace {
// Whether the system gives the process a thread now. Qt's D-Bus connection runs on a thread of
// its own and, when that thread cannot start, waits for it for ever: the desktop's services are
// left out then (no sleep inhibition, no notifications), and the program goes on without them.
constexpr uint kQtPoolStack = 1u << 20;

bool ThreadsCanStart() {
  try {
    std::thread([] {}).join();
    return true;
  } catch (...) {
    return false;
  }
}

claApplication* gApp = nullptr;

// The sheet lives as long as this handle; the job destroys it when its work has ended.
class PerformSheet : public claJobSheet {
 public:
  explicit PerformSheet(winPerform* sheet) : mSheet(sheet) {}
  ~PerformSheet() override {
    if (mSheet) {
      mSheet->hide();
      delete mSheet.data();
    }
  }

 private:
  QPointer<winPerform> mSheet;
};

// A report holds paths and names of the user's computer: it goes out encrypted, or stays on this
// computer (a local test server).
bool ReportAddressAllowed(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  if (url.scheme() != QLatin1String("http")) return false;
  const QString host = url.host();
  return host == QLatin1String("localhost") || host.startsWith(QLatin1String("127.")) || host == QLatin1String("::1");
}

// A test driving the program from outside asks the X server which window holds the keyboard, but
// only the program knows which of its widgets does, what a list there shows, and whether the
// window's default button (the one Return presses) can be pressed. With the layout reports on,
// the program prints that as one JSON line whenever it changes; the test waits on the line before
// it types. The program behaves the same either way.
class FocusReport : public QObject {
 public:
  explicit FocusReport(QApplication* app) : QObject(app) {
    connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { Follow(now); });
    app->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    // A button's caption, state or visibility changes with a repaint, a hide or a show; a list's
    // rows with a repaint of its viewport.
    const QEvent::Type type = event->type();
    if (type != QEvent::Paint && type != QEvent::EnabledChange && type != QEvent::HideToParent &&
        type != QEvent::ShowToParent)
      return false;
    const auto* view = object->parent() ? qobject_cast<QAbstractItemView*>(object->parent()) : nullptr;
    const bool listed = view && view->viewport() == object;
    // With the keyboard nowhere, the lists of every window are reported, so any of them counts.
    if (listed && !mFocus) Soon();
    if ((qobject_cast<QAbstractButton*>(object) || listed) && mFocus &&
        static_cast<QWidget*>(object)->window() == mFocus->window())
      Soon();
    return false;
  }

 private:
  void Follow(QWidget* now) {
    for (QMetaObject::Connection& c : mFollowed) QObject::disconnect(c);
    mFocus = now;
    if (auto* view = qobject_cast<QAbstractItemView*>(now); view && view->model()) {
      // A list that fills or moves while it keeps the focus says so too.
      if (view->selectionModel())
        mFollowed[0] = connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { Soon(); });
      mFollowed[1] = connect(view->model(), &QAbstractItemModel::rowsInserted, this, [this] { Soon(); });
      mFollowed[2] = connect(view->model(), &QAbstractItemModel::modelReset, this, [this] { Soon(); });
    } else if (auto* text = qobject_cast<QTextEdit*>(now)) {
      // So does a text field that is filled while it has the focus.
      mFollowed[0] = connect(text, &QTextEdit::textChanged, this, [this] { Soon(); });
    }
    Soon();
  }
  void Soon() {
    if (mPending) return;
    mPending = true;
    QTimer::singleShot(0, this, [this] {
      mPending = false;
      Report();
    });
  }
  // Where the lists of `top` show their rows, so that a test points at a row by its text.
  static void AddLists(const QWidget* top, QJsonArray& lists) {
    for (const QAbstractItemView* view : top->findChildren<QAbstractItemView*>()) {
      if (!view->model() || !view->isVisibleTo(top) || view->window() != top) continue;
      QJsonArray rows;
      const QModelIndex root = view->rootIndex();
      for (int r = 0, n = std::min(view->model()->rowCount(root), 50); r < n; ++r) {
        const QModelIndex index = view->model()->index(r, 0, root);
        const QRect box = view->visualRect(index).intersected(view->viewport()->rect());
        if (box.isEmpty()) continue;
        const QPoint at = view->viewport()->mapToGlobal(box.topLeft());
        rows.append(QJsonObject{{"text", index.data().toString()},
                                {"box", QJsonArray{at.x(), at.y(), box.width(), box.height()}}});
      }
      lists.append(QJsonObject{{"window", QString::number(quint64(top->internalWinId()))},
                               {"name", view->objectName()},
                               {"rows", rows}});
    }
  }
  void Report() {
    QJsonObject report{{"window", QStringLiteral("0")}};
    if (!mFocus) {
      // The keyboard in none of the program's windows (no window manager gives it back when a
      // window closes): a click must go by the windows' lists, so all of them are told.
      QJsonArray lists;
      for (const QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) AddLists(top, lists);
      if (!lists.isEmpty()) report.insert("lists", lists);
    }
    if (QWidget* now = mFocus) {
      const QWidget* top = now->window();
      report = QJsonObject{{"window", QString::number(quint64(top->internalWinId()))},
                           {"title", top->windowTitle()},
                           {"widget", QString::fromLatin1(now->metaObject()->className())},
                           {"name", now->objectName()}};
      if (auto* view = qobject_cast<QAbstractItemView*>(now); view && view->model()) {
        report.insert("rows", view->model()->rowCount(view->rootIndex()));
        report.insert("current", view->currentIndex().data().toString());
      } else if (const auto* text = qobject_cast<QTextEdit*>(now)) {
        report.insert("characters", text->document()->characterCount() - 1);
        report.insert("readOnly", text->isReadOnly());
      }
      QJsonArray lists;
      AddLists(top, lists);
      if (!lists.isEmpty()) report.insert("lists", lists);
      // A message box's text: what the user is told, which the X tools cannot read.
      if (const auto* box = qobject_cast<const QMessageBox*>(top))
        report.insert("message", QStringList{box->text(), box->informativeText()}.join(u'\n').trimmed());
      for (const QPushButton* button : top->findChildren<QPushButton*>())
        if (button->isDefault() && button->window() == top) {
          report.insert("default", button->text());
          report.insert("defaultEnabled", button->isEnabled() && button->isVisibleTo(top));
          break;
        }
    }
    const QByteArray line = "solvanto-focus " + QJsonDocument(report).toJson(QJsonDocument::Compact) + '\n';
    if (line == mLast) return;
    mLast = line;
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
  }

  QPointer<QWidget> mFocus;
  QMetaObject::Connection mFollowed[3];
  bool mPending = false;
  QByteArray mLast;
};
}  // namespace

claApplication& App() {
  if (!gApp) throw claNilObjectException(QStringLiteral("The application object does not exist."));
  return *gApp;
}

claApplication::claApplication(int& argc, char** argv)
    : QApplication(argc, argv), mGraphicsLibrary(std::make_unique<claGraphicsLibrary>()) {
  gApp = this;
  claHost::Install(this);
  // The snapping of dragged items and guides follows the preferences as they stand at each drag.
  claPointerInput::SnappingSource = [this] {
    const claPreferences& p = Preferences();
    return claPointerInput::Snapping{p.AlignmentGuidesSnapIn, p.AlignmentGuidePrecision, p.AlignmentGuidesTemplate};
  };
  // The canvas switches a document window changes are where the next window's canvas starts.
  winDocument::RememberAlignmentGuidesUse = [this](bool use) { Preferences().AlignmentGuidesUse = use; };
  winDocument::RememberShowDistanceMeasurements = [this](bool show) { Preferences().ShowDistanceMeasurements = show; };
  SetUserInterface(std::make_unique<claDialogUserInterface>());
  setApplicationName(QStringLiteral("Solvanto"));
  setApplicationDisplayName(QStringLiteral("Solvanto"));
  setApplicationVersion(QStringLiteral(SOLVANTO_VERSION_TEXT));
  setOrganizationName(QStringLiteral("Solvanto"));
  mAppearance = std::make_unique<claAppearance>(palette());
  // The dialog services the document layers reach through the host, all installed here.
  // A link is edited in a fresh dialog each time.
  LinkDialogFactory = [] { return std::make_unique<winLink>(); };
  // The publish job's two windows.
  claPublishWindow::Factory() = [this](claPublishWindow::Kind kind) -> std::unique_ptr<claPublishWindow> {
    if (kind == claPublishWindow::Kind::PublishUpdate) return std::make_unique<winPublishUpdate>(Preferences(), Passwords());
    return std::make_unique<winPublish>(Preferences(), Passwords());
  };
  claPageLinkChoice::Install();
  claVideoPreviewLoader::Install(this);
  // A picture of fixed attachment stands still in the canvas that shows its project. Only the main
  // thread may ask a widget; a drawing elsewhere places it as a scrolling one.
  claBackground::SetCanvasSizeSource([this](claProject* project) -> QSize {
    if (!project || !project->Editor || QThread::currentThread() != thread()) return {};
    return project->Editor->CanvasSize();
  });
  claControlServices::SetCurrent(std::make_unique<claProgramControlServices>(*this));
  MediaDialogs = std::make_shared<winMediaDialogs>();
  FontUi = std::make_shared<winFontDialogs>();
  // The desktop's services: idle-sleep inhibition for jobs, notifications at the end of a publish.
  // Qt scales and converts large pictures in pieces on its global pool and waits for every piece;
  // a piece whose thread the system refused (its 8 MB stack not mapped under an address-space cap)
  // is never run, and the wait never ends. Small stacks let those threads start wherever the
  // program can still run at all; the pieces need little.
  QThreadPool::globalInstance()->setStackSize(kQtPoolStack);
  if (ThreadsCanStart()) {
    SetSleepInhibitor(std::make_shared<claLogindSleepInhibitor>());
    SetUserNotifications(std::make_shared<claDesktopNotifications>());
  } else {
    qWarning("No thread could be started: the desktop's services (sleep inhibition, notifications) are left out.");
  }
  SetSoundOutput(std::make_shared<claSoundEffectOutput>());
  // The dialog opens on the tab shown last, which the settings file keeps between runs.
  MetaTagsEditor = [this](claMetaTags& tags) {
    winEditMetaTags::RememberedTab = int(Preferences().MetaTagsTab);
    const bool confirmed = winEditMetaTags::Edit(tags);
    Preferences().MetaTagsTab = winEditMetaTags::RememberedTab;
    return confirmed;
  };
  // However the animation editor is closed, the service stores what it shows.
  AnimationEditor = [](claAnimation& animation, claAnimationValue& value) {
    claProgramControlServices::EditAnimation(animation, value);
  };
  // ErrorTextSource stays empty: the error box reads the language table, or shows the key.
  if (qEnvironmentVariableIsSet("SOLVANTO_PRINT_LAYOUT")) new FocusReport(this);
  if (const QString boxes = qEnvironmentVariable("SOLVANTO_BOX_LOG"); !boxes.isEmpty()) new claBoxReport(this, boxes);
}

claApplication::~claApplication() {
  // A write still running ends before the objects it reports to.
  mAutosave.reset();
  // An error report still on its way is cut off, its network manager with it.
  for (const QPointer<claErrorReportUpload>& upload : std::exchange(mUploads, {})) delete upload.data();
  if (gApp == this) gApp = nullptr;
  claControlServices::SetCurrent(nullptr);
  claVideoPreviewLoader::Install(nullptr);
  claBackground::SetCanvasSizeSource(nullptr);
  claHost::Install(nullptr);
}

QString claApplication::LongVersion() const { return applicationVersion(); }

QString claApplication::GetAppName(bool) const {
  const QString name = QFileInfo(applicationFilePath()).fileName().section(QLatin1Char('.'), 0, 0);
  if (name.isEmpty()) return applicationName();
  return name.left(1).toUpper() + name.mid(1).toLower();
}

float claApplication::GetScalingFactor(const QWidget* window) {
  return window ? float(window->devicePixelRatioF()) : 1.0f;
}

claPasswordManager& claApplication::PasswordManager() {
  if (!mPasswordManager)
    // What became of a password the keychain could not take is a notice: nothing failed that
    // the user must act on.
    mPasswordManager = std::make_unique<claPasswordManager>(
        std::make_unique<claQtKeychain>(), &winEnterPassword::Ask,
        [this](const QString& text) { UserInterface().ShowMessage(text); });
  return *mPasswordManager;
}

QString claApplication::Language(const QString& language) const {
  QString folderName;
  if (language.isEmpty()) {
    const QString folder = Multilingual::LanguageFolder();
    if (!folder.isEmpty()) folderName = QFileInfo(folder).fileName();
  } else {
    const QDir multilingual(DataFolder().filePath(QStringLiteral("Multilingual")));
    folderName = Multilingual::SystemLanguage(multilingual, language);
    if (!QFileInfo(multilingual.filePath(folderName)).isDir()) folderName.clear();
  }
  const QString code = Multilingual::LanguageCode(folderName);
  return code.isEmpty() ? QStringLiteral("en") : code;
}

claPreferences& claApplication::Preferences() {
  if (!mPreferences) SetPreferences(std::make_unique<claPreferences>(GetAppName(false), LongVersion()));
  return *mPreferences;
}

void claApplication::SetPreferences(std::unique_ptr<claPreferences> preferences) {
  // The window bases keep their sizes in the record; the old adapter goes before its record.
  claRememberedSizes::SetCurrent(nullptr);
  mRememberedSizes.reset();
  mPreferences = std::move(preferences);
  if (!mPreferences) return;
  mPreferences->Environment.PasswordManagerGetSave = [this] { return PasswordManager().GetSave(); };
  mPreferences->Environment.PasswordManagerSetLoad = [this](const QString& text) { PasswordManager().SetLoad(text); };
  mRememberedSizes = std::make_unique<claPreferencesSizes>(*mPreferences);
  claRememberedSizes::SetCurrent(mRememberedSizes.get());
}


bool claApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ProgramError();
  }
  return false;
}

QNetworkAccessManager& claApplication::Network() {
  if (!mNetwork) mNetwork = new QNetworkAccessManager(this);
  return *mNetwork;
}

void claApplication::UploadErrorReport(const QByteArray& body) {
  const QUrl url(Preferences().InternalErrorReportAddress);
  if (!ReportAddressAllowed(url)) {
    Error(Multilingual::GetString(QStringLiteral("AppInternalErrorConnectionError"),
                                  QStringLiteral("The report address is not an HTTPS address: ") + url.toString()));
    return;
  }
  // The upload has a network manager of its own, which goes with the request however it ends; one
  // still under way when the program ends is cut off with the application.
  claErrorReportUpload* upload = claErrorReportUpload::Start(
      url, body,
      [this](const claErrorReportUpload::Answer& answer) {
        if (answer.status >= 1) {
          if (Preferences().DebugMode) qInfo().noquote() << "Error report reply:" << QString::fromUtf8(answer.body);
          if (answer.body.trimmed().compare("success", Qt::CaseInsensitive) != 0)
            Error(Multilingual::GetString(QStringLiteral("AppInternalErrorServerError"), QString::number(answer.status)));
          return;
        }
        Error(Multilingual::GetString(QStringLiteral("AppInternalErrorConnectionError"), answer.error));
      },
      this);
  mUploads.removeIf([](const QPointer<claErrorReportUpload>& ended) { return ended.isNull(); });
  mUploads.append(upload);
}

int claApplication::ErrorReportUploads() const {
  int running = 0;
  for (const QPointer<claErrorReportUpload>& upload : mUploads) running += upload ? 1 : 0;
  return running;
}

std::unique_ptr<claJobSheet> claApplication::OpenJobSheet(QObject* document, const QString& caption,
                                                          const claPerformProgress& progress) {
  auto* window = qobject_cast<QWidget*>(document);
  if (window) window = window->window();
  auto* sheet = new winPerform(window, caption, progress);
  sheet->setAttribute(Qt::WA_DeleteOnClose, false);
  if (auto* documentWindow = qobject_cast<winDocument*>(window)) {
    QPointer<winDocument> watched(documentWindow);
    sheet->Waiting = [watched] { return watched ? watched->WaitingCaptions() : QStringList(); };
  }
  sheet->show();
  return std::make_unique<PerformSheet>(sheet);
}

std::shared_ptr<const claUiColor> claApplication::UiColor() const { return mAppearance->UiColor(); }

namespace {
// Marks the program as quitting for one call, and gives the mark its earlier value however the
// call ends (a quit asked inside a quit keeps the outer one's).
struct QuittingFor {
  explicit QuittingFor(bool& flag) : mFlag(flag), mWas(flag) { mFlag = true; }
  ~QuittingFor() { mFlag = mWas; }
  QuittingFor(const QuittingFor&) = delete;
  QuittingFor& operator=(const QuittingFor&) = delete;

 private:
  bool& mFlag;
  bool mWas;
};
}  // namespace

bool claApplication::event(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange)
    mAppearance->PaletteChanged(palette());
  if (event->type() == QEvent::Quit) {
    // The windows are asked to close inside this call; a close the autosave has to hold back
    // learns from this that the whole program is to quit once the write has stopped.
    const QuittingFor quitting(mQuitting);
    // The document windows first, each asked once: Qt's own close of all windows would ask a
    // window again that a Cancel kept.
    if (!CloseWindowsForQuit()) {
      event->ignore();
      return true;
    }
    const bool handled = QApplication::event(event);
    if (!event->isAccepted()) TellWhatHoldsTheQuit();
    return handled;
  }
  return QApplication::event(event);
}

bool claApplication::Quit() {
  const QuittingFor quitting(mQuitting);
  if (!CloseWindowsForQuit()) return false;
  if (EndProgram)
    EndProgram();
  else if (mEndingSession)
    QCoreApplication::exit(0);  // Qt's quit would ask the other windows, and none may hold it now
  else
    QCoreApplication::quit();
  return true;
}

void claApplication::EndSession() {
  if (mEndingSession) return;
  mEndingSession = true;
  if (auto* boxes = dynamic_cast<claDialogUserInterface*>(&UserInterface())) boxes->SetUnattended();
  if (mAutosave) mAutosave->SessionEnded = true;
  EndSessionStep();
}

void claApplication::EndSessionStep() {
  // A menu open, a box or a dialog waits for a person: each goes, a box with its cancel answer.
  // The sheets of jobs and saves stay; what they wait for ends by itself.
  for (int open = 0; open < 100 && QApplication::activePopupWidget(); ++open) QApplication::activePopupWidget()->close();
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isVisible()) continue;
    if (auto* box = qobject_cast<QMessageBox*>(widget)) {
      box->close();
    } else if (auto* dialog = qobject_cast<QDialog*>(widget)) {
      if (dialog->windowType() != Qt::Sheet && !qobject_cast<QProgressDialog*>(dialog)) dialog->reject();
    }
  }
  // A box's loop, or a wait's, still runs under this call: the windows are closed once each has
  // returned (a box may show again meanwhile; this step cancels it too).
  if (QThread::currentThread()->loopLevel() > 1) {
    QTimer::singleShot(20, this, &claApplication::EndSessionStep);
    return;
  }
  // A window whose save or job runs holds the quit and carries it out at the end; then the
  // program ends.
  Quit();
}

bool claApplication::CloseWindowsForQuit() {
  // A result box only informs: it goes, shown or not, and holds nothing up.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!qobject_cast<winPublishDone*>(widget) && !qobject_cast<winHostingDone*>(widget)) continue;
    widget->close();
    widget->deleteLater();
  }
  const QList<winDocument*> windows = winDocument::DocumentWindows();
  for (winDocument* window : windows) {
    QPointer<winDocument> alive(window);
    if (!winDocument::DocumentWindows().contains(window)) continue;  // closed meanwhile
    // A window that refuses has said why: its question was answered Cancel, or its sheet names
    // the quit that waits for its job or its save.
    if (!window->CloseForQuit() && alive && winDocument::DocumentWindows().contains(window)) return false;
  }
  return true;
}

void claApplication::TellWhatHoldsTheQuit() {
  QStringList holding;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // What Qt's quit waits for: a shown window that is no pop-up and no dialog of another window.
    if (!widget->isVisible() || widget->windowType() == Qt::Desktop || widget->windowType() == Qt::Popup ||
        (widget->windowType() == Qt::Dialog && widget->parentWidget()) || widget->testAttribute(Qt::WA_DontShowOnScreen))
      continue;
    QString title = widget->windowTitle();
    title.remove(QStringLiteral("[*]"));
    holding << (title.isEmpty() ? widget->objectName() : title);
  }
  if (holding.isEmpty()) return;
  Error(Multilingual::GetString(QStringLiteral("AppQuitHeld"), holding.join(QStringLiteral(", "))));
}

void claApplication::SetClipsFolders(std::unique_ptr<claClipsFolders> folders) { mClipsFolders = std::move(folders); }
void claApplication::SetClipsPackages(std::unique_ptr<claClipsPackages> packages) { mClipsPackages = std::move(packages); }

void claApplication::SetAutosave(std::unique_ptr<claAutosave> autosave) {
  // The windows learn of the new manager before the old one goes, so none reaches a freed one.
  winDocument::SetAutosave(autosave.get());
  mAutosave = std::move(autosave);
  if (mAutosave) {
    mAutosave->Quitting = [this] { return mQuitting; };
    mAutosave->SessionEnded = mEndingSession;
  }
}

bool claApplication::UseOldTextEditor() const {
  return const_cast<claApplication*>(this)->Preferences().UseOldTextEditor;
}

bool claApplication::DebugMode() const { return const_cast<claApplication*>(this)->Preferences().DebugMode; }

bool claApplication::SoundEffects() const { return const_cast<claApplication*>(this)->Preferences().SoundEffects; }

bool claApplication::PropertiesClose() const {
  return const_cast<claApplication*>(this)->Preferences().PropertiesClose;
}

void claApplication::AddToProtocol(const QString& line) {
  if (DebugMode()) winProtocol::Instance(true)->Append(line);
}

bool claApplication::AlignmentGuidesUse() const {
  return const_cast<claApplication*>(this)->Preferences().AlignmentGuidesUse;
}

bool claApplication::ShowDistanceMeasurements() const {
  return const_cast<claApplication*>(this)->Preferences().ShowDistanceMeasurements;
}

claBuildErrorAnswer claApplication::ShowBuildError(const claBuildErrorReport& report, QString* value) {
  return winBuildError::ShowReport(report, value);
}

bool claApplication::ShowMissingValues(const std::vector<claBuildErrorReport>& reports, QStringList* values) {
  return winMissingValues::ShowReports(reports, values);
}

QString claApplication::GetFolderItemFromSaveInfo(const QString& saveInfo, const QString& projectFile,
                                                  claProject* project, bool& changed, const QString& name,
                                                  bool isFolder) {
  // An item that is there but cannot be read is located again like a missing one.
  const QString found = GetRelativeFile(saveInfo, projectFile);
  if (!found.isEmpty() && SecurityScopeStart(found)) return found;

  ItemChooserRequest request;
  request.folder = isFolder;
  if (!name.isEmpty()) {
    const QString key = isFolder ? QStringLiteral("AppSafeInfoNotFoundFolder") : QStringLiteral("AppSafeInfoNotFoundFile");
    request.title = Multilingual::GetString(key, name);
    request.prompt = Multilingual::GetString(key + QStringLiteral("Explanation"), name);
  }
  QStringList starts;
  if (project) starts << project->Dyn().Lookup(u"PathLastComponent", QByteArray()).ToString();
  if (!projectFile.isEmpty()) starts << QFileInfo(projectFile).absolutePath();
  starts << claControlServices::Current().SettingsPathLastComponent();
  for (const QString& start : starts) {
    if (!start.isEmpty() && QFileInfo(start).isDir()) {
      request.startFolder = start;
      break;
    }
  }
  if (request.startFolder.isEmpty()) request.startFolder = claControlServices::StartFolder(QString(), false);

  const QString chosen = ItemChooser ? ItemChooser(request) : ShowItemChooser(request);
  if (chosen.isEmpty()) return {};
  changed = true;
  const QFileInfo item(chosen);
  // The user's folder for the next chooser, in this run and the next ones.
  const QString folder = QDir::toNativeSeparators(item.absolutePath());
  claControlServices::Current().SetSettingsPathLastComponent(folder);
  Preferences().PathLastComponent = folder;
  return QDir::cleanPath(item.absoluteFilePath());
}

QString claApplication::ShowItemChooser(const ItemChooserRequest& request) {
  QFileDialog dialog(activeModalWidget() ? activeModalWidget() : activeWindow(), request.title, request.startFolder);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setFileMode(request.folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
  if (request.folder) dialog.setOption(QFileDialog::ShowDirsOnly);
  if (!request.prompt.isEmpty()) {
    // The platform's own dialogs show no text of ours; Qt's dialog takes the explanation below its
    // list.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      auto* label = new QLabel(request.prompt, &dialog);
      label->setObjectName(QStringLiteral("prompt"));
      label->setWordWrap(true);
      grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
  }
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.first();
}

QString claApplication::PathLastProject() const {
  return const_cast<claApplication*>(this)->Preferences().PathLastProject;
}

void claApplication::SetPathLastProject(const QString& path) { Preferences().PathLastProject = path; }

QList<claHost::PublishTarget> claApplication::PublishedTargets() const {
  const claPreferences& p = const_cast<claApplication*>(this)->Preferences();
  // The three lists change together; a damaged settings file could still leave them uneven.
  const qsizetype n = std::min({p.PublishedServer.size(), p.PublishedUser.size(), p.PublishedWorkingDirectoryPath.size()});
  QList<PublishTarget> targets;
  targets.reserve(n);
  for (qsizetype i = 0; i < n; ++i)
    targets.append({p.PublishedServer[i], p.PublishedUser[i], p.PublishedWorkingDirectoryPath[i]});
  return targets;
}
