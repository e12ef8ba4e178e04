/*
 * Draws a form's controls in the editor and writes their CSS for the site, both from the same
 * stored values: border, corner arc, background, paddings and font. The padding and font parts
 * work on the same store and prefix as this part, so the padding keys can be read here directly.
 * The Draw methods paint onto a claGraphics. The Export methods put a declaration block together
 * from shared pieces and hand it to the build's stylesheet, whose answer they return. Marks such
 * as the tick and the popup arrow take the field font's colour, through a cached picture in the
 * editor and through a rewritten SVG file in the build.
 */
#include "claFormFields.h"
#include "claPropertyTable.h"
#include "claBuiltInPicture.h"

#include "ColorLibrary.h"
#include "claCreateWebsite.h"
#include "claCssNumber.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claFont.h"
#include "claGraphics.h"
#include "claGraphicsClip.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claPadding.h"
#include "claPage.h"
#include "claProject.h"
#include "claSiteFileSync.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <algorithm>
#include <QFile>
#include <QHash>
#include <QGuiApplication>
#include <QPalette>
#include <QStringEncoder>
#include <cmath>
#include <mutex>

namespace {

// Gives the value and closes the declaration, so the caller writes only the property name:
// "width:" and Px(188) make "width:188px;" and a line end.
QString Px(qint64 value) { return QString::number(value) + QStringLiteral("px;\n"); }

}  // namespace

claFormFields::claFormFields(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {
  // The defaults are set before the padding and font parts are built on the same store, so the 5
  // px paddings are in place first.
  AddPartDefaults(u"BorderArc", "form fields", prefix, [&](claPropertyTable& t) { Declare(t, prefix); });
  mPadding = std::make_unique<claPadding>(store, prefix, project, false);
  // The two flags are the same as those Declare passes to claFont::Declare; they have to change
  // together, or the font's keys and the table no longer agree.
  mFont = std::make_unique<claFont>(store, prefix, project, true, false);
}

void claFormFields::Declare(claPropertyTable& t, const QString& prefix) {
  t.Add(prefix, u"BorderArc", qint64(2));
  t.Add(prefix, u"HasBorder", true);
  t.Add(prefix, u"BorderWidth", qint64(1));
  t.Add(prefix, u"BorderColor", claColor(0x66, 0x66, 0x66));
  t.Add(prefix, u"BackgroundColor", claColor(0xFF, 0xFF, 0xFF));
  // The 5 px spacings go in before the padding part, whose own defaults are 0.
  for (const char16_t* name : {u"PaddingTop", u"PaddingLeft", u"PaddingRight", u"PaddingBottom"})
    t.Add(prefix, name, qint64(5));
  claPadding::Declare(t, prefix);
  t.Add(prefix, u"ColorEnabled", true);
  claFont::Declare(t, prefix, true, false);
}

// Defined here because the unique_ptr members need claFont and claPadding as complete types in
// order to delete them.
claFormFields::~claFormFields() = default;

// Both inner parts get the project too, so that they do not keep working with an earlier one.
void claFormFields::Event_SetBase(claProject* project) {
  mFont->CallSetBase(project);
  mPadding->CallSetBase(project);
}

void claFormFields::Event_BuildProperties(claPropertyRows* rows, bool flag) {
  if (rows) BuildPropertyRows(*rows, flag);
}

void claFormFields::BuildPropertyRows(claPropertyRows& rows, bool) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = Dyn();
  rows.AppendPart(mFont.get(), false);
  claPropertyRow arc = claPropertyRow::Bound(Kind::Text, d, QStringLiteral("FormPropertyControlsArc"), KeyOf(u"BorderArc"));
  // Integer input with a minimum of 0: the arc ends up as a radius in the drawing and in the CSS,
  // where a negative one has no meaning.
  arc.textType = claPropertyRow::TypeInteger;
  arc.minimum = 0;
  rows.Append(std::move(arc));
  rows.AddSeperator();
  rows.AppendPart(mPadding.get(), false);
  rows.AddSeperator();
  rows.Append(claPropertyRow::Bound(Kind::SliderColor, d, QStringLiteral("FormPropertyControlsBackgroundColor"),
                                    KeyOf(u"BackgroundColor")));
  claPropertyRow border =
      claPropertyRow::Bound(Kind::Text, d, QStringLiteral("FormPropertyControlsBorderWidth"), KeyOf(u"BorderWidth"));
  border.textType = claPropertyRow::TypeInteger;
  border.minimum = 0;
  border.project = Base();  // the colour row below comes and goes with the check box
  border.checkboxKey = KeyOf(u"HasBorder");
  rows.Append(std::move(border));
  // Read at the moment the list is built; with the border off, the colour row is left out while
  // its stored colour stays.
  if (d->Lookup(KeyOf(u"HasBorder"), false).ToBoolean())
    rows.Append(claPropertyRow::Bound(Kind::Color, d, QStringLiteral("FormPropertyControlsBorderColor"),
                                      KeyOf(u"BorderColor")));
}

// The width to reckon with: a stored width of 3 counts as 0 while HasBorder is off. The layout
// sums can therefore subtract it without asking for the switch, and the stored 3 is back when the
// border is switched on again.
qint64 claFormFields::BorderWidth() const {
  const claDynamicVariables& d = *Dyn();
  return d.GetBool(KeyOf(u"HasBorder")) ? d.GetInt(KeyOf(u"BorderWidth")) : 0;
}

// --- Pictures and glyphs.

QImage claFormFields::picFormCheckboxTick() { return claBuiltInPicture(u"picFormCheckboxTick.png"); }
QImage claFormFields::picFormPopupArrow() { return claBuiltInPicture(u"picFormPopupArrow.png"); }
QImage claFormFields::picFormUpload() { return claBuiltInPicture(u"picFormUpload.png"); }
QImage claFormFields::picFormScrollbar() { return claBuiltInPicture(u"picFormScrollbar.png"); }
QImage claFormFields::picFormCheckbox() { return claBuiltInPicture(u"picFormCheckbox.png"); }
QImage claFormFields::picFormPopup() { return claBuiltInPicture(u"picFormPopup.png"); }
QImage claFormFields::picFormRadio() { return claBuiltInPicture(u"picFormRadio.png"); }

// Returns the glyph of a kind painted in the given colour, or a null picture for an unknown kind.
// The three caches share one remembered colour, so they are valid only together.
QImage claFormFields::GetIconFromColor(const QString& kind, claColor color) {
  QImage* cache = nullptr;
  QImage (*source)() = nullptr;
  if (kind.compare(u"Tick", Qt::CaseInsensitive) == 0) {
    cache = &mBufferIconTick;
    source = &picFormCheckboxTick;
  } else if (kind.compare(u"Upload", Qt::CaseInsensitive) == 0) {
    cache = &mBufferIconUpload;
    source = &picFormUpload;
  } else if (kind.compare(u"Popup", Qt::CaseInsensitive) == 0) {
    cache = &mBufferIconPopupArrow;
    source = &picFormPopupArrow;
  } else {
    return {};
  }
  // The second test matters: with the colour unchanged, this kind may not have been painted yet.
  if (color == mBufferIconColor && !cache->isNull()) return *cache;
  // Each kind keeps its glyph while the colour stays: the kinds alternate within one paint.
  if (color != mBufferIconColor) {
    // All three go, not only the wanted one. Otherwise a glyph in the old colour would pass as
    // current once the new colour is remembered below.
    mBufferIconTick = QImage();
    mBufferIconUpload = QImage();
    mBufferIconPopupArrow = QImage();
  }
  const QImage mask = source();
  if (mask.isNull()) throw claIOException(QStringLiteral("The picture of the form control \"%1\" is missing.").arg(kind));
  // The template's darkness is the glyph's coverage: black opaque, white clear, grey partly.
  QImage icon(mask.size(), QImage::Format_ARGB32_Premultiplied);
  // The colour's alpha counts transparency here: 0 gives full opacity 255, and 255 gives an
  // invisible glyph.
  const int opacity = 255 - color.Alpha();
  for (int y = 0; y < mask.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(icon.scanLine(y));
    for (int x = 0; x < mask.width(); ++x) {
      // A template pixel that is itself transparent counts as white ground.
      const QRgb p = qUnpremultiply(in[x]);
      // Black at full alpha gives 255, white 0, mid grey 128 gives 127, and black at half alpha
      // (128) gives 128.
      const int darkness = (255 - qGray(p)) * qAlpha(p) / 255;
      // The icon's format stores premultiplied colours, so the plain colour and its alpha have to
      // be converted before they are written.
      out[x] = qPremultiply(qRgba(color.Red(), color.Green(), color.Blue(), darkness * opacity / 255));
    }
  }
  *cache = icon;
  // Remembered only after the picture is stored. When a missing template throws above, the emptied
  // caches still make the next call paint anew.
  mBufferIconColor = color;
  return icon;
}

// --- Editor previews.

void claFormFields::DrawField(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, qint64 arc,
                              const QString& text, const QString& placeholder, qint64 indent, qint64 rightRoom) {
  // The order of painting matters: the background first, then the scroll bar and the text, and the
  // border last, so that it lies over the edges of the others.
  const claDynamicVariables& d = *Dyn();
  const qint64 b = BorderWidth();
  g.ForeColor = d.GetColor(KeyOf(u"BackgroundColor"));
  g.FillRoundRect(x, y, width, height, arc, arc);
  const QImage scrollbar = picFormScrollbar();
  // Only a field tall enough for the scroll bar has one; a button's text (the upload field's) runs
  // to its right padding.
  const bool scrolls = !scrollbar.isNull() && double(height) >= 0.5 * scrollbar.height();
  if (scrolls) {
    // The bar is 15 wide and sits just inside the right border: at x 0, width 200 and border 1 it
    // starts at 184 and ends at 199.
    const qint64 left = x + width - b - 15;
    // A strip 2 high is stretched over the whole track first; the two ends then cover it at half
    // their size in the picture, 30 x 58 as 15 x 29 at the top and 30 x 88 as 15 x 44 at the
    // bottom.
    g.DrawPicture(scrollbar, left, y + b, 15, height - 2 * b, 0, 58, 20, 2);
    g.DrawPicture(scrollbar, left, y + b, 15, 29, 0, 0, 30, 58);
    g.DrawPicture(scrollbar, left, y + height - b - 44, 15, 44, 0, 60, 30, 88);
  }
  // The placeholder stands in only for an empty text; with both empty nothing is written.
  const QString shown = text.isEmpty() ? placeholder : text;
  if (!shown.isEmpty()) {
    const qint64 pl = d.GetInt(KeyOf(u"PaddingLeft"));
    const qint64 pt = d.GetInt(KeyOf(u"PaddingTop"));
    const qint64 pr = d.GetInt(KeyOf(u"PaddingRight"));
    // The scroll bar and the caller's right room overlap rather than add up, so the larger counts:
    // width 200, border 1 and a scroll bar leave 183 for the text.
    claGraphicsClip clip = g.Clip(x + 1, y + 1, width - 2 * b - std::max<qint64>(scrolls ? 15 : 0, rightRoom), height - 2 * b);
    // The clipped surface counts in device pixels from its corner: the same scale as the wrapper.
    claGraphics inner(clip.Surface(), g.Scal);
    // The font comes first: the placeholder's grey has to replace the font's colour, and the text
    // position below uses the text size of this surface.
    mFont->SetGraphics(inner);
    if (text.isEmpty()) {
      const QColor disabled = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
      inner.ForeColor = claColor(disabled.red(), disabled.green(), disabled.blue());
    }
    // An indent of 0 means none given, and the text then starts after the left padding and the
    // border.
    const qint64 left = indent != 0 ? indent : pl + b;
    inner.DrawString(shown, left, inner.TextSize + pt + b, width - pl - pr - 2 * b, false);
  }
  // The width is tested as well, since the border can be switched on with a stored width of 0.
  if (d.GetBool(KeyOf(u"HasBorder")) && b > 0) {
    g.PenWidth = b;
    g.PenHeight = b;
    g.ForeColor = d.GetColor(KeyOf(u"BorderColor"));
    g.DrawRoundRect(x, y, width, height, arc, arc);
  }
}

// Draws the field with its text and then an arrow scaled to the height between the paddings, at
// the right padding.
void claFormFields::DrawPopupMenu(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, const QString& text) {
  const claDynamicVariables& d = *Dyn();
  const qint64 b = BorderWidth();
  const qint64 t = d.GetInt(KeyOf(u"PaddingTop"));
  const qint64 r = d.GetInt(KeyOf(u"PaddingRight"));
  const qint64 u = d.GetInt(KeyOf(u"PaddingBottom"));
  // The arrow's height: a box 30 high with border 1 and paddings of 5 above and below leaves 18.
  const qint64 a = height - 2 * b - t - u;
  DrawField(g, x, y, width, height, 5, text, QString(), 0, 15);  // the arrow's room
  // Drawn after the field, whose background would otherwise cover it.
  const QImage arrow = GetIconFromColor(QStringLiteral("Popup"), mFont->GetAttribute(claFont::kColor).ToColor());
  const QImage model = picFormPopupArrow();
  if (a <= 0 || model.isNull()) return;  // no room inside the box: an arrow of the picture's own size would spill out
  const double f = double(a) / model.height();
  // One factor scales both directions, so the arrow keeps its shape. Its right edge lies at the
  // right padding, and it is centred on the whole box, even when the top and bottom paddings
  // differ.
  g.DrawPicture(arrow, qint64(double(x + width - b - r) - model.width() * f), qint64(y + (height - a) * 0.5),
                qint64(model.width() * f), a, 0, 0, model.width(), model.height());
}

namespace {
// The side of the square of a check box or radio button: the top padding counts twice.
qint64 ToggleSide(const claDynamicVariables& d, const claItemPart& part, const claFont& font) {
  // With font size 12 and paddings of 5 the side is 22; a top padding of 8 makes it 28, because
  // the larger of width and height is taken for both.
  const double size = font.GetAttribute(claFont::kSize).ToDouble();
  const qint64 w = qint64(d.GetInt(part.KeyOf(u"PaddingLeft")) + size + d.GetInt(part.KeyOf(u"PaddingRight")));
  const double h = d.GetInt(part.KeyOf(u"PaddingTop")) + size + d.GetInt(part.KeyOf(u"PaddingTop"));
  return qint64(std::max(double(w), h));
}

// Writes the caption to the right of the square, centred on its height: for a side of 22 and a
// text size of 12 the text is placed 17 below y. The leading blank keeps it off the square.
// Returns the height the whole control takes, the greater of square and text.
qint64 DrawToggleCaption(claGraphics& g, qint64 x, qint64 y, qint64 side, const claFont& captionFont,
                         const QString& caption) {
  captionFont.SetGraphics(g);
  const qint64 t = g.TextSize;
  g.DrawString(u' ' + caption, x + side, qint64(y + (side - t) * 0.5 + t), 0, false);
  return std::max(side, g.TextHeight());
}
}  // namespace

// The same reckoning the drawing and the exported CSS use, so a caller that lays out by this value
// agrees with both.
qint64 claFormFields::ToggleSize() const { return ToggleSide(*Dyn(), *this, *mFont); }

// Draws box, caption and tick, and returns the height used. The square comes from the field font,
// the caption from a font of its own.
qint64 claFormFields::DrawCheckbox(claGraphics& g, qint64 x, qint64 y, const claFont& captionFont,
                                   const QString& caption, bool checked) {
  const claDynamicVariables& d = *Dyn();
  const qint64 s = ToggleSide(d, *this, *mFont);
  const qint64 b = BorderWidth();
  g.ForeColor = d.GetColor(KeyOf(u"BackgroundColor"));
  g.FillRoundRect(x, y, s, s, 5, 5);
  if (b > 0) {  // a pen 0 wide would still leave the thinnest line on some surfaces
    g.PenWidth = b;
    g.PenHeight = b;
    g.ForeColor = d.GetColor(KeyOf(u"BorderColor"));
    g.DrawRoundRect(x, y, s, s, 5, 5);
  }
  const qint64 height = DrawToggleCaption(g, x, y, s, captionFont, caption);
  if (checked) {
    // The tick takes 80 percent of the space within the border: a side of 22 with border 1 gives
    // 16, set in by 3 on every side.
    const qint64 side = qint64((s - 2 * b) * 0.8);
    const double offset = (s - side) * 0.5;
    const QImage tick = GetIconFromColor(QStringLiteral("Tick"), mFont->GetAttribute(claFont::kColor).ToColor());
    g.DrawPicture(tick, qint64(x + offset), qint64(y + offset), side, side, 0, 0, tick.width(), tick.height());
  }
  return height;
}

qint64 claFormFields::DrawRadio(claGraphics& g, qint64 x, qint64 y, const claFont& captionFont, const QString& caption,
                                bool selected) {
  const claDynamicVariables& d = *Dyn();
  const qint64 s = ToggleSide(d, *this, *mFont);
  const qint64 b = BorderWidth();
  g.ForeColor = d.GetColor(KeyOf(u"BackgroundColor"));
  g.FillOval(x, y, s, s);
  if (b > 0) {
    g.PenWidth = b;
    g.PenHeight = b;
    g.ForeColor = d.GetColor(KeyOf(u"BorderColor"));
    g.DrawOval(x, y, s, s);
  }
  // The dot has the field font's colour and half the circle's size: a side of 22 gives 11, set in
  // by 5.5 before the position is cut to whole pixels.
  if (selected) {
    g.ForeColor = mFont->GetAttribute(claFont::kColor).ToColor();
    const qint64 dot = qint64(s * 0.5);
    const double offset = (s - dot) * 0.5;
    g.FillOval(qint64(x + offset), qint64(y + offset), dot, dot);
  }
  return DrawToggleCaption(g, x, y, s, captionFont, caption);
}

// --- Site build.

void claFormFields::Export(claHtmlFile& html, claCreateWebsite& build) {
  // Brings the shared folder of form files into the site's support folder and links its stylesheet
  // in the page's head.
  const QString target = build.GetSupportFolder() + QStringLiteral("/formFields");
  // Brought up to date once a run.
  build.WrittenFiles.Once(target, [&] {
    // Messages from the copying become build warnings, so they do not stop the export.
    for (const QString& told : claSiteFileSync::CopyFolderWhenChanged(Host().DataFolder().filePath(QStringLiteral("formFields")), target))
      build.ReportWarning(told);
    return true;
  });
  // Either the file or its page may ask for absolute paths; a file without a page goes by its own
  // flag alone.
  const bool absolute =
      html.UseAbsolutePaths || (html.Page && html.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean());
  const QString path =
      build.GetPathToFile(html.File->OutputFile(), target + QStringLiteral("/style.css"), absolute, true);
  // Written once however many controls the page has, since each of them may call Export.
  html.WriteHeaderLineOnce(QStringLiteral("<link rel=\"stylesheet\" href=\"") +
                           claCreateWebsite::GetHtmlAddressString(path) + QStringLiteral("\" type=\"text/css\">"));
}

namespace {
// The marks a run has written, by file name, with the colour each was written in and its address:
// every control of a form asks for its mark twice (page and script copy), and once written in a
// colour a mark needs no second look at the disk in the same run. Pages on several threads show
// the forms of one template: a mark is looked up and written under the lock, so no two write one.
struct RecolouredMarksOfRun {
  std::mutex lock;
  QHash<QString, std::pair<QString, QString>> written;  // under lock
};
}  // namespace

// Writes an SVG template in the field font's colour to the media folder and returns its address
// for use in the stylesheet. Throws when the template cannot be read.
QString claFormFields::RecolouredMark(claCreateWebsite& build, const QString& templateName, const QString& fileName) {
  const QString colour = ColorLibrary::GetCodeOfColor(mFont->GetAttribute(claFont::kColor).ToColor(), true);
  RecolouredMarksOfRun& run = build.RunCache.Get<RecolouredMarksOfRun>();
  // Held until the return, so a second thread asking for the same mark waits and then finds it in
  // the table instead of writing it again.
  const std::lock_guard<std::mutex> locker(run.lock);
  auto& marks = run.written;
  const auto known = marks.constFind(fileName);
  // The colour has to match too: the same file name asked for in another colour is written again.
  if (known != marks.cend() && known->first == colour) return known->second;
  QFile source(Host().DataFolder().filePath(templateName));
  if (!source.open(QIODevice::ReadOnly))
    throw claIOException(QStringLiteral("The mark \"%1\" could not be read.").arg(source.fileName()));
  QString text = QString::fromUtf8(source.readAll());
  // Only black spelled exactly this way is replaced, so a template has to mark its recoloured
  // shapes with it; its other colours stay.
  text.replace(QStringLiteral("#000000"), colour);
  // The same line ends and encoding as the site's other text files.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  // The single line feeds become pairs last. Done straight on a text that still held pairs, this
  // would turn each into two carriage returns and a line feed.
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  // Without a project the file is written as UTF-8.
  QStringEncoder encoder(Base() ? Base()->GetCodeFileEncoding() : QStringConverter::Utf8);
  const QByteArray bytes = encoder.encode(text);
  const QString file = build.GetMediaFolder() + u'/' + fileName;
  // Looked up without the prefix, so it is the date of the whole record and not of this part; a
  // value that is no date gives an invalid QDateTime.
  const claValue date = Dyn()->Lookup(u"ModificationDate", claValue());
  const QDateTime when = date.IsDate() ? QDateTime::fromMSecsSinceEpoch(qint64(date.ToDate().seconds * 1000.0))
                                       : QDateTime();
  // A colour changed since the last build into this folder must reach the page.
  claSiteFileSync::WriteWhenChanged(file, bytes, when);
  // Reckoned from the stylesheet and not from the page, because a browser resolves url() in a CSS
  // file against that file.
  const QString address = build.GetPathToFile(build.StyleFile->OutputFile(), file, false, true);
  // Entered only after the file is written, so a failure before this is not remembered as a
  // finished mark.
  marks.insert(fileName, {colour, address});
  return address;
}

// A width below 1 gives an explicit "border:none", which also takes away the border a browser
// draws round form controls by itself; 2 gives "border: 2px solid" and the colour.
QString claFormFields::Border(qint64 b) const {
  if (b < 1) return QStringLiteral("border:none;\n");
  return QStringLiteral("border: ") + QString::number(b) + QStringLiteral("px solid ") +
         ColorLibrary::GetCodeOfColor(Dyn()->GetColor(KeyOf(u"BorderColor")), false) + QStringLiteral(";\n");
}

// Border, corners and background, shared by the text fields and the toggles. It sets
// background-color and not the background shorthand, which would reset an image declared earlier
// in the same block.
QString claFormFields::BoxCss(qint64 b) const {
  const claDynamicVariables& d = *Dyn();
  return Border(b) + QStringLiteral("border-radius:") + claCssNumber(d.Value(KeyOf(u"BorderArc")).ToDouble()) +
         QStringLiteral("px;\n") + QStringLiteral("background-color:") +
         ColorLibrary::GetCodeOfColor(d.GetColor(KeyOf(u"BackgroundColor")), true) + QStringLiteral(";\n");
}

// The declarations the text, area, list and popup styles share; withLineSpace is handed on to the
// font's export.
QString claFormFields::TextBoxCss(qint64 b, bool withLineSpace) const {
  return mFont->Export(withLineSpace) + mFont->ExportParagraph(true) + mPadding->Export() + BoxCss(b);
}

QString claFormFields::ExportTextStyle(claHtmlFile&, claCreateWebsite& build, qint64 id, qint64 width) {
  const claDynamicVariables& d = *Dyn();
  const qint64 b = BorderWidth();
  // The CSS width is that of the content alone: a field 200 wide with border 1 and side paddings
  // of 5 gets 188, and the browser adds the other 12 again.
  const qint64 content = width - 2 * b - d.GetInt(KeyOf(u"PaddingLeft")) - d.GetInt(KeyOf(u"PaddingRight"));
  QString css = QStringLiteral("width: ") + Px(CssLength(content));
  // As tall as the editor draws the field, one line of the field font: the browser's own height
  // of an input differs by its type (a date's or time's control is taller than a text's).
  css += QStringLiteral("height:") + Px(CssLength(mFont->Size() + mFont->LineSpace()));
  css += TextBoxCss(b, false);
  css += QStringLiteral("margin:0;\n");
  return build.Style->AddStyle(id, QStringLiteral("formElement"), css);
}

// Writes the size of a text area as its smallest size too, so a visitor who may resize it can
// enlarge it but not make it smaller than designed.
QString claFormFields::ExportTextAreaStyle(claHtmlFile&, claCreateWebsite& build, qint64 id, qint64 width,
                                           qint64 height, qint64 resize) {
  const claDynamicVariables& d = *Dyn();
  const qint64 b = BorderWidth();
  const QString content =
      Px(CssLength(width - 2 * b - d.GetInt(KeyOf(u"PaddingLeft")) - d.GetInt(KeyOf(u"PaddingRight"))));
  const QString h = Px(CssLength(height));
  QString css = QStringLiteral("width:") + content + QStringLiteral("min-width:") + content;
  css += QStringLiteral("height:") + h + QStringLiteral("min-height:") + h;
  css += TextBoxCss(b, true);
  css += QStringLiteral("margin:0;\ndisplay:block;\n");
  // 1 lets the visitor change the width, 2 the height, 3 both; any other value, 0 included, fixes
  // the size.
  switch (resize) {
    case 1: css += QStringLiteral("resize:horizontal;\n"); break;
    case 2: css += QStringLiteral("resize:vertical;\n"); break;
    case 3: css += QStringLiteral("resize:both;\n"); break;
    default: css += QStringLiteral("resize:none;\n"); break;
  }
  return build.Style->AddStyle(id, QStringLiteral("formElement"), css);
}

QString claFormFields::ExportListStyle(claHtmlFile&, claCreateWebsite& build, qint64 id, qint64 width, qint64 height) {
  const claDynamicVariables& d = *Dyn();
  const qint64 b = BorderWidth();
  const qint64 content = width - 2 * b - d.GetInt(KeyOf(u"PaddingLeft")) - d.GetInt(KeyOf(u"PaddingRight"));
  // The height is the content's, as a text area's: the paddings and borders come on top of it, in
  // the browser as in the editor.
  QString css = QStringLiteral("width:") + Px(CssLength(content)) + QStringLiteral("height:") + Px(CssLength(height));
  // Comes after the size, as in the text area's style, and brings the paddings and borders that
  // were taken off the width above.
  css += TextBoxCss(b, true);
  css += QStringLiteral("margin:0;\n");
  return build.Style->AddStyle(id, QStringLiteral("formElement"), css);
}

// Styles a popup menu with its arrow as a background image. The file name carries the id, so
// popups with different ids can have arrows of different colours: id 7 gets popupArrow7.svg.
QString claFormFields::ExportPopupStyle(claHtmlFile&, claCreateWebsite& build, qint64 id, qint64 width) {
  const QString url =
      RecolouredMark(build, QStringLiteral("formFieldsSv/popupArrow.svg"), QStringLiteral("popupArrow%1.svg").arg(id));
  const claDynamicVariables& d = *Dyn();
  const qint64 b = BorderWidth();
  const qint64 pr = d.GetInt(KeyOf(u"PaddingRight"));
  const qint64 content = width - 2 * b - d.GetInt(KeyOf(u"PaddingLeft")) - pr;
  QString css = QStringLiteral("width:") + Px(CssLength(content));
  css += QStringLiteral("background-image:url('") + url + QStringLiteral("');\n");
  css += QStringLiteral("background-repeat:no-repeat;\nbackground-size:auto 80%;\n");
  // Puts the arrow at the right padding, vertically centred, which is where DrawPopupMenu draws
  // it.
  css += QStringLiteral("background-position:right ") + QString::number(pr) + QStringLiteral("px center;\n");
  css += TextBoxCss(b, true);
  css += QStringLiteral("margin:0;\n");
  return build.Style->AddStyle(id, QStringLiteral("formElement"), css);
}

// The unchecked look of a check box or radio button. The image is explicitly none, so the mark
// shows only through the checked rule.
QString claFormFields::ToggleBoxCss() const {
  const claDynamicVariables& d = *Dyn();
  const qint64 side = ToggleSide(d, *this, *mFont);
  QString css = QStringLiteral("margin:0px;width:") + Px(side) + QStringLiteral("height:") + Px(side);
  css += BoxCss(BorderWidth());
  css += QStringLiteral("background-image:none;\n");
  return css;
}

// Builds the style of a check box or radio button from two rules, the plain box and its checked
// state, and returns what the stylesheet answers when the pair is closed.
QString claFormFields::ToggleStyle(claCreateWebsite& build, qint64 id, const QString& templateName,
                                   const QString& fileName, const QString& lastLine) {
  // Comes first because it reads and writes files and can throw; nothing has been given to the
  // stylesheet by then.
  const QString url = RecolouredMark(build, templateName, fileName);
  const QString checked = QStringLiteral("background-image:url('") + url +
                          QStringLiteral("');\nbackground-repeat:no-repeat;\nbackground-position:center;\n"
                                         "background-size:70%;\n");
  // The caller's line goes last on purpose: it sets the margin again, and of two equal
  // declarations in a block the later one counts.
  const QString box = ToggleBoxCss() + lastLine;
  // Both rules are made before either is handed over, so a failure leaves nothing pending.
  claStylesheets& style = *build.Style;
  style.AddPseudoStyle(QStringLiteral("checked"), checked);
  // The empty name stands for the box itself, without a pseudo class; both rules are then closed
  // under one id.
  style.AddPseudoStyle(QString(), box);
  return style.AddPseudoStyleDone(id, QStringLiteral("formElement"));
}

QString claFormFields::ExportCheckboxStyle(claHtmlFile&, claCreateWebsite& build, qint64 id) {
  // The file is named after the record's Id and not after the id passed in. The check boxes of one
  // record thus share one mark: with record 3, ids 7 and 8 both use checkboxThick3.svg, and the
  // second finds it in the run's table.
  const qint64 owner = Dyn()->GetInt(u"Id");
  return ToggleStyle(build, id, QStringLiteral("formFieldsSv/tick.svg"), QStringLiteral("checkboxThick%1.svg").arg(owner),
                     QStringLiteral("margin:0;\n"));
}

// The top margin is the label font's line space, so a line space of 4 gives "margin:4px 0 0 0" in
// place of the box's zero margin.
QString claFormFields::ExportRadioStyle(claHtmlFile&, claCreateWebsite& build, qint64 id, const claFont& labelFont) {
  return ToggleStyle(build, id, QStringLiteral("formFieldsSv/radioSelect.svg"), QStringLiteral("radioSelect%1.svg").arg(id),
                     QStringLiteral("margin:") + claCssNumber(labelFont.GetAttribute(claFont::kLineSpace).ToDouble()) +
                         QStringLiteral("px 0 0 0;\n"));
}

// Styles the upload button, with its icon as a background image at the left and paddings widened
// to make room for it.
QString claFormFields::ExportUploadStyle(claHtmlFile&, claCreateWebsite& build, qint64 id) {
  const claDynamicVariables& d = *Dyn();
  const qint64 b = BorderWidth();
  // The button's full height, from which the icon is sized: border 1, paddings of 5, font size 12
  // and line space 4 give 28.
  const qint64 h = 2 * b + d.GetInt(KeyOf(u"PaddingTop")) + mFont->Size() + mFont->LineSpace() + d.GetInt(KeyOf(u"PaddingBottom"));
  const QString url =
      RecolouredMark(build, QStringLiteral("formsSv/upload.svg"), QStringLiteral("fileUpload%1.svg").arg(id));
  // The icon is half the button's height, a quarter of it from the left and centred; the left
  // padding leaves it room and the right one is at least that quarter.
  const double quarter = (h - h * 0.5) * 0.5;
  // For a height of 28 the icon is 14 and the quarter 7, so a left padding of 5 becomes 5 + 14 + 7
  // = 26.
  const double left = d.Value(KeyOf(u"PaddingLeft")).ToDouble() + h * 0.5 + quarter;
  // The larger of the rounded quarter and the stored padding: with 7 and 5 it is 7, with 7 and 10
  // it stays 10.
  const double right = std::max(std::floor(quarter + 0.5), d.Value(KeyOf(u"PaddingRight")).ToDouble());
  QString css = mFont->Export(false) + mFont->ExportParagraph(true) + mPadding->Export();
  css += Border(b) + QStringLiteral("border-radius:") + claCssNumber(d.Value(KeyOf(u"BorderArc")).ToDouble()) + QStringLiteral("px;\n");
  css += QStringLiteral("background-color:") + ColorLibrary::GetCodeOfColor(d.GetColor(KeyOf(u"BackgroundColor")), true) +
         QStringLiteral(";\nmargin:0;\n");
  css += QStringLiteral("background-position:left ") + QString::number(quarter) + QStringLiteral("px center;\n");
  // Has to follow the padding part's export above, since the later declaration overrides the
  // stored left padding; the same goes for the right one.
  css += QStringLiteral("padding-left:") + QString::number(std::floor(left + 0.5)) + QStringLiteral("px;\n");
  css += QStringLiteral("padding-right:") + QString::number(right) + QStringLiteral("px;\n");
  css += QStringLiteral("background-image:url('") + url + QStringLiteral("');\n");
  css += QStringLiteral("background-repeat:no-repeat;background-size: auto 50%;");
  return build.Style->AddStyle(id, QStringLiteral("formElement"), css);
}
