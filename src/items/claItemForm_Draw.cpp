#include "claItemForm.h"

#include "claButton.h"
#include "claCanvasView.h"
#include "claCaptcha.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claFormElement.h"
#include "claFormFields.h"
#include "claGraphics.h"
#include "claLineBreaks.h"
#include "claMedia.h"
#include "claPrivacy.h"
#include "claProject.h"
#include "claStyledText.h"

#include <QImage>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace {
constexpr qint64 kToggleGap = claFormElement::kToggleGap;
// The page's lines fit within a sixty-fourth of a pixel; doubles measured here differ below that.
constexpr double kSlack = 1e-6;

// Elements flow in rows from left to right with `gap` before every element but a row's first; a
// box that would pass the right edge (strictly) starts the next row.
struct RowFlow {
  qint64 width;
  qint64 rowX = 0, gap = 0, rowY = 0, rowHeight = 0;
  qint64 Place(qint64 w) {
    if (width < rowX + gap + w) {
      rowY += rowHeight;
      rowX = rowHeight = gap = 0;
    }
    return rowX + gap;
  }
  void Advance(qint64 w, qint64 h) {
    rowX += gap + w;
    rowHeight = std::max(rowHeight, h);
  }
};
}  // namespace

QStringList claItemForm::CalculateTextLines(const QString& text, qint64 width, qint64 indent, claGraphics& g) {
  // Break opportunities: a blank (dropped at a break, kept inside a line) and the place after ":"
  // (not inside "::") or "/" (nothing dropped). A line holds the text exactly as typed.
  struct Piece {
    QString text;
    bool blankBefore = false;
  };
  std::vector<Piece> pieces(1);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u' ') {
      pieces.push_back({QString(), true});
      continue;
    }
    pieces.back().text += c;
    const bool doubled = c == u':' && i + 1 < text.size() && text[i + 1] == u':';
    if ((c == u':' && !doubled) || c == u'/') pieces.push_back({QString(), false});
  }
  if (pieces.size() > 1 && pieces.back().text.isEmpty() && !pieces.back().blankBefore) pieces.pop_back();
  QStringList lines;
  QString line;
  double offset = double(indent);
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    if (i == 0) {
      if (double(width) > g.StringWidth(piece.text) + offset) {
        line = piece.text;
        continue;
      }
    } else {
      const QString candidate = line + (piece.blankBefore ? QStringLiteral(" ") : QString()) + piece.text;
      if (double(width) > g.StringWidth(candidate) + offset) {
        line = candidate;
        continue;
      }
    }
    // From the first break on, lines are measured without the first line's indent.
    offset = 0;
    lines << line;
    line = piece.text;
  }
  lines << line;
  return lines;
}

void claItemForm::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64, bool printing) {
  FollowRecord();
  const claDynamicVariables& d = Dyn();
  const qint64 m = d.GetInt(u"MarginVertical");
  const qint64 count = Count();
  const bool dragging = DragDontDraw >= 1 && DragDontDraw <= count;
  RowFlow flow{width};
  for (qint64 p = 1; p <= count; ++p) {
    if (dragging && p == DragSpace) {
      // The dragged element's room, at the size it had when it was last drawn.
      const claFormElement& dragged = *Element[size_t(DragDontDraw)];
      flow.Place(dragged.DrawWidth);
      flow.Advance(dragged.DrawWidth, dragged.DrawHeight);
    }
    if (!dragging || p != DragDontDraw) {
      claFormElement& e = *Element[size_t(p)];
      e.DrawWidth = e.GetWidth(width);
      const qint64 at = flow.Place(e.DrawWidth);
      e.CallUpdate(g, x + at, y + flow.rowY, e.DrawWidth);
      e.DrawX = x + at;
      e.DrawY = y + flow.rowY;
      flow.Advance(e.DrawWidth, e.DrawHeight);
    }
    flow.gap = m;
  }
  const qint64 elementsHeight = flow.rowY + flow.rowHeight;
  qint64 height = elementsHeight;

  PrivacyHeight = 0;
  if (d.GetBool(u"HasPrivacyOptIn") && Base() && Privacy->HasPrivacyLink()) {
    DrawPrivacy(g, x, y, width, elementsHeight);
    height += PrivacyHeight;
  }
  {
    DisplayFont->SetGraphics(g);
    claStyledText::PageMeasure measure(g);
    height += Captcha->DrawPreview(g, x, y + height, d.GetInt(u"MarginHorizontal"), *DisplayFont, width,
                                   [&measure](const QString& s) { return measure.Width(s); });
  }

  if (d.GetBool(u"HasSendButton")) {
    QImage picture;
    double divisor = 1;
    const qint64 id = d.GetInt(u"SendButtonPictureId");
    if (Base() && id > 0 && d.GetBool(u"HasSendButtonPicture")) {
      picture = Base()->Media().GetPicture(id, 0, 0);
      if (Base()->IsRetina() || (!picture.isNull() && Base()->Media().GetType(id).compare(u"svg", Qt::CaseInsensitive) == 0))
        divisor = 2;
    }
    if (picture.isNull()) {
      Button->Update(g, d.GetString(u"SendButtonCaption"), x, y + height, printing);
      height += d.GetInt(u"ButtonHeight");
    } else {
      g.DrawPicture(picture, x, y + height, qint64(picture.width() / divisor), qint64(picture.height() / divisor), 0, 0,
                    picture.width(), picture.height());
      height = qint64(picture.height() / divisor + double(height));
    }
  }
  MinHeight = height;
}

void claItemForm::DrawPrivacy(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 elementsHeight) {
  const claDynamicVariables& d = Dyn();
  // The caption's style chain: the form's link style, then the project's link template, then the
  // form's text style. Faces of the two styles carry the chain, so the project's shared template
  // (which other items and the build read) keeps its own parent.
  const claFont* linkTemplate = Base()->FontTemplates().GetFont(-1);
  std::unique_ptr<claFont> templateFace = linkTemplate ? std::make_unique<claFont>(*linkTemplate, TextFont.get()) : nullptr;
  claFont linkFace(*LinkFont, templateFace ? templateFace.get() : TextFont.get());

  // As the site's consent row: the box, then the label beside it (the forms' style sheet puts
  // kToggleGap between them), every line of the label starting right of the box and breaking where
  // the page's lines break (claLineBreaks) within what is left of the form's width, in lines of the
  // text style's line height; the row is as tall as the box or the label, whichever is taller, and
  // the next part follows at once.
  Fields->DrawCheckbox(g, x, y + elementsHeight, *DisplayFont, QString(), false);
  const qint64 side = Fields->ToggleSize();
  const double indent = double(side + kToggleGap);
  double room = double(width) - indent;
  TextFont->SetGraphics(g);
  const qint64 step = TextFont->LineSpace() + g.TextSize;

  // The label's words, each made of the pieces of the faces it spans (the link's caption and the
  // text around it), measured as the page measures them.
  struct Segment {
    QString text;
    bool link = false;
    double width = 0;
  };
  struct Word {
    std::vector<Segment> segments;
    double width = 0, spaceBefore = 0;
    bool linkBlank = false;  // the blank before the word is the link's (inside its caption)
    bool joined = false;     // follows the word before without a blank, where that one may break
  };
  claStyledText::PageMeasure textMeasure(g);
  linkFace.SetGraphics(g);
  claStyledText::PageMeasure linkMeasure(g);
  // "%s" marks where the link goes; without it, the link follows the text after a blank, as the
  // site writes it. Each piece keeps its blanks as the site's markup does.
  using claLabelLines::PageBlanks;
  const QString text = d.GetString(u"PrivacyOptInText");
  const qsizetype mark = text.indexOf(QStringLiteral("%s"));
  const QString pieces[3] = {mark < 0 ? PageBlanks(text) + u' ' : PageBlanks(text.left(mark)),
                             PageBlanks(Privacy->GetPrivacyLinkCaption()),
                             mark < 0 ? QString() : PageBlanks(text.mid(mark + 2), claLabelLines::Start::Continued)};
  std::vector<Word> words(1);
  bool blank = false, blankLink = false;
  for (int i = 0; i < 3; ++i) {
    const bool link = i == 1;
    const QString& piece = pieces[i];
    for (const QChar c : piece) {
      if (claLabelLines::Collapses(c)) {
        if (!blank) blankLink = link;
        blank = true;
        continue;
      }
      if (blank && !words.back().segments.empty()) {
        words.push_back({});
        words.back().spaceBefore = (blankLink ? linkMeasure : textMeasure).Space();
        words.back().linkBlank = blankLink;
      }
      blank = false;
      Word& w = words.back();
      if (w.segments.empty() || w.segments.back().link != link) w.segments.push_back({QString(), link, 0});
      w.segments.back().text += c;
    }
  }
  // Inside a word a line may break too (after a hyphen, say): its pieces go as words of their own,
  // joined without a blank. The places are the whole word's, whatever faces its pieces have.
  std::vector<Word> broken;
  for (const Word& w : words) {
    QString whole;
    for (const Segment& s : w.segments) whole += s.text;
    std::vector<qsizetype> ends = claLineBreaks::Inside(whole);
    ends.push_back(whole.size());
    qsizetype from = 0;
    for (const qsizetype end : ends) {
      Word piece;
      if (from == 0) {
        piece.spaceBefore = w.spaceBefore;
        piece.linkBlank = w.linkBlank;
      } else {
        piece.joined = true;
      }
      qsizetype at = 0;
      for (const Segment& s : w.segments) {
        const qsizetype first = std::max(from, at), last = std::min(end, at + s.text.size());
        if (first < last) piece.segments.push_back({s.text.mid(first - at, last - first), s.link, 0});
        at += s.text.size();
      }
      broken.push_back(std::move(piece));
      from = end;
    }
  }
  words = std::move(broken);
  const auto measure = [&](Word& w) {
    w.width = 0;
    for (Segment& s : w.segments) {
      s.width = (s.link ? linkMeasure : textMeasure).Width(s.text);
      w.width += s.width;
    }
  };
  for (Word& w : words) measure(w);
  // A piece that no line holds breaks between two characters (graphemes), as late as fits, as
  // the site's label breaks it (overflow-wrap: anywhere): the label is never wider than its room.
  room = std::max(room, 1.0);
  broken.clear();
  for (Word& w : words) {
    if (w.width <= room + kSlack) {
      broken.push_back(std::move(w));
      continue;
    }
    Word chunk;
    chunk.spaceBefore = w.spaceBefore;
    chunk.linkBlank = w.linkBlank;
    chunk.joined = w.joined;
    for (const Segment& s : w.segments) {
      QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, s.text);
      qsizetype from = 0;
      for (qsizetype to = characters.toNextBoundary(); to > 0; to = characters.toNextBoundary()) {
        const QString character = s.text.mid(from, to - from);
        from = to;
        Word longer = chunk;
        if (longer.segments.empty() || longer.segments.back().link != s.link) longer.segments.push_back({QString(), s.link, 0});
        longer.segments.back().text += character;
        measure(longer);
        if (!chunk.segments.empty() && longer.width > room + kSlack) {
          broken.push_back(std::move(chunk));
          chunk = Word{};
          chunk.joined = true;
          chunk.segments.push_back({character, s.link, 0});
          measure(chunk);
        } else {
          chunk = std::move(longer);
        }
      }
    }
    broken.push_back(std::move(chunk));
  }
  words = std::move(broken);
  // Greedy lines, as a browser fills them.
  std::vector<std::vector<std::pair<const Word*, double>>> lines(1);
  double pen = 0;
  for (const Word& w : words) {
    if (w.segments.empty()) continue;
    const double at = lines.back().empty() ? 0 : pen + w.spaceBefore;
    if (!lines.back().empty() && at + w.width > room + kSlack) {
      lines.emplace_back();
      lines.back().push_back({&w, 0});
      pen = w.width;
    } else {
      lines.back().push_back({&w, at});
      pen = at + w.width;
    }
  }
  for (size_t l = 0; l < lines.size(); ++l) {
    // The line's text in runs of one face, a blank inside the link drawn with it (underlined).
    std::vector<std::pair<Segment, double>> runs;  // and where each starts
    const auto add = [&runs](const Segment& s, double at) {
      if (!runs.empty() && runs.back().first.link == s.link)
        runs.back().first.text += s.text;
      else
        runs.push_back({s, at});
    };
    for (size_t k = 0; k < lines[l].size(); ++k) {
      const auto& [word, at] = lines[l][k];
      if (k > 0 && !word->joined) add({QStringLiteral(" "), word->linkBlank, 0}, at - word->spaceBefore);
      double segmentX = at;
      for (const Segment& s : word->segments) {
        add(s, segmentX);
        segmentX += s.width;
      }
    }
    const qint64 top = y + elementsHeight + qint64(l) * step;
    for (const auto& [run, at] : runs) {
      if (run.link)
        linkFace.SetGraphics(g);
      else
        TextFont->SetGraphics(g);
      const qint64 baseline = top + (step - g.TextHeight()) / 2 + g.TextAscent();
      g.DrawString(run.text, x + qint64(std::lround(indent + at)), baseline, 0, false);
    }
  }
  PrivacyHeight = std::max(side, qint64(lines.size()) * step);
}

void claItemForm::Event_UpdateTop(claGraphics& g, qint64, qint64, qint64, qint64, bool printing) {
  if (!claEditorPart::Edit || !SelectedElement || DragSpace != 0 || printing) return;
  claCanvasView* view = Base() ? Base()->Editor : nullptr;
  if (!view) return;
  const claFormElement& e = *SelectedElement;
  view->DrawSelection(g.g(), int(e.DrawX), int(e.DrawY), int(e.DrawWidth), int(e.DrawHeight), 0, printing);
}

void claItemForm::Event_CalculateMinMax() {
  FollowRecord();
  const claDynamicVariables& d = Dyn();
  double minWidth = 110;
  for (size_t i = 1; i < Element.size(); ++i) minWidth = std::max(minWidth, double(Element[i]->GetNarrowestWidth()));
  if (d.GetBool(u"HasSendButton")) minWidth = std::max(minWidth, double(d.GetInt(u"ButtonWidth")));
  if (d.GetBool(u"UseCaptcha")) minWidth = std::max(minWidth, double(Captcha->GetWidth()));
  MinWidth = qint64(minWidth);
}

qint64 claItemForm::GetIndexFromMousePosition(qint64 x, qint64 y) const {
  if (x < DrawContentX || x > DrawContentX + DrawContentWidth) return 0;
  const qint64 m = Dyn().GetInt(u"MarginVertical");
  const qint64 count = Count();
  const bool dragging = DragDontDraw >= 1 && DragDontDraw <= count;
  const auto inside = [&](qint64 left, qint64 top, qint64 w, qint64 h) {
    return left < x && x < left + w && top < y && y < top + h;
  };
  RowFlow flow{DrawContentWidth};
  // Places a box of the stored size in the walk; true when the point lies in it.
  const auto hits = [&](const claFormElement& e) {
    const qint64 at = flow.Place(e.DrawWidth);
    if (inside(DrawContentX + at, DrawContentY + flow.rowY, e.DrawWidth, e.DrawHeight)) return true;
    flow.Advance(e.DrawWidth, e.DrawHeight);
    return false;
  };
  qint64 found = 0;
  for (qint64 p = 1; p <= count && found == 0; ++p) {
    // The gap of a dragged element has that element's size, and is tested before the element at p.
    if (dragging && p == DragSpace && hits(*Element[size_t(DragDontDraw)])) found = p;
    else if ((!dragging || p != DragDontDraw) && hits(*Element[size_t(p)])) found = p;
    flow.gap = m;
  }
  return dragging && DragDontDraw < found ? found + 1 : found;
}

void claItemForm::CheckCursor(qint64 x, qint64 y) {
  claCanvasView* view = Base() ? Base()->Editor : nullptr;
  if (!view) return;
  view->SetCursorShape(GetIndexFromMousePosition(x, y) < 1 ? Qt::ArrowCursor : Qt::OpenHandCursor);
}
