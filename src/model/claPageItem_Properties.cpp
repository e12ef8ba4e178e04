#include "Multilingual.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claDynamicVariables.h"
#include "claPadding.h"
#include "claPageItem.h"
#include "claPropertySections.h"

// The common section of a selected item, then its type's sections. A locked item shows only the
// notice; a group has no box parts of its own to show.
void claPageItem::CallBuildPropertiesSelected(claPropertySections* properties) {
  using Kind = claPropertyRow::Kind;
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
}
