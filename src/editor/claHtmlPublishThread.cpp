#include "claHtmlPublishThread.h"

#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claHost.h"
#include "claPasswordManager.h"
#include "claProject.h"
#include "claPublishWindow.h"
#include "claServerFileNames.h"
#include "claSiteBuild.h"
#include "claSolvantoInfoFile.h"
#include "winDocument.h"
#include "winHostingDone.h"

#include <QDir>
#include <QFile>

const QString claHtmlPublishThread::UpdatingManifestName{claServerFileNames::kUpdatingManifest};

namespace {

QString ProjectString(const claProject& project, QStringView key) {
  const claValue* value = project.Dyn().Get(key);
  return value ? value->ToString() : QString();
}

}  // namespace

claHtmlPublishThread::claHtmlPublishThread(winDocument* document, const QString& caption, bool update)
    : claPerformThread(document, caption), Update(update), mWindow(document) {}

claHtmlPublishThread::~claHtmlPublishThread() = default;

void claHtmlPublishThread::Event_ThreadRun() {
  winDocument* window = mWindow.data();
  if (!window || !window->Project()) return;
  if (!window->QuitEdit.WaitCleared(claQuitEdit::kWaitMs)) {
    mEditPending = true;
    return;
  }
  // Made under a name nobody uses: files of an earlier build must not travel with this upload.
  try {
    f = claCreateWebsite::MakeTemporaryBuildFolder(QStringLiteral("publish_temp_"), 5);
  } catch (const claFileSystemException& refusal) {
    claSiteBuild::TellRefusal(refusal.Message());
    return;
  }
  c = claSiteBuild(*window->Project(), {.folder = f, .kind = BuildKind::Publish, .websiteName = window->SuggestionName},
                   &Progress)
          .Run()
          .website;
  if (!c || !c->SolvantoInfoFile) return;

  // The twin the upload sends first under the manifest's name, so that the server's manifest says
  // an upload is under way until the final one arrives last.
  claSolvantoInfoFile& manifest = *c->SolvantoInfoFile;
  manifest.Updating = true;
  const QString path = QDir(c->GetProjectFolder()).filePath(UpdatingManifestName);
  QFile out(path);
  const QByteArray bytes = manifest.GetData(Host().LongVersion()).toUtf8();
  try {
    const QString doing = Multilingual::GetStringOr(QStringLiteral("FileCannotWriteFile"), QStringLiteral("Cannot write the file"));
    claFileSystemException::Try(doing, path, out, [&] { return out.open(QIODevice::WriteOnly | QIODevice::Truncate); });
    claFileSystemException::Try(doing, path, out, [&] { return out.write(bytes) == bytes.size() && out.flush(); });
  } catch (const claFileSystemException& refusal) {
    // Nothing goes to the server; the folder goes with the job's finish.
    c.reset();
    claSiteBuild::TellRefusal(refusal.Message());
  }
}

void claHtmlPublishThread::Event_ThreadFinish() {
  winDocument* window = mWindow.data();
  if (mEditPending) Host().Error(Multilingual::GetString(QStringLiteral("DocumentBuildEditPending")));
  if (window && c) {
    c->ApplyToProject();
    HandOver(*window);
  }
  // Whatever became of the upload, the folder was this job's alone.
  if (!f.isEmpty()) QDir(f).removeRecursively();
}

void claHtmlPublishThread::HandOver(winDocument& window) {
  claProject& project = *window.Project();
  QString server;
  QString user;
  QString path;
  bool found = false;
  if (Update) {
    const QString lastServer = ProjectString(project, u"LastPublishServer");
    const QString lastUser = ProjectString(project, u"LastPublishUser");
    const QString lastPath = ProjectString(project, u"LastPublishPath");
    // The latest entry that matches wins.
    for (const claHost::PublishTarget& target : Host().PublishedTargets()) {
      if (target.Server.compare(lastServer, Qt::CaseInsensitive) == 0 &&
          target.User.compare(lastUser, Qt::CaseInsensitive) == 0 &&
          target.Path.compare(lastPath, Qt::CaseInsensitive) == 0) {
        server = target.Server;
        user = target.User;
        path = target.Path;
        found = true;
      }
    }
    if (!found || (server.isEmpty() && user.isEmpty())) Update = false;
  }

  const auto& factory = claPublishWindow::Factory();
  std::unique_ptr<claPublishWindow> publish =
      factory ? factory(Update ? claPublishWindow::Kind::PublishUpdate : claPublishWindow::Kind::Publish) : nullptr;
  if (!publish) {
    Host().Error(Multilingual::GetString(QStringLiteral("PublishWindowUnavailable")));
    return;
  }
  publish->Document = &window;
  publish->CreateWebsite = c.get();
  QString address;
  if (Update) {
    // Asked only now, once, for the target that is used. An SFTP login tries the user's keys
    // first: its run asks for the password only when they do not open the account.
    const bool sftp = ProjectString(project, u"LastPublishProtocol").compare(QLatin1String("sftp"), Qt::CaseInsensitive) == 0 ||
                      server.startsWith(QLatin1String("sftp://"), Qt::CaseInsensitive);
    // An anonymous FTP login has none to ask.
    QString password;
    if (claPasswordManager* passwords = Host().Passwords())
      password = server.isEmpty() ? passwords->GetPassword(user, true)
                                  : passwords->GetPassword(server, user, !sftp && !claPasswordManager::AnonymousLogin(user));
    publish->ServerText = server.isEmpty() ? user : server;
    publish->PathText = server.isEmpty() ? QString() : path;
    publish->LoginServer = server;
    publish->LoginUser = user;
    publish->LoginPassword = password;
    publish->LoginPath = path;
    publish->LoginProtocol = ProjectString(project, u"LastPublishProtocol");
    publish->SetPublishFolder(f, c.get(), f);
    publish->SolvantoInfoFile = c->SolvantoInfoFile.get();
    mPublished = publish->ShowModal();
    publish->LoginPassword.fill(QChar(0));
  } else {
    publish->SetPublishFolder(f, c.get(), f);
    publish->SolvantoInfoFile = c->SolvantoInfoFile.get();
    mPublished = publish->ShowModal();
    if (mPublished) {
      const QString remote = publish->WorkingDirectoryPath();
      if (publish->HostingProtocol()) {
        const QString folder = remote.section(QLatin1Char('/'), 1, 1);
        const QHash<QString, QString> aliases = publish->AliasNames();
        // The service's alias is opened in the browser: only a host name makes an address.
        for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
          if (!folder.isEmpty() && it.key().compare(folder, Qt::CaseInsensitive) == 0)
            address = winHostingDone::SiteAddress(it.value());
        publish->SetPublishUpdateData(QString(), publish->UserHosting(), remote);
      } else {
        publish->SetPublishUpdateData(publish->ServerFtp(), publish->UserFtp(), remote, publish->ProtocolFtp());
      }
    }
  }
  publish.reset();
  if (mPublished) window.ShowWebsitePublishedMessage(Update, address);
}
