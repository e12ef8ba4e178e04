#pragma once

#include <QString>
#include <memory>
#include <vector>

class claCodeSnippet;
class claCreateWebsite;

// Puts the user's own code back into freshly generated page code. A snippet stores no offset, only
// the text that stood in front of it ("Before") and behind it ("After"); each time the page's code
// is generated anew, the shortest tail of "Before" or head of "After" that occurs exactly once in
// the new text fixes the snippet's place. Searches ignore letter case.
//
// The engine decides the place; a subclass carries the insertion out in its target (an output
// file of a build, or the code view) in Event_PlaceCodeSnippet.
class claPlaceCodeSnippetEngine {
 public:
  virtual ~claPlaceCodeSnippetEngine() = default;

  // The page's own snippet list, worked on in place and never changed here; not owned.
  const std::vector<std::unique_ptr<claCodeSnippet>>* Snippet = nullptr;
  QString Text;                  // the target's current text; the subclass updates it after every snippet
  claCreateWebsite* c = nullptr;  // the build of the target; null for the code view

  // Places every snippet of Snippet, in list order.
  virtual void PlaceCodeSnippets();
  // -1: `text` does not occur in Text; 1: exactly once; 0: more than once (overlapping
  // occurrences count). An empty text counts as not occurring, so a snippet without anchors never
  // claims a place.
  virtual qint64 CheckUnique(const QString& text) const;

  // The number of characters of `target` that stay in front of the code for the given anchors.
  static qsizetype InsertionPoint(const QString& target, const QString& before, const QString& after);
  // InsertionPoint in Text for the anchors just handed to Event_PlaceCodeSnippet, without a
  // second search when the uniqueness check already found the anchor's place.
  qsizetype InsertionPointInText(const QString& before, const QString& after) const;

 protected:
  claPlaceCodeSnippetEngine() = default;
  virtual void Event_PlaceCodeSnippet(claCodeSnippet& snippet, const QString& before, const QString& after,
                                      bool placeable) {}
  // A stored anchor text in the line-end form of the target's text. The snippets were cut out of
  // the code view, whose text has single line ends; a target with other line ends converts them,
  // or the anchors would never match there.
  virtual QString TargetForm(const QString& text) const { return text; }

 private:
  // The shortest unique tail (fromEnd) or head of `anchorText`, from two characters up; false when
  // none is unique, leaving in `anchor` the last candidate tried.
  bool FindAnchor(const QString& anchorText, bool fromEnd, QString& anchor) const;

  // The last text CheckUnique looked for in Text, and where it occurred first (-1: nowhere).
  mutable QString mChecked;
  mutable qsizetype mCheckedAt = -1;
};
