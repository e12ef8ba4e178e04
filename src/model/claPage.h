#pragma once

#include <QString>
#include <memory>
#include <vector>

class claCodeSnippets;
class claDynamicVariables;
class claPageArea;
class claProject;
class claUsedMedia;

// One page of a site, or a page template.
class claPage {
 public:
  claPage(claProject* project, std::unique_ptr<claDynamicVariables> record, qint64 id, qint64 parent,
          const QString& name);
  ~claPage();

  claDynamicVariables& Dyn() { return *mDyn; }
  const claDynamicVariables& Dyn() const { return *mDyn; }
  claProject* Project() const { return mProject; }

  std::vector<std::unique_ptr<claPageArea>> Area;  // [0] empty
  qint64 SelectedArea = 0;                         // index in Area of the selected area; 0 for none

  // The user's code placed into the page's generated code.
  claCodeSnippets& Snippets() const { return *mSnippets; }

  void UseMedia(claUsedMedia& used);
  bool UseCookies() const;

 private:
  claProject* mProject;
  std::unique_ptr<claDynamicVariables> mDyn;
  std::unique_ptr<claCodeSnippets> mSnippets;
};
