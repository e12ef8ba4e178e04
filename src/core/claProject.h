#pragma once

#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringConverter>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "claEditorSelection.h"
#include "claPageRecords.h"
#include "claPropertyJournal.h"
#include "claStoreProducts.h"

class claPropertyTable;
class claAnimation;
class claBinaryStream;
class claCreateWebsite;
class claHtmlFile;
class claTextFile;
struct claPerformProgress;
class claCartProperties;
class claCookies;
class claCreateWebsite;
class claDynamicVariables;
class claCanvasView;
class claEmbeddedFonts;
class claFontTemplates;
class claHtmlFile;
class claMedia;
class claMetaTags;
class claPage;
class claPageArea;
class claItemView;
class claPrivacy;
class claPropertiesOpen;
class claUndoManager;
class claUsedMedia;
class winDocument;

// The root of one website document. It owns the pages, template pages and template areas, the
// media library, the text styles, the undo journal and the project-wide parts, and keeps every
// site-wide setting in its record (Dyn).
//
// The three element lists keep an empty slot at index 0 and hold their elements from index 1, as
// every walk over them and every file relies on.
class claProject : public claPropertyJournalOwner {
 public:
  // The record becomes the project's own and is bound to it; a null record gets a fresh one.
  // The project's keys and defaults, in the order its record carries them.
  static const claPropertyTable& KindTable();
  explicit claProject(claCanvasView* editor = nullptr, winDocument* window = nullptr,
                      std::unique_ptr<claDynamicVariables> record = nullptr);
  virtual ~claProject();
  claProject(const claProject&) = delete;
  claProject& operator=(const claProject&) = delete;

  claDynamicVariables& Dyn() { return *mDyn; }
  const claDynamicVariables& Dyn() const { return *mDyn; }

  std::vector<std::unique_ptr<claPage>> Page;          // [0] empty
  std::vector<std::unique_ptr<claPage>> TemplatePage;  // [0] empty
  std::vector<std::unique_ptr<claPageArea>> TemplateArea;  // [0] empty

  claMedia& Media() { return *mMedia; }
  // Shared, since a copy of a project may be made onto another document's library.
  const std::shared_ptr<claMedia>& MediaLibrary() const { return mMedia; }
  claFontTemplates& FontTemplates() { return *mFontTemplates; }
  claMetaTags& MetaTags() { return *mMetaTags; }
  claAnimation& Animation() { return *mAnimation; }
  claCartProperties& GlobalCartProperties() { return *mGlobalCartProperties; }
  claCookies& Cookies() { return *mCookies; }
  claPrivacy& Privacy() { return *mPrivacy; }
  claEmbeddedFonts& EmbeddedFonts() { return *mEmbeddedFonts; }

  claUndoManager* UndoManager() const { return mUndoManager.get(); }
  claPropertyJournal* PropertyJournal() const override;
  // The project a store belongs to; none for a free store.
  static claProject* Of(const claDynamicVariables& store);
  void SetUndoManager(std::unique_ptr<claUndoManager> journal);

  claCanvasView* Editor = nullptr;       // back reference to the window's canvas, not owned
  claItemView* ItemView = nullptr;    // the window's project list and canvas as ShowItemById needs them; not owned
  winDocument* BaseWindow = nullptr;  // back reference, not owned
  QString Information;                // the descriptive text the project file carries
  QString File;  // the project file the document was read from or last saved to; empty for a new one
  QImage PreviewPicture;              // null when the file had none
  qint64 FileVersion = 9;             // format version of the file the project was read from
  // A repair after reading changed a value the user set (an old sample recipient cleared): the
  // window that shows the project marks it changed, so the user is asked before it is closed.
  bool ChangedByLoad = false;
  // What such a repair changed, in words for the user; the window that shows the project tells
  // them once and clears the list.
  QStringList LoadNotes;
  // True only while the project's own file is read. Area records of files of format 5 and lower
  // lack the space count; records the program writes afterwards (the undo journal's) never do,
  // although FileVersion keeps the old number for as long as the document is open.
  bool ReadingFile = false;
  bool OpenOldFontHack = false;       // true only while a file of format 2 or lower is read
  std::atomic<bool> CancelSave{false};  // set by autosave to stop a running save; read by its worker
  // Which sections of the project's property panel are open. The panel builder makes it at the
  // first build (the record type belongs to the panel framework) and every rebuild shares it, so
  // the user's open sections survive rebuilds. Lives as long as the project; never saved.
  std::shared_ptr<claPropertiesOpen> PropertiesOpen;

  // Hands out the next element id from "IdCounter". Bookkeeping: no undo record. One atomic step,
  // since loading and builds run on worker threads.
  qint64 GetId();

  // Site settings readers.
  QStringConverter::Encoding GetCodeFileEncoding() const;  // 1 gives Latin-1, all else UTF-8
  QString GetSupportFolderName() const;
  QString GetIndexFileName() const;
  QString GetMediaFolderName() const;
  bool IsRetina() const;
  bool UseCookies() const;
  // The same answer, with the areas in `cookieFree` known to hold no item that sets cookies: their
  // items are not asked again (a build has asked them already in its walk over its pages' items).
  bool UseCookies(const QSet<const claPageArea*>* cookieFree) const;

  // Lookups by element id; nullptr when no element carries it.
  claPage* GetPage(qint64 id) const;
  claPage* GetTemplatePage(qint64 id) const;
  claPageArea* GetTemplateArea(qint64 id) const;
  // The nearest ancestor of `page` that asks for a password; ends on a parent loop.
  claPage* GetPasswordProtecionParent(const claPage* page) const;

  // --- Names. Page and alias names become file and folder names of the exported site; names
  // compare without regard to letter case and are counted in characters.
  // The first name under `parent` that no page there carries: the base (or the localised default
  // page name when `base` is empty), else the base with "_1", "_2", ...
  QString GetDefaultNamePage(qint64 parent, const QString& base = {}) const;
  QString GetDefaultNameTemplatePage() const;
  QString GetDefaultNameTemplateArea() const;
  // `name` as typed for the page `ownId` under `parent`: with its suffix for a page, without any
  // dot for a directory, a page with sub-pages or an external link. An unknown page refuses.
  bool IsNameValidPage(const QString& name, qint64 ownId, qint64 parent) const;
  bool IsNameValidTemplatePage(const QString& name, qint64 ownId) const;
  bool IsNameValidTemplateArea(const QString& name, qint64 ownId) const;
  bool IsNameValidAlias(const QString& name, qint64 ownId, qint64 parent) const;
  // The first variant of a dropped file or folder name that IsNameValidAlias accepts under
  // `parent` (stem_1.ext, stem_2.ext, ..., the stem shortened to fit the length limit); empty when
  // the name cannot become a safe file name.
  QString GetCorrectedAliasName(const QString& name, qint64 parent) const;
  // The names under one parent, read once for a run of names given there (a drop of many items):
  // every name GetCorrectedAliasName answers from it is added, so each item costs a few lookups
  // instead of a read of every page.
  struct AliasNames {
    QSet<QString> taken;          // folded as names compare
    qint64 siblings = 0;          // the entries under the parent, those named since included
    QHash<QString, qint64> next;  // folded name asked for -> the first variant not known taken
  };
  AliasNames GetAliasNames(qint64 parent) const;
  QString GetCorrectedAliasName(const QString& name, AliasNames& names) const;
  // Whether `name` can stand as one file or folder name: not empty, not "." or "..", no path
  // separator and no control character.
  static bool IsSafePathSegment(const QString& name);

  // The page written as its path from the site root ("/dir/page.html", "/dir/"), or the start
  // page's label for ids below 2. An id no page carries gives an empty label.
  QString GetListPageName(qint64 id) const;

  // A separate copy of the whole document that keeps every id. Media keys are carried from
  // `source` into `target`, which becomes the copy's library; without one the copy gets a new
  // library of its own. Nothing changes in this project.
  std::unique_ptr<claProject> Duplicate(claMedia* source, std::shared_ptr<claMedia> target = nullptr) const;

  // Finds the object carrying `id` (pages with their areas and items, area templates with their
  // items, page templates with their areas and items), brings it into view through ItemView and
  // names it. A negative id stands for the project itself. Nothing found: no selection.
  std::optional<claEditorSelection> ShowItemById(qint64 id, bool refresh);

  // --- The project file body: preview, information, the project record, pages, template pages,
  // template areas, text styles and media, in that order; counts are the only framing.
  // Writes the body. Stops early, without an error, once CancelSave is set: the caller then must
  // not keep what was written. Errors of a record writer or of the stream pass to the caller.
  void Save(claBinaryStream& stream, bool design);
  // Reads the body from the project record on (the opener has read the header, the preview and the
  // information), makes the repairs older formats need and tells every element that loading is
  // done. Expects a project fresh from the constructor. A damaged body (ends early, wrong counts or
  // tags, no pages, templates in a loop) throws: the project is half-read then and is to be
  // discarded, never shown or saved. Parent pages in a loop are repaired instead
  // (MoveParentLoopsToTopLevel).
  // `reading` says whether the pages may be read on several threads (claPageRecords); the project
  // read is the same either way.
  void Load(claBinaryStream& stream, bool design, claPageReading reading = claPageReading::Automatic);
  // Moves the page that closes each loop of parent pages to the top level, marks the project
  // ChangedByLoad and notes in LoadNotes which pages moved.
  void MoveParentLoopsToTopLevel();
  // Notes in LoadNotes each video address of the project ("VideoEmbedAddress",
  // "VideoPreviewAddress") that the program's setting does not list: the program ignores it.
  void NoteIgnoredVideoAddresses();
  // The load events of every page, template and project part, which bring records of the
  // project's FileVersion up to date; Load raises them once everything is read.
  void Loaded();

  // --- Repairs of ids in files of older versions (silent, no journal, no modified mark).
  // A record without an id counter: starts it at 1 and answers true.
  bool CheckIdCounterOldVersionPart1();
  // Whether the start page lacks id 1, an id repeats among pages, template pages and template
  // areas, or the counter lies below the largest id.
  bool CheckIdCounterOldVersionPart2() const;
  // Gives the start page id 1 and every other page, template page and template area a fresh id,
  // and rewrites the references to them.
  void CorrectCounterOldVersion();
  // Files of format 7 and lower: the old code fields of pages, templates, areas and items become
  // the pages' code snippets and unplaced code.
  virtual void ImportSnippets();

  // Counts every media reference of the project into `used` (does not reset it first).
  void UseMedia(claUsedMedia& used);

  // --- Export (src/export).
  // Writes the statistics viewer of a build run into the support folder: the folder "stats" from
  // the data folder (copied when the site has none yet), its viewer page wrapped into a whole
  // document, its script "functions.php" with the nine statistics texts, and the folder "saved"
  // that the counter writes into. The templates always come from the data folder, so a rebuild
  // into an earlier output wraps nothing twice. `html` and `flag` are not read (the site build
  // passes none and its preview flag). Moves the run's project date to now
  // (claCreateWebsite::MoveProjectModificationDate) when the data folder's templates are newer than
  // the project's last change. Throws claIOException when
  // a template is missing or a file cannot be read or written.
  void ExportStats(claHtmlFile* html, claCreateWebsite& website, bool flag);

  // A new random website number, 0 to 999999.
  static qint64 NewWebsiteId();

  // --- The site build (claSiteBuild runs it; the build job's thread, the document blocked).
  // The records of the site search index of the run: "/" address TAB menu title TAB text, one
  // line a page. Protected pages, pages excluded from the search and (outside a preview) inactive
  // pages are left out, so that the public index never carries text the build does not publish.
  virtual QString GetSearchIndexContent(claCreateWebsite& website);
  // robots.txt and sitemap.xml in the output root; the sitemap's page walk appends the lines of a
  // page and of every page below it.
  virtual void ExportRobotsTxt(claCreateWebsite& website);
  virtual void ExportSitemapXml(claCreateWebsite& website);
  virtual void ExportSitemapXmlPage(claTextFile& file, claCreateWebsite& website, claPage& page);
  // Whether search engines are asked to leave the page out: it says "noindex" (itself or through
  // the site's setting), or it is the phone twin of a page that does. robots.txt names it, the
  // sitemap leaves it out and the page carries "noindex".
  bool KeptOutOfIndex(const claPage& page, claCreateWebsite& website) const;
  // Puts the run's product records into the shop's product list (support/store/products.php), in
  // front of its first "?>"; throws claIOException when the list cannot be read or written.
  void MergeStoreProducts(claCreateWebsite& website);

  // The shop's product records of the running build; null until a product item of the run adds
  // one. The build resets it at its start and leaves it filled afterwards.
  std::unique_ptr<claStoreProducts> StoreProducts;
  // The answer to whether the carts of this project, last saved by an older version, share the
  // project's shop settings; asked once per project, at the first such cart that loads.
  std::optional<bool> UseGlobalCartAnswer;

 private:
  qint64 MaxFilenameLength() const;

  std::unique_ptr<claDynamicVariables> mDyn;
  std::unique_ptr<claUndoManager> mUndoManager;
  std::shared_ptr<claMedia> mMedia;
  std::unique_ptr<claFontTemplates> mFontTemplates;
  std::unique_ptr<claMetaTags> mMetaTags;
  std::unique_ptr<claAnimation> mAnimation;
  std::unique_ptr<claCartProperties> mGlobalCartProperties;
  std::unique_ptr<claCookies> mCookies;
  std::unique_ptr<claPrivacy> mPrivacy;
  std::unique_ptr<claEmbeddedFonts> mEmbeddedFonts;
  std::mutex mIdMutex;
};
