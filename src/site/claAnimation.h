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
// Script export: while the items of one page are exported, each animation trigger registers its
// animation with AddFunction into the page's own collection (claHtmlFile::Animations); the page
// export ends every page with Export, which writes what was registered into that page. The export
// only reads the service and the model, so pages may be exported at once; the members below that
// change (Link, PropertyDyn, the page objects) serve editing, on the main thread.
class claAnimation : public claItemPart {
 public:
  claAnimation(claDynamicVariables* store, const QString& prefix, claProject* project);
  ~claAnimation() override;
  // Raises "AnimationCounter" (bookkeeping, not journaled) and names the new animation after it.
  QString GetNewAnimationName();

  // --- Editing. The caller sets Link, PropertyDyn and AnimationProperty before Edit.
  // Edits the value under AnimationProperty of PropertyDyn in the host's animation editor, with
  // the objects of `page` (or of `area` shown alone) to choose from. However the editor is closed
  // the value is stored once afterwards, as one undo step "UndoModification", and true answered;
  // a value left as it was is not stored and opens no step (false). Without an editor installed
  // nothing happens. Steps whose object is not found are kept, marked missing.
  virtual bool Edit(claPage* page, claPageArea* area);
  // The value the editor opens with: `text` read, each step resolved against the page objects
  // (its object id and HTML id taken from the object found), or marked missing.
  claAnimationValue EditValue(const QString& text) const;
  // Stores `value` under AnimationProperty of PropertyDyn through the journaled path: found
  // objects with their current HTML id, missing steps as they were stored. Nothing is written when
  // that is the value stored already.
  virtual void SaveEdit(const claAnimationValue& value);
  // The text SaveEdit stores for `value`, and whether it differs from what is stored.
  QString StoredText(const claAnimationValue& value) const;
  bool Changes(const claAnimationValue& value) const;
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
  virtual bool IsAnimationOnPage(claPage* page, claPageArea* area, const QString& name, QString* found = nullptr) const;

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
  // triggers and the functions) and empties the page's collection; nothing when none was made.
  void Export(claHtmlFile& file, claCreateWebsite& website) const;

  // Registers, into the collection of `html`, the animation `value` of one trigger item of the
  // page `html` is written for: its trigger entry (the element id `name`, the page event `event` -
  // "load", "inview", "outview", "scrollUp", "scrollDown", another jQuery event of the element, or
  // empty for none - its function and the `once` flag), a hide line for each object whose first
  // step shows it, and the script function that plays the steps. `name` is the trigger's animation name, reduced to the
  // identifier characters here too. A value of fewer than two lines registers nothing. Steps whose
  // object is not on the page are left out. An error (a sound or a linked file that cannot be
  // written) leaves the function unregistered and is raised.
  virtual void AddFunction(claHtmlFile& html, claCreateWebsite& website, const QString& value, const QString& event,
                           bool once, const QString& name) const;
  // The address, as seen from the page, of a step's sound: a media key of the project's library,
  // or the file name of one of the program's sounds (copied into the media folder under a name
  // that no library entry with other bytes has). Empty when there is no such sound.
  virtual QString ExportSound(claHtmlFile& html, claCreateWebsite& website, const QString& sound) const;

  // The link object of the trigger item being edited or counted (UseMedia), lent by the item; link
  // steps overwrite its Link. Not owned; without one the service uses a link object of its own.
  // The export writes no link object: it makes each link step's address from the step's text.
  claLink* Link = nullptr;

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
  struct Objects {
    ObjectMap page;      // areas of the page with their template areas, and the items in them
    ObjectMap area;      // the items of every area template of the project
    ObjectMap areaBase;  // the same ids: the name of the area template holding the item
  };
  // The animatable objects: with a page, from its areas and their chains of area templates (the
  // area argument then adds nothing); else from the area's chain; `area` from every area template
  // of the project. Only the items directly in a space count, not members of groups.
  Objects ObjectsOf(claPage* page, claPageArea* area) const;
  // The HTML id under which a step's object stands among `objects`: first by the HTML id the step
  // stored (any letter case; `id` then becomes the id of the object found), then by `id`. Empty
  // when the object is not there.
  static QString FindObject(const Objects& objects, qint64& id, const QString& htmlId);
  // Whether the object `id` of the page is visible before the animation runs: false when its first
  // step in `value` is an entrance (show, fade in, drive in, scale up, puff in, wipe in).
  static bool IsVisbleAtStart(const Objects& objects, qint64 id, const QString& value);

  // The objects the editor offers, of the page or area it was opened for.
  ObjectMap PageObjects;
  ObjectMap AreaObjects;
  ObjectMap AreaObjectsBase;
  // Refills the three maps above with ObjectsOf(page, area).
  void CollectPageObjects(claPage* page, claPageArea* area);
  // FindObject among the three maps above.
  virtual QString GetPageObject(qint64& id, const QString& htmlId) const;

 private:
  bool IsAnimationOnArea(claPageArea* area, const QString& name, QString* found) const;
  static QString FindObject(const ObjectMap& page, const ObjectMap& area, qint64& id, const QString& htmlId);
  // The area and the area templates whose content it shows, each once.
  std::vector<claPageArea*> TemplateChain(claPageArea* area) const;
  claLink& WorkingLink();

  std::unique_ptr<claLink> mOwnLink;  // made when no trigger lent its own
};
