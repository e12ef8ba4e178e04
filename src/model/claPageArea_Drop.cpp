// Drops onto an area: items parked by a palette tool or by another canvas, picture files, pictures
// and text from other programs. Each new item lands on top of the shown space, selected, as its own
// undo step; new items from the palette or from elsewhere lie inside the area's content box. A
// drop never moves anything already there and never changes the drag's source.
#include "claPageArea.h"

#include "Multilingual.h"
#include "claCanvasView.h"
#include "claDragItemStore.h"
#include "claDropFit.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claItemGrowth.h"
#include "claItemPicture.h"
#include "claItemText.h"
#include "claMedia.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claStyledText.h"
#include "claToolItemText.h"
#include "claUndoManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A dropped text becomes a text item of this size, whatever the drag's rectangle.
constexpr qint64 kTextWidth = 318;
constexpr qint64 kTextHeight = 170;
// Pictures above this many pixels are refused from their header, before anything is decoded: the
// decoded picture alone would take gigabytes.
constexpr qint64 kMaxPicturePixels = 200'000'000;

QString Refusal(const QString& path, const QString& reason) {
  const QString name = QFileInfo(path).fileName();
  const QString text = Multilingual::GetString(QStringLiteral("DropFileRefused"), name, reason);
  // Without the language's text the message still names the file.
  return text.isEmpty() ? QStringLiteral("\"%1\": %2").arg(name, reason) : text;
}

// Whether the bytes begin an SVG document: an XML declaration, comments or a doctype may come first.
bool LooksLikeSvg(QFile& file) {
  file.seek(0);
  const QByteArray head = file.read(4096);
  const qsizetype svg = head.indexOf("<svg");
  if (svg < 0) return false;
  const QByteArray before = head.left(svg).trimmed();
  return before.isEmpty() || before.startsWith("<?xml") || before.startsWith("<!--") ||
         before.startsWith("<!DOCTYPE") || before.startsWith("\xEF\xBB\xBF");
}

// The picture type of a dropped file by its content ("gif", "jpg", "png" or "svg"); empty with the
// user's message in `refusal` when the file is no picture the program takes.
QString PictureTypeOf(const QString& path, QString* refusal) {
  const QFileInfo info(path);
  // A link that leads nowhere, or round in a loop, does not exist for QFileInfo.
  if (!info.exists()) {
    *refusal = Refusal(path, Multilingual::GetString(QStringLiteral("DropFileUnreadable")));
    return {};
  }
  if (info.isDir()) {
    *refusal = Refusal(path, Multilingual::GetString(QStringLiteral("DropFileFolder")));
    return {};
  }
  QFile file(path);
  if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
    *refusal = Refusal(path, Multilingual::GetString(QStringLiteral("DropFileUnreadable")));
    return {};
  }
  QImageReader reader(&file);
  reader.setDecideFormatFromContent(true);
  const QByteArray format = reader.format().toLower();
  QString type;
  if (format == "png")
    type = QStringLiteral("png");
  else if (format == "jpeg" || format == "jpg")
    type = QStringLiteral("jpg");
  else if (format == "gif")
    type = QStringLiteral("gif");
  else if (format == "svg" || LooksLikeSvg(file))
    return QStringLiteral("svg");
  if (type.isEmpty()) {
    *refusal = Refusal(path, Multilingual::GetString(QStringLiteral("DropFileNoPicture")));
    return {};
  }
  // The header's size, read without decoding the pixels.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) {
    *refusal = Refusal(path, Multilingual::GetString(QStringLiteral("DropFileNoPicture")));
    return {};
  }
  if (qint64(size.width()) * size.height() > kMaxPicturePixels) {
    *refusal = Refusal(path, Multilingual::GetString(QStringLiteral("DropFileTooLarge"),
                                                     QString::number(size.width()), QString::number(size.height())));
    return {};
  }
  return type;
}

// The extension the media library reads a file's kind from, for a picture type.
bool ExtensionFits(const QString& path, const QString& type) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == type || (type == QLatin1String("jpg") && suffix == QLatin1String("jpeg"));
}

}  // namespace

// The steps that end every drop that reached the area, also one that an error breaks off: the
// media import's dialog kept open for a series closes, and new items are announced.
class claPageArea::DropClosing {
 public:
  explicit DropClosing(claPageArea& area) : mArea(area) {}
  ~DropClosing() {
    try {
      if (claProject* project = mArea.Base()) project->Media().AddMediaDone();
      if (!Added) return;
      mArea.SelectionChanged();
      if (claCanvasView* view = mArea.Base() ? mArea.Base()->Editor : nullptr) {
        view->CallSetUndoStep();
        view->CallSetSaveChanges();
      }
      mArea.SetModified();
    } catch (...) {
      // A destructor must not throw; the error that ended the drop is on its way already.
    }
  }
  DropClosing(const DropClosing&) = delete;
  DropClosing& operator=(const DropClosing&) = delete;
  bool Added = false;

 private:
  claPageArea& mArea;
};

// The drop's rule (claDropFit) on an item's settings, as plain writes of the drop.
void claPageArea::FitDropped(claDynamicVariables& d) const {
  const claDropFit fitted =
      claDropFit::Inside(*this, {d.GetInt(u"Left"), d.GetInt(u"Top"), d.GetInt(u"Width"), d.GetInt(u"Height")},
                         d.GetBool(u"KeepAspectRatio") ? claDropFit::Ratio::Kept : claDropFit::Ratio::Free);
  // A box that keeps its size keeps its stored values as they were (a picture's fractional size).
  if (fitted.width != d.GetInt(u"Width")) {
    d.Assign(u"Width", fitted.width);
    d.Assign(u"Height", fitted.height);
  }
  d.Assign(u"Left", fitted.left);
  d.Assign(u"Top", fitted.top);
}

void claPageArea::Land(const std::vector<claPageItem*>& items) {
  if (items.empty()) return;
  // The canvas draws a frame at least as large as its content; the area's height follows the
  // stored frames. A new frame takes its content's size before it lands, or its lowest lines would
  // hang out of the area until something else fits it, and it would land by a size it does not have.
  std::vector<claDropFit> boxes;
  boxes.reserve(items.size());
  for (claPageItem* item : items) {
    item->FitNewFrame();
    const claPageItem::FrameBox f = item->OuterFrame();
    boxes.push_back({f.left, f.top, f.width, f.height});
  }
  std::vector<claDropFit> others;
  for (const claItemGrowth::Box& o : claItemGrowth::DrawnWith(*this)) others.push_back({o.left, o.top, o.width, o.height});
  const qint64 down = claDropFit::ClearDown(boxes, others);
  if (down == 0) return;
  for (size_t i = 0; i < items.size(); ++i) items[i]->Dyn().Assign(u"Top", boxes[i].top + down);
}

void claPageArea::InsertDropped(std::unique_ptr<claPageItem> item, DropClosing& closing) {
  if (claUndoManager* journal = mProject->UndoManager()) {
    journal->StopStep(Multilingual::GetString(QStringLiteral("UndoInsert")));
    journal->ChangeAddItem(*item, *this, qint64(Item().size()));
  }
  Selected.push_back(item.get());
  Item().push_back(std::move(item));
  closing.Added = true;
}

void claPageArea::Event_DropObject(const QMimeData* drag, int action) {
  if (claPageItem* item = EditedItem()) {
    item->CallDropObject(drag, action);
    return;
  }
  if (!drag || !mProject) return;
  claCanvasView* view = mProject->Editor;
  const QPoint at = view ? view->DropPoint() : QPoint();
  DeselectAll();
  DropClosing closing(*this);

  // Items parked by a palette tool or dragged out of a canvas, as copies made for this project.
  claDragItemStore& store = Host().DragItem();
  const QStringList keys = claDragItemStore::Keys(*drag);
  const QList<QRect> boxes = claDragItemStore::ItemRects(*drag);
  const QSize toolSize = claDragItemStore::DropSize(*drag);
  struct Copy {
    std::unique_ptr<claPageItem> item;
    QString key;
    bool fromCanvas;
  };
  std::vector<Copy> copies;
  for (qsizetype i = 0; i < keys.size(); ++i) {
    const std::any value = store.GetItem(keys[i]);
    const auto* holder = std::any_cast<claParkedItem>(&value);
    if (!holder || !*holder || !**holder) continue;
    // Dragged out of a canvas: each item keeps its offset from the pointer. A palette tool: its
    // rectangle is centred on the pointer.
    const bool fromCanvas = i < boxes.size() && !boxes[i].isNull();
    QRect box = fromCanvas ? boxes[i].translated(at)
                                                       : QRect(at.x() - toolSize.width() / 2,
                                                               at.y() - toolSize.height() / 2, toolSize.width(),
                                                               toolSize.height());
    std::unique_ptr<claPageItem> copy = (**holder)->CallDuplicate(mProject, &store.Media(), &mProject->Media(), 0);
    claDynamicVariables& d = copy->Dyn();
    d.Assign(u"Left", qint64(box.x()) - DrawContentX);
    d.Assign(u"Top", qint64(box.y()) - DrawContentY);
    if (box.width() > 0 && box.height() > 0) {
      d.Assign(u"Width", qint64(box.width()));
      d.Assign(u"Height", qint64(box.height()));
    }
    // Items dragged out of a canvas keep their places to one another, as their outlines showed.
    if (!fromCanvas) {
      FitDropped(d);
      // A palette's picture comes without its file: the file the user chooses next fits here too.
      if (auto* picture = dynamic_cast<claItemPicture*>(copy.get()); picture && d.GetInt(u"FileId") < 1)
        picture->AwaitsFile = true;
    }
    copies.push_back({std::move(copy), keys[i], fromCanvas});
  }
  // Items dragged out of a canvas land together, as their outlines showed them to one another.
  std::vector<claPageItem*> together;
  for (const Copy& c : copies)
    if (c.fromCanvas) together.push_back(c.item.get());
  Land(together);
  for (Copy& c : copies) {
    if (!c.fromCanvas) Land({c.item.get()});
    InsertDropped(std::move(c.item), closing);
    store.RemoveItem(c.key);
  }
  if (!copies.empty()) return;

  // Files: pictures by their content, whatever their names say. Addresses of other machines are
  // never fetched.
  QStringList files;
  for (const QUrl& url : drag->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  if (!files.isEmpty()) {
    QStringList refusals;
    for (const QString& path : files) {
      QString refusal;
      const QString type = PictureTypeOf(path, &refusal);
      if (type.isEmpty()) {
        refusals << refusal;
        continue;
      }
      // The library reads a file's kind from its name: a picture with a name of another kind is
      // imported through a copy that carries the right one.
      std::optional<QTemporaryDir> renamed;
      QString source = path;
      if (!ExtensionFits(path, type)) {
        renamed.emplace(QDir(Host().TempFolder()).filePath(QStringLiteral("dropXXXXXX")));
        source = QDir(renamed->path()).filePath(QFileInfo(path).completeBaseName() + QLatin1Char('.') + type);
        if (!renamed->isValid() || !QFile::copy(path, source)) {
          refusals << Refusal(path, Multilingual::GetString(QStringLiteral("DropFileUnreadable")));
          continue;
        }
      }
      if (DropPicture(source, at, closing) < 0) break;
    }
    if (!refusals.isEmpty()) Host().Error(refusals.join(QLatin1Char('\n')));
    return;
  }

  // A picture from another program, written to a file of our own for the import.
  if (drag->hasImage()) {
    const QImage picture = qvariant_cast<QImage>(drag->imageData());
    if (!picture.isNull()) {
      QTemporaryFile file(QDir(Host().TempFolder()).filePath(QStringLiteral("picXXXXXX.png")));
      if (file.open() && picture.save(&file, "PNG")) {
        file.close();
        DropPicture(file.fileName(), at, closing);
      }
      return;
    }
  }

  if (drag->hasText()) {
    auto item = claPageItem::New<claItemText>(mProject, nullptr, 0);
    item->CallSetBase(mProject);
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"Left", qint64(at.x()) - DrawContentX);
    d.Assign(u"Top", qint64(at.y()) - DrawContentY);
    d.Assign(u"Width", kTextWidth);
    d.Assign(u"Height", kTextHeight);
    d.Assign(u"Id", mProject->GetId());
    FitDropped(d);
    // The text goes in as plain text through the editing path, never read as stored runs: its
    // "|", "\" and "~" stay characters of the text.
    item->Initialize();
    claStyledText& text = item->Text();
    text.SetSelection(0, text.GetCharCount());
    text.InsertText(drag->text());
    // The runs go into the item's key: a measure of a text that is not being edited reads the
    // text there, and would otherwise take the answer of another text for this one.
    item->CallClearBuffer();
    Land({item.get()});
    InsertDropped(std::move(item), closing);
  }
}

qint64 claPageArea::DropPicture(const QString& path, QPoint at, DropClosing& closing) {
  claMedia& media = mProject->Media();
  const qint64 key = media.AddMedia(path, true, false, true);
  if (key <= 0) return key;
  const QString type = media.GetType(key).toLower();
  const bool svg = type == QLatin1String("svg");
  const double f = mProject->IsRetina() && !svg ? 0.5 : 1.0;
  auto item = claPageItem::New<claItemPicture>(mProject, nullptr, 0);
  item->CallSetBase(mProject);
  claDynamicVariables& d = item->Dyn();
  d.Assign(u"Left", qint64(at.x()) - DrawContentX);
  d.Assign(u"Top", qint64(at.y()) - DrawContentY);
  d.Assign(u"Id", mProject->GetId());
  d.Assign(u"HasPicture", true);
  d.Assign(u"FileId", key);
  const QImage picture = media.GetPicture(key, 0, 0);
  const qint64 pw = picture.width(), ph = picture.height();
  d.Assign(u"Width", f * pw);
  d.Assign(u"Height", f * ph);
  d.Assign(u"OrginalWidth", f * pw);
  d.Assign(u"OrginalHeight", f * ph);
  d.Assign(u"SourceWidth", svg ? qint64(0) : pw);
  d.Assign(u"SourceHeight", svg ? qint64(0) : ph);
  d.Assign(u"SourceLeft", qint64(0));
  d.Assign(u"SourceTop", qint64(0));
  if (svg || type == QLatin1String("gif")) d.Assign(u"CalculatePicture", false);
  d.Assign(u"KeepAspectRatio", true);
  FitDropped(d);
  Land({item.get()});
  InsertDropped(std::move(item), closing);
  return 1;
}
