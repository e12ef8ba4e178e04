#pragma once

#include <QImage>
#include <QString>
#include <QStringConverter>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class claAnimation;
class claCartProperties;
class claCookies;
class claDynamicVariables;
class claEditor;
class claEmbeddedFonts;
class claFontTemplates;
class claMedia;
class claMetaTags;
class claPage;
class claPageArea;
class claPrivacy;
class claUndoManager;
class claUsedMedia;
class winDocument;

// The root of one website document. It owns the pages, template pages and template areas, the
// media library, the text styles, the undo journal and the project-wide parts, and keeps every
// site-wide setting in its record (Dyn).
//
// The three element lists keep an empty slot at index 0 and hold their elements from index 1, as
// every walk over them and every file relies on.
class claProject {
 public:
  // The record becomes the project's own and is bound to it; a null record gets a fresh one.
  explicit claProject(claEditor* editor = nullptr, winDocument* window = nullptr,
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
  claFontTemplates& FontTemplates() { return *mFontTemplates; }
  claMetaTags& MetaTags() { return *mMetaTags; }
  claAnimation& Animation() { return *mAnimation; }
  claCartProperties& GlobalCartProperties() { return *mGlobalCartProperties; }
  claCookies& Cookies() { return *mCookies; }
  claPrivacy& Privacy() { return *mPrivacy; }
  claEmbeddedFonts& EmbeddedFonts() { return *mEmbeddedFonts; }

  claUndoManager* UndoManager() const { return mUndoManager.get(); }
  void SetUndoManager(std::unique_ptr<claUndoManager> journal);

  claEditor* Editor = nullptr;        // back reference to the window's canvas, not owned
  winDocument* BaseWindow = nullptr;  // back reference, not owned
  QString Information;                // the descriptive text the project file carries
  QImage PreviewPicture;              // null when the file had none
  qint64 FileVersion = 9;             // format version of the file the project was read from
  bool OpenOldFontHack = false;       // true only while a file of format 2 or lower is read
  std::atomic<bool> CancelSave{false};  // set by autosave to stop a running save; read by its worker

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

  // Lookups by element id; nullptr when no element carries it.
  claPage* GetPage(qint64 id) const;
  claPage* GetTemplatePage(qint64 id) const;
  claPageArea* GetTemplateArea(qint64 id) const;
  // The nearest ancestor of `page` that asks for a password; ends on a parent loop.
  claPage* GetPasswordProtecionParent(const claPage* page) const;

  // Counts every media reference of the project into `used` (does not reset it first).
  void UseMedia(claUsedMedia& used);

  // A new random website number, 0 to 999999.
  static qint64 NewWebsiteId();

 private:
  void RegisterSiteSettings();

  std::unique_ptr<claDynamicVariables> mDyn;
  std::unique_ptr<claUndoManager> mUndoManager;
  std::unique_ptr<claMedia> mMedia;
  std::unique_ptr<claFontTemplates> mFontTemplates;
  std::unique_ptr<claMetaTags> mMetaTags;
  std::unique_ptr<claAnimation> mAnimation;
  std::unique_ptr<claCartProperties> mGlobalCartProperties;
  std::unique_ptr<claCookies> mCookies;
  std::unique_ptr<claPrivacy> mPrivacy;
  std::unique_ptr<claEmbeddedFonts> mEmbeddedFonts;
  std::mutex mIdMutex;
};
