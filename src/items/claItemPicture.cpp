// The picture item's settings, parts, copies, media use and the small editing handlers.
#include "claItemPicture.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claBackground.h"
#include "claCanvasView.h"
#include "claContextMenu.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claFont.h"
#include "claLink.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claDropFit.h"
#include "claItemGrowth.h"
#include "claProject.h"
#include "claPropertySections.h"
#include "claUndoManager.h"
#include "claUsedMedia.h"

#include <QMimeData>
#include <QPainter>
#include <cmath>

namespace {
// The key is a bare pointer, so it has to name text that outlives the entry; the tables below use
// string literals.
struct Default {
  const char16_t* key;
  claValue value;
};

// Registered in this order; the link object is made between the two tables, the effects part
// after the second (Construct).
const Default kPictureKeys[] = {
    {u"FileId", qint64(0)},          {u"CalculatePicture", true}, {u"HasPicture", false},
    {u"OrginalWidth", qint64(0)},    {u"OrginalHeight", qint64(0)}, {u"SourceLeft", qint64(0)},
    {u"SourceTop", qint64(0)},       {u"SourceWidth", qint64(0)},  {u"SourceHeight", qint64(0)},
    {u"UsePictureAsLink", false},    {u"Link", QString()},
};
// Shadow and reflection carry working numbers although both switches start off, so turning one on
// draws at once, for example a shadow at angle 45 with offset 5 and blur 5.
const Default kLookKeys[] = {
    {u"HasReflection", false},       {u"ReflectionSize", qint64(80)}, {u"FlipHorizontal", false},
    {u"FlipVertical", false},        {u"Rotation", qint64(0)},        {u"HasShadow", false},
    {u"ShadowColor", claColor(0, 0, 0)}, {u"ShadowAngle", qint64(45)}, {u"ShadowOffset", qint64(5)},
    {u"ShadowBlur", qint64(5)},      {u"ShadowOpacity", qint64(75)},  {u"HoverPicture", qint64(0)},
    {u"ActivePicture", qint64(0)},
};
const Default kZoomKeys[] = {
    {u"ImageZoom", false},
    {u"ZoomDescription", true},
    {u"ZoomDescriptionBackgroundColor", claColor(255, 255, 255)},
    {u"ZoomBackgroundOpacity", qint64(20)},
};

// Takes the half-open range from begin up to, not including, end, and adds the entries in array
// order.
void Add(claPropertyTable& t, const Default* begin, const Default* end) {
  for (const Default* k = begin; k != end; ++k) t.Add(k->key, k->value);
}

// The zoom background and font are declared under the same "Zoom" prefix that Event_Construct
// hands to their objects. Change it in both places, or the parts and the table would no longer
// agree on the keys.
void DeclarePicture(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  Add(t, std::begin(kPictureKeys), std::end(kPictureKeys));
  Add(t, std::begin(kLookKeys), std::end(kLookKeys));
  claEffects::Declare(t, QString());
  Add(t, std::begin(kZoomKeys), std::end(kZoomKeys));
  claBackground::Declare(t, QStringLiteral("Zoom"), true, claColor(0, 0, 0), false);
  // The description is centred and bold whatever the font part would default to.
  t.Add(u"ZoomAlignmentEnabled", true);
  t.Add(u"ZoomAlignment", qint64(1));
  t.Add(u"ZoomStyleEnabled", true);
  t.Add(u"ZoomBold", true);
  claFont::Declare(t, QStringLiteral("Zoom"), true, false);
}
}  // namespace

claItemPicture::claItemPicture() = default;
claItemPicture::~claItemPicture() = default;

// The table is built through DeclarePicture on the first call and then shared by all picture
// items; the language guarantees that the static is initialised once, even when threads meet here.
const claPropertyTable& claItemPicture::Event_Table() const {
  static const claOwnerKind kind(&DeclarePicture);
  return kind.Table();
}

// Handlers such as Event_Loaded and Event_UseMedia, and the four part accessors, dereference these
// parts without a null test, so this has to run before them. The effects, background and font get
// a pointer to the item's store, which must stay valid as long as they do; the link gets only the
// project, and its text is handed over in Event_UseMedia.
void claItemPicture::Event_Construct() {
  SetType(QStringLiteral("Picture"));
  claDynamicVariables& d = Dyn();
  mLink = std::make_unique<claLink>(Base());
  mEffects = std::make_unique<claEffects>(&d, QString(), Base());
  mZoomBackground = std::make_unique<claBackground>(&d, QStringLiteral("Zoom"), Base(), true, claColor(0, 0, 0), true,
                                                    false);
  // The description is centred and bold whatever the font part would default to; the two switches
  // are on in every item, copies included.
  d.Assign(u"ZoomAlignmentEnabled", true);
  // Only the switches are forced here. ZoomAlignment and ZoomBold are left as the store holds
  // them, so a copied item does not lose its own choice.
  d.Assign(u"ZoomStyleEnabled", true);
  mZoomFont = std::make_unique<claFont>(&d, QStringLiteral("Zoom"), Base(), true, false);
}

// Duplicates the whole store first and then, when a source library is given, replaces the media
// keys in it. The caller owns the returned item.
std::unique_ptr<claPageItem> claItemPicture::Event_Duplicate(claProject* project, claMedia* source, claMedia* target) {
  const claDynamicVariables& d = Dyn();
  auto copy = claPageItem::New<claItemPicture>(project, d.Duplicate(project), 0);
  claDynamicVariables& c = copy->Dyn();
  // Plain writes: the copy is not in the document yet, so nothing of it belongs in the journal.
  // Without a library to copy from, the copy keeps the keys: it shows the same media wherever
  // that library is.
  if (source) {
    // The key is read from this item because it belongs to the source library; the copy stores the
    // key DuplicateMedia returns.
    c.Assign(u"FileId", source->DuplicateMedia(target, d.GetInt(u"FileId")));
    mEffects->Duplicate(c, source, target);
    // The copy must not show, or link to, whatever the target project holds under the source's keys.
    mZoomBackground->Duplicate(c, source, target);
    const QString link = d.GetString(u"Link");
    // The link is tab-separated text. When its first field is 2, the third holds a media key: with
    // fields 2, x and 17, and a new key of 5, the copy gets 2, x and 5. Field counts from 1 but
    // the split list from 0, hence fields[2]. A link of fewer than three fields is written back
    // unchanged.
    if (claLink::IntegerValue(claLink::Field(link, 1)) == 2) {
      QStringList fields = link.split(u'\t');
      const qint64 media = claLink::IntegerValue(claLink::Field(link, 3));
      if (fields.size() >= 3) fields[2] = QString::number(source->DuplicateMedia(target, media));
      c.Assign(u"Link", fields.join(u'\t'));
    }
  }
  return copy;
}

// Converts the crop of older projects, then passes the event on to the parts whatever the version.
// The conversion uses Assign, so loading a project leaves nothing to undo.
void claItemPicture::Event_Loaded() {
  claProject* project = Base();
  claDynamicVariables& d = Dyn();
  // Only projects of file version 8 or lower are converted: the crop size is derived from the
  // scale under SourceScal and stored in picture pixels.
  if (project && project->FileVersion <= 8) {
    const qint64 fileId = d.GetInt(u"FileId");
    // The damaged-file icon stands in for a missing or undecodable entry; its size says nothing
    // of the crop.
    const QImage picture = project->Media().HasEntry(fileId) ? project->Media().GetPicture(fileId, 0, 0) : QImage();
    // Copies of a QImage that share their pixels have the same cache key, so this recognises the
    // icon without comparing pixels.
    const bool decoded = !picture.isNull() && picture.cacheKey() != claMedia::DamagedFileIcon().cacheKey();
    if (decoded && project->Media().GetType(fileId).compare(QLatin1String("svg"), Qt::CaseInsensitive) != 0) {
      const double scale = d.HasKey(u"SourceScal") ? d.GetDouble(u"SourceScal") : 1.0;
      // A scale of 0 or below (or not a number) stands for none: dividing by it would store an
      // infinite crop.
      if (!(scale > 0.0) || !std::isfinite(scale) || qint64(scale) == 1) {
        d.Assign(u"SourceWidth", qint64(picture.width()));
        d.Assign(u"SourceHeight", qint64(picture.height()));
      } else {
        // A picture of 1200 x 800 with a scale of 2.5 gets a crop of 480 x 320. The lower bound of
        // 1 matters because a size of 0 means the whole side: a tiny crop must not turn into the
        // full picture.
        d.Assign(u"SourceWidth", std::max(1.0, picture.width() / scale));
        d.Assign(u"SourceHeight", std::max(1.0, picture.height() / scale));
      }
    }
  }
  mEffects->CallLoaded();
  mZoomBackground->CallLoaded();
  mZoomFont->CallLoaded();
}

// Reports the item's own file, then lets the effects, the link and the zoom background report
// theirs. A medium left out here would be missing from the count.
void claItemPicture::Event_UseMedia(claUsedMedia* used) {
  if (!used) return;
  used->Count(Dyn().GetInt(u"FileId"));
  mEffects->CallUseMedia(used);
  // The link object keeps its own text, so it is refreshed from the store before it counts;
  // otherwise it would report the target of an earlier setting.
  mLink->Link = Dyn().GetString(u"Link");
  mLink->UseMedia(*used);
  mZoomBackground->CallUseMedia(used);
}

void claItemPicture::Event_SetBase(claProject* project) {
  mLink->SetBase(project);
  mEffects->CallSetBase(project);
}

// The index gets the comment kept in the media library, looked up by file key and item id
// together. Without a project there is no library to ask and the text is empty.
QString claItemPicture::Event_GetSearchIndexContent() {
  if (!Base()) return {};
  return Base()->Media().GetComment(Dyn().GetInt(u"FileId"), Dyn().GetInt(u"Id"), false);
}

// An empty BufferPicture makes the next Event_Update render again. The inputs are cleared too,
// because that is how it notices a removed picture and shows the placeholder. Shadow and
// reflection may stay: they are remade together with the picture.
void claItemPicture::Event_ItemClearBuffer() {
  BufferPicture = QImage();
  mBufferInputs.clear();
}

// File keys start at 1; 0 means that no picture has been chosen.
bool claItemPicture::Event_IsEditable() { return Dyn().GetInt(u"FileId") > 0; }

// While the picture is cropped nothing may be dropped onto the canvas: true refuses.
bool claItemPicture::Event_DragEnter(const QMimeData*, int) { return true; }
bool claItemPicture::Event_DragOver(int, int, const QMimeData*, int) { return true; }

// Puts the full stored picture on the drag, not the crop. Without a project or a picture the drag
// is left without an image.
void claItemPicture::Event_FillDragItem(QMimeData* drag) {
  if (!drag || !Base()) return;
  const QImage picture = Base()->Media().GetPicture(Dyn().GetInt(u"FileId"), 0, 0);
  if (picture.isNull()) return;
  QImage copy(picture.size(), QImage::Format_ARGB32_Premultiplied);
  copy.fill(Qt::transparent);
  QPainter p(&copy);
  p.drawImage(0, 0, picture);
  // The painter has to let go of the image before it is handed over.
  p.end();
  drag->setImageData(copy);
}

void claItemPicture::Event_ConstructContexualMenu(claContextMenu* menu, int, int) {
  if (!menu) return;
  const claDynamicVariables& d = Dyn();
  const bool editable = CallIsEditable();
  const QString sizeCaption =
      editable ? Multilingual::GetString(QStringLiteral("PictureContexualMenuResetPictureSize"),
                                         QString::number(d.GetInt(u"OrginalWidth")),
                                         QString::number(d.GetInt(u"OrginalHeight")))
               : Multilingual::GetString(QStringLiteral("PictureContexualMenuResetPicture"));
  // The callback captures the item itself, so the item has to outlive the menu.
  menu->AddEntry(QStringLiteral("claMenuPictureSetToOrginalSize"), sizeCaption, [this] { ResetToOriginalSize(); },
                 editable);
  const qint64 fileId = d.GetInt(u"FileId");
  const qint64 id = d.GetInt(u"Id");
  menu->AddEntry(
      QStringLiteral("claMenuItemEditMediaComment"), Multilingual::GetString(QStringLiteral("MediaCommentMenuEditComment")),
      [this, fileId, id] {
        // File key and item id were captured when the menu was built, so the comment goes to the
        // picture the menu was opened on. The project is looked up again at the click, and changes
        // are flagged only if EditMediaComment reports true.
        if (Base() && Base()->Media().EditMediaComment(fileId, id) && Base()->Editor) Base()->Editor->CallSetSaveChanges();
      },
      fileId > 0);
  if (!editable) menu->AddSeparator();
}

// Does nothing unless both stored sides are at least 1. The open undo step is closed before the
// first SetValue, so the reset does not merge with an earlier edit.
void claItemPicture::ResetToOriginalSize() {
  claDynamicVariables& d = Dyn();
  const qint64 width = d.GetInt(u"OrginalWidth");
  const qint64 height = d.GetInt(u"OrginalHeight");
  if (width < 1 || height < 1) return;
  if (claProject* project = Base(); project && project->UndoManager())
    project->UndoManager()->StopStep(Multilingual::GetString(QStringLiteral("UndoModification")));
  // Taken before the writes, since Settle needs the old frame to compare with the new one.
  const FrameBox before = OuterFrame();
  // Width is the outer size: a natural width of 640 with borders of 2 and paddings of 10 on both
  // sides gives 664.
  d.SetValue(u"Width", width + d.GetInt(u"BorderLeftWidth") + d.GetInt(u"PaddingLeft") + d.GetInt(u"PaddingRight") +
                           d.GetInt(u"BorderRightWidth"));
  d.SetValue(u"Height", height + d.GetInt(u"BorderTopWidth") + d.GetInt(u"PaddingTop") + d.GetInt(u"PaddingBottom") +
                            d.GetInt(u"BorderBottomWidth"));
  // Origin 0 with size 0 stands for the whole picture, so this removes the crop.
  for (const char16_t* key : {u"SourceLeft", u"SourceTop", u"SourceWidth", u"SourceHeight"}) d.SetValue(key, qint64(0));
  claItemGrowth::Settle(*this, {before.left, before.top, before.width, before.height});
  SetModified();
  CallClearBuffer();
  if (Base() && Base()->Editor) {
    Base()->Editor->CallSetSaveChanges();
    Base()->Editor->Refresh(false);
  }
}

void claItemPicture::FitToPicture() {
  claDynamicVariables& d = Dyn();
  claProject* project = Base();
  const qint64 key = d.GetInt(u"FileId");
  if (project && key >= 1 && project->Media().HasEntry(key)) {
    claMedia& media = project->Media();
    const QImage picture = media.GetPicture(key, 0, 0);
    // The damaged-file glyph stands in for a file that does not decode; its size is no picture's.
    if (!picture.isNull() && picture.cacheKey() != claMedia::DamagedFileIcon().cacheKey()) {
      const QString type = media.GetType(key);
      const bool svg = type == QLatin1String("svg");
      // In a retina project a raster picture 801 pixels wide counts as 400.5: OrginalWidth becomes
      // 400, while SourceWidth stays in picture pixels at 801.
      const double scale = (project->IsRetina() || svg) ? 0.5 : 1.0;
      const double width = picture.width() * scale;
      const double height = picture.height() * scale;
      // The parameter hides the file key of the same name declared above.
      auto side = [&d](const char16_t* key) { return double(d.GetInt(key)); };
      d.SetValue(u"Width", qint64(width + (side(u"BorderLeftWidth") + side(u"PaddingLeft")) + side(u"PaddingRight") +
                                  side(u"BorderRightWidth")));
      d.SetValue(u"Height", qint64(height + (side(u"BorderTopWidth") + side(u"PaddingTop")) +
                                   side(u"PaddingBottom") + side(u"BorderBottomWidth")));
      d.SetValue(u"OrginalWidth", qint64(width));
      d.SetValue(u"OrginalHeight", qint64(height));
      d.SetValue(u"SourceWidth", svg ? qint64(0) : qint64(picture.width()));
      d.SetValue(u"SourceHeight", svg ? qint64(0) : qint64(picture.height()));
      d.SetValue(u"SourceLeft", qint64(0));
      d.SetValue(u"SourceTop", qint64(0));
      // This also shuts crop mode out, since Event_EditActivate refuses an item whose
      // CalculatePicture is off.
      if (svg || type == QLatin1String("gif")) d.SetValue(u"CalculatePicture", false);
      // Comes after the sizes are written, because FitIntoShownArea reads them back from the
      // store. A file that does not decode leaves the flag set, so the next one is still fitted.
      if (AwaitsFile) {
        AwaitsFile = false;
        FitIntoShownArea();
      }
    }
  }
  CallClearBuffer();
}

void claItemPicture::FitIntoShownArea() {
  claProject* project = Base();
  claCanvasView* view = project ? project->Editor : nullptr;
  if (!view) return;
  // The area shown for editing wins if it holds the item. Otherwise the page's areas are searched
  // from index 1 and the first holder is taken; with none, the size stays as it is.
  const claPageArea* area = view->Area() && claDropFit::Holds(*view->Area(), this) ? view->Area() : nullptr;
  if (claPage* page = view->Page(); !area && page)
    for (size_t i = 1; i < page->Area.size() && !area; ++i)
      if (claDropFit::Holds(*page->Area[i], this)) area = page->Area[i].get();
  if (!area) return;
  claDynamicVariables& d = Dyn();
  // Border and padding summed per axis, passed apart from the outer size because they do not scale
  // with the picture.
  const QSize frame(int(d.GetInt(u"BorderLeftWidth") + d.GetInt(u"PaddingLeft") + d.GetInt(u"PaddingRight") +
                        d.GetInt(u"BorderRightWidth")),
                    int(d.GetInt(u"BorderTopWidth") + d.GetInt(u"PaddingTop") + d.GetInt(u"PaddingBottom") +
                        d.GetInt(u"BorderBottomWidth")));
  const claDropFit before{d.GetInt(u"Left"), d.GetInt(u"Top"), d.GetInt(u"Width"), d.GetInt(u"Height")};
  const claDropFit fitted = claDropFit::Inside(*area, before, claDropFit::Ratio::Kept, frame);
  // The frame keeps its top where it landed clear: moved up into its area it would cover what it
  // landed below. It grows down, and the row that brought the file settles it (claItemGrowth::Settle).
  if (fitted.left != before.left) d.SetValue(u"Left", fitted.left);
  // Unchanged values are not written, which keeps them out of the undo step.
  if (fitted.width != before.width) d.SetValue(u"Width", fitted.width);
  if (fitted.height != before.height) d.SetValue(u"Height", fitted.height);
}

// Without a project or picture the result is QSize(), whose sides are -1; callers test isEmpty()
// before they divide by a side.
QSize claItemPicture::SourcePictureSize() {
  if (!Base()) return {};
  const QImage picture = Base()->Media().GetPicture(Dyn().GetInt(u"FileId"), 0, 0);
  return picture.isNull() ? QSize() : picture.size();
}
