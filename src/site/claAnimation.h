#pragma once

#include "claItemPart.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class claCreateWebsite;
class claDynamicVariables;
class claHtmlFile;
class claLink;
class claPage;
class claPageArea;
class claPageItem;
class claUsedMedia;
struct claAnimationValue;

// The animation service of a project, on the project record without a key prefix.
//
// Script export: while the items of one page are exported (on the build's thread), each animation
// trigger lends its link object (Link) and registers its animation with AddFunction; the page
// export ends every page with Export, which writes what was registered into that page and empties
// the page collection for the next page. The pages of a project are exported one after another,
// so the collection only ever holds one page's script; there is no lock.
class claAnimation : public claItemPart {
 public:
  claAnimation(claDynamicVariables* store, const QString& prefix, claProject* project);
  ~claAnimation() override;
  // Raises "AnimationCounter" (bookkeeping, not journaled) and names the new animation after it.
  QString GetNewAnimationName();

  // --- Editing. The caller sets Link, PropertyDyn and AnimationProperty before Edit.
  // Edits the value under AnimationProperty of PropertyDyn in the host's animation editor, with
  // the objects of `page` (or of `area` shown alone) to choose from. However the editor is closed
  // the value is stored once afterwards, as one undo step "UndoModification". Without an editor
  // installed nothing happens. Steps whose object is not found are kept, marked missing.
  virtual void Edit(claPage* page, claPageArea* area);
  // The value the editor opens with: `text` read, each step resolved against the page objects
  // (its object id and HTML id taken from the object found), or marked missing.
  claAnimationValue EditValue(const QString& text) const;
  // Stores `value` under AnimationProperty of PropertyDyn through the journaled path: found
  // objects with their current HTML id, missing steps as they were stored.
  virtual void SaveEdit(const claAnimationValue& value);
  // Counts the media an animation value uses into `used`: each step's "sound" option (found by its
  // key) when it is a media key, and the file a link step's link points to (through Link).
  virtual void UseMedia(const QString& value, claUsedMedia& used);
  claDynamicVariables* PropertyDyn = nullptr;  // not owned
  QString AnimationProperty = QStringLiteral("Animation");

  // Whether a trigger item whose animation name equals `name` (letter case ignored; `name` itself
  // is compared as given) stands in `area` or its chain of template areas; with no area, in any
  // area of `page` or the template areas they use. The page's template page and the members of
  // groups are not searched. When found and `found` is given, it receives the trigger's own name,
  // which is what the trigger's page function is named after.
  virtual bool IsAnimationOnPage(claPage* page, claPageArea* area, const QString& name, QString* found = nullptr);

  // The page script function of the animation `name` (a trigger's cleaned name): "animation" and
  // the name, with each "-" (allowed in an element id, not in a script name) written as "$". Names
  // without "-" keep their exact text; no two names share a function.
  static QString GetFunctionName(const QString& name);
  // The element id of the trigger item `trigger` on `page` (or in `area` shown alone), which its
  // function is named after: its cleaned name, or "animation" and its object id when that is
  // empty. Where an earlier trigger of the page (in the order IsAnimationOnPage searches) has the
  // same id, "_" and the first free number follow, so ids and functions stay distinct; names that
  // hooks and links give reach the first.
  QString TriggerId(claPage* page, claPageArea* area, const claPageItem& trigger) const;
  // Writes what the page's animation items registered during its export (the support script, the
  // triggers and the functions) and empties the registration; nothing when none was made.
  void Export(claHtmlFile& file, claCreateWebsite& website);

  // Registers the animation `value` of one trigger item of the page `html` is written for: its
  // trigger entry (the element id `name`, the page event `event` - "load", "inview", "outview",
  // "scrollUp", "scrollDown", another jQuery event of the element, or empty for none - its
  // function and the `once` flag), a hide line for each object whose first step shows it, and the
  // script function that plays the steps. `name` is the trigger's animation name, reduced to the
  // identifier characters here too. A value of fewer than two lines registers nothing. Steps whose
  // object is not on the page are left out. An error (a sound or a linked file that cannot be
  // written) leaves the function unregistered and is raised.
  virtual void AddFunction(claHtmlFile& html, claCreateWebsite& website, const QString& value, const QString& event,
                           bool once, const QString& name);
  // Whether the object `id` of the page is visible before the animation runs: false when its first
  // step in `value` is an entrance (show, fade in, drive in, scale up, puff in, wipe in).
  bool IsVisbleAtStart(qint64 id, const QString& value);
  // The address, as seen from the page, of a step's sound: a media key of the project's library,
  // or the file name of one of the program's sounds (copied into the media folder under a name
  // that no library entry with other bytes has). Empty when there is no such sound.
  virtual QString ExportSound(claHtmlFile& html, claCreateWebsite& website, const QString& sound);
  // Drops what the page collection holds. Export does it after writing a page; a page export that
  // fails half-way calls it so that the next page does not inherit the failed page's script.
  void ClearPageCollection();

  // The link object of the trigger item being exported, lent by the item before AddFunction; link
  // steps overwrite its Link. Not owned; without one the service uses a link object of its own.
  claLink* Link = nullptr;

  // --- The page collection: what AddFunction registered for the page being written.
  QString HiddenList;    // a TAB, a hideObject call and "\n" per hidden object
  QString FunctionList;  // the functions, each followed by two empty lines
  // Parallel, one element per trigger entry in the order the triggers were exported.
  QStringList EventId;
  QStringList EventEvent;
  QStringList EventFunction;
  std::vector<bool> EventStartOnce;

  // --- Page objects: the areas and items of a page (or of an area template shown alone) that can
  // be animated, i.e. that carry an HTML id. Transient: refilled by each CollectPageObjects.
  // Object id -> text, enumerated in the order the ids were first set.
  class ObjectMap {
   public:
    void Set(qint64 id, const QString& text);
    const QString* Find(qint64 id) const;
    // The first entry whose text equals `text` in any letter case; null when none does.
    const std::pair<qint64, QString>* FindText(const QString& text) const;
    const std::vector<std::pair<qint64, QString>>& Entries() const { return mEntries; }
    bool IsEmpty() const { return mEntries.empty(); }

   private:
    std::vector<std::pair<qint64, QString>> mEntries;
    QHash<qint64, size_t> mIndex;
  };
  ObjectMap PageObjects;      // areas of the page with their template areas, and the items in them
  ObjectMap AreaObjects;      // the items of every area template of the project
  ObjectMap AreaObjectsBase;  // the same ids: the name of the area template holding the item

  // Refills the three maps: with a page, from its areas and their chains of area templates (the
  // area argument then adds nothing); else from the area's chain; AreaObjects from every area
  // template of the project. Only the items directly in a space count, not members of groups.
  void CollectPageObjects(claPage* page, claPageArea* area);
  // The HTML id under which a step's object stands among the collected ones: first by the HTML id
  // the step stored (any letter case; `id` then becomes the id of the object found), then by `id`.
  // Empty when the object is not there.
  virtual QString GetPageObject(qint64& id, const QString& htmlId) const;

 private:
  bool IsAnimationOnArea(claPageArea* area, const QString& name, QString* found);
  // The area and the area templates whose content it shows, each once.
  std::vector<claPageArea*> TemplateChain(claPageArea* area) const;
  claLink& WorkingLink();

  std::unique_ptr<claLink> mOwnLink;  // made when no trigger lent its own
};
