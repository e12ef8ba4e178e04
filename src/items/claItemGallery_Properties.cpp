// The gallery's property panel, described as rows: the presentation and descriptions, the
// thumbnail boxes, and in in-place editing the buttons that add and remove pictures.
#include "claItemGallery.h"

#include "Multilingual.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claCanvasView.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claGalleryAddFilesThread.h"
#include "claMedia.h"
#include "claPadding.h"
#include "claProject.h"
#include "claPropertySections.h"

namespace {
using Kind = claPropertyRow::Kind;
const QString kPictureTypes = QStringLiteral("JPG Image;PNG Image;GIF Image;SVG Image");

claPropertyPopupEntry Choice(qint64 value, const char* captionKey) {
  return claPropertyPopupEntry::Choice(claValue(value), QString::fromLatin1(captionKey));
}
}  // namespace

// The settings are read once at the start and decide which rows exist, so a new type or
// description switch shows only when the panel is built again. Each section is filled in a local
// list and then moved into place, so that list must not be used afterwards.
void claItemGallery::Event_BuildPropertiesSelected(claPropertySections* properties) {
  if (!properties) return;
  claDynamicVariables* d = &Dyn();
  claProject* project = Base();
  const Settings s = Read();
  // Returns a reference into `rows`, so a caller finishes setting up the row before it appends the
  // next one. Without a key the row is bound to a null string, as the heading is.
  auto row = [d](claPropertyRows& rows, Kind kind, const char* captionKey, const char* key = nullptr) -> claPropertyRow& {
    return rows.Append(claPropertyRow::Bound(kind, d, QString::fromLatin1(captionKey),
                                             key ? QString::fromLatin1(key) : QString()));
  };
  auto integer = [&](claPropertyRows& rows, const char* captionKey, const char* key, qint64 minimum) -> claPropertyRow& {
    claPropertyRow& r = row(rows, Kind::Text, captionKey, key);
    r.textType = claPropertyRow::TypeInteger;
    r.minimum = minimum;
    return r;
  };

  claPropertyRows gallery;
  claPropertyRow& type = row(gallery, Kind::Popup, "GalleryPropertyType", "ShowType");
  type.entries = {Choice(0, "GalleryPropertyTypeClassic"), Choice(1, "GalleryPropertyTypeAnimated"),
                  Choice(2, "GalleryPropertyTypeImageZoom"), Choice(3, "GalleryPropertyTypeSlideShow")};
  type.project = project;
  // Type 3 starts with the area height and type 0 with the title; types 1 and 2 get neither, and
  // type 2 also goes without the limit and speed rows.
  if (s.showType == 3) integer(gallery, "GalleryPropertySlideShowAreaHeight", "SlideShowAreaHeight", 1);
  if (s.showType == 0) row(gallery, Kind::Text, "GalleryPropertyTitle", "GalleryTitle");
  if (s.showType != 2) {
    integer(gallery, "GalleryPropertyIconLimit", "IconLimit", 0).checkboxKey = QStringLiteral("HasIconLimit");
    integer(gallery, "GalleryPropertyDiashowSpeed", "DiashowSpeed", 0).checkboxKey = QStringLiteral("HasDiashow");
  }
  gallery.AddSeperator();
  row(gallery, Kind::Checkbox, "GalleryPropertyShowDescription", "ShowDescription").project = project;
  // The font rows need descriptions switched on; the colour row also needs type 2 or 3, so type 0
  // shows the font alone.
  if (s.showDescription) {
    gallery.AppendPart(mShowFont.get(), false);
    if (s.showType == 2 || s.showType == 3)
      row(gallery, Kind::SliderColor, "GalleryPropertyShowDescriptionBackgroundColor", "ShowDescriptionBackgroundColor");
  }
  // Types 0 to 2 share the background rows, and of these 1 and 2 add an opacity slider that ends
  // at 100.
  if (s.showType != 3) {
    row(gallery, Kind::Heading, "GalleryPropertyPageOverlay");
    gallery.AppendPart(mShowBackground.get(), false);
    if ((s.showType == 1 || s.showType == 2) && d->GetBool(u"ShowHasBackgroundImage")) gallery.AddSeperator();
    if (s.showType == 1 || s.showType == 2) row(gallery, Kind::Slider, "GalleryPropertyOpacity", "ShowBackgroundOpacity").maximum = 100;
  }
  if (EditStartButton) {
    gallery.AddSeperator();
    gallery.Append(*EditStartButton);
  }
  *properties->AddSection(Multilingual::GetString(QStringLiteral("GalleryPropertyGallery"))) = std::move(gallery);

  claPropertyRows icon;
  integer(icon, "GalleryPropertyIconWidth", "IconWidth", 1);
  integer(icon, "GalleryPropertyIconHeight", "IconHeight", 1);
  claPropertyRow& mode = row(icon, Kind::Popup, "GalleryPropertyIconMode", "IconMode");
  mode.entries = {Choice(0, "GalleryPropertyIconModeKeepAspectRation"), Choice(1, "GalleryPropertyIconModeCutToFill"),
                  Choice(2, "GalleryPropertyIconModeStretchToFill")};
  mode.project = project;
  integer(icon, "GalleryPropertyMarginHorizontal", "MarginHorizontal", 0);
  integer(icon, "GalleryPropertyMarginVertical", "MarginVertical", 0);
  icon.AddSeperator();
  icon.AppendPart(mIconPadding.get(), false);
  icon.AddSeperator();
  icon.AppendPart(mIconBackground.get(), false);
  icon.AddSeperator();
  icon.AppendPart(mIconBorder.get(), false);
  *properties->AddSection(Multilingual::GetString(QStringLiteral("GalleryPropertyPreviewIcon"))) = std::move(icon);
}

// The three buttons differ only in kind and caption; each row carries the project and the item its
// action works on.
void claItemGallery::Event_ItemBuildProperties(claPropertySections* properties) {
  if (!properties) return;
  claPropertyRows rows;
  for (auto [kind, captionKey] : {std::pair{Kind::GalleryAddButton, "GalleryPropertyAddOnePicture"},
                                  std::pair{Kind::GalleryAddFromFolderButton, "GalleryPropertyAddFromFolder"},
                                  std::pair{Kind::GalleryDeleteButton, "GalleryPropertyDeleteAll"}}) {
    claPropertyRow& r = rows.Append(claPropertyRow::Bound(kind, &Dyn(), QString::fromLatin1(captionKey)));
    r.project = Base();
    r.item = this;
    r.fileTypes = kPictureTypes;
  }
  *properties->AddSection(Multilingual::GetString(QStringLiteral("GalleryPropertyEdit"))) = std::move(rows);
}

// The list is synchronised before the import, and the new picture goes to position 1, ahead of
// those already there. False means that nothing was inserted.
bool claItemGallery::AddOnePicture(const QString& file) {
  claProject* project = Base();
  if (!project || file.isEmpty()) return false;
  SyncList();
  const qint64 key = project->Media().AddMedia(file, false, false, true);
  // The import action ends whatever came of it: a declined size warning is asked again next time.
  project->Media().AddMediaDone();
  // A key below 1 stands for no medium, so the list stays as it was and no change is announced.
  if (key < 1) return false;
  InsertAt(1, key);
  ListChanged();
  return true;
}

// New pictures are meant to follow the present ones: after the synchronisation a gallery of 5
// hands the job 6 as its start. The caller shares ownership of the job; without a project or
// folder it gets null.
std::shared_ptr<claGalleryAddFilesThread> claItemGallery::AddFromFolder(const QString& folder) {
  claProject* project = Base();
  if (!project || folder.isEmpty()) return nullptr;
  SyncList();
  auto job = std::make_shared<claGalleryAddFilesThread>(project->Editor ? project->Editor->DocumentWindow() : nullptr,
                                                        this, Multilingual::GetString(QStringLiteral("GalleryImportPictures")),
                                                        Count() + 1);
  // The job takes its files from this field, so it is filled before Run().
  job->File = claGalleryAddFilesThread::PictureFiles(folder);
  job->Run();
  ActionItemEdited = true;
  return job;
}

void claItemGallery::DeleteAll() {
  SyncList();
  // Counting down keeps the remaining positions valid: with 3 pictures it removes 3, 2, 1.
  // Counting up would shift the rest after each removal and skip some.
  for (qint64 n = Count(); n >= 1; --n) RemoveAt(n);
  ListChanged();
}
