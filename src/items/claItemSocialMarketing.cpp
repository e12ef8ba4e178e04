// The social sharing item's settings, service catalogue, copies and the backend script's text.
#include "claItemSocialMarketing.h"
#include "claPropertyTable.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claProject.h"

#include <QUrl>

namespace {
// Registered in this order; ids and Flattr texts are design values (a design starts without the
// owner's accounts), the backend's credentials design-critical (a design file holds them empty).
void DeclareSocial(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  t.Add(u"SocialType", qint64(0));
  t.Add(u"Theme", qint64(0));
  t.Add(u"HasBackend", false);
  // The last argument is what sets the credentials apart: true here marks them design-critical,
  // while the profile ids and Flattr texts below pass false.
  t.AddDesign(u"BackendFacebookAppId", QString(), true);
  t.AddDesign(u"BackendFacebookSecret", QString(), true);
  struct Row {
    const char16_t* key;
    bool on;
    const char16_t* id;
  };
  static constexpr Row kRows[] = {
      {u"Facebook", true, u"FacebookId"},   {u"Twitter", true, u"TwitterId"},     {u"Youtube", true, u"YoutubeId"},
      {u"Linkedin", false, u"LinkedinId"},  {u"LinkedinCompany", false, u"LinkedinCompanyId"},
      {u"Googleplus", false, u"GooglePlusId"}, {u"Flickr", false, u"FlickrId"},  {u"Vimeo", false, u"VimeoId"},
      {u"Pinterest", false, u"PinterestId"}, {u"Instagram", false, u"InstagramId"},
      {u"Forsquare", false, u"ForsquareId"}, {u"Snapchat", false, u"SnapchatId"}, {u"Xing", false, nullptr},
      {u"WhatsApp", false, nullptr},        {u"Mail", false, nullptr},          {u"Info", true, nullptr},
      {u"AddThis", false, nullptr},         {u"Tumblr", false, nullptr},        {u"Flattr", false, nullptr},
  };
  // Each id is registered right after its switch, so the order runs Facebook, FacebookId, Twitter,
  // TwitterId and so on. A row with a null id, such as Xing, adds a switch alone.
  for (const Row& r : kRows) {
    t.Add(r.key, r.on);
    if (r.id) t.AddDesign(r.id, QString(), false);
  }
  t.AddDesign(u"FlattrUser", QString(), false);
  t.AddDesign(u"FlattrCategory", QString(), false);
  for (const char16_t* key : {u"Diaspora", u"Reddit", u"StumbleUpon", u"Threema", u"Weibo", u"TencentWeibo", u"Qzone",
                              u"Print", u"Telegram", u"Vk", u"Flipboard"})
    t.Add(key, false);
}
}  // namespace

// The constructor is private with claPageItem as a friend, so other code cannot build an item
// directly; Event_Duplicate goes through claPageItem::New.
claItemSocialMarketing::claItemSocialMarketing() = default;
claItemSocialMarketing::~claItemSocialMarketing() = default;

const claPropertyTable& claItemSocialMarketing::Event_Table() const {
  // One object serves all items of this class. It is made on the first call, and C++ runs the
  // initialisation of a local static once even if the main thread and the build's thread arrive
  // together.
  static const claOwnerKind kind(&DeclareSocial);
  return kind.Table();
}

void claItemSocialMarketing::Event_Construct() { SetType(QStringLiteral("SocialMarketing")); }

// The copy gets its own duplicate of the store, made for the target project. The media arguments
// stay unused: the settings declared here are switches, numbers and texts.
std::unique_ptr<claPageItem> claItemSocialMarketing::Event_Duplicate(claProject* project, claMedia*, claMedia*) {
  return claPageItem::New<claItemSocialMarketing>(project, Dyn().Duplicate(project), 0);
}

const std::vector<claItemSocialMarketing::ShareService>& claItemSocialMarketing::ShareServices() {
  // The row order is the button order, since SharedServices walks the table from top to bottom.
  // Each key must also be registered in DeclareSocial, where its switch gets its default.
  static const std::vector<ShareService> services = {
      {u"Facebook", "facebook", "Facebook", true},   {u"Twitter", "twitter", nullptr, true},
      {u"Linkedin", "linkedin", "LinkedIn", true},   {u"Googleplus", "googleplus", nullptr, false},
      {u"Pinterest", "pinterest", "Pinterest", true}, {u"Xing", "xing", "Xing", true},
      {u"Tumblr", "tumblr", nullptr, true},          {u"Flattr", "flattr", "Flattr", true},
      {u"Diaspora", "diaspora", nullptr, true},      {u"Reddit", "reddit", "Reddit", true},
      {u"StumbleUpon", "stumbleupon", "StumbleUpon", true}, {u"WhatsApp", "whatsapp", nullptr, true},
      {u"Threema", "threema", nullptr, true},        {u"Weibo", "weibo", nullptr, true},
      {u"TencentWeibo", "tencent", nullptr, true}, {u"Qzone", "qzone", nullptr, true},
      {u"Telegram", "telegram", nullptr, true},      {u"Vk", "vk", "Vk", true},
      {u"Flipboard", "flipboard", nullptr, true},    {u"AddThis", "addthis", "AddThis", false},
      {u"Mail", "mail", nullptr, true},              {u"Print", "print", nullptr, true},
      {u"Info", "info", nullptr, true},
  };
  return services;
}

const std::vector<claItemSocialMarketing::FollowNetwork>& claItemSocialMarketing::FollowNetworks() {
  // LinkedIn has two rows with a switch and an id each, so a person and a company can be linked
  // side by side; they differ in the path and share icon and title. FollowedNetworks hands out
  // pointers to these elements, so the vector must not change once it is built.
  static const std::vector<FollowNetwork> networks = {
      {u"Facebook", u"FacebookId", "www.facebook.com", "/", "facebook", "Facebook", true},
      {u"Twitter", u"TwitterId", "twitter.com", "/", "twitter", "Twitter", true},
      {u"Youtube", u"YoutubeId", "www.youtube.com", "/user/", "youtube", "YouTube", true},
      {u"Linkedin", u"LinkedinId", "www.linkedin.com", "/in/", "linkedin", "LinkedIn", true},
      {u"LinkedinCompany", u"LinkedinCompanyId", "www.linkedin.com", "/company/", "linkedin", "LinkedIn", true},
      {u"Googleplus", u"GooglePlusId", "plus.google.com", "/", "googleplus", "Google+", false},
      {u"Flickr", u"FlickrId", "www.flickr.com", "/photos/", "flickr", "Flickr", true},
      {u"Vimeo", u"VimeoId", "vimeo.com", "/", "vimeo", "Vimeo", true},
      {u"Pinterest", u"PinterestId", "www.pinterest.com", "/", "pinterest", "Pinterest", true},
      {u"Instagram", u"InstagramId", "www.instagram.com", "/", "instagram", "Instagram", true},
      {u"Forsquare", u"ForsquareId", "foursquare.com", "/", "foursquare", "Foursquare", true},
      {u"Snapchat", u"SnapchatId", "www.snapchat.com", "/add/", "snapchat", "Snapchat", true},
  };
  return networks;
}

QStringList claItemSocialMarketing::SharedServices() const {
  QStringList out;
  // Answers Shariff's words, not the store's keys: "TencentWeibo" switched on yields "tencent". A
  // service that is not offered is dropped even with its switch on, and with nothing switched on
  // the list is empty.
  for (const ShareService& s : ShareServices())
    if (s.offered && Dyn().GetBool(s.key)) out << QString::fromLatin1(s.word);
  return out;
}

std::vector<const claItemSocialMarketing::FollowNetwork*> claItemSocialMarketing::FollowedNetworks() const {
  std::vector<const FollowNetwork*> out;
  // The pointers lead into the static table, so they stay valid and the caller must not delete
  // them. Only the switch counts, not the id: a network that is on with an empty id is still in
  // the result.
  for (const FollowNetwork& n : FollowNetworks())
    if (n.offered && Dyn().GetBool(n.key)) out.push_back(&n);
  return out;
}

QString claItemSocialMarketing::FollowIdSegment(const QString& id) {
  // Blanks at both ends go first, or they would be encoded as part of the id: " my page/1 "
  // becomes "my%20page%2F1". The encoded result is plain ASCII, so reading it as Latin-1 loses
  // nothing.
  return QString::fromLatin1(QUrl::toPercentEncoding(id.trimmed()));
}

QString claItemSocialMarketing::FollowProfileId(const QString& typed) {
  if (!typed.startsWith(u"http://", Qt::CaseInsensitive) && !typed.startsWith(u"https://", Qt::CaseInsensitive))
    return typed;
  const QStringList parts = typed.split(u'/');
  // Walks from the end, because the id comes last in a profile address. With the parts "in",
  // "anna" and "?x=1" the query is skipped and "anna" is returned; a closing slash only leaves an
  // empty part, which is skipped too.
  for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
    if (it->isEmpty() || it->startsWith(u'?')) continue;
    // A query can also hang on the id itself: "anna?x=1" is cut to "anna".
    const qsizetype query = it->indexOf(u'?');
    return query < 0 ? *it : it->left(query);
  }
  return typed;
}

QString claItemSocialMarketing::BackendFileName() const {
  // The item's id in the name gives items with different ids separate scripts: id 42 makes
  // "shariffBackend42.php".
  return QStringLiteral("shariffBackend") + QString::number(Dyn().GetInt(u"Id")) + QStringLiteral(".php");
}

QString claItemSocialMarketing::BackendScript(const QString& templateText, const QStringList& counted,
                                              const QString& site) const {
  QString text = templateText;
  // Pairs must be replaced before single carriage returns; the other way round each Windows line
  // end would turn into two line feeds.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  QStringList names;
  // Each name becomes a quoted PHP literal of its own, so the joined text reads 'Facebook',
  // 'Reddit' and can stand inside a PHP array.
  for (const QString& name : counted) names << u'\'' + claCreateWebsite::GetPhpSingleQuotedString(name) + u'\'';
  // Fills the first occurrence only, unlike QString's own replace, which would fill them all. A
  // template without the placeholder is left as it is.
  const auto replaceFirst = [&text](const QString& placeholder, const QString& by) {
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0) text.replace(at, placeholder.size(), by);
  };
  replaceFirst(QStringLiteral("<!%PLACEHOLDER#1%!>"), names.join(QStringLiteral(", ")));
  replaceFirst(QStringLiteral("<!%PLACEHOLDER#3%!>"), claCreateWebsite::GetPhpSingleQuotedString(site));
  // The block brings its own leading comma, so with the "Facebook" switch off the placeholder
  // gives way to nothing and no stray comma remains. The switch alone decides; neither `counted`
  // nor "HasBackend" is looked at here.
  QString facebook;
  if (Dyn().GetBool(u"Facebook")) {
    // Literals that give back exactly what the user typed: a quote or backslash in either value
    // cannot end the string and run as code on the server.
    facebook = QStringLiteral(",\n'Facebook' => [\n'app_id' => '") +
               claCreateWebsite::GetPhpSingleQuotedString(Dyn().GetString(u"BackendFacebookAppId")) +
               QStringLiteral("',\n'secret' => '") +
               claCreateWebsite::GetPhpSingleQuotedString(Dyn().GetString(u"BackendFacebookSecret")) +
               QStringLiteral("'\n]");
  }
  // Filled last, after the first and third placeholders, so that no later search runs over the
  // typed id and secret: a placeholder's text inside either of them stays as typed.
  replaceFirst(QStringLiteral("<!%PLACEHOLDER#2%!>"), facebook);
  return text;
}
