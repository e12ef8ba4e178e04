// The text item's sections of the property panel: the item's own while it is selected, and the
// attributes of the selected text while it is edited.
#include "claItemText.h"

#include "Multilingual.h"
#include "claCanvasView.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claFont.h"
#include "claLink.h"
#include "claProject.h"
#include "claPropertySections.h"
#include "claStyledText.h"
#include "claTextEdit.h"

namespace {
using Kind = claPropertyRow::Kind;

const QString kPictureTypes = QStringLiteral("GIF Image;JPG Image;PNG Image");

std::vector<claPropertyPopupEntry> TextTypes() {
  std::vector<claPropertyPopupEntry> entries;
  auto add = [&](qint64 value, const char* key) {
    entries.push_back(claPropertyPopupEntry::Choice(claValue(value), QString::fromLatin1(key)));
  };
  auto separator = [&] {
    claPropertyPopupEntry e;
    e.separator = true;
    entries.push_back(e);
  };
  add(0, "TextPropertyTextTypeNormal");
  separator();
  add(1, "TextPropertyTextTypeH1");
  add(2, "TextPropertyTextTypeH2");
  add(3, "TextPropertyTextTypeH3");
  add(4, "TextPropertyTextTypeH4");
  add(5, "TextPropertyTextTypeH5");
  add(6, "TextPropertyTextTypeH6");
  separator();
  add(7, "TextPropertyTextTypeListNone");
  add(8, "TextPropertyTextTypeListNumbers");
  add(9, "TextPropertyTextTypeListPoints");
  add(10, "TextPropertyTextTypeListCircle");
  add(11, "TextPropertyTextTypeListSquare");
  add(12, "TextPropertyTextTypeListBullet");
  return entries;
}
}  // namespace

void claItemText::Event_BuildPropertiesSelected(claPropertySections* properties) {
  claPropertyRows text;
  text.Append(claPropertyRow::Bound(Kind::Checkbox, &Dyn(), QStringLiteral("TextPropertyRenderAsPicture"),
                                    QStringLiteral("RenderAsPicture")));
  claPropertyRow edit = claPropertyRow::Bound(Kind::Button, nullptr, QStringLiteral("ContexualMenuEditContent"));
  edit.buttonCaption = Multilingual::GetString(QStringLiteral("ButtonEdit"));
  edit.action = [this] {
    // As the area's edit command: no click position.
    if (CallEditActivate(-32000, -32000) && Base() && Base()->Editor) Base()->Editor->UpdateSelection(true);
    return false;
  };
  text.Append(std::move(edit));
  *properties->AddSection(Multilingual::GetString(QStringLiteral("TextPropertyText"))) = std::move(text);

  claPropertyRows links;
  mText->LinkFont().CallBuildProperties(&links, false);
  mText->Effects().CallBuildProperties(&links, false);
  *properties->AddSection(Multilingual::GetString(QStringLiteral("TextPropertyLinkStyle"))) = std::move(links);
}

void claItemText::Event_ItemBuildProperties(claPropertySections* properties) {
  Initialize();
  claTextEdit* web = mEditMode == EditMode::Web && Base() && Base()->Editor ? Base()->Editor->WebTextEdit() : nullptr;
  claDynamicVariables* selection = web ? &web->Sel() : &mText->SelectionDyn();
  claFont* font = web ? &web->SelFont() : &mText->SelectionFont();
  claLink* link = web ? &web->SelLink() : &mText->SelectionLink();

  // What a row does after it wrote into the selection record: the web text editor applies it to
  // its page's selection; on the canvas it is applied to the selected runs as one undo step.
  auto applied = [this, web](QStringList groups) -> std::function<void()> {
    if (web) return [web, groups] { web->UpdateSelFont(groups); };
    return [this, groups] {
      ChangeText("UndoModification", [this, &groups] {
        for (const QString& g : groups) mText->SelectionChanged.insert(g, true);
        mText->SetStyleOfSelection(true);
      });
      BufferText = QImage();
    };
  };

  claPropertyRows rows;
  claPropertyRow& type = rows.Append(claPropertyRow::Bound(Kind::Popup, selection, QStringLiteral("TextPropertyTextType"),
                                                           QStringLiteral("TextType")));
  type.entries = TextTypes();
  type.showMqButton = false;
  type.changed = applied({QStringLiteral("TextType")});
  const qint64 textType = selection->Lookup(u"TextType", claValue(qint64(0))).ToInt64();
  if (textType >= 7) {
    claPropertyRow& padding = rows.Append(claPropertyRow::Bound(Kind::Text, selection, QStringLiteral("TextPropertyListPadding"),
                                                                QStringLiteral("ListPadding")));
    padding.textType = claPropertyRow::TypeText;
    padding.showMqButton = false;
    padding.changed = applied({web ? QStringLiteral("ListPadding") : QStringLiteral("TextType")});
  }
  if (textType == 12) {
    claPropertyRow& bullet = rows.Append(claPropertyRow::Bound(Kind::File, selection, QStringLiteral("TextPropertyBulletPicture"),
                                                               QStringLiteral("ListPictureId")));
    bullet.media = Base() ? &Base()->Media() : nullptr;
    bullet.fileTypes = kPictureTypes;
    bullet.nonRetina = true;
    bullet.showMqButton = false;
    if (!web) bullet.checkboxKey = QStringLiteral("ListHasPicture");
    bullet.changed = applied({web ? QStringLiteral("ListPictureId") : QStringLiteral("TextType")});
  }
  rows.AddSeperator();
  claPropertyRow& style = rows.Append(claPropertyRow::Bound(Kind::FontButton, selection, QStringLiteral("TextPropertyFontStyle")));
  style.part = font;
  style.showMqButton = false;
  // Only the groups the user touched: the others keep each selected run's own values.
  style.fontChanged = [applied](const QStringList& groups) {
    if (!groups.isEmpty()) applied(groups)();
  };
  claPropertyRow& linkRow = rows.Append(claPropertyRow::Bound(Kind::LinkButton, selection, QStringLiteral("TextPropertyHasLink"),
                                                              QStringLiteral("Link")));
  linkRow.linkObject = link;
  linkRow.checkboxKey = QStringLiteral("HasLink");
  linkRow.showMqButton = false;
  linkRow.changed = applied({QStringLiteral("Link")});
  *properties->AddSection(Multilingual::GetString(QStringLiteral("TextPropertyEditText"))) = std::move(rows);
}
