// The cart's property sheet: the shop settings that apply to the cart (the project's or its own),
// in five sections. Rows that depend on a switch are added or left out when the sheet is built;
// the rows of those switches carry the project, so a change rebuilds the sheet.
#include "claItemCart.h"

#include "claBackground.h"
#include "claBorder.h"
#include "claCartProperties.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claFont.h"
#include "claPadding.h"
#include "claProject.h"
#include "claPropertyRows.h"
#include "claPropertySections.h"

#include "Multilingual.h"

namespace {
using Kind = claPropertyRow::Kind;

// The shop's interface texts as the sheet lists them: the key and its caption's language key,
// which for a few keys is not "CartProperty" + key. The separator follows DateFormat.
struct InterfaceText {
  // A null key stands for no setting: the loop over the table turns that entry into a separator.
  // In the other entries the caption is a complete language key.
  const char16_t* key;
  const char* caption;
};
// The order here is the order of the rows in the sheet. The keys are stored without any prefix of
// their own; KeyOf turns them into the keys of the chosen settings when the rows are bound.
constexpr InterfaceText kInterfaceTexts[] = {
    {u"StringItems", "CartPropertyStringItems"},
    {u"StringItemPrice", "CartPropertyStringItemPrice"},
    {u"StringQuantity", "CartPropertyStringQuantity"},
    {u"StringItemTotal", "CartPropertyStringItemTotal"},
    {u"StringShippingFee", "CartPropertyStringShippingFee"},
    {u"StringShippingFeeFrom", "CartPropertyShippingFeeFrom"},
    {u"StringTax", "CartPropertyStringTax"},
    {u"StringEstimatedTotal", "CartPropertyStringEstimatedTotal"},
    {u"StringClose", "CartPropertyStringClose"},
    {u"StringCheckout", "CartPropertyStringCheckout"},
    {u"StringBack", "CartPropertyStringback"},
    {u"StringNext", "CartPropertyStringNext"},
    {u"StringSubmitOrder", "CartPropertyStringSubmitOrder"},
    {u"StringFirstName", "CartPropertyStringFirstName"},
    {u"StringLastName", "CartPropertyStringLastName"},
    {u"StringStreet", "CartPropertyStringStreet"},
    {u"StringZip", "CartPropertyStringZip"},
    {u"StringCity", "CartPropertyStringCity"},
    {u"StringCountry", "CartPropertyStringCountry"},
    {u"StringPhone", "CartPropertyStringPhone"},
    {u"StringMail", "CartPropertyStringMail"},
    {u"StringReenterMail", "CartPropertyStringReenterMail"},
    {u"StringPayment", "CartPropertyStringPayment"},
    {u"StringPersonalInformation", "CartPropertyStringPersonalInformation"},
    {u"StringThankYou", "CartPropertyStringThankYou"},
    {u"DateFormat", "CartPropertyDateFormat"},
    {nullptr, nullptr},
    {u"StringConditionsInfo", "CartPropertyConditionsInfo"},
    {u"StringAcceptConditions", "CartPropertyStringAcceptConditions"},
    {u"StringEmptyCart", "CartPropertyStringEmptyCart"},
    {u"StringTaxShort", "CartPropertyStringTaxShort"},
    {u"StringSubTotal", "CartPropertyStringSubTotal"},
    {u"StringTaxValue", "CartPropertyStringTaxValue"},
    {u"CartBackgroundColor", "CartPropertyCartBackgroundColor"},
    {u"StringConditions", "CartPropertyStringConditions"},
    {u"StringAdditionalConditions", "CartPropertyStringAdditionalConditions"},
    {u"StringContinuePaypal", "CartPropertyStringContinuePaypal"},
    {u"StringDiscount", "CartPropertyDiscount"},
};

// Texts of several lines, edited in the text dialog.
bool IsLong(QStringView key) {
  // The list names keys, not captions, and the comparison is by content. A key missing here gets a
  // single-line field, both in the interface texts and in rows added through Text.
  for (const char16_t* name : {u"MailerSendErrorMessage", u"StringThankYou", u"StringConditionsInfo",
                               u"StringAdditionalInformationCart", u"StringAdditionalInformationReview",
                               u"StringAdditionalInformationEmail"})
    if (key == QStringView(name)) return true;
  return false;
}

// Holds the one settings record and the project for a whole build, so the rows made through it are
// bound to the same record. It keeps a reference, so the settings must outlive it; the project may
// be null.
class SheetBuilder {
 public:
  SheetBuilder(claCartProperties& settings, claProject* project) : s(settings), project(project) {}

  // Appends a row and returns it, so the caller can add limits, entries or the project to the row
  // already in the sheet. The key picks the stored value and the caption picks the label.
  claPropertyRow& Row(claPropertyRows& rows, Kind kind, QStringView key, QStringView caption = {}) {
    // Without a caption the key names the label too: StoreMail gives CartPropertyStoreMail. With
    // one they part: StringAdditionalInformationCart with TextInCart is labelled
    // CartPropertyTextInCart but still writes the additional information.
    const QString captionKey = QStringLiteral("CartProperty") + (caption.isEmpty() ? key : caption).toString();
    return rows.Append(claPropertyRow::Bound(kind, s.Dyn(), captionKey, s.KeyOf(key)));
  }
  // A switch whose rows follow it: changing it rebuilds the sheet.
  bool Switch(claPropertyRows& rows, QStringView key) {
    // The project on the row is what makes a change rebuild the sheet. A plain checkbox row
    // without it would leave the dependent rows as they were at the last build.
    Row(rows, Kind::Checkbox, key).project = project;
    // Returns the value stored at this moment, so the caller can decide at once whether the
    // dependent rows follow. Nothing is written here: rows left out keep their stored values.
    return s.Switch(key);
  }
  // Picks the editor from the key, so MailerSendErrorMessage opens the text dialog while StoreMail
  // gets a plain field. The type sets what the field takes, such as a password or a decimal
  // number.
  claPropertyRow& Text(claPropertyRows& rows, QStringView key, int type = claPropertyRow::TypeText) {
    claPropertyRow& row = Row(rows, IsLong(key) ? Kind::TextAreaButton : Kind::Text, key);
    row.textType = type;
    return row;
  }
  // The kinds match the columns by position, so both lists need the same length and order. Tax,
  // for instance, passes three captions and three kinds: a text and two rates.
  claPropertyRow& List(claPropertyRows& rows, QStringView key, std::initializer_list<const char*> columns,
                       QVector<qint64> kinds) {
    claPropertyRow& row = Row(rows, Kind::ValueListButton, key);
    // Column captions are full language keys, unlike the key and caption given to Row, and are
    // translated here while the sheet is built.
    for (const char* column : columns) row.columns << Multilingual::GetString(QString::fromLatin1(column));
    row.columnKinds = std::move(kinds);
    row.project = project;
    return row;
  }

  claCartProperties& s;
  claProject* project;
};
}  // namespace

void claItemCart::Event_BuildPropertiesSelected(claPropertySections* properties) {
  if (!properties) return;
  // The project can be null. The choice between the project's settings and the cart's own is then
  // left out, and the rows that take a project or its media get null.
  claProject* project = Base();
  // The cart's own variables are kept apart from the chosen settings, because the switch that
  // chooses between the two has to be stored with the cart itself.
  claDynamicVariables& own = Dyn();
  // The record is chosen once: every row below writes into the settings that apply now.
  claCartProperties& settings = GetCartProperties();
  SheetBuilder b(settings, project);

  // Shop, mail, tax, shipping, discount and PayPal.
  claPropertyRows* shop = properties->AddSection(Multilingual::GetString(QStringLiteral("CartPropertyCart")));
  if (project) {
    // Bound to the cart's own variables with its plain key, not through the builder. Through the
    // builder it would be written into whichever record it had just selected.
    claPropertyRow& global =
        shop->Append(claPropertyRow::Bound(Kind::Checkbox, &own, QStringLiteral("CartPropertyUseGlobalCart"),
                                           QStringLiteral("UseGlobalCart")));
    // Changing this switch changes which record applies, so the whole sheet has to be built again:
    // the present rows are still bound to the former record.
    global.project = project;
    shop->Append(claPropertyRow::Bound(Kind::Message, nullptr, QStringLiteral("CartPropertyUseGlobalCartExplanation")))
        .info = true;
  }
  b.Text(*shop, u"StoreMail");
  b.Text(*shop, u"StoreMailSubject");
  // The switch row is appended before its value is tested, so it stays visible when off and the
  // server, user and password rows come directly below it.
  if (b.Switch(*shop, u"UseSmtp")) {
    b.Text(*shop, u"SmtpServer");
    b.Text(*shop, u"SmtpUser");
    b.Text(*shop, u"SmtpPassword", claPropertyRow::TypePassword);
  }
  if (b.Switch(*shop, u"HasMailerSendErrorMessage")) b.Text(*shop, u"MailerSendErrorMessage");
  shop->AddSeperator();
  b.Text(*shop, u"Currency");
  b.Text(*shop, u"DecimalPoint");
  // The tax table and the choice whether prices include tax appear only while tax is switched on.
  // The shipping fee row after this block does not depend on it.
  if (b.Switch(*shop, u"HasTax")) {
    b.List(*shop, u"Tax", {"CartPropertyTaxAmountCountry", "CartPropertyTaxAmountTax", "CartPropertyTaxAmountTaxVatId"},
           {claPropertyRow::ColumnText, claPropertyRow::ColumnRate, claPropertyRow::ColumnRate});
    b.Row(*shop, Kind::Checkbox, u"TaxIncluded");
  }
  b.Row(*shop, Kind::Checkbox, u"HasShippingFee");
  // Two levels of dependence: the switch brings in the type, and the type decides which one of the
  // two amounts is shown.
  if (b.Switch(*shop, u"HasDiscount")) {
    claPropertyRow& type = b.Row(*shop, Kind::PopupRebuild, u"DiscountType");
    type.entries = {claPropertyPopupEntry::Choice(qint64(0), QStringLiteral("CartPropertyDiscountTypePercent")),
                    claPropertyPopupEntry::Choice(qint64(1), QStringLiteral("CartPropertyDiscountTypeTotal"))};
    type.project = project;
    // Only a stored 0 shows the percentage; every other value shows the fixed total. So 1 leads to
    // DiscountTotal, and the amount row that is left out keeps its value in the settings. Either
    // amount has 0 as its lower limit.
    if (settings.Integer(u"DiscountType") == 0)
      b.Text(*shop, u"DiscountPercent", claPropertyRow::TypeDecimal).minimum = 0;
    else
      b.Text(*shop, u"DiscountTotal", claPropertyRow::TypeDecimal).minimum = 0;
  }
  shop->AddSeperator();
  // The credentials, the sandbox switch and the shop name exist in the sheet only while PayPal is
  // on. The address row needs the sandbox to be off as well.
  if (b.Switch(*shop, u"HasPaypal")) {
    b.Text(*shop, u"PaypalApiClientId", claPropertyRow::TypePassword);
    b.Text(*shop, u"PaypalApiSecret", claPropertyRow::TypePassword);
    // The sandbox for trying the shop out, else PayPal's live interface or an address of PayPal's
    // that the user names; the panel says so when the address is none of PayPal's.
    if (!b.Switch(*shop, u"PaypalSandbox")) {
      // The project makes an edit of the address rebuild the sheet. The message below is decided
      // during the build, so without it the message would lag behind the text entered.
      b.Text(*shop, u"PaypalApiAddress").project = project;
      if (!claCartProperties::IsPaypalAddress(settings.Text(u"PaypalApiAddress")))
        b.Row(*shop, Kind::Message, u"PaypalApiAddress", u"PaypalApiAddressRefused");
    }
    b.Row(*shop, Kind::Checkbox, u"HasPaypalPlus");
    b.Text(*shop, u"StringShopName");
  }

  // Payments, countries, order options and conditions.
  claPropertyRows* order = properties->AddSection(Multilingual::GetString(QStringLiteral("CartPropertyPayments")));
  // Two columns with two kinds: the method is text and the fee an amount. The table rows that
  // follow keep the same pairing by position.
  b.List(*order, u"Payments", {"CartPropertyPaymentsMethod", "CartPropertyPaymentsFee"},
         {claPropertyRow::ColumnText, claPropertyRow::ColumnAmount});
  b.List(*order, u"Countries",
         {"CartPropertyCountriesCountry", "CartPropertyCountriesShippingFee", "CartPropertyCountriesFreeFrom",
          "CartPropertyCountriesCode"},
         {claPropertyRow::ColumnText, claPropertyRow::ColumnAmount, claPropertyRow::ColumnAmount, claPropertyRow::ColumnText});
  order->AddSeperator();
  if (b.Switch(*order, u"HasState")) b.Text(*order, u"StringState");
  if (b.Switch(*order, u"HasCompany")) {
    b.Text(*order, u"StringCompany");
    // Nested in the company switch, so the VAT number's text appears only with both switches on.
    // Turning the company off hides the inner switch but does not reset it.
    if (b.Switch(*order, u"HasVatId")) b.Text(*order, u"StringVatId");
  }
  if (b.Switch(*order, u"HasComment")) b.Text(*order, u"StringComment");
  b.Row(*order, Kind::Checkbox, u"GenerateOrderNumber");
  b.Row(*order, Kind::Checkbox, u"OpenCartAfterAddToCart");
  order->AddSeperator();
  // One row edits two things: the link object it points to and, through its checkbox, the separate
  // key that says whether the link is used. The pointer leads into the settings, so the row must
  // not outlive them.
  claPropertyRow& conditions = b.Row(*order, Kind::LinkButton, u"ConditionsLink");
  conditions.linkObject = &settings.ConditionsLink();
  conditions.checkboxKey = settings.KeyOf(u"HasConditionsLink");
  claPropertyRow& additional = b.Row(*order, Kind::LinkButton, u"AdditionalConditionsLink");
  additional.linkObject = &settings.AdditionalConditionsLink();
  additional.checkboxKey = settings.KeyOf(u"HasAdditionalConditionsLink");
  // The additional information in the cart, the order summary and the confirmation mail.
  b.Row(*order, Kind::TextAreaButton, u"StringAdditionalInformationCart", u"TextInCart");
  // The caption differs from the key, so this row is labelled CartPropertyTextInOrderSummary while
  // its text is stored under StringAdditionalInformationReview.
  b.Row(*order, Kind::TextAreaButton, u"StringAdditionalInformationReview", u"TextInOrderSummary");
  b.Row(*order, Kind::TextAreaButton, u"StringAdditionalInformationEmail", u"OrderConfirmation");
  // The shop runs on PHP scripts of the web server.
  order->Append(claPropertyRow::Bound(Kind::PhpMessage, nullptr, QStringLiteral("PhpMessage")));

  // The cart button. The type is read twice, so a stored type other than 0 and 1 shows the rows
  // common to both only.
  claPropertyRows* button = properties->AddSection(Multilingual::GetString(QStringLiteral("CartPropertyButton")));
  claPropertyRow& type = b.Row(*button, Kind::PopupRebuild, u"ButtonType");
  type.entries = {claPropertyPopupEntry::Choice(qint64(0), QStringLiteral("CartPropertyButtonTypeButton")),
                  claPropertyPopupEntry::Choice(qint64(1), QStringLiteral("CartPropertyButtonTypeText"))};
  // The rows below depend on the type, so the popup needs the project to have the sheet rebuilt
  // after a choice.
  type.project = project;
  if (settings.Integer(u"ButtonType") == 1) {
    claPropertyRow& font = button->Append(claPropertyRow::Bound(Kind::FontButton, settings.Dyn(),
                                                                QStringLiteral("CartPropertyButtonFont")));
    // The font row has no key of its own; it edits the font part of the settings through this
    // pointer, and the project goes with it.
    font.part = &settings.ButtonFont();
    font.project = project;
    b.Text(*button, u"StringButtonCartItems");
    b.Text(*button, u"StringButtonCartItems1");
  }
  b.Text(*button, u"StringButtonCheckout");
  b.Row(*button, Kind::Checkbox, u"ButtonAnimation");
  // Type 0 alone gets the badge colours and the picture. For type 1 the section has the font and
  // the two item texts instead, placed above the rows common to both.
  if (settings.Integer(u"ButtonType") == 0) {
    b.Row(*button, Kind::SliderColor, u"ButtonBadgeColor");
    b.Row(*button, Kind::Color, u"ButtonBadgeFontColor");
    button->AddSeperator();
    claPropertyRow& picture = b.Row(*button, Kind::File, u"ButtonPictureId");
    // Without a project there is no media library to choose from, so the row gets null rather than
    // an address taken through a null project.
    picture.media = project ? &project->Media() : nullptr;
    picture.fileTypes = QStringLiteral("JPG Image;PNG Image;GIF Image;SVG Image");
    picture.checkboxKey = settings.KeyOf(u"HasButtonPicture");
    picture.project = project;
    // The effects belong to the picture, so they follow only while its checkbox is on. The project
    // on the picture row lets a change of that checkbox bring them in or take them out.
    if (settings.Switch(u"HasButtonPicture")) button->AppendPart(&settings.Effects(), false);
  }

  // The curtain behind the store window; a separator sets the opacity apart from a picture or
  // video the curtain shows.
  claPropertyRows* curtain =
      properties->AddSection(Multilingual::GetString(QStringLiteral("CartPropertyPageBackground")));
  // The background is a part with keys of its own, so its switches are read through its KeyOf from
  // the same variables the rows are bound to.
  const claBackground& background = settings.CurtainBackground();
  curtain->AppendPart(&settings.CurtainBackground(), false);
  const claDynamicVariables& store = *settings.Dyn();
  // A stored video flag counts only if this background allows video at all. With the flag set but
  // video not allowed, and no picture, no separator is added.
  if (store.GetBool(background.KeyOf(u"HasBackgroundImage")) ||
      (background.AllowVideoBackground() && store.GetBool(background.KeyOf(u"BackgroundHasVideo"))))
    curtain->AddSeperator();
  b.Row(*curtain, Kind::Slider, u"CurtainBackgroundOpacity").maximum = 100;

  // The store window's look, then its texts.
  claPropertyRows* texts = properties->AddSection(Multilingual::GetString(QStringLiteral("CartPropertyUserInterface")));
  texts->AppendPart(&settings.StoreBackground(), false);
  texts->AddSeperator();
  texts->AppendPart(&settings.StorePadding(), false);
  texts->AddSeperator();
  texts->AppendPart(&settings.StoreBorder(), false);
  texts->AddSeperator();
  claPropertyRow& storeFont = texts->Append(claPropertyRow::Bound(Kind::FontButton, settings.Dyn(),
                                                                  QStringLiteral("CartPropertyStoreFont")));
  storeFont.part = &settings.StoreFont();
  storeFont.project = project;
  texts->AddSeperator();
  // Walks the table once, in order, so its null entry falls between DateFormat and the text about
  // the conditions.
  for (const InterfaceText& text : kInterfaceTexts) {
    if (!text.key) {
      texts->AddSeperator();
      continue;
    }
    const QStringView key(text.key);
    // The colour is tested first as it is the one entry that is not a text. StringThankYou then
    // becomes a text dialog button, and StringTax a plain field.
    const Kind kind = key == u"CartBackgroundColor" ? Kind::Color : IsLong(key) ? Kind::TextAreaButton : Kind::Text;
    // Appended directly, because the table's captions are already complete. Row would put
    // CartProperty in front again and look up CartPropertyCartPropertyDiscount for the discount.
    texts->Append(claPropertyRow::Bound(kind, settings.Dyn(), QString::fromLatin1(text.caption), settings.KeyOf(key)));
  }

  // The shop's link style.
  claPropertyRows* links = properties->AddSection(Multilingual::GetString(QStringLiteral("CartPropertyLinkStyle")));
  claPropertyRow& linkFont = links->Append(claPropertyRow::Bound(Kind::FontButton, settings.Dyn(),
                                                                 QStringLiteral("CartPropertyLinkFont")));
  // As with the other font buttons, the row edits a part of the settings in place, here the font
  // of links; the link effects follow as rows of their own.
  linkFont.part = &settings.LinkFont();
  linkFont.project = project;
  links->AppendPart(&settings.LinkEffects(), false);
}
