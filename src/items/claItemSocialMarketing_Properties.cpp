// The social sharing item's property panel, described as rows.
#include "claItemSocialMarketing.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claProject.h"
#include "claPropertySections.h"

namespace {
using RowKind = claPropertyRow::Kind;
}  // namespace

// Collects the rows in a local list and moves them into one section at the end. Which rows exist
// is read from the item's values at the moment of the call (SocialType, HasBackend, Flattr), so a
// change of one of these shows only once the panel is built again.
void claItemSocialMarketing::Event_BuildPropertiesSelected(claPropertySections* properties) {
  if (!properties) return;
  claDynamicVariables* d = &Dyn();
  claProject* project = Base();
  // Appends a row bound to the item's variables and returns it, so that the caller can set further
  // fields on it. Without a key the row is bound to a null name.
  auto row = [d](claPropertyRows& rows, RowKind kind, const char* captionKey, const char* key = nullptr) -> claPropertyRow& {
    return rows.Append(
        claPropertyRow::Bound(kind, d, QString::fromLatin1(captionKey), key ? QString::fromLatin1(key) : QString()));
  };
  claPropertyRows rows;
  // The mode decides which rows exist: choosing one rebuilds the panel.
  claPropertyRow& type = row(rows, RowKind::PopupRebuild, "SocialMarketingPropertyType", "SocialType");
  type.project = project;
  // The stored numbers are what drawing and export test: 0 is sharing, anything else is following.
  type.entries.push_back(claPropertyPopupEntry::Choice(qint64(0), QStringLiteral("SocialMarketingPropertyTypeShare")));
  type.entries.push_back(claPropertyPopupEntry::Choice(qint64(1), QStringLiteral("SocialMarketingPropertyTypeFollow")));
  claPropertyRow& theme = row(rows, RowKind::Popup, "SocialMarketingPropertyTheme", "Theme");
  // The values pick the pictures as well: 1 the grey strip, 2 the white one, any other the
  // standard one.
  for (const auto& [value, captionKey] : {std::pair{0, "SocialMarketingPropertyThemeStandard"},
                                          std::pair{1, "SocialMarketingPropertyThemeGrey"},
                                          std::pair{2, "SocialMarketingPropertyThemeWhite"}})
    theme.entries.push_back(claPropertyPopupEntry::Choice(qint64(value), QString::fromLatin1(captionKey)));
  rows.AddSeperator();
  if (d->GetInt(u"SocialType") == 0) {
    row(rows, RowKind::Checkbox, "SocialMarketingPropertyShareHasBackend", "HasBackend").project = project;
    if (d->GetBool(u"HasBackend")) {
      rows.Append(claPropertyRow::Bound(RowKind::PhpMessage, nullptr, QStringLiteral("PhpMessage")));
      row(rows, RowKind::Text, "SocialMarketingPropertyShareBackendFacebookAppId", "BackendFacebookAppId");
      row(rows, RowKind::Text, "SocialMarketingPropertyShareBackendFacebookSecret", "BackendFacebookSecret").textType =
          claPropertyRow::TypePassword;
      // The helper binds every row to the item's variables; this one only shows text and has no
      // key, so its store is taken away again.
      row(rows, RowKind::Message, "SocialMarketingPropertyShareBackendExplanation").store = nullptr;
    }
    rows.AddSeperator();
    // Matched to ShareServices() by position, so both must keep the same order and an offered
    // service needs an entry here. Index 2, for example, gives the caption key
    // SocialMarketingPropertyShareLinkedIn, while the switch's own key comes from the service.
    static const char* const kCaptions[] = {
        "Facebook", "Twitter", "LinkedIn", "GooglePlus", "Pinterest", "Xing", "Tumblr", "Flattr",
        "Diaspora", "Reddit", "StumbleUpon", "WhatsApp", "Threema", "Weibo", "TencentWeibo", "Qzone",
        "Telegram", "Vk", "Flipboard", "AddThis", "Mail", "Print", "Info"};
    const auto& services = ShareServices();
    for (size_t i = 0; i < services.size(); ++i) {
      // A network that closed gets no row: its button would not appear.
      if (!services[i].offered) continue;
      const QString caption = QStringLiteral("SocialMarketingPropertyShare") + QLatin1String(kCaptions[i]);
      claPropertyRow& box = rows.Append(claPropertyRow::Bound(RowKind::Checkbox, d, caption, QString::fromUtf16(services[i].key)));
      // Found by its word, as in the export, which writes these two values as attributes of the
      // share element.
      if (QLatin1String(services[i].word) == u"flattr") {
        box.project = project;
        if (d->GetBool(u"Flattr")) {
          row(rows, RowKind::Text, "SocialMarketingPropertyShareFlattrUsername", "FlattrUser");
          row(rows, RowKind::Text, "SocialMarketingPropertyShareFlattrCategory", "FlattrCategory");
        }
      }
    }
  } else {
    // Parallel to FollowNetworks() by position, under the same rule as the share captions.
    static const char* const kCaptions[] = {"Facebook", "Twitter", "YouTube", "LinkedInPersonal", "LinkedInCompany",
                                            "Google", "Flickr", "Vimeo", "Pinterest", "Instagram", "Forsquare",
                                            "SnapChat"};
    const auto& networks = FollowNetworks();
    for (size_t i = 0; i < networks.size(); ++i) {
      if (!networks[i].offered) continue;
      claPropertyRow& id = rows.Append(claPropertyRow::Bound(
          RowKind::TextFollow, d, QStringLiteral("SocialMarketingPropertyFollow") + QLatin1String(kCaptions[i]),
          QString::fromUtf16(networks[i].idKey)));
      // One row edits two values: the text is the profile id that the export puts into the link,
      // the checkbox the switch that shows the button on the canvas.
      id.checkboxKey = QString::fromUtf16(networks[i].key);
    }
  }
  *properties->AddSection(Multilingual::GetString(QStringLiteral("SocialMarketingPropertySocialMarketing"))) =
      std::move(rows);
}
