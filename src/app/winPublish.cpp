#include "winPublish.h"

#include "IdnDomain.h"
#include "Multilingual.h"
#include "canSslStatus.h"
#include "claComboBox.h"
#include "claCreateWebsite.h"
#include "claException.h"
#include "claHost.h"
#include "claPasswordManager.h"
#include "claPreferences.h"
#include "claPublishDialogRules.h"
#include "claPublishHostingLogin.h"
#include "claPublishUploadList.h"
#include "claResources.h"
#include "claSolvantoInfoFile.h"
#include "claSystemServices.h"
#include "claUserInterface.h"
#include "winDocument.h"
#include "winKeyPassphrase.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QDir>
#include <QComboBox>
#include <QSignalBlocker>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QShortcut>
#include <QStyle>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace rules = claPublishDialogRules;

namespace {

QString Text(const char* key, const QString& p1 = {}, const QString& p2 = {}) {
  return Multilingual::GetString(QString::fromLatin1(key), p1, p2);
}

constexpr int kNameRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;

// One of the double-resolution pictures as an icon.
QIcon PictureIcon(const char* name) { return QIcon(QPixmap::fromImage(claResources::Picture(QString::fromLatin1(name)))); }

}  // namespace

winPublish::winPublish(claPreferences& preferences, claPasswordManager* passwords, QWidget* parent)
    : QDialog(parent), mPreferences(preferences), mPasswords(passwords),
      mServer(std::make_unique<claPublishWindowServer>()), mHosting(std::make_unique<claPublishHostingLogin>(this, this)) {
  CreateControls();
  Open();
}

winPublish::~winPublish() {
  Close();
  // The password leaves memory with the window.
  if (mTxtPasswordFtp) mTxtPasswordFtp->clear();
  if (mTxtPasswordTrevalux) mTxtPasswordTrevalux->clear();
  mFilledPassword.fill(QChar(0));
  mServer->Password.fill(QChar(0));
  mServer->Password.clear();
  mServer->Parent = nullptr;
  mHosting->Disconnect();
  mHosting->ClearPasswords();
}

void winPublish::CreateControls() {
  setWindowModality(Qt::WindowModal);
  auto* layout = new QVBoxLayout(this);

  mTabLogin = new QTabWidget(this);
  // The tab captions are names, the same in every language.
  auto* hostingTab = new QWidget;
  auto* hostingForm = new QGridLayout(hostingTab);
  mTxtUserTrevalux = new QLineEdit;
  mTxtPasswordTrevalux = new QLineEdit;
  mTxtPasswordTrevalux->setEchoMode(QLineEdit::Password);
  mChePasswordTrevalux = new QCheckBox(Text("PublishCloudRememberPassword"));
  hostingForm->addWidget(new QLabel(Text("PublishCloudUsername")), 0, 0);
  hostingForm->addWidget(mTxtUserTrevalux, 0, 1);
  hostingForm->addWidget(new QLabel(Text("PublishCloudPassword")), 1, 0);
  hostingForm->addWidget(mTxtPasswordTrevalux, 1, 1);
  hostingForm->addWidget(mChePasswordTrevalux, 2, 1);
  mTabLogin->addTab(hostingTab, QStringLiteral("Trevalux Cloud"));

  auto* ftpTab = new QWidget;
  auto* ftpForm = new QGridLayout(ftpTab);
  mComServerFtp = new claComboBox;
  mComServerFtp->setEditable(true);
  mComServerFtp->setInsertPolicy(QComboBox::NoInsert);
  mTxtUserFtp = new QLineEdit;
  mTxtPasswordFtp = new QLineEdit;
  mTxtPasswordFtp->setEchoMode(QLineEdit::Password);
  mChePasswordFtp = new QCheckBox(Text("PublishRememberPassword"));
  mCheSsl = new QCheckBox(Text("PublishUseSslIfPossible"));
  mCheSsl->setChecked(true);
  mComProtocolFtp = new QComboBox;
  mComProtocolFtp->addItems({QStringLiteral("FTP / FTPS"), QStringLiteral("SFTP (SSH)")});
  ftpForm->addWidget(new QLabel(Text("PublishServer")), 0, 0);
  ftpForm->addWidget(mComServerFtp, 0, 1);
  ftpForm->addWidget(new QLabel(Text("PublishUsername")), 1, 0);
  ftpForm->addWidget(mTxtUserFtp, 1, 1);
  ftpForm->addWidget(new QLabel(Text("PublishPassword")), 2, 0);
  ftpForm->addWidget(mTxtPasswordFtp, 2, 1);
  ftpForm->addWidget(mChePasswordFtp, 3, 1);
  ftpForm->addWidget(mCheSsl, 4, 1);
  // Beside the server, so that the form keeps its height; added last, so that the keyboard's way
  // through the form stays what it was.
  mComProtocolFtp->setToolTip(Text("PublishProtocolLabel"));
  ftpForm->addWidget(mComProtocolFtp, 0, 2);
  mTabLogin->addTab(ftpTab, rules::FtpTabCaption(false));
  layout->addWidget(mTabLogin);

  mCanTrevaluxCloud = new QWidget(this);
  auto* cloud = new QHBoxLayout(mCanTrevaluxCloud);
  auto* cloudText = new QLabel(Text("PublishCloudInfo"));
  cloudText->setWordWrap(true);
  cloud->addWidget(cloudText, 1);
  const QString signUp = Text("TrevaluxCloudInfoLink");
  if (signUp.startsWith(QLatin1String("https://"))) {
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(signUp.toHtmlEscaped(),
                                                                      Text("PublishCloudInfoLinkText").toHtmlEscaped()));
    link->setOpenExternalLinks(true);
    cloud->addWidget(link);
  }
  layout->addWidget(mCanTrevaluxCloud);

  auto* browserBar = new QHBoxLayout;
  mCanTools = new QToolButton(this);
  mCanTools->setIcon(PictureIcon("picMiniButtonIconGear"));
  mCanTools->setToolTip(Text("PublishActionWithSelectedItem"));
  mCanTools->setPopupMode(QToolButton::InstantPopup);
  mCanTools->setEnabled(false);
  auto* tools = new QMenu(mCanTools);
  mCanTools->setMenu(tools);
  mCanBack = new QToolButton(this);
  mCanBack->setIcon(PictureIcon("picMiniButtonIconBack"));
  mCanBack->setToolTip(Text("ButtonBack"));
  mCanBack->setEnabled(false);
  mStaPath = new QLabel(this);
  mStaPath->hide();
  mProLoadFolder = new QProgressBar(this);
  mProLoadFolder->setRange(0, 0);
  mProLoadFolder->setMaximumWidth(60);
  mProLoadFolder->hide();
  // The folder shown, as the server names it; a folder typed here (from the server's root, or
  // below the folder shown) is opened with Return, also one above the login folder.
  mTxtFolderPath = new QLineEdit(this);
  mTxtFolderPath->setObjectName(QStringLiteral("txtFolderPath"));
  mTxtFolderPath->setPlaceholderText(Text("PublishFolderPathCue"));
  mTxtFolderPath->setToolTip(Text("PublishFolderPathCue"));
  mTxtFolderPath->setEnabled(false);
  mTxtFolderPath->installEventFilter(this);
  // Ctrl+L, as in a file manager's location field.
  auto* toFolder = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
  connect(toFolder, &QShortcut::activated, this, [this] {
    if (!mTxtFolderPath->isEnabled()) return;
    mTxtFolderPath->setFocus(Qt::ShortcutFocusReason);
    mTxtFolderPath->selectAll();
  });
  browserBar->addWidget(mCanBack);
  browserBar->addWidget(mTxtFolderPath, 2);
  browserBar->addWidget(mStaPath, 1);
  browserBar->addWidget(mProLoadFolder);
  browserBar->addWidget(mCanTools);
  layout->addLayout(browserBar);

  mLstFolder = new QListWidget(this);
  mLstFolder->setEnabled(false);
  mLstFolder->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(mLstFolder, 1);

  auto* statusBar = new QHBoxLayout;
  mStaStatus = new QLabel(Text("PublishStatusNotConnected"), this);
  // A long status line (a server's reply, a long path, a German sentence) wraps onto another line
  // rather than widening the window while the upload runs.
  mStaStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  mStaStatus->setWordWrap(true);
  mProStatus = new QProgressBar(this);
  mProStatus->setTextVisible(false);
  mProStatus->setRange(0, 1);
  mProStatus->setValue(0);
  mCanSsl = new canSslStatus(this);
  mCanSsl->setObjectName(QStringLiteral("canSsl"));
  statusBar->addWidget(mStaStatus, 1);
  statusBar->addWidget(mProStatus);
  statusBar->addWidget(mCanSsl);
  layout->addLayout(statusBar);

  mTxtProtocol = new QPlainTextEdit(this);
  mTxtProtocol->setReadOnly(true);
  mTxtProtocol->hide();
  mTxtShell = new QLineEdit(this);
  mTxtShell->hide();
  layout->addWidget(mTxtProtocol);
  layout->addWidget(mTxtShell);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  mPusCancel = new QPushButton(Text("ButtonCancel"), this);
  mPusOK = new QPushButton(Text("ButtonConnect"), this);
  mPusOK->setDefault(true);
  mPusOK->setEnabled(false);
  buttons->addWidget(mPusCancel);
  buttons->addWidget(mPusOK);
  layout->addLayout(buttons);

  connect(mTabLogin, &QTabWidget::currentChanged, this, &winPublish::tabLogin_Change);
  // Only another entry fills the form: the same one chosen again keeps what was just typed. A row
  // chosen in the list whose number is the current one's (after a typed text made it current)
  // comes as activated alone.
  connect(mComServerFtp, &claComboBox::Change, this, [this] { comServerFtp_Change(mComServerFtp->currentIndex()); });
  connect(mComServerFtp, qOverload<int>(&QComboBox::activated), this, [this](int i) { comServerFtp_Change(i); });
  // Leaving the typed text (another field, Return): the box makes the row of the same text
  // current, which is no choice of the user's.
  // The box is its text field's focus proxy: the focus and the keys are the box's.
  mComServerFtp->installEventFilter(this);
  connect(mComServerFtp, &QComboBox::editTextChanged, this, [this](const QString& text) {
    ServerTyped(text);
    // A scheme typed before the server chooses its protocol; the box can still contradict it
    // afterwards, and the status line then says so.
    const QString scheme = rules::ParseServerText(text).Scheme;
    if (!scheme.isEmpty())
      mComProtocolFtp->setCurrentIndex(scheme.compare(QLatin1String("sftp"), Qt::CaseInsensitive) == 0 ? 1 : 0);
    EnablePublishButton();
  });
  // TLS is FTP's; SSH encrypts always: under SFTP the box is not there, and the tab says which
  // protocol it logs in with.
  connect(mComProtocolFtp, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    mCheSsl->setEnabled(index == 0);
    mCheSsl->setVisible(index == 0);
    mTabLogin->setTabText(1, rules::FtpTabCaption(index == 1));
    EnablePublishButton();
  });
  for (QLineEdit* field : {mTxtUserFtp, mTxtPasswordFtp, mTxtUserTrevalux, mTxtPasswordTrevalux})
    connect(field, &QLineEdit::textChanged, this, &winPublish::EnablePublishButton);
  connect(mPusOK, &QPushButton::clicked, this, &winPublish::pusOK_Action);
  connect(mPusCancel, &QPushButton::clicked, this, &winPublish::pusCancel_Action);
  connect(mCanBack, &QToolButton::clicked, this, &winPublish::canBack_Action);
  connect(mLstFolder, &QListWidget::itemSelectionChanged, this, &winPublish::EnablePublishButton);
  connect(mLstFolder, &QListWidget::itemDoubleClicked, this, [this] {
    if (mLstFolder->currentRow() >= 0 && mPusOK->isEnabled() && mPusOK->isVisible()) pusOK_Action();
  });
  // The restore entries and the check: enabled where the folder shown holds this very project's
  // website (the folder the status line names), whether or not its row is selected.
  connect(tools, &QMenu::aboutToShow, this, [this, tools] {
    tools->clear();
    const bool enabled = rules::SiteToolsEnabled(
        SelectedKind(), rules::SameWebsite(mServer->RemoteSolvantoInfoFile.get(), mServer->SolvantoInfoFile));
    tools->addAction(Text("PublishRestoreWebsiteCode"), this, [this] { PublishWebsite(true, false); })->setEnabled(enabled);
    tools->addAction(Text("PublishRestoreWebsiteCodeMedia"), this, [this] { PublishWebsite(true, true); })->setEnabled(enabled);
    tools->addAction(Text("PublishCheckServer"), this, [this] { CheckServer(); })->setEnabled(enabled);
  });
  connect(mLstFolder, &QListWidget::customContextMenuRequested, this, [this, tools](const QPoint& at) {
    if (!mCanTools->isEnabled()) return;
    Q_EMIT tools->aboutToShow();
    QMenu menu;
    for (QAction* a : tools->actions()) menu.addAction(a);
    menu.exec(mLstFolder->viewport()->mapToGlobal(at));
  });
}

void winPublish::Open() {
  setWindowTitle(Text("PublishTitle"));
  mServer->Parent = this;
  mServer->LeftProbes = &mPreferences.FtpLeftProbes;
  mServer->TakenConnections = &mPreferences.FtpConnectionsTaken;
  mServer->Initalize();
  rules::EvenLists(mPreferences.FtpRecentServer, mPreferences.FtpRecentUser, mPreferences.FtpRecentWorkingDirectoryPath);
  rules::EvenLists(mPreferences.PublishedServer, mPreferences.PublishedUser, mPreferences.PublishedWorkingDirectoryPath);
  mCheSsl->setChecked(mPreferences.FtpSsl);
  mChePasswordTrevalux->setChecked(mPreferences.PublishSavePassword);
  mChePasswordFtp->setChecked(mPreferences.PublishSavePassword);
  mTxtUserTrevalux->setText(mPreferences.PublishTrevaluxUser);
  if (!mTxtUserTrevalux->text().isEmpty() && mChePasswordTrevalux->isChecked()) {
    const QString password = mPasswords ? mPasswords->GetPassword(mTxtUserTrevalux->text(), false) : QString();
    mTxtPasswordTrevalux->setText(password);
    if (password.isEmpty()) mChePasswordTrevalux->setChecked(false);
  }
  if (mPreferences.DebugMode) {
    mTxtProtocol->show();
    mTxtShell->show();
  }
  {
    const QSignalBlocker filling(mComServerFtp);
    mComServerFtp->addItems(mPreferences.FtpRecentServer);
    mComServerFtp->setCurrentIndex(-1);
    mComServerFtp->setEditText(QString());
    mComServerFtp->OldIndex = -1;
  }
  const int tab = int(std::clamp<qint64>(mPreferences.PublishTab, 0, 1));
  if (tab != mTabLogin->currentIndex())
    mTabLogin->setCurrentIndex(tab);
  else
    tabLogin_Change(tab);
  mPusOK->setText(Text("ButtonConnect"));
  EnablePublishButton();
  // Publishing keeps the computer awake while the window is open.
  mActivity = Host().BeginActivity(Text("PublishTitle"));
}

void winPublish::Close() {
  if (mClosed) return;
  mClosed = true;
  mActivity.reset();
  mPreferences.FtpSsl = mCheSsl->isChecked();
  mPreferences.PublishTab = mTabLogin->currentIndex();
  mPreferences.PublishSavePassword =
      PublishProtocol != rules::kHostingLogin ? mChePasswordFtp->isChecked() : mChePasswordTrevalux->isChecked();
  if (mPreferences.PublishTrevaluxUser.compare(mTxtUserTrevalux->text(), Qt::CaseInsensitive) != 0)
    mPreferences.PublishTrevaluxUser.clear();
  // What the window and its runs made (the TLS choice, the recent servers, the connections a
  // server took, a probe left) is every later run's, a --publish beside this process's window
  // included, not only after the program's quit.
  mPreferences.Save();
}

void winPublish::SetPublishFolder(const QString& folder, claCreateWebsite* website, const QString& root) {
  mReady = false;
  try {
    mProbeFolder = claPublishUploadList::MakeRunFolder(QStringLiteral("probe"));
    const QString probe = claPublishUploadList::CreateSolvantoServerCheck(*mServer, mProbeFolder->path());
    claPublishUploadList::SetPublishFolder(*mServer, folder, website, root, probe);
    mReady = true;
  } catch (const claException& e) {
    // Without its probe the upload cannot be checked: the window does not open, and says why.
    Host().Error(e.Message());
  }
}

bool winPublish::ShowModal() {
  if (!mReady) return false;
  if (Document && !parentWidget()) setParent(Document, windowFlags() | Qt::Dialog);
  mServer->SolvantoInfoFile = SolvantoInfoFile;
  exec();
  Close();
  return mResult == Result::Published;
}

QString winPublish::ServerFtp() const { return mShownServer.isEmpty() ? mComServerFtp->currentText() : mShownServer; }
QString winPublish::UserFtp() const { return mTxtUserFtp->text(); }
QString winPublish::ProtocolFtp() const { return mServer->ProtocolName(); }
QString winPublish::UserHosting() const { return mTxtUserTrevalux->text(); }
QString winPublish::WorkingDirectoryPath() const { return mServer->WorkingDirectoryPath; }

QString winPublish::SelectedKind() const {
  const QListWidgetItem* item = mLstFolder->currentRow() >= 0 && !mLstFolder->selectedItems().isEmpty()
                                    ? mLstFolder->currentItem()
                                    : nullptr;
  return item ? item->data(kKindRole).toString() : QString();
}

void winPublish::tabLogin_Change(int index) {
  if (index == 0 && mTabLogin->count() == 2) {
    mCanTrevaluxCloud->show();
    PublishProtocol = rules::kHostingLogin;
    mTxtUserTrevalux->setFocus();
  } else {
    mCanTrevaluxCloud->hide();
    PublishProtocol = rules::kFtpLogin;
    mComServerFtp->setFocus();
  }
  EnablePublishButton();
}

void winPublish::comServerFtp_Change(int i) {
  if (mLeavingServerText || i < 0 || i >= mPreferences.FtpRecentUser.size() || i >= mComServerFtp->count()) return;
  const QString text = mComServerFtp->itemText(i);
  // The entry that filled the form, chosen again, keeps what was typed since.
  if (!mFilledBy.isEmpty() && text == mFilledBy) return;
  // An entry keeps the protocol and TLS choice it was used with (claPublishDialogRules::ProtocolOfEntry).
  const rules::EntryProtocol protocol = rules::ProtocolOfEntry(text);
  const rules::ServerText entry = rules::ParseServerText(text);
  if (mComServerFtp->currentText() != text) mComServerFtp->setEditText(text);
  mComProtocolFtp->setCurrentIndex(protocol.Sftp ? 1 : 0);
  if (!protocol.Sftp) mCheSsl->setChecked(protocol.Tls);
  mTxtUserFtp->setText(mPreferences.FtpRecentUser[i]);
  const QString password =
      mPasswords ? mPasswords->GetPassword(entry.Shown, mTxtUserFtp->text(), false) : QString();
  mTxtPasswordFtp->setText(password);
  mChePasswordFtp->setChecked(!password.isEmpty());
  if (i < mPreferences.FtpRecentWorkingDirectoryPath.size() && !mPreferences.FtpRecentWorkingDirectoryPath[i].isEmpty())
    mConnectedPath = mPreferences.FtpRecentWorkingDirectoryPath[i];
  mFilledBy = text;
  mFilledUser = mTxtUserFtp->text();
  mFilledPassword = password;
}

void winPublish::ServerTyped(const QString& text) {
  if (mFilledBy.isEmpty() || text == mFilledBy) return;
  // Another server than the entry that filled the form: it starts from the form as it was before
  // the choice, keeping what the user typed into it since.
  mFilledBy.clear();
  if (mTxtUserFtp->text() == mFilledUser) mTxtUserFtp->clear();
  if (mTxtPasswordFtp->text() == mFilledPassword) mTxtPasswordFtp->clear();
  mFilledPassword.fill(QChar(0));
  mFilledPassword.clear();
  mFilledUser.clear();
  mConnectedPath.clear();
  mCheSsl->setChecked(mPreferences.FtpSsl);
  mChePasswordFtp->setChecked(mPreferences.PublishSavePassword);
}

rules::ButtonInputs winPublish::LoginInputs() const {
  rules::ButtonInputs in;
  in.Protocol = PublishProtocol;
  in.HostingUser = mTxtUserTrevalux->text();
  in.HostingPassword = mTxtPasswordTrevalux->text();
  in.FtpServer = mComServerFtp->currentText();
  in.FtpUser = mTxtUserFtp->text();
  in.FtpPassword = mTxtPasswordFtp->text();
  in.FtpSftp = mComProtocolFtp->currentIndex() == 1;
  in.FtpScheme = rules::ParseServerText(in.FtpServer).Scheme;
  return in;
}

void winPublish::EnablePublishButton() {
  if (!mPusOK) return;
  rules::ButtonInputs in = LoginInputs();
  in.BrowseMode = mLstFolder->isEnabled();
  in.SelectedKind = SelectedKind();
  in.SameWebsite = rules::SameWebsite(mServer->RemoteSolvantoInfoFile.get(), mServer->SolvantoInfoFile);
  in.WorkingDirectoryPath = mServer->WorkingDirectoryPath;
  const rules::ButtonState state = rules::PublishButton(in);
  if (!state.CaptionKey.isEmpty()) mPusOK->setText(Multilingual::GetString(state.CaptionKey));
  mPusOK->setEnabled(state.Enabled);
  if (in.BrowseMode) mCanTools->setEnabled(mLstFolder->isEnabled());
  // Before a login the status line says what the form still needs, so that a greyed Connect is
  // never a riddle.
  if (!in.BrowseMode && !mServer->InitialConnected()) {
    const QString missing = rules::MissingInput(in);
    mStaStatus->setText(missing.isEmpty() ? Text("PublishStatusNotConnected") : missing);
  }
}

void winPublish::pusOK_Action() {
  if (mTxtShell->isVisible() && !mTxtShell->text().isEmpty()) {
    // One line, whatever was pasted: a line end would start a second command.
    const QString line = mTxtShell->text().split(QRegularExpression(QStringLiteral("[\r\n\\x00]"))).first();
    mServer->SendRawCommand(line);
    mTxtShell->clear();
    return;
  }
  if (mServer->InitialConnected() && SelectedKind().compare(QLatin1String("File"), Qt::CaseInsensitive) == 0) {
    mServer->WorkingDirectoryChange(mLstFolder->currentItem()->data(kNameRole).toString());
    mLstFolder->clear();
    mCanBack->setEnabled(false);
    mPusOK->setEnabled(false);
    mStaPath->hide();
    mProLoadFolder->show();
    return;
  }
  if (mServer->InitialConnected()) {
    PublishWebsite(false, false);
    return;
  }
  Connect();
}

void winPublish::Connect() {
  // What is left empty or contradicts itself first; an unusable server text is told below, with
  // the text itself.
  const QString missing = rules::MissingInput(LoginInputs());
  if (!missing.isEmpty()) {
    Host().Error(missing);
    return;
  }
  if (PublishProtocol == rules::kHostingLogin) {
    StartLogin();
    mPrompts.Forget();
    mHosting->User = mTxtUserTrevalux->text();
    mHosting->Password = mTxtPasswordTrevalux->text();
    mHosting->NewPassword.clear();
    mHosting->Login();
    return;
  }
  const rules::ServerText server = rules::ParseServerText(mComServerFtp->currentText());
  if (!server.Error.isEmpty()) {
    Host().Error(server.Error);
    return;
  }
  StartLogin();
  mPrompts.Forget();
  mPasswordKept = false;
  if (server.Shown != mComServerFtp->currentText()) {
    // The chosen entry's server, shown without its scheme: still the entry's form.
    if (!mFilledBy.isEmpty()) mFilledBy = server.Shown;
    mComServerFtp->setEditText(server.Shown);
  }
  mShownServer = server.Shown;
  mServer->Initalize();
  if (!mConnectedPath.isEmpty()) mServer->WorkingDirectoryPath = mConnectedPath;
  if (server.Sftp) mComProtocolFtp->setCurrentIndex(1);
  mServer->SelectProtocol(mComProtocolFtp->currentIndex() == 1, server.Port,
                          quint16(std::clamp<qint64>(mPreferences.FtpPort, 1, 65535)));
  mServer->Address = IdnDomain::EncodeIdnDomain(server.Host);
  mServer->User = mTxtUserFtp->text();
  mServer->Password = mTxtPasswordFtp->text();
  mServer->PassiveMode = true;
  mServer->Connections = int(mPreferences.PublishConnections(mServer->OverSsh()));
  mServer->UseSsl = mCheSsl->isChecked();
  mServer->ConnectAccount();
  mProLoadFolder->show();
}

void winPublish::StartLogin() {
  // The project keeps the target it last published to until another publish is through: a run
  // that fails on the way leaves the quick re-publish as it was.
  setFocus();
  mLstFolder->setEnabled(true);
  mPusOK->setEnabled(false);
  // The login kind and the form stay as they are while connected.
  QTimer::singleShot(1, this, [this] {
    if (mLstFolder->isEnabled()) mTabLogin->setEnabled(false);
  });
}

void winPublish::PublishWebsite(bool force, bool withMedia) {
  if (mServer->QuestionOpen()) return;
  // The server check and the pages' links need the site's address: asked first, before the
  // overwrite questions and before anything goes to the server. The connection is held meanwhile.
  if (claPublishEvents::SiteAddressMissing(CreateWebsite, mAliasNames, mServer->WorkingDirectoryPath)) {
    mServer->HoldForQuestion();
    mPrompts.Later([this, force, withMedia] {
      if (mClosed) return;
      const bool given = claPublishEvents::AskSiteAddress(CreateWebsite);
      if (!given) mPrompts.Tell(Text("PublishErrorNoPageUrlBefore"));
      const bool goesOn = given && !mServer->Canceled() && mServer->InitialConnected();
      mServer->QuestionAnswered(goesOn, [this, force, withMedia] {
        if (!mClosed) PublishWebsite(force, withMedia);
      });
    });
    return;
  }
  claSolvantoInfoFile* remote = mServer->RemoteSolvantoInfoFile.get();
  claSolvantoInfoFile* local = mServer->SolvantoInfoFile;
  if (remote && local && rules::SameWebsite(remote, local)) {
    const QString media = CreateWebsite ? CreateWebsite->GetMediaFolder() : QString();
    claPublishUploadList::SyncWebsite(*local, *remote, media, force, withMedia, Host().LongVersion());
  } else if (remote) {
    AskBeforePublishing(Text("PublishWebsiteOverwriteMessage"),
                        Text("PublishWebsiteOverwriteExplanation", claPublishTransport::Told(remote->WebsiteName)), QString());
    return;
  } else if (FolderHoldsFiles()) {
    AskBeforePublishing(Text("PublishDoReallyPublishQuestion"), Text("PublishDoReallyPublishQuestionExplanation"),
                        Text("ButtonPublish"));
    return;
  }
  ShowUploading();
  mServer->PublishWhatTheServerLacks();
}

void winPublish::AskBeforePublishing(const QString& message, const QString& explanation, const QString& actionCaption) {
  // Asked after the button's event, the connection held meanwhile: one the server closes while
  // the box is open is made again by the publish that follows a yes.
  mServer->HoldForQuestion();
  mPrompts.Ask(message, explanation, actionCaption, QString(), [this](bool yes) {
    const bool goesOn = yes && !mClosed && !mServer->Canceled() && mServer->InitialConnected();
    if (goesOn) ShowUploading();
    mServer->QuestionAnswered(goesOn, [this] {
      if (!mClosed) mServer->PublishWebsite();
    });
  });
}

void winPublish::ShowUploading() {
  // A new run: its failures are told even when an earlier one's were the same.
  mPrompts.Forget();
  mStoppedAtRefusal = false;
  SaveForPublishUpdate();
  mLstFolder->setEnabled(false);
  mTxtFolderPath->setEnabled(false);
  mCanBack->setEnabled(false);
  mCanTools->setEnabled(false);
  mPusOK->hide();
  mPusCancel->setText(Text("ButtonStop"));
  mUploading = true;
}

void winPublish::CheckServer() {
  mPrompts.Forget();
  const QString media = CreateWebsite ? CreateWebsite->GetMediaFolder() : QString();
  if (!mServer->CheckServerFiles(media, Host().LongVersion())) return;
  // The walk goes through the folders below: the browser waits for the site's folder again.
  mCanBack->setEnabled(false);
  mCanTools->setEnabled(false);
  mPusOK->setEnabled(false);
  mStaPath->hide();
  mProLoadFolder->show();
}

bool winPublish::tcpServer_ServerChecked(const claServerRepair::Findings& findings) {
  // A check the user stopped needs no word about why it ended.
  if (mClosed || mServer->Canceled()) return false;
  mProLoadFolder->hide();
  mStaPath->show();
  EnablePublishButton();
  const QString message = claServerRepair::Message(findings);
  // A check that failed may end inside the connection's own event: told after it.
  if (!findings.Error.isEmpty()) {
    mPrompts.Tell(message + QLatin1Char('\n') + claServerRepair::Explanation(findings));
    return false;
  }
  if (findings.Damaged().isEmpty()) {
    mPrompts.Later([message] { Host().UserInterface().ShowMessage(message); });
    return false;
  }
  AskToSendRepairs(findings);
  return false;
}

void winPublish::AskToSendRepairs(const claServerRepair::Findings& findings) {
  // Asked after the client's event, the connection held meanwhile: the yes sends the damaged
  // entries in a publish run, over a connection made again when the server closed it meanwhile.
  mServer->HoldForQuestion();
  mPrompts.Ask(claServerRepair::Message(findings), claServerRepair::Explanation(findings), Text("PublishCheckServerSend"),
               QString(), [this, findings](bool yes) {
                 const bool goesOn = yes && !mClosed && !mServer->Canceled() && mServer->InitialConnected();
                 if (goesOn) ShowUploading();
                 mServer->QuestionAnswered(goesOn, [this, findings] {
                   if (!mClosed) mServer->SendRepairs(findings);
                 });
               });
}

bool winPublish::FolderHoldsFiles() const {
  for (int i = 0; i < mLstFolder->count(); ++i)
    if (mLstFolder->item(i)->data(kKindRole).toString().compare(QLatin1String("File"), Qt::CaseInsensitive) == 0) return true;
  return false;
}

void winPublish::pusCancel_Action() {
  mHosting->Disconnect();
  const bool stopping = mUploading && mResult != Result::Published;
  // After a finished upload (debug mode keeps the dialog open) the button only closes it.
  if (mResult != Result::Published) CancelServer();
  if (stopping) TellStopped();
  done(QDialog::Rejected);
}

void winPublish::TellStopped() {
  claPublishEvents::Facts facts = Facts();
  // The user's Stop is the reason, not what the connection said as it ended; the run's end told
  // meanwhile (a probe's removal waits for it) has put the window back to browsing.
  facts.lastError.clear();
  facts.uploading = true;
  const QString text = claPublishEvents::NotFinished(facts);
  if (text.isEmpty()) return;
  // The window's own queue of boxes goes with it: the message comes once it has closed. The
  // user's own Stop is no error.
  QTimer::singleShot(0, qApp, [text] { Host().UserInterface().ShowMessage(text); });
}

void winPublish::CancelServer() {
  if (!mServer->ProbeOnServer()) {
    mServer->Cancel();
    return;
  }
  // The probe tells anyone the server's PHP version: the window waits for its removal.
  if (!mServer->CancelAndWait(claFtpSocket::kProbeRemovalMs)) Host().Error(Text("PublishErrorProbeLeft"));
}

void winPublish::reject() { pusCancel_Action(); }

void winPublish::closeEvent(QCloseEvent* event) {
  // The close box is a Cancel: a run not finished ends not published.
  mHosting->Disconnect();
  if (mResult != Result::Published) CancelServer();
  QDialog::closeEvent(event);
}

bool winPublish::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mComServerFtp &&
      (event->type() == QEvent::FocusOut ||
       (event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                              static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter)))) {
    // What the box does while this event is delivered, it does on its own; the flag goes once the
    // event has been handled.
    mLeavingServerText = true;
    QTimer::singleShot(0, this, [this] { mLeavingServerText = false; });
  }
  // Return in the folder field opens the folder; it does not press the window's default button.
  if (watched == mTxtFolderPath && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OpenTypedFolder();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void winPublish::OpenTypedFolder() {
  if (!mServer->InitialConnected() || !mLstFolder->isEnabled() || mUploading) return;
  const QString typed = mTxtFolderPath->text().trimmed();
  if (typed.isEmpty()) return;
  const QString path = rules::TypedFolder(mServer->WorkingDirectoryPath, typed);
  if (path.isEmpty()) {
    Host().Error(Text("PublishFolderPathUnusable", typed));
    return;
  }
  mServer->WorkingDirectoryChange(path);
  mLstFolder->clear();
  mCanBack->setEnabled(false);
  mPusOK->setEnabled(false);
  mStaPath->hide();
  mProLoadFolder->show();
}

void winPublish::canBack_Action() {
  mStaPath->hide();
  mProLoadFolder->show();
  mServer->WorkingDirectoryUp();
  mLstFolder->clear();
  mCanBack->setEnabled(false);
  mPusOK->setEnabled(false);
}

void winPublish::SaveForRecents() {
  // The entry names its protocol, so that choosing it again logs in the same way.
  const QString server = mServer->RecentServerEntry(ServerFtp());
  rules::SaveForRecents(mPreferences.FtpRecentServer, mPreferences.FtpRecentUser,
                        mPreferences.FtpRecentWorkingDirectoryPath, server, mTxtUserFtp->text(),
                        mServer->WorkingDirectoryPath);
}

void winPublish::SaveForPublishUpdate() {
  const bool hosting = PublishProtocol == rules::kHostingLogin;
  rules::SaveForPublishUpdate(mPreferences.PublishedServer, mPreferences.PublishedUser,
                              mPreferences.PublishedWorkingDirectoryPath, hosting, ServerFtp(),
                              hosting ? mTxtUserTrevalux->text() : mTxtUserFtp->text(), mServer->WorkingDirectoryPath);
}

// ---------------------------------------------------------------------------------------------
// The FTP client's events

void winPublish::tcpServer_FileListReceived(const QString& folder, const QString& names, const QString& details) {
  if (mClosed) return;
  bool partial = false;
  const QList<rules::FolderRow> rows =
      rules::ParseFolderListing(folder, names, details, mServer->RemoteSolvantoInfoFile.get(), mAliasNames, &partial);
  partial = partial || mServer->ListingCut();
  const QString path = mServer->WorkingDirectoryPath;
  const qsizetype depth = path.split(QLatin1Char('/')).size();
  const QString alias = rules::AliasOf(mAliasNames, folder);
  if (!folder.isEmpty())
    mStaPath->setText(Text("PublishPathFolder", depth == 3 && !alias.isEmpty() ? alias : folder));
  else if (PublishProtocol != rules::kHostingLogin)
    mStaPath->setText(Text("PublishPathWebserver", ServerFtp()));
  else
    mStaPath->setText(mTxtUserTrevalux->text());
  if (partial)
    mStaPath->setText(mStaPath->text() + QLatin1Char(' ') +
                      Text("PublishFolderListingPartial", QLocale().toString(rules::kMaxListingLines)));
  mProLoadFolder->hide();
  mStaPath->show();
  mTxtFolderPath->setText(path);
  mTxtFolderPath->setEnabled(true);
  if (depth > 2) mCanBack->setEnabled(true);
  mLstFolder->clear();
  for (const rules::FolderRow& row : rows) {
    auto* item = new QListWidgetItem(row.Shown, mLstFolder);
    item->setData(kNameRole, row.Name);
    item->setData(kKindRole, row.Kind);
    item->setIcon(PictureIcon(row.Kind == QLatin1String("File")      ? "picPublishIconFolder"
                              : row.Kind == QLatin1String("Website") ? "picPublishIconWebsite"
                                                                     : "picPublishIconWebsiteDamaged"));
  }
  if (PublishProtocol == rules::kFtpLogin) SaveForRecents();
  EnablePublishButton();
}

claPublishEvents::Facts winPublish::Facts() const {
  claPublishEvents::Facts f =
      claPublishEvents::Read(*mServer, claPublishEvents::Owner::Window, PublishProtocol == rules::kHostingLogin, true);
  f.uploading = mUploading;
  f.stoppedAtRefusal = mStoppedAtRefusal;
  return f;
}

void winPublish::tcpServer_Error() {
  if (mClosed) return;
  mPrompts.Tell(claPublishEvents::ConnectionFailed(Facts()));
}

bool winPublish::tcpServer_FtpError(claFtpSocket::FtpError code) {
  if (mClosed) return false;
  using Error = claFtpSocket::FtpError;
  switch (code) {
    case Error::LoginRefused:
      mPrompts.Tell(claPublishEvents::FtpError(code, Facts()));
      mServer->Disconnect();
      return false;
    case Error::UploadAborted:
      // Only during an upload: the end of the run says why, in one message.
      return false;
    case Error::ConnectionRefused:
    case Error::ConnectionClosed:
      if (mUploading) return false;  // as for an aborted upload
      mPrompts.Tell(claPublishEvents::FtpError(code, Facts()));
      mServer->Disconnect();
      return false;
    case Error::TlsRequired:
      // The box is ticked for the next Connect when the user agrees; nothing is retried unasked.
      mPrompts.Ask(Text("PublishErrorTlsRequired"), Text("PublishErrorTlsRequiredQuestion"), Text("ButtonOK"), QString(),
                   [this](bool yes) {
                     if (yes && !mClosed) mCheSsl->setChecked(true);
                   });
      mServer->Disconnect();
      return false;
  }
  return false;
}

bool winPublish::tcpServer_FileRefused(claPublishWindowServer& client) {
  if (mClosed) return false;
  mEvents.FileRefused(client, [this](bool carryOn) {
    if (carryOn) return;
    mStoppedAtRefusal = true;
    RestoreUploadLayout();
  });
  return true;
}

void winPublish::RestoreUploadLayout() {
  mUploading = false;
  // Nothing runs any more that the button could stop.
  mPusCancel->setText(Text("ButtonCancel"));
  mPusOK->show();
  mLstFolder->setEnabled(true);
  mTxtFolderPath->setEnabled(true);
  if (mServer->WorkingDirectoryPath.split(QLatin1Char('/')).size() >= 3) mCanBack->setEnabled(true);
}

void winPublish::tcpServer_StatusChanged(claFtpSocket::ConnectionStatus status, qint64 progress, qint64 maximum,
                                         const QString& text, qint64 percent) {
  if (mClosed) return;
  const bool same = rules::SameWebsite(mServer->RemoteSolvantoInfoFile.get(), mServer->SolvantoInfoFile);
  const QString connected = status == claFtpSocket::ConnectionStatus::Connected
                                ? rules::ConnectedStatus(PublishProtocol == rules::kHostingLogin, text, mAliasNames, same)
                                : QString();
  const QString line = rules::StatusText(status, text, percent, connected);
  if (!line.isNull()) mStaStatus->setText(line);
  // The bar counts in ints; an upload list of millions of entries still fits once scaled.
  const qint64 scale = std::max<qint64>(1, maximum / 1000000000 + 1);
  mProStatus->setRange(0, int(maximum / scale));
  mProStatus->setValue(int(std::clamp<qint64>(progress, 0, maximum) / scale));
}

void winPublish::tcpServer_SslStatusChanged(int state) {
  if (mClosed) return;
  mSslStatus = state;
  mCanSsl->SetStatus(state);
}

void winPublish::tcpServer_SslNotSupportedAsked(std::function<void(bool stop)> answered) {
  mEvents.SslNotSupported(mSkipSslNotSupported, std::move(answered));
}

void winPublish::tcpServer_CertificateAsked(const QString& host, quint16 port, const QByteArray& sha256,
                                            const QStringList& errors,
                                            std::function<void(claFtpSocket::CertificateAnswer)> answered) {
  mEvents.Certificate(host, port, sha256, errors, std::move(answered));
}

void winPublish::tcpServer_HostKeyAsked(const QString& host, quint16 port, const QString& fingerprint,
                                        std::function<void(claFtpSocket::CertificateAnswer)> answered) {
  mEvents.HostKey(host, port, fingerprint, std::move(answered));
}

void winPublish::tcpServer_KeyPassphraseAsked(const QString& keyFile, bool wrongBefore,
                                              std::function<void(claFtpSocket::PassphraseAnswer)> answered) {
  // The sheet opens once the session's event has returned; the session waits for the answer.
  mEvents.Passphrase(
      [this, keyFile, wrongBefore]() -> claFtpSocket::PassphraseAnswer {
        std::optional<QString> typed = winKeyPassphrase::AskRemembered(this, mPasswords, keyFile, wrongBefore);
        if (!typed) return {false, {}, Text("PublishKeyPassphraseCancelled", QDir::toNativeSeparators(keyFile))};
        return {true, std::move(*typed), {}};
      },
      std::move(answered));
}

bool winPublish::tcpServer_CertificateTrusted(const QString& host, quint16 port, const QByteArray& sha256) {
  return rules::CertificateTrusted(mPreferences.FtpTrustedCertificates, host, port, sha256);
}

void winPublish::tcpServer_TrustCertificate(const QString& host, quint16 port, const QByteArray& sha256) {
  mPreferences.TrustCertificate(host, port, sha256);
}

void winPublish::tcpServer_LoggedIn() {
  if (mClosed || PublishProtocol != rules::kFtpLogin) return;
  SaveForRecents();
  // A login with the user's keys leaves the field empty: there is no password to keep. The
  // keychain may wait or tell a failure of its own: once a Connect, after the login's event.
  if (mPasswordKept || !mChePasswordFtp->isChecked() || !mPasswords || mTxtPasswordFtp->text().isEmpty()) return;
  mPasswordKept = true;
  mPrompts.Later([this, server = ServerFtp(), user = mTxtUserFtp->text(), password = mTxtPasswordFtp->text()] {
    if (!mClosed && mPasswords) mPasswords->SetPassword(server, user, password);
  });
}

void winPublish::ResetToLogin() {
  mTabLogin->setEnabled(true);
  mTxtFolderPath->clear();
  mTxtFolderPath->setEnabled(false);
  mLstFolder->setEnabled(false);
  mLstFolder->clear();
  mCanBack->setEnabled(false);
  mCanTools->setEnabled(false);
  mStaPath->hide();
  mPusOK->setText(Text("ButtonConnect"));
  EnablePublishButton();
  mSkipSslNotSupported = false;
  mProLoadFolder->hide();
}

void winPublish::tcpServer_Disconnected() {
  if (mClosed || !mServer->QuitConnection()) return;
  // A connection ended before the upload by a reason of its own says why; during the upload the
  // run's end says it.
  if (!mUploading)
    if (const QString why = mServer->OwnEndReason(); !why.isEmpty()) mPrompts.Tell(why);
  ResetToLogin();
  if (mServer->Canceled()) {
    RestoreUploadLayout();
    mLstFolder->setEnabled(false);
    mStaPath->clear();
  }
}

void winPublish::tcpServer_PublishFinished(bool finished) {
  if (mClosed) return;
  // The run's end: what it learnt of the server (the connections it took, a probe it left) is
  // written for the runs after it, also while the window stays open; out of the client's event,
  // as a failed write's box runs a loop of its own.
  QTimer::singleShot(0, this, [this] {
    if (!mClosed) mPreferences.Save();
  });
  if (!finished) {
    // Why, what is not on the server, and that the next publish sends it; the user's Stop at a
    // refused file leaves the window as it is.
    const claPublishEvents::Facts facts = Facts();
    mStoppedAtRefusal = false;
    mPrompts.Tell(claPublishEvents::WithProbeLeft(claPublishEvents::NotFinished(facts), facts));
    if (!facts.stoppedAtRefusal && mUploading) {
      RestoreUploadLayout();
      ResetToLogin();
    }
    return;
  }
  mUploading = false;
  mResult = Result::Published;
  Host().PlaySound(sndComplete());
  // What the server did not do of what it was asked (a folder's mode it kept leaves the forms,
  // the blog and the shop unable to store anything) is told as the command line prints it.
  const QString warnings = claPublishEvents::PublishedWithWarnings(mServer->Warnings());
  // In debug mode the protocol stays readable: the dialog waits for Close, and the run still
  // counts as published.
  if (mTxtProtocol->isVisible()) {
    mPusCancel->setText(Text("ButtonClose"));
    if (!warnings.isEmpty()) mPrompts.Note(warnings);
    return;
  }
  done(QDialog::Accepted);
  // The window's own queue of boxes goes with it: the message comes once it has closed. The site
  // is published: what the server left undone is a warning, no error.
  if (!warnings.isEmpty()) QTimer::singleShot(0, qApp, [warnings] { Host().UserInterface().ShowMessage(warnings); });
}

void winPublish::tcpServer_ProtocolMessage(const QString& line) {
  if (mClosed || !mTxtProtocol->isVisible()) return;
  mTxtProtocol->appendPlainText(line);
}

void winPublish::tcpServer_ServerCheckAsks(std::function<void()> ask) { mEvents.ServerCheckAsks(std::move(ask)); }

void winPublish::tcpServer_CheckServer() {
  if (mClosed) return;
  mStaStatus->setText(Text("PublishStatusCheckingServer"));
}

// ---------------------------------------------------------------------------------------------
// The hosting login's events

void winPublish::tcpTrevaluxHosting_LoginSuccessful(const QHash<QString, QString>& reply,
                                                    const QHash<QString, QString>& aliases) {
  if (mClosed) return;
  mPreferences.PublishTrevaluxUser = mTxtUserTrevalux->text();
  // The account's initial password was just replaced: the new one is the account's now, also for
  // a second Connect from this dialog; it is kept beyond the dialog only with the box ticked.
  if (!mHosting->NewPassword.isEmpty()) mTxtPasswordTrevalux->setText(mHosting->NewPassword);
  // The keychain may wait or tell a failure of its own: after the login's event.
  if (mChePasswordTrevalux->isChecked() && mPasswords)
    mPrompts.Later([this, user = mTxtUserTrevalux->text(), password = mTxtPasswordTrevalux->text()] {
      if (!mClosed && mPasswords) mPasswords->SetPassword(user, password);
    });
  mHosting->ClearPasswords();
  mServer->Initalize();
  mServer->SelectProtocol(false, 0, quint16(std::clamp<qint64>(mPreferences.FtpPort, 1, 65535)));
  mServer->Address = IdnDomain::EncodeIdnDomain(reply.value(QStringLiteral("ftpserver")).trimmed());
  mServer->User = reply.value(QStringLiteral("ftpuser"));
  mServer->Password = reply.value(QStringLiteral("ftppassword"));
  mServer->PassiveMode = true;
  mServer->Connections = int(mPreferences.PublishConnections(mServer->OverSsh()));
  // The service's accounts are always reached encrypted, whatever the FTP tab's box says.
  mServer->UseSsl = true;
  mAliasNames = aliases;
  mShownServer.clear();
  if (aliases.size() == 1) {
    const QString folder = aliases.cbegin().key();
    // A folder name the service hands out is used only when it is one plain name.
    if (rules::UsableFolderName(folder)) mServer->WorkingDirectoryPath = QLatin1Char('/') + folder + QLatin1Char('/');
  }
  mServer->ConnectAccount();
  mProLoadFolder->show();
  mPreferences.trevaluxCloudRegistered = true;
}

void winPublish::ResetHostingLogin() {
  ResetToLogin();
  mProStatus->setRange(0, 1);
  mProStatus->setValue(0);
  mStaStatus->setText(Text("PublishStatusNotConnected"));
}

void winPublish::tcpTrevaluxHosting_LoginFailed() {
  if (mClosed) return;
  mPrompts.Tell(Text("TrevaluxCloudErrorUserPasswordIncorrect"));
  ResetHostingLogin();
}

void winPublish::tcpTrevaluxHosting_Error(int code, const QString& message) {
  if (mClosed) return;
  // The user cancelled the new password: nothing to tell.
  mPrompts.Tell(claPublishEvents::HostingError(code, message, Facts()));
  ResetHostingLogin();
}

void winPublish::tcpTrevaluxHosting_StatusChanged(int status, qint64 value, qint64 maximum) {
  if (mClosed) return;
  if (status == 0) mStaStatus->setText(Text("PublishStatusNotConnected"));
  else if (status == 1) mStaStatus->setText(Text("PublishStatusConnecting"));
  mProStatus->setRange(0, int(std::clamp<qint64>(maximum, 0, INT_MAX)));
  mProStatus->setValue(int(std::clamp<qint64>(value, 0, INT_MAX)));
}

void winPublish::tcpTrevaluxHosting_ProtocolMessage(const QString& line) {
  if (mClosed || !mTxtProtocol->isVisible()) return;
  mTxtProtocol->appendPlainText(line);
}
