// The wrapper every item stands in on an exported page.
#include "claPageItem.h"

#include <algorithm>

#include "StringUtils.h"
#include "claAnimation.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claPadding.h"
#include "claProject.h"
#include "claStylesheets.h"

namespace {
void Append(QString& css, const QString& line) {
  css.append(line);
  css.append(u'\n');
}

// A percentage as a fraction in its shortest decimal form (50 -> 0.5, 7 -> 0.07, 0 -> 0), exact and
// never in exponent notation, whatever the stored integer.
QString Fraction(qint64 percent) {
  const bool negative = percent < 0;
  const quint64 magnitude = negative ? quint64(0) - quint64(percent) : quint64(percent);
  QString text = QString::number(magnitude / 100);
  if (const quint64 rest = magnitude % 100; rest != 0) {
    text += u'.';
    text += QString::number(rest / 10);
    if (rest % 10 != 0) text += QString::number(rest % 10);
  }
  return negative && magnitude != 0 ? u'-' + text : text;
}
}  // namespace

void claPageItem::CallExport(claHtmlFile& file, claCreateWebsite& website) {
  const claDynamicVariables& d = *mDyn;
  const qint64 id = d.GetInt(u"Id");
  const StringUtils::Digits idDigits(id);
  const QStringView idText = idDigits.View();

  // The identifier lands in an attribute. Records read from files are reduced to
  // the identifier characters when they are loaded; a value that reached the store another way
  // (a pasted record, a script) is held to the same rule here, so no value can leave the attribute.
  const QString htmlId = CleanIdentifier(d.GetString(u"HtmlId"));
  const bool hasHtmlId = !htmlId.isEmpty();

  // An item smaller than its own border and padding leaves no room for content: 0, as CSS takes
  // no negative size. The paddings and widths are read once, for the size and for their CSS.
  const claPadding::Sides padding = mPadding->Values();
  const claBorder::Widths border = mBorder->SideWidths();
  const qint64 width =
      std::max<qint64>(0, d.GetInt(u"Width") - border.left - padding.left - padding.right - border.right);
  const qint64 height =
      std::max<qint64>(0, d.GetInt(u"Height") - border.top - padding.top - padding.bottom - border.bottom);

  // Sized for the usual block, so that the registry keeps this buffer as the block's own instead
  // of copying it into one of its size.
  QString css;
  css.reserve(320);
  // Gathered on the stack and appended at once: every item of the site writes these lines, and
  // a piece at a time would cost an append (and a widening of Latin-1) each.
  {
    StringUtils::PieceWriter line(css);
    const auto px = [&line](QStringView name, qint64 value) {
      line.Put(name);
      line.PutNumber(value);
      line.Put(u"px;\n");
    };
    line.Put(u"position:absolute;\n");
    px(u"left:", d.GetInt(u"Left"));
    px(u"top:", d.GetInt(u"Top"));
    px(u"width:", width);
    px(u"height:", height);
    line.Put(u"margin:0px;\n");
  }
  if (const qint64 opacity = d.GetInt(u"Opacity"); opacity <= 99) {
    Append(css, QStringLiteral("opacity:") + Fraction(opacity) + u';');
    Append(css, QStringLiteral("-ms-filter:\"alpha (opacity=%1)\";").arg(opacity));
    Append(css, QStringLiteral("filter:alpha (opacity=%1);").arg(opacity));
  }
  QString rotationClass;
  if (const qint64 rotation = d.GetInt(u"Rotation"); rotation >= 1) {
    for (const char* prefix : {"", "-webkit-", "-moz-", "-o-", "-ms-"})
      Append(css, QLatin1String(prefix) + QStringLiteral("transform: rotate(%1deg);").arg(rotation));
    rotationClass = QStringLiteral(" styleRotate_%1deg").arg(rotation);
  }
  claPadding::AppendExport(css, padding);
  mBackground->AppendExport(css, file, website, false);  // also refreshes VideoCode
  mBorder->AppendExport(css, border);

  const QString wrapperClass = website.Style->AddStyle(id, QStringLiteral("pageItem"), std::move(css));
  // Handed over as the registry keeps it, without the closing line end it would cut off in a copy.
  const QString contentClass = website.Style->AddStyle(
      id, QStringLiteral("itemContent"), QStringLiteral("width:100%;\nheight:100%;\nposition:relative;"));
  // The wrapper's start tag on a line of its own; the video layer and the content start tag share
  // the next. Links to the item find it by the wrapper's id; an "<a name>" anchor repeating it
  // would be invalid HTML (an "a" needs an address) and lands on the same place.
  file.WriteLinePieces({u"<div class=\"", wrapperClass, u" pageItem", idText, rotationClass, u"\"",
                        hasHtmlId ? QStringView(u" id=\"") : QStringView(), htmlId,
                        hasHtmlId ? QStringView(u"\">\n") : QStringView(u">\n"), mBackground->VideoCode,
                        u"<div class=\"", contentClass, u"\">"});
  Event_Export(file, website, width, height);
  file.WriteLinePieces({u"</div>\n</div>"});

  const auto hook = [&](QStringView flagKey, QStringView nameKey, QLatin1String event) {
    if (!d.GetBool(flagKey)) return;
    // The name goes into a script line; only an identifier can name a trigger, and the empty name
    // is the panel's "no animation".
    const QString name = CleanIdentifier(d.GetString(nameKey));
    if (name.isEmpty() || !mBase) return;
    QString trigger;
    if (!mBase->Animation().IsAnimationOnPage(file.Page, nullptr, name, &trigger)) return;
    // The trigger's own spelling: names match in any letter case, script names only in one.
    file.WriteJavascriptDocumentReadyLine(QStringLiteral("$('.pageItem") + idText.toString() + QStringLiteral("').") +
                                          event + u'(' + claAnimation::GetFunctionName(trigger) + QStringLiteral(");"));
  };
  hook(u"HasAnimationMouseOver", u"AnimationMouseOver", QLatin1String("mouseenter"));
  hook(u"HasAnimationMouseOut", u"AnimationMouseOut", QLatin1String("mouseleave"));
}
