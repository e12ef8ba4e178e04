// The gallery's settings, parts, picture list, copies, media use and search text.
#include "claItemGallery.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claCanvasView.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claMedia.h"
#include "claPadding.h"
#include "claProject.h"
#include "claUsedMedia.h"

#include <algorithm>

namespace {
struct Default {
  const char16_t* key;
  claValue value;
};

// Registered in this order; the two switches of the description style are assigned true on every
// construction (Event_Construct) and declared here so a record without them reads true as well.
const Default kGalleryKeys[] = {
    {u"SourceMedia", QString()},
    {u"GalleryTitle", QString()},
    {u"IconWidth", qint64(120)},
    {u"IconHeight", qint64(120)},
    {u"IconMode", qint64(0)},
    {u"MarginHorizontal", qint64(10)},
    {u"MarginVertical", qint64(10)},
    {u"ShowType", qint64(1)},
    {u"HasDiashow", true},
    {u"DiashowSpeed", qint64(10)},
    {u"ShowDescription", true},
    {u"ShowDescriptionBackgroundColor", claColor(255, 255, 255)},
    {u"SlideShowAreaHeight", qint64(250)},
    {u"ShowColorEnabled", true},
    {u"ShowColor", claColor(0, 0, 0)},
    {u"ShowAlignmentEnabled", true},
    {u"ShowAlignment", qint64(1)},
    {u"ShowBackgroundOpacity", qint64(80)},
    {u"HasIconLimit", false},
    {u"IconLimit", qint64(5)},
};

void DeclareGallery(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  for (const Default& k : kGalleryKeys) t.Add(k.key, k.value);
  // The prefixes "Show" and "Icon" must match those given to the parts in Event_Construct. Read()
  // also relies on them, as it fetches keys such as "IconPaddingLeft" and "IconBorderTopWidth"
  // directly.
  claBackground::Declare(t, QStringLiteral("Show"), true, claColor(0, 0, 0), false);
  claFont::Declare(t, QStringLiteral("Show"), true, false);
  claPadding::Declare(t, QStringLiteral("Icon"));
  claBackground::Declare(t, QStringLiteral("Icon"), true, claColor(0, 0, 0), false);
  claBorder::Declare(t, QStringLiteral("Icon"), 0, 0, 0, 0);
}

// A record may hold anything: sizes below 1 would divide by zero in the grid, negative gaps and
// borders would overlap boxes and reach the CSS.
qint64 AtLeast(qint64 v, qint64 low) { return std::max(v, low); }
// std::clamp requires that `low` is not above `high`; the callers in Read() pass fixed bounds that
// keep to this.
qint64 Within(qint64 v, qint64 low, qint64 high) { return std::clamp(v, low, high); }
// Sizes stay far below what the canvas or a picture can hold, so sums of them never overflow.
constexpr qint64 kMaxLength = 32000;
}  // namespace

claItemGallery::claItemGallery() = default;
claItemGallery::~claItemGallery() = default;

const claPropertyTable& claItemGallery::Event_Table() const {
  static const claOwnerKind kind(&DeclareGallery);
  return kind.Table();
}

// The title's default is the interface language's at the moment the item is made; a store that
// holds one (a copy, a record read afterwards) keeps it.
void claItemGallery::Event_ConstructBefore() {
  if (StoreIsNew() || !Dyn().HasKey(u"GalleryTitle"))
    Dyn().Assign(u"GalleryTitle", Multilingual::GetString(QStringLiteral("GalleryDefaultTitle")));
}

void claItemGallery::Event_Construct() {
  SetType(QStringLiteral("Gallery"));
  claDynamicVariables& d = Dyn();
  d.Assign(u"ShowColorEnabled", true);
  d.Assign(u"ShowAlignmentEnabled", true);
  // All five parts work on the gallery's own store and are told apart by prefix and type. They
  // must exist when construction ends, because Event_Loaded, Event_SetBase and the drawing use
  // them without a null check.
  mShowBackground =
      std::make_unique<claBackground>(&d, QStringLiteral("Show"), Base(), true, claColor(0, 0, 0), true, false);
  mShowFont = std::make_unique<claFont>(&d, QStringLiteral("Show"), Base(), true, false);
  mIconPadding = std::make_unique<claPadding>(&d, QStringLiteral("Icon"), Base(), true);
  mIconBackground =
      std::make_unique<claBackground>(&d, QStringLiteral("Icon"), Base(), true, claColor(0, 0, 0), true, false);
  mIconBorder = std::make_unique<claBorder>(&d, QStringLiteral("Icon"), Base(), 0, 0, 0, 0, true);
  SourceId.assign(1, 0);
  LoadContent();
}

qint64 claItemGallery::Settings::Columns(qint64 contentWidth) const {
  const qint64 pitch = std::max<qint64>(1, ColumnPitch());
  // A row of n boxes has n - 1 gaps, so one gap is added to the width before dividing by the
  // pitch. With boxes of 120 and gaps of 10, a width of 380 gives 390 / 130 = 3 columns and 379
  // gives 2. A width too small for one box, even a negative one, still gives 1.
  return std::max<qint64>(1, (contentWidth + marginVertical) / pitch);
}

claItemGallery::Settings claItemGallery::Read() const {
  const claDynamicVariables& d = Dyn();
  static const claPropertyKey kIconWidth(u"IconWidth"), kIconHeight(u"IconHeight"), kIconMode(u"IconMode"),
      kMarginH(u"MarginHorizontal"), kMarginV(u"MarginVertical"), kShowType(u"ShowType"), kHasDiashow(u"HasDiashow"),
      kSpeed(u"DiashowSpeed"), kShowDescription(u"ShowDescription"), kAreaHeight(u"SlideShowAreaHeight"),
      kOpacity(u"ShowBackgroundOpacity"), kHasLimit(u"HasIconLimit"), kLimit(u"IconLimit"),
      kPadL(u"IconPaddingLeft"), kPadT(u"IconPaddingTop"), kPadR(u"IconPaddingRight"), kPadB(u"IconPaddingBottom"),
      kBorL(u"IconBorderLeftWidth"), kBorT(u"IconBorderTopWidth"), kBorR(u"IconBorderRightWidth"),
      kBorB(u"IconBorderBottomWidth");
  Settings s;
  // Lengths share one ceiling and differ in their floor: a stored icon width of -5 is read as 1,
  // one of 100000 as 32000.
  const auto length = [&](const claPropertyKey& key, qint64 low) { return Within(d.GetInt(key), low, kMaxLength); };
  s.iconWidth = length(kIconWidth, 1);
  s.iconHeight = length(kIconHeight, 1);
  s.iconMode = Within(d.GetInt(kIconMode), 0, 2);
  s.marginHorizontal = length(kMarginH, 0);
  s.marginVertical = length(kMarginV, 0);
  s.showType = Within(d.GetInt(kShowType), 0, 3);
  s.hasDiashow = d.GetBool(kHasDiashow);
  s.diashowSpeed = AtLeast(d.GetInt(kSpeed), 0);
  s.showDescription = d.GetBool(kShowDescription);
  s.slideShowAreaHeight = length(kAreaHeight, 1);
  s.showBackgroundOpacity = Within(d.GetInt(kOpacity), 0, 100);
  s.hasIconLimit = d.GetBool(kHasLimit);
  // A limit of 0 is kept as it is: with the limit switched on, LimitHides then holds for every
  // box, except in the zoom.
  s.iconLimit = AtLeast(d.GetInt(kLimit), 0);
  s.paddingLeft = length(kPadL, 0);
  s.paddingTop = length(kPadT, 0);
  s.paddingRight = length(kPadR, 0);
  s.paddingBottom = length(kPadB, 0);
  s.borderLeft = length(kBorL, 0);
  s.borderTop = length(kBorT, 0);
  s.borderRight = length(kBorR, 0);
  s.borderBottom = length(kBorB, 0);
  return s;
}

void claItemGallery::InsertAt(qint64 index, qint64 mediaId) {
  // Position 1 is the lowest allowed, so that element 0 stays in front; Count() + 1 is the end of
  // the vector. With three pictures, index 9 becomes 4 and appends, and index -2 becomes 1.
  const qint64 at = std::clamp<qint64>(index, 1, Count() + 1);
  SourceId.insert(SourceId.begin() + at, mediaId);
}

void claItemGallery::RemoveAt(qint64 index) {
  if (index < 1 || index > Count()) return;
  SourceId.erase(SourceId.begin() + index);
}

void claItemGallery::DeleteItem(qint64 mediaId) {
  // Searches from the back and stops after one removal: with the list 7, 4, 7, deleting 7 leaves
  // 7, 4.
  for (qint64 n = Count(); n >= 1; --n) {
    if (SourceId[size_t(n)] == mediaId) {
      RemoveAt(n);
      return;
    }
  }
}

void claItemGallery::SaveContent() {
  QString text;
  text.reserve(SourceId.size() * 4);
  // Starts at 1 to leave out the filler element: a vector of 0, 12, 7 is stored as "12 7", and an
  // empty list as empty text.
  for (size_t i = 1; i < SourceId.size(); ++i) {
    if (i > 1) text += u' ';
    text += QString::number(SourceId[i]);
  }
  Dyn().Assign(u"SourceMedia", text);
  mListText = text;
  // Taken after the Assign, so that SyncList does not mistake the gallery's own write for a change
  // made elsewhere.
  mListGeneration = Dyn().Generation();
}

void claItemGallery::SyncList() {
  // During in-place editing SourceId may be ahead of the stored text, and reading it again would
  // discard the session's changes. Otherwise an equal generation answers without fetching the
  // text.
  if (claEditorPart::Edit || Dyn().Generation() == mListGeneration) return;
  mListGeneration = Dyn().Generation();
  // The generation may have moved without the list's text changing, so only a different text
  // causes a reload.
  if (Dyn().GetString(u"SourceMedia") != mListText) LoadContent();
}

void claItemGallery::LoadContent() {
  SourceId.assign(1, 0);
  const QString text = Dyn().GetString(u"SourceMedia");
  mListText = text;
  mListGeneration = Dyn().Generation();
  // Splitting an empty text yields one empty field, which would add an entry with id 0 to a
  // gallery without pictures.
  if (text.isEmpty()) return;
  for (QStringView field : QStringView(text).split(u' ')) {
    // A field that does not begin with a number reads as 0; a fraction is cut to its whole part.
    qsizetype end = 0;
    if (end < field.size() && (field[end] == u'-' || field[end] == u'+')) ++end;
    while (end < field.size() && field[end].isDigit()) ++end;
    bool ok = false;
    const qint64 value = field.first(end).toLongLong(&ok);
    // A field that cannot be read keeps its place as 0, so the entries behind it keep their
    // positions. "12.7" gives 12, two blanks in a row give an extra 0, and a number too large for
    // 64 bits gives 0.
    SourceId.push_back(ok ? value : 0);
  }
}

void claItemGallery::Event_Load(bool) { LoadContent(); }
void claItemGallery::Event_Save(bool) {
  // Takes over a text that an Undo put into the store, which SaveContent would otherwise overwrite
  // with the older list. While editing this does nothing, and the list in memory is what gets
  // written.
  SyncList();
  SaveContent();
}
// Rereads without SyncList's checks, so list changes that are not yet in the store are dropped.
void claItemGallery::Event_ItemClearBuffer() { LoadContent(); }

void claItemGallery::Event_Loaded() {
  mIconBackground->CallLoaded();
  mIconBorder->CallLoaded();
  mIconPadding->CallLoaded();
  mShowBackground->CallLoaded();
  mShowFont->CallLoaded();
}

void claItemGallery::Event_SetBase(claProject* project) {
  // The parts were given the project when they were constructed, so a new one has to be passed on
  // to all five.
  mIconBackground->CallSetBase(project);
  mIconBorder->CallSetBase(project);
  mIconPadding->CallSetBase(project);
  mShowBackground->CallSetBase(project);
  mShowFont->CallSetBase(project);
}

std::unique_ptr<claPageItem> claItemGallery::Event_Duplicate(claProject* project, claMedia* source, claMedia* target) {
  SyncList();
  auto copy = claPageItem::New<claItemGallery>(project, Dyn().Duplicate(project), 0);
  // Without a source library nothing is copied between libraries: the backgrounds stay as the
  // duplicated store has them, and the ids below are taken over unchanged.
  if (source) {
    mIconBackground->Duplicate(copy->Dyn(), source, target);
    mShowBackground->Duplicate(copy->Dyn(), source, target);
  }
  // Event_Construct fills the list from the store, so it is emptied before the translated ids are
  // added; otherwise the copy would hold both sets.
  copy->SourceId.assign(1, 0);
  for (size_t i = 1; i < SourceId.size(); ++i)
    copy->SourceId.push_back(source ? source->DuplicateMedia(target, SourceId[i]) : SourceId[i]);
  // The copy's stored form names its own library's keys, so that a copy saved before it is ever
  // edited does not point at the source project's entries.
  copy->SaveContent();
  return copy;
}

void claItemGallery::Event_UseMedia(claUsedMedia* used) {
  if (!used) return;
  SyncList();
  // Goes by entries, not by distinct pictures: one that is listed twice is counted twice.
  for (size_t i = 1; i < SourceId.size(); ++i) used->Count(SourceId[i]);
  mIconBackground->CallUseMedia(used);
  mShowBackground->CallUseMedia(used);
}

QString claItemGallery::Event_GetSearchIndexContent() {
  claProject* project = Base();
  if (!project) return {};
  SyncList();
  const qint64 id = Dyn().GetInt(u"Id");
  QString text;
  for (size_t i = 1; i < SourceId.size(); ++i) {
    text += project->Media().GetComment(SourceId[i], id, false);
    // Added after each comment, even an empty one, so that words of neighbouring pictures do not
    // run together in the index.
    text += u' ';
  }
  return text;
}

QString claItemGallery::NameStem(const QString& mediaName) {
  // Cuts at the first dot, not the last: "photo.small.jpg" gives "photo", and ".jpg" gives an
  // empty stem.
  const qsizetype dot = mediaName.indexOf(u'.');
  return dot < 0 ? mediaName : mediaName.left(dot);
}

// Does not write "SourceMedia"; the new list reaches the store when SaveContent runs. Without a
// project or an open editor, the edit flag and SetModified are still applied.
void claItemGallery::ListChanged() {
  ActionItemEdited = true;
  if (claProject* project = Base(); project && project->Editor) {
    project->Editor->CallSetSaveChanges();
    project->Editor->Refresh(false);
  }
  SetModified();
}
