#pragma once

#include <QString>
#include <memory>
#include <vector>

class claBackground;
class claDynamicVariables;
class claMedia;
class claPageItem;
class claProject;
class claSpace;
class claUsedMedia;

// A horizontal band of a page holding items in one or more spaces; also an area template.
class claPageArea {
 public:
  // Stamps "Id", "Name" and "ModificationDate" whatever the store held; other keys keep their values.
  claPageArea(claProject* project, std::unique_ptr<claDynamicVariables> record, qint64 id, const QString& name);
  ~claPageArea();
  claPageArea(const claPageArea&) = delete;
  claPageArea& operator=(const claPageArea&) = delete;

  claDynamicVariables& Dyn() { return *mDyn; }
  const claDynamicVariables& Dyn() const { return *mDyn; }
  claProject* Project() const { return mProject; }
  claBackground& Background() const { return *mBackground; }

  std::vector<std::unique_ptr<claSpace>> Space;  // from index 0: the first space; a new area has one
  std::vector<claPageItem*> Selected;            // [0] empty; items of the shown space
  qint64 SpacePos = 0;                           // index of the shown space
  bool Edit = false;                             // the area is in editing mode

  // A copy for `project` with its media carried from `source` into `target`. It takes `id` when
  // that is not 0 (and its items keep theirs), else fresh ids from `project`.
  std::unique_ptr<claPageArea> Duplicate(claProject* project, claMedia* source, claMedia* target, qint64 id,
                                         const QString& name) const;

  void UseMedia(claUsedMedia& used);
  bool UseCookies() const;

 private:
  claProject* mProject;
  std::unique_ptr<claDynamicVariables> mDyn;
  std::unique_ptr<claBackground> mBackground;
};
