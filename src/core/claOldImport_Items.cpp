/*
 * Turns one old item record into a new page item, and holds the converters for the kinds that are
 * not text. ConvertItem picks the item class from the record's type text, fills the settings the
 * kinds share, lets one converter per kind add its own, and ends with the item's load event. The
 * converters read the old record and write to the new item's store, mostly through Copy, which
 * leaves a default alone when the old record lacks the key. File names and page ids go through
 * GetMediaId and GetPageId, so the media records have to be read before the first item is
 * converted.
 */
#include "claOldImport.h"

#include "claDynamicVariables.h"
#include "claException.h"
#include "claItemCode.h"
#include "claItemCounter.h"
#include "claItemGallery.h"
#include "claItemMedia.h"
#include "claItemMenu.h"
#include "claItemNotSupported.h"
#include "claItemPicture.h"
#include "claItemShape.h"
#include "claItemText.h"
#include "claMedia.h"
#include "claOutOfMemory.h"
#include "claProject.h"

#include <QBuffer>
#include <QImageReader>

namespace {
enum class Kind { Rectangle, Counter, Picture, Menu, Text, Headline, List, Gallery, Code, Media, Line, Other };

// Matches the whole type text in any letter case, so "menu_2" is a Menu while "Menu" alone falls
// through to Other.
Kind KindOf(const QString& type) {
  static const std::pair<const char16_t*, Kind> kKinds[] = {
      {u"Rectangle", Kind::Rectangle}, {u"Counter", Kind::Counter}, {u"Picture", Kind::Picture},
      {u"Menu_2", Kind::Menu},         {u"Text", Kind::Text},       {u"Headline", Kind::Headline},
      {u"List", Kind::List},           {u"Gallery", Kind::Gallery}, {u"Code", Kind::Code},
      {u"Media", Kind::Media},         {u"Line", Kind::Line}};
  for (const auto& [name, kind] : kKinds)
    if (type.compare(QStringView(name), Qt::CaseInsensitive) == 0) return kind;
  return Kind::Other;
}

QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
}  // namespace

// The item is owned here until it is returned, so a throw from any step destroys the half-filled
// item and the caller gets nothing to attach.
std::unique_ptr<claPageItem> claOldImport::ConvertItem(const claDynamicVariables& old) {
  claProject* project = &mProject;
  const QString type = old.GetString(u"Type");
  const Kind kind = KindOf(type);
  // Each item starts from an empty store. Its constructor creates the keys with their defaults,
  // which Copy relies on because it throws for a key the target does not hold.
  auto store = [project] { return std::make_unique<claDynamicVariables>(project); };
  std::unique_ptr<claPageItem> item;
  switch (kind) {
    case Kind::Rectangle:
    // Lines and rectangles share one class; ImportLine sets Shape to tell a line apart, while
    // ImportRectangle leaves that key at its default.
    case Kind::Line: item = claPageItem::New<claItemShape>(project, store(), 0); break;
    case Kind::Counter: item = claPageItem::New<claItemCounter>(project, store(), 0); break;
    case Kind::Picture: item = claPageItem::New<claItemPicture>(project, store(), 0); break;
    case Kind::Menu: item = claPageItem::New<claItemMenu>(project, store(), 0); break;
    case Kind::Text:
    case Kind::Headline:
    // The casts in the second switch rest on this pairing of kind and class: a kind moved to
    // another class here needs its cast changed there too.
    case Kind::List: item = claPageItem::New<claItemText>(project, store(), 0); break;
    case Kind::Gallery: item = claPageItem::New<claItemGallery>(project, store(), 0); break;
    case Kind::Code: item = claPageItem::New<claItemCode>(project, store(), 0); break;
    case Kind::Media: item = claPageItem::New<claItemMedia>(project, store(), 0); break;
    case Kind::Other: item = claPageItem::New<claItemNotSupported>(project, store(), 0); break;
  }
  claDynamicVariables& d = item->Dyn();
  // These shared settings come before the converters by kind, because some of those build on them:
  // ImportList takes the PaddingLeft copied here as its paragraph indent and then sets it to 0.
  for (const char16_t* key : {u"Left", u"Top", u"Height", u"Width", u"Locked"}) Copy(d, key, old, key);
  ImportPadding(d, QString(), old, QString());
  ImportBackground(d, QString(), old, QString(), old.Lookup(u"BackgroundEnabled", false).ToBoolean());
  ImportBorder(d, QString(), old, QString());

  switch (kind) {
    case Kind::Rectangle: ImportRectangle(d, old); break;
    case Kind::Counter: ImportCounter(d, old); break;
    case Kind::Picture: ImportPicture(d, old); break;
    case Kind::Menu: ImportMenu_2(d, old); break;
    case Kind::Text: ImportText(d, old, static_cast<claItemText&>(*item)); break;
    case Kind::Headline: ImportHeadline(d, old, static_cast<claItemText&>(*item)); break;
    case Kind::List: ImportList(d, old, static_cast<claItemText&>(*item)); break;
    case Kind::Gallery: ImportGallery(d, old, static_cast<claItemGallery&>(*item)); break;
    case Kind::Code: ImportCode(d, old); break;
    case Kind::Media: ImportMedia(d, old); break;
    case Kind::Line: ImportLine(d, old); break;
    // An unknown type keeps its text exactly as the file spells it, along with the position, size,
    // padding, background and border copied above.
    case Kind::Other: d.Assign(u"Type", type); break;
  }
  // As an item read from a current file: the type's own reading of its record, and an id of its
  // own (the exported page names its elements by it).
  item->CallLoad(mDesign);
  return item;
}

void claOldImport::ImportRectangle(claDynamicVariables& d, const claDynamicVariables& old) {
  Copy(d, u"HasShape", old, u"HasFillColor");
  Copy(d, u"FillColor", old, u"FillColor");
  // Runs after ConvertItem's ImportBorder, so the old border widths and colours are in the store
  // while the border itself is switched off.
  d.Assign(u"HasBorder", false);
}

void claOldImport::ImportCounter(claDynamicVariables& d, const claDynamicVariables& old) {
  Copy(d, u"Style", old, u"Style");
  Copy(d, u"Size", old, u"Size");
  d.Assign(u"FileId", GetMediaId(old.Lookup(u"PictureFileName", claValue(QByteArray())).ToString()));
  // GetMediaId gives 0 for a name no media record had; HasPicture then stays at the new object's
  // default.
  if (d.GetInt(u"FileId") >= 1) d.Assign(u"HasPicture", true);
}

void claOldImport::ImportCode(claDynamicVariables& d, const claDynamicVariables& old) {
  Copy(d, u"Code", old, u"Code");
}

void claOldImport::ImportLine(claDynamicVariables& d, const claDynamicVariables& old) {
  d.Assign(u"Shape", qint64(3));
  // LineSize is written only when the old record holds Size, and otherwise stays as the new item
  // made it.
  if (const claValue* size = old.Get(u"Size")) d.Assign(u"LineSize", *size);
  Copy(d, u"FillColor", old, u"LineColor");
}

void claOldImport::ImportMedia(claDynamicVariables& d, const claDynamicVariables& old) {
  d.Assign(u"FileId", GetMediaId(old.Lookup(u"MediaFileName", claValue(QByteArray())).ToString()));
  if (d.GetInt(u"FileId") >= 1) d.Assign(u"HasMedia", true);
  Copy(d, u"HasController", old, u"Controller");
  Copy(d, u"AutoStart", old, u"AutoStart");
}

void claOldImport::ImportMenu_2(claDynamicVariables& d, const claDynamicVariables& old) {
  // A record without BaseFolderId counts as old page 1, which GetPageId turns into 2 because the
  // first two ids swap places. The folder's own record may come later in the file; GetPageId then
  // promises its id.
  d.Assign(u"BaseFolder", GetPageId(old.Lookup(u"BaseFolderId", qint64(1)).ToInt64()));
  Copy(d, u"MenuType", old, u"MenuType");
  Copy(d, u"MarginHorizontal", old, u"EntryMarginHorizontal");
  Copy(d, u"MarginVertical", old, u"EntryMarginVertical");
  ImportMenuEntry(d, QStringLiteral("MainMenu"), old, QStringLiteral("Entry"));
  ImportMenuEntry(d, QStringLiteral("SubMenu"), old, QStringLiteral("EntrySubMenu"));
}

// Fills one menu level. The old prefixes end in a group word and the style converters add their
// own, so the word appears twice in the old key: MainMenuBorderLeftWidth comes from
// EntryBorderBorderLeftWidth.
void claOldImport::ImportMenuEntry(claDynamicVariables& d, const QString& level, const claDynamicVariables& old,
                                   const QString& oldLevel) {
  Copy(d, QString(level + u"Width"), old, QString(oldLevel + u"Width"));
  Copy(d, QString(level + u"Height"), old, QString(oldLevel + u"Height"));
  Copy(d, QString(level + u"Alignment"), old, QString(oldLevel + u"LinkAlign"));
  const bool background = old.Lookup(QString(oldLevel + u"BackgroundEnabled"), false).ToBoolean();
  ImportBackground(d, level, old, QString(oldLevel + u"Background"), background);
  ImportBorder(d, level, old, QString(oldLevel + u"Border"));
  ImportPadding(d, level, old, QString(oldLevel + u"Padding"));
  ImportFont(d, level, old, QString(oldLevel + u"LinkFont"));
  ImportLinkEffects(d, level, old, QString(oldLevel + u"LinkEffects"), true, true, true, true, false);
}

void claOldImport::ImportGallery(claDynamicVariables& d, const claDynamicVariables& old, claItemGallery& gallery) {
  const QString files = old.GetString(u"Files");
  QString sourceMedia;
  // Splitting an empty text would still give one empty name, and so one entry in a gallery that
  // has none.
  if (!files.isEmpty()) {
    const QList<QStringView> names = QStringView(files).split(u'\r');
    gallery.SourceId.reserve(gallery.SourceId.size() + size_t(names.size()));
    for (const QStringView name : names) {
      const qint64 id = GetMediaId(name.toString());
      // A name without a media record is kept as 0, so SourceId and SourceMedia hold the same ids
      // in the file's order, duplicates included. Two names with the ids 4 and 0 give the text "4
      // 0".
      gallery.SourceId.push_back(id);
      if (!sourceMedia.isEmpty()) sourceMedia += u' ';
      sourceMedia += QString::number(id);
    }
  }
  d.Assign(u"SourceMedia", sourceMedia);
  for (const char16_t* key : {u"IconWidth", u"IconHeight", u"MarginHorizontal", u"MarginVertical", u"DiashowSpeed"})
    Copy(d, key, old, key);
  const bool background = old.GetBool(u"IconBackgroundEnabled");
  ImportBackground(d, QStringLiteral("Icon"), old, QStringLiteral("IconBackground"), background);
  ImportPadding(d, QStringLiteral("Icon"), old, QStringLiteral("IconPadding"));
  ImportBorder(d, QStringLiteral("Icon"), old, QStringLiteral("IconBorder"));
}

// Builds a link value of fields parted by tabs, the first telling the kind of target. The window
// flag is passed on as the caller gives it. Old page 1 with flag "1" gives 0, 1, 2, 0, as page 1
// becomes page 2.
QString claOldImport::LinkValue(qint64 oldPage, const QString& newWindow, const QString& fileName,
                                const QString& address) {
  if (oldPage >= 1)
    return u"0\t" + newWindow + u'\t' + QString::number(GetPageId(oldPage)) + u"\t0";
  // The first target present wins: page, then file, then address. A file name that no media record
  // had still makes a file link, with id 0, and does not fall back to the address.
  if (!fileName.isEmpty()) return u"2\t" + newWindow + u'\t' + QString::number(GetMediaId(fileName));
  if (!address.isEmpty()) return u"3\t" + newWindow + u'\t' + address;
  return QString();
}

void claOldImport::ImportPicture(claDynamicVariables& d, const claDynamicVariables& old) {
  Copy(d, u"UsePictureAsLink", old, u"LinkEnabled");
  // Only the picture group is asked for, with empty prefixes, so the keys are the plain ones such
  // as HoverChangePicture and PictureHoverEnabled.
  ImportLinkEffects(d, QString(), old, QString(), false, false, false, false, true);
  const qint64 file = GetMediaId(old.Lookup(u"PictureFileName", claValue(QByteArray())).ToString());
  d.Assign(u"FileId", file);
  if (file >= 1) {
    d.Assign(u"HasPicture", true);
    // The size is in the picture's header: nothing needs decoding yet.
    QByteArray bytes = mProject.Media().GetMedia(file);
    // The buffer reads from `bytes` and the reader from the buffer, so both must be declared
    // before the reader and outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    claOutOfMemory::MakeHandler(reader);
    QSize size = claOutOfMemory::Into([&] { return reader.size(); });
    // Some formats cannot tell their size without decoding; only then is the whole picture read.
    if (!size.isValid()) size = claOutOfMemory::Into([&] { return reader.read(); }).size();
    // A width or height of 0 counts as unreadable too. The throw gives up the whole item, although
    // FileId and HasPicture are already set on it.
    if (!size.isValid() || size.isEmpty())
      throw claFormatException(
          QStringLiteral("The picture \"%1\" cannot be read.").arg(old.Lookup(u"PictureFileName", claValue(QByteArray())).ToString()));
    d.Assign(u"OrginalWidth", qint64(size.width()));
    d.Assign(u"OrginalHeight", qint64(size.height()));
  }
  // The old record may hold several link targets at once; LinkValue chooses one. Absent keys count
  // as page 0, no new window and empty names, which leaves the link empty.
  d.Assign(u"Link", LinkValue(old.Lookup(u"LinkInternalAddress", qint64(0)).ToInt64(),
                              Flag(old.Lookup(u"LinkNewWindow", false).ToBoolean()),
                              old.Lookup(u"LinkFileName", claValue(QByteArray())).ToString(),
                              old.Lookup(u"LinkExternalAddress", claValue(QByteArray())).ToString()));
}
