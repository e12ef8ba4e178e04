#include "claServerCheck.h"

#include "IdnDomain.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claProject.h"
#include "claPublishWindowServer.h"
#include "claServerFileNames.h"
#include "claShowPropertyBuildError.h"
#include "claUndoManager.h"
#include "Multilingual.h"

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

QString JsonText(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toDouble()) : QString();
}
}  // namespace

claServerCheck::claServerCheck(claPublishWindowServer& client)
    : mClient(client),
      mNetwork(std::make_unique<QNetworkAccessManager>()),
      mStartCheck(kStartDelayMs, [this] { Send(); }),
      mTimeout(client.ServerCheckGiveUpMs, [this] { GiveUp(); }) {}

claServerCheck::~claServerCheck() {
  if (mReply) {
    mReply->disconnect(this);
    mReply->abort();
    mReply->deleteLater();
  }
}

void claServerCheck::Start() {
  claCreateWebsite* build = mClient.Parent ? mClient.Parent->PublishBuild() : nullptr;
  if (build && build->Project) {
    claDynamicVariables& d = build->Project->Dyn();
    const QString pageUrl = d.GetString(u"PageUrl");
    const QHash<QString, QString> aliases = mClient.Parent->PublishAliasNames();
    if ((pageUrl.isEmpty() || (!mClient.HostingDomain.isEmpty() && pageUrl.contains(mClient.HostingDomain, Qt::CaseInsensitive))) &&
        !aliases.isEmpty()) {
      const QString folder = mClient.WorkingDirectoryPath.section(u'/', -2, -2);
      for (auto it = aliases.cbegin(); it != aliases.cend(); ++it) {
        if (folder.isEmpty() || it.key().compare(folder, Qt::CaseInsensitive) != 0) continue;
        // The service's alias becomes the site's address in every page: a host name or nothing.
        if (!IdnDomain::IsHostName(it.value())) break;
        if (claUndoManager* undo = build->Project->UndoManager()) undo->StopStep(Text("UndoModification"));
        d.SetValue(u"PageUrl", (QStringLiteral("https://") + it.value()).toUtf8());
        d.Assign(u"ModificationDate", claDate{double(QDateTime::currentMSecsSinceEpoch()) / 1000.0});
        break;
      }
    }
  }
  mHolding = true;
  mClient.HoldForCheck();
  Later([this] { AskAddress(Ask::Missing); });
}

void claServerCheck::Later(std::function<void()> step) {
  QTimer::singleShot(0, this, [this, step = std::move(step)] {
    if (mOver) return;
    const QPointer<claServerCheck> alive(this);
    std::function<void()> guarded = [alive, step] {
      // A Stop or a failure ended the run while the step waited its turn: nothing is asked.
      if (!Goes(alive)) return;
      step();
    };
    if (mClient.Parent) mClient.Parent->tcpServer_ServerCheckAsks(std::move(guarded));
    else guarded();
  });
}

bool claServerCheck::Goes(const QPointer<claServerCheck>& check) {
  return check && !check->mOver && !check->mClient.QuitConnection();
}

void claServerCheck::EndFailed(const QString& reason) {
  mOver = true;
  mStartCheck.Cancel();
  mTimeout.Cancel();
  if (std::exchange(mHolding, false)) mClient.EndCheckHold(false);
  mClient.FailFromCheck(reason);
}

void claServerCheck::AskAddress(Ask ask) {
  if (mOver) return;
  claCreateWebsite* build = mClient.Parent ? mClient.Parent->PublishBuild() : nullptr;
  QString address;
  if (!build) {
    // Without a build there is nothing to ask: probe nothing and go on.
    Continue(Outcome::Ignored);
    return;
  }
  // A question runs a loop of its own, in which the user may stop the run or close its window:
  // its answer goes nowhere then.
  const QPointer<claServerCheck> alive(this);
  if (ask == Ask::Missing) {
    address = build->GetPageUrl(QString(), true, false);
    if (!Goes(alive)) return;
    // No address given, by a cancel or by nobody there to ask: the probe cannot be checked and
    // the pages' addresses cannot be filled in, so the run ends here, saying how to go on.
    if (build->CancelBuild || address.isEmpty()) {
      mOutcome = Outcome::Cancelled;
      EndFailed(Text("PublishErrorNoPageUrl"));
      return;
    }
  }
  bool shut = false;
  if (ask == Ask::CheckFailed) {
    const bool cancelledBefore = build->CancelBuild;
    address = build->GetPageUrl(QString(), true, true);
    if (!Goes(alive)) {
      // The build is the job's and outlives the window: its state is left as the question found it.
      build->CancelBuild = cancelledBefore;
      return;
    }
    const claShowPropertyBuildError* asked = build->ShowPropertyBuildError();
    shut = !cancelledBefore && build->CancelBuild && asked && asked->Answer == claBuildErrorAnswer::Dismissed;
  }
  if (!address.isEmpty() && !build->CancelBuild) {
    mPageUrl = address;
    mStartCheck.Start();
    return;
  }
  if (ask == Ask::CheckFailed && build->CancelBuild) {
    build->CancelBuild = false;
    // The cancel button reads "Ignore" and goes on; a window shut by Escape or its close box
    // stops the run before a page is sent.
    if (shut) {
      mOutcome = Outcome::Cancelled;
      EndFailed(Text("PublishErrorPageUrlCancelled"));
      return;
    }
    Continue(Outcome::Ignored);
  }
}

void claServerCheck::Send() {
  if (mOver) return;
  mDone = false;
  if (mReply) {
    mReply->disconnect(this);
    mReply->abort();
    mReply->deleteLater();
    mReply = nullptr;
  }
  QString address = mPageUrl;
  const QUrl base(address);
  if (base.isValid() && !base.host().isEmpty()) {
    QUrl ace = base;
    ace.setHost(QString::fromLatin1(QUrl::toAce(base.host())));
    address = ace.toString();
  }
  // The address the user typed usually ends in "/"; the probe sits right below it.
  mRequested = address + (address.endsWith(u'/') ? QString() : QStringLiteral("/")) + claServerFileNames::kServerCheck;
  const QUrl url(mRequested);
  if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) {
    mDone = true;
    Later([this] { AskAddress(Ask::CheckFailed); });
    return;
  }
  QNetworkRequest request(url);
  request.setTransferTimeout(kRequestTimeoutMs);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  mReply = mNetwork->get(request);
  connect(mReply, &QNetworkReply::finished, this, [this] {
    // Any HTTP answer is read (a 404 page is a wrong address); no answer at all is a failure.
    if (mReply && mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() > 0) Replied();
    else Failed();
  });
  connect(mReply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
    if (received > kMaxReplyBytes && mReply) mReply->abort();
  });
  mTimeout.Start();
}

void claServerCheck::Replied() {
  if (mDone || mOver || !mReply) return;
  mDone = true;
  mTimeout.Cancel();
  const QByteArray body = mReply->read(kMaxReplyBytes);
  QJsonParseError error{};
  const QJsonDocument json = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !json.isObject()) {
    Later([this] { AskAddress(Ask::CheckFailed); });
    return;
  }
  const QJsonObject o = json.object();
  if (!o.contains(QLatin1String("solvantoServerCheck")) || JsonText(o, "solvantoServerCheck") != mClient.ServerTestId) {
    Later([this] { AskAddress(Ask::CheckFailed); });
    return;
  }
  // A message box of the build context runs a loop of its own: told once this reply has returned.
  const auto tell = [this](Outcome outcome, QString message, QString explanation) {
    Later([this, outcome, message = std::move(message), explanation = std::move(explanation)] {
      if (claCreateWebsite* build = mClient.Parent ? mClient.Parent->PublishBuild() : nullptr) {
        const QPointer<claServerCheck> alive(this);
        build->BuildError(message, explanation, true);
        build->CancelBuild = false;
        if (!Goes(alive)) return;
      }
      Continue(outcome);
    });
  };
  if (JsonText(o, "phpActive") != u"yes") {
    tell(Outcome::NoPhp, Text("ProjectErrorNoPhp"), Text("ProjectErrorNoPhpExplanation"));
    return;
  }
  if (o.contains(QLatin1String("phpUpdateVersion")) && o.contains(QLatin1String("phpVersion")) &&
      o.contains(QLatin1String("phpMinVersion")) && JsonText(o, "phpUpdateVersion") == u"yes") {
    tell(Outcome::OldPhp,
         Multilingual::GetString(QStringLiteral("ProjectErrorOldPhp"), JsonText(o, "phpVersion"), JsonText(o, "phpMinVersion")),
         Text("ProjectErrorOldPhpExplanation"));
    return;
  }
  Continue(Outcome::Confirmed);
}

void claServerCheck::Failed() {
  if (mDone || mOver) return;
  mDone = true;
  mTimeout.Cancel();
  Later([this] { AskAddress(Ask::CheckFailed); });
}

void claServerCheck::GiveUp() {
  if (mDone || mOver) return;
  mDone = true;
  if (mReply) {
    mReply->disconnect(this);
    mReply->abort();
    mReply->deleteLater();
    mReply = nullptr;
  }
  Continue(Outcome::GaveUp);
}

void claServerCheck::Continue(Outcome outcome) {
  if (mOver) return;
  mOver = true;
  mOutcome = outcome;
  mStartCheck.Cancel();
  mTimeout.Cancel();
  if (!std::exchange(mHolding, false)) {
    mClient.ContinuePublish();
    return;
  }
  // A connection the server ended meanwhile is made again by the publish that goes on.
  claPublishWindowServer& client = mClient;
  client.EndCheckHold(true, [&client] { client.ContinuePublish(); });
}
