#include "claPropertyRowsPanel.h"

#include "claBackground.h"
#include "claItemPart.h"
#include "claMetaTags.h"
#include "claPropertyEditButtonLink.h"
#include "claPropertyEditMetaTags.h"
#include "claPropertyEditCheckbox.h"
#include "claPropertyEditColor.h"
#include "claPropertyEditFile.h"
#include "claPropertyEditFileVideoBackground.h"
#include "claPropertyEditPopup.h"
#include "claPropertyEditPopupBackground.h"
#include "claPropertyEditSection.h"
#include "claPropertyEditSliderColor.h"
#include "claPropertyEditText.h"
#include "claPropertyEditTextSizeReduce.h"
#include "claPropertyMessage.h"
#include "claPropertyRows.h"
#include "claPropertySeperator.h"

#include <memory>

namespace claPropertyRowsPanel {

void Deliver(claPropertyEditSection* section, const claPropertyRows& rows) {
  using Kind = claPropertyRow::Kind;
  for (const claPropertyRow& r : rows.Rows()) {
    claPropertyEdit* edit = nullptr;
    switch (r.kind) {
      case Kind::Line: section->AddSeperator(); break;
      case Kind::Heading: section->Append(std::make_unique<claPropertySeperator>(r.caption)); break;
      case Kind::Checkbox:
        edit = section->Append(std::make_unique<claPropertyEditCheckbox>(r.store, r.caption, r.key, r.project, r.mqAcessible));
        break;
      case Kind::Text:
        edit = section->Append(std::make_unique<claPropertyEditText>(r.store, r.caption, r.key, r.textType, r.project,
                                                                     r.checkboxKey, r.mqAcessible));
        break;
      case Kind::SliderColor:
        edit = section->Append(
            std::make_unique<claPropertyEditSliderColor>(r.store, r.caption, r.key, r.project, r.checkboxKey));
        break;
      case Kind::Color:
        edit = section->Append(std::make_unique<claPropertyEditColor>(r.store, r.caption, r.key, r.project,
                                                                      r.checkboxKey, r.mqAcessible));
        break;
      case Kind::Popup: {
        auto popup = std::make_unique<claPropertyEditPopup>(r.store, r.caption, r.key, r.project, r.checkboxKey,
                                                            r.mqAcessible);
        for (const claPropertyPopupEntry& e : r.entries) {
          if (e.separator)
            popup->AddSeperator();
          else
            popup->AddRow(e.value, e.caption);
        }
        edit = section->Append(std::move(popup));
        break;
      }
      case Kind::PopupBackground:
        edit = section->Append(std::make_unique<claPropertyEditPopupBackground>(
            r.store, r.caption, r.key, r.prefix, r.project, r.checkboxKey, r.mqAcessible));
        break;
      case Kind::FileVideoBackground:
        edit = section->Append(std::make_unique<claPropertyEditFileVideoBackground>(
            r.store, r.caption, r.key, r.media, r.fileTypes, dynamic_cast<claBackground*>(r.part), r.project,
            r.checkboxKey));
        break;
      case Kind::File:
        edit = section->Append(std::make_unique<claPropertyEditFile>(r.store, r.caption, r.key, r.media, r.fileTypes,
                                                                     r.project, r.checkboxKey, r.nonRetina,
                                                                     r.mqAcessible));
        break;
      case Kind::Message: section->Append(std::make_unique<claPropertyMessage>(r.caption, r.info, r.link)); break;
      case Kind::TextWidthReduce:
      case Kind::TextHeightReduce:
        edit = section->Append(std::make_unique<claPropertyEditTextSizeReduce>(r));
        break;
      case Kind::PartRows:
        if (r.part) r.part->CallBuildProperties(section, r.partFlag);
        break;
      case Kind::PhpMessage: section->Append(std::make_unique<claPropertyMessagePHP>()); break;
      case Kind::LinkButton:
        edit = section->Append(std::make_unique<claPropertyEditButtonLink>(r.store, r.caption, r.key, r.linkObject, QString(),
                                                                           r.project, r.checkboxKey));
        break;
      case Kind::MetaTagsButton:
        if (auto* tags = dynamic_cast<claMetaTags*>(r.part))
          edit = section->Append(std::make_unique<claPropertyEditMetaTags>(r.store, r.caption, tags));
        break;
    }
    if (edit && !r.showMqButton) edit->SetShowMqButton(false);
  }
}

}  // namespace claPropertyRowsPanel
