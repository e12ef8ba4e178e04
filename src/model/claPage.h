#pragma once

#include <QString>
#include <memory>
#include <vector>

class claBackground;
class claCodeSnippets;
class claCookies;
class claDynamicVariables;
class claMedia;
class claPageArea;
class claProject;
class claRedirect;
class claUsedMedia;

// One page of a site, or a page template.
class claPage {
 public:
  // Stamps "Id", "Parent", "Name" and "ModificationDate" whatever the record held; other keys
  // keep their values.
  claPage(claProject* project, std::unique_ptr<claDynamicVariables> record, qint64 id, qint64 parent,
          const QString& name);
  ~claPage();
  claPage(const claPage&) = delete;
  claPage& operator=(const claPage&) = delete;

  claDynamicVariables& Dyn() { return *mDyn; }
  const claDynamicVariables& Dyn() const { return *mDyn; }
  claProject* Project() const { return mProject; }
  claRedirect& Redirect() const { return *mRedirect; }
  claBackground& Background() const { return *mBackground; }
  claBackground& PasswordProtectionBackground() const { return *mPasswordProtectionBackground; }
  // The page's own cookie notice settings, in force while "CookiesUsePageSettings" is on.
  claCookies& Cookies() const { return *mCookies; }
  // The user's own code placed into the page's generated code; a record of its own.
  claCodeSnippets& Snippets() const { return *mSnippets; }

  std::vector<std::unique_ptr<claPageArea>> Area;  // [0] empty
  qint64 SelectedArea = 0;                         // index in Area of the selected area; 0 for none
  bool EditSeletedArea = false;                    // the selected area is in editing mode

  // The extension of the page's file without the dot: "php" when the page needs server code (a
  // blog or guestbook area, its own or an inherited password protection, a redirect), else the
  // project's "CodeFileSuffix".
  QString GetSuffix() const;

  // A copy for `project` under `parent` and `name`, with its media carried from `source` into
  // `target`. It takes `id` when that is not 0 (and its areas and items keep theirs), else fresh
  // ids from `project`.
  std::unique_ptr<claPage> Duplicate(claProject* project, qint64 parent, claMedia* source, claMedia* target,
                                     qint64 id, const QString& name) const;
  void UseMedia(claUsedMedia& used);
  bool UseCookies() const;

 private:
  claProject* mProject;
  std::unique_ptr<claDynamicVariables> mDyn;
  std::unique_ptr<claRedirect> mRedirect;
  std::unique_ptr<claBackground> mBackground;
  std::unique_ptr<claBackground> mPasswordProtectionBackground;
  std::unique_ptr<claCodeSnippets> mSnippets;
  std::unique_ptr<claCookies> mCookies;
};
