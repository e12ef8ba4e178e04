// The cart item's settings, its shop settings record, copies, media use, the question for carts of
// older projects, and its drawing.
#include "claItemCart.h"
#include "claThreadLocals.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claCanvasView.h"
#include "claCartProperties.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claGraphics.h"
#include "claHost.h"
#include "claMainThreadExecutor.h"
#include "claMedia.h"
#include "claProject.h"
#include "claRecaptchaUpdateWarning.h"
#include "claUserInterface.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace {
// The thread's measuring picture: a build measures on its threads.
claThreadLocal<QImage> tCartPicture([] { return QImage(1, 1, QImage::Format_ARGB32_Premultiplied); });
}  // namespace

namespace {
void DeclareCart(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  t.Add(u"UseGlobalCart", true);
  claCartProperties::Declare(t, QString());
}

// Asks on the main thread whether the carts of an older project share the project's settings.
class claCartNewGlobalInfo : public claMainThreadExecutor {
 public:
  claCartNewGlobalInfo() { Run(); }
  bool UseGlobal = false;

 protected:
  void Event_RunInMainThread() override {
    UseGlobal = Host().UserInterface().ShowQuestion(
        Multilingual::GetString(QStringLiteral("CartUseGlobalCartQuestion")),
        Multilingual::GetString(QStringLiteral("CartUseGlobalCartExplanation")),
        Multilingual::GetString(QStringLiteral("ButtonOK")), Multilingual::GetString(QStringLiteral("ButtonCancel")));
    if (UseGlobal) Host().UserInterface().ShowMessage(Multilingual::GetString(QStringLiteral("CartUseGlobalCartMessage")));
  }
};

// The built-in cart picture of the canvas, drawn once per size.
QImage BuiltInCartPicture(int width, int height) {
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QSvgRenderer svg(Host().DataFolder().filePath(QStringLiteral("store/buttonCart.svg")));
  if (svg.isValid()) {
    QPainter p(&image);
    svg.render(&p);
  }
  return image;
}
}  // namespace

claItemCart::claItemCart() = default;
claItemCart::~claItemCart() = default;

const claPropertyTable& claItemCart::Event_Table() const {
  static const claOwnerKind kind(&DeclareCart);
  return kind.Table();
}

void claItemCart::Event_Construct() {
  SetType(QStringLiteral("Cart"));
  mCartProperties = std::make_unique<claCartProperties>(&Dyn(), QString(), Base());
}

std::unique_ptr<claPageItem> claItemCart::Event_Duplicate(claProject* project, claMedia* source, claMedia* target) {
  auto copy = claPageItem::New<claItemCart>(project, Dyn().Duplicate(project), 0);
  // Without a library to copy from, the copy keeps the keys: it shows the same media.
  if (source) mCartProperties->Duplicate(copy->Dyn(), source, target);
  return copy;
}

void claItemCart::Event_SetBase(claProject* project) { mCartProperties->CallSetBase(project); }

void claItemCart::Event_UseMedia(claUsedMedia* used) { mCartProperties->CallUseMedia(used); }

bool claItemCart::AsksForGlobalCart(const QString& version, const QString& running) {
  return claRecaptchaUpdateWarning::CompareVersions(version, QStringLiteral("4.2")) <= 0 &&
         claRecaptchaUpdateWarning::CompareVersions(version, running) < 0;
}

void claItemCart::Event_Loaded() {
  mCartProperties->CallLoaded();
  claProject* project = Base();
  if (!project) return;
  if (!AsksForGlobalCart(project->Dyn().Lookup(u"SolvantoVersion", QString()).ToString(), Host().ShortVersion()))
    return;
  // The answer is the project's: another older project opened later in the run is asked again.
  if (!project->UseGlobalCartAnswer) {
    claCartNewGlobalInfo question;
    project->UseGlobalCartAnswer = question.UseGlobal;
  }
  if (*project->UseGlobalCartAnswer || !Dyn().GetBool(u"UseGlobalCart")) return;
  Dyn().Assign(u"UseGlobalCart", false);
  // The document now differs from its file: saving keeps the answer.
  if (project->Editor) project->Editor->CallSetSaveChanges();
}

claCartProperties& claItemCart::GetCartProperties() const {
  if (Base() && Dyn().GetBool(u"UseGlobalCart")) return Base()->GlobalCartProperties();
  return *mCartProperties;
}

QString claItemCart::GetCartId() const {
  if (Base() && Dyn().GetBool(u"UseGlobalCart")) return QStringLiteral("0");
  return QString::number(Dyn().GetInt(u"Id"));
}

QString claItemCart::CartItemsCaption(const QString& caption, const QString& count, const QString& total) {
  QString out = caption;
  const qsizetype first = out.indexOf(QLatin1String("%s"));
  if (first < 0) return out;
  out.replace(first, 2, count);
  const qsizetype second = out.indexOf(QLatin1String("%s"), first + count.size());
  if (second >= 0) out.replace(second, 2, total);
  return out;
}

QString claItemCart::EmptyCartTotal(const claCartProperties& settings) {
  return QStringLiteral("0") + settings.Text(u"DecimalPoint") + QStringLiteral("00 ") + settings.Text(u"Currency");
}

namespace {
// The cart's picture and the size it is shown at: the custom picture (a retina project's and an
// SVG's at half their pixel size) or the built-in one at 50 x 50.
QImage CartPicture(const claCartProperties& settings, claProject* project, double& width, double& height) {
  if (project && settings.Switch(u"HasButtonPicture")) {
    const qint64 id = settings.Integer(u"ButtonPictureId");
    QImage picture = id > 0 ? project->Media().GetPicture(id, 0, 0) : QImage();
    if (!picture.isNull()) {
      const double divisor = (project->IsRetina() || project->Media().GetType(id) == u"svg") ? 2.0 : 1.0;
      width = picture.width() / divisor;
      height = picture.height() / divisor;
      return picture;
    }
  }
  width = 50;
  height = 50;
  return BuiltInCartPicture(100, 100);
}
}  // namespace

// The lines of the text button: the item caption, its "%s" markers filled for an empty cart, and
// the checkout caption below it. The caption of the language tables holds a line break of its
// own, so the item caption may take more than one line.
static QStringList ItemLines(const claCartProperties& settings) {
  QString caption = claItemCart::CartItemsCaption(settings.Text(u"StringButtonCartItems"), QStringLiteral("0"),
                                                  claItemCart::EmptyCartTotal(settings));
  caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  caption.replace(u'\r', u'\n');
  return caption.split(u'\n');
}

qint64 claItemCart::CalculateLeft(claGraphics& g, const QString& text, qint64 width) const {
  const qint64 alignment = GetCartProperties().ButtonFont().GetAttribute(claFont::kAlignment).ToInt64();
  if (alignment == 1) return qint64((double(width) - g.StringWidth(text)) * 0.5);
  if (alignment == 2) return qint64(double(width) - g.StringWidth(text));
  return 0;
}

void claItemCart::Event_CalculateMinMax() {
  const claCartProperties& settings = GetCartProperties();
  const qint64 type = settings.Integer(u"ButtonType");
  if (type == 0) {
    double width = 0, height = 0;
    CartPicture(settings, Base(), width, height);
    // The size the drawing shows, truncated as there: a picture of odd pixels in a retina project
    // is 150.5 wide and drawn 150, so it asks for 150.
    MinWidth = qint64(width);
    MinHeight = qint64(height);
    return;
  }
  // Measured in the button's whole style, bold and italic included; one measuring picture per
  // thread, as a build measures on its own.
  QPainter painter(&*tCartPicture);
  claGraphics g(painter, 1.0);
  const claFont& font = settings.ButtonFont();
  font.SetGraphics(g);
  QStringList lines = ItemLines(settings);
  const qint64 advance = g.TextSize + font.LineSpace();
  lines << settings.Text(u"StringButtonCheckout");
  double width = 0;
  for (const QString& line : lines) width = std::max(width, g.StringWidth(line));
  MinWidth = qint64(width);
  MinHeight = qint64(lines.size()) * advance;
}

void claItemCart::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64, bool) {
  const claCartProperties& settings = GetCartProperties();
  if (settings.Integer(u"ButtonType") == 0) {
    double w = 0, h = 0;
    const QImage picture = CartPicture(settings, Base(), w, h);
    g.DrawPicture(picture, x, y, qint64(w), qint64(h), 0, 0, -1, -1);
    return;
  }
  claFont& button = settings.ButtonFont();
  button.SetGraphics(g);
  const qint64 advance = g.TextSize + button.LineSpace();
  qint64 top = y;
  for (const QString& line : ItemLines(settings)) {
    g.DrawString(line, x + CalculateLeft(g, line, width), top + g.TextSize);
    top += advance;
  }
  // The checkout line is a link: what its own style leaves open comes from the project's link
  // style, and what that leaves open from the button's. Chained through faces of their own, so
  // the project's shared link style keeps its parent for every other text and for a build.
  const claFont* projectLink = Base() ? Base()->FontTemplates().GetFont(claFontTemplates::kLink) : nullptr;
  std::unique_ptr<claFont> linkParent =
      projectLink ? std::make_unique<claFont>(*projectLink, &button) : std::unique_ptr<claFont>();
  const claFont link(settings.LinkFont(), linkParent ? linkParent.get() : &button);
  link.SetGraphics(g);
  const QString checkout = settings.Text(u"StringButtonCheckout");
  g.DrawString(checkout, x + CalculateLeft(g, checkout, width), top + g.TextSize);
}
