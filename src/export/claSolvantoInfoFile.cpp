/*
 * Fills, writes and parses the text manifest that lists a site's files and folders. For writing,
 * AddFile collects entries in mEntries and GetData turns them into lines ended by CR. For reading,
 * SetData checks the heading first and then sorts the lines into mEntries and mConfirmed, from
 * which OnServer answers. GetData, EntryLine, ConfirmedLine and SetData rely on the same order of
 * fields, so a change to one has to be carried through the others.
 */
#include "claSolvantoInfoFile.h"

#include "claServerFileNames.h"
#include "claSqlDateTime.h"
#include "claTargetLock.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

bool claSolvantoInfoFile::IsPublishedName(const QString& name) {
  static const QStringList kTools = {QStringLiteral(".git"),       QStringLiteral(".svn"),     QStringLiteral(".hg"),
                                     QStringLiteral(".bzr"),       QStringLiteral("CVS"),      QStringLiteral(".DS_Store"),
                                     QStringLiteral(".gitignore"), QStringLiteral(".gitattributes"), QStringLiteral(".hgignore"),
                                     QStringLiteral(".idea"),      QStringLiteral(".vscode"),  QStringLiteral("Thumbs.db")};
  if (name.isEmpty() || name == u"." || name == u"..") return false;
  if (kTools.contains(name)) return false;
  // A run's mark in a folder it writes (one copied into the site among them).
  if (claTargetLock::IsMarkName(name)) return false;
  // Backups and swap and lock files of editors.
  if (name.endsWith(u'~') || name.startsWith(QStringLiteral(".#")) || name.startsWith(QStringLiteral("._"))) return false;
  // Both ends of the name must match: ".page.html.swp" is left out, while "page.swp" without the
  // leading dot is published.
  if (name.startsWith(u'.') && (name.endsWith(QStringLiteral(".swp")) || name.endsWith(QStringLiteral(".swo")))) return false;
  return true;
}

void claSolvantoInfoFile::AddFile(const struct stat& st, const QString& path) {
  Entry e;
  // The text names whole seconds, and no time zone moves its clocks inside one: the files of a
  // second share it.
  const qint64 seconds = qint64(st.st_mtim.tv_sec);
  auto date = mDateTexts.constFind(seconds);
  if (date == mDateTexts.cend())
    date = mDateTexts.insert(seconds, QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  e.ModificationDate = *date;
  e.IsFolder = S_ISDIR(st.st_mode);
  // The mask drops the file type and the set-id and sticky bits, so a regular file's 0100644 is
  // kept as 0644.
  e.Permissions = int(st.st_mode & 0777);
  // A repeated path gets a wholly new entry: a digest or flag set on the earlier one is gone and
  // has to be set again after this call.
  mEntries.insert(path, e);
}

void claSolvantoInfoFile::AddFile(const QString& item, const QString& path) {
  // What the entry needs is one stat of the item (links followed); only an item that cannot be
  // stat'ed (a dangling link) goes through QFileInfo's own rules.
  struct stat st {};
  if (::stat(QFile::encodeName(item).constData(), &st) == 0) {
    AddFile(st, path);
    return;
  }
  const QFileInfo info(item);
  Entry e;
  e.ModificationDate = info.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  e.IsFolder = info.isDir();
  const QFileDevice::Permissions p = info.permissions();
  // Qt's permission flags have other values than the mode bits, so each is mapped by itself; read
  // and write for the owner plus read for group and others gives 0644.
  e.Permissions = ((p & QFileDevice::ReadOwner) ? 0400 : 0) | ((p & QFileDevice::WriteOwner) ? 0200 : 0) |
                  ((p & QFileDevice::ExeOwner) ? 0100 : 0) | ((p & QFileDevice::ReadGroup) ? 040 : 0) |
                  ((p & QFileDevice::WriteGroup) ? 020 : 0) | ((p & QFileDevice::ExeGroup) ? 010 : 0) |
                  ((p & QFileDevice::ReadOther) ? 04 : 0) | ((p & QFileDevice::WriteOther) ? 02 : 0) |
                  ((p & QFileDevice::ExeOther) ? 01 : 0);
  mEntries.insert(path, e);
}

// The pointer leads into mEntries, so a change made through it appears in the next GetData. It
// must not be kept across SetData, which clears the map.
claSolvantoInfoFile::Entry* claSolvantoInfoFile::GetFileInfo(const QString& path) {
  const auto it = mEntries.find(path);
  return it == mEntries.end() ? nullptr : &*it;
}

QString claSolvantoInfoFile::GetData(const QString& programVersion) const {
  QString text = QStringLiteral("Solvanto ") + programVersion;
  if (Updating) text += QStringLiteral("\t*updating*");
  text += u'\r' + QString::number(WebsiteId) + u'\r' + WebsiteName + u'\r' +
          QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\r';
  for (auto it = mEntries.cbegin(); it != mEntries.cend(); ++it) {
    if (it.key() == claServerFileNames::kManifest) continue;
    text += (it->IsFolder ? QStringLiteral("Folder") : QStringLiteral("File")) + u'\t' + it.key() + u'\t' +
            it->ModificationDate + u'\t' + QString::number(it->Permissions, 8);
    // The digest is the fifth field, where SetData looks for it; a file without one ends after its
    // permissions.
    if (!it->IsFolder && !it->Content.isEmpty()) text += u'\t' + it->Content;
    text += u'\r';
  }
  return text;
}

namespace {
// A content digest as GetData writes it: 32 lower-case hex digits.
bool IsContentDigest(QStringView text) {
  // Upper-case digits are refused, so one digest has one spelling and SameEntry can compare
  // digests as plain text.
  if (text.size() != 32) return false;
  for (const QChar c : text)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
  return true;
}

// The leading octal digits; 0 when there are none.
int LeadingOctal(QStringView text) {
  int value = 0;
  for (const QChar c : text) {
    // Testing the value before the multiplication keeps it at 077777 or below, however many digits
    // follow. "644" runs through 6 and 064 to 0644.
    if (c < u'0' || c > u'7' || value > 07777) break;
    value = value * 8 + (c.unicode() - u'0');
  }
  return value & 07777;
}
}  // namespace

const claSolvantoInfoFile::Entry* claSolvantoInfoFile::OnServer(const QString& path) const {
  // An updating manifest's entries tell what the run set out to send, not what arrived, so they
  // prove nothing here. After an interrupted text both maps are empty and the answer is null for
  // any path.
  const QMap<QString, Entry>& known = Updating ? mConfirmed : mEntries;
  const auto it = known.constFind(path);
  return it == known.cend() ? nullptr : &*it;
}

QByteArray claSolvantoInfoFile::ConfirmedLine(const QString& path, const Entry& e) {
  // The digest goes before the date: a line cut inside it has no date and never reads.
  const QByteArray digest = !e.IsFolder && !e.Content.isEmpty() ? e.Content.toLatin1() + '\t' : QByteArray();
  // With the CR at both ends, two confirmations in a row leave an empty line between them, which
  // SetData skips for having too few fields. The line has four fields, or five with a digest.
  return "\rConfirmed\t" + QByteArray(e.IsFolder ? "Folder" : "File") + '\t' + path.toUtf8() + '\t' + digest +
         e.ModificationDate.toUtf8() + '\r';
}

// Gives in UTF-8 the same fields as the loop in GetData, for a caller that needs a single entry's
// line.
QByteArray claSolvantoInfoFile::EntryLine(const QString& path, const Entry& e) {
  QByteArray line = (e.IsFolder ? QByteArray("Folder\t") : QByteArray("File\t")) + path.toUtf8() + '\t' +
                    e.ModificationDate.toUtf8() + '\t' + QByteArray::number(e.Permissions, 8);
  if (!e.IsFolder && !e.Content.isEmpty()) line += '\t' + e.Content.toLatin1();
  return line + '\r';
}

bool claSolvantoInfoFile::SameEntry(const Entry& a, const Entry& b) {
  if (a.IsFolder != b.IsFolder || a.Permissions != b.Permissions) return false;
  if (a.IsFolder) return a.ModificationDate == b.ModificationDate;
  // Where both carry a digest it alone tells the bytes; a digest one of them lacks is news.
  if (!a.Content.isEmpty() && !b.Content.isEmpty()) return a.Content == b.Content;
  // At least one digest is missing here, so the contents are equal just when both are empty, and
  // then the date decides. A digest on one side alone makes the entries differ even if their dates
  // agree.
  return a.Content == b.Content && a.ModificationDate == b.ModificationDate;
}

namespace {
// The heading's four lines, over UTF-16 or UTF-8 text alike: its marks are ASCII.
template <typename Text, typename Char>
bool WholeHeading(const Text& text, Char cr) {
  const auto prefix = QLatin1StringView("Solvanto ");
  if (text.size() < prefix.size()) return false;
  for (qsizetype i = 0; i < prefix.size(); ++i)
    if (text[i] != Char(prefix[i].toLatin1())) return false;
  qsizetype at = 0;
  for (int line = 0; line < 4; ++line) {
    // Each of the four lines needs its own CR, so a heading cut anywhere before the fourth one
    // fails. The id line must hold at least one digit and nothing else; the name may be empty, and
    // the date is not looked at here.
    const qsizetype end = text.indexOf(cr, at);
    if (end < 0) return false;
    if (line == 1) {
      if (end == at) return false;
      for (qsizetype i = at; i < end; ++i)
        if (text[i] < Char('0') || text[i] > Char('9')) return false;
    }
    at = end + 1;
  }
  return true;
}
}  // namespace

bool claSolvantoInfoFile::HasWholeHeading(QStringView text) { return WholeHeading(text, QChar(u'\r')); }

bool claSolvantoInfoFile::HasWholeHeading(const QByteArray& text) { return WholeHeading(text, '\r'); }

void claSolvantoInfoFile::SetData(const QString& text) {
  // Both maps are emptied before the heading is judged, so nothing of an earlier parse survives an
  // interrupted text.
  mEntries.clear();
  mConfirmed.clear();
  Interrupted = !HasWholeHeading(text);
  if (Interrupted) {
    SolvantoVersion.clear();
    Updating = true;
    WebsiteId = 0;
    WebsiteName.clear();
    WebsitePublishDate = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    return;
  }
  const QList<QStringView> lines = QStringView(text).split(u'\r');
  const auto line = [&](qsizetype i) { return i < lines.size() ? lines[i] : QStringView(); };
  const QList<QStringView> first = line(0).split(u'\t');
  SolvantoVersion = first.value(0).toString();
  Updating = first.size() > 1 && first[1] == u"*updating*";
  qint64 id = 0;
  for (const QChar c : line(1)) {
    // No further digit is taken once the id exceeds fourteen nines, so it stays within fifteen
    // digits and cannot overflow 64 bits.
    if (!c.isDigit() || c.unicode() > u'9' || id > 99999999999999LL) break;
    id = id * 10 + (c.unicode() - u'0');
  }
  WebsiteId = id;
  WebsiteName = line(2).toString();
  // The SQL date-time form the manifest writes, of a time this machine's clock shows; nothing
  // else is read, so that two dates compare equal exactly when their texts do.
  claSqlDateTime dates;
  const auto isDate = [&dates](QStringView date) { return dates.Read(date).has_value(); };
  WebsitePublishDate = isDate(line(3))
                           ? QDateTime::fromString(line(3).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                           : QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
  for (qsizetype i = 4; i < lines.size(); ++i) {
    const QList<QStringView> fields = lines[i].split(u'\t');
    if ((fields.size() == 4 || fields.size() == 5) && fields[0] == u"Confirmed") {
      const bool folder = fields[1] == u"Folder";
      const QStringView date = fields.last();
      if ((!folder && fields[1] != u"File") || fields[2].isEmpty() || !isDate(date)) continue;
      // A bad digest discards the whole confirmation, as does one on a folder, whereas an entry
      // line with a bad digest is kept without it.
      if (fields.size() == 5 && (folder || !IsContentDigest(fields[3]))) continue;
      // A confirmation carries no permissions, so this entry's mode stays 0, which SameEntry would
      // compare as it stands.
      Entry e;
      e.IsFolder = folder;
      e.ModificationDate = date.toString();
      if (fields.size() == 5) e.Content = fields[3].toString();
      mConfirmed.insert(fields[2].toString(), e);
      continue;
    }
    // Fields beyond the fifth are ignored, and a "Confirmed" line with an unexpected number of
    // fields is dropped by the kind check that follows.
    if (fields.size() < 3) continue;
    const bool folder = fields[0] == u"Folder";
    if (!folder && fields[0] != u"File") continue;
    if (fields[1].isEmpty() || !isDate(fields[2])) continue;
    Entry e;
    e.IsFolder = folder;
    e.ModificationDate = fields[2].toString();
    e.Permissions = fields.size() > 3 ? LeadingOctal(fields[3]) : 0;
    if (!folder && fields.size() > 4 && IsContentDigest(fields[4])) e.Content = fields[4].toString();
    mEntries.insert(fields[1].toString(), e);
  }
}
