#include "claPropertyRowsPanel.h"

#include "claBackground.h"
#include "claItemPart.h"
#include "claItemPicture.h"
#include "claMetaTags.h"
#include "claPropertyEditButtonLink.h"
#include "claPropertyEditButtonCode.h"
#include "claPropertyEditMetaTags.h"
#include "claPropertyEditCheckbox.h"
#include "claPropertyEditColor.h"
#include "claPropertyEditFile.h"
#include "claPropertyEditFilePicture.h"
#include "claPropertyEditFileVideoBackground.h"
#include "claPropertyEditFileMedia.h"
#include "claPropertyEditTextYoutubeId.h"
#include "claItemMedia.h"
#include "claPropertyEditPopup.h"
#include "claPropertyEditPopupBackground.h"
#include "claPropertyEditPopupCounterStyle.h"
#include "claPropertyEditButtonAnimation.h"
#include "claItemAnimation.h"
#include "claItemCounter.h"
#include "claPropertyEditSection.h"
#include "claPropertyEditSliderColor.h"
#include "claPropertyEditText.h"
#include "claPropertyEditTextSizeReduce.h"
#include "claPropertyMessage.h"
#include "claPropertyRows.h"
#include "claPropertySeperator.h"
#include "claFont.h"
#include "claPropertyEditButton.h"
#include "claPropertyEditButtonFont.h"
#include "claPropertyEditButtonFontTemplates.h"
#include "claPropertyEditButtonEmbeddedFonts.h"
#include "claEmbeddedFonts.h"
#include "claPropertyEditButtonTextArea.h"
#include "claPropertyEditButtonValueList.h"
#include "claPropertyEditCheckboxPagePasswordProtection.h"
#include "claPropertyEditFileMenuPicture.h"
#include "claPropertyEditPageTemplate.h"
#include "claPropertyEditPopupAlignment.h"
#include "claPropertyEditPopupAnimation.h"
#include "claPropertyEditPopupRebuild.h"
#include "claPropertyEditSlider.h"
#include "claPropertyEditTextItemSize.h"
#include "claPropertyEditTextMenuTitle.h"
#include "claPropertyEditTextPasswordProtection.h"
#include "claPropertyEditTextTitle.h"
#include "claPropertyEditAreaTemplate.h"
#include "claPropertyEditTextFollow.h"
#include "claPropertyEditButtonContentPageArea.h"
#include "claPropertyEditButtonContentPageItem.h"
#include "claPropertyEditButtonGroupGroup.h"
#include "claPropertyEditPopupTextSelectionFont.h"
#include "claPropertyEditTextTextSelectionFont.h"
#include "claPropertyEditFileTextSelectionFont.h"
#include "claPropertyEditButtonFontText.h"
#include "claPropertyEditButtonLinkText.h"
#include "claPropertyEditPopupSelTextType.h"
#include "claPropertyEditTextSelListPadding.h"
#include "claPropertyEditFileSelListPicture.h"
#include "claPropertyEditButtonFontSelText.h"
#include "claPropertyEditButtonSelLink.h"
#include "claItemGallery.h"
#include "claPropertyEditButtonGalleryAdd.h"
#include "claPropertyEditButtonGalleryAddFromFolder.h"
#include "claPropertyEditButtonGalleryDelete.h"

#include <algorithm>
#include <memory>

// The model names the text and column types without knowing the row classes.
constexpr bool Same(qint64 model, qint64 row) { return model == row; }
static_assert(Same(claPropertyRow::TypeText, claPropertyEditText::TypeText) &&
              Same(claPropertyRow::TypeInteger, claPropertyEditText::TypeInteger) &&
              Same(claPropertyRow::TypeDecimal, claPropertyEditText::TypeDecimal) &&
              Same(claPropertyRow::TypeOneDecimal, claPropertyEditText::TypeOneDecimal) &&
              Same(claPropertyRow::TypeIdentifier, claPropertyEditText::TypeIdentifier) &&
              Same(claPropertyRow::TypePassword, claPropertyEditText::TypePassword));
static_assert(Same(claPropertyRow::ColumnText, claPropertyEditButtonValueList::KindText) &&
              Same(claPropertyRow::ColumnInteger, claPropertyEditButtonValueList::KindInteger) &&
              Same(claPropertyRow::ColumnAmount, claPropertyEditButtonValueList::KindAmount) &&
              Same(claPropertyRow::ColumnRate, claPropertyEditButtonValueList::KindRate) &&
              Same(claPropertyRow::ColumnText2, claPropertyEditButtonValueList::KindText2) &&
              Same(claPropertyRow::ColumnCheckbox, claPropertyEditButtonValueList::KindCheckbox));

namespace {
// A button row whose action the row description carries.
class ButtonRow : public claPropertyEditButton {
 public:
  ButtonRow(const claPropertyRow& r)
      : claPropertyEditButton(r.store, r.caption, r.buttonCaption, r.project, r.checkboxKey), mAction(r.action) {}

 protected:
  bool Action() override { return mAction ? mAction() : false; }

 private:
  std::function<bool()> mAction;
};

void AddEntries(claPropertyEditPopup& popup, const claPropertyRow& r) {
  for (const claPropertyPopupEntry& e : r.entries) {
    if (e.separator)
      popup.AddSeperator();
    else
      popup.AddRow(e.value, e.caption);
  }
}
}  // namespace

namespace claPropertyRowsPanel {

void Deliver(claPropertyEditSection* section, const claPropertyRows& rows) {
  using Kind = claPropertyRow::Kind;
  // The rows with a check box so far, by its key, for the rows that follow one.
  std::vector<std::pair<QString, claPropertyEdit*>> boxes;
  for (const claPropertyRow& r : rows.Rows()) {
    claPropertyEdit* edit = nullptr;
    switch (r.kind) {
      case Kind::Line: section->AddSeperator(); break;
      case Kind::Heading: section->Append(std::make_unique<claPropertySeperator>(r.caption)); break;
      case Kind::Checkbox:
        edit = section->Append(std::make_unique<claPropertyEditCheckbox>(r.store, r.caption, r.key, r.project, r.mqAcessible));
        break;
      case Kind::Text: {
        auto text = std::make_unique<claPropertyEditText>(r.store, r.caption, r.key, r.textType, r.project,
                                                          r.checkboxKey, r.mqAcessible);
        text->SetKeepWhenEmpty(r.keepWhenEmpty);
        edit = section->Append(std::move(text));
        break;
      }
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
        AddEntries(*popup, r);
        edit = section->Append(std::move(popup));
        break;
      }
      case Kind::PopupBackground:
        edit = section->Append(std::make_unique<claPropertyEditPopupBackground>(
            r.store, r.caption, r.key, r.prefix, r.project, r.checkboxKey, r.mqAcessible));
        break;
      case Kind::PopupCounterStyle:
        edit = section->Append(std::make_unique<claPropertyEditPopupCounterStyle>(
            r.store, r.caption, r.key, dynamic_cast<claItemCounter*>(r.item), r.project, r.checkboxKey));
        break;
      case Kind::FileVideoBackground:
        edit = section->Append(std::make_unique<claPropertyEditFileVideoBackground>(
            r.store, r.caption, r.key, r.media, r.fileTypes, dynamic_cast<claBackground*>(r.part), r.project,
            r.checkboxKey));
        break;
      case Kind::FileMedia:
        edit = section->Append(std::make_unique<claPropertyEditFileMedia>(
            r.store, r.caption, r.key, r.media, r.fileTypes, dynamic_cast<claItemMedia*>(r.item), r.project,
            r.checkboxKey));
        break;
      case Kind::TextYoutubeId:
        edit = section->Append(std::make_unique<claPropertyEditTextYoutubeId>(r.store, r.caption, r.key, r.project,
                                                                              dynamic_cast<claItemMedia*>(r.item)));
        break;
      case Kind::File:
        edit = section->Append(std::make_unique<claPropertyEditFile>(r.store, r.caption, r.key, r.media, r.fileTypes,
                                                                     r.project, r.checkboxKey, r.nonRetina,
                                                                     r.mqAcessible));
        break;
      case Kind::FilePicture:
        edit = section->Append(std::make_unique<claPropertyEditFilePicture>(
            r.store, r.checkboxKey, r.caption, r.key, r.media, r.fileTypes, r.project,
            dynamic_cast<claItemPicture*>(r.item)));
        break;
      case Kind::Message: section->Append(std::make_unique<claPropertyMessage>(r.caption, r.info, r.link)); break;
      case Kind::TextWidthReduce:
      case Kind::TextHeightReduce:
        edit = section->Append(std::make_unique<claPropertyEditTextSizeReduce>(r));
        break;
      case Kind::PartRows:
        if (r.part) {
          claPropertyRows partRows;
          r.part->CallBuildProperties(&partRows, r.partFlag);
          if (r.changed) partRows.AfterEachChange(r.changed);
          if (r.changing) partRows.BeforeEachChange(r.changing);
          Deliver(section, partRows);
        }
        break;
      case Kind::PhpMessage: section->Append(std::make_unique<claPropertyMessagePHP>()); break;
      case Kind::LinkButton:
        edit = section->Append(std::make_unique<claPropertyEditButtonLink>(r.store, r.caption, r.key, r.linkObject, QString(),
                                                                           r.project, r.checkboxKey));
        break;
      case Kind::CodeButton:
        edit = section->Append(std::make_unique<claPropertyEditButtonCode>(r.store, r.caption, r.key, r.project));
        break;
      case Kind::MetaTagsButton:
        if (auto* tags = dynamic_cast<claMetaTags*>(r.part))
          edit = section->Append(std::make_unique<claPropertyEditMetaTags>(r.store, r.caption, tags));
        break;
      case Kind::TextTitle:
        edit = section->Append(std::make_unique<claPropertyEditTextTitle>(r.store, r.caption, r.key, r.textType,
                                                                          r.project, r.checkboxKey, r.mqAcessible));
        break;
      case Kind::TextMenuTitle:
        edit = section->Append(std::make_unique<claPropertyEditTextMenuTitle>(r.store, r.project));
        break;
      case Kind::FileMenuPicture:
        edit = section->Append(std::make_unique<claPropertyEditFileMenuPicture>(r.store, r.project));
        break;
      case Kind::PageTemplate:
        edit = section->Append(std::make_unique<claPropertyEditPageTemplate>(r.store, r.caption, r.key, r.project,
                                                                             false, r.checkboxKey));
        break;
      case Kind::PopupAlignment:
        edit = section->Append(std::make_unique<claPropertyEditPopupAlignment>(r.store, r.caption, r.key, r.project,
                                                                               r.checkboxKey, r.mqAcessible));
        break;
      case Kind::CheckboxPagePasswordProtection:
        edit = section->Append(std::make_unique<claPropertyEditCheckboxPagePasswordProtection>(
            r.store, r.caption, r.key, r.project, r.mqAcessible));
        break;
      case Kind::TextPasswordProtection:
        edit = section->Append(std::make_unique<claPropertyEditTextPasswordProtection>(
            r.store, r.caption, r.key, r.textType, r.project, r.checkboxKey, r.mqAcessible));
        break;
      case Kind::ValueListButton: {
        auto list = std::make_unique<claPropertyEditButtonValueList>(r.store, r.caption, r.key, r.columns,
                                                                     r.columnKinds, r.project, r.checkboxKey);
        list->SetMaskedColumns(r.maskedColumns);
        edit = section->Append(std::move(list));
        break;
      }
      case Kind::PopupRebuild: {
        auto popup = std::make_unique<claPropertyEditPopupRebuild>(r.store, r.caption, r.key, r.project, r.checkboxKey,
                                                                   r.mqAcessible);
        AddEntries(*popup, r);
        edit = section->Append(std::move(popup));
        break;
      }
      case Kind::TextItemSize:
        edit = section->Append(std::make_unique<claPropertyEditTextItemSize>(r.store, r.caption, r.key, r.project));
        break;
      case Kind::Slider:
        edit = section->Append(std::make_unique<claPropertyEditSlider>(r.store, r.caption, r.key, r.maximum, r.project,
                                                                       r.checkboxKey));
        break;
      case Kind::PopupAnimation:
        edit = section->Append(std::make_unique<claPropertyEditPopupAnimation>(r.store, r.caption, r.key, r.project,
                                                                               r.checkboxKey));
        break;
      case Kind::AnimationButton:
        if (auto* animation = dynamic_cast<claItemAnimation*>(r.item))
          edit = section->Append(std::make_unique<claPropertyEditButtonAnimation>(r.store, r.caption, r.key, animation,
                                                                                  r.page, r.area, r.project));
        break;
      case Kind::FontButton:
        if (auto* style = dynamic_cast<claFont*>(r.part)) {
          auto* button = section->Append(
              std::make_unique<claPropertyEditButtonFont>(r.store, r.caption, style, r.project, QString()));
          edit = button;
          if (r.fontChanged)
            button->AfterChange = [button, apply = r.fontChanged] {
              QStringList groups;
              for (auto it = button->FontChanged().cbegin(); it != button->FontChanged().cend(); ++it)
                if (it.value()) groups << it.key();
              groups.sort();
              apply(groups);
            };
        }
        break;
      case Kind::FontTemplatesButton:
        if (r.fontTemplates)
          edit = section->Append(std::make_unique<claPropertyEditButtonFontTemplates>(nullptr, r.caption,
                                                                                      r.fontTemplates, QString()));
        break;
      case Kind::EmbeddedFontsButton:
        if (auto* fonts = dynamic_cast<claEmbeddedFonts*>(r.part))
          edit = section->Append(std::make_unique<claPropertyEditButtonEmbeddedFonts>(
              r.store, r.caption, r.buttonCaption, r.project, fonts));
        break;
      case Kind::Button: edit = section->Append(std::make_unique<ButtonRow>(r)); break;
      case Kind::AreaTemplate:
        edit = section->Append(
            std::make_unique<claPropertyEditAreaTemplate>(r.store, r.caption, r.key, r.project, r.checkboxKey));
        break;
      case Kind::TextFollow:
        edit = section->Append(std::make_unique<claPropertyEditTextFollow>(r.store, r.caption, r.key, r.project,
                                                                           r.checkboxKey));
        break;
      case Kind::ContentPageAreaButton:
        edit = section->Append(std::make_unique<claPropertyEditButtonContentPageArea>(r.page));
        break;
      case Kind::ContentPageItemButton:
        edit = section->Append(std::make_unique<claPropertyEditButtonContentPageItem>(r.area));
        break;
      case Kind::GroupButton:
        edit = section->Append(std::make_unique<claPropertyEditButtonGroupGroup>(r.area));
        break;
      case Kind::PopupTextSelectionFont: {
        auto popup = std::make_unique<claPropertyEditPopupTextSelectionFont>(r.store, r.caption, r.key, r.itemText,
                                                                             r.selectionGroup, r.project, r.checkboxKey);
        AddEntries(*popup, r);
        edit = section->Append(std::move(popup));
        break;
      }
      case Kind::TextTextSelectionFont:
        edit = section->Append(std::make_unique<claPropertyEditTextTextSelectionFont>(
            r.store, r.caption, r.key, r.itemText, r.selectionGroup, r.textType, r.project, r.checkboxKey));
        break;
      case Kind::FileTextSelectionFont:
        edit = section->Append(std::make_unique<claPropertyEditFileTextSelectionFont>(
            r.store, r.caption, r.key, r.media, r.fileTypes, r.itemText, r.selectionGroup, r.project, r.checkboxKey,
            r.nonRetina));
        break;
      case Kind::ButtonFontText:
        if (auto* style = dynamic_cast<claFont*>(r.part))
          edit = section->Append(
              std::make_unique<claPropertyEditButtonFontText>(r.store, r.caption, style, r.itemText, r.project));
        break;
      case Kind::ButtonLinkText:
        edit = section->Append(
            std::make_unique<claPropertyEditButtonLinkText>(r.store, r.caption, r.linkObject, r.itemText, r.checkboxKey));
        break;
      case Kind::PopupSelTextType: {
        auto popup = std::make_unique<claPropertyEditPopupSelTextType>(r.store, r.caption, r.key, r.project,
                                                                       r.checkboxKey, false);
        AddEntries(*popup, r);
        edit = section->Append(std::move(popup));
        break;
      }
      case Kind::TextSelListPadding:
        edit = section->Append(std::make_unique<claPropertyEditTextSelListPadding>(
            r.store, r.caption, r.key, r.textType, r.project, r.checkboxKey, false));
        break;
      case Kind::FileSelListPicture:
        edit = section->Append(std::make_unique<claPropertyEditFileSelListPicture>(
            r.store, r.caption, r.key, r.media, r.fileTypes, r.project, r.checkboxKey, r.nonRetina, false));
        break;
      case Kind::ButtonFontSelText:
        if (auto* style = dynamic_cast<claFont*>(r.part))
          edit = section->Append(
              std::make_unique<claPropertyEditButtonFontSelText>(r.store, r.caption, style, r.project, QString()));
        break;
      case Kind::ButtonSelLink:
        edit = section->Append(std::make_unique<claPropertyEditButtonSelLink>(
            r.store, r.caption, QStringLiteral("Link"), r.linkObject, QString(), r.project, r.checkboxKey));
        break;
      case Kind::TextAreaButton:
        edit = section->Append(
            std::make_unique<claPropertyEditButtonTextArea>(r.store, r.caption, r.key, r.project, r.checkboxKey));
        break;
      case Kind::GalleryAddButton:
        edit = section->Append(std::make_unique<claPropertyEditButtonGalleryAdd>(
            r.store, r.caption, r.project, dynamic_cast<claItemGallery*>(r.item), r.checkboxKey, r.fileTypes));
        break;
      case Kind::GalleryAddFromFolderButton:
        edit = section->Append(std::make_unique<claPropertyEditButtonGalleryAddFromFolder>(
            r.store, r.caption, r.project, dynamic_cast<claItemGallery*>(r.item), r.checkboxKey));
        break;
      case Kind::GalleryDeleteButton:
        edit = section->Append(std::make_unique<claPropertyEditButtonGalleryDelete>(
            r.store, r.caption, r.project, dynamic_cast<claItemGallery*>(r.item), r.checkboxKey));
        break;
    }
    if (edit && !r.enabledBy.isEmpty()) {
      const auto box = std::find_if(boxes.rbegin(), boxes.rend(), [&](const auto& b) { return b.first == r.enabledBy; });
      if (box != boxes.rend()) box->second->CallAddEnableItem(edit);
    }
    if (edit && !r.checkboxKey.isEmpty()) boxes.emplace_back(r.checkboxKey, edit);
    if (edit && r.changed && !r.fontChanged) edit->AfterChange = r.changed;
    if (edit && r.changing) edit->BeforeChange = r.changing;
    if (edit && !r.showMqButton) edit->SetShowMqButton(false);
  }
}

}  // namespace claPropertyRowsPanel
