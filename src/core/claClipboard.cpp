#include "claClipboard.h"

#include "claMedia.h"


claClipboard::claClipboard() : mMedia(std::make_shared<claMedia>(nullptr)) {}
claClipboard::~claClipboard() = default;

void claClipboard::Clear() {
  mType.clear();
  mItem.reset();
}

void claClipboard::SetItem(std::any value, const QString& type) {
  Clear();
  mItem = std::move(value);
  mType = type;
}

bool claClipboard::Contains(const QString& type) const { return mType.compare(type, Qt::CaseInsensitive) == 0; }
