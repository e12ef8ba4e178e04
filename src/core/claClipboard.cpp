/*
 * Holds one live object under a type name, next to the media library that serves it. At program
 * start this file also gives the host the factories for the clipboard and the drag store.
 */
#include "claClipboard.h"

#include "claDragItemStore.h"
#include "claHost.h"
#include "claMedia.h"

namespace {
// Whatever host is in charge makes its clipboard and drag store from the types defined here.
[[maybe_unused]] const bool kStoresRegistered = [] {
  claHost::SetStoreFactories([] { return std::make_shared<claClipboard>(); },
                             [] { return std::make_shared<claDragItemStore>(); });
  return true;
}();
}  // namespace

claClipboard::claClipboard() : mMedia(std::make_shared<claMedia>(nullptr)) {}
claClipboard::~claClipboard() = default;

void claClipboard::Clear() {
  // The media library is kept: only the value and its type go.
  mType.clear();
  mItem.reset();
}

void claClipboard::SetItem(std::any value, const QString& type) {
  Clear();
  mItem = std::move(value);
  mType = type;
}

void claClipboard::SetItem(std::any value, const QString& type, std::shared_ptr<claMedia> media) {
  SetItem(std::move(value), type);
  // Without a library the current one stays in use.
  if (media) mMedia = std::move(media);
}

bool claClipboard::Contains(const QString& type) const { return mType.compare(type, Qt::CaseInsensitive) == 0; }
