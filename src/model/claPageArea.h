#pragma once

#include <QString>
#include <memory>

class claDynamicVariables;
class claProject;
class claUsedMedia;

// A horizontal band of a page holding items; also an area template.
class claPageArea {
 public:
  claPageArea(claProject* project, std::unique_ptr<claDynamicVariables> record, qint64 id, const QString& name);
  ~claPageArea();

  claDynamicVariables& Dyn() { return *mDyn; }
  const claDynamicVariables& Dyn() const { return *mDyn; }
  claProject* Project() const { return mProject; }

  void UseMedia(claUsedMedia& used);
  bool UseCookies() const;

 private:
  claProject* mProject;
  std::unique_ptr<claDynamicVariables> mDyn;
};
