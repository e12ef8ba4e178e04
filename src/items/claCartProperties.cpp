/*
 * Declares the defaults of a shop's settings, builds the style parts over the same store, and
 * keeps the stored values in order when a project is loaded, scanned for used media or copied.
 * Values are found by keys made of the prefix and a name, so declaration, constructor and reads
 * have to agree on both. The constructor puts the defaults in place before it creates the parts.
 * Base, load and media events are then passed on to the parts, while the record's own tables and
 * links are handled here. On loading, the country list comes before the tax rows, which take their
 * names from it.
 */
#include "claCartProperties.h"
#include "claPropertyTable.h"
#include "claShopCountries.h"

#include "Multilingual.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claException.h"
#include "claFont.h"
#include "claLink.h"
#include "claMedia.h"
#include "claPadding.h"
#include "claProject.h"
#include "claUsedMedia.h"

#include <QRegularExpression>

namespace {
const claColor kBlack(0, 0, 0);
const claColor kWhite(255, 255, 255);

// The texts of the cart and the checkout with the language keys of their defaults.
struct TextKey {
  // The key is joined to the record's prefix, the language key goes through LocalText, which reads
  // it as Latin-1.
  const char16_t* key;
  const char* language;
};
constexpr TextKey kTexts[] = {
    {u"StringItems", "CartDefaultItems"},
    {u"StringItemPrice", "CartDefaultItemPrice"},
    {u"StringQuantity", "CartDefaultQuantity"},
    {u"StringItemTotal", "CartDefaultItemTotal"},
    {u"StringShippingFee", "CartDefaultShippingFee"},
    {u"StringTax", "CartDefaultTax"},
    {u"StringEstimatedTotal", "CartDefaultEstimatedTotal"},
    {u"StringClose", "CartDefaultClose"},
    {u"StringCheckout", "CartDefaultCheckout"},
    {u"StringBack", "CartDefaultBack"},
    {u"StringNext", "CartDefaultNext"},
    {u"StringSubmitOrder", "CartDefaultSubmitOrder"},
    {u"StringFirstName", "CartDefaultFirstName"},
    {u"StringLastName", "CartDefaultLastName"},
    {u"StringStreet", "CartDefaultStreet"},
    {u"StringZip", "CartDefaultZip"},
    {u"StringCity", "CartDefaultCity"},
    {u"StringCountry", "CartDefaultCountry"},
    {u"StringPhone", "CartDefaultPhone"},
    {u"StringMail", "CartDefaultMail"},
    {u"StringReenterMail", "CartDefaultReenterMail"},
    {u"StringPayment", "CartDefaultPayment"},
    {u"StringPersonalInformation", "CartDefaultPersonalInformation"},
    {u"StringThankYou", "CartDefaultThankYou"},
    {u"DateFormat", "CartDefaultDateFormat"},
    {u"StringAdditionalInformationCart", "CartDefaultAdditionalInformationCart"},
    {u"StringAdditionalInformationReview", "CartDefaultAdditionalInformationReview"},
    {u"StringAdditionalInformationEmail", "CartDefaultAdditionalInformationEmail"},
    {u"StringAcceptConditions", "CartDefaultAcceptConditions"},
    {u"StringEmptyCart", "CartDefaultEmptyCart"},
    {u"StringTaxShort", "CartDefaultTaxShort"},
    {u"StringSubTotal", "CartDefaultSubTotal"},
    {u"StringTaxValue", "CartDefaultTaxValue"},
    {u"StringShippingFeeFrom", "CartDefaultShippingFeeFrom"},
    {u"StringConditionsInfo", "CartPropertyDefaultConditionsInfo"},
};

QString LocalText(const char* languageKey) { return Multilingual::GetString(QString::fromLatin1(languageKey)); }

// The variant of the part table made for a store its owner's table did not fill: the defaults
// hold texts of the language in use.
QString Variant(const QString& prefix) { return prefix + u'/' + QString::number(Multilingual::Generation()); }

// The two flags are the same ones the constructor gives the link state fonts; change them in both
// places together.
void DeclareStateFont(claPropertyTable& t, const QString& prefix) { claFont::Declare(t, prefix, false, false); }
}  // namespace

QString claCartProperties::DefaultList(const QString& key) {
  QString list = Multilingual::GetString(key);
  // CR LF has to be replaced before the single LF: "a\r\nb" becomes "a\rb", while the other order
  // would give "a\r\rb", a list with an empty row in the middle.
  list.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
  list.replace(u'\n', u'\r');
  return list;
}

// The order of the calls matters: where a part declares a key that the record sets as well, the
// record's line stands first and its value is kept. Moving a part's Declare above such lines would
// bring back the part's own default. Each part's prefix here must also be the one the constructor
// builds that part with.
void claCartProperties::Declare(claPropertyTable& t, const QString& prefix) {
  const auto add = [&](QStringView name, const claValue& value) { t.Add(prefix, name, value); };
  // Design keys are passed as one joined key, with a flag for the critical ones, whose values a
  // design file carries empty. A new setting that holds a credential or a private address needs
  // that flag.
  const auto design = [&](QStringView name, const claValue& value, bool critical = false) {
    t.AddDesign(QString(prefix + name), value, critical);
  };
  // Mail and SMTP.
  design(u"StoreMail", QString(), true);
  add(u"UseSmtp", false);
  design(u"SmtpServer", QString(), true);
  design(u"SmtpUser", QString(), true);
  design(u"SmtpPassword", QString(), true);
  add(u"HasMailerSendErrorMessage", true);
  design(u"MailerSendErrorMessage", LocalText("CartPropertyDefaultMailerSendErrorMessage"));
  design(u"StoreMailSubject", LocalText("CartDefaultStoreMailSubject"));
  // Currency, tax, shipping and discount.
  design(u"Currency", LocalText("CartDefaultCurrency"));
  design(u"DecimalPoint", LocalText("CartDefaultDecimalPoint"));
  // The tax, payment and country defaults go through DefaultList rather than LocalText because
  // their rows must be separated by CR alone.
  add(u"Tax", DefaultList(QStringLiteral("CartDefaultTaxAmount")));
  add(u"HasTax", true);
  add(u"TaxIncluded", true);
  add(u"HasShippingFee", true);
  add(u"HasDiscount", false);
  add(u"DiscountType", qint64(0));
  add(u"DiscountPercent", 10.0);
  add(u"DiscountTotal", 5.0);
  design(u"Payments", DefaultList(QStringLiteral("CartDefaultPayments")));
  design(u"Countries", DefaultList(QStringLiteral("CartDefaultCountries")));
  // Customer fields.
  design(u"StringState", LocalText("CartDefaultState"));
  add(u"HasState", true);
  design(u"StringCompany", LocalText("CartDefaultCompany"));
  add(u"HasCompany", true);
  design(u"StringVatId", LocalText("CartDefaultVatId"));
  add(u"HasVatId", true);
  add(u"OpenCartAfterAddToCart", false);
  // Conditions: a page link opened in a new window, no page chosen yet.
  design(u"StringConditions", LocalText("CartDefaultConditions"));
  add(u"HasConditionsLink", false);
  add(u"ConditionsLink", QStringLiteral("0\t1"));
  design(u"StringAdditionalConditions", LocalText("CartDefaultAdditionalConditions"));
  add(u"HasAdditionalConditionsLink", false);
  add(u"AdditionalConditionsLink", QStringLiteral("0\t1"));
  design(u"StringComment", LocalText("CartDefaultComment"));
  add(u"HasComment", true);
  add(u"GenerateOrderNumber", true);
  // The cart button.
  add(u"HasButtonPicture", false);
  add(u"ButtonPictureId", qint64(0));
  add(u"ButtonPictureHoverPicture", qint64(0));
  add(u"ButtonPictureActivePicture", qint64(0));
  // The hover and active picture keys above begin with this part's prefix, so they belong to the
  // effects part, which also carries their media when the record is copied.
  claEffects::Declare(t, prefix + u"ButtonPicture");
  add(u"ButtonAnimation", true);
  add(u"ButtonBadgeColor", claColor(255, 0, 0));
  add(u"ButtonBadgeFontColor", kWhite);
  add(u"CurtainBackgroundOpacity", qint64(80));
  claBackground::Declare(t, prefix + u"Curtain", true, kBlack, false);
  // The store window: these values win over the parts' own defaults.
  add(u"StoreColorEnabled", true);
  add(u"StoreColor", kBlack);
  claFont::Declare(t, prefix + u"Store", true, false);
  // Under the prefix "GlobalCart" the first key is "GlobalCartStorePaddingLeft", the same key the
  // padding part forms from its prefix "GlobalCartStore" and its own "PaddingLeft".
  for (const char16_t* side : {u"StorePaddingLeft", u"StorePaddingTop", u"StorePaddingRight", u"StorePaddingBottom"})
    add(side, qint64(15));
  claPadding::Declare(t, prefix + u"Store");
  claBackground::Declare(t, prefix + u"Store", true, kWhite, false);
  for (const char16_t* side :
       {u"StoreBorderLeftWidth", u"StoreBorderTopWidth", u"StoreBorderRightWidth", u"StoreBorderBottomWidth"})
    add(side, qint64(3));
  // The zero widths passed here do not take effect for the store window, since the loop above has
  // already declared 3 for the four sides.
  claBorder::Declare(t, prefix + u"Store", 0, 0, 0, 0);
  // Texts, the cart's colour and the button texts.
  for (const TextKey& text : kTexts) design(text.key, LocalText(text.language));
  add(u"CartBackgroundColor", claColor(0xdd, 0xdd, 0xdd));
  add(u"ButtonType", qint64(0));
  design(u"StringButtonCartItems", LocalText("CartDefaultButtonCartItems"));
  design(u"StringButtonCartItems1", LocalText("CartDefaultButtonCartItems1"));
  design(u"StringButtonCheckout", LocalText("CartDefaultButtonCheckout"));
  claFont::Declare(t, prefix + u"Button", true, false);
  // PayPal. The address of PayPal's REST interface is a setting so that a shop can use PayPal's
  // sandbox while it is being tried out.
  add(u"HasPaypal", false);
  design(u"StringContinuePaypal", LocalText("CartDefaultContinuePaypal"));
  design(u"StringShopName", LocalText("CartDefaultShopName"));
  design(u"PaypalApiClientId", QString(), true);
  design(u"PaypalApiSecret", QString(), true);
  design(u"HasPaypalPlus", false);
  design(u"StringDiscount", LocalText("CartDefaultDiscount"));
  add(u"PaypalApiAddress", QStringLiteral("https://api-m.paypal.com"));
  add(u"PaypalSandbox", false);
  // The shop's links: hover and active change the font, visited does not.
  claFont::Declare(t, prefix + u"Link", false, false);
  add(u"LinkHoverChangeFont", true);
  add(u"LinkActiveChangeFont", true);
  claEffects::Declare(t, prefix + u"Link");
  // The state prefixes extend the "Link" prefix of the effects part, and the constructor creates
  // one font for each of them.
  for (const char16_t* state : {u"LinkHover", u"LinkActive", u"LinkVisited"}) DeclareStateFont(t, prefix + state);
}

claCartProperties::claCartProperties(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {
  // The defaults are added before any part is created over the store. The variant carries the
  // language generation, so a table made in one language is not taken for another after a change
  // of language.
  AddPartDefaults(u"StoreMail", "cart", [&] { return Variant(prefix); },
                  [&](claPropertyTable& t) { Declare(t, prefix); });
  mConditionsLink = std::make_unique<claLink>(project);
  mAdditionalConditionsLink = std::make_unique<claLink>(project);
  mEffects = std::make_unique<claEffects>(store, prefix + u"ButtonPicture", project);
  mCurtainBackground = std::make_unique<claBackground>(store, prefix + u"Curtain", project, true, kBlack, true, false);
  mStoreFont = std::make_unique<claFont>(store, prefix + u"Store", project, true, false);
  mStorePadding = std::make_unique<claPadding>(store, prefix + u"Store", project, false);
  mStoreBackground = std::make_unique<claBackground>(store, prefix + u"Store", project, true, kWhite, true, false);
  mStoreBorder = std::make_unique<claBorder>(store, prefix + u"Store", project, 0, 0, 0, 0, false);
  mButtonFont = std::make_unique<claFont>(store, prefix + u"Button", project, true, false);
  mLinkFont = std::make_unique<claFont>(store, prefix + u"Link", project, false, false);
  // ParentFont is a plain pointer, so the store font must exist before this line and outlive the
  // link font. The member order in the class sees to the second: members are destroyed in reverse,
  // the link effects first, then the link font, later the store font.
  mLinkFont->ParentFont = mStoreFont.get();
  mLinkEffects = std::make_unique<claEffects>(store, prefix + u"Link", project);
  // A link state shows the link font where it changes nothing, which shows the store font.
  const auto stateFont = [&](const char16_t* state) {
    // The font is created without a smart pointer because it is handed to the effects part, which
    // owns its state fonts.
    auto* font = new claFont(store, prefix + state, project, false, false);
    font->ParentFont = mLinkFont.get();
    return font;
  };
  mLinkEffects->HoverFont = stateFont(u"LinkHover");
  mLinkEffects->ActiveFont = stateFont(u"LinkActive");
  mLinkEffects->VisitedFont = stateFont(u"LinkVisited");
}

// Defined here, where the part classes are complete: the header only names them, and a unique_ptr
// cannot delete an incomplete type.
claCartProperties::~claCartProperties() = default;

bool claCartProperties::IsPaypalAddress(const QString& address) {
  // Anchored at both ends, so a host that merely contains PayPal's name does not match, nor does
  // an address with a port, a path or plain http. One closing slash is accepted, and letter case
  // and surrounding blanks do not matter.
  static const QRegularExpression paypal(QStringLiteral("^https://api(-m)?(\\.sandbox)?\\.paypal\\.com/?$"),
                                         QRegularExpression::CaseInsensitiveOption);
  return paypal.match(address.trimmed()).hasMatch();
}

QString claCartProperties::PaypalAddress() const {
  // The sandbox switch wins over the address setting, which stays stored and applies again once
  // the switch is off.
  return Switch(u"PaypalSandbox") ? QStringLiteral("https://api-m.sandbox.paypal.com") : Text(u"PaypalApiAddress").trimmed();
}

QString claCartProperties::Text(QStringView name) const { return Dyn()->GetString(KeyOf(name)); }
bool claCartProperties::Switch(QStringView name) const { return Dyn()->GetBool(KeyOf(name)); }
qint64 claCartProperties::Integer(QStringView name) const { return Dyn()->GetInt(KeyOf(name)); }
double claCartProperties::Number(QStringView name) const { return Dyn()->GetDouble(KeyOf(name)); }

void claCartProperties::Event_SetBase(claProject* project) {
  // The casts give the list one common pointer type, without which the loop could not deduce it. A
  // style part added to the class has to be added here and in Event_Loaded as well.
  for (claItemPart* part : {static_cast<claItemPart*>(mButtonFont.get()), static_cast<claItemPart*>(mCurtainBackground.get()),
                            static_cast<claItemPart*>(mStoreBackground.get()), static_cast<claItemPart*>(mStoreBorder.get()),
                            static_cast<claItemPart*>(mStoreFont.get()), static_cast<claItemPart*>(mStorePadding.get()),
                            static_cast<claItemPart*>(mEffects.get()), static_cast<claItemPart*>(mLinkFont.get()),
                            static_cast<claItemPart*>(mLinkEffects.get())})
    part->CallSetBase(project);
  // The links name pages and media of the project the record belongs to now.
  mConditionsLink->SetBase(project);
  mAdditionalConditionsLink->SetBase(project);
}

void claCartProperties::Event_UseMedia(claUsedMedia* used) {
  if (!used) return;
  // Counted whether or not the button shows it: the user may switch it on again.
  used->Count(Dyn()->GetInt(KeyOf(u"ButtonPictureId")));
  // Of the style parts only the backgrounds and the effects are asked for media; the fonts, the
  // padding and the border are not.
  mCurtainBackground->CallUseMedia(used);
  mStoreBackground->CallUseMedia(used);
  mEffects->CallUseMedia(used);
  mLinkEffects->CallUseMedia(used);
  // The link object does not read the store itself, so the stored text is put into it before it is
  // asked for its media.
  mConditionsLink->Link = Dyn()->GetString(KeyOf(u"ConditionsLink"));
  mConditionsLink->UseMedia(*used);
  mAdditionalConditionsLink->Link = Dyn()->GetString(KeyOf(u"AdditionalConditionsLink"));
  mAdditionalConditionsLink->UseMedia(*used);
}

QString claCartProperties::MigrateCountries(const QString& countries) {
  if (countries.isEmpty()) return countries;
  QStringList rows = countries.split(u'\r');
  bool changed = false;
  for (QString& row : rows) {
    if (row.isEmpty()) continue;
    // Cells are counted as tabs plus one: "A\tB\tC" has three and becomes "A\tB\tC\t", the fourth
    // one empty. Rows with another number of cells are left alone, so running this again on a
    // migrated list changes nothing. Empty rows are skipped but kept, so the list keeps its row
    // count.
    const qsizetype cells = row.count(u'\t') + 1;
    if (cells == 3) {
      row += u'\t';
      changed = true;
    }
  }
  // The untouched input is returned when no row changed, so the caller can tell by comparing
  // whether there is something to write.
  return changed ? rows.join(u'\r') : countries;
}

void claCartProperties::Event_Loaded() {
  for (claItemPart* part : {static_cast<claItemPart*>(mButtonFont.get()), static_cast<claItemPart*>(mCurtainBackground.get()),
                            static_cast<claItemPart*>(mEffects.get()), static_cast<claItemPart*>(mLinkEffects.get()),
                            static_cast<claItemPart*>(mLinkFont.get()), static_cast<claItemPart*>(mStoreBackground.get()),
                            static_cast<claItemPart*>(mStoreBorder.get()), static_cast<claItemPart*>(mStoreFont.get()),
                            static_cast<claItemPart*>(mStorePadding.get())})
    part->CallLoaded();
  // Older files keep three cells a country; the checkout reads four. The user's rows stay, and a
  // list the user emptied stays empty: a plain write, since the file only changes its form.
  const QString key = KeyOf(u"Countries");
  const QString countries = Dyn()->GetString(key);
  const QString migrated = MigrateCountries(countries);
  if (migrated != countries) Dyn()->Assign(key, migrated);
  // Has to follow the migration, because it parses the country list from the store and should find
  // the four-cell form there.
  NameTaxRowsAsCountries();
}

void claCartProperties::NameTaxRowsAsCountries() {
  // A design keeps its tax rates while its country list takes the program's language, and an
  // older project may name its tax rows in another language than its list: the rows are renamed
  // after the list's countries, and the owner is told.
  const QString key = KeyOf(u"Tax");
  const QString tax = Dyn()->GetString(key);
  const QString named = claShopCountries::NamedAsList(tax, claShopCountries::Parse(Text(u"Countries")));
  // Rows that already carry the list's names end here, so an ordinary load neither marks the
  // project as changed nor adds a note.
  if (named == tax) return;
  Dyn()->Assign(key, named);
  // Without a project the rows are still renamed, only the mark and the note are dropped. Unlike
  // the country migration, which is a silent change of form, this one alters names the user can
  // see.
  if (claProject* project = Base()) {
    project->ChangedByLoad = true;
    project->LoadNotes << Multilingual::GetString(QStringLiteral("CartTaxRowsRenamedNote"));
  }
}

void claCartProperties::Duplicate(claDynamicVariables& record, claMedia* source, claMedia* target) const {
  // Checked before the first write, so a call without a source library leaves the copy's record as
  // it was.
  if (!source) throw claNilObjectException(QStringLiteral("No media library to copy the shop settings from."));
  const QString key = KeyOf(u"ButtonPictureId");
  // Old media keys are read from this record's store and new ones written to the copy. The key is
  // formed with this record's prefix, so the copy must keep its settings under the same one.
  record.Assign(key, source->DuplicateMedia(target, Dyn()->GetInt(key)));
  mEffects->Duplicate(record, source, target);
  mCurtainBackground->Duplicate(record, source, target);
  mStoreBackground->Duplicate(record, source, target);
  // A conditions link to a media file names the copy of that file.
  for (const char16_t* name : {u"ConditionsLink", u"AdditionalConditionsLink"}) {
    const QString linkKey = KeyOf(name);
    const QString link = Dyn()->GetString(linkKey);
    // Only links of kind 2 name a media file; the others keep the text the copy already holds.
    if (claLink::IntegerValue(claLink::Field(link, 1)) != 2) continue;
    QStringList fields = link.split(u'\t');
    // The media key stands in the third cell, so a link with fewer cells has no file chosen and
    // nothing to copy.
    if (fields.size() < 3) continue;
    // Only this cell is replaced: if file 17 becomes 5 in the target library, the cell turns from
    // "17" into "5" and the rest of the link is joined again unchanged.
    fields[2] = QString::number(source->DuplicateMedia(target, claLink::IntegerValue(fields[2])));
    record.Assign(linkKey, fields.join(u'\t'));
  }
}
