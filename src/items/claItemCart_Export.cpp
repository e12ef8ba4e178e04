// The cart's export: the checks, the shop's support folder, the checkout and badge scripts, the
// page's shop styles and globals, the cart button and the shop's link styles.
#include "claItemCart.h"

#include "ColorLibrary.h"
#include "Multilingual.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claCartProperties.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claFont.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claLink.h"
#include "claLinkStateStyle.h"
#include "claMedia.h"
#include "claPadding.h"
#include "claProject.h"
#include "claShopCountries.h"
#include "claShopExport.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QFileInfo>

using namespace claShopExport;

namespace {
// PHP and JavaScript spell these two words alike, so this serves both the checkout's markers and
// the globals of the page script. The result stands unquoted in either language.
QString Bool(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// A text for a double-quoted PHP string: it gives back exactly the stored text (line ends as "\n").
QString PhpText(const claCreateWebsite& website, const QString& text) { return website.GetPhpArgumentString(text); }

// A value list as the elements of a PHP array: one double-quoted string per row, the cells of a
// row joined by a tab as stored.
QString PhpList(const claCreateWebsite& website, const QString& list) {
  // Rows are separated by a carriage return alone and empty ones are kept: "A\rB" gives the two
  // elements "A", "B", and an empty list still gives one element, the empty string "". A caller
  // that wants no element at all has to pass an empty marker value itself, as FillCheckout does
  // when tax is off.
  const QStringList rows = list.split(u'\r');
  QString out;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    if (i > 0) out += QStringLiteral(", ");
    // Each row is escaped by itself, because the quotes and the commas between the rows are PHP
    // syntax and must not go through the escaper.
    out += u'"' + website.GetPhpArgumentString(rows[i]) + u'"';
  }
  return out;
}

// "##0.0#": one or two decimals, a point whatever the locale.
QString OneOrTwoDecimals(double value) {
  // QString::number ignores the user's locale, so the decimal sign is a point. At most one zero is
  // cut: 19 becomes "19.00" and then "19.0", 7.5 becomes "7.5", and 7.25 keeps both decimals.
  QString text = QString::number(value, 'f', 2);
  if (text.endsWith(u'0')) text.chop(1);
  return text;
}

// The charset named inside the checkout script. It has to agree with CodeFileEncoding, which
// decides the bytes the script is written in; if only one of the two changes, umlauts and other
// non-ASCII characters in the texts come out garbled. Without a project both fall back to UTF-8.
QString CodeFileCharset(const claProject* project) {
  return project && project->GetCodeFileEncoding() == QStringConverter::Latin1 ? QStringLiteral("iso-8859-1")
                                                                               : QStringLiteral("utf-8");
}

// The encoding in which Event_Export writes the checkout and the badge script, the counterpart of
// the name given by CodeFileCharset.
QStringConverter::Encoding CodeFileEncoding(const claProject* project) {
  return project ? project->GetCodeFileEncoding() : QStringConverter::Utf8;
}

// Text shown as HTML: escaped, line ends as "<br>".
QString HtmlLines(const QString& text) {
  // Escaping comes first, as it would otherwise turn the inserted "<br>" into visible text. The
  // pair "\r\n" is reduced before the single "\r", so that one Windows line end gives one break
  // and not two: "a\r\nb" becomes "a<br>b".
  QString html = claCreateWebsite::GetHtmlString(text);
  html.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  html.replace(u'\r', u'\n');
  html.replace(u'\n', QStringLiteral("<br>"));
  return html;
}

}  // namespace

// The shop's links over the store or the button font, the cart's link state switches deciding.
static QString ExportLinkStyleWith(const claCartProperties& settings, claFont& base, claProject* project,
                                   qint64 id, claCreateWebsite& website) {
  // The switches are passed by position, in the order visited, hover, active. Swapping two of them
  // would still compile and give the wrong link state its own font.
  const claLinkStateStyle::States switched{settings.Switch(u"LinkVisitedChangeFont"),
                                           settings.Switch(u"LinkHoverChangeFont"),
                                           settings.Switch(u"LinkActiveChangeFont")};
  return claLinkStateStyle::Export(settings.LinkFont(), settings.LinkEffects(), base, project, switched, id, website);
}

// Returns the class for links that stand on the store's font; ConditionsLink uses it inside the
// checkout. The settings may come from the project's shared record, but the style is registered
// under this item's own Id.
QString claItemCart::ExportLinkStyle(claHtmlFile&, claCreateWebsite& website) {
  const claCartProperties& settings = GetCartProperties();
  return ExportLinkStyleWith(settings, settings.StoreFont(), Base(), Dyn().GetInt(u"Id"), website);
}

// The same link settings laid over the button font, for the checkout link below the text button.
// Link and button line thus start from one font, while links in the checkout start from the
// store's.
QString claItemCart::ExportLinkStyleButton(claHtmlFile&, claCreateWebsite& website) {
  const claCartProperties& settings = GetCartProperties();
  return ExportLinkStyleWith(settings, settings.ButtonFont(), Base(), Dyn().GetInt(u"Id"), website);
}

// A conditions caption, linked when its switch is on. The caption is made HTML once and the
// whole element escaped once for its PHP string.
QString claItemCart::ConditionsLink(claHtmlFile& file, claCreateWebsite& website, const claCartProperties& settings,
                                    bool additional) {
  // One method serves both conditions captions. The three keys have to be chosen together, with
  // the link object below, so that switch, address and caption belong to the same condition.
  const QStringView hasLink = additional ? u"HasAdditionalConditionsLink" : u"HasConditionsLink";
  const QStringView linkKey = additional ? u"AdditionalConditionsLink" : u"ConditionsLink";
  const QStringView captionKey = additional ? u"StringAdditionalConditions" : u"StringConditions";
  // Without a link the caption is all there is, so HTML and PHP escaping can be done in one call.
  // The linked form below cannot use that call on the finished element, since its tags would be
  // escaped as well.
  if (!settings.Switch(hasLink)) return website.GetHtmlPhpString(settings.Text(captionKey));
  const claLink& link = additional ? settings.AdditionalConditionsLink() : settings.ConditionsLink();
  const auto [address, params] = link.AddressOf(settings.Text(linkKey), file, website);
  const QString linkClass = ExportLinkStyle(file, website);
  const QString element = QStringLiteral("<a href=\"") + address + u'"' + params + QStringLiteral(" class=\"") +
                          linkClass + QStringLiteral("\">") + HtmlLines(settings.Text(captionKey)) +
                          QStringLiteral("</a>");
  return website.GetPhpArgumentString(element);
}

// Works on its own copy of the template and returns it filled. The marker numbers are the contract
// with checkout.php, so a number changed here must change there too. The call does more than
// replace text: it can raise build errors that store new values in the settings, and it registers
// link styles. Event_Export therefore runs it before it reads the settings for the badge and the
// page globals.
QString claItemCart::FillCheckout(QString text, claHtmlFile& file, claCreateWebsite& website,
                                  const claCartProperties& settings, const QString& storeClass) {
  // Three ways to fill a marker: "fill" inserts the value as it is, so the caller must have
  // escaped it; "caption" escapes for HTML and then PHP, for text shown on the page; "plain"
  // escapes for PHP only, for values such as the mail address or the date format.
  const auto fill = [&text](int number, const QString& value) { FillMarker(text, number, value); };
  const auto caption = [&](int number, QStringView key) { fill(number, website.GetHtmlPhpString(settings.Text(key))); };
  const auto plain = [&](int number, QStringView key) { fill(number, PhpText(website, settings.Text(key))); };
  const QString charset = CodeFileCharset(Base());

  plain(2, u"StoreMail");
  // A subject is one header line.
  QString subject = settings.Text(u"StoreMailSubject");
  // A line end left in here would end the subject and start another header line in the mail. Each
  // character is replaced singly, so "\r\n" becomes two spaces.
  subject.replace(u'\r', u' ');
  subject.replace(u'\n', u' ');
  fill(3, PhpText(website, subject));
  fill(4, charset);
  plain(5, u"Currency");
  plain(6, u"DecimalPoint");
  // Parsed once from the stored list and handed to the tax conversion, so that the tax rows are
  // worked out against the countries the shop sells to.
  const QList<claShopCountries::Country> countries = claShopCountries::Parse(settings.Text(u"Countries"));
  // With tax off the marker becomes empty rather than the PhpList of an empty text, which would
  // leave one empty row in the array.
  fill(7, settings.Switch(u"HasTax")
              ? PhpList(website, claShopCountries::TaxForCheckout(settings.Text(u"Tax"), countries))
              : QString());
  fill(8, Bool(settings.Switch(u"TaxIncluded")));
  // Marker numbers beside the settings key of their caption. All of these are texts shown to the
  // customer and take the same HTML and PHP escaping; a value that needs other treatment must not
  // be added to this table.
  static constexpr std::pair<int, const char16_t*> kCaptions[] = {
      {10, u"StringItems"},      {11, u"StringItemPrice"},  {12, u"StringQuantity"},       {13, u"StringItemTotal"},
      {14, u"StringShippingFee"}, {15, u"StringTax"},       {16, u"StringEstimatedTotal"}, {17, u"StringClose"},
      {18, u"StringCheckout"},   {19, u"StringBack"},       {20, u"StringNext"},           {21, u"StringSubmitOrder"},
      {22, u"StringFirstName"},  {23, u"StringLastName"},   {24, u"StringStreet"},         {25, u"StringZip"},
      {26, u"StringCity"},       {27, u"StringCountry"}};
  for (const auto& [number, key] : kCaptions) caption(number, key);
  fill(28, PhpList(website, claShopCountries::CountriesForCheckout(settings.Text(u"Countries"))));
  caption(29, u"StringMail");
  caption(30, u"StringReenterMail");
  caption(31, u"StringPayment");
  fill(32, PhpList(website, settings.Text(u"Payments")));
  // ConditionsLink returns text that is already escaped for PHP, linked or not. It goes through
  // "fill" because "caption" would escape it a second time.
  fill(33, ConditionsLink(file, website, settings, false));
  fill(43, ConditionsLink(file, website, settings, true));
  caption(34, u"StringPersonalInformation");
  caption(35, u"StringThankYou");
  fill(36, PhpText(website, storeClass));
  caption(37, u"StringPhone");
  // An optional field that is switched off is passed as an empty caption, even if a caption is
  // still stored. The same holds for the comment, the company and the VAT number below.
  fill(38, settings.Switch(u"HasState") ? website.GetHtmlPhpString(settings.Text(u"StringState")) : QString());
  fill(39, settings.Switch(u"HasComment") ? website.GetHtmlPhpString(settings.Text(u"StringComment")) : QString());
  fill(40, Bool(settings.Switch(u"HasShippingFee")));
  fill(41, Bool(settings.Switch(u"GenerateOrderNumber")));
  plain(42, u"DateFormat");
  static constexpr std::pair<int, const char16_t*> kMoreCaptions[] = {
      {44, u"StringAdditionalInformationCart"}, {45, u"StringAdditionalInformationReview"},
      {46, u"StringAcceptConditions"},          {47, u"StringAdditionalInformationEmail"},
      {48, u"StringEmptyCart"}};
  for (const auto& [number, key] : kMoreCaptions) caption(number, key);
  fill(49, PhpText(website, ColorLibrary::GetCodeOfColor(settings.Dyn()->GetColor(settings.KeyOf(u"CartBackgroundColor")), true)));
  caption(50, u"StringTaxShort");
  caption(51, u"StringSubTotal");
  caption(52, u"StringTaxValue");
  caption(53, u"StringContinuePaypal");
  caption(58, u"StringShippingFeeFrom");

  // Read once and used for the checks, for all PayPal markers and for the need of a site address
  // at the end, so that these cannot disagree within one build.
  const bool paypal = settings.Switch(u"HasPaypal");
  if (paypal) {
    // The credentials go into this script only; a value typed into the build error is stored in
    // the settings and read again below.
    const QString page = PageLabel(file);
    // Each credential is asked for once here, and only when it is empty, unlike the store's mail
    // address, which Event_Export asks for again until it is valid. One that stays empty goes into
    // the script as an empty string.
    for (const auto& [key, message, label] :
         {std::tuple{u"PaypalApiClientId", "CartMissingPaypalApiClientIdError", "CartPropertyPaypalApiClientId"},
          std::tuple{u"PaypalApiSecret", "CartMissingPaypalApiSecretError", "CartPropertyPaypalApiSecret"}})
      if (settings.Text(key).isEmpty())
        website.BuildError(Multilingual::GetString(QString::fromLatin1(message), page), settings.Dyn(),
                           settings.KeyOf(key), Multilingual::GetString(QString::fromLatin1(label)), 0, QString(),
                           QString(), QString(), QString());
    // The checkout sends the credentials to PayPal's own interfaces only and refuses PayPal
    // otherwise; the user hears of it now rather than from a customer. It is said once a run: an
    // address the user kept in the sheet of missing values is not asked for again.
    if (!claCartProperties::IsPaypalAddress(settings.PaypalAddress()) &&
        !website.HasLastBuildErrorData(settings.KeyOf(u"PaypalApiAddress")))
      website.BuildError(Multilingual::GetString(QStringLiteral("CartPaypalApiAddressError"), page), settings.Dyn(),
                         settings.KeyOf(u"PaypalApiAddress"), Multilingual::GetString(QStringLiteral("CartPropertyPaypalApiAddress")),
                         0, QString(), QStringLiteral("https://api-m.paypal.com"), QString(), QString());
  }
  // Stored PayPal values stay in the settings when PayPal is switched off. Leaving these markers
  // empty keeps unused credentials out of the written script.
  fill(57, paypal ? PhpText(website, settings.Text(u"StringShopName")) : QString());
  fill(54, paypal ? PhpText(website, settings.Text(u"PaypalApiClientId")) : QString());
  fill(55, paypal ? PhpText(website, settings.Text(u"PaypalApiSecret")) : QString());
  // PayPal Plus counts only together with PayPal itself. Event_Export tests the same two switches
  // before it adds PayPal's script to the page, and the two places have to stay in step.
  fill(69, Bool(paypal && settings.Switch(u"HasPaypalPlus")));
  fill(70, paypal ? PhpText(website, settings.PaypalAddress()) : QString());
  // As with PayPal, server, user and password reach the script only while SMTP is in use, whatever
  // is still stored.
  const bool smtp = settings.Switch(u"UseSmtp");
  fill(59, smtp ? PhpText(website, settings.Text(u"SmtpServer")) : QString());
  fill(60, smtp ? PhpText(website, settings.Text(u"SmtpUser")) : QString());
  fill(61, smtp ? PhpText(website, settings.Text(u"SmtpPassword")) : QString());
  fill(62, charset);
  fill(63, settings.Switch(u"HasMailerSendErrorMessage") ? PhpText(website, settings.Text(u"MailerSendErrorMessage"))
                                                           : QString());
  caption(64, u"StringConditionsInfo");
  // The cart id keeps the files of different shops apart: the project's shared settings give
  // "store0PaymentPaypalExperience.txt".
  fill(65, QStringLiteral("store") + GetCartId() + QStringLiteral("PaymentPaypalExperience.txt"));
  const bool company = settings.Switch(u"HasCompany");
  fill(66, company ? website.GetHtmlPhpString(settings.Text(u"StringCompany")) : QString());
  // The VAT number depends on the company field: with the company switched off it stays empty even
  // if its own switch is on.
  fill(67, company && settings.Switch(u"HasVatId") ? website.GetHtmlPhpString(settings.Text(u"StringVatId")) : QString());
  // Builds one key and value of a PHP array, or nothing when there is no discount. The value's
  // form tells the kinds apart: 5 percent gives "Discount" => '5.0%', a quoted text with the
  // percent sign, while a fixed 2.5 gives "Discount" => 2.50, a bare number. The caption is the
  // key and is escaped; the number needs no escaping.
  QString discount;
  if (settings.Switch(u"HasDiscount")) {
    discount = u'"' + website.GetHtmlPhpString(settings.Text(u"StringDiscount")) + QStringLiteral("\" => ");
    // Both amounts are held at zero or above, so a negative entry gives no discount instead of
    // raising the price. Any type other than 0 is treated as a fixed amount.
    if (settings.Integer(u"DiscountType") == 0)
      discount += u'\'' + OneOrTwoDecimals(std::max(settings.Number(u"DiscountPercent"), 0.0)) + QStringLiteral("%'");
    else
      discount += QString::number(std::max(settings.Number(u"DiscountTotal"), 0.0), 'f', 2);
  }
  fill(68, discount);
  // PayPal sends the customer back to the site's own address, so a shop with PayPal needs one; the
  // other payments and the pages' way back work without. The address (or its token) goes in as it
  // is: no character of it is one the string's escaper changes.
  const QString script = RequireStoreFolder(website) + QStringLiteral("/checkout") + GetCartId() + QStringLiteral(".php");
  fill(71, PhpText(website, website.SiteName()));
  fill(72, website.SiteAddress(script, claCreateWebsite::SiteAddressForm::WithSlash,
                               paypal ? claCreateWebsite::SiteAddressNeed::Required : claCreateWebsite::SiteAddressNeed::Known));
  fill(73, PhpText(website, website.GetPathToFile(website.GetProjectFolder(), script, false, true)));
  fill(74, PhpText(website, website.StartPageAddress(script)));
  return text;
}

// Reads the same tax and country texts as FillCheckout, so the warning matches the table the
// checkout gets. All countries concerned are named in one message, separated by commas.
void claItemCart::WarnOfUntaxedCountries(claHtmlFile& file, claCreateWebsite& website,
                                         const claCartProperties& settings) {
  // With tax off no customer pays any, so a missing row means nothing.
  if (!settings.Switch(u"HasTax")) return;
  const QStringList untaxed =
      claShopCountries::WithoutTaxRow(settings.Text(u"Tax"), claShopCountries::Parse(settings.Text(u"Countries")));
  if (untaxed.isEmpty()) return;
  website.ReportWarning(Multilingual::GetString(QStringLiteral("CartCountryWithoutTaxWarning"), PageLabel(file),
                                                untaxed.join(QStringLiteral(", "))));
}

// Both forms give the page the same two ids, "cart" and "buttonCart" followed by the item's own
// Id. That Id is not the cart id, which is "0" for every cart on the shared settings. In the
// picture form "buttonCart" is the image, in the text form the checkout link. The badge class is
// used by the picture form only.
void claItemCart::ExportButton(claHtmlFile& file, claCreateWebsite& website, const claCartProperties& settings,
                               const QString& store, const QString& badgeClass) {
  const QString id = QString::number(Dyn().GetInt(u"Id"));
  const QString checkout = claCreateWebsite::GetHtmlAttributeString(settings.Text(u"StringButtonCheckout"));
  // The captions go out with their "%s" still in them, as the page script needs the pattern each
  // time the figures change. The visible line of the text form is filled separately below.
  const QString captions = QStringLiteral(" data-caption=\"") +
                           claCreateWebsite::GetHtmlAttributeString(settings.Text(u"StringButtonCartItems")) +
                           QStringLiteral("\" data-caption1=\"") +
                           claCreateWebsite::GetHtmlAttributeString(settings.Text(u"StringButtonCartItems1")) + u'"';
  // Type 0 is the picture button, every other value the text form. Event_Export decides by the
  // same test whether there is a badge class, so both must change together.
  if (settings.Integer(u"ButtonType") == 0) {
    const ButtonPictures pictures =
        ExportButtonPictures(Base(), *settings.Dyn(), settings.Prefix(), Dyn().GetInt(u"Id"), website,
                             store + QStringLiteral("/buttonCart.svg"), store + QStringLiteral("/buttonCartActive.svg"));
    // The class is appended straight after "shoppingCart0" further down with no space in between,
    // so a separating space has to come with it. The name passed in is the id of the image written
    // next.
    const QString swap = pictures.SwapAttributes(file, website);
    const QString swapClass = pictures.SwapClass(QStringLiteral("buttonCart") + id);
    const QString& pictureClass = pictures.pictureClass;
    file.WriteLine(QStringLiteral("<img src=\"") + PageAddress(file, website, pictures.button) + QStringLiteral("\" alt=\"\" id=\"buttonCart") +
                   id + u'"' + (pictureClass.isEmpty() ? QString() : QStringLiteral(" class=\"") + pictureClass + u'"') +
                   u'>');
    // A div takes no keyboard focus by itself; the tabindex makes it reachable and the role
    // announces it as a button. The badge span is written empty, as the number of items is not
    // known at build time.
    file.WriteLine(QStringLiteral("<div id=\"cart") + id + QStringLiteral("\" class=\"shoppingCart shoppingCart0") + swapClass +
                   QStringLiteral("\" role=\"button\" tabindex=\"0\" title=\"") + checkout + u'"' + swap + captions +
                   QStringLiteral(" data-badge-class=\"") + badgeClass + QStringLiteral("\"><span class=\"shoppingCartBadge ") +
                   badgeClass + QStringLiteral("\"></span></div>"));
    return;
  }
  // The text form: the item line in the button's style, the checkout caption below it as a link
  // in the shop's link styles. The script writes the cart's figures into the first line and opens
  // the cart from either.
  const claFont& font = settings.ButtonFont();
  const QString buttonClass =
      website.Style->AddStyle(Dyn().GetInt(u"Id"), QStringLiteral("cartButton"), font.Export(false) + font.ExportParagraph(true));
  // The editor-like start state: no items and the total of an empty cart. The placeholders are
  // filled before the HTML escaping, so that the inserted total, which contains the currency text,
  // is escaped along with the caption.
  const QString caption =
      HtmlLines(CartItemsCaption(settings.Text(u"StringButtonCartItems"), QStringLiteral("0"), EmptyCartTotal(settings)));
  file.WriteLine(QStringLiteral("<div id=\"cart") + id + QStringLiteral("\" class=\"shoppingCart shoppingCartText ") +
                 buttonClass + QStringLiteral("\" role=\"button\" tabindex=\"0\" title=\"") + checkout + u'"' + captions +
                 u'>' + caption + QStringLiteral("</div>"));
  const QString linkClass = ExportLinkStyleButton(file, website);
  file.WriteLine(QStringLiteral("<a href=\"#\" id=\"buttonCart") + id + QStringLiteral("\" class=\"shoppingCartLink ") +
                 linkClass + QStringLiteral("\">") + HtmlLines(settings.Text(u"StringButtonCheckout")) + QStringLiteral("</a>"));
}

// The order of the steps matters. The mail address is settled first, then the store folder is
// obtained, the scripts are written into it, and the page's header and button come last.
// "settings" is a reference to the live record, so a value entered in answer to a build error is
// seen by every later step.
void claItemCart::Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64, qint64) {
  // Two records are in play: shop settings come from "settings", which may be shared by several
  // carts, while the Id for styles and element ids comes from the cart itself.
  const claCartProperties& settings = GetCartProperties();
  const claDynamicVariables& own = Dyn();
  const qint64 id = own.GetInt(u"Id");

  // The flag belongs to the page and is set after the test, so the first cart passes and each
  // further one is reported. A page has room for one cart, since the globals below, such as
  // storeId, exist once.
  if (file.HasCart)
    website.BuildError(Multilingual::GetString(QStringLiteral("CartMultipleCartsError"), PageLabel(file)), QString(),
                       false);
  file.HasCart = true;

  if (!website.Preview) {
    // One address, or the build asks again: the checkout puts it into mail headers.
    const QString key = settings.KeyOf(u"StoreMail");
    // The address is read afresh in each round because the answer to the build error is stored
    // under this key. The loop ends with a valid address, with a cancelled build, or after 20
    // questions, so a build that nobody answers cannot hang here.
    for (int asked = 0; !website.CancelBuild && asked < 20; ++asked) {
      const QString mail = settings.Dyn()->GetString(key);
      if (IsOneMailAddress(mail)) break;
      website.BuildError(Multilingual::GetString(mail.isEmpty() ? QStringLiteral("CartMissingEmailError")
                                                                : QStringLiteral("CartInvalidEmailError"),
                                                 PageLabel(file)),
                         settings.Dyn(), key, Multilingual::GetString(QStringLiteral("CartPropertyStoreMail")), 0,
                         QString(), QString(), QString(), QString());
    }
  }

  file.RequiresSpinner = true;
  file.RequiresOverlay = true;
  file.RequiresCurtain = true;
  file.RequiresChangeImage = true;

  if (!website.Preview) website.GetSavedFolder();
  const QString store = RequireStoreFolder(website);

  // A plain run of CSS declarations. Only a real build registers it as a class, because only the
  // checkout script refers to it.
  const QString storeStyle = settings.StoreBackground().Export(file, website, false) + settings.StoreBorder().Export() +
                             settings.StoreFont().Export(true) + settings.StoreFont().ExportParagraph(true) +
                             settings.StorePadding().Export();
  // Carts on the project's shared settings all have the id "0" and so write to the same
  // checkout0.php and badge0.php; a cart with its own settings gets files of its own.
  const QString cartId = GetCartId();
  // A record without a modification date counts as date 0. The date is combined with that of the
  // template for both scripts, as their content depends on the settings and on the template.
  const claDate settingsDate = settings.Dyn()->Lookup(u"ModificationDate", claDate{0}).ToDate();
  const QStringConverter::Encoding encoding = CodeFileEncoding(Base());

  // A preview writes no checkout script, so the mail and PayPal credentials do not get into its
  // output.
  if (!website.Preview) {
    website.RequireSupportResource(QStringLiteral("serverKit"));  // the visitor limits the checkout keeps
    QString checkout = ReadTemplate(QStringLiteral("checkout.php"));
    // The style has to be registered before the template is filled, because the class name it
    // returns goes into marker 36.
    const QString storeClass = website.Style->AddStyle(id, QStringLiteral("store"), storeStyle);
    checkout = FillCheckout(checkout, file, website, settings, storeClass);
    WarnOfUntaxedCountries(file, website, settings);
    claTextFile out(store + QStringLiteral("/checkout") + cartId + QStringLiteral(".php"),
                    LaterDate(settingsDate, Host().DataFolder().filePath(QStringLiteral("checkout.php"))), encoding);
    out.Write(checkout);
    out.Close();
  }

  // Unlike the checkout, the badge script is written in a preview too, from a template chosen by
  // the button's form. The real build has one template for both forms and tells them apart by the
  // markers filled below.
  const bool pictureButton = settings.Integer(u"ButtonType") == 0;
  const QString badgeName = !website.Preview ? QStringLiteral("badge.php")
                            : pictureButton ? QStringLiteral("badgePreview0.php")
                                            : QStringLiteral("badgePreview1.php");
  QString badge = ReadTemplate(badgeName);
  const claDynamicVariables& sd = *settings.Dyn();
  const QString badgeClass =
      pictureButton ? website.Style->AddStyle(
                          id, QStringLiteral("badge"),
                          QStringLiteral("background-color:") +
                              ColorLibrary::GetCodeOfColor(sd.GetColor(settings.KeyOf(u"ButtonBadgeColor")), true) +
                              QStringLiteral(";\ncolor:") +
                              ColorLibrary::GetCodeOfColor(sd.GetColor(settings.KeyOf(u"ButtonBadgeFontColor")), true) +
                              u';')
                    : QString();
  // Either the class or the two captions are filled, never both: a picture button passes its badge
  // class and empty captions, a text button the captions and an empty class.
  FillMarker(badge, 1, PhpText(website, badgeClass));
  FillMarker(badge, 2, pictureButton ? QString() : PhpText(website, settings.Text(u"StringButtonCartItems")));
  FillMarker(badge, 3, pictureButton ? QString() : PhpText(website, settings.Text(u"StringButtonCartItems1")));
  {
    claTextFile out(store + QStringLiteral("/badge") + cartId + QStringLiteral(".php"),
                    LaterDate(settingsDate, Host().DataFolder().filePath(badgeName)), encoding);
    out.Write(badge);
    out.Close();
  }

  // The curtain's look; old filters of one browser family are not written (they are no CSS).
  QString curtain = settings.CurtainBackground().Export(file, website, false);
  // The setting is a percentage, CSS wants a fraction: 40 becomes 0.4, and a negative value
  // becomes 0. From 100 upwards nothing is written, since full opacity is the CSS default.
  const qint64 opacity = settings.Integer(u"CurtainBackgroundOpacity");
  if (opacity <= 99)
    curtain += QStringLiteral("opacity:") + QString::number(std::max<qint64>(opacity, 0) / 100.0) + QStringLiteral(";");
  const QString curtainClass = website.Style->AddStyle(id, QStringLiteral("curtain"), curtain);

  // The globals of the shop's script; texts are JavaScript strings.
  const auto js = [](const QString& text) { return claCreateWebsite::GetJavaScriptString(text); };
  QString globals = QStringLiteral("<script>\n");
  globals += QStringLiteral("var curtainClass=\"") + js(curtainClass) + QStringLiteral("\";\n");
  globals += QStringLiteral("var storeId=\"") + js(cartId) + QStringLiteral("\";\n");
  globals += QStringLiteral("var storePreview=") + Bool(website.Preview) + QStringLiteral(";\n");
  globals += QStringLiteral("var buttonAnimation=") + Bool(settings.Switch(u"ButtonAnimation")) + QStringLiteral(";\n");
  globals += QStringLiteral("var openCartAfterAddToCart=") + Bool(settings.Switch(u"OpenCartAfterAddToCart")) +
             QStringLiteral(";\n");
  // These two variables are declared only when their fields are in use, the second only with both
  // switches on. A script must test that they exist before reading them, as reading an undeclared
  // variable is an error in JavaScript. The second joins both captions, as in "Company / VAT ID".
  if (settings.Switch(u"HasCompany")) {
    globals += QStringLiteral("var storeCompanyCaption=\"") + js(settings.Text(u"StringCompany")) + QStringLiteral("\";\n");
    if (settings.Switch(u"HasVatId"))
      globals += QStringLiteral("var storeCompanyAndVatidCaption=\"") + js(settings.Text(u"StringCompany")) +
                 QStringLiteral(" / ") + js(settings.Text(u"StringVatId")) + QStringLiteral("\";\n");
  }
  globals += QStringLiteral("var storeTexts={");
  // Each name is both the settings key and the property name in storeTexts, so renaming one here
  // also changes what the page script has to ask for. Every entry ends with a comma; the two
  // entries added after the loop close the list without one.
  static constexpr const char16_t* kWindowTexts[] = {
      u"StringItems", u"StringItemPrice", u"StringQuantity", u"StringItemTotal", u"StringEstimatedTotal",
      u"StringClose", u"StringCheckout", u"StringEmptyCart", u"StringSubTotal", u"StringAdditionalInformationCart",
      u"Currency", u"DecimalPoint", u"StringDiscount", u"StringShippingFee", u"StringPayment", u"StringTaxShort",
      u"StringTaxValue"};
  for (const char16_t* key : kWindowTexts)
    globals += QString::fromUtf16(key) + QStringLiteral(":\"") + js(settings.Text(key)) + QStringLiteral("\",");
  // The window's own name and the remove buttons' names ("%s" stands for the product's name).
  globals += QStringLiteral("StringCartTitle:\"") + js(website.SiteText(file.Page, QStringLiteral("CartWindowTitle"))) +
             QStringLiteral("\",StringRemoveItem:\"") +
             js(website.SiteText(file.Page, QStringLiteral("CartRemoveItem"), QStringLiteral("%s"))) + QStringLiteral("\"");
  globals += QStringLiteral("};\n");
  // The charges the checkout adds to the goods, as it computes them, so that the window shows each.
  globals += QStringLiteral("var storeCharges={shipping:") + Bool(settings.Switch(u"HasShippingFee")) +
             QStringLiteral(",tax:") + Bool(settings.Switch(u"HasTax")) + QStringLiteral(",taxIncluded:") +
             Bool(settings.Switch(u"TaxIncluded")) + QStringLiteral("};\n</script>");
  // The globals are put into the header ahead of script.js, so they are already defined when that
  // script runs.
  file.WriteHeaderOnce(globals);
  file.WriteHeaderLineOnce(QStringLiteral("<script src=\"") + PageAddress(file, website, store + QStringLiteral("/script.js")) +
                           QStringLiteral("\"></script>"));
  file.WriteHeaderLineOnce(QStringLiteral("<link rel=\"stylesheet\" href=\"") +
                           PageAddress(file, website, store + QStringLiteral("/style.css")) + QStringLiteral("\">"));
  // Needed only for PayPal Plus, so other shops load nothing from PayPal's server.
  if (settings.Switch(u"HasPaypal") && settings.Switch(u"HasPaypalPlus"))
    file.WriteHeaderLineOnce(QStringLiteral("<script src=\"https://www.paypalobjects.com/webstatic/ppplus/ppplus.min.js\"></script>"));

  // Comes last because it needs the badge class registered above.
  ExportButton(file, website, settings, store, badgeClass);
}
