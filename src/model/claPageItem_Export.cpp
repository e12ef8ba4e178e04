// The wrapper every item stands in on an exported page.
#include "claPageItem.h"
#include "claPropertyTable.h"

#include <algorithm>

#include "StringUtils.h"
#include "claAnimation.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claCreateWebsite.h"
#include "claCssBlock.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claPadding.h"
#include "claProject.h"
#include "claStylesheets.h"

namespace {

// A percentage as a fraction in its shortest decimal form (50 -> 0.5, 7 -> 0.07, 0 -> 0), exact and
// never in exponent notation, whatever the stored integer.
void PutFraction(claCssBlock& css, qint64 percent) {
  const quint64 magnitude = percent < 0 ? quint64(0) - quint64(percent) : quint64(percent);
  if (percent < 0) css.Put(u"-");
  css.PutNumber(qint64(magnitude / 100));
  if (const quint64 rest = magnitude % 100; rest != 0) {
    css.Put(u".");
    css.PutNumber(qint64(rest / 10));
    if (rest % 10 != 0) css.PutNumber(qint64(rest % 10));
  }
}

// The string the wrappers' blocks are handed to the registry in, the same for every item of the
// run, with ample room (a kilobyte): the registry keeps a copy of a block much shorter than its
// string in its own store, so the string is free again for the next block and no item allocates
// one of its own.
struct ItemBlocksMemo {
  QString block;
  // The padding and border lines of the item before, by the values they were written of: the
  // items of a page mostly share them, whose lines are then copied instead of written again.
  bool hasLines = false;
  claPadding::Sides padding;
  claBorder::Widths widths;
  claBorder::Colours colours;
  QString paddingLine, borderLines;
};
}  // namespace

void claPageItem::CallExport(claHtmlFile& file, claCreateWebsite& website) {
  const claDynamicVariables& d = *mDyn;
  static const claPropertyKey kId(u"Id"), kOpacity(u"Opacity"), kRotation(u"Rotation"), kHtmlId(u"HtmlId");
  const qint64 id = d.GetInt(kId);
  const StringUtils::Digits idDigits(id);
  const QStringView idText = idDigits.View();

  // The identifier lands in an attribute. Records read from files are reduced to
  // the identifier characters when they are loaded; a value that reached the store another way
  // (a pasted record, a script) is held to the same rule here, so no value can leave the attribute.
  const QString htmlId = CleanIdentifier(d.GetString(kHtmlId));
  const bool hasHtmlId = !htmlId.isEmpty();

  // An item smaller than its own border and padding leaves no room for content: 0, as CSS takes
  // no negative size. The paddings and widths are read once, for the size and for their CSS.
  const claPadding::Sides padding = mPadding->Values();
  claBorder::Widths border;
  claBorder::Colours colours;
  mBorder->SideWidthsAndColours(border, colours);
  const FrameBox frame = OuterFrame();
  const qint64 left = frame.left, top = frame.top;
  const qint64 width = std::max<qint64>(0, frame.width - border.left - padding.left - padding.right - border.right);
  const qint64 height = std::max<qint64>(0, frame.height - border.top - padding.top - padding.bottom - border.bottom);
  const qint64 opacity = d.GetInt(kOpacity), rotation = d.GetInt(kRotation);

  ItemBlocksMemo& memo = website.RunCache.Memo<ItemBlocksMemo>();
  if (!memo.hasLines || !(memo.padding == padding)) {
    memo.paddingLine.resize(0);
    claCssBlock line(memo.paddingLine);
    claPadding::AppendExport(line, padding);
  }
  if (!memo.hasLines || !(memo.widths == border) || !(memo.colours == colours)) {
    memo.borderLines.resize(0);
    claCssBlock lines(memo.borderLines);
    claBorder::AppendExport(lines, border, colours);
  }
  memo.hasLines = true;
  memo.padding = padding;
  memo.widths = border;
  memo.colours = colours;
  QString& block = memo.block;
  if (block.capacity() < 1024) block.reserve(1024);
  QString rotationClass;
  QString video;  // the background's video layer, if it has one
  {
    claCssBlock css(block, claCssBlock::kAnew);  // its buffer stays, when it is the string's own
    css.Put(u"position:absolute;\nleft:");
    css.PutPx(left);
    css.Put(u";\ntop:");
    css.PutPx(top);
    css.Put(u";\nwidth:");
    css.PutPx(width);
    css.Put(u";\nheight:");
    css.PutPx(height);
    css.Put(u";\nmargin:0px;\n");
    if (opacity <= 99) {
      css.Put(u"opacity:");
      PutFraction(css, opacity);
      css.Put(u";\n-ms-filter:\"alpha (opacity=");
      css.PutNumber(opacity);
      css.Put(u")\";\nfilter:alpha (opacity=");
      css.PutNumber(opacity);
      css.Put(u");\n");
    }
    if (rotation >= 1) {
      for (const QStringView prefix : {u"", u"-webkit-", u"-moz-", u"-o-", u"-ms-"}) {
        css.Put(prefix);
        css.Put(u"transform: rotate(");
        css.PutNumber(rotation);
        css.Put(u"deg);\n");
      }
      rotationClass = QStringLiteral(" styleRotate_%1deg").arg(rotation);
    }
    css.Put(memo.paddingLine);
    mBackground->AppendExport(css, file, website, false, &video);
    css.Put(memo.borderLines);
    // As the registry keeps it: without the closing line end, which it would otherwise cut off in
    // a copy of its own.
    css.DropLast(u'\n');
  }
  const QString wrapperClass = website.Style->AddStyle(id, QStringLiteral("pageItem"), block);
  // Kept by the registry after all (a block of no use to copy): the next block gets a string of
  // its own.
  if (!block.isDetached()) block = QString();
  // Handed over as the registry keeps it, without the closing line end it would cut off in a copy.
  const QString contentClass = website.Style->AddStyle(
      id, QStringLiteral("itemContent"), QStringLiteral("width:100%;\nheight:100%;\nposition:relative;"));
  // The wrapper's start tag on a line of its own; the video layer and the content start tag share
  // the next. Links to the item find it by the wrapper's id; an "<a name>" anchor repeating it
  // would be invalid HTML (an "a" needs an address) and lands on the same place. The class's
  // closing quote is one literal with the id attribute's start, or with the tag's end.
  file.WritePieces({u"<div class=\""_html, wrapperClass, u" pageItem"_html, idText, rotationClass,
                    hasHtmlId ? claHtmlPiece(u"\" id=\""_html) : u"\">\n"_html, htmlId,
                    hasHtmlId ? claHtmlPiece(u"\">\n"_html) : claHtmlPiece(), video,
                    u"<div class=\""_html, contentClass, u"\">\n"_html});
  Event_Export(file, website, width, height);
  file.WriteLiteral(u"</div>\n</div>\n"_html);

  static const claPropertyKey kHasOver(u"HasAnimationMouseOver"), kOver(u"AnimationMouseOver"),
      kHasOut(u"HasAnimationMouseOut"), kOut(u"AnimationMouseOut");
  const bool over = d.GetBool(kHasOver), out = d.GetBool(kHasOut);
  const auto hook = [&](bool on, claPropertyKey nameKey, QLatin1String event) {
    if (!on) return;
    // The name goes into a script line; only an identifier can name a trigger, and the empty name
    // is the panel's "no animation".
    const QString name = CleanIdentifier(d.GetString(nameKey));
    if (name.isEmpty() || !mBase) return;
    QString trigger;
    if (!mBase->Animation().IsAnimationOnPage(file.Page, nullptr, name, &trigger)) return;
    // The trigger's own spelling: names match in any letter case, script names only in one. A
    // trigger with no step on the page writes no function, so the hook asks for it first.
    const QString function = claAnimation::GetFunctionName(trigger);
    file.WriteJavascriptDocumentReadyLine(QStringLiteral("$('.pageItem") + idText.toString() + QStringLiteral("').") +
                                          event + QStringLiteral("(function(){ if (window.") + function +
                                          QStringLiteral(") ") + function + QStringLiteral("(); });"));
  };
  hook(over, kOver, QLatin1String("mouseenter"));
  hook(out, kOut, QLatin1String("mouseleave"));
}
