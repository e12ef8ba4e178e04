#include "claServerRepair.h"
#include "claPublishEvents.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include "Multilingual.h"
#include "claFtpSocket.h"
#include "claPublishDialogRules.h"
#include "claPublishListingQueue.h"
#include "claServerFileNames.h"
#include "claSolvantoInfoFile.h"
#include "claUploadList.h"

namespace {
const QString kManifestName{claServerFileNames::kManifest};
const QString kProbeName{claServerFileNames::kServerCheck};

QStringList Lines(const QString& text) {
  QStringList lines;
  for (QString line : text.split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (!line.isEmpty()) lines.append(line);
  }
  return lines;
}

// The kind and size of a LIST line in the Unix long format; other forms give neither.
claServerRepair::RemoteItem DetailOf(const QString& line) {
  claServerRepair::RemoteItem item;
  const QStringList fields = line.simplified().split(u' ');
  if (fields.size() < 9 || fields[0].size() < 10) return item;
  item.Folder = fields[0].startsWith(u'd');
  bool ok = false;
  const qint64 size = fields[4].toLongLong(&ok);
  // A link's size is the link's, not its target's.
  if (ok && !item.Folder && fields[0].startsWith(u'-')) item.Size = size;
  item.Modified = fields.mid(5, 3).join(u' ');
  return item;
}
}  // namespace

claServerRepair::Tree claServerRepair::ParseListing(const QString& names, const QString& details) {
  QHash<QString, RemoteItem> detailByName;
  for (const QString& line : Lines(details)) detailByName.insert(claPublishDialogRules::ListLineName(line), DetailOf(line));
  Tree tree;
  const QStringList nameLines = Lines(names);
  if (nameLines.isEmpty()) {
    for (auto it = detailByName.cbegin(); it != detailByName.cend(); ++it)
      if (claPublishDialogRules::UsableFolderName(it.key())) tree.insert(it.key(), *it);
    return tree;
  }
  for (const QString& line : nameLines) {
    const qsizetype blank = line.indexOf(u' ');
    const QString facts = blank > 0 ? line.left(blank) : QString();
    if (blank > 0 && facts.contains(u'=') && facts.endsWith(u';')) {
      // MLSD: "type=file;size=12;modify=20240101120000; name".
      const QString name = line.mid(blank + 1);
      RemoteItem item;
      QString type;
      for (const QString& fact : facts.split(u';', Qt::SkipEmptyParts)) {
        const QString key = fact.section(u'=', 0, 0).toLower();
        const QString value = fact.section(u'=', 1);
        if (key == u"type") type = value.toLower();
        else if (key == u"size") {
          bool ok = false;
          const qint64 size = value.toLongLong(&ok);
          if (ok && size >= 0) item.Size = size;
        } else if (key == u"modify") item.Modified = value;
      }
      if (type == u"cdir" || type == u"pdir" || !claPublishDialogRules::UsableFolderName(name)) continue;
      item.Folder = type == u"dir";
      if (item.Folder || (!type.isEmpty() && type != u"file")) item.Size = -1;
      tree.insert(name, item);
      continue;
    }
    // NLST: the bare name (some servers give the path), its kind and size from LIST.
    const QString name = line.section(u'/', -1);
    if (!claPublishDialogRules::UsableFolderName(name)) continue;
    tree.insert(name, detailByName.value(name));
  }
  return tree;
}

claServerRepair::Tree claServerRepair::ParseListing(const claPublishTransport::Listing& listing) {
  if (!listing.Names.isEmpty() || !listing.Details.isEmpty()) return ParseListing(listing.Names, listing.Details);
  Tree tree;
  for (const claPublishTransport::Entry& entry : listing.Entries) {
    if (!claPublishDialogRules::UsableFolderName(entry.Name)) continue;
    RemoteItem item;
    item.Folder = entry.Folder;
    if (!entry.Folder && entry.Size >= 0) item.Size = entry.Size;
    if (entry.Modified.isValid()) item.Modified = entry.Modified.toString(QStringLiteral("yyyyMMddHHmmss"));
    tree.insert(entry.Name, item);
  }
  return tree;
}

claServerRepair::Findings claServerRepair::Compare(const claSolvantoInfoFile& local, const claUploadList& uploads,
                                                   const Tree& tree, const QStringList& sizeUnknown,
                                                   const QHash<QString, qint64>& sizes) {
  QHash<QString, QString> source;
  for (const claUploadEntry& e : uploads) source.insert(e.Remote, e.Local);
  QSet<QString> rewritten;
  for (const QString& path : sizeUnknown) rewritten.insert(QFileInfo(path).absoluteFilePath());
  Findings found;
  for (auto it = local.Entries().cbegin(); it != local.Entries().cend(); ++it) {
    const QString& key = it.key();
    if (key == kManifestName || key == kProbeName) continue;
    if (!it->DoNotOverwrite) {
      if (!it->IsFolder) ++found.AlsoChanged;
      continue;
    }
    const QString path = claFtpSocket::SafeRemotePath(key);
    if (path.isNull()) continue;
    ++found.Checked;
    const auto there = tree.constFind(path);
    if (it->IsFolder) {
      if (there == tree.cend() || !there->Folder) found.Missing.append(key);
      continue;
    }
    if (there == tree.cend()) {
      found.Missing.append(key);
      continue;
    }
    if (there->Folder) {
      found.Differing.append(key);
      continue;
    }
    const QString file = source.value(key);
    if (there->Size < 0 || file.isEmpty()) continue;
    const QString absolute = QFileInfo(file).absoluteFilePath();
    if (const auto filled = sizes.constFind(absolute); filled != sizes.cend()) {
      if (there->Size != *filled) found.Differing.append(key);
      continue;
    }
    if (rewritten.contains(absolute)) continue;
    if (there->Size != QFileInfo(file).size()) found.Differing.append(key);
  }
  return found;
}

void claServerRepair::MarkForRepair(claSolvantoInfoFile& local, const Findings& findings) {
  for (const QString& key : findings.Damaged())
    if (claSolvantoInfoFile::Entry* e = local.GetFileInfo(key)) e->DoNotOverwrite = false;
}

QString claServerRepair::Message(const Findings& findings) {
  if (!findings.Error.isEmpty()) return Multilingual::GetString(QStringLiteral("PublishCheckServerFailed"));
  if (findings.Damaged().isEmpty())
    return Multilingual::GetString(QStringLiteral("PublishCheckServerNothingFound"), QLocale().toString(findings.Checked));
  return Multilingual::GetString(QStringLiteral("PublishCheckServerFound"), QLocale().toString(findings.Missing.size()),
                                 QLocale().toString(findings.Differing.size()));
}

QString claServerRepair::Explanation(const Findings& findings) {
  if (!findings.Error.isEmpty()) return findings.Error;
  if (findings.Damaged().isEmpty()) return {};
  QStringList names;
  for (const QString& key : findings.Damaged()) {
    if (names.size() == kNamesShown) break;
    names.append(claFtpSocket::SafeRemotePath(key) + (key.endsWith(u'/') ? QStringLiteral("/") : QString()));
  }
  const QString more = findings.Damaged().size() > kNamesShown ? QStringLiteral("\n…") : QString();
  QString text = Multilingual::GetString(QStringLiteral("PublishCheckServerFoundExplanation"), names.join(u'\n') + more);
  if (findings.AlsoChanged > 0)
    text += QStringLiteral("\n\n") +
            Multilingual::GetString(QStringLiteral("PublishCheckServerAlsoChanged"), QLocale().toString(findings.AlsoChanged));
  return text;
}

claServerRepair::claServerRepair(claFtpSocket& client) : mClient(client), mNext(0, [this] { Next(); }) {}

claServerRepair::~claServerRepair() { EndListers(); }

int claServerRepair::ListersUsed() const { return mListers ? mListers->Used() : 0; }

void claServerRepair::EndListers() {
  if (mListers) mListers->End();
}

void claServerRepair::Next() {
  if (Walking()) EnterNext();
  else if (mState == State::Confirming) AskNext();
}

void claServerRepair::Start(const QStringList& folders, claPublishListingQueue* listers) {
  mStart = mClient.WorkingDirectoryPath;
  if (!mStart.endsWith(u'/')) mStart += u'/';
  mWanted.clear();
  for (const QString& key : folders)
    if (const QString path = claFtpSocket::SafeRemotePath(key); !path.isNull()) mWanted.insert(path);
  mQueue = QStringList{mStart};
  mTree.clear();
  mUnlisted.clear();
  mError.clear();
  mFoldersListed = 0;
  mListedBeside = 0;
  mInFlight = 0;
  mOwnIdle = false;
  mTries.clear();
  mListers = listers;
  mState = State::Walking;
  if (mListers) mListers->Start([this] { HandOut(); });
  mNext.Start();
}

void claServerRepair::HandOut() {
  if (mState != State::Walking || !mListers || !mError.isEmpty()) return;
  while (!mQueue.isEmpty() && mListers->Free() > 0) {
    const QString folder = mQueue.takeFirst();
    ++mInFlight;
    if (!mListers->List(folder, [this, folder](const claPublishTransport::Listing& listing) { ListedBeside(folder, listing); })) {
      --mInFlight;
      mQueue.prepend(folder);
      return;
    }
  }
}

void claServerRepair::ListedBeside(const QString& folder, const claPublishTransport::Listing& listing) {
  --mInFlight;
  if (mState != State::Walking || !mError.isEmpty()) return;
  if (!listing.Ok && !listing.Connected) {
    // Gone with its connection: what the folder holds was not seen, so it is listed again.
    if (++mTries[folder] >= kListingTries) {
      WalkFails(claPublishEvents::Reason("PublishReasonConnectionLost"));
      return;
    }
    mQueue.prepend(folder);
  } else if (!listing.Ok || !listing.Exists) {
    // Not there after all when its parent's listing did not show it: the comparison finds it missing.
    if (!listing.Ok || !mUnlisted.contains(folder)) {
      WalkFails(claPublishEvents::Reason("PublishReasonFolderCannotBeEntered", {folder}));
      return;
    }
  } else if (listing.Cut) {
    WalkFails(claPublishEvents::Reason("PublishReasonListingCut", {folder}));
    return;
  } else {
    ++mListedBeside;
    Add(folder, ParseListing(listing));
  }
  HandOut();
  if (mOwnIdle) {
    mOwnIdle = false;
    mNext.Start();
  }
}

void claServerRepair::WalkFails(const QString& reason) {
  if (mError.isEmpty()) mError = reason;
  mQueue.clear();
  EndListers();
  // The client, waiting for the others, goes back to the site's folder; one still listing does
  // so when its listing comes.
  if (mOwnIdle) {
    mOwnIdle = false;
    mState = State::Returning;
    mNext.Start();
  }
}

void claServerRepair::EnterNext() {
  if (!Walking()) return;
  if (mState == State::Walking && mQueue.isEmpty()) {
    // The queue's listings still to come may name folders below them.
    if (mInFlight > 0 && mError.isEmpty()) {
      mOwnIdle = true;
      return;
    }
    EndListers();
    mState = State::Returning;
  }
  mExpected = mState == State::Returning ? mStart : mQueue.takeFirst();
  QString name = mExpected;
  if (name.size() > 1) name.chop(1);
  if (name.size() > 1 && claFtpSocket::SafeRemotePath(name.mid(1)).isNull()) {
    Fail(claPublishEvents::Reason("PublishReasonFolderCannotBeEntered", {mExpected}));
    return;
  }
  mClient.WorkingDirectoryChange(name);
}

bool claServerRepair::Listed(const QString& names, const QString& details, bool cut) {
  if (!Walking()) return false;
  const bool returning = mState == State::Returning;
  if (mClient.WorkingDirectoryPath != mExpected) {
    // The client lists the folder it stayed in when it cannot enter the one asked for.
    if (returning) {
      Fail(claPublishEvents::Reason("PublishReasonFolderCannotBeEnteredAgain", {mExpected}));
      return false;
    }
    if (mUnlisted.contains(mExpected)) {
      // Not there after all: the comparison finds it missing.
      mNext.Start();
      return true;
    }
    mError = claPublishEvents::Reason("PublishReasonFolderCannotBeEntered", {mExpected});
  } else if (cut && !returning) {
    mError = claPublishEvents::Reason("PublishReasonListingCut", {mExpected});
  }
  if (returning) {
    mState = State::Returned;
    return false;
  }
  if (!mError.isEmpty()) {
    // The walk ends where it began, so that the window shows the site's folder again.
    mQueue.clear();
    EndListers();
    mState = State::Returning;
    mNext.Start();
    return true;
  }
  Add(mExpected, ParseListing(names, details));
  HandOut();
  mNext.Start();
  return true;
}

void claServerRepair::Add(const QString& folder, const Tree& listed) {
  ++mFoldersListed;
  const QString relative = folder.mid(mStart.size());
  if (!relative.isEmpty() && !mTree.contains(relative.chopped(1))) {
    RemoteItem entered;
    entered.Folder = true;
    mTree.insert(relative.chopped(1), entered);
  }
  for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
    const QString path = relative + it.key();
    mTree.insert(path, *it);
    if (it->Folder && mWanted.contains(path)) mQueue.append(folder + it.key() + u'/');
  }
  // The manifest's folders here that the listing leaves out may be hidden: they are tried all
  // the same, and one that cannot be entered is missing.
  for (const QString& wanted : std::as_const(mWanted)) {
    const QString name = wanted.section(u'/', -1);
    if (wanted.size() != relative.size() + name.size() || !wanted.startsWith(relative) || listed.contains(name)) continue;
    mUnlisted.insert(folder + name + u'/');
    mQueue.append(folder + name + u'/');
  }
}

void claServerRepair::Confirm(const QStringList& keys, std::function<void()> done) {
  if (mState != State::Returned) return;
  mToAsk = keys;
  mAsked.clear();
  mConfirmed = std::move(done);
  mSizesAsked = mSizesFound = 0;
  mState = State::Confirming;
  mNext.Start();
}

void claServerRepair::AskNext() {
  while (mState == State::Confirming && mAsked.isEmpty()) {
    if (mToAsk.isEmpty() || !mClient.TellsSizes()) {
      // What is left unasked keeps the listings' word.
      mState = State::Confirmed;
      if (mConfirmed) mConfirmed();
      return;
    }
    if (!mClient.IsConnected()) {
      Fail(claPublishEvents::Reason("PublishReasonConnectionLost"));
      if (mConfirmed) mConfirmed();
      return;
    }
    const QString key = mToAsk.takeFirst();
    if (!mClient.AskFileSize(key)) continue;
    mAsked = key;
    ++mSizesAsked;
  }
}

bool claServerRepair::SizeAnswered(const QString& key, qint64 size) {
  if (mState != State::Confirming || mAsked.isEmpty() || key != mAsked) return false;
  mAsked.clear();
  const QString path = claFtpSocket::SafeRemotePath(key);
  if (size >= 0 && !path.isNull()) {
    ++mSizesFound;
    RemoteItem item;
    item.Size = size;
    mTree.insert(path, item);
    // The file's folders are there too, hidden or not.
    for (qsizetype slash = path.lastIndexOf(u'/'); slash > 0; slash = path.lastIndexOf(u'/', slash - 1)) {
      const QString folder = path.left(slash);
      if (mTree.contains(folder)) break;
      RemoteItem there;
      there.Folder = true;
      mTree.insert(folder, there);
    }
  }
  mNext.Start();
  return true;
}

void claServerRepair::Fail(const QString& reason) {
  if (mState == State::Idle || mState == State::Failed) return;
  mNext.Cancel();
  EndListers();
  mState = State::Failed;
  if (mError.isEmpty()) mError = reason;
}
