#pragma once

#include "claComposedBuffer.h"

#include <QtGlobal>
#include <unordered_map>

class claPageItem;

// The pictures of an area's turned and translucent items as the canvas laid them down
// (claComposedBuffer), kept while a pointer gesture on the area lasts. A drag step repaints the
// same items over and over, and drawing each such item into a picture of its own and turning and
// blending that anew cost more than the rest of the step together. Kept for the gesture only: the
// item's store is the one change stamp an item has, and a picture of the media library or a font
// changed outside it would not show.
class claItemPictures {
 public:
  // What an item's picture depends on besides its place.
  struct Key {
    quint64 generation = 0;  // of the item's store
    qint64 varSet = 0;
    qint64 width = 0, height = 0, rotation = 0, opacity = 0;
    double scale = 0;
    bool printing = false;
    bool operator==(const Key&) const = default;
  };

  bool Active() const { return mActive; }
  // Starts or ends a gesture; either way the pictures kept so far go.
  void SetActive(bool active);
  // The picture kept for the item, made under the same key; null if none.
  const claComposedBuffer* Find(const claPageItem* item, const Key& key) const;
  // Kept while the gesture lasts and the pictures stay within their budget.
  void Keep(const claPageItem* item, const Key& key, claComposedBuffer composed);
  // The item's store went from generation `before` to `after` through a move alone, which its
  // picture does not depend on: a picture made at `before` stands.
  void Moved(const claPageItem* item, quint64 before, quint64 after);
  qsizetype Count() const { return qsizetype(mEntries.size()); }

 private:
  // Beyond this many bytes of pictures, further items are drawn afresh at each paint.
  static constexpr qint64 kBudget = 64 * 1024 * 1024;
  struct Entry {
    Key key;
    claComposedBuffer composed;
  };
  std::unordered_map<const claPageItem*, Entry> mEntries;
  qint64 mBytes = 0;
  bool mActive = false;
};
