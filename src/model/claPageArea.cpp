/*
 * Builds one area of a page over a keyed store and runs the selection, editing and querying of the
 * items in its spaces. DeclareKeys lists the keys with their defaults, the constructor fills the
 * store from that table, and the parts (background, border, fonts, effects) are then laid over the
 * same store under key prefixes. The blog and guestbook parts are made on first use, so SetBase
 * and the loaded state leave flags that MakeBlog and MakeGuestbook read to catch up. Editor events
 * go to the item being edited if there is one, otherwise the area answers itself. Space, Selected
 * and the item lists are shared by these paths, and the latter two keep element 0 as a
 * placeholder.
 */
#include "claPageArea.h"
#include "claItemWalk.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claAlignmentGuide.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claButton.h"
#include "claCaptcha.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claException.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claFormFields.h"
#include "claItemPictures.h"
#include "claItemNotSupported.h"
#include "claItemView.h"
#include "claPadding.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claCanvasView.h"
#include "claPropertiesOpen.h"
#include "claSpace.h"
#include "claUndoManager.h"
#include "claUsedMedia.h"

#include <QDateTime>
#include <QRegion>
#include <algorithm>
#include <unordered_set>

namespace {

// How a key of the constructor's tables is written.
enum class Path { Default, Design, DesignCritical };

// One key of the area's data model. A localised default names its language key in `text`; the
// value is fetched at construction, so a design opened later shows the opener's language.
struct KeyDefault {
  // An entry of this struct is either a fixed default in value or, when text is not null, a
  // language key; in the second case Add fetches the translation and ignores value.
  const char16_t* key;
  claValue value;
  Path path = Path::Default;
  const char* text = nullptr;
};

// Feeds a list of defaults into the table in the order written. Path decides the call: Default
// goes through Add, the other two through AddDesign, whose last argument is true for
// DesignCritical alone.
void Add(claPropertyTable& t, std::initializer_list<KeyDefault> keys) {
  for (const KeyDefault& k : keys) {
    const claValue v = k.text ? claValue(Multilingual::GetString(QString::fromLatin1(k.text))) : k.value;
    if (k.path == Path::Default)
      t.Add(k.key, v);
    else
      t.AddDesign(k.key, v, k.path == Path::DesignCritical);
  }
}

// Leaves value empty on purpose, since Add looks at the language key first. DesignText is the same
// with the design path, so the choice between the two decides which table call the key takes.
KeyDefault Text(const char16_t* key, const char* languageKey, Path path = Path::Default) {
  return KeyDefault{key, claValue(), path, languageKey};
}
KeyDefault DesignText(const char16_t* key, const char* languageKey) { return Text(key, languageKey, Path::Design); }

const claColor kBlack(0, 0, 0);

// Seconds since the Unix epoch with the milliseconds kept as a fraction: 1500 ms gives 1.5.
// Dividing by 1000.0 and not by 1000 is what keeps the fraction.
double Now() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }

}  // namespace

// The order of the steps is part of the data model: every value the area presets for a part
// goes in before that part, whose own defaults then leave it alone.
claPageArea::claPageArea(claProject* project, std::unique_ptr<claDynamicVariables> record, qint64 id,
                         const QString& name)
    : mProject(project), mDyn(record ? std::move(record) : std::make_unique<claDynamicVariables>(project, KindTable())) {
  // This first block sets up the editing state before any key is touched; the store is filled
  // afterwards, and the parts laid over it come last.
  mItemPictures = std::make_unique<claItemPictures>();
  MinWidth = 10;
  MinHeight = 10;
  PropertiesOpen = std::make_shared<claPropertiesOpen>(1);
  // A null placeholder at index 0. Selected items start at index 1, so "nothing selected" is a
  // size of 1, and IsSelected relies on this element when it starts its search at begin() + 1.
  Selected.emplace_back();
  // At least one space has to exist before SkipToSpace computes the last index, and Item() falls
  // back to index 0 without checking for an empty list.
  Space.push_back(std::make_unique<claSpace>(this));
  SkipToSpace(0);

  // The defaults go in first and the three assignments follow, so the id, time stamp and name
  // given here win over both a default and a value the record brought along.
  mDyn->AddDefaults(KindTable());
  mDyn->Assign(u"Id", id);
  mDyn->Assign(u"ModificationDate", claDate{Now()});
  mDyn->Assign(u"Name", name);
  // From here on parts are created over the filled store. Moving one of these calls above
  // AddDefaults would let a part put in its own default where the area wants a preset.
  ConstructGeneral();
  ConstructMultiSpace();
  mCaptcha = std::make_unique<claCaptcha>(mDyn.get(), QString(), project);
  // While a file of format 2 or lower is read, a text style switches on, as it is made, every
  // switch its records lack; made on first use, after the read, the blog's and guestbook's
  // styles would miss that, so the areas of such a file make theirs at once.
  if (project && project->OpenOldFontHack) {
    // The returned references are dropped; the calls are made for their effect of creating the
    // parts while the project's flag is still set.
    Blog();
    Guestbook();
  }
}

// The kind object is made once, at the first call, from DeclareKeys. The constructor uses its
// table twice: to create a store when no record was given, and to add the defaults.
const claPropertyTable& claPageArea::KindTable() {
  static const claOwnerKind kind(&DeclareKeys);
  return kind.Table();
}

claPageArea::~claPageArea() = default;

// The colour and the border's zeros are the same as those given to the Declare calls in
// DeclareKeys. Change both places together, or the table and the part would start from different
// defaults.
void claPageArea::ConstructGeneral() {
  mBackground =
      std::make_unique<claBackground>(mDyn.get(), QString(), mProject, true, claColor(255, 255, 255), true, true);
  mBorder = std::make_unique<claBorder>(mDyn.get(), QString(), mProject, 0, 0, 0, 0, true);
}

// The prefixes given here are also the ones DeclareKeys uses, so the effects find their keys in
// the store. They are made at construction, unlike the blog and guestbook parts, whether or not
// the area has several spaces.
void claPageArea::ConstructMultiSpace() {
  mMultiSpaceLeftButtonEffects =
      std::make_unique<claEffects>(mDyn.get(), QStringLiteral("MultiSpaceLeftPicture"), mProject);
  mMultiSpaceRightButtonEffects =
      std::make_unique<claEffects>(mDyn.get(), QStringLiteral("MultiSpaceRightPicture"), mProject);
}

// Makes the effects of a link together with a font for each of its three states. The state name is
// appended to the prefix, so "BlogLink" gives "BlogLinkHover", "BlogLinkActive" and
// "BlogLinkVisited", the same prefixes DeclareLinkEffects declares. All three fonts fall back to
// parent, which therefore has to live as long as they do.
std::unique_ptr<claEffects> claPageArea::MakeLinkEffects(const QString& prefix, claFont* parent) const {
  auto effects = std::make_unique<claEffects>(mDyn.get(), prefix, mProject);
  // Each state font is stored and linked before the next is made.
  auto state = [&](const char* name) {
    auto* font = new claFont(mDyn.get(), prefix + QLatin1String(name), mProject, false, false);
    font->ParentFont = parent;
    return font;
  };
  effects->HoverFont = state("Hover");
  effects->ActiveFont = state("Active");
  effects->VisitedFont = state("Visited");
  return effects;
}

// Members are destroyed in reverse order, so the order here matters: font stands before the fonts
// that name it as parent, and linkFont before both effects whose state fonts point at it. A parent
// is thus destroyed after its dependants.
struct claPageArea::BlogParts {
  std::unique_ptr<claPadding> padding;
  std::unique_ptr<claFont> font;
  std::unique_ptr<claFont> teaserFont;
  std::unique_ptr<claFont> linkFont;
  std::unique_ptr<claEffects> linkEffects;
  std::unique_ptr<claFont> h1Font;
  std::unique_ptr<claEffects> h1Effects;
};

// The same ordering rule as in BlogParts: font, then linkFont, then linkEffects, each a possible
// parent of the next.
struct claPageArea::GuestbookParts {
  std::unique_ptr<claPadding> padding;
  std::unique_ptr<claFont> font;
  std::unique_ptr<claFont> linkFont;
  std::unique_ptr<claEffects> linkEffects;
  std::unique_ptr<claFormFields> fields;
  std::unique_ptr<claButton> button;
};

// Works on the local b throughout, because mBlog is still empty until this returns. The parts
// first get parents inside the blog itself; the two blocks at the end then repeat what SetBase and
// loading did to the area before the parts existed.
std::unique_ptr<claPageArea::BlogParts> claPageArea::MakeBlog() const {
  auto b = std::make_unique<BlogParts>();
  b->padding = std::make_unique<claPadding>(mDyn.get(), QStringLiteral("Blog"), mProject, false);
  b->font = std::make_unique<claFont>(mDyn.get(), QStringLiteral("BlogFont"), mProject, true, true);
  b->teaserFont = std::make_unique<claFont>(mDyn.get(), QStringLiteral("BlogTeaserFont"), mProject, true, true);
  // The link font overrides nothing by itself at this point and refers to the blog font through
  // ParentFont, so the blog font has to be made first.
  b->linkFont = std::make_unique<claFont>(mDyn.get(), QStringLiteral("BlogLink"), mProject, false, false);
  b->linkFont->ParentFont = b->font.get();
  b->linkEffects = MakeLinkEffects(QStringLiteral("BlogLink"), b->linkFont.get());
  b->h1Font = std::make_unique<claFont>(mDyn.get(), QStringLiteral("BlogH1"), mProject, false, false);
  b->h1Font->ParentFont = b->font.get();
  // The headline's states fall back to the blog's link style, not to the headline style.
  b->h1Effects = MakeLinkEffects(QStringLiteral("BlogH1"), b->linkFont.get());
  // If the area was already bound by SetBase, the link and headline fonts take their parents from
  // the project's font templates and the parents set above are replaced. In an area not yet bound
  // they stay until SetBase comes.
  if (mLinkParentsBound && mProject) {
    SetLinkParents(*b->linkFont, *b->linkEffects, mProject);
    SetLinkParents(*b->h1Font, *b->h1Effects, mProject);
  }
  // An area that has already had its loaded notification passes it on now, since the parts were
  // not there to receive it. The order is the one in which NotifiedParts lists the blog's parts.
  if (mLoaded)
    for (claItemPart* part : std::initializer_list<claItemPart*>{b->font.get(), b->h1Font.get(), b->h1Effects.get(),
                                                                 b->linkEffects.get(), b->linkFont.get(),
                                                                 b->padding.get(), b->teaserFont.get()})
      part->CallLoaded();
  return b;
}

// The guestbook's counterpart of MakeBlog, with the same catching up at the end. It has one link
// style and no headline, and adds the form fields and the button.
std::unique_ptr<claPageArea::GuestbookParts> claPageArea::MakeGuestbook() const {
  auto g = std::make_unique<GuestbookParts>();
  g->padding = std::make_unique<claPadding>(mDyn.get(), QStringLiteral("Guestbook"), mProject, false);
  g->font = std::make_unique<claFont>(mDyn.get(), QStringLiteral("GuestbookFont"), mProject, true, true);
  g->linkFont = std::make_unique<claFont>(mDyn.get(), QStringLiteral("GuestbookLink"), mProject, false, false);
  g->linkFont->ParentFont = g->font.get();
  g->linkEffects = MakeLinkEffects(QStringLiteral("GuestbookLink"), g->linkFont.get());
  g->fields = std::make_unique<claFormFields>(mDyn.get(), QStringLiteral("GuestbookField"), mProject);
  g->button = std::make_unique<claButton>(mDyn.get(), QStringLiteral("GuestbookButton"), mProject);
  // Replaces the parents set above by the project's font templates, as SetBase does for a
  // guestbook that already exists.
  if (mLinkParentsBound && mProject) SetLinkParents(*g->linkFont, *g->linkEffects, mProject);
  if (mLoaded)
    for (claItemPart* part :
         std::initializer_list<claItemPart*>{g->font.get(), g->linkFont.get(), g->linkEffects.get(), g->padding.get()})
      part->CallLoaded();
  return g;
}

// Makes the blog parts when they are first asked for. Code that must not create them as a side
// effect, such as SetBase and NotifiedParts, tests mBlog directly and does not call this.
claPageArea::BlogParts& claPageArea::Blog() const {
  mBlogOnce.Run([this] { mBlog = MakeBlog(); });
  return *mBlog;
}

// The guestbook's version of Blog(), guarded by its own once object, so making one group does not
// make the other.
claPageArea::GuestbookParts& claPageArea::Guestbook() const {
  mGuestbookOnce.Run([this] { mGuestbook = MakeGuestbook(); });
  return *mGuestbook;
}

// Asking for any one of these creates the whole group of seven blog parts if it is not there yet,
// even in an area that is no blog.
claPadding& claPageArea::BlogPadding() const { return *Blog().padding; }
claFont& claPageArea::BlogFont() const { return *Blog().font; }
claFont& claPageArea::BlogTeaserFont() const { return *Blog().teaserFont; }
claFont& claPageArea::BlogLinkFont() const { return *Blog().linkFont; }
claEffects& claPageArea::BlogLinkEffects() const { return *Blog().linkEffects; }
claFont& claPageArea::BlogH1Font() const { return *Blog().h1Font; }
claEffects& claPageArea::BlogH1Effects() const { return *Blog().h1Effects; }
// As with the blog, one call to any of these makes all six guestbook parts.
claPadding& claPageArea::GuestbookPadding() const { return *Guestbook().padding; }
claFont& claPageArea::GuestbookFont() const { return *Guestbook().font; }
claFont& claPageArea::GuestbookLinkFont() const { return *Guestbook().linkFont; }
claEffects& claPageArea::GuestbookLinkEffects() const { return *Guestbook().linkEffects; }
claFormFields& claPageArea::GuestbookFields() const { return *Guestbook().fields; }
claButton& claPageArea::GuestbookButton() const { return *Guestbook().button; }

// Declares the keys for what MakeLinkEffects builds: the effects and then the three state fonts,
// with the same two flags. A state added in one of the two has to be added in the other.
void claPageArea::DeclareLinkEffects(claPropertyTable& t, const QString& prefix) {
  claEffects::Declare(t, prefix);
  for (const char* state : {"Hover", "Active", "Visited"}) claFont::Declare(t, prefix + QLatin1String(state), false, false);
}

// The sequence of calls is significant. Presets for a part are added before that part's Declare,
// so the part's general default does not replace them: "BlogPaddingLeft" is set to 15 ahead of
// claPadding::Declare for "Blog". A preset moved below its Declare call would come too late.
void claPageArea::DeclareKeys(claPropertyTable& t) {
  // The constructor assigns real values to these three right after adding the defaults, so the
  // values here do not outlast construction.
  t.Add(u"Id", qint64(0));
  t.Add(u"ModificationDate", claDate{0});
  t.Add(u"Name", QByteArray());
  Add(t, {
                      {u"HtmlId", QString()},
                      {u"TemplateArea", qint64(0)},
                      {u"Height", qint64(0)},
                      {u"Width", qint64(0)},
                      {u"MarginLeft", qint64(0)},
                      {u"MarginRight", qint64(0)},
                      {u"MarginTop", qint64(0)},
                      {u"MarginBottom", qint64(0)},
                      {u"StretchBackgroundToBorder", false},
                  });
  claBackground::Declare(t, QString(), true, claColor(255, 255, 255), true);
  claBorder::Declare(t, QString(), 0, 0, 0, 0);
  // The left and right picture keys are each followed by the Declare of the effects with the same
  // prefix, because those effects are laid over the same group of keys.
  Add(t, {
                      {u"MultiSpace", false},
                      {u"MultiSpaceAnimationType", qint64(0)},
                      {u"MultiSpaceHasControls", true},
                      {u"MultiSpaceHideControls", false},
                      {u"MultiSpaceShowPages", true},
                      {u"MultiSpacePagesColor", claColor(0, 0, 0, 0x66)},
                      {u"MultiSpaceHasDiashow", false},
                      {u"MultiSpaceDiashowSpeed", qint64(10)},
                      {u"MultiSpaceHasLeftPicture", false},
                      {u"MultiSpaceLeftPictureId", qint64(0)},
                      {u"MultiSpaceLeftPictureHoverPicture", qint64(0)},
                      {u"MultiSpaceLeftPictureActivePicture", qint64(0)},
                  });
  claEffects::Declare(t, QStringLiteral("MultiSpaceLeftPicture"));
  Add(t, {
                      {u"MultiSpaceHasRightPicture", false},
                      {u"MultiSpaceRightPictureId", qint64(0)},
                      {u"MultiSpaceRightPictureHoverPicture", qint64(0)},
                      {u"MultiSpaceRightPictureActivePicture", qint64(0)},
                  });
  claEffects::Declare(t, QStringLiteral("MultiSpaceRightPicture"));
  claCaptcha::Declare(t);
  // The four paddings of 15 have to precede claPadding::Declare below; they are the blog's own
  // choice and not the general padding default.
  Add(t, {
                  {u"Blog", false},
                  {u"BlogPaddingLeft", qint64(15)},
                  {u"BlogPaddingRight", qint64(15)},
                  {u"BlogPaddingTop", qint64(15)},
                  {u"BlogPaddingBottom", qint64(15)},
              });
  claPadding::Declare(t, QStringLiteral("Blog"));
  // The blog's name and description are design texts, while the data source is translated too but
  // takes the default path. Use Text or DesignText for a new key according to that distinction,
  // not according to whether it is translated.
  Add(t, {
                  DesignText(u"BlogBlogName", "BlogPropertyDefaultBlogBlogName"),
                  DesignText(u"BlogBlogDescription", "BlogPropertyDefaultBlogBlogDescription"),
                  Text(u"BlogDataSource", "BlogPropertyDefaultBlogDataSource"),
                  {u"BlogHasCategory", false},
                  {u"BlogCategory", QString()},
                  {u"BlogShowEntries", qint64(5)},
                  {u"BlogShowEntriesXml", qint64(10)},
                  {u"BlogPicMaxWidth", qint64(500)},
                  {u"BlogPicMaxHeight", qint64(500)},
                  {u"BlogShowAdminLogin", true},
                  {u"BlogHasComments", true},
                  {u"BlogHasCommentsReply", true},
                  {u"BlogHasTeaser", true},
                  {u"BlogHasRssFeed", true},
                  {u"BlogHasBlogFunctionality", true},
              });
  Add(t, {
                  DesignText(u"BlogDateFormat", "BlogPropertyDefaultDateFormat"),
                  DesignText(u"BlogStringPostedCategoryDate", "BlogPropertyDefaultPostedCategoryDate"),
                  DesignText(u"BlogStringPostedDate", "BlogPropertyDefaultPostedDate"),
                  DesignText(u"BlogStringAddEntry", "BlogPropertyDefaultAddEntry"),
                  DesignText(u"BlogStringEditEntry", "BlogPropertyDefaultEditEntry"),
                  DesignText(u"BlogStringDeleteEntry", "BlogPropertyDefaultDeleteEntry"),
                  DesignText(u"BlogStringSaveEntry", "BlogPropertyDefaultSaveEntry"),
                  DesignText(u"BlogStringAdminLogin", "BlogPropertyDefaultAdminLogin"),
                  DesignText(u"BlogStringAdminLogout", "BlogPropertyDefaultAdminLogout"),
                  DesignText(u"BlogString1Comment", "BlogPropertyDefault1Comment"),
                  DesignText(u"BlogStringComments", "BlogPropertyDefaultComments"),
                  DesignText(u"BlogStringButtonComment", "BlogPropertyDefaultButtonComment"),
                  DesignText(u"BlogStringButtonAnswer", "BlogPropertyDefaultButtonAnswer"),
                  DesignText(u"BlogStringDeleteComment", "BlogPropertyDefaultDeleteComment"),
                  DesignText(u"BlogStringLoadMoreEntries", "BlogPropertyDefaultLoadMoreEntries"),
                  DesignText(u"BlogStringCommentName", "BlogPropertyDefaultCommentName"),
                  DesignText(u"BlogStringCommentEmail", "BlogPropertyDefaultCommentEmail"),
                  DesignText(u"BlogStringCommentMessage", "BlogPropertyDefaultCommentMessage"),
                  DesignText(u"BlogStringErrorMessage", "BlogPropertyDefaultErrorMessage"),
                  DesignText(u"BlogStringDeleteEntryQuestion", "BlogPropertyDefaultDeleteEntryQuestion"),
                  DesignText(u"BlogStringDeleteCommentQuestion", "BlogPropertyDefaultDeleteCommentQuestion"),
                  DesignText(u"BlogStringAddLinkAddress", "BlogPropertyDefaultAddLinkAddress"),
                  DesignText(u"BlogStringBold", "BlogPropertyDefaultBold"),
                  DesignText(u"BlogStringItalic", "BlogPropertyDefaultItalic"),
                  DesignText(u"BlogStringUnderline", "BlogPropertyDefaultUnderline"),
                  DesignText(u"BlogStringStrike", "BlogPropertyDefaultStrike"),
                  DesignText(u"BlogStringLeft", "BlogPropertyDefaultLeft"),
                  DesignText(u"BlogStringCenter", "BlogPropertyDefaultCenter"),
                  DesignText(u"BlogStringRight", "BlogPropertyDefaultRight"),
                  DesignText(u"BlogStringJustify", "BlogPropertyDefaultJustify"),
                  DesignText(u"BlogStringUl", "BlogPropertyDefaultUl"),
                  DesignText(u"BlogStringOl", "BlogPropertyDefaultOl"),
                  DesignText(u"BlogStringImage", "BlogPropertyDefaultImage"),
                  DesignText(u"BlogStringLink", "BlogPropertyDefaultLink"),
                  DesignText(u"BlogStringPlaceholderBlog", "BlogPropertyDefaultPlaceholderBlog"),
                  DesignText(u"BlogStringPlaceholderHeadline", "BlogPropertyDefaultPlaceholderHeadline"),
                  DesignText(u"BlogStringPlaceholderTeaser", "BlogPropertyDefaultPlaceholderTeaser"),
                  DesignText(u"BlogStringPlaceholderCategory", "BlogPropertyDefaultPlaceholderCategory"),
                  DesignText(u"BlogStringPlaceholderDate", "BlogPropertyDefaultPlaceholderDate"),
                  DesignText(u"BlogStringCommentNameDate", "BlogPropertyDefaultCommentNameDate"),
              });
  claFont::Declare(t, QStringLiteral("BlogFont"), true, true);
  claFont::Declare(t, QStringLiteral("BlogTeaserFont"), true, true);
  claFont::Declare(t, QStringLiteral("BlogLink"), false, false);
  // Presets for the hover and active states, placed before DeclareLinkEffects declares those
  // states. The visited state gets none here and is left to what the parts declare.
  Add(t, {
                  {u"BlogLinkHoverChangeFont", true},
                  {u"BlogLinkActiveChangeFont", true},
              });
  DeclareLinkEffects(t, QStringLiteral("BlogLink"));
  // The headline is preset as bold, black and 28 in size. Each value comes with its Enabled
  // switch, and both have to stand before the font's Declare.
  Add(t, {
                  {u"BlogH1StyleEnabled", true},
                  {u"BlogH1Bold", true},
                  {u"BlogH1SizeEnabled", true},
                  {u"BlogH1Size", qint64(28)},
                  {u"BlogH1ColorEnabled", true},
                  {u"BlogH1Color", kBlack},
              });
  claFont::Declare(t, QStringLiteral("BlogH1"), false, false);
  // The link states of the headline repeat its bold, black and size 28, so that pointing at a
  // headline does not change its size. Hover and active add an underline; visited does not. A new
  // headline size has to be entered in all three states as well as above.
  Add(t, {
                  {u"BlogH1HoverStyleEnabled", true},
                  {u"BlogH1HoverBold", true},
                  {u"BlogH1HoverUnderline", true},
                  {u"BlogH1HoverSizeEnabled", true},
                  {u"BlogH1HoverSize", qint64(28)},
                  {u"BlogH1HoverColorEnabled", true},
                  {u"BlogH1HoverColor", kBlack},
                  {u"BlogH1HoverChangeFont", true},
                  {u"BlogH1ActiveStyleEnabled", true},
                  {u"BlogH1ActiveBold", true},
                  {u"BlogH1ActiveUnderline", true},
                  {u"BlogH1ActiveSizeEnabled", true},
                  {u"BlogH1ActiveSize", qint64(28)},
                  {u"BlogH1ActiveColorEnabled", true},
                  {u"BlogH1ActiveColor", kBlack},
                  {u"BlogH1ActiveChangeFont", true},
                  {u"BlogH1VisitedStyleEnabled", true},
                  {u"BlogH1VisitedBold", true},
                  {u"BlogH1VisitedSizeEnabled", true},
                  {u"BlogH1VisitedSize", qint64(28)},
                  {u"BlogH1VisitedColorEnabled", true},
                  {u"BlogH1VisitedColor", kBlack},
              });
  DeclareLinkEffects(t, QStringLiteral("BlogH1"));
  // Among the keys listed in this method itself, the SMTP server, user and password are the ones
  // declared as design critical; the switch that turns SMTP on is an ordinary design key.
  Add(t, {
                  {u"BlogHasNewsletter", false},
                  {u"BlogNewsletterSenderAddress", QString()},
                  {u"BlogUseSmtp", false, Path::Design},
                  {u"BlogSmtpServer", QString(), Path::DesignCritical},
                  {u"BlogSmtpUser", QString(), Path::DesignCritical},
                  {u"BlogSmtpPassword", QString(), Path::DesignCritical},
                  Text(u"BlogNewsletterSubject", "BlogDefaultNewsletterSubject"),
                  Text(u"BlogNewsletterStringRecipients", "BlogDefaultNewsletterStringRecipients"),
                  Text(u"BlogNewsletterStringShowRecipients", "BlogDefaultNewsletterStringShowRecipients"),
                  Text(u"BlogNewsletterStringDeleteAddress", "BlogDefaultNewsletterStringDeleteAddress"),
                  Text(u"BlogNewsletterStringSendQuestion", "BlogDefaultNewsletterStringSendQuestion"),
                  Text(u"BlogNewsletterStringDeleteQuestion", "BlogDefaultNewsletterStringDeleteQuestion"),
                  Text(u"BlogNewsletterStringCancelExplanation1", "BlogDefaultNewsletterStringCancelExplanation1"),
                  Text(u"BlogNewsletterStringCancelExplanation2", "BlogDefaultNewsletterStringCancelExplanation2"),
                  Text(u"BlogNewsletterStringCancelExplanationLinkText",
                       "BlogDefaultNewsletterStringCancelExplanationLinkText"),
                  Text(u"BlogNewsletterStringNewsletterAlreadyCanceled",
                       "BlogDefaultNewsletterStringNewsletterAlreadyCanceled"),
                  Text(u"BlogNewsletterStringNewsletterSend", "BlogDefaultNewsletterStringNewsletterSend"),
                  Text(u"BlogNewsletterStringNewsletterSent", "BlogDefaultNewsletterStringNewsletterSent"),
                  Text(u"BlogStringInvisible", "BlogDefaultStringInvisible"),
              });
  Add(t, {
                  {u"Guestbook", false},
                  {u"GuestbookPaddingLeft", qint64(15)},
                  {u"GuestbookPaddingRight", qint64(15)},
                  {u"GuestbookPaddingTop", qint64(15)},
                  {u"GuestbookPaddingBottom", qint64(15)},
              });
  claPadding::Declare(t, QStringLiteral("Guestbook"));
  // "GuestbookStringCommentNameDate" takes the language key of the blog's matching text, so
  // changing that translation changes the default of both.
  Add(t, {
                  Text(u"GuestbookDataSource", "GuestbookPropertyDefaultGuestbookDataSource"),
                  {u"GuestbookShowAdminLogin", true},
                  {u"GuestbookHasCommentsReply", true},
                  DesignText(u"GuestbookDateFormat", "GuestbookPropertyDefaultDateFormat"),
                  DesignText(u"GuestbookStringAdminLogin", "GuestbookPropertyDefaultAdminLogin"),
                  DesignText(u"GuestbookStringAdminLogout", "GuestbookPropertyDefaultAdminLogout"),
                  DesignText(u"GuestbookStringButtonComment", "GuestbookPropertyDefaultButtonComment"),
                  DesignText(u"GuestbookStringButtonAnswer", "GuestbookPropertyDefaultButtonAnswer"),
                  DesignText(u"GuestbookStringDeleteComment", "GuestbookPropertyDefaultDeleteComment"),
                  DesignText(u"GuestbookStringCommentName", "GuestbookPropertyDefaultCommentName"),
                  DesignText(u"GuestbookStringCommentEmail", "GuestbookPropertyDefaultCommentEmail"),
                  DesignText(u"GuestbookStringCommentMessage", "GuestbookPropertyDefaultCommentMessage"),
                  DesignText(u"GuestbookStringErrorMessage", "GuestbookPropertyDefaultErrorMessage"),
                  DesignText(u"GuestbookStringDeleteCommentQuestion", "GuestbookPropertyDefaultDeleteCommentQuestion"),
                  DesignText(u"GuestbookStringCommentNameDate", "BlogPropertyDefaultCommentNameDate"),
              });
  claFont::Declare(t, QStringLiteral("GuestbookFont"), true, true);
  claFont::Declare(t, QStringLiteral("GuestbookLink"), false, false);
  Add(t, {
                  {u"GuestbookLinkHoverChangeFont", true},
                  {u"GuestbookLinkActiveChangeFont", true},
              });
  DeclareLinkEffects(t, QStringLiteral("GuestbookLink"));
  claFormFields::Declare(t, QStringLiteral("GuestbookField"));
  // The look of the guestbook's button, set before claButton::Declare so that these values count
  // and not the general ones of a button. The hover background is the same grey as the border.
  Add(t, {
                  {u"GuestbookButtonWidth", qint64(230)},
                  {u"GuestbookButtonHeight", qint64(35)},
                  {u"GuestbookButtonPaddingTop", qint64(9)},
                  {u"GuestbookButtonBorderArc", qint64(3)},
                  {u"GuestbookButtonBorderWidth", qint64(1)},
                  {u"GuestbookButtonBorderColor", claColor(0x66, 0x66, 0x66)},
                  {u"GuestbookButtonBackgroundColor", claColor(0xFF, 0xFF, 0xFF)},
                  {u"GuestbookButtonColorEnabled", true},
                  {u"GuestbookButtonColor", kBlack},
                  {u"GuestbookButtonSize", qint64(16)},
                  {u"GuestbookButtonHoverBackgroundColor", claColor(0x66, 0x66, 0x66)},
              });
  claButton::Declare(t, QStringLiteral("GuestbookButton"));
}

// These getters read the store at each call and keep no copy, so a value changed through the store
// is seen at once.
qint64 claPageArea::Id() const { return mDyn->GetInt(u"Id"); }
qint64 claPageArea::Width() const { return mDyn->GetInt(u"Width"); }
qint64 claPageArea::Height() const { return mDyn->GetInt(u"Height"); }
// 0 means the area is bound to no template, which is how GetHasCart reads it.
qint64 claPageArea::TemplateAreaId() const { return mDyn->GetInt(u"TemplateArea"); }
bool claPageArea::IsBlog() const { return mDyn->GetBool(u"Blog"); }
bool claPageArea::IsGuestbook() const { return mDyn->GetBool(u"Guestbook"); }
bool claPageArea::IsMultiSpace() const { return mDyn->GetBool(u"MultiSpace"); }

// Makes the project's font templates the parents of a link style: -1 for the link itself, -2 for
// hover, -3 for active and -4 for visited. The project must not be null, and the casts require
// effects whose three state fonts are claFont objects, as MakeLinkEffects makes them.
void claPageArea::SetLinkParents(claFont& linkFont, claEffects& effects, claProject* project) {
  claFontTemplates& t = project->FontTemplates();
  linkFont.ParentFont = t.GetFont(-1);
  static_cast<claFont*>(effects.HoverFont)->ParentFont = t.GetFont(-2);
  static_cast<claFont*>(effects.ActiveFont)->ParentFont = t.GetFont(-3);
  static_cast<claFont*>(effects.VisitedFont)->ParentFont = t.GetFont(-4);
}

// Moves the area with its store, spaces and existing parts to a project. Blog and guestbook parts
// not made yet are not created for this; they pick up mProject and the link parents when they are
// made.
void claPageArea::SetBase(claProject* project) {
  mProject = project;
  mDyn->SetOwner(project);
  for (const auto& space : Space) space->SetBase(project);
  for (claItemPart* part : std::initializer_list<claItemPart*>{mBackground.get(), mBorder.get(),
                                                               mMultiSpaceLeftButtonEffects.get(),
                                                               mMultiSpaceRightButtonEffects.get(), mCaptcha.get()})
    part->CallSetBase(project);
  // Tests the pointer and not Blog(), which would create the parts.
  if (mBlog) {
    BlogParts& b = *mBlog;
    for (claItemPart* part : std::initializer_list<claItemPart*>{b.padding.get(), b.font.get(), b.teaserFont.get(),
                                                                 b.linkFont.get(), b.linkEffects.get(), b.h1Font.get(),
                                                                 b.h1Effects.get()})
      part->CallSetBase(project);
  }
  // A null project has by now been handed to the store, the spaces and the parts above, but the
  // link parents cannot be set without font templates, so the call ends here with an exception.
  if (!project) throw claNilObjectException(QStringLiteral("An area can only be bound to a project."));
  // Set only once a real project is known. From now on MakeBlog and MakeGuestbook also take the
  // link parents from the project's templates.
  mLinkParentsBound = true;
  if (mBlog) {
    SetLinkParents(*mBlog->linkFont, *mBlog->linkEffects, project);
    SetLinkParents(*mBlog->h1Font, *mBlog->h1Effects, project);
  }
  if (mGuestbook) {
    GuestbookParts& g = *mGuestbook;
    for (claItemPart* part :
         std::initializer_list<claItemPart*>{g.padding.get(), g.font.get(), g.linkFont.get(), g.linkEffects.get()})
      part->CallSetBase(project);
    // Follows the binding of the fonts themselves, as for the blog. The fields and the button have
    // no link parents and are simply bound.
    SetLinkParents(*g.linkFont, *g.linkEffects, project);
    g.fields->CallSetBase(project);
    g.button->CallSetBase(project);
  }
}

// The item list of the shown space, including its empty element 0. A SpacePos that is negative or
// past the end falls back to the first space, so callers get a list as long as Space is not empty.
std::vector<std::unique_ptr<claPageItem>>& claPageArea::Item() {
  const size_t pos = SpacePos >= 0 && size_t(SpacePos) < Space.size() ? size_t(SpacePos) : 0;
  return Space[pos]->Item;
}

// Shows space n and keeps one empty space at the end of the list to be filled next. A negative n
// means the last space, and an n beyond the end wraps to the first. It does not report the changed
// selection, so that is up to the caller.
void claPageArea::SkipToSpace(qint64 n) {
  if (SpacePos >= 0) {
    // Items in the last space call for a new empty one behind it. Otherwise surplus empty spaces
    // are dropped from the end: item counts of 3, 0, 0 become 3, 0. An empty space between filled
    // ones stays, so the later spaces keep their index.
    if (Space.back()->Count() > 0) {
      Space.push_back(std::make_unique<claSpace>(this));
    } else {
      while (Space.size() > 1 && Space[Space.size() - 2]->Count() == 0) Space.pop_back();
    }
  }
  // The selected items belong to the space being left, so the selection is emptied before SpacePos
  // moves.
  DeselectAll();
  // Taken after the list was adjusted. With two spaces last is 1: n = -1 shows space 1, n = 1
  // shows space 1, and n = 2 goes round to space 0.
  const qint64 last = static_cast<qint64>(Space.size()) - 1;
  SpacePos = n < 0 ? last : (n > last ? 0 : n);
}

void claPageArea::SetModified() { mDyn->Assign(u"ModificationDate", claDate{Now()}); }

// Empties the selection down to the placeholder. The editing flag is only cleared here; a caller
// that wants the item to close its editing properly goes through StopEdit first. No view is told,
// so callers follow up with SelectionChanged where needed.
void claPageArea::DeselectAll() {
  if (Selected.size() > 1 && Selected[1]) Selected[1]->claEditorPart::Edit = false;
  while (Selected.size() > 1) Selected.pop_back();
}

// Tells one view at most: the project's canvas editor if it has one, else its item view. Without a
// project there is nobody to tell.
void claPageArea::SelectionChanged() {
  if (!mProject) return;
  if (mProject->Editor)
    mProject->Editor->UpdateSelection(true);
  else if (mProject->ItemView)
    mProject->ItemView->UpdateSelection(true);
}

// The test behind the event handlers below. An item counts as edited only as the first selected
// one with its editing flag set; later entries of Selected are not looked at.
claPageItem* claPageArea::EditedItem() const {
  return Selected.size() > 1 && Selected[1] && Selected[1]->claEditorPart::Edit ? Selected[1] : nullptr;
}

// Starts behind the placeholder, so a null item does not match it.
bool claPageArea::IsSelected(const claPageItem* item) const {
  return std::find(Selected.begin() + 1, Selected.end(), item) != Selected.end();
}

// Ends any mouse gesture by resetting the state that drags and resizes leave behind. The four
// lists of old positions and sizes shrink to one element, keeping the layout in which index 0 is
// unused.
void claPageArea::ClearDragVariables() {
  ActionOldLeft.resize(1);
  ActionOldTop.resize(1);
  ActionOldWidth.resize(1);
  ActionOldHeight.resize(1);
  mGestureStart.clear();
  mGestureHeight.valid = false;
  if (mItemPictures) mItemPictures->SetActive(false);
  ActionDrag = false;
  ActionSelect = false;
  ActionItemEdited = false;
  ActionResizeLeft = ActionResizeTop = ActionResizeRight = ActionResizeBottom = false;
  ActionResizeTopLeft = ActionResizeBottomLeft = ActionResizeTopRight = ActionResizeBottomRight = false;
}

// Hands the first selected item the point and lets it decide whether to go into editing. If it
// refuses, the gesture state and the selection stay as they are.
void claPageArea::StartEdit(int x, int y) {
  if (Selected.size() < 2 || !Selected[1]) return;
  // The dispatcher sets the item's own editing flag when it accepts.
  if (Selected[1]->CallEditActivate(x, y)) {
    // The click that opened the editing may have begun a drag of the item; without this reset that
    // gesture would go on while the item handles the pointer itself.
    ClearDragVariables();
    SelectionChanged();
  }
}

// The selection itself is kept, only its editing ends. Views are told even if nothing was being
// edited.
void claPageArea::StopEdit(int, int) {
  if (Selected.size() > 1 && Selected[1]) {
    claPageItem* item = Selected[1];
    // However the editing ends (Escape included), the item closes it: a form stores its list in
    // one step and frees the undo journal.
    if (item->claEditorPart::Edit) item->CallEditDeactivate(-32000, -32000);
    // Clears the flag after the item has closed its editing, whatever the item did with it, so
    // EditedItem answers none from here on.
    item->claEditorPart::Edit = false;
  }
  SelectionChanged();
}

// A size of 2 means exactly one item besides the placeholder, so a double click with several items
// selected starts nothing. An item without a "Locked" key counts as not locked.
void claPageArea::Event_DoubleClick(int x, int y) {
  if (claPageItem* item = EditedItem()) return item->CallDoubleClick(x, y);
  if (Selected.size() == 2 && Selected[1] && !Selected[1]->Dyn().Lookup(u"Locked", false).ToBoolean())
    StartEdit(x, y);
}

// Like the other drag and wheel handlers, this only relays: with no item in editing the area
// refuses by answering false.
bool claPageArea::Event_DragEnter(const QMimeData* drag, int action) {
  if (claPageItem* item = EditedItem()) return item->CallDragEnter(drag, action);
  return false;
}

void claPageArea::Event_DragExit(const QMimeData* drag, int action) {
  if (claPageItem* item = EditedItem()) item->CallDragExit(drag, action);
}

bool claPageArea::Event_DragOver(int x, int y, const QMimeData* drag, int action) {
  if (claPageItem* item = EditedItem()) return item->CallDragOver(x, y, drag, action);
  return false;
}

void claPageArea::Event_MouseEnter() {
  if (claPageItem* item = EditedItem()) item->CallMouseEnter();
}

void claPageArea::Event_MouseExit() {
  if (claPageItem* item = EditedItem()) item->CallMouseExit();
}

// Without an edited item the pointer serves the alignment guides of the canvas.
void claPageArea::Event_MouseMove(int x, int y) {
  if (claPageItem* item = EditedItem())
    item->CallMouseMove(x, y);
  else
    SearchDragAlignmentGuide(x, y);
}

bool claPageArea::Event_MouseWheel(int x, int y, int deltaX, int deltaY) {
  if (claPageItem* item = EditedItem()) return item->CallMouseWheel(x, y, deltaX, deltaY);
  return false;
}

// With an item in editing, the command means the item's content and its answer is passed back.
// Otherwise the old selection is dropped first, so no item appears twice, and the items of the
// shown space are added from index 1. The area's own handling answers false.
bool claPageArea::Event_MenuEditSelectAll() {
  if (claPageItem* item = EditedItem()) return item->CallMenuEditSelectAll();
  DeselectAll();
  auto& items = Item();
  for (size_t i = 1; i < items.size(); ++i) Selected.push_back(items[i].get());
  SelectionChanged();
  return false;
}

// The views are told here because DeselectAll does not do it.
bool claPageArea::Event_MenuEditDeselectAll() {
  if (claPageItem* item = EditedItem()) return item->CallMenuEditDeselectAll();
  DeselectAll();
  SelectionChanged();
  return false;
}

bool claPageArea::Event_MenuEditPasteAndMatchStyle() {
  if (claPageItem* item = EditedItem()) return item->CallMenuEditPasteAndMatchStyle();
  return false;
}

// An area that is a blog or a guestbook cannot be entered for editing; other areas accept at any
// point.
bool claPageArea::Event_EditActivate(int, int) { return !IsBlog() && !IsGuestbook(); }

// Lists the parts that receive general notifications. Blog and guestbook parts not made yet appear
// as null and are not created by the call, so users of the list have to test each entry. A new
// part also needs the array size raised in the return type.
std::array<claItemPart*, 15> claPageArea::NotifiedParts() const {
  const BlogParts* b = mBlog.get();
  const GuestbookParts* g = mGuestbook.get();
  return {mBackground.get(),
          b ? b->font.get() : nullptr,
          b ? b->h1Font.get() : nullptr,
          b ? b->h1Effects.get() : nullptr,
          b ? b->linkEffects.get() : nullptr,
          b ? b->linkFont.get() : nullptr,
          b ? b->padding.get() : nullptr,
          b ? b->teaserFont.get() : nullptr,
          mBorder.get(),
          g ? g->font.get() : nullptr,
          g ? g->linkFont.get() : nullptr,
          g ? g->linkEffects.get() : nullptr,
          g ? g->padding.get() : nullptr,
          mMultiSpaceLeftButtonEffects.get(),
          mMultiSpaceRightButtonEffects.get()};
}

// The templates beneath first, deepest first. Each area of the chain clears its own buffers only:
// a chain that comes back to an area it passed (a damaged file) would otherwise recurse without end.
void claPageArea::Event_ClearBuffer() {
  const std::vector<claPageArea*> chain = TemplateChain();
  for (auto a = chain.rbegin(); a != chain.rend(); ++a) {
    for (const auto& space : (*a)->Space) space->ClearBuffer();
    for (claItemPart* part : (*a)->NotifiedParts())
      if (part) part->CallClearBuffer();
  }
}

namespace {

// Calls f(item) for every item of every space of `area` in the build's walking order: the spaces
// other than the shown one by ascending index, then the shown space; f answers true to stop.
template <class F>
bool ForEachItemWalking(const claPageArea& area, F f) {
  // With three spaces and space 1 shown, the order is 0, 2, 1. The index of the shown space is
  // limited as in Item(), so an invalid SpacePos makes space 0 the last one walked.
  const size_t count = area.Space.size();
  const size_t shown = area.SpacePos >= 0 && size_t(area.SpacePos) < count ? size_t(area.SpacePos) : 0;
  const auto walk = [&f](const claSpace& space) {
    return claItemWalk::Each(space.Item, [&f](claPageItem& item) { return bool(f(item)); });
  };
  for (size_t s = 0; s < count; ++s)
    if (s != shown && walk(*area.Space[s])) return true;
  // With no spaces shown is 0 as well, so the count has to be tested before the access.
  return count > 0 && walk(*area.Space[shown]);
}

// The shop cart is known by its type name: the cart item class names itself "Cart", as the item
// factory's table spells it, so classes derived from it that keep the name count too. A placeholder
// standing in for a cart record of a type this build cannot show carries the name as well, but
// exports no cart, so it does not make the page one with a cart.
bool IsCart(const claPageItem& item) {
  return item.Type().compare(QLatin1String("Cart"), Qt::CaseInsensitive) == 0 &&
         !dynamic_cast<const claItemNotSupported*>(&item);
}

// Looks at the shown space only and starts at 1, because element 0 of an item list is empty. A
// cart in another space of the area does not count.
bool ShownSpaceHasCart(claPageArea& area) {
  const auto& items = area.Item();
  for (size_t i = 1; i < items.size(); ++i)
    if (IsCart(*items[i])) return true;
  return false;
}

}  // namespace

// Reports the pictures the area refers to: the background's, those of the items in all spaces, the
// two switching buttons' and the guestbook button's. A reference left out here would be missing
// from the count.
void claPageArea::UseMedia(claUsedMedia& used) {
  mBackground->CallUseMedia(&used);
  ForEachItemWalking(*this, [&used](claPageItem& item) {
    item.CallUseMedia(&used);
    // Answering false keeps the walk going, so each item gets its turn.
    return false;
  });
  // The button's main picture is read from the store directly; the effects part then reports its
  // own.
  used.Count(mDyn->GetInt(u"MultiSpaceLeftPictureId"));
  mMultiSpaceLeftButtonEffects->CallUseMedia(&used);
  used.Count(mDyn->GetInt(u"MultiSpaceRightPictureId"));
  mMultiSpaceRightButtonEffects->CallUseMedia(&used);
  // The button's pictures are in the store whether or not its part was made: one made for the
  // count alone goes again.
  if (mGuestbook)
    mGuestbook->button->CallUseMedia(&used);
  else
    claButton(mDyn.get(), QStringLiteral("GuestbookButton"), mProject).CallUseMedia(&used);
}

// An area in cookieFree answers no without its items being asked. A null set means that nothing is
// known in advance, so the items are asked.
bool claPageArea::UseCookies(const QSet<const claPageArea*>* cookieFree) const {
  return !(cookieFree && cookieFree->contains(this)) && UseCookies();
}

// Stops at the first item that says yes. Since the shown space is walked last, its items are asked
// only if no other space needed cookies.
bool claPageArea::UseCookies() const {
  return ForEachItemWalking(*this, [](claPageItem& item) { return item.CallUseCookies(); });
}

// Puts a space before each item's trimmed text and trims the result, so words of neighbouring
// items do not run together. An item without text still adds its space: "a", an empty text and "b"
// give "a", two spaces, "b". The shown space's text comes last.
QString claPageArea::GetSearchIndexContent() {
  QString text;
  ForEachItemWalking(*this, [&text](claPageItem& item) {
    text += QLatin1Char(' ');
    text += item.CallGetSearchIndexContent().trimmed();
    return false;
  });
  return text.trimmed();
}

// True if the shown space of this area, or of a template it is bound to directly or through other
// templates, holds a cart.
bool claPageArea::GetHasCart() {
  // Each template on the chain is asked for its shown space once; a damaged file whose chain comes
  // back to an area already passed ends there instead of asking around the loop for ever.
  std::unordered_set<const claPageArea*> passed{this};
  // The walk stops at an area without a project or template, at an id the project does not know,
  // or at an area met before. For a chain that runs from this area to B, to C and back to B,
  // insert refuses the second B and the loop ends after B and C were asked.
  claPageArea* area = this;
  while (claProject* project = area->Project()) {
    const qint64 id = area->TemplateAreaId();
    claPageArea* next = id != 0 ? project->GetTemplateArea(id) : nullptr;
    if (!next || !passed.insert(next).second) break;
    if (ShownSpaceHasCart(*next)) return true;
    area = next;
  }
  // The area's own items are asked last, once no template has given a yes.
  return ShownSpaceHasCart(*this);
}
