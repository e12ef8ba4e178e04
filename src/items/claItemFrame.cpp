/*
 * Implements a page item that is exported as an iframe and drawn on the canvas as an icon. The
 * link value stored under "ContentLink" drives it: construction creates a claLink helper, the
 * property section binds a link button to the key and the helper, and the export has the helper
 * resolve the stored value to the iframe's address. Counting media use first copies the stored
 * value into the helper. Loading and saving translate between that value and the plain address
 * under "FrameUrl".
 */
#include "claItemFrame.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claBuiltInPicture.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claItemIcon.h"
#include "claLink.h"
#include "claProject.h"
#include "claPropertySections.h"
#include "claStylesheets.h"
#include "claUsedMedia.h"

claItemFrame::claItemFrame() = default;
claItemFrame::~claItemFrame() = default;

namespace {
// Builds a tab-separated link value with 3 as its first field and the address as its third.
// Event_Save picks out exactly these two fields, so both places have to change together.
QString CustomLink(const QString& address) { return QStringLiteral("3\t0\t") + address; }

void DeclareFrame(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  t.Add(u"ContentLink", CustomLink(claItemFrame::DefaultAddress()));
  t.Add(u"ShowScrollbars", true);
}
}  // namespace

const claPropertyTable& claItemFrame::Event_Table() const {
  // Built on the first call and then shared by all frames, as the declared defaults do not depend
  // on an instance.
  static const claOwnerKind kind(&DeclareFrame);
  return kind.Table();
}

void claItemFrame::Event_Construct() {
  SetType(QStringLiteral("Frame"));
  // The helper has to exist before the export, the property section, Event_SetBase and
  // Event_UseMedia run, as they use it without a null check.
  mContentLink = std::make_unique<claLink>(Base());
  mContentLink->FrameContent = true;
}

void claItemFrame::Event_CalculateMinMax() {
  MinWidth = 100;
  MinHeight = 100;
}

// A frame showing a media file names it by its key, which means another file in another library.
std::unique_ptr<claPageItem> claItemFrame::Event_Duplicate(claProject* project, claMedia* source, claMedia* target) {
  std::unique_ptr<claItemFrame> copy(new claItemFrame());
  copy->Constructor(project, Dyn().Duplicate(project), 0);
  copy->Dyn().Assign(u"ContentLink", claLink::WithMediaCopied(Dyn().GetString(u"ContentLink"), source, target));
  return copy;
}

void claItemFrame::Event_Export(claHtmlFile& html, claCreateWebsite& website, qint64 width, qint64 height) {
  const QString css = QLatin1String("width:") + QString::number(width) + QLatin1String("px;\nheight:") +
                      QString::number(height) + QLatin1String("px;\nborder-width:0px;\n");
  const QString address = mContentLink->AddressOf(Dyn().GetString(u"ContentLink"), html, website).address;
  const QString cls = website.Style->AddStyle(Dyn().GetInt(u"Id"), QStringLiteral("iframe"), css);
  html.Write(QLatin1String("<iframe src=\"") + address + QLatin1String("\" class=\"") + cls + u'"');
  html.WriteLine(Dyn().GetBool(u"ShowScrollbars") ? QStringLiteral(" scrolling=\"auto\">")
                                                  : QStringLiteral(" scrolling=\"no\">"));
  html.WriteLine(QStringLiteral("</iframe>"));
}

void claItemFrame::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool) {
  static const QImage icon = claBuiltInPicture(u"picToolIconFrame.png");
  claDrawItemIcon(g, icon, x, y, width, height);
}

void claItemFrame::Event_BuildPropertiesSelected(claPropertySections* properties) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = &Dyn();
  claPropertyRows* section = properties->AddSection(Multilingual::GetString(QStringLiteral("FramePropertyFrame")));
  claPropertyRow link = claPropertyRow::Bound(Kind::LinkButton, d, QStringLiteral("FramePropertyUrlOfFrameContent"),
                                              QStringLiteral("ContentLink"));
  link.linkObject = mContentLink.get();
  section->Append(std::move(link));
  section->Append(
      claPropertyRow::Bound(Kind::Checkbox, d, QStringLiteral("FramePropertyShowScrollbars"), QStringLiteral("ShowScrollbars")));
}

void claItemFrame::Event_SetBase(claProject* project) { mContentLink->SetBase(project); }

void claItemFrame::Event_UseMedia(claUsedMedia* used) {
  // UseMedia is given no link text, so the helper must hold the current stored value before the
  // call.
  mContentLink->Link = Dyn().GetString(u"ContentLink");
  if (used) mContentLink->UseMedia(*used);
}

// The typed address comes back from "FrameUrl" as the link. A link that holds it already is left
// as it stands and nothing is marked imported, so reading what was saved changes no byte.
void claItemFrame::Event_Loaded() {
  if (!Dyn().HasKey(u"FrameUrl")) return;
  const QString url = Dyn().GetString(u"FrameUrl");
  if (url.isEmpty()) return;
  const QString link = CustomLink(url);
  if (Dyn().GetString(u"ContentLink") == link) return;
  Dyn().Assign(u"ContentLink", link);
  Dyn().Assign(u"FrameUrlImported", true);
}

void claItemFrame::Event_Save(bool) {
  const QString link = Dyn().GetString(u"ContentLink");
  // Any link whose first field is not 3 gives an empty address. That clears a typed address left
  // under "FrameUrl", and Event_Loaded, which ignores an empty one, then leaves the new link
  // alone.
  const QString url = claLink::Field(link, 1) == QLatin1String("3") ? claLink::Field(link, 3) : QString();
  // Assigned only when the key is missing or its text differs, so saving an unchanged frame does
  // not write to the store.
  if (!Dyn().HasKey(u"FrameUrl") || Dyn().GetString(u"FrameUrl") != url) Dyn().Assign(u"FrameUrl", url);
}
