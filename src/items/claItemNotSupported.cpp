#include "claItemNotSupported.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claBuiltInPicture.h"
#include "claHost.h"
#include "claItemIcon.h"
#include "claDynamicVariables.h"
#include "claProject.h"
#include "claPropertySections.h"
#include "claUsedMedia.h"

#include <QSet>

std::unique_ptr<claItemNotSupported> claItemNotSupported::NewPending(claProject* project,
                                                                     std::unique_ptr<claDynamicVariables> store,
                                                                     const QString& pendingType) {
  std::unique_ptr<claItemNotSupported> item(new claItemNotSupported());
  item->mPendingType = pendingType;
  item->Constructor(project, std::move(store), 0);
  return item;
}

std::vector<std::unique_ptr<claPageItem>>* claItemNotSupported::GroupItems() {
  return IsPendingGroup() ? &mItems : nullptr;
}

bool claItemNotSupported::IsPendingGroup() const {
  return mPendingType.compare(QLatin1String("Group"), Qt::CaseInsensitive) == 0;
}

void claItemNotSupported::Event_Construct() {
  if (!mPendingType.isEmpty()) {
    SetType(mPendingType);
    return;
  }
  SetType(QStringLiteral("NotSupported"));
}

namespace {
void DeclareUnknown(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  t.Add(u"Type", QByteArray());
}
}  // namespace

// An item of a type this version knows but has no class for keeps the common keys only.
const claPropertyTable& claItemNotSupported::Event_Table() const {
  if (!mPendingType.isEmpty()) return claPageItem::Event_Table();
  static const claOwnerKind kind(&DeclareUnknown);
  return kind.Table();
}

std::unique_ptr<claPageItem> claItemNotSupported::Event_Duplicate(claProject* project, claMedia* source,
                                                                  claMedia* target) {
  std::unique_ptr<claItemNotSupported> copy(new claItemNotSupported());
  copy->mPendingType = mPendingType;
  copy->Constructor(project, Dyn().Duplicate(project), 0);
  for (size_t i = 1; i < mItems.size(); ++i) copy->mItems.push_back(mItems[i]->CallDuplicate(project, source, target, 0));
  return copy;
}

void claItemNotSupported::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool) {
  static const QImage icon = claBuiltInPicture(u"picItemNotSupported.png");
  claDrawItemIcon(g, icon, x, y, width, height);
}

void claItemNotSupported::Event_BuildPropertiesSelected(claPropertySections* properties) {
  const QString type = mPendingType.isEmpty() ? Dyn().GetString(u"Type") : mPendingType;
  QString title, message;
  if (type.compare(QLatin1String("Comments"), Qt::CaseInsensitive) == 0) {
    title = Multilingual::GetString(QStringLiteral("NotSupportedPropertyNoLongerSupportedItem"));
    message = Multilingual::GetString(QStringLiteral("NotSupportedPropertyNoLongerSupportedItemComments"));
  } else {
    title = Multilingual::GetString(QStringLiteral("NotSupportedPropertyNotSupportedItem"));
    message = Multilingual::GetString(QStringLiteral("NotSupportedPropertyNotSupportedItemMessage"),
                                      Host().LongVersion(), type);
  }
  claPropertyRow row;
  row.kind = claPropertyRow::Kind::Message;
  row.caption = message;
  properties->AddSection(title)->Append(std::move(row));
}

void claItemNotSupported::Event_SetBase(claProject* project) {
  for (size_t i = 1; i < mItems.size(); ++i) mItems[i]->CallSetBase(project);
}

namespace {
// The keys every placeholder holds from its construction (the common settings and the parts'
// keys, which the base counts itself): none of them is one of the kept record's own.
const QSet<QString>& ConstructedKeys() {
  static const QSet<QString> keys = [] {
    QSet<QString> set;
    auto fresh = claPageItem::New<claItemNotSupported>(nullptr, nullptr, 0);
    for (const QString& key : fresh->Dyn().Keys()) set.insert(key.toLower());
    return set;
  }();
  return keys;
}

bool MayNameMedia(const QString& key) {
  const QString lower = key.toLower();
  return lower.endsWith(QLatin1String("id")) || lower.contains(QLatin1String("file")) ||
         lower.contains(QLatin1String("media")) || lower.contains(QLatin1String("picture")) ||
         lower.contains(QLatin1String("image"));
}
}  // namespace

// The record may come from a later version whose type keeps media keys this build cannot know.
// Pruning a file such a key names would lose it for good, so every integer the record holds
// under a name that may name a media entry counts as used.
void claItemNotSupported::Event_UseMedia(claUsedMedia* used) {
  const QSet<QString>& constructed = ConstructedKeys();
  for (const QString& key : Dyn().Keys()) {
    if (constructed.contains(key.toLower()) || !MayNameMedia(key)) continue;
    const claValue* value = Dyn().Get(key);
    if (value && value->IsInteger()) used->Count(value->ToInt64());
  }
  for (size_t i = 1; i < mItems.size(); ++i) mItems[i]->CallUseMedia(used);
}

void claItemNotSupported::Event_Loaded() {
  for (size_t i = 1; i < mItems.size(); ++i) mItems[i]->CallLoaded();
}

void claItemNotSupported::Event_ItemClearBuffer() {
  for (size_t i = 1; i < mItems.size(); ++i) mItems[i]->CallClearBuffer();
}
