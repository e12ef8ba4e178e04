#include "claStyledText.h"

#include "claCursorBlinkTimer.h"
#include "claCanvasView.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claGraphics.h"
#include "claLineBreaks.h"
#include "claMedia.h"
#include "claProject.h"

#include <algorithm>
#include <cmath>

namespace {
qint64 Round(double v) { return qint64(std::lround(v)); }

// The UTF-16 offset of a character position within a word (characters count code points).
qint64 Units(const QString& word, qint64 chars) {
  qsizetype unit = 0;
  for (; chars > 0 && unit < word.size(); --chars)
    unit += (word.at(unit).isHighSurrogate() && unit + 1 < word.size() && word.at(unit + 1).isLowSurrogate()) ? 2 : 1;
  return chars > 0 ? word.size() + chars : unit;
}
}  // namespace

qint64 claStyledText::Update(claGraphics& g, qint64 left, qint64 top, qint64 width, bool drawEverything,
                             qint64 selStart, qint64 selLength, qint64) {
  if (!MeasuredForDrawing()) CalculateWidth(g);
  const double height = Layout(double(left), double(top), double(width));
  ListCount = 0;
  const bool caretShown = mBlinkTimer && mBlinkTimer->CursorVisible;

  // Words beyond the canvas are laid out but not drawn.
  double canvasWidth = 0, canvasHeight = 0;
  if (!drawEverything) {
    const claCanvasView* editor = mBase ? mBase->Editor : nullptr;
    if (editor) {
      canvasWidth = double(editor->CanvasSize().width());
      canvasHeight = double(editor->CanvasSize().height());
    } else {
      drawEverything = true;
    }
  }

  // The style of the run drawn last: its settings come from the measurement, and the context keeps
  // them while the words of one run follow each other.
  qint64 styledRun = -1;
  std::optional<claStyle::EffectiveFont> font;
  for (const LaidLine& line : LaidLines) {
    if (line.paragraphStart && line.textType >= 7) {
      claStyle& run = Run(line.run);
      run.SetGraphics(g);
      if (line.textType == 8) ListCount = line.listNumber;
      DrawBullet(g, line);
      styledRun = -1;
    }
    for (size_t i = line.firstWord; i < line.firstWord + line.wordCount; ++i) {
      const LaidWord& w = LaidWords[i];
      if (!drawEverything && (w.x + w.width < 1 || w.x >= canvasWidth || w.y + w.height < 1 || w.y >= canvasHeight))
        continue;
      claStyle& run = Run(w.run);
      if (w.run != styledRun) {
        font.emplace(run);
        const RunMetrics& m = mMetrics[size_t(w.run)];
        g.TextFont = m.family;
        g.ForeColor = m.color;
        g.TextSize = m.size;
        g.Bold = m.bold;
        g.Italic = m.italic;
        g.Underline = m.underline;
        g.Strike = m.strike;
        styledRun = w.run;
      }
      QString text = LaidText(w);
      // A line that breaks after a soft hyphen shows it as a hyphen, as the page does.
      if (i + 1 == line.firstWord + line.wordCount && i + 1 < LaidWords.size() && text.endsWith(QChar(claLineBreaks::kSoftHyphen)))
        text.back() = u'-';
      // The highlight of a selected blank reaches the next word on the line.
      qint64 space = 0;
      if (i + 1 < line.firstWord + line.wordCount) space = Round(LaidWords[i + 1].x - (w.x + w.width));
      const qint64 relStart = selStart - w.start;
      qint64 unitStart = -1, unitLength = 0;
      if (selLength > 0) {
        const qint64 from = std::max<qint64>(relStart, 0), to = std::min<qint64>(relStart + selLength, w.length);
        if (from < to) {
          unitStart = Units(text, from);
          unitLength = Units(text, to) - unitStart;
        }
      }
      (*font)->DrawString(g, text, Round(w.x), Round(w.y), Round(w.height), space, false, unitStart, unitLength);
    }
  }

  // The caret stands where hit testing puts a click, so it is placed by the same layout.
  if (caretShown && selLength <= 0) {
    double h = 0;
    const QPointF p = GetCaretPoint(selStart, &h);
    g.ForeColor = claColor(0, 0, 0);
    g.FillRect(Round(p.x()), Round(p.y()), 1, Round(h));
  }
  return qint64(std::ceil(height - 1e-6));
}

void claStyledText::DrawBullet(claGraphics& g, const LaidLine& line) {
  // Markers stand left of the list's text edge, as a browser puts an outside marker, whatever the
  // alignment of the line.
  const double size = double(g.TextSize);
  const double edge = line.edge;
  const qint64 baseline = Round(line.y + g.TextAscent() + (line.height - g.TextHeight()) * 0.5);
  const qint64 dot = Round(size * 0.35);
  switch (line.textType) {
    case 8: {
      const QString number = QString::number(line.listNumber) + QLatin1Char('.');
      g.DrawString(number, Round(edge - size * 0.4 - g.StringWidth(number)), baseline);
      break;
    }
    case 9: g.FillOval(Round(edge - size), Round(baseline - size * 0.5), dot, dot); break;
    case 10:
      g.PenWidth = 1;
      g.PenHeight = 1;
      g.DrawOval(Round(edge - size), Round(baseline - size * 0.5), dot, dot);
      break;
    case 11: g.FillRect(Round(edge - size), Round(baseline - size * 0.5), dot, dot); break;
    case 12: {
      // A picture the library does not hold (none chosen, or gone with its entry) shows the no-file
      // marker, so the list still shows where its markers stand.
      const qint64 id = Run(line.run).Dyn().GetInt(u"ListPictureId");
      QImage picture;
      if (mBase && id >= 1 && mBase->Media().HasEntry(id)) picture = mBase->Media().GetPicture(id, 0, 0);
      if (picture.isNull()) picture = IconNone;
      if (!picture.isNull())
        g.DrawPicture(picture, Round(edge - 7 - picture.width()), Round(line.y + (line.height - picture.height()) * 0.5),
                      0, 0, 0, 0, -1, -1);
      break;
    }
    default: break;
  }
}
