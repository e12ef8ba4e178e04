#include "Multilingual.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claDynamicVariables.h"
#include "claItemGrowth.h"
#include "claPadding.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claPropertySections.h"
#include "claUndoManager.h"

#include <memory>
#include <optional>
#include <utility>

// The common section of a selected item, then its type's sections. A locked item shows only the
// notice; a group has no box parts of its own to show.
void claPageItem::CallBuildPropertiesSelected(claPropertySections* properties) {
  using Kind = claPropertyRow::Kind;
  const qsizetype first = properties->Count() + 1;
  properties->SetOpen(PropertiesOpen);
  claPropertyRows section;
  claDynamicVariables* d = mDyn.get();
  auto row = [&](Kind kind, const QString& captionKey, const QString& key = QString()) -> claPropertyRow& {
    return section.Append(claPropertyRow::Bound(kind, d, captionKey, key));
  };
  const QString title = Multilingual::GetString(QStringLiteral("ItemPropertyItem"));
  if (d->GetBool(u"Locked")) {
    section.Append(claPropertyRow::Bound(Kind::Message, nullptr, QStringLiteral("ItemPropertyLocked"))).info = true;
    *properties->AddSection(title) = std::move(section);
    return;
  }
  auto text = [&](const char* captionKey, const char* key, int type) {
    claPropertyRow& r = row(Kind::Text, QString::fromLatin1(captionKey), QString::fromLatin1(key));
    r.textType = type;
    r.project = mBase;
  };
  text("ItemPropertyIdentifer", "HtmlId", claPropertyRow::TypeIdentifier);
  section.AddSeperator();
  text("ItemPropertyLeft", "Left", claPropertyRow::TypeInteger);
  text("ItemPropertyTop", "Top", claPropertyRow::TypeInteger);
  row(Kind::TextItemSize, QStringLiteral("ItemPropertyWidth"), QStringLiteral("Width")).project = mBase;
  row(Kind::TextItemSize, QStringLiteral("ItemPropertyHeight"), QStringLiteral("Height")).project = mBase;
  row(Kind::Checkbox, QStringLiteral("ItemPropertyKeepAspectRatio"), QStringLiteral("KeepAspectRatio")).project = mBase;
  if (mType.compare(QLatin1String("Group"), Qt::CaseInsensitive) != 0) {
    section.AddSeperator();
    mPadding->CallBuildProperties(&section, false);
    section.AddSeperator();
    mBackground->CallBuildProperties(&section, false);
    section.AddSeperator();
    mBorder->CallBuildProperties(&section, false);
  }
  auto slider = [&](const char* captionKey, const char* key, qint64 maximum) {
    claPropertyRow& r = row(Kind::Slider, QString::fromLatin1(captionKey), QString::fromLatin1(key));
    r.maximum = maximum;
    r.project = mBase;
  };
  slider("ItemPropertyOpacity", "Opacity", 100);
  slider("ItemPropertyRotation", "Rotation", 360);
  section.AddSeperator();
  auto animation = [&](const char* captionKey, const char* key, const char* checkboxKey) {
    claPropertyRow& r = row(Kind::PopupAnimation, QString::fromLatin1(captionKey), QString::fromLatin1(key));
    r.project = mBase;
    r.checkboxKey = QString::fromLatin1(checkboxKey);
  };
  animation("ItemPropertyAnimationOver", "AnimationMouseOver", "HasAnimationMouseOver");
  animation("ItemPropertyAnimationOut", "AnimationMouseOut", "HasAnimationMouseOut");
  *properties->AddSection(title) = std::move(section);
  Event_BuildPropertiesSelected(properties);
  GrowAfterRows(*properties, first);
}

// A row of the item's own settings may leave its content needing more room than the frame gives
// (a larger text style, a Send button switched on, more padding, a narrower width): the item grows
// in the row's step. A row that recorded nothing (a click that changed no value) grows nothing, so
// an item saved too small never grows into a step that is not its own. A width or height typed
// smaller than the content needs is raised to what it needs, as the canvas would show it. A row
// that takes the frame's bottom down (a larger height, a lower top, a wider padding that grows the
// frame) pushes what lies below by as much, measured from the frame as the row found it; one that
// widens the frame over a neighbour beside it moves that neighbour below it too (a width typed in,
// the file that gives a picture or a video its size: claItemGrowth::Settle).
void claPageItem::GrowAfterRows(claPropertySections& properties, qsizetype first) {
  claUndoManager* journal = mBase ? mBase->UndoManager() : nullptr;
  if (!journal) return;
  auto seen = std::make_shared<quint64>(journal->ChangeCount());
  auto found = std::make_shared<std::optional<claItemGrowth::Box>>();
  claProject* project = mBase;
  const auto note = [this, found] {
    const FrameBox f = OuterFrame();
    *found = claItemGrowth::Box{f.left, f.top, f.width, f.height};
  };
  const auto grow = [this, project, seen, found] {
    // Read once: a change of a row that did not note the frame is measured from none.
    const std::optional<claItemGrowth::Box> before = std::exchange(*found, std::nullopt);
    claUndoManager* now = project->UndoManager();
    if (!now || now->ChangeCount() == *seen) return;
    if (before) claItemGrowth::Settle(*this, *before);
    GrowToContent();
    *seen = now->ChangeCount();
  };
  properties.BeforeEachChange(first, note);
  properties.AfterEachChange(first, grow);
}
