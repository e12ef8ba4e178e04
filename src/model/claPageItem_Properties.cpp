#include "Multilingual.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claDynamicVariables.h"
#include "claPadding.h"
#include "claPageItem.h"
#include "claProperties.h"
#include "claPropertyEditCheckbox.h"
#include "claPropertyEditPopupAnimation.h"
#include "claPropertyEditSection.h"
#include "claPropertyEditSlider.h"
#include "claPropertyEditText.h"
#include "claPropertyEditTextItemSize.h"
#include "claPropertyMessage.h"

// The common section of a selected item, then its type's sections. A locked item shows only the
// notice; a group has no box parts of its own to show.
void claPageItem::CallBuildPropertiesSelected(claProperties* properties) {
  properties->SetOpen(PropertiesOpen);
  auto owned = std::make_unique<claPropertyEditSection>(Multilingual::GetString(QStringLiteral("ItemPropertyItem")));
  claPropertyEditSection* section = owned.get();
  auto text = [](const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); };
  claDynamicVariables* d = mDyn.get();
  if (d->GetBool(u"Locked")) {
    section->Append(std::make_unique<claPropertyMessage>(text("ItemPropertyLocked"), true, QString()));
    properties->AddSection(std::move(owned));
    return;
  }
  section->Append(std::make_unique<claPropertyEditText>(d, text("ItemPropertyIdentifer"), QStringLiteral("HtmlId"),
                                                        claPropertyEditText::TypeIdentifier, mBase, QString(), false));
  section->AddSeperator();
  section->Append(std::make_unique<claPropertyEditText>(d, text("ItemPropertyLeft"), QStringLiteral("Left"),
                                                        claPropertyEditText::TypeInteger, mBase, QString(), false));
  section->Append(std::make_unique<claPropertyEditText>(d, text("ItemPropertyTop"), QStringLiteral("Top"),
                                                        claPropertyEditText::TypeInteger, mBase, QString(), false));
  section->Append(std::make_unique<claPropertyEditTextItemSize>(d, text("ItemPropertyWidth"), QStringLiteral("Width"), mBase));
  section->Append(std::make_unique<claPropertyEditTextItemSize>(d, text("ItemPropertyHeight"), QStringLiteral("Height"), mBase));
  section->Append(std::make_unique<claPropertyEditCheckbox>(d, text("ItemPropertyKeepAspectRatio"),
                                                            QStringLiteral("KeepAspectRatio"), mBase, false));
  if (mType.compare(QLatin1String("Group"), Qt::CaseInsensitive) != 0) {
    section->AddSeperator();
    mPadding->CallBuildProperties(section, false);
    section->AddSeperator();
    mBackground->CallBuildProperties(section, false);
    section->AddSeperator();
    mBorder->CallBuildProperties(section, false);
  }
  section->Append(std::make_unique<claPropertyEditSlider>(d, text("ItemPropertyOpacity"), QStringLiteral("Opacity"), 100,
                                                          mBase, QString()));
  section->Append(std::make_unique<claPropertyEditSlider>(d, text("ItemPropertyRotation"), QStringLiteral("Rotation"),
                                                          360, mBase, QString()));
  section->AddSeperator();
  section->Append(std::make_unique<claPropertyEditPopupAnimation>(d, text("ItemPropertyAnimationOver"),
                                                                  QStringLiteral("AnimationMouseOver"), mBase,
                                                                  QStringLiteral("HasAnimationMouseOver")));
  section->Append(std::make_unique<claPropertyEditPopupAnimation>(d, text("ItemPropertyAnimationOut"),
                                                                  QStringLiteral("AnimationMouseOut"), mBase,
                                                                  QStringLiteral("HasAnimationMouseOut")));
  properties->AddSection(std::move(owned));
  Event_BuildPropertiesSelected(properties);
}
