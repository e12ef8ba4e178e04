// The shape on an exported page: a styled div for the rectangle and the line, an inline SVG for the
// rounded rectangle and the oval, and for a template an SVG file of its own in the media folder.
#include "ColorLibrary.h"
#include "StringUtils.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claItemShape.h"
#include "claPage.h"
#include "claProject.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QDir>
#include <algorithm>

namespace {
// Halves of whole numbers: "100", "1.5", "-0.5".
QString Half(qint64 twice) {
  QString text = StringUtils::Number(twice / 2);
  if (twice % 2 != 0) {
    if (twice < 0 && twice / 2 == 0) text = QStringLiteral("-0");
    text += QStringLiteral(".5");
  }
  return text;
}

QString Colour(claColor c) { return ColorLibrary::GetCodeOfColor(c, true); }
}  // namespace

void claItemShape::Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height) {
  const claDynamicVariables& d = Dyn();
  if (!d.GetBool(u"HasShape")) return;
  // An item smaller than its own border and padding leaves no room; CSS and SVG take no negative
  // sizes.
  const qint64 w = std::max<qint64>(0, width), h = std::max<qint64>(0, height);
  const qint64 b = d.GetBool(u"HasBorder") ? std::max<qint64>(0, d.GetInt(u"BorderWidth")) : 0;
  const qint64 id = d.GetInt(u"Id");
  const claValue shape = d.Value(u"Shape");
  const QString W = StringUtils::Number(w), H = StringUtils::Number(h), B = StringUtils::Number(b);

  if (IsTemplate(shape)) {
    const QString svg = ModifyShapeSvg(GetShapeSvg(shape.ToString()), w, h, d.GetBool(u"HasFillColor"),
                                       d.GetColor(u"FillColor"), b, d.GetColor(u"BorderColor"));
    const QString path =
        website.GetMediaFolder() + QStringLiteral("/itemShape") + StringUtils::Number(id) + QStringLiteral(".svg");
    // Only the instant matters (it stamps the file); a local time would ask the time zone per item.
    const QDateTime date =
        QDateTime::fromMSecsSinceEpoch(qint64(d.GetDate(u"ModificationDate").seconds * 1000.0), Qt::UTC);
    const QStringConverter::Encoding encoding = Base() ? Base()->GetCodeFileEncoding() : QStringConverter::Utf8;
    claTextFile::WriteWhenChanged(path, svg, date, encoding);  // throws when the file cannot be made
    website.RecordWrittenFile(path);
    const bool absolute = file.Page && file.Page->Dyn().GetBool(u"UseAbsolutePaths");
    const QString address = website.GetPathToFile(file.File->OutputFile(), path, absolute, true);
    const QString css = QStringLiteral("width: ") + W + QStringLiteral("px;\nheight: ") + H + QStringLiteral("px;");
    const QString cls = website.Style->AddStyle(id, QStringLiteral("shape"), css);
    // An image needs its alt text; the figure says nothing a reader would miss.
    file.Write(QStringLiteral("<img src=\"") + claCreateWebsite::GetHtmlAddressString(address) +
               QStringLiteral("\" alt=\"\" class=\"") + cls + QStringLiteral("\" />"));
    return;
  }

  switch (shape.ToInt64()) {
    case Rectangle: {
      QString css = QStringLiteral("width:") + W + QStringLiteral("px;\nheight:") + H + QStringLiteral("px;\n");
      // The border lies inside the box, where the editor draws it.
      css += QStringLiteral("box-sizing:border-box;\n");
      if (d.GetBool(u"HasFillColor"))
        css += QStringLiteral("background-color:") + Colour(d.GetColor(u"FillColor")) + QStringLiteral(";\n");
      if (b >= 1)
        css += QStringLiteral("border-width:") + B + QStringLiteral("px;\nborder-style:solid;\nborder-color:") +
               Colour(d.GetColor(u"BorderColor")) + QStringLiteral(";\n");
      const QString cls = website.Style->AddStyle(id, QStringLiteral("rectangle"), std::move(css));
      file.WriteLine(QStringLiteral("<div class=\"") + cls + QStringLiteral("\">"));
      file.WriteLine(QStringLiteral("</div>"));
      break;
    }
    case RoundedRectangle:
    case Oval: {
      const QString fill = d.GetBool(u"HasFillColor")
                               ? QStringLiteral("fill:") + Colour(d.GetColor(u"FillColor")) + QStringLiteral("; ")
                               : QStringLiteral("fill:none; ");
      const QString stroke = QStringLiteral("stroke:") + Colour(d.GetColor(u"BorderColor")) +
                             QStringLiteral("; stroke-width:") + B;
      file.WriteLine(QStringLiteral("<svg width=\"") + W + QStringLiteral("\" height=\"") + H + QStringLiteral("\">"));
      if (shape.ToInt64() == RoundedRectangle) {
        // The stroke is centred on the path: a radius smaller by half the stroke puts the outer edge
        // of the corner where the editor draws it.
        const QString x = Half(b), r = Half(std::max<qint64>(0, 2 * d.GetInt(u"RoundEdgesArc") - b));
        file.WriteLine(QStringLiteral("<rect x=\"") + x + QStringLiteral("\" y=\"") + x + QStringLiteral("\" rx=\"") + r +
                       QStringLiteral("\" ry=\"") + r + QStringLiteral("\" width=\"") +
                       StringUtils::Number(std::max<qint64>(0, w - b)) + QStringLiteral("\" height=\"") +
                       StringUtils::Number(std::max<qint64>(0, h - b)) + QStringLiteral("\" style=\"") + fill + stroke +
                       QStringLiteral(";\" />"));
      } else {
        file.WriteLine(QStringLiteral("<ellipse cx=\"") + Half(w) + QStringLiteral("\" cy=\"") + Half(h) +
                       QStringLiteral("\" rx=\"") + Half(std::max<qint64>(0, w - b)) + QStringLiteral("\" ry=\"") +
                       Half(std::max<qint64>(0, h - b)) + QStringLiteral("\" style=\"") + fill + stroke +
                       QStringLiteral("\" />"));
      }
      file.WriteLine(QStringLiteral("</svg>"));
      break;
    }
    case Line: {
      QString css = QStringLiteral("width:") + W + QStringLiteral("px;\nheight:1px;\nborder-top-width:") +
                          StringUtils::Number(std::max<qint64>(0, d.GetInt(u"BorderWidth"))) +
                          QStringLiteral("px;\nborder-top-style:solid;\nborder-top-color:") +
                          Colour(d.GetColor(u"BorderColor")) + QStringLiteral(";\n");
      const QString cls = website.Style->AddStyle(id, QStringLiteral("line"), std::move(css));
      file.WriteLine(QStringLiteral("<div class=\"") + cls + QStringLiteral("\"></div>"));
      break;
    }
    default: break;
  }
}
