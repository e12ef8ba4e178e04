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

// Semicolon-separated picture types offered by the file row for the bullet picture.
const QString kPictureTypes = QStringLiteral("GIF Image;JPG Image;PNG Image");

// The choices of the text type popup. The numbers are what gets stored under "TextType", and the
// panel below tests them: 7 and above are the list types, 12 is the list with a picture as its
// bullet. Renumbering an entry would therefore change which rows appear, as well as the meaning of
// values already stored.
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

// Fills two sections for the selected item. Each set of rows is built locally and moved into its
// section only when complete.
void claItemText::Event_BuildPropertiesSelected(claPropertySections* properties) {
  claPropertyRows text;
  text.Append(claPropertyRow::Bound(Kind::Checkbox, &Dyn(), QStringLiteral("TextPropertyRenderAsPicture"),
                                    QStringLiteral("RenderAsPicture")));
  // EditStartButton takes precedence when it is set; otherwise the item supplies its own button.
  text.Append(EditStartButton ? *EditStartButton : OwnEditButton());
  *properties->AddSection(Multilingual::GetString(QStringLiteral("TextPropertyText"))) = std::move(text);

  claPropertyRows links;
  mText->LinkFont().CallBuildProperties(&links, false);
  mText->Effects().CallBuildProperties(&links, false);
  *properties->AddSection(Multilingual::GetString(QStringLiteral("TextPropertyLinkStyle"))) = std::move(links);
}

// Restyles the selected runs within a single ChangeText call. The named groups are marked in
// SelectionChanged first, so the marks are in place when SetStyleOfSelection runs.
void claItemText::ApplySelectionStyle(const QStringList& groups, bool paragraph) {
  // With no group named, return before ChangeText, so that an empty request does not become a
  // modification.
  if (groups.isEmpty()) return;
  ChangeText("UndoModification", [this, &groups, paragraph] {
    for (const QString& g : groups) mText->SelectionChanged.insert(g, true);
    mText->SetStyleOfSelection(paragraph);
  });
  // The buffered picture may still show the text as it was before the restyle; a null image leaves
  // nothing stale to reuse.
  BufferText = QImage();
}

void claItemText::Event_ItemBuildProperties(claPropertySections* properties) {
  Initialize();
  // Non-null only in web mode with a project that has an editor; a missing link in that chain
  // falls back to the canvas records.
  claTextEdit* web = mEditMode == EditMode::Web && Base() && Base()->Editor ? Base()->Editor->WebTextEdit() : nullptr;
  // Values, font and link come from the same source, chosen by this one test, so the rows cannot
  // mix the web editor's selection with the canvas one.
  claDynamicVariables* selection = web ? &web->Sel() : &mText->SelectionDyn();
  claFont* font = web ? &web->SelFont() : &mText->SelectionFont();
  claLink* link = web ? &web->SelLink() : &mText->SelectionLink();

  // Each row applies what it wrote into the selection record itself, and only after a confirmed
  // change: the web text editor's rows send it to the page's selection, the canvas rows restyle
  // the selected runs in one undo step. The paragraph rows of canvas editing all carry the
  // paragraph group, which holds the type, the list indent and the list picture together.
  claPropertyRows rows;
  // Appends one row with the settings shared by both ways of editing and returns it for the caller
  // to complete. Each caller finishes with its row before appending the next one, so the reference
  // need not survive a later Append. A null key binds the row to no single value.
  const auto bound = [&](Kind canvasKind, Kind webKind, const char* caption, const char* key) -> claPropertyRow& {
    claPropertyRow& r = rows.Append(claPropertyRow::Bound(web ? webKind : canvasKind, selection,
                                                          QString::fromLatin1(caption),
                                                          key ? QString::fromLatin1(key) : QString()));
    r.itemText = this;
    r.selectionGroup = QStringLiteral("TextType");
    r.project = web ? Base() : nullptr;
    r.showMqButton = false;
    return r;
  };
  bound(Kind::PopupTextSelectionFont, Kind::PopupSelTextType, "TextPropertyTextType", "TextType").entries = TextTypes();
  // A selection without a stored type counts as 0, normal text, and gets no list rows.
  const qint64 textType = selection->Lookup(u"TextType", claValue(qint64(0))).ToInt64();
  // Type 3 adds no list row, type 8 adds the padding row, and type 12 adds both the padding and
  // the picture row.
  if (textType >= 7)
    bound(Kind::TextTextSelectionFont, Kind::TextSelListPadding, "TextPropertyListPadding", "ListPadding").textType =
        claPropertyRow::TypeText;
  if (textType == 12) {
    claPropertyRow& bullet =
        bound(Kind::FileTextSelectionFont, Kind::FileSelListPicture, "TextPropertyBulletPicture", "ListPictureId");
    bullet.media = Base() ? &Base()->Media() : nullptr;
    bullet.fileTypes = kPictureTypes;
    bullet.nonRetina = true;
    if (!web) bullet.checkboxKey = QStringLiteral("ListHasPicture");
  }
  rows.AddSeperator();
  // This row edits a whole font record, handed over as its part, so it has no key. It also gets
  // the project in canvas editing, where the shared setup leaves it null.
  claPropertyRow& style = bound(Kind::ButtonFontText, Kind::ButtonFontSelText, "TextPropertyFontStyle", nullptr);
  style.part = font;
  style.project = Base();
  claPropertyRow& linkRow = bound(Kind::ButtonLinkText, Kind::ButtonSelLink, "TextPropertyHasLink", "Link");
  linkRow.linkObject = link;
  linkRow.checkboxKey = QStringLiteral("HasLink");
  *properties->AddSection(Multilingual::GetString(QStringLiteral("TextPropertyEditText"))) = std::move(rows);
}
