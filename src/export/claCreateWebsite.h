#pragma once

#include "claBuildKind.h"
#include "claOnce.h"
#include "claRunCache.h"
#include "claRunClaims.h"

#include <QDateTime>
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

#include "claColor.h"
#include "claLabelLines.h"

class claBuildInputs;
class claContentDates;
class claDynamicVariables;
class claOutputBackup;
class claPageIndex;
class claPage;
class claPageArea;
class claProject;
class claShowBuildError;
class claShowPropertyBuildError;
class claSiteTexts;
class claSolvantoInfoFile;
class claStylesheets;
class claTextFile;

// The context of one build run (a preview, an export to a folder, the preparation of a publish, or
// the one-page build of the code view). The site build creates it and hands it to every exporter:
// it knows the output folders and run flags, owns the run's CSS class registry and the site
// stylesheet file, forms every address between output files, reports build problems to the user,
// and holds the escaping rules for text that goes into HTML, JavaScript and PHP.
//
// Files and folders are plain absolute paths. Paths compare exactly: file names on Linux are
// case-sensitive, so "About.html" and "about.html" are two files.
//
// Threads: made and set up by the build job's thread. The build-error dialogs run on the main
// thread while the asking thread waits, and write CancelBuild and the remembered answers; the
// publish upload calls GetPageUrl and PageUrlPlaceHolderReplace on the main thread after the job
// has ended.
//
// Who writes what, by the steps of claSiteBuild: "the round" makes the context and sets it up
// before anything is built; "the first pass" (one thread, in page order) fixes, before the first
// page, what depends on the order of the pages and what every page would otherwise stop for;
// "the pages" are exported after it; "the closing steps" (one thread, after the last page) are the
// style sheet, the site files, the alias copies and the manifest.
//
// Each member below says which of these may write it:
// - "Fixed": by the constructor or the round; read-only from the first pass on.
// - "First pass": written there only; the pages and the closing steps read it.
// - "Any page, any thread": a pure function of its key, made once a run by whoever asks first,
//   through one guarded mechanism (claRunClaims for what is written to the disk, a once-flag for a
//   folder, the address memos' lock, claRunCache for exporters' memos). Which page makes it
//   changes the work, not the output.
// - "Pages, in page order": order-dependent state (names handed out, questions, ordered lists).
//   These still need the pages in page order on one thread: a page that writes them on another
//   thread would make the output depend on timing.
// - "Closing steps": written after the last page, read by the caller.
// The members any page may call from any thread as they stand are const (a page thread can be
// handed a const view of the run), but for ReportError, which is safe on any thread. GetPathToFile
// and the addresses made with it are not const: in a publish run an absolute address records its
// page as a placeholder file, in page order, and an address may ask the user for the site's
// address.
class claCreateWebsite {
 public:
  claCreateWebsite(claProject* project, const QString& folder, BuildKind kind);
  virtual ~claCreateWebsite();
  claCreateWebsite(const claCreateWebsite&) = delete;
  claCreateWebsite& operator=(const claCreateWebsite&) = delete;

  // Fixed.
  claProject* const Project;  // not owned
  const BuildKind Kind;
  const bool Preview;  // Kind is Preview
  const bool Publish;  // Kind is Publish
  // The run's CSS classes. Pages, in page order: names are handed out in the order the pages ask,
  // and a name that collides falls back to a counter. Read by the style sheet step.
  std::unique_ptr<claStylesheets> Style;
  // Closing steps: the manifest, at the end of a run that is no preview; the publish reads it after.
  std::unique_ptr<claSolvantoInfoFile> SolvantoInfoFile;
  // "global_style.css" in the support folder: fixed (made with the context), written and closed by
  // the style sheet step; the pages read only its name.
  std::unique_ptr<claTextFile> StyleFile;
  // Raised by the build-error dialogs (main thread, in any step); once true the run stops at the
  // site build's next check. Atomic: any thread reads it.
  std::atomic<bool> CancelBuild{false};
  // Numbering of derived pictures per output name (stem and extension, letter case ignored):
  // MD5 of the picture -> number, and the next number to hand out; kept by claMedia. Pages, in
  // page order: a picture's number is the order in which the run first met it.
  struct PictureNumbers {
    QHash<QByteArray, int> numbers;
    int next = 1;
  };
  QHash<QString, PictureNumbers> UniquePictureName;
  // Absolute paths of the media and support files and folders this run has written: the writer
  // claims the path and writes it, a page that meets it meanwhile waits for that write, and a
  // failed write is its claimer's to report (claRunClaims). Any page, any thread; the closing
  // steps too.
  claRunClaims WrittenFiles;
  // Pictures the run has rendered, by everything that decides their pixels (the media bytes' digest,
  // size, crop, flips, format): the file written and its pixel size. A picture that many items or
  // pages show is decoded, scaled and encoded once per run; nothing of it outlives the run. Any
  // page, any thread: a memo a page finds was kept by a page before it, since the file's name is a
  // number handed out in page order (claDerivedPictureName); two pages that meet one picture at
  // once may both render it, to the same bytes under the same name.
  struct RenderedPicture {
    QString file;
    int width = 0;
    int height = 0;
  };
  std::optional<RenderedPicture> FindRendered(const QByteArray& key) const;
  void KeepRendered(const QByteArray& key, RenderedPicture picture);
  // What exporters keep for the rest of the run, each under a type of its own. Any page, any
  // thread, may get its object (claRunCache); what the object holds is guarded by its owner, and
  // an object that hands out numbers or keeps an ordered list is written by the pages in page order.
  claRunCache RunCache;
  // The dates of the files dated by what they hold (claContentDates). Fixed: the site build hands
  // every round of its run the one memo it read when the run began; a context made on its own
  // keeps a memo of its own in memory, which dates every such file at the context's time. Any
  // page, any thread, may ask it for a date.
  claContentDates& ContentDates() const { return *mContentDates; }
  void UseContentDates(std::shared_ptr<claContentDates> dates);
  // What the run read from outside the project file (claBuildInputs): every place of the build
  // that opens such a file records it there first. Any page, any thread; read by the caller once
  // the run has ended.
  claBuildInputs& Inputs() const { return *mInputs; }
  // Every text of the language table the run writes into the site, in the language of the page it
  // goes to (`page` null: the site's, the project's content language): never the program's own
  // language, which speaks only to the user (claSiteTexts). Any page, any thread.
  QString SiteText(const claPage* page, const QString& key, const QString& p1 = {}, const QString& p2 = {},
                   const QString& p3 = {}, const QString& p4 = {}) const;
  // The content language of `page` (null: the site's): its own, else the project's; may be empty.
  QString ContentLanguage(const claPage* page) const;
  const claSiteTexts& SiteTexts() const;
  // Code snippets that found no place in their page's new code: output file, a TAB, the code.
  // Pages, in page order, each as it is closed.
  QStringList UnplacedCodeSnippets;

  // --- Folders. Each folder is made once a run by the first that asks for it, on any thread.
  virtual QString GetProjectFolder() const { return mProjectFolder; }
  const QString& OutputFolder() const { return mProjectFolder; }
  // Fixed: made with the context.
  virtual QString GetSupportFolder() const;
  // Made by the first to ask, once a run, from any thread: a site without media has none.
  virtual QString GetMediaFolder() const;
  // The folder "saved" in the support folder, where the site's scripts keep visitor data; made
  // owner-writable only (0755): the web server's user is the owner on a typical host. Made by the
  // first to ask, once a run, from any thread; a folder there already keeps its mode.
  virtual QString GetSavedFolder() const;

  // Deletes what this run wrote: the whole output root when the run made it or found it empty,
  // otherwise only the files and folders that did not exist when the run began, and puts back the
  // files that the run replaced. A folder the user chose keeps everything that was in it before,
  // as it was. Symbolic links are removed, never followed.
  void DeleteOwnOutput();
  // The run keeps its output: the copies kept for DeleteOwnOutput go. Both called by the round
  // once the pages' files are on the disk, while no page is built; KeepOutput also by a run that
  // failed.
  void KeepOutput();

  // --- Page files and addresses. Their memos (folders made, paths and addresses made once, files
  // recorded) are pure functions of their keys, under one lock, and the first pass makes most of
  // them; the numbered files' folders are looked up through a cursor of each thread's own. The
  // const members: any page, any thread. The others may record a placeholder file or ask for the
  // site's address: pages, in page order.
  // The project's page tree as this run sees it: made once, by the first pass (or whoever asks
  // first, on any thread), read by every later step.
  claPageIndex& Pages() const;
  virtual QString GetCodeFileSuffix(const claPage* page) const;
  // The page's output file; makes the folders above it. Throws claFormatException when a page or
  // folder name is not one plain file name ("..", "a/b", control characters), since that would
  // write outside the site.
  virtual QString GetFileOfPage(const claPage* page) const;
  virtual QString GetPathToFile(const QString& from, const QString& to, bool absolute, bool shortPaths);
  // A page's output file, and the address by which the output file `from` links to it as a link
  // writes it (empty when the page has no file). Every link of a file to one page has the same
  // address: it is made once a run for each file and target page.
  struct PageLinkTarget {
    QString file;
    QString address;
  };
  PageLinkTarget LinkToPage(const QString& from, const claPage* page, bool absolute);
  // The files of one kind that a run writes by the hundred, one an item, are named `stem` and a
  // tail of their own ("itemShape" and "12.svg"): a tail of letters, digits, '.', '-' and '_' that
  // only ends the name. RecordWrittenFile(stem + tail) and the address GetHtmlAddressString(
  // GetPathToFile(from, stem + tail, absolute, true)) with the part that depends on the stem made
  // once a run: the address takes the same path apart, field by field, for every one of them.
  void RecordWrittenFile(const QString& stem, QStringView tail) const;
  // The numbered file stem + tail written as claTextFile::WriteBytesWhenChanged writes a file, and
  // recorded as above. The stem's folder is opened once a run, and each file is compared through it
  // with what is on disk, without the walk along the whole path for every one.
  void WriteNumberedFileWhenChanged(const QString& stem, QStringView tail, const QByteArray& bytes,
                                    const QDateTime& date) const;
  QString NumberedFileAddress(const QString& from, const QString& stem, QStringView tail, bool absolute);
  virtual QString GetPageUrl(const QString& file, bool required, bool checkFailed);
  virtual QString GetPageUrlPath(const QString& file, bool required);
  // The forms in which a file names the site's address. A writer asks for the form it needs and
  // adds no character to it nor takes one from it: AddressInForm alone makes each form, for a
  // build as for the publish's fill, so a published file holds the bytes a build of it writes.
  enum class SiteAddressForm {
    WithSlash,     // "https://example.org/shop/"
    WithoutSlash,  // "https://example.org/shop"
    Path,          // "/shop"; "" at the server's root
    // As crawlers need them in robots.txt and sitemap.xml: the host in its ASCII form, the path
    // percent-encoded, no closing "/".
    RootAddress,  // "https://xn--bcher-kva.example/shop"
    RootPath,     // "/shop"; "" at the server's root
  };
  // When the address may be asked of the user: never (a script that works without one), in a
  // build only (the publish's server check asks for it anyway), or before the run goes on even in
  // a publish (a feature that fails without it).
  enum class SiteAddressNeed { Known, Asked, Required };
  // The site's address in `form`: its token in a publish run (recording `file` for the fill), else
  // the project's address in that form, empty without one. The forms hold no character that an
  // escaper of HTML, XML, JavaScript or PHP would change, so a writer may put them, and their
  // tokens, beside its escaped text as they are.
  QString SiteAddress(const QString& file, SiteAddressForm form, SiteAddressNeed need);
  // `pageUrl` (the address as the user typed it) in `form`.
  static QString AddressInForm(const QString& pageUrl, SiteAddressForm form);
  static const QString& TokenOf(SiteAddressForm form);
  // The length of the address token that `text` begins with, 0 when it begins with none. The
  // escapers copy a token as it stands, so that the fill finds it.
  static qsizetype AddressTokenLength(QStringView text);
  // The name a visitor knows the site by, the heading of the pages the site's scripts answer
  // with: the project's title, else the start page's own title, else the host of the site's
  // address, else the start page's title or name.
  QString SiteName() const;
  // The start page's address from the output file `from`, relative; empty for a site of no page.
  QString StartPageAddress(const QString& from);
  // Rewrites every file that holds address tokens; answers the recorded files that could not be
  // rewritten (vanished or no longer writable), so the caller can tell the user. Called by the
  // publish once the run is over; FillSolvantoInfoFile by the manifest step (closing steps).
  // A file the build dated by its bytes is dated again by what the fill wrote (the address may be
  // one typed at the server check, not the project's at the build): its date on the disk and its
  // entry's date and digest in the manifest name the bytes that go to the server.
  virtual QStringList PageUrlPlaceHolderReplace();
  // The last PageUrlPlaceHolderReplace changed entries of the manifest: its file is to be written again.
  bool ManifestRedated() const { return mManifestRedated; }
  // How the manifest's walk dates the files it lists: as the disk holds them, or each by its
  // bytes (the site build's manifest step): every regular file gets the date the run's
  // claContentDates gives the digest of what the server will hold (a file of address tokens as
  // the fill makes it with the project's address), on the disk and in its entry, with the digest
  // and DateKept. Whatever wrote a file, its date then follows its bytes. The files are read on
  // the thread budget's threads while the walk goes on; ByTheirBytesOnThisThread reads them all
  // on the calling thread, for a run that keeps its work there. The manifest is the same.
  enum class ManifestDates { AsTheDiskHolds, ByTheirBytes, ByTheirBytesOnThisThread };
  virtual void FillSolvantoInfoFile(const QString& folder, claSolvantoInfoFile& manifest,
                                    ManifestDates dates = ManifestDates::AsTheDiskHolds);
  // Records that `file` holds address tokens and must be rewritten once the address is known.
  // Pages, in page order: the list is kept in the order first recorded, and the publish reports
  // the files it could not rewrite in that order (the list itself is locked).
  void RecordPlaceholderFile(const QString& file);
  // A file the run has just written under an absolute name: its address is known from then on
  // without asking the disk what it is.
  void RecordWrittenFile(const QString& file) const;
  // The site-root files (robots.txt, sitemap.xml) are UTF-8 whatever the pages use: the fill
  // reads and writes them so.
  void RecordSiteRootPlaceholderFile(const QString& file);
  // The site address and its path as the site-root files write them (the forms RootAddress and
  // RootPath); the tokens in a publish run (recording `file` as above), nothing asked of the user
  // for the path.
  QString SiteRootAddress(const QString& file, bool xml);
  QString SiteRootPath(const QString& file, bool xml);
  // Text placed into XML content or a double-quoted XML attribute.
  static QString GetXmlString(const QString& text);
  // Whether the run's project sets cookies (claProject::UseCookies), asked once per run: the answer
  // walks every page, and every page document asks it for its cookie notice. Answered by the first
  // pass of a whole-site run; a one-page run's page asks it first.
  bool ProjectUsesCookies();
  // The areas the run's walk over the items of the pages it builds found without an item that sets
  // cookies, which ProjectUsesCookies then does not walk a second time. First pass.
  QSet<const claPageArea*> CookieFreeAreas;
  const QStringList& PageUrlPlaceholderFiles() const { return mPlaceholderFiles; }
  // The bytes of the output file `path` (one of PageUrlPlaceholderFiles) as the fill would leave
  // them with the project's address now; null when the file cannot be read.
  QByteArray FilledBytes(const QString& path) const;

  // --- What the run changes of the project. The run reads the model and writes only its own
  // state: what it finds the project must change is kept here and carried out on the main thread
  // by ApplyToProject, at the job's finish, where the user's edits and the paints run.
  // The project's "ModificationDate" as the run sees it: the stored one, or the build time the run
  // moved it to (a new program version, newer statistics templates). No earlier than the stored one.
  // Fixed: moved by the round only, before the first pass; every page's files carry it.
  claDate ProjectModificationDate() const;
  void MoveProjectModificationDate(claDate to);
  // A page's latest change as the run dates its files: claPage::GetModificationDate with the run's
  // project date. The pages' own dates are taken once, with the site's (SiteModificationDate, in
  // the first pass), and taken again after an answer of the user went into the model.
  claDate PageModificationDate(claPage& page) const;
  // The new reference of an alias page whose target the user located anew, by the page's id.
  // Closing steps: the alias copies.
  void SetPageAlias(const claPage& page, const QString& alias);
  const QHash<qint64, QString>& PageAliases() const { return mPageAliases; }
  // Main thread, once the run is over: stores the moved date and the new alias references (plain
  // stores, as bookkeeping of the build; the alias lookup marked the document changed). A page
  // that went meanwhile is passed over.
  void ApplyToProject();

  // --- Build errors (reported on the main thread; the caller waits). Pages, in page order: the
  // questions of the pages come in that order, and so does the sheet of missing values; the first
  // pass is where a question belongs.
  // Problems that do not need an answer (a media file that could not be written): collected, and
  // a run that recorded one has failed. Any thread.
  void ReportError(const QString& text);
  QStringList Errors() const;
  // What the user should know of a run that succeeded all the same (a picture whose decoder warned
  // of damage, built as it decoded): collected in page order like the errors. Any thread.
  void ReportWarning(const QString& text);
  QStringList Warnings() const;
  virtual void BuildError(const QString& message, const QString& explanation, bool showInfoLink);
  virtual void BuildError(const QString& message, claDynamicVariables* store, const QString& key,
                          const QString& caption, qint64 type, const QString& defaultValue, const QString& cueText,
                          const QString& cancelCaption, const QString& explanation);
  virtual void RequiresAdminPassword();
  claShowBuildError* ShowBuildError() const { return mShowBuildError.get(); }
  claShowPropertyBuildError* ShowPropertyBuildError() const { return mShowPropertyBuildError.get(); }
  // The value last confirmed for a property key in this run (keys ignore letter case).
  bool HasLastBuildErrorData(const QString& key) const;
  QString LastBuildErrorData(const QString& key) const;
  // Written by the round with the answers of the sheet before; by the questions of any step.
  void SetLastBuildErrorData(const QString& key, const QString& value);
  const QHash<QString, QString>& AllLastBuildErrorData() const { return mLastBuildErrorData; }

  // A setting the run found missing, as the property form of BuildError names it.
  struct MissingValue {
    QString message;
    claDynamicVariables* store = nullptr;  // not owned
    QString key;
    QString caption;
    qint64 type = 0;
    QString defaultValue;
    QString cueText;
    QString explanation;
  };
  // While set, the property form of BuildError asks nothing: the run goes on without the value
  // and the request is kept (once per setting), so that the user is asked for all of them at once
  // when the run is over. A request with a cancel caption of its own (a choice, not a missing
  // value) is asked at once as ever. Fixed: set by the round, before the first pass.
  bool CollectMissingValues = false;
  std::vector<MissingValue> MissingValues() const;

  // --- Strings for generated code. Write nothing but the cdate and date memos, which the first
  // pass makes (a one-page run's page asks first).
  // Text placed into HTML element content or a double-quoted attribute, its blanks kept as the
  // editor lays them out (claLabelLines::PageBlanks from `start`).
  static QString GetHtmlString(const QString& text, claLabelLines::Start start = claLabelLines::Start::Label);
  // Text placed into a double-quoted HTML attribute where blanks must stay blanks (addresses,
  // identifiers, language codes): & < > " ' become entities.
  static QString GetHtmlAttributeString(const QString& text);
  // An address placed into a double-quoted HTML attribute: escaped as above, except that the
  // address tokens of a publish run stay as they are, so that the upload finds and replaces them.
  static QString GetHtmlAddressString(const QString& address);
  // Text placed between the quotes (single or double) of a JavaScript string inside a script
  // element: the string gives back exactly `text`, and it can neither close the string nor the
  // script element.
  static QString GetJavaScriptString(const QString& text);
  // Text placed between the single quotes of a PHP string: the string gives back exactly `text`.
  static QString GetPhpSingleQuotedString(const QString& text);
  // Text placed into a double-quoted string of generated PHP or JavaScript code; every line end
  // becomes one "\n".
  virtual QString GetPhpArgumentString(const QString& text) const;
  // Text placed into a double-quoted PHP string, line ends kept.
  virtual QString GetPhpString(const QString& text) const;
  // User text shown as HTML from a double-quoted PHP string; line ends become "<br>".
  virtual QString GetHtmlPhpString(const QString& text) const;
  // The cache-busting query of the run: "?cdate=" and fourteen digits that follow the stylesheet's
  // bytes (StampOfDigest), so that builds whose stylesheet holds the same bytes link the same
  // address, whenever they run, and a publish sends a page again only when its own bytes or the
  // stylesheet changed. The stylesheet is written after the pages, so they are written with the
  // stamp of its last build's bytes (claContentDates::FormerDigestOf), or of the site's latest
  // change (SiteModificationDate) where none is known and in a preview; SettleCdateParam corrects
  // it where that is not the stylesheet's stamp now.
  virtual QString GetCdateParam() const;
  // Once the stylesheet is written, before the manifest: the stamp of its bytes. Where that is
  // not the stamp the pages were written with, the manifest's walk writes it into every page that
  // links the stylesheet before it dates the page, so that no page keeps the address of another
  // stylesheet.
  void SettleCdateParam();
  // Fourteen digits of a content digest (hex).
  static QString StampOfDigest(const QByteArray& hex);
  // The latest change of the site's content: the project's date (as the run moved it) and every
  // page's and template page's. Read once, at the first call; the files that stand for the whole
  // site (stylesheet, robots.txt, sitemap.xml) carry it.
  claDate SiteModificationDate() const;
  const QDateTime& BuildDate() const { return mBuildDate; }

  // Support resources of the run, made by the first to ask on any thread (a second asker waits for
  // the copy; a copy that failed throws to every asker): the copy of `name` (a file
  // or folder of the data folder) in the support folder, copied when it is not there and brought up
  // to date file by file when it is (a file with the same bytes stays as it is). Looked at on the
  // disk once per run. Throws claIOException when the copy cannot be written.
  QString RequireSupportResource(const QString& name);
  // The names in a support folder, sorted; read once per run, by the first to ask on any thread.
  const QStringList& SupportFolderContent(const QString& folder) const;

  // A new, empty folder for a build in the program run's temporary folder: `prefix` and `digits`
  // random digits ("website_preview_" and 7 for a preview, "publish_temp_" and 5 for a publish).
  // A name already taken is never reused, so no earlier build's files mix into this one. Throws
  // claIOException when no free name is found or the folder cannot be made.
  static QString MakeTemporaryBuildFolder(const QString& prefix, int digits);

  // One plain file or folder name: not empty, not "." or "..", no "/", "\" or control characters.
  static bool IsSafePathSegment(const QString& name);

  // The address tokens that stand for the site's address while it is not settled.
  static const QString kPageUrlToken;       // SiteAddressForm::WithoutSlash
  static const QString kPageUrlSlashToken;  // SiteAddressForm::WithSlash
  static const QString kPageUrlPathToken;   // SiteAddressForm::Path
  static const QString kPageUrlRootToken;   // SiteAddressForm::RootAddress
  static const QString kPageUrlRootPathToken;  // SiteAddressForm::RootPath

 private:
  mutable std::mutex mRenderedLock;
  QHash<QByteArray, RenderedPicture> mRenderedPictures;  // under mRenderedLock
  QString EnsureFolder(const QString& parent, const QString& name) const;
  // The files of a manifest's walk dated by their bytes on the budget's threads while the walk
  // goes on (FillSolvantoInfoFile).
  struct ManifestDating;
  // FillSolvantoInfoFile's walk of the folder open as `folderFd` (closed by the walk), `folder` by
  // name; with `rootAddress`, entries are addressed as `address` and their names' address forms.
  // With `dating`, the files are dated by their bytes there.
  void ListForManifest(int folderFd, const QString& folder, const QString* rootAddress, const QString& address,
                       claSolvantoInfoFile& manifest, ManifestDating* dating);
  // ByTheirBytes for the file `nativeName` of the folder open as `folderFd`, `path` by name (one
  // the build's target holds for it when `held`): its date set on the disk and into `st`; false
  // (nothing changed) for what is no regular file reached without a link, or cannot be read. From
  // any thread.
  bool DateByBytes(int folderFd, const char* nativeName, const QString& path, struct stat& st, QString& digest,
                   bool& kept, bool held = false);
  // Whether the output file `path` is a page or script that may link the stylesheet.
  static bool LinksTheStyleSheet(const QString& path);
  // `bytes` as the whole new content of the file `nativeName` of the folder open as `folderFd`,
  // through no link (the move syncs the staging folder's file system before it places a file).
  static bool RewriteFile(int folderFd, const char* nativeName, const QByteArray& bytes);
  // `bytes` of the output file `path` with its address tokens replaced by `pageUrl` in each form,
  // encoded as the file is.
  void FillAddressTokens(const QString& path, QByteArray& bytes, const QString& pageUrl) const;
  claPage* PageById(qint64 id) const;
  QString UrlPath(const QString& item);
  static QString UrlPathOf(const QString& item, bool folder);
  bool UseShortPaths() const;

  std::optional<claDate> mProjectModificationDate;  // moved by the run; none while it keeps the stored one
  QHash<qint64, QString> mPageAliases;              // page id -> the new alias reference

  QString mProjectFolder;
  QString mSupportFolder;  // made by the constructor
  mutable QString mMediaFolder;  // under mMediaFolderOnce
  mutable claOnce mMediaFolderOnce;
  mutable QString mSavedFolder;  // under mSavedFolderOnce
  mutable claOnce mSavedFolderOnce;
  QDateTime mBuildDate;
  mutable QString mCdateParam;  // GetCdateParam, made on first use
  // The stamp the pages were written with and the one SettleCdateParam found; empty when they are
  // the same. Set before the manifest's walk, read by it.
  QByteArray mCdateFrom;
  QByteArray mCdateTo;
  mutable std::optional<claDate> mSiteModificationDate;
  // claPage::GetModificationDate of every page, made with mSiteModificationDate on the build's
  // thread before the pages are written (each walks all of its page's items); read side by side.
  mutable std::unordered_map<const claPage*, claDate> mPageDates;
  std::unique_ptr<claShowBuildError> mShowBuildError;
  std::unique_ptr<claShowPropertyBuildError> mShowPropertyBuildError;
  QHash<QString, QString> mLastBuildErrorData;  // folded key -> value
  std::vector<MissingValue> mMissingValues;    // in the order the run met them; under mErrorsMutex
  mutable QMutex mErrorsMutex;
  QStringList mErrors;
  QStringList mWarnings;  // under mErrorsMutex
  mutable std::mutex mPlaceholderLock;  // over the three placeholder tables
  QStringList mPlaceholderFiles;        // in the order first recorded
  bool mManifestRedated = false;
  void RedateFilled(const QString& path, const QByteArray& bytes);
  std::optional<bool> mProjectUsesCookies;  // asked once per run
  QSet<QString> mPlaceholderFileSet;
  QSet<QString> mSiteRootPlaceholderFiles;
  mutable claRunClaims mEnsuredFolders;    // folders this run already made or found
  mutable claRunClaims mSupportResources;  // names of the data folder copied into the support folder
  mutable std::mutex mFolderContentLock;
  // A node map: callers keep the listing by reference while other folders are listed.
  mutable std::unordered_map<QString, QStringList> mFolderContent;  // under mFolderContentLock
  // The project's pages by id and their suffixes, for this run: the document is blocked while it
  // is built, so neither changes, and the site's page loop needs no search per page and ancestor.
  mutable std::unique_ptr<claPageIndex> mPages;  // under mPagesOnce
  mutable claOnce mPagesOnce;
  // The address memos below are pure functions of their keys: any thread may look into them and
  // add what it made; two threads that make one entry at once make the same, and the first stays.
  // Nothing is made under the lock, so a memo's maker may ask the others.
  mutable std::shared_mutex mAddressLock;
  mutable QHash<const claPage*, QString> mSuffix;  // under mAddressLock
  mutable QHash<QString, QString> mUrlPaths;  // item -> UrlPath, for items found on the disk; under mAddressLock
  // Stem of numbered files -> UrlPathOf(stem), null if no stem; under mAddressLock.
  mutable QHash<QString, QString> mStemUrlPaths;
  std::optional<QString> KnownUrlPath(const QString& item) const;
  void KeepUrlPath(const QString& item, const QString& path) const;
  struct StemFolder {
    QString urlPath;  // StemUrlPath(stem)
    int fd = -1;      // the stem's folder, open for the run (closed with it); -1 if it could not be
    QByteArray name;  // the stem's last field, as the file system names it
    QHash<QByteArray, struct stat>* held = nullptr;  // its folder's entry in mHeldFiles
  };
  // Stem of numbered files -> its folder, under mAddressLock. A node map: each thread's cursor
  // (StemCursor) keeps a pointer to the last stem's entry.
  mutable std::unordered_map<QString, StemFolder> mStemFolders;
  // The numbered files this run found holding what it would write, by folder and name, with what
  // the look at each answered: the manifest's walk lists them from that instead of a stat each.
  // The run's own writers are the only ones to change its output meanwhile; the one that rewrites
  // a numbered file forgets its entry (WriteNumberedFileWhenChanged, PageUrlPlaceHolderReplace).
  // A node map: the stem folders keep pointers to their tables. Under mAddressLock.
  mutable std::unordered_map<QString, QHash<QByteArray, struct stat>> mHeldFiles;
  void ForgetHeld(const QString& file) const;
  // The files of one kind come one after another on each thread: the stem folder of the last one
  // a thread wrote for this run (by the run's serial number, never reused) is at hand without a
  // look into the table.
  const StemFolder& StemFolderOf(const QString& stem) const;
  static quint64 NewSerial();
  const quint64 mSerial = NewSerial();
  // RecordWrittenFile(stem, tail) for `file`, stem + tail, with StemUrlPath(stem) or null.
  void RecordNumberedFile(const QString& file, const QString& stemPath, QStringView tail) const;
  QString StemUrlPath(const QString& stem) const;
  struct StemAddressMemo {
    QString stem;
    bool absolute = false;
    bool shortPaths = false;
    QString address;  // null: the address depends on more than the stem, made in full each time
  };
  QHash<QString, std::vector<StemAddressMemo>> mStemAddresses;  // from -> its stems' addresses; under mAddressLock
  struct PageLinkMemo {
    QString from;
    bool absolute = false;
    bool shortPaths = false;
    PageLinkTarget target;
  };
  QHash<const claPage*, std::vector<PageLinkMemo>> mPageLinks;  // target page -> its addresses; under mAddressLock
  // What the output root held before the run, relative paths; used by DeleteOwnOutput.
  bool mRootWasOurs = false;
  QStringList mPreexisting;  // looked up only when a cancelled run deletes its output
  // A root that held files before the run: the files it found keep a second name from the moment
  // a writer replaces them until the run ends, so that a cancelled run can put back what it
  // replaced. The run's writers replace files by new ones, never in place.
  std::unique_ptr<claOutputBackup> mBackup;
  std::unique_ptr<claBuildInputs> mInputs;
  mutable std::unique_ptr<claSiteTexts> mSiteTexts;  // under mSiteTextsOnce
  mutable claOnce mSiteTextsOnce;
  std::shared_ptr<claContentDates> mContentDates;  // never null
};
