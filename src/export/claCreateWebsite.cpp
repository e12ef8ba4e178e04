#include "claCreateWebsite.h"

#include "claBuildInputs.h"

#include "claContentDates.h"
#include "claHost.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claFolderWalk.h"
#include "claHeldByTarget.h"
#include "claOutputBackup.h"
#include "claPage.h"
#include "claPageIndex.h"
#include "claProject.h"
#include "claServerKit.h"
#include "claShowBuildError.h"
#include "claShowPropertyBuildError.h"
#include "claSiteFileSync.h"
#include "claSiteTexts.h"
#include "Multilingual.h"
#include "claSolvantoInfoFile.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Every entry below the folder open as `folderFd` (closed by the walk) by its path relative to the
// output root, and apart the regular files (not links) among them. Links to folders are not
// followed; a folder is opened from its parent, not along the whole path again.
void WalkPreexisting(int folderFd, const QString& relative, QStringList& all, QStringList& files) {
  claListFolderFd(folderFd, [&](const QString& name, const char* nativeName, unsigned char kind, int fd) {
    QString rel = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
    if (kind == DT_REG) files.append(rel);
    if (kind == DT_DIR)
      WalkPreexisting(claOpenSubfolder(fd, nativeName), rel, all, files);
    all.append(std::move(rel));
  });
}
}  // namespace

const QString claCreateWebsite::kPageUrlToken = QStringLiteral("<!%PLACEHOLDER#PAGEURL%!>");
const QString claCreateWebsite::kPageUrlSlashToken = QStringLiteral("<!%PLACEHOLDER#PAGEURLSLASH%!>");
const QString claCreateWebsite::kPageUrlPathToken = QStringLiteral("<!%PLACEHOLDER#PAGEURLPATH%!>");
const QString claCreateWebsite::kPageUrlRootToken = QStringLiteral("<!%PLACEHOLDER#PAGEURLROOT%!>");
const QString claCreateWebsite::kPageUrlRootPathToken = QStringLiteral("<!%PLACEHOLDER#PAGEURLROOTPATH%!>");

claCreateWebsite::claCreateWebsite(claProject* project, const QString& folder, BuildKind kind)
    : Project(project), Kind(kind), Preview(kind == BuildKind::Preview), Publish(kind == BuildKind::Publish) {
  if (!project) throw claNilObjectException(QStringLiteral("A build needs a project."));
  mProjectFolder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());

  // What the output root held before the run decides what a cancelled run may delete.
  QStringList regularFiles;  // the ones among them that get a second name
  const QFileInfo root(mProjectFolder);
  if (!root.exists()) {
    mRootWasOurs = true;
  } else {
    WalkPreexisting(claOpenFolder(QFile::encodeName(mProjectFolder)), QString(), mPreexisting, regularFiles);
    mRootWasOurs = mPreexisting.isEmpty();
  }
  // An existing folder keeps everything in it; the context empties nothing.
  claHost::MakeFolder(mProjectFolder);
  mEnsuredFolders.MarkMade(mProjectFolder);
  if (!mRootWasOurs && !regularFiles.isEmpty()) mBackup = std::make_unique<claOutputBackup>(mProjectFolder, regularFiles);

  mSupportFolder = EnsureFolder(mProjectFolder, project->GetSupportFolderName());
  Style = std::make_unique<claStylesheets>(project);
  // In UTC: the date only stamps the file, and a local time would ask the time zone once more here
  // and again when the file is closed.
  StyleFile = std::make_unique<claTextFile>(GetSupportFolder() + QStringLiteral("/global_style.css"),
                                            QDateTime::currentDateTimeUtc(), project->GetCodeFileEncoding());
  mBuildDate = QDateTime::currentDateTime();
  mContentDates = std::make_shared<claContentDates>();
  mInputs = std::make_unique<claBuildInputs>();
}

void claCreateWebsite::UseContentDates(std::shared_ptr<claContentDates> dates) {
  if (dates) mContentDates = std::move(dates);
}

claCreateWebsite::~claCreateWebsite() {
  KeepOutput();
  for (const auto& [stem, folder] : mStemFolders)
    if (folder.fd >= 0) ::close(folder.fd);
}

QString claCreateWebsite::MakeTemporaryBuildFolder(const QString& prefix, int digits) {
  const QString parent = Host().TempFolder();
  if (parent.isEmpty()) throw claIOException(QStringLiteral("The program's temporary folder cannot be made."));
  const QDir dir(parent);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    QString name = prefix;
    for (int i = 0; i < digits; ++i) name += QChar(u'0' + QRandomGenerator::global()->bounded(10));
    // mkdir fails for a name that exists: taking the name and making the folder are one step.
    const QString path = dir.filePath(name);
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) return path;
    if (errno != EEXIST) throw claFileSystemException::Of(Multilingual::GetStringOr(QStringLiteral("FileCannotCreateFolder"), QStringLiteral("Cannot create the folder")), path, errno);
  }
  throw claIOException(QStringLiteral("No free name for a build folder in %1.").arg(parent));
}

void claCreateWebsite::KeepOutput() {
  if (mBackup) mBackup->Discard();
  mBackup.reset();
}

claDate claCreateWebsite::ProjectModificationDate() const {
  if (mProjectModificationDate) return *mProjectModificationDate;
  return Project ? Project->Dyn().GetDate(u"ModificationDate") : claDate{};
}

void claCreateWebsite::MoveProjectModificationDate(claDate to) {
  if (to.seconds > ProjectModificationDate().seconds) mProjectModificationDate = to;
}

claDate claCreateWebsite::SiteModificationDate() const {
  if (mSiteModificationDate) return *mSiteModificationDate;
  claDate latest = ProjectModificationDate();
  if (Project) {
    const auto take = [this, &latest](const std::vector<std::unique_ptr<claPage>>& pages) {
      for (size_t i = 1; i < pages.size(); ++i) {
        const claDate d = pages[i]->GetModificationDate();
        mPageDates[pages[i].get()] = d;
        if (latest.seconds < d.seconds) latest = d;
      }
    };
    take(Project->Page);
    take(Project->TemplatePage);
  }
  mSiteModificationDate = latest;
  return latest;
}

claDate claCreateWebsite::PageModificationDate(claPage& page) const {
  const auto known = mPageDates.find(&page);
  const claDate own = known != mPageDates.end() ? known->second : page.GetModificationDate();
  const claDate project = ProjectModificationDate();
  return own.seconds < project.seconds ? project : own;
}

void claCreateWebsite::SetPageAlias(const claPage& page, const QString& alias) {
  mPageAliases.insert(page.Dyn().GetInt(u"Id"), alias);
}

void claCreateWebsite::ApplyToProject() {
  if (!Project) return;
  if (mProjectModificationDate) Project->Dyn().Assign(u"ModificationDate", *mProjectModificationDate);
  for (auto it = mPageAliases.cbegin(); it != mPageAliases.cend(); ++it)
    if (claPage* page = Project->GetPage(it.key())) page->Dyn().Assign(u"Alias", it.value());
  mProjectModificationDate.reset();
  mPageAliases.clear();
}


claPageIndex& claCreateWebsite::Pages() const {
  mPagesOnce.Run([this] { mPages = std::make_unique<claPageIndex>(*Project); });
  return *mPages;
}

bool claCreateWebsite::IsSafePathSegment(const QString& name) {
  if (name.isEmpty() || name == u"." || name == u"..") return false;
  // Every file and folder name of the site passes here: the ASCII controls (U+0000 to U+001F and
  // U+007F) are told without the Unicode tables, which only the other characters need.
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
      if (u < 0x20 || u == 0x7F || u == u'/' || u == u'\\') return false;
    } else if (c.category() == QChar::Other_Control) {
      return false;
    }
  }
  return true;
}

QString claCreateWebsite::EnsureFolder(const QString& parent, const QString& name) const {
  if (!IsSafePathSegment(name))
    throw claFormatException(
        QStringLiteral("\"%1\" is not a plain folder name; the site cannot be written there.").arg(name));
  const QString path = parent + QLatin1Char('/') + name;
  // A folder that cannot be made shows up as a failed write of the file that goes into it.
  mEnsuredFolders.Once(path, [&] {
    if (QDir().mkpath(path)) claHeldByTarget::FolderMade(path);
    return true;
  });
  return path;
}

QString claCreateWebsite::GetSupportFolder() const { return mSupportFolder; }

const claSiteTexts& claCreateWebsite::SiteTexts() const {
  mSiteTextsOnce.Run([this] {
    const QString current = Multilingual::LanguageFolder();
    mSiteTexts = std::make_unique<claSiteTexts>(QDir(Host().DataFolder().filePath(QStringLiteral("Multilingual"))),
                                                current.isEmpty() ? QString() : QFileInfo(current).fileName());
  });
  return *mSiteTexts;
}

QString claCreateWebsite::ContentLanguage(const claPage* page) const {
  if (page) {
    const QString own = page->Dyn().Lookup(u"MetaTagLanguage", QByteArray()).ToString();
    if (!own.trimmed().isEmpty()) return own;
  }
  return Project->Dyn().Lookup(u"MetaTagLanguage", QByteArray()).ToString();
}

QString claCreateWebsite::SiteText(const claPage* page, const QString& key, const QString& p1, const QString& p2,
                                   const QString& p3, const QString& p4) const {
  return SiteTexts().GetString(ContentLanguage(page), key, p1, p2, p3, p4);
}

QString claCreateWebsite::GetMediaFolder() const {
  // A folder name that is not plain throws and leaves the folder unmade for the next asker.
  mMediaFolderOnce.Run([this] { mMediaFolder = EnsureFolder(GetProjectFolder(), Project->GetMediaFolderName()); });
  return mMediaFolder;
}

QString claCreateWebsite::GetSavedFolder() const {
  mSavedFolderOnce.Run([this] {
    const QString saved = mSupportFolder + QStringLiteral("/saved");
    if (!QFileInfo::exists(saved)) {
      // Visitor data (guestbook entries, counters) is written by the site's scripts, which run as
      // the owner of the files on the usual hosts; nobody else needs to write here.
      if (QDir().mkpath(saved)) ::chmod(QFile::encodeName(saved).constData(), 0755);
    }
    mSavedFolder = saved;
  });
  return mSavedFolder;
}

void claCreateWebsite::DeleteOwnOutput() {
  // What the build's target held for this output was held for the output that goes.
  claHeldByTarget::ForgetBelow(mProjectFolder);
  if (mRootWasOurs) {
    QDir(mProjectFolder).removeRecursively();
    return;
  }
  // Deepest entries first, so folders are empty when their turn comes.
  QStringList created;
  const QSet<QString> preexisting(mPreexisting.cbegin(), mPreexisting.cend());
  const QDir base(mProjectFolder);
  const QString backupFolder = mBackup ? mBackup->Folder() : QString();
  QDirIterator it(mProjectFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!backupFolder.isEmpty() && (path == backupFolder || path.startsWith(backupFolder + QLatin1Char('/'))))
      continue;
    if (!preexisting.contains(base.relativeFilePath(path))) created.append(path);
  }
  std::sort(created.begin(), created.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& path : created) {
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
      QDir().rmdir(path);  // only when empty: it may hold files the user had put there before
    else
      QFile::remove(path);
  }
  if (mBackup) mBackup->Restore();
  KeepOutput();
}

bool claCreateWebsite::HasLastBuildErrorData(const QString& key) const {
  return mLastBuildErrorData.contains(claDynamicVariables::FoldKey(key));
}

QString claCreateWebsite::LastBuildErrorData(const QString& key) const {
  return mLastBuildErrorData.value(claDynamicVariables::FoldKey(key));
}

void claCreateWebsite::SetLastBuildErrorData(const QString& key, const QString& value) {
  mLastBuildErrorData.insert(claDynamicVariables::FoldKey(key), value);
}

QString claCreateWebsite::RequireSupportResource(const QString& name) {
  if (!IsSafePathSegment(name))
    throw claFormatException(QStringLiteral("\"%1\" is not a plain support file name.").arg(name));
  const QString target = GetSupportFolder() + QLatin1Char('/') + name;
  // A copy left by an earlier build into this folder may be of an older program: it is brought up to
  // date, and an unchanged one keeps its date, so that an upload leaves it alone. A copy that
  // failed throws again to every later asker.
  mSupportResources.Once(name, [&] {
    const bool kit = name == u"serverKit";
    const QStringList told =
        claSiteFileSync::CopyWhenChanged(Host().DataFolder().filePath(name), target, kit ? claServerKit::Written() : QStringList());
    for (const QString& warning : told) ReportWarning(warning);
    if (kit) claServerKit::Write(*this, target);
    return true;
  });
  return target;
}

const QStringList& claCreateWebsite::SupportFolderContent(const QString& folder) const {
  const std::lock_guard<std::mutex> locker(mFolderContentLock);
  auto it = mFolderContent.find(folder);
  if (it == mFolderContent.end()) {
    QStringList content = claHost::GetFolderContentSorted(folder);
    // The files the build's target holds for the folder are its content as well.
    if (const QStringList held = claHeldByTarget::HeldIn(folder); !held.isEmpty()) {
      content += held;
      content.sort();
      content.removeDuplicates();
    }
    it = mFolderContent.emplace(folder, std::move(content)).first;
  }
  return it->second;
}

quint64 claCreateWebsite::NewSerial() {
  static std::atomic<quint64> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

bool claCreateWebsite::ProjectUsesCookies() {
  if (!mProjectUsesCookies) mProjectUsesCookies = Project && Project->UseCookies(&CookieFreeAreas);
  return *mProjectUsesCookies;
}

std::optional<claCreateWebsite::RenderedPicture> claCreateWebsite::FindRendered(const QByteArray& key) const {
  const std::lock_guard lock(mRenderedLock);
  const auto found = mRenderedPictures.constFind(key);
  if (found == mRenderedPictures.cend()) return std::nullopt;
  return *found;
}

void claCreateWebsite::KeepRendered(const QByteArray& key, RenderedPicture picture) {
  const std::lock_guard lock(mRenderedLock);
  mRenderedPictures.insert(key, std::move(picture));
}
