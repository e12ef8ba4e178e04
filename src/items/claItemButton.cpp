/*
 * Measures, draws and exports a captioned button, with the style part supplying the look from the
 * item's own store. Measuring, drawing and export all reduce the caption with CaptionText and let
 * the style part break it, so the box height follows the same lines in the editor and on the page.
 * The link is an independent part, read from the store for media counting and export.
 */
#include "claItemButton.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "StringUtils.h"
#include "claButton.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claGraphics.h"
#include "claHtmlFile.h"
#include "claThreadLocals.h"
#include "claLabelLines.h"
#include "claLink.h"
#include "claProject.h"
#include "claPropertySections.h"
#include "claStylesheets.h"
#include "claUsedMedia.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <QSet>
#include <QTextDocumentFragment>
#include <vector>

claItemButton::claItemButton() = default;
claItemButton::~claItemButton() = default;

namespace {
// One measuring picture per thread: a build measures on its own thread.
claThreadLocal<QImage> tMeasurePicture([] { return QImage(1, 1, QImage::Format_ARGB32_Premultiplied); });

void DeclareButton(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  t.Add(u"UseAsLink", true);
  t.Add(u"Link", QByteArray());
  t.Add(u"ButtonCaption", QStringLiteral("Lorem ipsum"));
  // The prefix must be the one Event_Construct gives the style part, or the part would look for
  // keys that were not declared.
  claButton::Declare(t, QStringLiteral("Button"));
}
}  // namespace

const claPropertyTable& claItemButton::Event_Table() const {
  static const claOwnerKind kind(&DeclareButton);
  return kind.Table();
}

void claItemButton::Event_Construct() {
  SetType(QStringLiteral("Button"));
  claDynamicVariables& d = Dyn();
  mLink = std::make_unique<claLink>(Base());
  // The part works directly on the item's store through this pointer, so the store has to outlive
  // it.
  mButton = std::make_unique<claButton>(&d, QStringLiteral("Button"), Base());
  // The caption's key begins with the part's prefix although the item declares it, so the part is
  // told that this key is not its own.
  mButton->SetOwnerKeyUnderPrefix(QStringLiteral("ButtonCaption"));
}

std::unique_ptr<claPageItem> claItemButton::Event_Duplicate(claProject* project, claMedia* source, claMedia* target) {
  std::unique_ptr<claItemButton> copy(new claItemButton());
  copy->Constructor(project, Dyn().Duplicate(project), 0);
  // Comes after Constructor, which gives the copy the store that the style part's media keys are
  // written to.
  mButton->Duplicate(copy->Dyn(), source, target);
  return copy;
}

void claItemButton::Event_Loaded() { mButton->CallLoaded(); }

void claItemButton::Event_SetBase(claProject* project) {
  mLink->SetBase(project);
  mButton->CallSetBase(project);
}

void claItemButton::Event_UseMedia(claUsedMedia* used) {
  // A switched-off link keeps its file: the user may switch it on again.
  mLink->Link = Dyn().GetString(u"Link");
  // With a null argument the link is refilled but not counted, while the button part is called
  // either way.
  if (used) mLink->UseMedia(*used);
  mButton->CallUseMedia(used);
}

QStringList claItemButton::CaptionLines() const {
  // One pixel is enough, as text is measured here and not drawn. QPainter allows one active
  // painter per image, so this must not run while another painter is open on the same thread's
  // picture.
  QPainter painter(&*tMeasurePicture);
  claGraphics g(painter, 1.0);
  return mButton->CaptionLines(g, CaptionText(Dyn().GetString(u"ButtonCaption")));
}

void claItemButton::Event_CalculateMinMax() {
  // The button's own padding and border lie inside its width and height already; a caption its
  // width does not hold wraps, and the box grows down by the lines it adds.
  MinWidth = Dyn().Value(mButton->KeyOf(u"Width")).ToInt64();
  MinHeight = mButton->HeightFor(CaptionLines().size());
}

void claItemButton::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64, qint64, bool) {
  // Lines are broken with the graphics being drawn on, not the measuring picture. The box size
  // passed in is ignored: the part takes its size from its settings and the lines.
  mButton->UpdateLines(g, mButton->CaptionLines(g, CaptionText(Dyn().GetString(u"ButtonCaption"))), x, y);
}

void claItemButton::Event_BuildPropertiesSelected(claPropertySections* properties) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = &Dyn();
  claPropertyRows* section = properties->AddSection(Multilingual::GetString(QStringLiteral("ButtonPropertyButton")));
  claPropertyRow link =
      claPropertyRow::Bound(Kind::LinkButton, d, QStringLiteral("PicturePropertyUseAsLink"), QStringLiteral("Link"));
  // The row borrows the link object; the item keeps ownership and must outlive the row.
  link.linkObject = mLink.get();
  link.checkboxKey = QStringLiteral("UseAsLink");
  section->Append(std::move(link));
  section->Append(
      claPropertyRow::Bound(Kind::Text, d, QStringLiteral("ButtonPropertyCaption"), QStringLiteral("ButtonCaption")));
  section->AppendPart(mButton.get(), false);
}

void claItemButton::Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64, qint64) {
  const claDynamicVariables& d = Dyn();
  // The caption breaks where the editor breaks it: a word no line holds inside it.
  const QString wrapper = website.Style->AddStyle(d.GetInt(u"Id"), QStringLiteral("buttonWrapper"),
                                                  QStringLiteral("line-height:0px;\n") + claLabelLines::WrapCss());
  const QString caption = claButton::CaptionHtml(d.GetString(u"ButtonCaption"));
  // Holds the value of a class attribute. The class for extra lines is appended after a space, and
  // only when LinesCss returns something.
  QString button = mButton->Export(file, website);
  // A box its caption's lines outgrow is as tall as the editor draws it.
  if (const QString lines = mButton->LinesCss(CaptionLines().size()); !lines.isEmpty())
    button += u' ' + website.Style->AddStyle(d.GetInt(u"Id"), QStringLiteral("buttonLines"), lines);
  if (d.GetBool(u"UseAsLink")) {
    // The stored value is passed in, so the export does not depend on Event_UseMedia having filled
    // the link first.
    const claLink::Address link = mLink->StoredAddress(d.Value(u"Link"), file, website);
    // The address goes inside the quotes of href; the parameters follow the closing quote as
    // further attributes. Without the link, a div takes the anchor's place with the same classes,
    // so both forms look alike.
    file.WritePieces({u"<div class=\""_html, wrapper, u"\"><a href=\""_html, link.address, u"\""_html, link.params,
                      u" class=\""_html, button, u"\">"_html, caption, u"</a></div>"_html});
  } else {
    file.WritePieces({u"<div class=\""_html, wrapper, u"\"><div class=\""_html, button, u"\">"_html, caption,
                      u"</div></div>"_html});
  }
}

QString claItemButton::CaptionText(const QString& caption) {
  // Plain text such as "Buy now" skips the HTML parser and comes back unchanged. Otherwise the
  // text passes through CaptionHtml, as in the export, so the lines are counted on what the page
  // shows: "Fish &amp; chips" is measured as "Fish & chips".
  if (!caption.contains(u'<') && !caption.contains(u'&')) return caption;
  return QTextDocumentFragment::fromHtml(claButton::CaptionHtml(caption)).toPlainText();
}
