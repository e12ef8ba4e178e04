// The product item: its settings and parts, product ids, copies, media use, drawing and export.
#include "claItemProduct.h"
#include "claLabelLines.h"
#include "claThreadLocals.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claButton.h"
#include "claCanvasView.h"
#include "claItemButton.h"
#include "claCartProperties.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claFont.h"
#include "claGraphics.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claMainThreadExecutor.h"
#include "claMedia.h"
#include "claPadding.h"
#include "claPage.h"
#include "claPageTurns.h"
#include "claProject.h"
#include "claPropertyRows.h"
#include "claPropertySections.h"
#include "claShopExport.h"
#include "claStoreProducts.h"
#include "claStylesheets.h"
#include "claUndoManager.h"
#include "claShopCountries.h"
#include "claUsedMedia.h"
#include "claUserInterface.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>
#include <functional>

namespace {
// The thread's measuring picture: a build measures on its threads.
claThreadLocal<QImage> tProductPicture([] { return QImage(1, 1, QImage::Format_ARGB32_Premultiplied); });
}  // namespace

using namespace claShopExport;

namespace {
const claColor kWhite(255, 255, 255);

void DeclareProduct(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  t.Add(u"CaptionPaddingTop", qint64(6));
  t.Add(u"Alignment", qint64(1));
  t.Add(u"FontStyleEnabled", true);
  t.Add(u"FontBold", true);
  t.Add(u"FontColorEnabled", true);
  t.Add(u"FontColor", kWhite);
  t.Add(u"Price", 9.9);
  t.Add(u"Label", Multilingual::GetString(QStringLiteral("ProductDefaultLabel")));
  t.Add(u"Name", QString());
  t.Add(u"ProductId", QString());
  t.AddDesign(u"DoubleKeyAlreadyWarnedId", QString(), false);
  t.Add(u"Tax", claCartProperties::DefaultList(QStringLiteral("ProductDefaultTaxAmount")));
  t.Add(u"HasTax", false);
  claFont::Declare(t, QStringLiteral("Font"), false, false);
  claPadding::Declare(t, QStringLiteral("Caption"));
  t.Add(u"HasButtonPicture", false);
  t.Add(u"ButtonPictureId", qint64(0));
  t.Add(u"ButtonPictureHoverPicture", qint64(0));
  t.Add(u"ButtonPictureActivePicture", qint64(0));
  claEffects::Declare(t, QStringLiteral("ButtonPicture"));
}

QString PhpLiteral(const QString& text) { return u'\'' + claCreateWebsite::GetPhpSingleQuotedString(text) + u'\''; }
}  // namespace

claItemProduct::claItemProduct() = default;
claItemProduct::~claItemProduct() = default;

const claPropertyTable& claItemProduct::Event_Table() const {
  static const claOwnerKind kind(&DeclareProduct);
  return kind.Table();
}

void claItemProduct::Event_Construct() {
  SetType(QStringLiteral("Product"));
  claDynamicVariables& d = Dyn();
  mFont = std::make_unique<claFont>(&d, QStringLiteral("Font"), Base(), false, false);
  mPadding = std::make_unique<claPadding>(&d, QStringLiteral("Caption"), Base(), false);
  mEffects = std::make_unique<claEffects>(&d, QStringLiteral("ButtonPicture"), Base());
}

std::unique_ptr<claPageItem> claItemProduct::Event_Duplicate(claProject* project, claMedia* source, claMedia* target) {
  auto copy = claPageItem::New<claItemProduct>(project, Dyn().Duplicate(project), 0);
  if (source) {
    copy->Dyn().Assign(u"ButtonPictureId", source->DuplicateMedia(target, Dyn().GetInt(u"ButtonPictureId")));
    mEffects->Duplicate(copy->Dyn(), source, target);
  }
  return copy;
}

void claItemProduct::Event_SetBase(claProject* project) {
  claDynamicVariables& d = Dyn();
  if (project && (d.GetString(u"ProductId").isEmpty() || d.GetString(u"Name").isEmpty())) {
    // Bookkeeping of the binding: one counter value serves the id and the name.
    const qint64 counter = project->Dyn().GetInt(u"ProductCounter") + 1;
    project->Dyn().Assign(u"ProductCounter", counter);
    if (d.GetString(u"ProductId").isEmpty()) d.Assign(u"ProductId", QString(QStringLiteral("PRO-") + QString::number(counter)));
    if (d.GetString(u"Name").isEmpty())
      d.Assign(u"Name", Multilingual::GetString(QStringLiteral("ProductDefaultName"), QString::number(counter)));
  }
  mFont->CallSetBase(project);
  mEffects->CallSetBase(project);
}

void claItemProduct::Event_UseMedia(claUsedMedia* used) {
  if (used) used->Count(Dyn().GetInt(u"ButtonPictureId"));
  mEffects->CallUseMedia(used);
}

QString claItemProduct::Event_GetSearchIndexContent() { return Dyn().GetString(u"Label"); }

void claItemProduct::Event_Loaded() {
  mEffects->CallLoaded();
  mFont->CallLoaded();
  mPadding->CallLoaded();
}

namespace {
// The own button picture when it is switched on and decodes, else none; `divisor` halves a retina
// project's and an SVG's picture.
QImage OwnPicture(const claDynamicVariables& d, claProject* project, double& divisor) {
  divisor = 1.0;
  if (!project || !d.GetBool(u"HasButtonPicture")) return QImage();
  const qint64 id = d.GetInt(u"ButtonPictureId");
  if (id < 1) return QImage();
  QImage picture = project->Media().GetPicture(id, 0, 0);
  // The library stands its damaged-file mark in for a picture it lacks or cannot decode: no own
  // picture then, the built-in button.
  if (picture.cacheKey() == claMedia::DamagedFileIcon().cacheKey()) return QImage();
  if (!picture.isNull() && (project->IsRetina() || project->Media().GetType(id) == u"svg")) divisor = 2.0;
  return picture;
}
}  // namespace

namespace {
// The caption's lines as the button shows them: a "<br>" in the label starts a new one, and each
// keeps its runs of blanks as the page does (claButton::CaptionHtml).
QStringList CaptionLines(const QString& label) {
  QString text = claItemButton::CaptionText(label);
  text.replace(QChar::LineSeparator, u'\n').replace(QChar::ParagraphSeparator, u'\n');
  QStringList lines = text.split(u'\n');
  for (QString& line : lines) line = claLabelLines::PageBlanks(line);
  return lines;
}
}  // namespace

claItemProduct::ButtonSize claItemProduct::BuiltInButtonSize(qint64 room) const {
  const claDynamicVariables& d = Dyn();
  // One measuring picture per thread: a build measures on its own thread.
  QPainter painter(&*tProductPicture);
  claGraphics g(painter, 1.0);
  mFont->SetGraphics(g);
  QStringList lines = CaptionLines(d.GetString(u"Label"));
  const qint64 left = std::max<qint64>(0, d.GetInt(u"CaptionPaddingLeft"));
  const qint64 right = std::max<qint64>(0, d.GetInt(u"CaptionPaddingRight"));
  const qint64 top = std::max<qint64>(0, d.GetInt(u"CaptionPaddingTop"));
  const qint64 bottom = std::max<qint64>(0, d.GetInt(u"CaptionPaddingBottom"));
  // A browser lays the caption out in its own font engine, whose widths differ from ours by a few
  // per cent: the margin on both sides keeps the caption inside the button there too.
  const auto around = [&](double caption) {
    return qint64(std::ceil(caption)) + left + right + 2 * (kButtonInset + qint64(std::ceil(caption * 0.05)));
  };
  double widest = 0;
  for (const QString& line : lines) widest = std::max(widest, g.StringWidth(line));
  const auto side = [](qint64 v, qint64 least) { return std::clamp<qint64>(v, least, kMaxFrameSide); };
  qint64 width = side(around(widest), kBuiltInWidth);
  // The least size gives way to a frame narrower than it: the button never runs past its frame.
  const qint64 frame = side(room, 1);
  bool wrapped = false;
  if (width > frame) {
    // Each of the label's own lines broken where the page breaks it (claLabelLines).
    QStringList broken;
    for (const QString& own : lines)
      broken << claLabelLines::Break(own, [&](const QString& line) { return around(g.StringWidth(line)) <= frame; });
    lines = broken;
    width = frame;
    wrapped = true;
  }
  const qint64 height = top + qint64(lines.size()) * g.TextHeight() + bottom;
  return {width, side(height, kBuiltInHeight), lines, wrapped};
}

void claItemProduct::Event_CalculateMinMax() {
  double divisor = 1.0;
  const QImage picture = OwnPicture(Dyn(), Base(), divisor);
  if (picture.isNull()) {
    // The button as the frame's width lays it out: a frame narrower than its caption holds it
    // wrapped, and is never drawn wider than it is.
    const ButtonSize button = BuiltInButtonSize(ContentWidthWithin(0));
    MinWidth = button.width;
    MinHeight = button.height;
    return;
  }
  // Cut toward zero, as the drawing sizes the button: the item asks for what it draws.
  MinWidth = std::max<qint64>(qint64(picture.width() / divisor), 1);
  MinHeight = std::max<qint64>(qint64(picture.height() / divisor), 1);
}

qint64 claItemProduct::Event_WidestNeed() {
  double divisor = 1.0;
  if (!OwnPicture(Dyn(), Base(), divisor).isNull()) return MinWidth;
  return std::max(MinWidth, BuiltInButtonSize().width);
}

void claItemProduct::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64, qint64 height, bool) {
  const claDynamicVariables& d = Dyn();
  double divisor = 1.0;
  const QImage picture = OwnPicture(d, Base(), divisor);
  // The caption is placed in the button: the picture's size, or the built-in one, which is as
  // large as its caption needs and at least 136 x 26.
  qint64 buttonWidth = kBuiltInWidth;
  QStringList lines;
  if (picture.isNull()) {
    const ButtonSize button = BuiltInButtonSize(ContentWidthWithin(0));
    buttonWidth = button.width;
    lines = button.lines;
    g.ForeColor = claColor(0x97, 0x97, 0x97);
    g.FillRoundRect(x, y, button.width, button.height, 26, 26);
  } else {
    buttonWidth = qint64(picture.width() / divisor);
    g.DrawPicture(picture, x, y, buttonWidth, qint64(picture.height() / divisor), 0, 0, -1, -1);
    lines = CaptionLines(d.GetString(u"Label"));
  }
  mFont->SetGraphics(g);
  const qint64 left = d.GetInt(u"CaptionPaddingLeft"), right = d.GetInt(u"CaptionPaddingRight");
  const qint64 top = d.GetInt(u"CaptionPaddingTop");
  const qint64 lineHeight = g.TextHeight();
  qint64 lineTop = top;
  for (const QString& caption : lines) {
    const double textWidth = g.StringWidth(caption);
    qint64 offset = 0;
    switch (d.GetInt(u"Alignment")) {
      case 0: offset = left; break;
      case 1: offset = qint64((double(buttonWidth - left - right) - textWidth) * 0.5 + double(left)); break;
      case 2: offset = qint64(double(buttonWidth - right) - textWidth); break;
      default: break;
    }
    if (lineTop < height) g.DrawString(caption, x + offset, y + lineTop + g.TextAscent());
    lineTop += lineHeight;
  }
}

QString claItemProduct::ProductRecord() const {
  const claDynamicVariables& d = Dyn();
  QString tax;
  if (d.GetBool(u"HasTax")) {
    // The rows go by the countries of the project's shop; a row of another language's name goes
    // by the country's code (claShopCountries).
    const QList<claShopCountries::Country> countries =
        Base() ? claShopCountries::Parse(Base()->GlobalCartProperties().Text(u"Countries")) : QList<claShopCountries::Country>();
    const QStringList rows = claShopCountries::TaxForCheckout(d.GetString(u"Tax"), countries).split(u'\r');
    for (qsizetype i = 0; i < rows.size(); ++i) tax += (i ? QStringLiteral(", ") : QString()) + PhpLiteral(rows[i]);
  }
  // A price is taken once from its two-decimal text; the checkout reckons in whole cents.
  const QString price = QString::number(std::max(d.GetDouble(u"Price"), 0.0), 'f', 2);
  return QStringLiteral("$product=array();\n$product['name']=") + PhpLiteral(d.GetString(u"Name")) +
         QStringLiteral(";\n$product['price']=") + PhpLiteral(price) + QStringLiteral(";\n$product['tax']=array(") + tax +
         QStringLiteral(");\n$products[") + PhpLiteral(d.GetString(u"ProductId")) + QStringLiteral("]=$product;\n\n");
}

QString claItemProduct::NewProductId(const QString& id, const std::function<bool(const QString&)>& taken) {
  QString base = id;
  QString tail = QStringLiteral("1");
  qint64 counter = 1;
  const qsizetype dash = id.lastIndexOf(u'-');
  if (dash >= 0) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,15}$"));
    const QString end = id.mid(dash + 1);
    if (digits.match(end).hasMatch()) {
      base = id.left(dash);
      tail = end;
      counter = end.toLongLong();
    }
  }
  // The first candidate keeps the number as written; leading zeros go once it is counted up.
  QString candidate = base + u'-' + tail;
  while (taken(candidate)) candidate = base + u'-' + QString::number(++counter);
  return candidate;
}

namespace {
// The question about a product id that an earlier product of the build holds, on the main thread.
class claDoubleProductKeyWarning : public claMainThreadExecutor {
 public:
  enum Answer { ChangeId, KeepId, Cancel };
  claDoubleProductKeyWarning(QString message, QString explanation) : mMessage(std::move(message)), mExplanation(std::move(explanation)) {
    Run();
  }
  Answer answer = Cancel;

 protected:
  void Event_RunInMainThread() override {
    claUserInterface& ui = Host().UserInterface();
    ui.Beep();
    switch (ui.ShowChoice(mMessage, mExplanation, Multilingual::GetString(QStringLiteral("ButtonChangeId")),
                          Multilingual::GetString(QStringLiteral("ButtonKeepId")),
                          Multilingual::GetString(QStringLiteral("ButtonCancel")))) {
      case claUserInterface::Choice::Action: answer = ChangeId; break;
      case claUserInterface::Choice::Alternate: answer = KeepId; break;
      case claUserInterface::Choice::Cancel: answer = Cancel; break;
    }
  }

 private:
  QString mMessage, mExplanation;
};

// A change the user answered for: through the editing path, as one step, so that the document
// counts as changed and the change can be undone. Main thread.
class claStoreAnswer : public claMainThreadExecutor {
 public:
  claStoreAnswer(claProject* project, claDynamicVariables& store, QString key, QString value)
      : mProject(project), mStore(store), mKey(std::move(key)), mValue(std::move(value)) {
    Run();
  }

 protected:
  void Event_RunInMainThread() override {
    if (mProject && mProject->UndoManager())
      mProject->UndoManager()->StopStep(Multilingual::GetString(QStringLiteral("UndoModification")));
    mStore.SetValue(mKey, mValue);
    if (mProject && mProject->Editor) mProject->Editor->CallSetSaveChanges();
  }

 private:
  claProject* mProject;
  claDynamicVariables& mStore;
  QString mKey, mValue;
};
}  // namespace

void claItemProduct::ShowDoubleProductKeyWarning(claHtmlFile& file, claCreateWebsite& website) {
  claDynamicVariables& d = Dyn();
  const QString id = d.GetString(u"ProductId");
  if (d.GetString(u"DoubleKeyAlreadyWarnedId") == id) return;
  // The answer changes the item's store, which pages exported meanwhile read.
  claPageTurns::OnlyOneAfterTheOther();
  claStoreProducts& products = *Base()->StoreProducts;
  claDoubleProductKeyWarning question(
      Multilingual::GetString(QStringLiteral("ProductDoubleIdWarning"), d.GetString(u"Name").trimmed(), PageLabel(file),
                              id.trimmed(), products.Name(id).trimmed()),
      Multilingual::GetString(QStringLiteral("ProductDoubleIdWarningExplanation")));
  switch (question.answer) {
    case claDoubleProductKeyWarning::ChangeId:
      claStoreAnswer(Base(), d, QStringLiteral("ProductId"),
                     NewProductId(id, [&products](const QString& candidate) { return products.Holds(candidate); }));
      break;
    case claDoubleProductKeyWarning::KeepId:
      claStoreAnswer(Base(), d, QStringLiteral("DoubleKeyAlreadyWarnedId"), id);
      break;
    case claDoubleProductKeyWarning::Cancel:
      website.CancelBuild = true;
      break;
  }
}

void claItemProduct::Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64, qint64) {
  claDynamicVariables& d = Dyn();
  const QString id = QString::number(d.GetInt(u"Id"));
  if (file.Page && !file.Page->GetHasCart())
    website.BuildError(Multilingual::GetString(QStringLiteral("ProductNoCartError"), PageLabel(file)), QString(), false);
  file.RequiresChangeImage = true;
  const QString store = RequireStoreFolder(website);

  ButtonPictures pictures =
      ExportButtonPictures(Base(), d, QString(), d.GetInt(u"Id"), website, store + QStringLiteral("/buttonBuy.svg"),
                           store + QStringLiteral("/buttonBuyActive.svg"));
  // The built-in button is as large as the editor draws it, and its caption is laid out in it
  // (not in the item's box, which may be wider), on as many lines as the label has.
  QString box = QStringLiteral("width:100%;height:100%;");
  QString caption = claButton::CaptionHtml(d.GetString(u"Label"));
  if (pictures.pictureClass.isEmpty()) {
    const ButtonSize button = BuiltInButtonSize(ContentWidthWithin(0));
    // The lines the editor broke the caption into, each kept whole by the nowrap below.
    if (button.wrapped) {
      QStringList escaped;
      for (const QString& line : button.lines) escaped << line.toHtmlEscaped();
      caption = escaped.join(QStringLiteral("<br>"));
    }
    const QString size = QStringLiteral("width:") + QString::number(button.width) + QStringLiteral("px;height:") +
                         QString::number(button.height) + QStringLiteral("px;");
    box = size + QStringLiteral("white-space:nowrap;");
    if (button.width != kBuiltInWidth || button.height != kBuiltInHeight)
      pictures.pictureClass = website.Style->AddStyle(d.GetInt(u"Id"), QStringLiteral("buttonBuySize"), size);
  }
  QString style = QStringLiteral("position:absolute;") + box + QStringLiteral("box-sizing:border-box;left:0;top:0;");
  switch (d.GetInt(u"Alignment")) {
    case 0: style += QStringLiteral("text-align:left;\n"); break;
    case 1: style += QStringLiteral("text-align:center;\n"); break;
    case 2: style += QStringLiteral("text-align:right;\n"); break;
    default: break;
  }
  style += mPadding->Export() + mFont->Export(false);

  const QString swap = pictures.SwapAttributes(file, website);
  const QString swapClass = pictures.SwapClass(QStringLiteral("buttonBuy") + id);
  const QString& pictureClass = pictures.pictureClass;
  claProject* project = Base();
  const QString labelClass = website.Style->AddStyle(d.GetInt(u"Id"), QStringLiteral("productLabel"), style);
  // The name and price go along for the cart window of a preview, which has no server; the
  // checkout takes neither from the browser.
  const QString price = QString::number(std::max(d.GetDouble(u"Price"), 0.0), 'f', 2);
  file.WriteLine(QStringLiteral("<img src=\"") + PageAddress(file, website, pictures.button) + QStringLiteral("\" alt=\"\" id=\"buttonBuy") +
                 id + u'"' + (pictureClass.isEmpty() ? QString() : QStringLiteral(" class=\"") + pictureClass + u'"') + u'>');
  file.WriteLine(QStringLiteral("<div id=\"") + claCreateWebsite::GetHtmlAttributeString(d.GetString(u"ProductId")) +
                 QStringLiteral("\" class=\"") + labelClass + QStringLiteral(" productButton") + swapClass +
                 QStringLiteral("\" role=\"button\" tabindex=\"0\" data-name=\"") +
                 claCreateWebsite::GetHtmlAttributeString(d.GetString(u"Name")) + QStringLiteral("\" data-price=\"") +
                 price + u'"' + swap + u'>' + caption + QStringLiteral("</div>"));
  if (website.Preview) return;

  if (!project) return;
  // The shop's list holds the products in the order the pages meet them, and a second item with
  // an id asks about the first.
  claPageTurns::AwaitTurn();
  if (!project->StoreProducts) project->StoreProducts = std::make_unique<claStoreProducts>();
  claStoreProducts& products = *project->StoreProducts;
  if (d.GetString(u"ProductId").trimmed().isEmpty()) {
    // A product without an id would take the place of another one in the shop.
    website.BuildError(Multilingual::GetString(QStringLiteral("ProductEmptyIdError"), d.GetString(u"Name"), PageLabel(file)),
                       &d, QStringLiteral("ProductId"), Multilingual::GetString(QStringLiteral("ProductPropertyProductID")), 0,
                       QString(), QString(), QString(), QString());
    if (d.GetString(u"ProductId").trimmed().isEmpty()) return;
  }
  if (products.HeldByOtherItem(d.GetString(u"ProductId"), d.GetInt(u"Id"))) ShowDoubleProductKeyWarning(file, website);
  products.NoteModificationDate(d.GetDate(u"ModificationDate"));
  products.Add(d.GetString(u"ProductId"), d.GetInt(u"Id"), ProductRecord(), d.GetString(u"Name"));
  WarnOfUntaxedCountries(file, website);
}

void claItemProduct::WarnOfUntaxedCountries(claHtmlFile& file, claCreateWebsite& website) const {
  // A product's own table takes the place of the shop's for its lines: a country of the cart's
  // list that it lacks pays no tax on this product, whatever the shop's table says.
  const claDynamicVariables& d = Dyn();
  if (!d.GetBool(u"HasTax") || !Base()) return;
  const QStringList untaxed = claShopCountries::WithoutTaxRow(
      d.GetString(u"Tax"), claShopCountries::Parse(Base()->GlobalCartProperties().Text(u"Countries")));
  if (untaxed.isEmpty()) return;
  website.ReportWarning(Multilingual::GetString(QStringLiteral("ProductCountryWithoutTaxWarning"), d.GetString(u"Name"),
                                                PageLabel(file), untaxed.join(QStringLiteral(", "))));
}

void claItemProduct::Event_BuildPropertiesSelected(claPropertySections* properties) {
  using Kind = claPropertyRow::Kind;
  if (!properties) return;
  claDynamicVariables* d = &Dyn();
  claProject* project = Base();
  const auto row = [d](claPropertyRows& rows, Kind kind, const char* caption, const char* key) -> claPropertyRow& {
    return rows.Append(claPropertyRow::Bound(kind, d, QString::fromLatin1(caption), QString::fromLatin1(key)));
  };
  claPropertyRows* product = properties->AddSection(Multilingual::GetString(QStringLiteral("ProductPropertyProduct")));
  claPropertyRow& id = row(*product, Kind::Text, "ProductPropertyProductID", "ProductId");
  id.textType = claPropertyRow::TypeIdentifier;
  id.keepWhenEmpty = true;
  row(*product, Kind::Text, "ProductPropertyProductName", "Name");
  row(*product, Kind::Text, "ProductPropertyPrice", "Price").textType = claPropertyRow::TypeDecimal;
  claPropertyRow& hasTax = row(*product, Kind::Checkbox, "ProductPropertyHasTax", "HasTax");
  hasTax.project = project;
  if (d->GetBool(u"HasTax")) {
    claPropertyRow& tax = row(*product, Kind::ValueListButton, "ProductPropertyTaxAmount", "Tax");
    for (const char* column : {"ProductPropertyTaxAmountCountry", "ProductPropertyTaxAmountTax", "ProductPropertyTaxAmountTaxVatId"})
      tax.columns << Multilingual::GetString(QString::fromLatin1(column));
    tax.columnKinds = {claPropertyRow::ColumnText, claPropertyRow::ColumnRate, claPropertyRow::ColumnRate};
    tax.project = project;
  }
  row(*product, Kind::Text, "ProductPropertyLabel", "Label");
  product->AddSeperator();
  claPropertyRow& alignment = row(*product, Kind::PopupAlignment, "ProductPropertyAlignment", "Alignment");
  alignment.project = project;
  claPropertyRow& font = product->Append(claPropertyRow::Bound(Kind::FontButton, d, QStringLiteral("ProductPropertyFont")));
  font.part = mFont.get();
  font.project = project;
  product->AddSeperator();
  product->AppendPart(mPadding.get(), false);
  // The shop runs on PHP scripts of the web server.
  product->Append(claPropertyRow::Bound(Kind::PhpMessage, nullptr, QStringLiteral("PhpMessage")));
  claPropertyRows* button = properties->AddSection(Multilingual::GetString(QStringLiteral("ProductPropertyButton")));
  claPropertyRow& picture = row(*button, Kind::File, "ProductPropertyCustomButtonPicture", "ButtonPictureId");
  picture.media = project ? &project->Media() : nullptr;
  picture.fileTypes = QStringLiteral("JPG Image;PNG Image;GIF Image;SVG Image");
  picture.checkboxKey = QStringLiteral("HasButtonPicture");
  picture.project = project;
  if (d->GetBool(u"HasButtonPicture")) button->AppendPart(mEffects.get(), false);
}
