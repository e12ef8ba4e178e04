// Page files and addresses between output files.
#include "claCreateWebsite.h"
#include "claContentDates.h"
#include "claThreadLocals.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claFolderWalk.h"
#include "claHeldByTarget.h"
#include "claPageTurns.h"
#include "claPage.h"
#include "claPageIndex.h"
#include "claProject.h"
#include "claSolvantoInfoFile.h"
#include "claTextFile.h"
#include "claThreadBudget.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool claCreateWebsite::UseShortPaths() const { return Project->Dyn().GetBool(u"UseShortPaths"); }

QString claCreateWebsite::GetCodeFileSuffix(const claPage* page) const {
  if (Preview) return QStringLiteral("html");
  if (page) {
    {
      const std::shared_lock locker(mAddressLock);
      const auto it = mSuffix.constFind(page);
      if (it != mSuffix.cend()) return *it;
    }
    const QString suffix = page->GetSuffix(*this);
    const std::unique_lock locker(mAddressLock);
    return *mSuffix.insert(page, suffix);
  }
  return Project->Dyn().GetString(u"CodeFileSuffix");
}

claPage* claCreateWebsite::PageById(qint64 id) const { return Pages().ById(id); }

QString claCreateWebsite::GetFileOfPage(const claPage* page) const {
  if (!page) return {};
  // The page and its ancestors, the page first. A damaged file may link parents in a loop; a
  // tree never has a chain longer than the project's page count, so the walk ends there.
  std::vector<const claPage*> chain{page};
  const size_t limit = Project->Page.size();
  for (const claPage* current = page; chain.size() <= limit;) {
    const qint64 parent = current->Dyn().GetInt(u"Parent");
    if (parent == 0) break;
    current = PageById(parent);
    if (!current || std::find(chain.begin(), chain.end(), current) != chain.end()) break;
    chain.push_back(current);
  }

  auto isFolder = [](const claPage* p) {
    return p->Dyn().GetBool(u"HasSubPages") || p->Dyn().GetBool(u"Directory");
  };
  // From the topmost page below the start page down to the page itself; the last element
  // (normally the start page) is never a folder.
  QString folder = GetProjectFolder();
  for (size_t i = chain.size() - 1; i-- > 0;)
    if (isFolder(chain[i])) folder = EnsureFolder(folder, chain[i]->Dyn().GetString(u"Name"));

  const claDynamicVariables& d = page->Dyn();
  QString name;
  if (!d.GetString(u"Alias").isEmpty())
    name = d.GetString(u"Name");
  else if (isFolder(page))
    name = Project->GetIndexFileName() + QLatin1Char('.') + GetCodeFileSuffix(page);
  else
    name = d.GetString(u"Name") + QLatin1Char('.') + GetCodeFileSuffix(page);
  if (!IsSafePathSegment(name))
    throw claFormatException(
        QStringLiteral("\"%1\" is not a plain file name; the page cannot be written there.").arg(name));
  const QString file = folder + QLatin1Char('/') + name;
  // A page's output is a file: its address is known without asking the disk, which saves a look
  // per document (a folder standing in the way makes the page's write fail in any case).
  if (QDir::isAbsolutePath(file) && !KnownUrlPath(file)) KeepUrlPath(file, UrlPathOf(file, false));
  return file;
}

std::optional<QString> claCreateWebsite::KnownUrlPath(const QString& item) const {
  const std::shared_lock locker(mAddressLock);
  const auto known = mUrlPaths.constFind(item);
  if (known == mUrlPaths.cend()) return std::nullopt;
  return *known;
}

void claCreateWebsite::KeepUrlPath(const QString& item, const QString& path) const {
  const std::unique_lock locker(mAddressLock);
  if (!mUrlPaths.contains(item)) mUrlPaths.insert(item, path);
}

// The item's file address without "file:///", percent-encoded as in a link; a folder ends with "/".
QString claCreateWebsite::UrlPath(const QString& item) {
  // Every document asks for the addresses of its own file and of the same support files several
  // times; an item already on the disk keeps its kind for the rest of the run (the run only adds
  // files and folders), so its answer is remembered instead of asking the disk again. An item not
  // there yet is looked at again next time. Relative names depend on the working folder and are
  // never remembered.
  if (std::optional<QString> known = KnownUrlPath(item)) return *std::move(known);
  const QFileInfo info(item);
  const QString path = UrlPathOf(item, info.isDir());  // QFileInfo keeps what it read for exists()
  // A file the build's target holds for it is there as a file, for the rest of the run.
  if ((info.exists() || claHeldByTarget::IsHeld(item)) && info.isAbsolute()) KeepUrlPath(item, path);
  return path;
}

namespace {
// Characters a path keeps as they are in a file URL; everything else is percent-encoded, byte by
// byte of its UTF-8 form.
const QByteArray& AddressKeeps() {
  static const QByteArray keep = QByteArrayLiteral("/!$&'()*+,;=:@-._~");
  return keep;
}

// `text` as a file address writes it. The encoding goes byte by byte, so the address of a path is
// the addresses of its names joined by "/".
QString AddressForm(const QString& text) {
  // The ASCII characters a path keeps, as a table: every file name of the site passes here.
  static const std::array<bool, 128> kPlain = [] {
    std::array<bool, 128> plain{};
    for (int c = 0; c < 128; ++c)
      plain[size_t(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         AddressKeeps().contains(char(c));
    return plain;
  }();
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u >= 128 || !kPlain[u]) return QString::fromLatin1(text.toUtf8().toPercentEncoding(AddressKeeps()));
  }
  return text;
}
}  // namespace

QString claCreateWebsite::UrlPathOf(const QString& item, bool folder) {
  // An absolute name only needs cleaning; the file system's own absolute form costs more.
  QString path = AddressForm(QDir::cleanPath(QDir::isAbsolutePath(item) ? item : QFileInfo(item).absoluteFilePath()));
  if (path.startsWith(u'/')) path.remove(0, 1);
  if (path.startsWith(u"private/var/")) path.remove(0, 8);
  if (folder && !path.endsWith(u'/')) path.append(u'/');
  return path;
}

claCreateWebsite::PageLinkTarget claCreateWebsite::LinkToPage(const QString& from, const claPage* page, bool absolute) {
  // The project's setting is read here as the path itself reads it, so a memo never outlasts it.
  const bool shortPaths = UseShortPaths();
  const auto find = [&]() -> const PageLinkMemo* {
    const auto known = mPageLinks.constFind(page);
    if (known != mPageLinks.cend())
      for (const PageLinkMemo& m : *known)
        if (m.absolute == absolute && m.shortPaths == shortPaths && m.from == from) return &m;
    return nullptr;
  };
  {
    const std::shared_lock locker(mAddressLock);
    if (const PageLinkMemo* m = find()) return m->target;
  }
  // Nothing is kept when the page's file cannot be made (the exception reaches the caller).
  PageLinkTarget target;
  target.file = GetFileOfPage(page);
  if (!target.file.isEmpty()) target.address = GetHtmlAddressString(GetPathToFile(from, target.file, absolute, true));
  const std::unique_lock locker(mAddressLock);
  if (!find()) mPageLinks[page].push_back(PageLinkMemo{from, absolute, shortPaths, target});
  return target;
}

QString claCreateWebsite::GetPathToFile(const QString& fromItem, const QString& to, bool absolute, bool shortPaths) {
  if (fromItem.isEmpty() || to.isEmpty()) return {};
  QString from = fromItem;
  const bool makeAbsolute = absolute && !Preview;
  if (makeAbsolute) {
    from = GetProjectFolder();
    // The page that receives the path token must be rewritten once the address is known.
    if (Publish && !QFileInfo(fromItem).isDir()) RecordPlaceholderFile(fromItem);
  }
  const bool shorten = !Preview && shortPaths && UseShortPaths();
  const QString fromPath = UrlPath(from);
  const QString toPath = UrlPath(to);
  const QString indexName = shorten ? Project->GetIndexFileName() : QString();  // asked only to shorten

  if (fromPath == toPath) {
    if (shorten && QFileInfo(from).fileName().startsWith(indexName + QLatin1Char('.'))) return {};
    // The name as it stands in the address, percent-encoded like every other: a page named a"b#c
    // that links to itself must not be cut at its "#".
    QStringView name(toPath);
    while (name.endsWith(u'/')) name.chop(1);
    return name.sliced(name.lastIndexOf(u'/') + 1).toString();
  }

  // The fields both paths share from the start, compared in place; then one "../" for each folder
  // of `from` below them, and the rest of `to`.
  const QStringView f(fromPath);
  const QStringView t(toPath);
  const qsizetype fromFields = f.count(u'/') + 1;
  const qsizetype toFields = t.count(u'/') + 1;
  qsizetype i = 0;
  qsizetype fromAt = 0;
  qsizetype toAt = 0;  // where field i of `to` starts
  while (i < fromFields && i < toFields) {
    qsizetype fromEnd = f.indexOf(u'/', fromAt);
    if (fromEnd < 0) fromEnd = f.size();
    qsizetype toEnd = t.indexOf(u'/', toAt);
    if (toEnd < 0) toEnd = t.size();
    if (f.sliced(fromAt, fromEnd - fromAt) != t.sliced(toAt, toEnd - toAt)) break;
    ++i;
    fromAt = fromEnd + 1;
    toAt = toEnd + 1;
  }
  QString address;
  const qsizetype ups = fromFields - i - 1;
  address.reserve(toPath.size() + 3 * std::max<qsizetype>(ups, 0));
  for (qsizetype k = 0; k < ups; ++k) address.append(u"../");
  if (i < toFields)
    address.append(t.sliced(toAt));
  else
    address.chop(1);

  if (shorten) {
    const qsizetype slash = address.lastIndexOf(u'/');
    const QString lastField = address.mid(slash + 1);
    if (!lastField.isEmpty() && lastField.startsWith(indexName)) {
      const QString toFolder = QFileInfo(to).absolutePath();
      const QString fromFolder = QFileInfo(from).absolutePath();
      if (toFolder != fromFolder)
        address = address.left(slash + 1);
      else if (QDir::cleanPath(toFolder) == GetProjectFolder())
        address = QStringLiteral("./");
      else
        address = QStringLiteral("../") + QUrl::toPercentEncoding(QFileInfo(toFolder).fileName());
    }
  }

  if (makeAbsolute) return GetPageUrlPath(GetProjectFolder(), false) + QLatin1Char('/') + address;
  return address;
}

void claCreateWebsite::RecordWrittenFile(const QString& file) const {
  if (QDir::isAbsolutePath(file) && !KnownUrlPath(file)) KeepUrlPath(file, UrlPathOf(file, false));
}

namespace {
// A tail that only ends a file name and that an address and an attribute write as it is.
bool IsPlainTail(QStringView tail) {
  if (tail.isEmpty()) return false;
  for (const QChar c : tail) {
    const char16_t u = c.unicode();
    if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' ||
          u == u'-' || u == u'_'))
      return false;
  }
  return true;
}

// An absolute stem that ends inside a name, with a letter or a digit: no tail then makes "." or
// ".." of its last field, and the clean form of stem + tail is the stem's clean form + tail.
bool IsStem(const QString& stem) {
  if (stem.isEmpty() || !QDir::isAbsolutePath(stem)) return false;
  const char16_t last = stem.back().unicode();
  return (last >= u'a' && last <= u'z') || (last >= u'A' && last <= u'Z') || (last >= u'0' && last <= u'9');
}
}  // namespace

QString claCreateWebsite::StemUrlPath(const QString& stem) const {
  {
    const std::shared_lock locker(mAddressLock);
    const auto known = mStemUrlPaths.constFind(stem);
    if (known != mStemUrlPaths.cend()) return *known;
  }
  const QString path = IsStem(stem) ? UrlPathOf(stem, false) : QString();
  const std::unique_lock locker(mAddressLock);
  return *mStemUrlPaths.insert(stem, path);
}

void claCreateWebsite::RecordWrittenFile(const QString& stem, QStringView tail) const {
  RecordNumberedFile(stem + tail, IsPlainTail(tail) ? StemUrlPath(stem) : QString(), tail);
}

void claCreateWebsite::RecordNumberedFile(const QString& file, const QString& stemPath, QStringView tail) const {
  if (stemPath.isNull()) return RecordWrittenFile(file);
  // One look into the table for both the test and the entry: no address the table keeps is null.
  const std::unique_lock locker(mAddressLock);
  QString& path = mUrlPaths[file];
  if (path.isNull()) path = stemPath + tail;
}

namespace {
// The stem folder the thread asked for last.
struct StemCursor {
  quint64 run = 0;  // the serial of the run whose stem folder `folder` is
  QString stem;
  const void* folder = nullptr;  // a claCreateWebsite::StemFolder
};
claThreadLocal<StemCursor> tStemCursor;
}  // namespace

const claCreateWebsite::StemFolder& claCreateWebsite::StemFolderOf(const QString& stem) const {
  StemCursor& cursor = *tStemCursor;
  if (cursor.run == mSerial && cursor.folder && cursor.stem == stem) return *static_cast<const StemFolder*>(cursor.folder);
  const StemFolder* found = nullptr;
  {
    const std::shared_lock locker(mAddressLock);
    const auto known = mStemFolders.find(stem);
    if (known != mStemFolders.end()) found = &known->second;
  }
  if (!found) {
    StemFolder opened;
    opened.urlPath = StemUrlPath(stem);
    // A tail of plain characters adds no folder: the file lies in the stem's folder.
    const qsizetype slash = stem.lastIndexOf(u'/');
    const QString parent = slash == 0 ? QStringLiteral("/") : stem.left(slash);
    if (slash >= 0) {
      const QByteArray path = QFile::encodeName(parent);
      do {
        opened.fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      } while (opened.fd < 0 && errno == EINTR);
      opened.name = QFile::encodeName(stem.sliced(slash + 1));
    }
    const std::unique_lock locker(mAddressLock);
    if (slash >= 0) opened.held = &mHeldFiles[parent];
    const auto [entry, added] = mStemFolders.emplace(stem, opened);
    // Another thread opened the same folder meanwhile: its entry stays, this one's handle goes.
    if (!added && opened.fd >= 0) ::close(opened.fd);
    found = &entry->second;
  }
  cursor = StemCursor{mSerial, stem, found};
  return *found;
}

void claCreateWebsite::WriteNumberedFileWhenChanged(const QString& stem, QStringView tail, const QByteArray& bytes,
                                                    const QDateTime& date) const {
  const QString file = stem + tail;
  if (!IsPlainTail(tail)) {
    ForgetHeld(file);
    claTextFile::WriteBytesWhenChanged(file, bytes, date);  // throws when the file cannot be made
    return RecordWrittenFile(file);
  }
  const StemFolder& folder = StemFolderOf(stem);
  // Throws when the file cannot be made.
  if (folder.fd >= 0) {
    QByteArray name(folder.name.size() + tail.size(), Qt::Uninitialized);
    std::memcpy(name.data(), folder.name.constData(), size_t(folder.name.size()));
    char* to = name.data() + folder.name.size();
    for (const QChar c : tail) *to++ = char(c.unicode());  // plain ASCII: its own bytes
    struct stat seen {};
    const bool held = claTextFile::WriteBytesWhenChanged(folder.fd, name, file, bytes, date, &seen);
    const std::unique_lock locker(mAddressLock);
    if (held)
      folder.held->insert(name, seen);
    else
      folder.held->remove(name);
  } else {
    claTextFile::WriteBytesWhenChanged(file, bytes, date);
  }
  RecordNumberedFile(file, folder.urlPath, tail);
}

QString claCreateWebsite::NumberedFileAddress(const QString& from, const QString& stem, QStringView tail,
                                              bool absolute) {
  const auto full = [&] { return GetHtmlAddressString(GetPathToFile(from, stem + tail, absolute, true)); };
  // An absolute address goes through the site's own address, and may record `from` for it.
  if (from.isEmpty() || (absolute && !Preview) || !IsPlainTail(tail)) return full();
  const bool shortPaths = UseShortPaths();
  const auto find = [&]() -> const StemAddressMemo* {
    const auto known = mStemAddresses.constFind(from);
    if (known != mStemAddresses.cend())
      for (const StemAddressMemo& m : *known)
        if (m.absolute == absolute && m.shortPaths == shortPaths && m.stem == stem) return &m;
    return nullptr;
  };
  {
    std::shared_lock locker(mAddressLock);
    if (const StemAddressMemo* m = find()) {
      const QString byStem = m->address;
      locker.unlock();
      return byStem.isNull() ? full() : byStem + tail;
    }
  }

  const QString address = full();
  StemAddressMemo memo{stem, absolute, shortPaths, QString()};
  // The address is the way up from `from` to the last field it shares with the file, then the
  // file's fields below that. Where `from` does not begin with the stem, the file's last field is
  // never shared, so only the tail's own characters follow what the stem decides. A shortened
  // address drops a last field that begins with the index name: the stem's name must then neither
  // begin the index name nor begin with it, or the tail decides the shortening.
  const QString stemPath = StemUrlPath(stem);
  bool byStem = !stemPath.isNull() && !UrlPath(from).startsWith(stemPath) && address.endsWith(tail);
  if (byStem && !Preview && shortPaths) {
    const QString index = Project->GetIndexFileName();
    const QStringView name = QStringView(stemPath).sliced(stemPath.lastIndexOf(u'/') + 1);
    byStem = !index.isEmpty() && !name.startsWith(index) && !QStringView(index).startsWith(name);
  }
  if (byStem) memo.address = address.chopped(tail.size());
  const std::unique_lock locker(mAddressLock);
  if (!find()) mStemAddresses[from].push_back(std::move(memo));
  return address;
}

void claCreateWebsite::RecordSiteRootPlaceholderFile(const QString& file) {
  RecordPlaceholderFile(file);
  const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
  const std::lock_guard<std::mutex> locker(mPlaceholderLock);
  mSiteRootPlaceholderFiles.insert(path);
}

QString claCreateWebsite::SiteRootAddress(const QString& file, bool xml) {
  if (Publish) {
    RecordSiteRootPlaceholderFile(file);
    return kPageUrlRootToken;
  }
  const QString address = AddressInForm(GetPageUrl(file, false, false), SiteAddressForm::RootAddress);
  return xml ? GetXmlString(address) : address;
}

QString claCreateWebsite::SiteRootPath(const QString& file, bool xml) {
  if (Publish) {
    RecordSiteRootPlaceholderFile(file);
    return kPageUrlRootPathToken;
  }
  // Read straight from the setting: a site without an address lives at the server's root, and
  // robots.txt must not ask for an address the user did not need to give.
  const QString path = AddressInForm(Project->Dyn().GetString(u"PageUrl"), SiteAddressForm::RootPath);
  return xml ? GetXmlString(path) : path;
}

QString claCreateWebsite::GetXmlString(const QString& text) {
  QString out;
  out.reserve(text.size() + 8);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    switch (c.unicode()) {
      case u'&': out += QStringLiteral("&amp;"); break;
      case u'<':
        // An address token stays as it is, for the fill.
        if (const qsizetype length = AddressTokenLength(QStringView(text).sliced(i))) {
          out += QStringView(text).sliced(i, length);
          i += length - 1;
        } else {
          out += QStringLiteral("&lt;");
        }
        break;
      case u'>': out += QStringLiteral("&gt;"); break;
      case u'"': out += QStringLiteral("&quot;"); break;
      case u'\'': out += QStringLiteral("&apos;"); break;
      default: out += c;
    }
  }
  return out;
}

void claCreateWebsite::RecordPlaceholderFile(const QString& file) {
  if (file.isEmpty()) return;
  // Listed in the order of the pages: a page exported side by side adds its files in its turn.
  if (claPageTurns::AtCommit([this, file] { RecordPlaceholderFile(file); })) return;
  if (QFileInfo(file).isDir()) return;
  const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
  const std::lock_guard<std::mutex> locker(mPlaceholderLock);
  if (mPlaceholderFileSet.contains(path)) return;
  mPlaceholderFileSet.insert(path);
  mPlaceholderFiles.append(path);
}

QString claCreateWebsite::GetPageUrl(const QString& file, bool required, bool checkFailed) {
  if (!required && Publish) {
    RecordPlaceholderFile(file);
    return kPageUrlToken;
  }
  claDynamicVariables& d = Project->Dyn();
  auto text = [](const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); };
  if (checkFailed) {
    BuildError(text("ProjectErrorPageUrlCheckFail"), &d, QStringLiteral("PageUrl"), text("ProjectPropertyPageUrl"), 0,
               d.GetString(u"PageUrl"), QStringLiteral("https://"), text("ButtonIgnore"),
               text("ProjectErrorPageUrlCheckFailExplanation"));
  } else if (!Preview && d.GetString(u"PageUrl").isEmpty()) {
    BuildError(text("ProjectErrorMissingPageUrl"), &d, QStringLiteral("PageUrl"), text("ProjectPropertyPageUrl"), 0,
               QString(), QStringLiteral("https://"), QString(),
               required ? text("BildErrorEnterValuePublish") : QString());
  }
  return d.GetString(u"PageUrl");
}

namespace {
// The characters that an escaper of HTML, XML, JavaScript or PHP would change, and the blanks and
// controls that an address cannot hold, percent-encoded: a browser reads the address the same,
// and every escaper leaves it as it is, so a file holds the same bytes whether the address went
// through its escaper in a build or was filled in behind it in a publish.
QString EscaperProof(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool encoded = u <= 0x20 || u == 0x7F || u == u'"' || u == u'\'' || u == u'<' || u == u'>' || u == u'\\' ||
                         u == u'&' || u == u'$' || u == u'`' || u == 0x2028 || u == 0x2029;
    if (!encoded) {
      out.append(c);
      continue;
    }
    for (const char byte : QString(c).toUtf8())
      out.append(QStringLiteral("%%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0')).toUpper());
  }
  return out;
}
}  // namespace

QString claCreateWebsite::AddressInForm(const QString& pageUrl, SiteAddressForm form) {
  if (form == SiteAddressForm::RootAddress || form == SiteAddressForm::RootPath) {
    const QString typed = pageUrl.trimmed();
    const QUrl url(typed, QUrl::TolerantMode);
    QString path;
    QString address;
    if (url.isValid() && !url.host().isEmpty()) {
      path = url.path(QUrl::FullyEncoded);
      while (path.endsWith(u'/')) path.chop(1);
      address = QString::fromLatin1(url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded()) + path;
    } else {
      // Not an address a URL parser takes: used as typed, its path from the first "/" after the
      // scheme's "//".
      address = typed;
      while (address.endsWith(u'/')) address.chop(1);
      const qsizetype slash = address.indexOf(u'/', 8);
      path = slash < 0 ? QString() : address.mid(slash);
    }
    return EscaperProof(form == SiteAddressForm::RootAddress ? address : path);
  }
  QString address = EscaperProof(pageUrl.trimmed());
  while (address.endsWith(u'/')) address.chop(1);
  if (address.isEmpty()) return {};
  switch (form) {
    case SiteAddressForm::WithSlash: return address + u'/';
    case SiteAddressForm::WithoutSlash: return address;
    case SiteAddressForm::Path: {
      // Past the "//" of "http://" and "https://".
      const qsizetype slash = address.indexOf(u'/', 8);
      return slash < 0 ? QString() : address.mid(slash);
    }
  }
  return address;
}

const QString& claCreateWebsite::TokenOf(SiteAddressForm form) {
  switch (form) {
    case SiteAddressForm::WithSlash: return kPageUrlSlashToken;
    case SiteAddressForm::Path: return kPageUrlPathToken;
    case SiteAddressForm::RootAddress: return kPageUrlRootToken;
    case SiteAddressForm::RootPath: return kPageUrlRootPathToken;
    case SiteAddressForm::WithoutSlash: break;
  }
  return kPageUrlToken;
}

QString claCreateWebsite::SiteAddress(const QString& file, SiteAddressForm form, SiteAddressNeed need) {
  if (Publish) {
    // The server check asks for a missing address before the fill; a feature that fails without
    // one has the user hear of it with the other missing values of the build.
    if (need == SiteAddressNeed::Required && Project->Dyn().GetString(u"PageUrl").isEmpty()) GetPageUrl(file, true, false);
    RecordPlaceholderFile(file);
    return TokenOf(form);
  }
  const QString typed = need == SiteAddressNeed::Known ? Project->Dyn().GetString(u"PageUrl") : GetPageUrl(file, false, false);
  return AddressInForm(typed, form);
}

namespace {
// The title every new page gets, in each language the program ships: a project made under another
// language keeps its own word for it. The other tables are read again only when the program's
// language changes, not at every script of a build.
bool IsDefaultPageTitle(const QString& title) {
  static std::mutex lock;
  static quint64 readAt = 0;
  static QStringList defaults;
  const quint64 generation = Multilingual::Generation();
  const std::lock_guard<std::mutex> guard(lock);
  if (defaults.isEmpty() || generation != readAt) {
    readAt = generation;
    defaults = Multilingual::TextsInEveryLanguage({QStringLiteral("PageDefaultTitle")}).value(QStringLiteral("PageDefaultTitle"));
    defaults << Multilingual::GetString(QStringLiteral("PageDefaultTitle"));
  }
  return defaults.contains(title);
}
}  // namespace

QString claCreateWebsite::SiteName() const {
  const QString title = Project->Dyn().Lookup(u"MetaTagTitle", claValue(QString())).ToString().trimmed();
  if (!title.isEmpty() || Project->Page.size() < 2) return title;
  const claDynamicVariables& start = Project->Page[1]->Dyn();
  const QString pageTitle = start.Lookup(u"Title", claValue(QString())).ToString().trimmed();
  // A start page that keeps the title every new page gets names nothing of the site: the project
  // does, by the name its owner gave its file, else the site's address (a publish run's address
  // token is no name).
  if (!pageTitle.isEmpty() && !IsDefaultPageTitle(pageTitle)) return pageTitle;
  if (const QString file = QFileInfo(Project->File).completeBaseName().trimmed(); !file.isEmpty()) return file;
  const QString host = QUrl(Project->Dyn().Lookup(u"PageUrl", claValue(QString())).ToString().trimmed()).host();
  if (!host.isEmpty()) return host;
  return pageTitle.isEmpty() ? start.Lookup(u"Name", claValue(QString())).ToString() : pageTitle;
}

QString claCreateWebsite::StartPageAddress(const QString& from) {
  if (Project->Page.size() < 2) return {};
  return GetHtmlAddressString(GetPathToFile(from, GetFileOfPage(Project->Page[1].get()), false, true));
}

QString claCreateWebsite::GetPageUrlPath(const QString& file, bool required) {
  if (!required && Publish) {
    RecordPlaceholderFile(file);
    return kPageUrlPathToken;
  }
  return AddressInForm(GetPageUrl(QString(), true, false), SiteAddressForm::Path);
}

QStringList claCreateWebsite::PageUrlPlaceHolderReplace() {
  QStringList failed;
  mManifestRedated = false;
  const QString address = GetPageUrl(QString(), true, false);
  for (const QString& path : std::as_const(mPlaceholderFiles)) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isReadable() || !info.isWritable()) {
      failed.append(path);
      continue;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
      failed.append(path);
      continue;
    }
    // The tokens are ASCII, and so are their bytes in every encoding a site's files use: they are
    // replaced in the file's bytes, which keep everything else as the build wrote it, line ends
    // included. The site-root files are UTF-8 whatever the pages use (sitemaps must be; robots.txt
    // should be).
    QByteArray bytes = in.readAll();
    in.close();
    FillAddressTokens(path, bytes, address);
    ForgetHeld(path);
    try {
      claTextFile::WriteBytesWhenChanged(path, bytes, info.lastModified());
    } catch (const claException&) {
      failed.append(path);
      continue;
    }
    RedateFilled(path, bytes);
  }
  return failed;
}

void claCreateWebsite::RedateFilled(const QString& path, const QByteArray& bytes) {
  if (!SolvantoInfoFile) return;
  claSolvantoInfoFile::Entry* e = SolvantoInfoFile->GetFileInfo(GetPathToFile(GetProjectFolder(), path, false, false));
  // Only what the build dated by its bytes carries a digest to keep true.
  if (!e || e->IsFolder || e->Content.isEmpty()) return;
  QCryptographicHash hash(QCryptographicHash::Blake2b_256);
  hash.addData(bytes);
  bool kept = false;
  const QDateTime date = ContentDates().DateOf(path, hash.result(), &kept);
  const QString digest = QString::fromLatin1(ContentDates().DigestOf(path));
  if (digest.isEmpty() || digest == e->Content) return;
  QFile file(path);
  if (file.open(QIODevice::ReadWrite)) file.setFileTime(date, QFileDevice::FileModificationTime);
  e->Content = digest;
  e->ModificationDate = QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  e->DateKept = kept;
  mManifestRedated = true;
}

QByteArray claCreateWebsite::FilledBytes(const QString& path) const {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = in.readAll();
  FillAddressTokens(path, bytes, Project ? Project->Dyn().GetString(u"PageUrl") : QString());
  return bytes;
}

void claCreateWebsite::FillAddressTokens(const QString& path, QByteArray& bytes, const QString& pageUrl) const {
  QStringEncoder encode(mSiteRootPlaceholderFiles.contains(path) ? QStringConverter::Utf8 : Project->GetCodeFileEncoding());
  for (const SiteAddressForm form : {SiteAddressForm::WithSlash, SiteAddressForm::WithoutSlash, SiteAddressForm::Path,
                                     SiteAddressForm::RootAddress, SiteAddressForm::RootPath}) {
    const QByteArray token = TokenOf(form).toLatin1();
    if (bytes.contains(token)) bytes.replace(token, QByteArray(encode(AddressInForm(pageUrl, form))));
  }
}

bool claCreateWebsite::DateByBytes(int folderFd, const char* nativeName, const QString& path, struct stat& st,
                                   QString& digest, bool& kept, bool held) {
  bool placeholder;
  {
    const std::lock_guard<std::mutex> locker(mPlaceholderLock);
    placeholder = mPlaceholderFileSet.contains(path);
  }
  const bool restamp = !mCdateFrom.isEmpty() && LinksTheStyleSheet(path);
  // A file the target holds as the build would have written it was read whole when it was
  // compared: what it holds is known, and the look then is the one the move checks again.
  if (held && !placeholder && !restamp) {
    struct stat seen {};
    QByteArray sum;
    if (claHeldByTarget::Seen(path, &seen, &sum)) {
      const QDateTime date = ContentDates().DateOf(path, sum, &kept);
      seen.st_mtim.tv_sec = time_t(date.toSecsSinceEpoch());
      seen.st_mtim.tv_nsec = 0;
      st = seen;
      digest = QString::fromLatin1(ContentDates().DigestOf(path));
      return true;
    }
  }
  // Through no link: a link's target may lie outside the output, and its date is not the run's.
  int fd = -1;
  if (!held) do {
      fd = ::openat(folderFd, nativeName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
  // A file the build's target holds is read there, and never changed there: new bytes go into
  // the build folder, and the file's date is the target's business.
  if (held || (fd < 0 && errno == ENOENT)) held = (fd = claHeldByTarget::OpenHeld(path)) >= 0;
  if (fd < 0) return false;
  struct stat own {};
  if (::fstat(fd, &own) != 0 || !S_ISREG(own.st_mode)) {
    ::close(fd);
    return false;
  }
  // BLAKE2b: a digest of every byte of the site on each build, at several times SHA-256's speed
  // (claHeldByTarget digests the bytes it holds the same way).
  QCryptographicHash hash(QCryptographicHash::Blake2b_256);
  QByteArray bytes;
  bool read = true;
  constexpr qsizetype kBlock = 256 * 1024;
  QByteArray block(kBlock, Qt::Uninitialized);
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), size_t(kBlock));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      read = false;
      break;
    }
    if (n == 0) break;
    if (placeholder || restamp) bytes.append(block.constData(), qsizetype(n));
    else hash.addData(QByteArrayView(block.constData(), qsizetype(n)));
  }
  if (!read) {
    ::close(fd);
    return false;
  }
  if (restamp && bytes.contains(mCdateFrom)) {
    bytes.replace(mCdateFrom, mCdateTo);
    if (held) {
      ::close(fd);
      claHeldByTarget::Release(path);
      held = false;
      do {
        fd = ::openat(folderFd, nativeName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      } while (fd < 0 && errno == EINTR);
      if (fd < 0 || !RewriteFile(folderFd, nativeName, bytes)) {
        if (fd >= 0) ::close(fd);
        throw claIOException(QStringLiteral("Could not write the file \"%1\".").arg(path));
      }
    } else if (!RewriteFile(folderFd, nativeName, bytes)) {
      ::close(fd);
      throw claIOException(QStringLiteral("Could not write the file \"%1\".").arg(path));
    }
    own.st_size = off_t(bytes.size());
  }
  if (restamp && !placeholder) hash.addData(bytes);
  // What the server will hold: the address that the publish fills in, as the fill puts it.
  if (placeholder) {
    FillAddressTokens(path, bytes, Project ? Project->Dyn().GetString(u"PageUrl") : QString());
    hash.addData(bytes);
  }
  const QDateTime date = ContentDates().DateOf(path, hash.result(), &kept);
  struct timespec times[2] {};
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = time_t(date.toSecsSinceEpoch());
  if (!held && (own.st_mtim.tv_sec != times[1].tv_sec || own.st_mtim.tv_nsec != 0)) ::futimens(fd, times);
  // The file is as the run leaves it: its bytes start for the disk now, while the walk goes on,
  // rather than all at once in the flush that the move of the site waits for.
  if (!held) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  ::close(fd);
  own.st_mtim = times[1];
  st = own;
  digest = QString::fromLatin1(ContentDates().DigestOf(path));
  return true;
}

bool claCreateWebsite::LinksTheStyleSheet(const QString& path) {
  for (const QLatin1StringView ending : {QLatin1StringView(".html"), QLatin1StringView(".htm"), QLatin1StringView(".php"),
                                         QLatin1StringView(".shtml"), QLatin1StringView(".xhtml")})
    if (path.endsWith(ending, Qt::CaseInsensitive)) return true;
  return false;
}

bool claCreateWebsite::RewriteFile(int folderFd, const char* nativeName, const QByteArray& bytes) {
  // Over the old bytes, cut to the new length after: a file truncated to nothing is written out to
  // the disk at its close by ext4 (its guard for a file replaced by truncating), and a cold build
  // restamps every page, each then a wait on the disk.
  int fd;
  do {
    fd = ::openat(folderFd, nativeName, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat before {};
  bool written = ::fstat(fd, &before) == 0;
  qsizetype done = 0;
  while (written && done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) written = false;
    else done += qsizetype(n);
  }
  if (written && before.st_size > off_t(bytes.size()) && ::ftruncate(fd, off_t(bytes.size())) != 0) written = false;
  ::close(fd);
  return written;
}

void claCreateWebsite::SettleCdateParam() {
  const QString written = GetCdateParam();
  const QFileInfo style(StyleFile->OutputFile());
  const int folderFd = claOpenFolder(QFile::encodeName(style.absolutePath()));
  if (folderFd < 0) return;
  struct stat st {};
  QString digest;
  bool kept = false;
  const bool dated = DateByBytes(folderFd, QFile::encodeName(style.fileName()).constData(), style.filePath(), st, digest,
                                 kept);
  ::close(folderFd);
  if (!dated || digest.isEmpty()) return;
  const QString settled = QStringLiteral("?cdate=") + StampOfDigest(digest.toLatin1());
  if (settled == written) return;
  mCdateFrom = written.toLatin1();
  mCdateTo = settled.toLatin1();
  mCdateParam = settled;
}

void claCreateWebsite::ForgetHeld(const QString& file) const {
  const std::unique_lock locker(mAddressLock);
  if (mHeldFiles.empty()) return;
  const qsizetype slash = file.lastIndexOf(u'/');
  if (slash < 0) return;
  const auto folder = mHeldFiles.find(slash == 0 ? QStringLiteral("/") : file.left(slash));
  if (folder != mHeldFiles.end()) folder->second.remove(QFile::encodeName(file.sliced(slash + 1)));
}

// The files of the walk, dated by their bytes as the walk meets them: each read, digested and
// dated (DateByBytes) on the budget's threads while the walk lists the folders after it, and
// entered into the manifest by the walk's thread once every one is done, so that the manifest is
// the one a walk of one thread makes. A folder's descriptor stays open while its files wait; the
// walk's thread dates files itself rather than keep more folders open than kMostFolders.
struct claCreateWebsite::ManifestDating {
  struct Folder {
    const int fd;
    explicit Folder(int f) : fd(f) {}
    ~Folder() { ::close(fd); }
  };
  struct File {
    std::shared_ptr<const Folder> folder;  // let go once the file is dated
    QByteArray nativeName;
    QString path, key;
    struct stat st {};
    bool inTarget = false;
    // What DateByBytes answered.
    bool dated = false;
    QString digest;
    bool kept = false;
  };
  static constexpr size_t kMostFolders = 64;

  claCreateWebsite& website;
  std::atomic<size_t> openFolders{0};  // the files' folders still open
  std::mutex lock;
  std::condition_variable added;
  std::deque<File> files;  // under lock; an element is its taker's alone once taken
  size_t next = 0;         // under lock
  size_t waiting = 0;      // helpers waiting for files, under lock
  bool walked = false;     // under lock
  std::mutex failureLock;
  std::exception_ptr failure;  // the first, under failureLock

  explicit ManifestDating(claCreateWebsite& w) : website(w) {}

  // A descriptor of the folder open as `fd`, for files that are dated after the walk left it.
  std::shared_ptr<const Folder> Keep(int fd) {
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return nullptr;
    openFolders.fetch_add(1);
    return std::shared_ptr<const Folder>(new Folder(own), [this](const Folder* f) {
      delete f;
      openFolders.fetch_sub(1);
    });
  }
  void Add(File file) {
    bool wake;
    {
      const std::lock_guard guard(lock);
      files.push_back(std::move(file));
      wake = waiting > 0;
    }
    if (wake) added.notify_one();
    while (openFolders.load() > kMostFolders && DateSome(false)) {
    }
  }
  // Dates the next few files; false when none is waiting (and, with `wait`, the walk is over).
  bool DateSome(bool wait) {
    // A few at a time: one take of the lock for each, by every thread, would keep them waiting
    // on it.
    constexpr size_t kShare = 4;
    std::array<File*, kShare> taken{};
    size_t count = 0;
    {
      std::unique_lock guard(lock);
      if (wait && next == files.size() && !walked) {
        ++waiting;
        added.wait(guard, [this] { return next < files.size() || walked; });
        --waiting;
      }
      // Taken by address: the deque's elements stay where they are while the walk adds more.
      while (count < kShare && next < files.size()) taken[count++] = &files[next++];
    }
    if (count == 0) return false;
    for (size_t i = 0; i < count; ++i) {
      File& file = *taken[i];
      try {
        file.dated = website.DateByBytes(file.folder->fd, file.nativeName.constData(), file.path, file.st, file.digest,
                                         file.kept, file.inTarget);
      } catch (...) {
        const std::lock_guard guard(failureLock);
        if (!failure) failure = std::current_exception();
      }
      file.folder.reset();
    }
    return true;
  }
  void Walked() {
    {
      const std::lock_guard guard(lock);
      walked = true;
    }
    added.notify_all();
  }
  // On the walk's thread, once every file is dated: the entries as the walk of one thread makes them.
  void Enter(claSolvantoInfoFile& manifest) {
    if (failure) std::rethrow_exception(failure);
    for (File& file : files) {
      if (!file.dated && file.inTarget) {
        // Not there to be read (gone meanwhile): as a walk lists what it cannot stat.
        manifest.AddFile(file.path, file.key);
        continue;
      }
      manifest.AddFile(file.st, file.key);
      if (file.dated)
        if (claSolvantoInfoFile::Entry* e = manifest.GetFileInfo(file.key)) {
          e->Content = file.digest;
          e->DateKept = file.kept;
        }
    }
  }
};

void claCreateWebsite::FillSolvantoInfoFile(const QString& folder, claSolvantoInfoFile& manifest, ManifestDates dates) {
  // An entry's address in the manifest is GetPathToFile(root, entry). Below a root whose own
  // address is its path's, that is the addresses of the names below the root joined by "/": the
  // walk makes it name by name, without taking the whole path apart again for every file. A root
  // whose address the system's folders change ("/", "/private/var") goes the long way.
  const QString root = GetProjectFolder();
  const QString rootAddress = UrlPath(root);
  const bool byName = folder == root && rootAddress.size() > 1 && rootAddress.endsWith(u'/') &&
                      UrlPathOf(root + QStringLiteral("/var/x"), false) == rootAddress + QStringLiteral("var/x");
  const int top = claOpenFolder(QFile::encodeName(folder));
  if (dates == ManifestDates::AsTheDiskHolds) {
    ListForManifest(top, folder, byName ? &rootAddress : nullptr, QString(), manifest, nullptr);
    return;
  }
  ManifestDating dating(*this);
  {
    claThreadBudget& budget = claThreadBudget::Process();
    const size_t helping = dates == ManifestDates::ByTheirBytes ? size_t(std::max(budget.Threads(), 1)) - 1 : 0;
    claThreadBudget::Helpers helpers(budget, helping, [&dating] {
      while (dating.DateSome(true)) {
      }
    });
    try {
      ListForManifest(top, folder, byName ? &rootAddress : nullptr, QString(), manifest, &dating);
    } catch (...) {
      dating.Walked();
      throw;
    }
    dating.Walked();
    while (dating.DateSome(false)) {
    }
    helpers.Join();
  }
  dating.Enter(manifest);
}

void claCreateWebsite::ListForManifest(int folderFd, const QString& folder, const QString* rootAddress,
                                       const QString& address, claSolvantoInfoFile& manifest, ManifestDating* dating) {
  // One stat per item (links followed), which tells the manifest its date, kind and permissions;
  // the listing itself tells what to walk into. The manifest is a map by address, so the order of
  // the listing does not matter. Links to folders are not followed, so a link to a folder above
  // cannot make the walk endless. A regular file this run found holding its bytes was looked at
  // then (no link, so the same answer): it is listed from that look.
  const auto heldHere = mHeldFiles.find(folder);
  const QHash<QByteArray, struct stat>* held =
      heldHere == mHeldFiles.end() || heldHere->second.isEmpty() ? nullptr : &heldHere->second;
  // The files the build's target holds for this folder are listed from there (claHeldByTarget).
  const QStringList heldByTarget = claHeldByTarget::HeldIn(folder);
  // This folder's descriptor kept for its files dated after the walk has left it.
  std::shared_ptr<const ManifestDating::Folder> keptFolder;
  const auto list = [&](const QString& name, const char* nativeName, unsigned char kind, int fd, bool inTarget) {
    const auto pathOf = [&]() -> QString { return folder + QLatin1Char('/') + name; };
    // The entry's address without the closing "/" of a folder.
    const QString field = rootAddress ? address + AddressForm(name) : QString();
    const auto keyOf = [&](bool isFolder) -> QString {
      if (rootAddress) return isFolder ? field + QLatin1Char('/') : field;
      const QString path = pathOf();
      if (!KnownUrlPath(path)) KeepUrlPath(path, UrlPathOf(path, isFolder));
      return GetPathToFile(GetProjectFolder(), path, false, false);
    };
    const auto enter = [&](const struct stat& st, const QString& key, bool dated, const QString& digest, bool keptDate) {
      manifest.AddFile(st, key);
      if (dated)
        if (claSolvantoInfoFile::Entry* e = manifest.GetFileInfo(key)) {
          e->Content = digest;
          e->DateKept = keptDate;
        }
    };
    // A regular file dated by its bytes: by the dating's threads, or here when no descriptor of
    // the folder can be kept for them.
    const auto date = [&](struct stat st, bool held) {
      if (!keptFolder) keptFolder = dating->Keep(fd);
      if (keptFolder) {
        ManifestDating::File file;
        file.folder = keptFolder;
        file.nativeName = nativeName;
        file.path = pathOf();
        file.key = keyOf(false);
        file.st = st;
        file.inTarget = held;
        dating->Add(std::move(file));
        return;
      }
      QString digest;
      bool keptDate = false;
      const bool dated = DateByBytes(fd, nativeName, pathOf(), st, digest, keptDate, held);
      if (dated || !held) enter(st, keyOf(false), dated, digest, keptDate);
      else manifest.AddFile(pathOf(), keyOf(false));
    };
    if (claSolvantoInfoFile::IsPublishedName(name)) {
      struct stat st {};
      bool known = false;
      if (held && kind == DT_REG) {
        const auto seen = held->constFind(QByteArray::fromRawData(nativeName, qsizetype(std::strlen(nativeName))));
        if ((known = seen != held->cend())) st = *seen;
      }
      if (inTarget && dating) {
        // The look at the target's file that dates it tells the rest too.
        date(st, true);
      } else {
        if (inTarget) {
          const int file = claHeldByTarget::OpenHeld(pathOf());
          known = file >= 0 && ::fstat(file, &st) == 0;
          if (file >= 0) ::close(file);
        }
        if (known || (!inTarget && ::fstatat(fd, nativeName, &st, 0) == 0)) {
          if (!inTarget && dating && S_ISREG(st.st_mode)) date(st, false);
          else enter(st, keyOf(S_ISDIR(st.st_mode)), false, QString(), false);
        } else {
          // Not there for a stat (a dangling link): neither a folder nor remembered.
          const QString path = pathOf();
          manifest.AddFile(path, rootAddress ? field : GetPathToFile(GetProjectFolder(), path, false, false));
        }
      }
    }
    if (kind == DT_DIR && claSolvantoInfoFile::IsPublishedName(name))
      ListForManifest(claOpenSubfolder(fd, nativeName), pathOf(), rootAddress,
                      rootAddress ? field + QLatin1Char('/') : QString(), manifest, dating);
  };
  claListFolderFd(folderFd, [&](const QString& name, const char* nativeName, unsigned char kind, int fd) {
    list(name, nativeName, kind, fd, false);
  });
  if (heldByTarget.isEmpty()) return;
  const int again = claOpenFolder(QFile::encodeName(folder));
  if (again < 0) return;
  for (const QString& name : heldByTarget) list(name, QFile::encodeName(name).constData(), DT_REG, again, true);
  ::close(again);
}
