/*
 * Walks the folders of a published site on the server, compares what it finds with the local
 * manifest and marks missing or differing entries to be uploaded again. Start lists folders
 * through the client's own connection and, when given, a queue of listers; both feed Took and Add,
 * which fill one tree keyed by path relative to the site's folder. Compare judges the manifest
 * against such a tree, and Confirm then asks the client for the sizes of single files to correct
 * it. The order is Start, the walked callback, then Confirm, and mState drops steps that come
 * outside their phase.
 */
#include "claServerRepair.h"
#include "claPublishEvents.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QDateTime>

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

// Takes both "\r\n" and "\n" endings and drops empty lines, so a listing of nothing but line ends
// counts as no names in ParseListing.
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
  // simplified() folds the padding between columns, so the positions are fixed: in "-rw-r--r-- 1 u
  // g 1234 Jan 04 10:02 a.txt" field 4 is the size and fields 5 to 7 the date. A line with fewer
  // than nine fields has no name in the ninth and is not read.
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

// Turns a server's date text into the span of UTC seconds it may stand for, since a LIST date is
// exact only to the minute or the day. Text that cannot be read gives the span as constructed,
// which WrittenAfter tests with Known().
claServerRepair::DateSpan claServerRepair::Dated(const QString& modified) {
  DateSpan span;
  const QString text = modified.simplified();
  if (text.size() >= 14 && text[0].isDigit()) {
    // "YYYYMMDDHHMMSS", fractions of a second left out.
    const QDateTime at = QDateTime::fromString(text.left(14), QStringLiteral("yyyyMMddHHmmss"));
    // "20240101120000.123" is read to the second, while "20240101120000Z" is refused because
    // something other than a fraction follows the fourteen digits.
    if (!at.isValid() || (text.size() > 14 && text[14] != u'.')) return span;
    span.From = span.To = QDateTime(at.date(), at.time(), Qt::UTC).toSecsSinceEpoch();
    return span;
  }
  // LIST: "Jan 04 10:02" (a recent file) or "Jan 04 2026", month names as ls writes them in C.
  static const QStringList kMonths{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                   QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                   QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                   QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
  const QStringList parts = text.split(u' ');
  if (parts.size() != 3) return span;
  // indexOf gives -1 for an unknown month name, so it becomes 0 here and is refused below.
  const int month = int(kMonths.indexOf(parts[0].toLower())) + 1;
  bool dayOk = false;
  const int day = parts[1].toInt(&dayOk);
  if (month < 1 || !dayOk) return span;
  if (parts[2].contains(u':')) {
    const QTime time = QTime::fromString(parts[2], QStringLiteral("H:mm"));
    if (!time.isValid()) return span;
    // The year ls leaves out is the latest whose date is not ahead of the clock (a day's grace for
    // the server's zone).
    const QDateTime now = QDateTime::currentDateTimeUtc().addDays(1);
    QDate date(now.date().year(), month, day);
    // Read on 2 January 2026, "Dec 30 10:02" would lie ahead as 2026 and so becomes 30 December
    // 2025.
    if (date.isValid() && QDateTime(date, time, Qt::UTC) > now) date = QDate(now.date().year() - 1, month, day);
    if (!date.isValid()) return span;
    span.From = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    // The text names only the minute, so the span runs from its second 0 to its second 59.
    span.To = span.From + 59;
    return span;
  }
  bool yearOk = false;
  const int year = parts[2].toInt(&yearOk);
  const QDate date(year, month, day);
  if (!yearOk || !date.isValid()) return span;
  span.From = QDateTime(date, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
  // With a year in place of the time the file may be from any second of that day, 0 to 86399.
  span.To = span.From + 86399;
  return span;
}

// True only when the file's earliest moment lies after the manifest's latest. With a manifest of
// "Jan 04 10:02" a file of the same minute is not later, one of 10:03 is. An unreadable date on
// either side gives false, so doubt never marks a file as changed.
bool claServerRepair::WrittenAfter(const RemoteItem& file, const RemoteItem& manifest) {
  const DateSpan written = Dated(file.Modified);
  const DateSpan bound = Dated(manifest.Modified);
  return written.Known() && bound.Known() && written.From > bound.To;
}

// Builds one folder's tree from the name listing, MLSD or NLST line by line, and fills in NLST
// names from the LIST details. Without any names the details alone make the tree.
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
    // Only the first blank parts facts from name, so blanks inside an MLSD name survive. A bare
    // name such as "my file.txt" fails the test for "=" and the closing ";" and is taken as NLST.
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
      // "cdir" and "pdir" are the listed folder itself and its parent, not entries in it.
      if (type == u"cdir" || type == u"pdir" || !claPublishDialogRules::UsableFolderName(name)) continue;
      item.Folder = type == u"dir";
      // A negative size means unknown. Folders and special types such as links get it, so that
      // Compare does not hold their size against a file's.
      if (item.Folder || (!type.isEmpty() && type != u"file")) item.Size = -1;
      tree.insert(name, item);
      continue;
    }
    // NLST: the bare name (some servers give the path), its kind and size from LIST.
    const QString name = line.section(u'/', -1);
    if (!claPublishDialogRules::UsableFolderName(name)) continue;
    // A name that LIST did not show gets a default item: it counts as present, with nothing known
    // to compare.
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
    // Written in the fourteen-digit form that Dated reads, so both kinds of listing share one date
    // test.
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
  // Local files whose size on disk does not tell the size uploaded. Paths are made absolute here
  // and below, so that different spellings of one file match.
  QSet<QString> rewritten;
  for (const QString& path : sizeUnknown) rewritten.insert(QFileInfo(path).absoluteFilePath());
  Findings found;
  found.FoldersShown = FoldersIn(tree);
  // If the tree has no manifest, this is a default item without a date and the date test finds
  // nothing.
  const RemoteItem manifest = tree.value(kManifestName);
  for (auto it = local.Entries().cbegin(); it != local.Entries().cend(); ++it) {
    const QString& key = it.key();
    if (key == kManifestName || key == kProbeName) continue;
    if (!it->DoNotOverwrite) {
      // An entry without DoNotOverwrite is due for upload anyway, so it is counted for the message
      // but not checked.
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
    // The date comes before the size, so a file changed on the server after the manifest was
    // written differs even when its length is the same.
    if (WrittenAfter(*there, manifest)) {
      found.Differing.append(key);
      continue;
    }
    const QString file = source.value(key);
    if (there->Size < 0 || file.isEmpty()) continue;
    const QString absolute = QFileInfo(file).absoluteFilePath();
    // A size given in `sizes` wins over both the size on disk and the unknown mark. If it says
    // 1200 and the server shows 1180, the file differs.
    if (const auto filled = sizes.constFind(absolute); filled != sizes.cend()) {
      if (there->Size != *filled) found.Differing.append(key);
      continue;
    }
    if (rewritten.contains(absolute)) continue;
    if (there->Size != QFileInfo(file).size()) found.Differing.append(key);
  }
  return found;
}

QSet<QString> claServerRepair::FoldersIn(const Tree& tree) {
  QSet<QString> folders;
  for (auto it = tree.cbegin(); it != tree.cend(); ++it)
    if (it->Folder) folders.insert(it.key());
  return folders;
}

// Clearing DoNotOverwrite puts the damaged entries among those due for upload. A key the manifest
// does not hold is passed over.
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

claServerRepair::claServerRepair(claFtpSocket& client)
    : mClient(client), mNext(0, [this] { Next(); }), mTellWalked(0, [this] {
        if (mWalked) mWalked();
      }) {}

claServerRepair::~claServerRepair() { EndListers(); }

int claServerRepair::ListersUsed() const { return mListers ? mListers->Used() : 0; }

void claServerRepair::EndListers() {
  if (mListers) mListers->End();
}

// The one timer step of both phases; in any other state a late tick does nothing.
void claServerRepair::Next() {
  if (Walking()) ListNext();
  else if (mState == State::Confirming) AskNext();
}

void claServerRepair::Start(const QStringList& folders, claPublishListingQueue* listers, std::function<void()> walked) {
  mStart = mClient.WorkingDirectoryPath;
  // Add cuts this prefix off by length, so it must end in a slash for the rest to be a relative
  // path.
  if (!mStart.endsWith(u'/')) mStart += u'/';
  mWanted.clear();
  for (const QString& key : folders)
    if (const QString path = claFtpSocket::SafeRemotePath(key); !path.isNull()) mWanted.insert(path);
  mQueue.clear();
  mTree.clear();
  mUnlisted.clear();
  mError.clear();
  mFoldersListed = 0;
  mListedBeside = 0;
  mInFlight = 0;
  mOwnListing = false;
  mTries.clear();
  mWalked = std::move(walked);
  mListers = listers;
  mState = State::Walking;
  // The site's folder as the client listed it with its manifest: the walk goes on below it.
  QString names;
  QString details;
  if (mClient.HeldListing(&names, &details)) Add(mStart, ParseListing(names, details));
  else mQueue.append(mStart);
  if (mListers) mListers->Start([this] { HandOut(); });
  mNext.Start();
}

void claServerRepair::HandOut() {
  if (mState != State::Walking || !mListers || !mError.isEmpty()) return;
  while (!mQueue.isEmpty() && mListers->Free() > 0) {
    const QString folder = mQueue.takeFirst();
    // Counted before the call and taken back on refusal, so ListNext never sees an empty queue
    // while a handed-out folder is unaccounted for.
    ++mInFlight;
    if (!mListers->List(folder, [this, folder](const claPublishTransport::Listing& listing) {
          --mInFlight;
          Took(folder, listing, false);
        })) {
      --mInFlight;
      mQueue.prepend(folder);
      return;
    }
  }
}

// Sorts one listing's result: a lost connection is retried if it was a lister's, a folder that
// cannot be read fails the walk, and a good listing goes into the tree. After an error the results
// are ignored, but the timer still runs so that the walk can end.
void claServerRepair::Took(const QString& folder, const claPublishTransport::Listing& listing, bool own) {
  if (mState != State::Walking) return;
  if (mError.isEmpty()) {
    if (!listing.Ok && !listing.Connected) {
      // Gone with its connection: what the folder holds was not seen, so it is listed again.
      if (own || ++mTries[folder] >= kListingTries) WalkFails(claPublishEvents::Reason("PublishReasonConnectionLost"));
      else mQueue.prepend(folder);
    } else if (!listing.Ok || !listing.Exists) {
      // Not there after all when its parent's listing did not show it: the comparison finds it missing.
      if (!listing.Ok || !mUnlisted.contains(folder))
        WalkFails(claPublishEvents::Reason("PublishReasonFolderCannotBeEntered", {folder}));
    } else if (listing.Cut) {
      // Entries beyond the cut would look missing and be uploaded for nothing, so a partial
      // listing is not used.
      WalkFails(claPublishEvents::Reason("PublishReasonListingCut", {folder}));
    } else {
      if (!own) ++mListedBeside;
      Add(folder, ParseListing(listing));
    }
  }
  HandOut();
  mNext.Start();
}

// Keeps the first reason and empties the queue. The state stays Walking, so ListNext still ends
// the walk through Walked, and the walked callback finds mError set.
void claServerRepair::WalkFails(const QString& reason) {
  if (mError.isEmpty()) mError = reason;
  mQueue.clear();
  EndListers();
  mInFlight = 0;
  mNext.Start();
}

void claServerRepair::ListNext() {
  // The client's connection lists one folder at a time; Took starts the timer again when its
  // answer is in.
  if (!Walking() || mOwnListing) return;
  if (mQueue.isEmpty()) {
    // The queue's listings still to come may name folders below them.
    if (mInFlight > 0 && mError.isEmpty()) return;
    Walked();
    return;
  }
  const QString folder = mQueue.takeFirst();
  if (folder.size() > 1 && claFtpSocket::SafeRemotePath(folder.mid(1)).isNull()) {
    WalkFails(claPublishEvents::Reason("PublishReasonFolderCannotBeEntered", {folder}));
    return;
  }
  mOwnListing = true;
  // The client may answer after this object is gone, so the callback checks this before it touches
  // a member.
  const std::weak_ptr<Standing> alive = mAlive;
  if (!mClient.ListFolder(folder, [this, alive, folder](const claPublishTransport::Listing& listing) {
        if (alive.expired()) return;
        mOwnListing = false;
        Took(folder, listing, true);
      })) {
    mOwnListing = false;
    WalkFails(claPublishEvents::Reason("PublishReasonConnectionLost"));
  }
}

void claServerRepair::Walked() {
  EndListers();
  // Set before the callback is told, because Confirm is accepted only in this state.
  mState = State::Returned;
  mTellWalked.Start();
}

void claServerRepair::Add(const QString& folder, const Tree& listed) {
  ++mFoldersListed;
  // With mStart "/www/" and folder "/www/img/" this is "img/", so an entry "a.png" is stored as
  // "img/a.png". Keys in the tree carry no closing slash.
  const QString relative = folder.mid(mStart.size());
  if (!relative.isEmpty() && !mTree.contains(relative.chopped(1))) {
    RemoteItem entered;
    entered.Folder = true;
    mTree.insert(relative.chopped(1), entered);
  }
  for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
    const QString path = relative + it.key();
    mTree.insert(path, *it);
    // Only folders the manifest names are entered; others on the server are recorded but not
    // walked.
    if (it->Folder && mWanted.contains(path)) mQueue.append(folder + it.key() + u'/');
  }
  // The manifest's folders here that the listing leaves out may be hidden: they are tried all
  // the same, and one that cannot be entered is missing.
  for (const QString& wanted : std::as_const(mWanted)) {
    const QString name = wanted.section(u'/', -1);
    // Lets through only direct children: below "img/", "img/sub" fits with 4 + 3 = 7 characters,
    // while "img/sub/deep" has 12 against 4 + 4 and waits for its own parent.
    if (wanted.size() != relative.size() + name.size() || !wanted.startsWith(relative) || listed.contains(name)) continue;
    mUnlisted.insert(folder + name + u'/');
    mQueue.append(folder + name + u'/');
  }
}

// Asks for the sizes of `keys` one after another. Outside State::Returned the call is dropped and
// `done` is not called.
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
  // A non-empty mAsked is the one question under way and ends the loop; SizeAnswered clears it and
  // starts the timer for the next. A key the client does not take is skipped at once.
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

// Returns false for an answer that is not to this check's question, so the caller can tell it from
// its own. A negative size leaves the tree as the listings made it.
bool claServerRepair::SizeAnswered(const QString& key, qint64 size) {
  if (mState != State::Confirming || mAsked.isEmpty() || key != mAsked) return false;
  mAsked.clear();
  const QString path = claFtpSocket::SafeRemotePath(key);
  if (size >= 0 && !path.isNull()) {
    ++mSizesFound;
    RemoteItem item;
    item.Size = size;
    // Replaces the listed entry with one that has a size but no date, so a Compare on this tree
    // judges the file by size alone.
    mTree.insert(path, item);
    // The file's folders are there too, hidden or not.
    for (qsizetype slash = path.lastIndexOf(u'/'); slash > 0; slash = path.lastIndexOf(u'/', slash - 1)) {
      // For "a/b/c.txt" this adds "a/b" and then "a", stopping at the first one already known.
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

// Stops the timer and the listers but calls neither callback; AskNext calls mConfirmed itself
// afterwards. An earlier reason is kept.
void claServerRepair::Fail(const QString& reason) {
  if (mState == State::Failed) return;
  mNext.Cancel();
  EndListers();
  mState = State::Failed;
  if (mError.isEmpty()) mError = reason;
}
