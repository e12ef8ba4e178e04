#include "Multilingual.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claCookies.h"
#include "claDynamicVariables.h"
#include "claCanvasView.h"
#include "claFont.h"
#include "claMetaTags.h"
#include "claPadding.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claProperties.h"
#include "claPropertyEditButtonLink.h"
#include "claPropertyEditButtonValueList.h"
#include "claPropertyEditCheckbox.h"
#include "claPropertyEditCheckboxPagePasswordProtection.h"
#include "claPropertyEditColor.h"
#include "claPropertyEditFileMenuPicture.h"
#include "claPropertyEditPageTemplate.h"
#include "claPropertyEditPopup.h"
#include "claPropertyEditPopupAlignment.h"
#include "claPropertyEditSection.h"
#include "claPropertyEditText.h"
#include "claPropertyEditTextMenuTitle.h"
#include "claPropertyEditTextPasswordProtection.h"
#include "claPropertyEditTextTitle.h"
#include "claPropertyMessage.h"
#include "claRedirect.h"

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }
QString Key(const char* key) { return QString::fromLatin1(key); }

// The protection type decides whether the single password or the list follows it; rebuilding at
// once keeps the section from showing the row of the other type until the next rebuild.
class ProtectionTypePopup : public claPropertyEditPopup {
 public:
  using claPropertyEditPopup::claPropertyEditPopup;

 protected:
  bool PopupAction(const claValue&) override {
    if (Base() && Base()->Editor) Base()->Editor->UpdateSelection(true);
    return false;
  }
};
}  // namespace

// The page answers for itself only while no area is selected. Which sections and rows appear
// follows the page's kind and its switches at the moment of the build; the check boxes that
// switch rows hold the project, so a toggle rebuilds the panel.
void claPage::Event_BuildProperties(claProperties* content) {
  if (!content) return;
  if (SelectedArea >= 1) {
    if (claPageArea* area = SelectedAreaObject()) area->CallBuildProperties(content);
    return;
  }
  content->SetOpen(PropertiesOpen);

  claDynamicVariables* d = mDyn.get();
  claProject* project = mProject;
  auto menuRows = [&](claPropertyEditSection& s) {
    s.Append(std::make_unique<claPropertyEditTextMenuTitle>(d, project));
    if (d->GetBool(u"HasMenuTitle")) s.Append(std::make_unique<claPropertyEditFileMenuPicture>(d, project));
  };
  auto check = [&](claPropertyEditSection& s, const char* caption, const char* key, bool withProject) {
    s.Append(std::make_unique<claPropertyEditCheckbox>(d, Text(caption), Key(key), withProject ? project : nullptr,
                                                       false));
  };

  if (!d->GetString(u"Alias").isEmpty()) {
    auto* s = content->AddSection(Text("PagePropertyAlias"));
    menuRows(*s);
    return;
  }
  if (d->GetBool(u"IsExternalMenuLink")) {
    auto* s = content->AddSection(Text("PagePropertyMenuLink"));
    menuRows(*s);
    s->Append(std::make_unique<claPropertyEditButtonLink>(d, Text("PagePropertyUseMenuLink"), Key("ExternalMenuLink"),
                                                          mExternalMenuLink.get(), QString(), nullptr,
                                                          Key("UseExternalMenuLink")));
    return;
  }

  const bool inTree = IsSitePage();
  const bool disabled = d->GetBool(u"DisableContent");

  auto page = std::make_unique<claPropertyEditSection>(Text("PagePropertyPage"));
  claPropertyEditSection& p = *page;
  bool separatorDue = false;
  if (inTree) {
    if (!disabled)
      p.Append(std::make_unique<claPropertyEditTextTitle>(d, Text("PagePropertyTitle"), Key("Title"),
                                                          claPropertyEditText::TypeText, project, QString(), false));
    menuRows(p);
    if (d->GetInt(u"Id") >= 2) check(p, "PagePropertyDirectory", "Directory", true);
    if (!disabled) {
      mMetaTags->GlobalTags = project ? &project->MetaTags() : nullptr;
      mMetaTags->CallBuildProperties(&p, false);
      // Built before the layout test below: it sets an id that names no template back to 0.
      p.Append(std::make_unique<claPropertyEditPageTemplate>(d, Text("PagePropertyTemplagePage"), Key("TemplatePage"),
                                                             project, false, QString()));
      separatorDue = true;
    }
  }
  if (d->GetInt(u"TemplatePage") == 0 && !disabled) {
    if (separatorDue) p.AddSeperator();
    p.Append(std::make_unique<claPropertyEditText>(d, Text("PagePropertyWidth"), Key("Width"),
                                                   claPropertyEditText::TypeInteger, nullptr, QString(), true));
    p.Append(std::make_unique<claPropertyEditPopupAlignment>(d, Text("PagePropertyAlignment"), Key("Alignment"),
                                                             nullptr, QString(), true));
    p.AddSeperator();
    for (const char* side : {"Left", "Right", "Top", "Bottom"}) {
      const QByteArray caption = QByteArray("PagePropertyMargin") + side;
      const QByteArray key = QByteArray("Margin") + side;
      p.Append(std::make_unique<claPropertyEditText>(d, Text(caption.constData()), Key(key.constData()),
                                                     claPropertyEditText::TypeInteger, nullptr, QString(), true));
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
  content->AddSection(std::move(page));

  if (disabled || !inTree) return;

  auto* w = content->AddSection(Text("PagePropertyPasswordProtection"));
  if (project && project->GetPasswordProtecionParent(this)) {
    w->Append(std::make_unique<claPropertyMessage>(Text("PagePropertyPasswordProtectionParentMessage"), true,
                                                   QString()));
    w->Append(std::make_unique<claPropertyMessagePHP>());
  } else {
    w->Append(std::make_unique<claPropertyEditCheckboxPagePasswordProtection>(
        d, Text("PagePropertyPasswordProtectionPageHasPasswordProtection"), Key("HasPasswordProtection"), project,
        false));
    if (d->GetBool(u"HasPasswordProtection")) {
      auto type = std::make_unique<ProtectionTypePopup>(d, Text("PagePropertyPasswordProtectionProtectionType"),
                                                        Key("PasswordProtectionType"), project, QString(), false);
      type->AddRow(qint64(0), Text("PagePropertyPasswordProtectionProtectionTypeSinglePassword"));
      type->AddRow(qint64(1), Text("PagePropertyPasswordProtectionProtectionTypePasswordList"));
      w->Append(std::move(type));
      const qint64 kind = d->GetInt(u"PasswordProtectionType");
      if (kind == 0) {
        w->Append(std::make_unique<claPropertyEditTextPasswordProtection>(
            d, Text("PagePropertyPasswordProtectionPassword"), Key("PasswordProtectionPassword"),
            claPropertyEditText::TypePassword, project, QString(), false));
      } else {
        auto list = std::make_unique<claPropertyEditButtonValueList>(
            d, Text("PagePropertyPasswordProtectionPasswordList"), Key("PasswordProtectionPasswordList"),
            QStringList{Text("PagePropertyPasswordProtectionPasswordListUsername"),
                        Text("PagePropertyPasswordProtectionPasswordListPassword")},
            QVector<qint64>{0, 0}, project, QString());
        list->SetMaskedColumns({1});  // the passwords
        w->Append(std::move(list));
      }
      w->Append(std::make_unique<claPropertyMessage>(Text("PagePropertyPasswordProtectionWarning"), false, QString()));
      w->Append(std::make_unique<claPropertyMessagePHP>());
      w->AddSeperator();
      mPasswordProtectionFont->CallBuildProperties(w, false);
      w->Append(std::make_unique<claPropertyEditColor>(d, Text("PagePropertyPasswordProtectionErrorColor"),
                                                       Key("PasswordProtectionDisplayErrorColor"), nullptr, QString(),
                                                       false));
      auto text = [&](const char* caption, const char* key, const QString& checkbox = QString()) {
        w->Append(std::make_unique<claPropertyEditText>(d, Text(caption), Key(key), claPropertyEditText::TypeText,
                                                        nullptr, checkbox, false));
      };
      text("PagePropertyPasswordProtectionCaption", "PasswordProtectionCaption");
      if (kind == 1) text("PagePropertyPasswordProtectionPlaceholderUsername", "PasswordProtectionPlaceholderUsername");
      text("PagePropertyPasswordProtectionPlaceholderPassword", "PasswordProtectionPlaceholderPassword");
      text("PagePropertyPasswordProtectionOk", "PasswordProtectionOkButton");
      text("PagePropertyPasswordProtectionCancel", "PasswordProtectionCancelButton",
           Key("PasswordProtectionHasCancelButton"));
      w->AddSeperator();
      mPasswordProtectionBackground->CallBuildProperties(w, false);
      w->AddSeperator();
      mPasswordProtectionPadding->CallBuildProperties(w, false);
      w->AddSeperator();
      mPasswordProtectionBorder->CallBuildProperties(w, false);
    }
  }

  auto* r = content->AddSection(Text("PagePropertyRedirect"));
  mRedirect->CallBuildProperties(r, false);

  auto* m = content->AddSection(Text("PagePropertyMobileSettings"));
  check(*m, "PagePropertyMobileHideBrowserControls", "MobileHideBrowserControls", true);
  if (d->GetBool(u"MobileHideBrowserControls"))
    check(*m, "PagePropertyMobileBlackStatusBar", "MobileBlackStatusBar", false);
  m->Append(std::make_unique<claPropertyMessage>(Text("PagePropertyMobileBlackStatusBarMessage"), false, QString()));
  m->AddSeperator();
  check(*m, "PagePropertyMobileDeactiveZoom", "MobileDeactiveZoom", false);

  auto* c = content->AddSection(Text("PagePropertyCookies"));
  c->Append(std::make_unique<claPropertyMessage>(Text("PagePropertyCookiesMessage"), true, QString()));
  check(*c, "PagePropertyCookiesCustomSettings", "CookiesUsePageSettings", true);
  if (d->GetBool(u"CookiesUsePageSettings")) mCookies->CallBuildProperties(c, false);
}
