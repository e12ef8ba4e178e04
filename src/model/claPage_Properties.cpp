/*
 * Fills the property panel for a page with sections of rows, most of them tied by key to the
 * page's value store. A selected area takes over the whole job; otherwise the page is treated as
 * an alias, an external menu link or an ordinary page, and the first two end early with a single
 * section. Small lambdas make the rows, and the objects the page owns, such as background, font
 * and cookies, add their own. Many of the keys are the ones the export reads, so the conditions
 * here need to stay in step with it.
 */
#include "Multilingual.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claCookies.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claMetaTags.h"
#include "claPadding.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claProjectPageCommands.h"
#include "claPropertySections.h"
#include "claRedirect.h"
#include "claUndoManager.h"

#include <memory>

namespace {
QString Key(const char* key) { return QString::fromLatin1(key); }
}  // namespace

// The page answers for itself only while no area is selected. Which sections and rows appear
// follows the page's kind and its switches at the moment of the build; the check boxes that
// switch rows hold the project, so a toggle rebuilds the panel.
void claPage::Event_BuildProperties(claPropertySections* content) {
  if (!content) return;
  // Returns even when the selected area can't be found; the panel is then left empty instead of
  // showing the page's values.
  if (SelectedArea >= 1) {
    if (claPageArea* area = SelectedAreaObject()) area->CallBuildProperties(content);
    return;
  }
  content->SetOpen(PropertiesOpen);

  using Kind = claPropertyRow::Kind;
  // The rows hold this pointer without owning the store, so the page has to outlive them.
  claDynamicVariables* d = mDyn.get();
  claProject* project = mProject;
  // Base for nearly all rows. It returns the appended row so that the caller can add what its kind
  // needs, which is done before the next row is appended. Without a key the row gets an empty one;
  // without a base it holds no project.
  auto row = [&](claPropertyRows& s, Kind kind, const char* caption, const char* key = nullptr,
                 claProject* base = nullptr) -> claPropertyRow& {
    claPropertyRow& r = s.Append(claPropertyRow::Bound(kind, d, Key(caption), key ? Key(key) : QString()));
    r.project = base;
    return r;
  };
  auto menuRows = [&](claPropertyRows& s) {
    claPropertyRow& title = row(s, Kind::TextMenuTitle, "PagePropertyMenuTitle", "MenuTitle", project);
    title.checkboxKey = Key("HasMenuTitle");
    // A page given a menu title is one more entry of the menus that list it: they grow in the
    // row's step. A click that recorded nothing grows nothing.
    if (claUndoManager* journal = project ? project->UndoManager() : nullptr) {
      // The count is shared so that the callback can update it between calls, even from a copy.
      // With 7 seen, a click that leaves 7 does nothing; one that makes it 8 grows the listings,
      // and the count is then read again, so that changes made by the growing aren't taken for a
      // new click.
      auto seen = std::make_shared<quint64>(journal->ChangeCount());
      title.changed = [project, seen] {
        claUndoManager* now = project->UndoManager();
        if (!now || now->ChangeCount() == *seen) return;
        claProjectPageCommands::GrowPageListings(*project);
        *seen = now->ChangeCount();
      };
    }
    // A picture belongs to a menu title, so its row appears only once the title is switched on.
    if (d->GetBool(u"HasMenuTitle"))
      row(s, Kind::FileMenuPicture, "PagePropertyMenuPicture", "MenuPicture", project).checkboxKey =
          Key("HasMenuPicture");
  };
  auto check = [&](claPropertyRows& s, const char* caption, const char* key, bool withProject) {
    row(s, Kind::Checkbox, caption, key, withProject ? project : nullptr);
  };
  // A message has no value to edit, so the store that the base gave the row is taken away again.
  auto message = [&](claPropertyRows& s, const char* caption, bool info) {
    claPropertyRow& r = row(s, Kind::Message, caption);
    r.store = nullptr;
    r.info = info;
  };
  // Built without the base: the kind is all this row needs, with no store, caption or key set.
  auto php = [](claPropertyRows& s) {
    claPropertyRow r;
    r.kind = Kind::PhpMessage;
    s.Append(std::move(r));
  };

  // Tested before the external link, so a page with both set is shown as an alias.
  if (!d->GetString(u"Alias").isEmpty()) {
    menuRows(*content->AddSection(Multilingual::GetString(Key("PagePropertyAlias"))));
    return;
  }
  if (d->GetBool(u"IsExternalMenuLink")) {
    claPropertyRows& s = *content->AddSection(Multilingual::GetString(Key("PagePropertyMenuLink")));
    menuRows(s);
    claPropertyRow& link = row(s, Kind::LinkButton, "PagePropertyUseMenuLink", "ExternalMenuLink");
    // The row points at the link object the page owns, in addition to its key; the checkbox key
    // decides whether the link is used.
    link.linkObject = mExternalMenuLink.get();
    link.checkboxKey = Key("UseExternalMenuLink");
    return;
  }

  const bool inTree = IsSitePage();
  // The export writes nothing for such a page, so title, template and layout rows are dropped. The
  // switch itself stays below, or the page could not be turned on again.
  const bool disabled = d->GetBool(u"DisableContent");

  claPropertyRows& p = *content->AddSection(Multilingual::GetString(Key("PagePropertyPage")));
  bool separatorDue = false;
  if (inTree) {
    if (!disabled) row(p, Kind::TextTitle, "PagePropertyTitle", "Title", project);
    menuRows(p);
    // Pages with an id below 2 get no directory row.
    if (d->GetInt(u"Id") >= 2) check(p, "PagePropertyDirectory", "Directory", true);
    if (!disabled) {
      // Set before the tags build their rows, so the project's tags are at hand by then; null when
      // the page has no project.
      mMetaTags->GlobalTags = project ? &project->MetaTags() : nullptr;
      mMetaTags->CallBuildProperties(&p, false);
      row(p, Kind::PageTemplate, "PagePropertyTemplagePage", "TemplatePage", project);
      separatorDue = true;
    }
  }
  // A deleted template leaves its id behind; the page then shows its own layout, and the id goes
  // only when the user chooses. Building writes nothing.
  const bool followsTemplate = project && project->GetTemplatePage(d->GetInt(u"TemplatePage"));
  // A page that follows a template takes its measures, background and fixed rows from there in the
  // export, so its own would have no effect and are not offered. A page outside the tree has no
  // rows above these and so gets no separator.
  if (!followsTemplate && !disabled) {
    if (separatorDue) p.AddSeperator();
    auto layout = [&](Kind kind, const char* caption, const char* key) -> claPropertyRow& {
      claPropertyRow& r = row(p, kind, caption, key);
      r.mqAcessible = true;
      return r;
    };
    layout(Kind::Text, "PagePropertyWidth", "Width").textType = claPropertyRow::TypeInteger;
    layout(Kind::PopupAlignment, "PagePropertyAlignment", "Alignment");
    p.AddSeperator();
    // Caption and key are put together from the side: "Left" gives PagePropertyMarginLeft and
    // MarginLeft. A text search for the full caption won't lead here.
    for (const char* side : {"Left", "Right", "Top", "Bottom"}) {
      const QByteArray caption = QByteArray("PagePropertyMargin") + side;
      const QByteArray key = QByteArray("Margin") + side;
      layout(Kind::Text, caption.constData(), key.constData()).textType = claPropertyRow::TypeInteger;
    }
    p.AddSeperator();
    mBackground->CallBuildProperties(&p, true);
    p.AddSeperator();
    check(p, "PagePropertyFixFirstRow", "FixFirstRow", true);
    check(p, "PagePropertyFixLastRow", "FixLastRow", true);
  }
  if (inTree) {
    check(p, "PagePropertyExcludeFromSearch", "ExcludeFromSearch", false);
    check(p, "PagePropertyDisableContent", "DisableContent", true);
    if (!disabled) check(p, "PagePropertyUseAbsolutePaths", "UseAbsolutePaths", false);
  }

  // Protection, redirect, mobile settings and cookies are for site pages with content; others end
  // with the page section.
  if (disabled || !inTree) return;

  claPropertyRows& w = *content->AddSection(Multilingual::GetString(Key("PagePropertyPasswordProtection")));
  // A page covered by a protected parent gets a message in place of its own switches, so the two
  // can't be set against each other here.
  if (project && project->GetPasswordProtecionParent(this)) {
    message(w, "PagePropertyPasswordProtectionParentMessage", true);
    php(w);
  } else {
    row(w, Kind::CheckboxPagePasswordProtection, "PagePropertyPasswordProtectionPageHasPasswordProtection",
        "HasPasswordProtection", project);
    if (d->GetBool(u"HasPasswordProtection")) {
      // The type decides whether the single password or the list follows it.
      claPropertyRow& type = row(w, Kind::PopupRebuild, "PagePropertyPasswordProtectionProtectionType",
                                 "PasswordProtectionType", project);
      type.entries = {
          claPropertyPopupEntry::Choice(qint64(0), Key("PagePropertyPasswordProtectionProtectionTypeSinglePassword")),
          claPropertyPopupEntry::Choice(qint64(1), Key("PagePropertyPasswordProtectionProtectionTypePasswordList"))};
      // Read once for both choices below: 0 gives the single password, another value the list. The
      // popup offers 0 and 1.
      const qint64 kind = d->GetInt(u"PasswordProtectionType");
      if (kind == 0) {
        row(w, Kind::TextPasswordProtection, "PagePropertyPasswordProtectionPassword", "PasswordProtectionPassword",
            project)
            .textType = claPropertyRow::TypePassword;
      } else {
        claPropertyRow& list = row(w, Kind::ValueListButton, "PagePropertyPasswordProtectionPasswordList",
                                   "PasswordProtectionPasswordList", project);
        list.columns = QStringList{Multilingual::GetString(Key("PagePropertyPasswordProtectionPasswordListUsername")),
                                   Multilingual::GetString(Key("PagePropertyPasswordProtectionPasswordListPassword"))};
        // Titles, kinds and masks go by position: column 0 is the user name, column 1 the
        // password. A new or moved column has to be changed in all three.
        list.columnKinds = {claPropertyRow::ColumnText, claPropertyRow::ColumnText};
        list.maskedColumns = {1};  // the passwords
      }
      message(w, "PagePropertyPasswordProtectionWarning", false);
      php(w);
      w.AddSeperator();
      mPasswordProtectionFont->CallBuildProperties(&w, false);
      row(w, Kind::Color, "PagePropertyPasswordProtectionErrorColor", "PasswordProtectionDisplayErrorColor");
      // Plain text rows for the wording of the password form. A checkbox key makes the text
      // optional, as for the cancel button.
      auto text = [&](const char* caption, const char* key, const char* checkbox = nullptr) {
        claPropertyRow& r = row(w, Kind::Text, caption, key);
        r.textType = claPropertyRow::TypeText;
        if (checkbox) r.checkboxKey = Key(checkbox);
      };
      text("PagePropertyPasswordProtectionCaption", "PasswordProtectionCaption");
      // A single password is entered without a user name, so this placeholder is left out for type
      // 0.
      if (kind == 1) text("PagePropertyPasswordProtectionPlaceholderUsername", "PasswordProtectionPlaceholderUsername");
      text("PagePropertyPasswordProtectionPlaceholderPassword", "PasswordProtectionPlaceholderPassword");
      text("PagePropertyPasswordProtectionOk", "PasswordProtectionOkButton");
      text("PagePropertyPasswordProtectionCancel", "PasswordProtectionCancelButton", "PasswordProtectionHasCancelButton");
      w.AddSeperator();
      mPasswordProtectionBackground->CallBuildProperties(&w, false);
      w.AddSeperator();
      mPasswordProtectionPadding->CallBuildProperties(&w, false);
      w.AddSeperator();
      mPasswordProtectionBorder->CallBuildProperties(&w, false);
    }
  }

  mRedirect->CallBuildProperties(content->AddSection(Multilingual::GetString(Key("PagePropertyRedirect"))), false);

  claPropertyRows& m = *content->AddSection(Multilingual::GetString(Key("PagePropertyMobileSettings")));
  check(m, "PagePropertyMobileHideBrowserControls", "MobileHideBrowserControls", true);
  // The export writes the status bar line only inside the branch for hidden browser controls, so
  // the row depends on the same switch. The message after it is shown either way.
  if (d->GetBool(u"MobileHideBrowserControls"))
    check(m, "PagePropertyMobileBlackStatusBar", "MobileBlackStatusBar", false);
  message(m, "PagePropertyMobileBlackStatusBarMessage", false);
  m.AddSeperator();
  check(m, "PagePropertyMobileDeactiveZoom", "MobileDeactiveZoom", false);

  claPropertyRows& c = *content->AddSection(Multilingual::GetString(Key("PagePropertyCookies")));
  message(c, "PagePropertyCookiesMessage", true);
  check(c, "PagePropertyCookiesCustomSettings", "CookiesUsePageSettings", true);
  // Until the page asks for its own settings, the section ends with the switch and the cookie rows
  // stay away.
  if (d->GetBool(u"CookiesUsePageSettings")) mCookies->CallBuildProperties(&c, false);
}
