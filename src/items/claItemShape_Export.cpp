// The shape on an exported page: a styled div for the rectangle and the line, an inline SVG for the
// rounded rectangle and the oval, and for a template an SVG file of its own in the media folder.
#include "ColorLibrary.h"
#include "claPropertyTable.h"
#include "StringUtils.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claItemShape.h"
#include "claPage.h"
#include "claProject.h"
#include "claShapeTemplates.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QDir>
#include <algorithm>
#include <array>
#include <unordered_map>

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

// The CSS and markup of a run's plain shapes, by everything they are made of: a page holds many
// shapes of a few looks and sizes, whose text is then made once a run. A rectangle's or a line's
// class is still asked of the registry for every shape, which names it by its owner where its
// plain name is taken.
struct ShapeMarkupMemo {
  struct Key {
    qint64 kind = 0, width = 0, height = 0, border = 0;
    qint64 extra = 0;  // the rounded rectangle's arc, the line's thickness
    bool hasFill = false;
    quint32 fill = 0, stroke = 0;  // 0 where the shape reads no colour
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return qHashMulti(0, k.kind, k.width, k.height, k.border, k.extra, k.hasFill, k.fill, k.stroke);
    }
  };
  struct Made {
    QString css;        // a rectangle's or line's block, trimmed as the registry keeps it
    claHtmlMarkup figure;     // an SVG figure's lines, one after the other (written as one)
    QString cls;              // the class the registry answered last for `css`
    claHtmlMarkup classLine;  // the element's lines that name `cls` (written as one)
  };
  std::unordered_map<Key, Made, KeyHash> made;
  // The entry met last for each kind: a page's shapes of one kind mostly share their look, which
  // is then found without hashing its key.
  struct Last {
    Key key;
    Made* made = nullptr;
  };
  std::array<Last, 4> last;
};

// The bytes of a run's template files, by everything the recoloured text depends on: a page holds
// many template shapes of a few templates, sizes and colours, whose files are then made once a run
// and only compared with what the folder holds; and the name every file's path begins with.
struct ShapeFilesMemo {
  struct Key {
    const claShapeTemplates* templates = nullptr;
    QByteArray fileName;  // as the shape stores it
    qint64 width = 0, height = 0, border = 0;
    bool hasFill = false;
    quint32 fill = 0, stroke = 0;
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return qHashMulti(0, k.templates, k.fileName, k.width, k.height, k.border, k.hasFill, k.fill, k.stroke,
                        int(k.encoding));
    }
  };
  struct Made {
    QByteArray bytes;  // the file's
    QString css;       // the image's block, one string for every image of the size
  };
  std::unordered_map<Key, Made, KeyHash> made;
  QString mediaFolder;  // the folder `stem` was made for
  QString stem;         // the media folder's "itemShape"
};
}  // namespace

void claItemShape::Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height) {
  const claDynamicVariables& d = Dyn();
  static const claPropertyKey kHasShape(u"HasShape"), kShape(u"Shape"), kArc(u"RoundEdgesArc"),
      kHasBorder(u"HasBorder"), kBorderWidth(u"BorderWidth"), kBorderColor(u"BorderColor"),
      kHasFillColor(u"HasFillColor"), kFillColor(u"FillColor");
  if (!d.GetBool(kHasShape)) return;
  // An item smaller than its own border and padding leaves no room; CSS and SVG take no negative
  // sizes.
  const qint64 w = std::max<qint64>(0, width), h = std::max<qint64>(0, height);
  const qint64 b = d.GetBool(kHasBorder) ? std::max<qint64>(0, d.GetInt(kBorderWidth)) : 0;
  const qint64 id = d.GetInt(u"Id");
  const claValue shape = d.ValueRef(kShape);

  if (IsTemplate(shape)) {
    auto& memo = website.RunCache.Memo<ShapeFilesMemo>();
    ShapeFilesMemo::Key key;
    key.templates = mTemplates.get();
    key.fileName = shape.ToBytes();
    key.width = w;
    key.height = h;
    key.border = b;
    key.hasFill = d.GetBool(kHasFillColor);
    const claColor fill = d.GetColor(kFillColor), stroke = d.GetColor(kBorderColor);
    key.fill = fill.packed;
    key.stroke = stroke.packed;
    key.encoding = Base() ? Base()->GetCodeFileEncoding() : QStringConverter::Utf8;
    const auto [at, isNew] = memo.made.try_emplace(std::move(key));
    ShapeFilesMemo::Made& made = at->second;
    if (isNew) {
      made.bytes = claTextFile::FileBytes(ModifyShapeSvg(GetShapeSvg(QString::fromUtf8(at->first.fileName)), w, h,
                                                         at->first.hasFill, fill, b, stroke),
                                          at->first.encoding);
      made.css = QStringLiteral("width: ") + StringUtils::Number(w) + QStringLiteral("px;\nheight: ") +
                 StringUtils::Number(h) + QStringLiteral("px;");
    }
    const QString folder = website.GetMediaFolder();
    if (memo.stem.isNull() || folder != memo.mediaFolder) {
      memo.mediaFolder = folder;
      memo.stem = folder + QStringLiteral("/itemShape");
    }
    // The file's number and type on the stack: the run takes the name's tail as a view.
    char16_t tailText[24];
    const StringUtils::Digits number(id);
    const QStringView digits = number.View();
    std::copy(digits.utf16(), digits.utf16() + digits.size(), tailText);
    std::copy_n(u".svg", 4, tailText + digits.size());
    const QStringView tail(tailText, digits.size() + 4);
    // Only the instant matters (it stamps the file); a local time would ask the time zone per item.
    const QDateTime date =
        QDateTime::fromMSecsSinceEpoch(qint64(d.GetDate(u"ModificationDate").seconds * 1000.0), Qt::UTC);
    // Throws when the file cannot be made.
    website.WriteNumberedFileWhenChanged(memo.stem, tail, made.bytes, date);
    const bool absolute = file.Page && file.Page->Dyn().GetBool(u"UseAbsolutePaths");
    const QString address = website.NumberedFileAddress(file.File->OutputFile(), memo.stem, tail, absolute);
    const QString cls = website.Style->AddStyle(id, QStringLiteral("shape"), made.css);
    // An image needs its alt text; the figure says nothing a reader would miss.
    file.WritePieces({u"<img src=\""_html, address, u"\" alt=\"\" class=\""_html, cls, u"\" />"_html});
    return;
  }

  const qint64 kind = shape.ToInt64();
  if (kind != Rectangle && kind != RoundedRectangle && kind != Oval && kind != Line) return;
  // The values each kind reads, in the order it reads them.
  ShapeMarkupMemo::Key key;
  key.kind = kind;
  key.width = w;
  key.height = h;
  key.border = b;
  if (kind == Line) {
    key.extra = std::max<qint64>(0, d.GetInt(kBorderWidth));
    key.stroke = d.GetColor(kBorderColor).packed;
  } else {
    key.hasFill = d.GetBool(kHasFillColor);
    if (key.hasFill) key.fill = d.GetColor(kFillColor).packed;
    if (kind != Rectangle || b >= 1) key.stroke = d.GetColor(kBorderColor).packed;
    if (kind == RoundedRectangle) key.extra = d.GetInt(kArc);
  }
  auto& memo = website.RunCache.Memo<ShapeMarkupMemo>();
  ShapeMarkupMemo::Last& last = memo.last[size_t(kind)];
  bool isNew = false;
  if (!last.made || !(last.key == key)) {
    const auto [at, added] = memo.made.try_emplace(key);
    last = {key, &at->second};
    isNew = added;
  }
  ShapeMarkupMemo::Made& made = *last.made;
  if (isNew) {
    const QString W = StringUtils::Number(w), H = StringUtils::Number(h), B = StringUtils::Number(b);
    const claColor fillColour(key.fill), strokeColour(key.stroke);
    switch (kind) {
      case Rectangle: {
        QString css = QStringLiteral("width:") + W + QStringLiteral("px;\nheight:") + H + QStringLiteral("px;\n");
        // The border lies inside the box, where the editor draws it.
        css += QStringLiteral("box-sizing:border-box;\n");
        if (key.hasFill) css += QStringLiteral("background-color:") + Colour(fillColour) + QStringLiteral(";\n");
        if (b >= 1)
          css += QStringLiteral("border-width:") + B + QStringLiteral("px;\nborder-style:solid;\nborder-color:") +
                 Colour(strokeColour) + QStringLiteral(";\n");
        made.css = std::move(css).trimmed();
        break;
      }
      case RoundedRectangle:
      case Oval: {
        const QString fill = key.hasFill ? QStringLiteral("fill:") + Colour(fillColour) + QStringLiteral("; ")
                                         : QStringLiteral("fill:none; ");
        const QString stroke =
            QStringLiteral("stroke:") + Colour(strokeColour) + QStringLiteral("; stroke-width:") + B;
        QString figure = QStringLiteral("<svg width=\"") + W + QStringLiteral("\" height=\"") + H + QStringLiteral("\">\n");
        if (kind == RoundedRectangle) {
          // The stroke is centred on the path: a radius smaller by half the stroke puts the outer
          // edge of the corner where the editor draws it.
          const QString x = Half(b), r = Half(std::max<qint64>(0, 2 * key.extra - b));
          figure.append(QStringLiteral("<rect x=\"") + x + QStringLiteral("\" y=\"") + x + QStringLiteral("\" rx=\"") + r +
                        QStringLiteral("\" ry=\"") + r + QStringLiteral("\" width=\"") +
                        StringUtils::Number(std::max<qint64>(0, w - b)) + QStringLiteral("\" height=\"") +
                        StringUtils::Number(std::max<qint64>(0, h - b)) + QStringLiteral("\" style=\"") + fill +
                        stroke + QStringLiteral(";\" />\n"));
        } else {
          figure.append(QStringLiteral("<ellipse cx=\"") + Half(w) + QStringLiteral("\" cy=\"") + Half(h) +
                        QStringLiteral("\" rx=\"") + Half(std::max<qint64>(0, w - b)) + QStringLiteral("\" ry=\"") +
                        Half(std::max<qint64>(0, h - b)) + QStringLiteral("\" style=\"") + fill + stroke +
                        QStringLiteral("\" />\n"));
        }
        figure.append(QStringLiteral("</svg>"));
        made.figure = claHtmlMarkup(std::move(figure));
        break;
      }
      case Line: {
        QString css = QStringLiteral("width:") + W + QStringLiteral("px;\nheight:1px;\nborder-top-width:") +
                      StringUtils::Number(key.extra) + QStringLiteral("px;\nborder-top-style:solid;\nborder-top-color:") +
                      Colour(strokeColour) + QStringLiteral(";\n");
        made.css = std::move(css).trimmed();
        break;
      }
      default: break;
    }
  }
  if (kind == RoundedRectangle || kind == Oval) {
    file.WriteLinePieces({made.figure});
    return;
  }
  const bool rectangle = kind == Rectangle;
  const QString cls = website.Style->AddStyle(id, rectangle ? QStringLiteral("rectangle") : QStringLiteral("line"), made.css);
  if (made.classLine.isNull() || cls != made.cls) {
    made.cls = cls;
    made.classLine = claHtmlMarkup(QStringLiteral("<div class=\"") + cls +
                                   (rectangle ? QStringLiteral("\">\n</div>") : QStringLiteral("\"></div>")));
  }
  file.WriteLinePieces({made.classLine});
}
