// What a selected area shows in the property panel and offers in the palette. Every row edits the
// area's store through the panel's journaled path; rows whose value decides which other rows exist
// hold the project, so a change through them has the canvas rebuild the panel at once.
#include "Multilingual.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claCanvasView.h"
#include "claCreateWebsite.h"
#include "claButton.h"
#include "claCaptcha.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claFont.h"
#include "claFormFields.h"
#include "claPadding.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claPropertiesOpen.h"
#include "claPropertySections.h"
#include "claToolItem.h"
#include "claToolItemText.h"
#include "claTools.h"

#include <QUrl>
#include <algorithm>

namespace {
using Kind = claPropertyRow::Kind;

// Meant for plain ASCII literals: each byte becomes one character, so a UTF-8 sequence in a key
// would turn into several wrong characters and match no stored name.
QString Key(const char* key) { return QString::fromLatin1(key); }

const QString kPictureTypes = QStringLiteral("SVG Image;GIF Image;JPG Image;PNG Image");

// The blog's interface texts: caption key, then property key (the defaults are laid down with the
// area). The caption's name and the property's differ in a few rows, so both are spelled out.
constexpr const char* kBlogInterfaceTexts[][2] = {
    {"BlogPropertyPostedCategoryDate", "BlogStringPostedCategoryDate"},
    {"BlogPropertyPostedDate", "BlogStringPostedDate"},
    {"BlogPropertyCommentNameDate", "BlogStringCommentNameDate"},
    {"BlogPropertyAddEntry", "BlogStringAddEntry"},
    {"BlogPropertyEditEntry", "BlogStringEditEntry"},
    {"BlogPropertyDeleteEntry", "BlogStringDeleteEntry"},
    {"BlogPropertySaveEntry", "BlogStringSaveEntry"},
    {"BlogPropertyAdministratorLogin", "BlogStringAdminLogin"},
    {"BlogPropertyLogout", "BlogStringAdminLogout"},
    {"BlogProperty1Comment", "BlogString1Comment"},
    {"BlogPropertyXComments", "BlogStringComments"},
    {"BlogPropertyButtonComment", "BlogStringButtonComment"},
    {"BlogPropertyButtonAnswer", "BlogStringButtonAnswer"},
    {"BlogPropertyDeleteComment", "BlogStringDeleteComment"},
    {"BlogPropertyLoadMoreEntries", "BlogStringLoadMoreEntries"},
    {"BlogPropertyCommentName", "BlogStringCommentName"},
    {"BlogPropertyCommentEmail", "BlogStringCommentEmail"},
    {"BlogPropertyCommentMessage", "BlogStringCommentMessage"},
    {"BlogPropertyErrorMessage", "BlogStringErrorMessage"},
    {"BlogPropertyDeleteEntryQuestion", "BlogStringDeleteEntryQuestion"},
    {"BlogPropertyDeleteCommentQuestion", "BlogStringDeleteCommentQuestion"},
    {"BlogPropertyLinkAddress", "BlogStringAddLinkAddress"},
    {"BlogPropertyBold", "BlogStringBold"},
    {"BlogPropertyItalic", "BlogStringItalic"},
    {"BlogPropertyUnderline", "BlogStringUnderline"},
    {"BlogPropertyStrike", "BlogStringStrike"},
    {"BlogPropertyLeft", "BlogStringLeft"},
    {"BlogPropertyCenter", "BlogStringCenter"},
    {"BlogPropertyRight", "BlogStringRight"},
    {"BlogPropertyJustify", "BlogStringJustify"},
    {"BlogPropertyUl", "BlogStringUl"},
    {"BlogPropertyOl", "BlogStringOl"},
    {"BlogPropertyImage", "BlogStringImage"},
    {"BlogPropertyLink", "BlogStringLink"},
    {"BlogPropertyPlaceholderBlog", "BlogStringPlaceholderBlog"},
    {"BlogPropertyPlaceholderHeadline", "BlogStringPlaceholderHeadline"},
    {"BlogPropertyPlaceholderTeaser", "BlogStringPlaceholderTeaser"},
    {"BlogPropertyStringInvisible", "BlogStringInvisible"},
    {"BlogPropertyPlaceholderCategory", "BlogStringPlaceholderCategory"},
    {"BlogPropertyPlaceholderDate", "BlogStringPlaceholderDate"},
    {"BlogPropertyDateFormat", "BlogDateFormat"},
};

// Name endings shared by the caption key and the property key of a newsletter text. Changing an
// entry therefore changes which stored property the row edits, not only its label.
constexpr const char* kBlogNewsletterTexts[] = {
    "Recipients",           "ShowRecipients",        "DeleteAddress",           "SendQuestion",
    "DeleteQuestion",       "CancelExplanation1",    "CancelExplanation2",      "CancelExplanationLinkText",
    "NewsletterAlreadyCanceled", "NewsletterSend",   "NewsletterSent",
};

// Caption key, then property key, as in the blog's table. The key can't be derived from the
// caption: the last row stores under a name without the "String" part the others have.
constexpr const char* kGuestbookInterfaceTexts[][2] = {
    {"GuestbookPropertyAdministratorLogin", "GuestbookStringAdminLogin"},
    {"GuestbookPropertyLogout", "GuestbookStringAdminLogout"},
    {"GuestbookPropertyButtonComment", "GuestbookStringButtonComment"},
    {"GuestbookPropertyButtonAnswer", "GuestbookStringButtonAnswer"},
    {"GuestbookPropertyDeleteComment", "GuestbookStringDeleteComment"},
    {"GuestbookPropertyCommentName", "GuestbookStringCommentName"},
    {"GuestbookPropertyCommentEmail", "GuestbookStringCommentEmail"},
    {"GuestbookPropertyCommentMessage", "GuestbookStringCommentMessage"},
    {"GuestbookPropertyErrorMessage", "GuestbookStringErrorMessage"},
    {"GuestbookPropertyDeleteCommentQuestion", "GuestbookStringDeleteCommentQuestion"},
    {"GuestbookPropertyCommentNameDate", "GuestbookStringCommentNameDate"},
    {"GuestbookPropertyDateFormat", "GuestbookDateFormat"},
};

// The area's rows, all on one store; `rebuild` gives the row the project.
class RowMaker {
 public:
  // Takes both pointers without owning them. The maker is a local of each build method, while the
  // rows it appends point at the store itself and so don't depend on the maker's lifetime.
  RowMaker(claDynamicVariables* store, claProject* project) : mStore(store), mProject(project) {}

  // Every stored row made by this class passes through here. A null key leaves the row with an
  // empty property name. The appended row is returned so that the caller can set what only some
  // kinds need, such as entries, checkboxKey or changeSize.
  claPropertyRow& Row(claPropertyRows& rows, Kind kind, const char* caption, const char* key, bool rebuild) {
    claPropertyRow& r = rows.Append(claPropertyRow::Bound(kind, mStore, Key(caption), key ? Key(key) : QString()));
    r.project = rebuild ? mProject : nullptr;
    return r;
  }
  // Text rows never get the project, so editing one doesn't rebuild the panel. A value that other
  // rows depend on must not be offered through this method.
  claPropertyRow& Text(claPropertyRows& rows, const char* caption, const char* key, int type = claPropertyRow::TypeText) {
    claPropertyRow& r = Row(rows, Kind::Text, caption, key, false);
    r.textType = type;
    return r;
  }
  // Pass true for rebuild when a build method tests the same key to choose its rows, as with
  // BlogUseSmtp. With false, the dependent rows would appear or vanish only at the next build.
  claPropertyRow& Check(claPropertyRows& rows, const char* caption, const char* key, bool rebuild) {
    return Row(rows, Kind::Checkbox, caption, key, rebuild);
  }
  // A message row whose text is the caption key's text; a non-empty link gives it the link icon.
  void Message(claPropertyRows& rows, const char* textKey, bool info, const QString& link) {
    // Bound to no store, since the row displays text and has no property to edit.
    claPropertyRow& r = rows.Append(claPropertyRow::Bound(Kind::Message, nullptr, Key(textKey)));
    r.info = info;
    r.link = link;
  }
  // Static, as the row needs neither store nor project. It is filled by hand because it has no
  // caption or key to bind.
  static void Php(claPropertyRows& rows) {
    claPropertyRow r;
    r.kind = Kind::PhpMessage;
    rows.Append(std::move(r));
  }
  static void Heading(claPropertyRows& rows, const char* caption) {
    rows.Append(claPropertyRow::Bound(Kind::Heading, nullptr, Key(caption)));
  }

 private:
  claDynamicVariables* mStore;
  claProject* mProject;
};

// The page of the project's site tree whose area list holds `area`; none for an area template.
claPage* PageOf(const claPageArea& area, const claProject& project) {
  // Finds the page by comparing addresses, so a copy of an area with equal contents doesn't match.
  // Both lists are read from slot 1; slot 0 is not an entry.
  for (size_t i = 1; i < project.Page.size(); ++i) {
    // The loop looks at the page as const. On a match the pointer is fetched again from the
    // project's list, because the caller gets one it may change.
    const claPage* page = project.Page[i].get();
    if (!page) continue;
    for (size_t a = 1; a < page->Area.size(); ++a)
      if (page->Area[a].get() == &area) return project.Page[i].get();
  }
  // Reached when no page in the list holds the area; the address methods turn this null into an
  // empty string.
  return nullptr;
}

}  // namespace

// The address of the exported page that holds the area: the site's address, the folders of the
// page's ancestors that export as folders, then the page's file (left out for an index file when
// the project asks for short paths). Empty without a site address or outside the site tree.
QString claPageArea::ExportedPageAddress() const {
  if (!mProject) return {};
  const QString site = mProject->Dyn().GetString(u"PageUrl");
  // The page is checked here, before the path is asked for, because an empty path has two
  // meanings: no page found, or an index file at the top that short paths leave out. Only the
  // first may empty the whole address.
  if (site.isEmpty() || !PageOf(*this, *mProject)) return {};
  // The site address is requested without its closing slash because the slash is added here. With
  // an empty path the result is the site address plus that one slash.
  return claCreateWebsite::AddressInForm(site, claCreateWebsite::SiteAddressForm::WithoutSlash) + QLatin1Char('/') +
         ExportedPagePath();
}

// Collects the chain of parents, then writes it from the top down. Take a top page, below it
// "About" with sub pages, below that the plain page "Team", with index name "index" and suffix
// "html". "Team" gives "About/Team.html", and "About" itself gives "About/index.html", or "About/"
// with short paths.
QString claPageArea::ExportedPagePath() const {
  if (!mProject) return {};
  claPage* page = PageOf(*this, *mProject);
  if (!page) return {};
  // The page and its ancestors, the page first; a damaged file may link parents in a loop.
  std::vector<const claPage*> chain{page};
  // Climbs until a page has parent 0, the parent can't be found, or the parent is already in the
  // chain. If A names B as parent and B names A, the chain stops at A, B. The size limit is a
  // second bound on the climb.
  for (const claPage* current = page; chain.size() <= mProject->Page.size();) {
    const qint64 parent = current->Dyn().GetInt(u"Parent");
    if (parent == 0) break;
    current = mProject->GetPage(parent);
    // A missing parent ends the chain without an error, so the last page found counts as the
    // topmost one.
    if (!current || std::find(chain.begin(), chain.end(), current) != chain.end()) break;
    chain.push_back(current);
  }
  // A page is exported as a folder if it has sub pages or is marked as a directory. The same test
  // decides both the folder names in the path and whether the page's own file is the index file.
  auto isFolder = [](const claPage* p) { return p->Dyn().GetBool(u"HasSubPages") || p->Dyn().GetBool(u"Directory"); };
  // Percent encoding also covers the slash, so a name such as "A/B" becomes "A%2FB" and can't add
  // a folder level. It must be applied to each part alone; encoding the joined path would destroy
  // its separators.
  auto segment = [](const QString& name) { return QString::fromLatin1(QUrl::toPercentEncoding(name)); };
  QString path;
  // Starts one below the end of the chain, because the topmost page stands for the site's root and
  // adds no folder. With three pages, i takes the values 1 and 0. With one page the loop doesn't
  // run. Index 0 is the page itself, which adds its own folder if it is one.
  for (size_t i = chain.size() - 1; i-- > 0;)
    if (isFolder(chain[i])) path += segment(chain[i]->Dyn().GetString(u"Name")) + QLatin1Char('/');
  const QString index = mProject->GetIndexFileName();
  // A folder page has already put its name into the path, so its file takes the index name
  // instead.
  const QString file = (isFolder(page) ? index : page->Dyn().GetString(u"Name")) + QLatin1Char('.') + page->GetSuffix();
  // The dot is part of the comparison, so "index2.html" isn't mistaken for the index file
  // "index.html". A plain page whose own name equals the index name is shortened as well.
  const bool shortened = mProject->Dyn().GetBool(u"UseShortPaths") && file.startsWith(index + QLatin1Char('.'));
  if (!shortened) path += segment(file);
  return path;
}

// An unknown page address stays empty instead of becoming a bare "?admin=1". The message row that
// receives it then shows no link icon.
QString claPageArea::AdminLoginAddress() const {
  const QString page = ExportedPageAddress();
  return page.isEmpty() ? QString() : page + QStringLiteral("?admin=1");
}

// Chooses between three panels: one selected item, several items, or the area itself. The first
// two return early, so the area's own sections are built only when no item takes the panel.
void claPageArea::Event_BuildProperties(claPropertySections* content) {
  if (!content) return;
  // Slot 0 of the list isn't a selected item, so three slots mean two items. An empty list gives
  // -1, which falls through to the area's sections just as 0 does.
  const qsizetype selected = static_cast<qsizetype>(Selected.size()) - 1;
  // If the only selected slot is null, this test fails and so does the one for two or more, so the
  // panel shows the area.
  if (selected == 1 && Selected[1]) {
    claPageItem* item = Selected[1];
    // An item edited in place fills the panel by itself; otherwise it shows its own sections, with
    // the edit button the area makes for an item that can start editing.
    item->EditStartButton.reset();
    if (item->claEditorPart::Edit) {
      item->CallBuildProperties(content);
      return;
    }
    // The old button was dropped above, so an item that can't be edited now keeps none from an
    // earlier build.
    if (item->CallIsEditable()) {
      auto edit = std::make_shared<claPropertyRow>(
          claPropertyRow::Bound(Kind::ContentPageItemButton, nullptr, Key("ContexualMenuEditContent")));
      edit->buttonCaption = Multilingual::GetString(Key("ButtonEdit"));
      edit->area = this;
      // Stored on the item before its sections are built, since the item's own build is what
      // places the button in the panel.
      item->EditStartButton = std::move(edit);
    }
    item->CallBuildPropertiesSelected(content);
    return;
  }
  if (selected >= 2) {
    // The open state of a multiple selection is not worth remembering: the one section opens.
    content->SetOpen(std::make_shared<claPropertiesOpen>(1));
    claPropertyRows* rows = content->AddSection(
        Multilingual::GetString(Key("AreaPropertyMultipleItemsSelected"), QString::number(selected)));
    claPropertyRow group = claPropertyRow::Bound(Kind::GroupButton, nullptr, Key("GroupPropertyGroup"));
    group.buttonCaption = Multilingual::GetString(Key("GroupPropertyGroupGroup"));
    group.area = this;
    rows->Append(std::move(group));
    return;
  }

  // Here the area's own record of open sections is used, so it carries over from one build to the
  // next, unlike the throwaway record of a multiple selection.
  content->SetOpen(PropertiesOpen);
  BuildAreaSection(*content);
  // A blog ends here, and so does a guestbook on the next line. Neither gets the button for
  // editing contents or the multi-space section.
  if (IsBlog()) return BuildBlogSections(*content);
  if (IsGuestbook()) return BuildGuestbookSections(*content);
  // The button needs an editor with an open page and an area not already in edit mode. The checks
  // run from left to right, so no null pointer is followed.
  if (mProject && mProject->Editor && mProject->Editor->Page() && !Edit) {
    claPropertyRows* rows = content->AddSection(Multilingual::GetString(Key("AreaPropertyContent")));
    claPropertyRow edit = claPropertyRow::Bound(Kind::ContentPageAreaButton, nullptr, Key("ContexualMenuEditContent"));
    edit.buttonCaption = Multilingual::GetString(Key("ButtonEdit"));
    edit.page = mProject->Editor->Page();
    rows->Append(std::move(edit));
  }
  // Tested apart from the edit button, so a multi-space area keeps this section while it is being
  // edited.
  if (IsMultiSpace()) BuildMultiSpaceSection(*content);
}

void claPageArea::BuildAreaSection(claPropertySections& content) {
  claDynamicVariables* d = mDyn.get();
  RowMaker make(d, mProject);
  claPropertyRows& s = *content.AddSection(Multilingual::GetString(Key("AreaPropertyPageArea")));
  const bool onPage = mProject && mProject->Editor && mProject->Editor->Page() && !Edit;
  // Added before the template check below, so an area that follows a template still has an
  // identifier of its own to edit.
  if (onPage) make.Text(s, "ItemPropertyIdentifer", "HtmlId");

  // The menu is the row's: it offers only templates that keep the template chains free of loops.
  make.Row(s, Kind::AreaTemplate, "AreaPropertyAreaTemplate", "TemplateArea", true);
  // Size, margins, background and border come from the template while the area follows one.
  if (GetTemplateArea() != this) return;

  s.AddSeperator();
  make.Text(s, "AreaPropertyWidth", "Width", claPropertyRow::TypeInteger);
  make.Text(s, "AreaPropertyHeight", "Height", claPropertyRow::TypeInteger);
  s.AddSeperator();
  // Each margin row is flagged as changing the size. Left and right use the width kind, top and
  // bottom the height kind; mixing them up would tie a margin to the wrong dimension.
  auto margin = [&](Kind kind, const char* caption, const char* key) {
    claPropertyRow& r = make.Row(s, kind, caption, key, false);
    r.changeSize = true;
  };
  margin(Kind::TextWidthReduce, "AreaPropertyMarginLeft", "MarginLeft");
  margin(Kind::TextWidthReduce, "AreaPropertyMarginRight", "MarginRight");
  margin(Kind::TextHeightReduce, "AreaPropertyMarginTop", "MarginTop");
  margin(Kind::TextHeightReduce, "AreaPropertyMarginBottom", "MarginBottom");
  s.AddSeperator();
  // The background adds its rows to this same section instead of opening one, which is why the
  // separators around it are placed here.
  mBackground->CallBuildProperties(&s, false);
  // An area's background always allows a video.
  if (d->GetBool(u"HasBackgroundImage") || d->GetBool(u"BackgroundHasVideo")) s.AddSeperator();
  make.Check(s, "AreaPropertyStretchBackgroundToBorder", "StretchBackgroundToBorder", true);
  s.AddSeperator();
  mBorder->CallBuildProperties(&s, false);
}

void claPageArea::BuildMultiSpaceSection(claPropertySections& content) {
  claDynamicVariables* d = mDyn.get();
  RowMaker make(d, mProject);
  claPropertyRows& s = *content.AddSection(Multilingual::GetString(Key("MultiSpacePropertyMultiSpace")));
  // The row is kept by reference and its choices are filled in before another row is appended.
  claPropertyRow& type = make.Row(s, Kind::PopupRebuild, "MultiSpacePropertyAnimationType", "MultiSpaceAnimationType", true);
  // The number is both the stored value and the end of the caption key: 3 is labelled by
  // "MultiSpacePropertyAnimationType3". A further type needs a matching text as well as a higher
  // limit.
  for (qint64 v = 0; v <= 4; ++v)
    type.entries.push_back(
        claPropertyPopupEntry::Choice(v, QStringLiteral("MultiSpacePropertyAnimationType%1").arg(v)));
  make.Check(s, "MultiSpacePropertyHasControls", "MultiSpaceHasControls", true);
  // One row holds both the picture and the checkbox that switches it on. That flag also decides
  // whether the button's effect rows follow, so the row asks for a rebuild.
  auto picture = [&](const char* caption, const char* key, const char* flag) {
    claPropertyRow& r = make.Row(s, Kind::File, caption, key, true);
    // Without a project there is no media list to choose from, and the row gets null.
    r.media = mProject ? &mProject->Media() : nullptr;
    r.fileTypes = kPictureTypes;
    r.checkboxKey = Key(flag);
  };
  // Turning the controls off only hides these rows. The pictures and flags stay in the store and
  // are there again when the controls return.
  if (d->GetBool(u"MultiSpaceHasControls")) {
    make.Check(s, "MultiSpacePropertyHideControls", "MultiSpaceHideControls", false);
    picture("MultiSpacePropertyCustomButtonPictureLeft", "MultiSpaceLeftPictureId", "MultiSpaceHasLeftPicture");
    if (d->GetBool(u"MultiSpaceHasLeftPicture")) {
      mMultiSpaceLeftButtonEffects->CallBuildProperties(&s, false);
      s.AddSeperator();
    }
    picture("MultiSpacePropertyCustomButtonPictureRight", "MultiSpaceRightPictureId", "MultiSpaceHasRightPicture");
    if (d->GetBool(u"MultiSpaceHasRightPicture")) mMultiSpaceRightButtonEffects->CallBuildProperties(&s, false);
  }
  // The checkbox shares the row with the speed. Nothing else in the section depends on it, so no
  // rebuild is asked for.
  make.Text(s, "MultiSpacePropertyDiashowSpeed", "MultiSpaceDiashowSpeed", claPropertyRow::TypeInteger).checkboxKey =
      Key("MultiSpaceHasDiashow");
  make.Check(s, "MultiSpacePropertyShowPages", "MultiSpaceShowPages", true);
  if (d->GetBool(u"MultiSpaceShowPages"))
    make.Row(s, Kind::SliderColor, "MultiSpacePropertyPagesColor", "MultiSpacePagesColor", false);
}

void claPageArea::BuildBlogSections(claPropertySections& content) {
  claDynamicVariables* d = mDyn.get();
  RowMaker make(d, mProject);
  // Both flags are read once at the start because several sections depend on them, and the
  // sections of one build have to agree. Their rows rebuild the panel, so a change is picked up by
  // a new run of this method.
  const bool functions = d->GetBool(u"BlogHasBlogFunctionality");
  const bool newsletter = d->GetBool(u"BlogHasNewsletter");

  claPropertyRows& s = *content.AddSection(Multilingual::GetString(Key("BlogPropertyBlog")));
  BlogPadding().CallBuildProperties(&s, false);
  s.AddSeperator();
  make.Text(s, "BlogPropertyName", "BlogBlogName");
  make.Text(s, "BlogPropertyDescription", "BlogBlogDescription");
  // The name becomes the server's data files: an entry that cleans to nothing is refused.
  make.Text(s, "BlogPropertyDataSource", "BlogDataSource", claPropertyRow::TypeIdentifier).keepWhenEmpty = true;
  make.Text(s, "BlogPropertyBlogCategory", "BlogCategory").checkboxKey = Key("BlogHasCategory");
  make.Text(s, "BlogPropertyShowEntries", "BlogShowEntries", claPropertyRow::TypeInteger);
  make.Text(s, "BlogPropertyShowEntriesXml", "BlogShowEntriesXml", claPropertyRow::TypeInteger);
  make.Text(s, "BlogPropertyPictureMaxWidth", "BlogPicMaxWidth", claPropertyRow::TypeInteger);
  make.Text(s, "BlogPropertyPictureMaxHeight", "BlogPicMaxHeight", claPropertyRow::TypeInteger);
  // Rebuilds because hiding the login button brings up the message below, which gives the owner
  // the login address instead.
  make.Check(s, "BlogPropertyShowAdminLoginButton", "BlogShowAdminLogin", true);
  if (!d->GetBool(u"BlogShowAdminLogin"))
    make.Message(s, "BlogPropertyShowAdminLoginButtonExplanation", true, AdminLoginAddress());
  make.Check(s, "BlogPropertyHasFeed", "BlogHasRssFeed", true);
  // The teaser choice is offered only while the feed is off, so the feed row above has to rebuild.
  // The stored teaser value isn't touched here.
  if (!d->GetBool(u"BlogHasRssFeed")) make.Check(s, "BlogPropertyHasTeaser", "BlogHasTeaser", true);
  make.Check(s, "BlogPropertyBlogFunctionalitry", "BlogHasBlogFunctionality", true);
  if (functions) {
    make.Check(s, "BlogPropertyHasComments", "BlogHasComments", true);
    // The reply option and the captcha rows belong to comments, so they need both the blog
    // functions and comments switched on.
    if (d->GetBool(u"BlogHasComments")) {
      make.Check(s, "BlogPropertyHasCommentsReply", "BlogHasCommentsReply", false);
      s.AddSeperator();
      mCaptcha->CallBuildProperties(&s, false);
      s.AddSeperator();
    }
  }
  make.Check(s, "BlogPropertyHasNewsletter", "BlogHasNewsletter", true);
  if (newsletter) {
    make.Text(s, "BlogPropertyNewsletterSenderAddress", "BlogNewsletterSenderAddress");
    make.Text(s, "BlogPropertyNewsletterSubject", "BlogNewsletterSubject");
    make.Check(s, "BlogPropertyUseSmtp", "BlogUseSmtp", true);
    if (d->GetBool(u"BlogUseSmtp")) {
      make.Text(s, "BlogPropertySmtpServer", "BlogSmtpServer");
      make.Text(s, "BlogPropertySmtpUser", "BlogSmtpUser");
      make.Text(s, "BlogPropertySmtpPassword", "BlogSmtpPassword", claPropertyRow::TypePassword);
      // The script on the server sends the mail, so the login travels with the site: say so.
      make.Message(s, "BlogPropertySmtpPasswordExplanation", true, QString());
    }
  }
  // Added whatever the options are, and last, so it closes the section under the optional mail
  // rows.
  RowMaker::Php(s);

  claPropertyRows& ui = *content.AddSection(Multilingual::GetString(Key("BlogPropertyUserInterface")));
  BlogFont().CallBuildProperties(&ui, false);
  // The headline font appears in one place per build: here without the blog functions, or in the
  // headline section at the end with them.
  if (!functions) {
    // The description outlives the build: the headline section captions the font with it later.
    BlogH1Font().PropertyDescription = Multilingual::GetString(Key("BlogPropertyH1Font"));
    BlogH1Font().CallBuildProperties(&ui, false);
  }
  // Set before the font builds its rows, so that the caption is there when they are made.
  BlogTeaserFont().PropertyDescription = Multilingual::GetString(Key("BlogPropertyTeaserFont"));
  BlogTeaserFont().CallBuildProperties(&ui, false);
  RowMaker::Heading(ui, "BlogPropertyUserInterfaceStrings");
  for (const auto& text : kBlogInterfaceTexts) make.Text(ui, text[0], text[1]);
  if (newsletter) {
    ui.AddSeperator();
    for (const char* name : kBlogNewsletterTexts) {
      // Both names are put together from one ending: "SendQuestion" gives the caption key
      // "BlogPropertyNewsletterStringSendQuestion" and the property key
      // "BlogNewsletterStringSendQuestion".
      const QByteArray caption = QByteArray("BlogPropertyNewsletterString") + name;
      const QByteArray key = QByteArray("BlogNewsletterString") + name;
      claPropertyRow& r = ui.Append(claPropertyRow::Bound(Kind::Text, d, QString::fromLatin1(caption), QString::fromLatin1(key)));
      r.textType = claPropertyRow::TypeText;
    }
  }

  claPropertyRows& link = *content.AddSection(Multilingual::GetString(Key("BlogPropertyLinkStyle")));
  BlogLinkFont().CallBuildProperties(&link, false);
  BlogLinkEffects().CallBuildProperties(&link, false);

  // The headline link style applies only with the blog functions, so without them the link section
  // is the last one.
  if (!functions) return;
  claPropertyRows& headline = *content.AddSection(Multilingual::GetString(Key("BlogPropertyHeadlineLinkstyle")));
  BlogH1Font().CallBuildProperties(&headline, false);
  BlogH1Effects().CallBuildProperties(&headline, false);
}

// Follows the order of the blog's panel, but its sections are fixed: the only row that comes and
// goes is the message about the login address.
void claPageArea::BuildGuestbookSections(claPropertySections& content) {
  claDynamicVariables* d = mDyn.get();
  RowMaker make(d, mProject);

  claPropertyRows& s = *content.AddSection(Multilingual::GetString(Key("GuestbookPropertyGuestbook")));
  GuestbookPadding().CallBuildProperties(&s, false);
  s.AddSeperator();
  make.Text(s, "GuestbookPropertyDataSource", "GuestbookDataSource", claPropertyRow::TypeIdentifier).keepWhenEmpty =
      true;
  make.Check(s, "GuestbookPropertyShowAdminLoginButton", "GuestbookShowAdminLogin", true);
  if (!d->GetBool(u"GuestbookShowAdminLogin"))
    make.Message(s, "GuestbookPropertyShowAdminLoginButtonExplanation", true, AdminLoginAddress());
  // No row here depends on the reply option, so changing it needs no rebuild.
  make.Check(s, "GuestbookPropertyHasCommentsReply", "GuestbookHasCommentsReply", false);
  s.AddSeperator();
  // Shown unconditionally, whereas the blog shows the captcha only with comments on.
  mCaptcha->CallBuildProperties(&s, false);
  RowMaker::Php(s);

  // The form look sections: the fields, then the send button.
  GuestbookFields().CallBuildProperties(content.AddSection(Multilingual::GetString(Key("GuestbookPropertyFields"))),
                                        false);
  GuestbookButton().CallBuildProperties(content.AddSection(Multilingual::GetString(Key("GuestbookPropertyButton"))),
                                        false);

  claPropertyRows& ui = *content.AddSection(Multilingual::GetString(Key("GuestbookPropertyUserInterface")));
  GuestbookFont().CallBuildProperties(&ui, false);
  RowMaker::Heading(ui, "GuestbookPropertyUserInterfaceStrings");
  // Each pair becomes a plain text row, so a further interface text needs only a new line in the
  // table.
  for (const auto& text : kGuestbookInterfaceTexts) make.Text(ui, text[0], text[1]);

  claPropertyRows& link = *content.AddSection(Multilingual::GetString(Key("GuestbookPropertyLinkStyle")));
  GuestbookLinkFont().CallBuildProperties(&link, false);
  GuestbookLinkEffects().CallBuildProperties(&link, false);
}

// With no item being edited, the palette gets the area's own tools: the text tool first, then the
// rest in the order AreaTools lists them.
void claPageArea::Event_BuildTools(claTools* tools) {
  if (!tools) return;
  // While an item is edited in place, the palette offers what that item offers. Only the first
  // selected item is asked.
  if (claPageItem* item = EditedItem()) return item->CallBuildTools(tools);
  tools->AddTool(std::make_unique<claToolItemText>());
  // Each tool is moved into the palette, which leaves null pointers behind in the list. AreaTools
  // therefore has to deliver a freshly made list on every call.
  for (std::unique_ptr<claTool>& tool : claToolItem::AreaTools()) tools->AddTool(std::move(tool));
}
