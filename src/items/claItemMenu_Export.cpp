/*
 * Writes the menu into a page of the site. Event_Export links the scripts and style sheets its
 * type needs, opens the wrappers of the drawer or the image box, lets ExportMenu write the levels
 * and closes the wrappers again. ExportMenu calls itself for sub-levels and places entries by
 * absolute position; an ExportWalk carries the path of folders and the style classes through one
 * such descent. Results that stay the same from page to page, such as output files, entry heights
 * and scaled pictures, are kept for the run so that later pages reuse them.
 */
#include "claItemMenu.h"

#include "claBackground.h"
#include "claBorder.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claHtmlFile.h"
#include "claLink.h"
#include "claMedia.h"
#include "claMenuEntry.h"
#include "claOutOfMemory.h"
#include "claPadding.h"
#include "claPage.h"
#include "claPageIndex.h"
#include "claProject.h"
#include "claSiteFileSync.h"
#include "claStylesheets.h"
#include "claTextFile.h"
#include "claToolPicture.h"

#include <QBuffer>
#include <QMutex>
#include <QPair>
#include <QDir>
#include <QImageWriter>
#include <algorithm>
#include <cmath>

namespace {
// The build's page index as the menu's tree: made once a run, loop-safe.
class BuildTree final : public claMenuTree {
 public:
  explicit BuildTree(const claPageIndex& index) : mIndex(index) {}
  claPage* ById(qint64 id) const override { return mIndex.ById(id); }
  const std::vector<claPage*>& ChildrenOf(qint64 id) const override { return mIndex.ChildrenOf(id); }

 private:
  const claPageIndex& mIndex;
};

// A size in CSS pixels: a whole number without a fraction, a half with one decimal place.
QString Number(double value) {
  // The bound keeps the cast to qint64 in range. 64 / 2 becomes 32 and 65 / 2 becomes 32.5;
  // infinite or undefined values take the general format.
  if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15)
    return QString::number(qint64(value));
  return QString::number(value, 'g', 15);
}

bool Absolute(const claHtmlFile& html) {
  return html.UseAbsolutePaths || (html.Page && html.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean());
}

// The address of an output file from the page being written, ready for a double-quoted attribute:
// every name percent-encoded, the whole attribute-escaped.
QString Address(claHtmlFile& html, claCreateWebsite& website, const QString& target) {
  const QString from = html.File ? html.File->OutputFile() : QString();
  return claCreateWebsite::GetHtmlAddressString(website.GetPathToFile(from, target, Absolute(html), true));
}

QString Join(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

// The output file of every page a menu links to, made once a run: every page's menu names the
// same pages.
struct MenuPageFiles {
  QHash<const claPage*, QString> files;
};

// The reference points into the hash, so use it before the next call, whose insertion may move the
// entries.
const QString& FileOfPage(claCreateWebsite& website, const claPage* page) {
  QHash<const claPage*, QString>& files = website.RunCache.Memo<MenuPageFiles>().files;
  auto it = files.constFind(page);
  if (it == files.cend()) it = files.insert(page, website.GetFileOfPage(page));
  return *it;
}

// The entry height of each level a run writes, measured once: every page shows the same levels.
// The pages' threads share it; the height is the same whoever measures it first.
struct MenuEntryHeights {
  QMutex lock;
  QHash<QPair<const claMenuEntry*, qint64>, qint64> heights;  // by style and folder, under lock
};
}  // namespace

// Headers are linked before the base folder is looked up. A folder the tree does not know leaves
// out the entries, but the wrappers are still opened and closed, so the markup stays balanced.
void claItemMenu::Event_Export(claHtmlFile& html, claCreateWebsite& website, qint64 contentWidth, qint64 contentHeight) {
  const claDynamicVariables& d = Dyn();
  const qint64 id = d.GetInt(u"Id");
  const qint64 type = MenuType();
  const qint64 baseFolder = d.GetInt(u"BaseFolder");
  const bool withFolder = d.GetBool(u"ShowBaseFolderEntry");
  const BuildTree tree(website.Pages());
  const auto headBlock = [&](const QString& folder, const char* script) {
    html.WriteHeaderOnce(QStringLiteral("<link rel=\"stylesheet\" href=\"") + Address(html, website, Join(folder, QStringLiteral("style.css"))) +
                         QStringLiteral("\" type=\"text/css\" />\n<script type=\"text/javascript\" src=\"") +
                         Address(html, website, Join(folder, QString::fromLatin1(script))) + QStringLiteral("\"></script>\n"));
  };

  claMenuEntry* style = mMainMenu.get();
  qint64 available = contentWidth;
  QString imageBoxFolder;
  if (type == 5) {
    html.RequiresChangeImage = true;
    const QString folder = website.RequireSupportResource(QStringLiteral("drawerMenu"));
    headBlock(folder, "script.js");
    const QString background = mDrawerBackground->Export(html, website, false);
    // Must come before the entries: it ends with an open div that takes them in and is closed at
    // the end of this method.
    ExportDrawer(html, website, folder, background);
    const claBorder::Widths b = mMainMenu->Border().SideWidths();
    const claPadding::Sides p = mMainMenu->Padding().Values();
    // The drawer does not use the item's width but room for one entry and its frame. With entries
    // 200 wide, borders of 1 and paddings of 10 this is 222; a second entry beside the first would
    // end past 400, so the entries stand in one column.
    available = b.left + p.left + mMainMenu->Width() + p.right + b.right;
  } else if (type == 4) {
    html.RequiresChangeImage = true;
    imageBoxFolder = website.RequireSupportResource(QStringLiteral("imageBoxMenu"));
    headBlock(imageBoxFolder, "menu.js");
    style = mImageBox.get();
    // The outer wrapper cuts off what lies beyond the item, while the inner one is as wide as the
    // whole row of entries.
    const QString outer = website.Style->AddStyle(
        id, QStringLiteral("menuOuterWrapper"),
        QStringLiteral("width:%1px;\nheight:%2px;\noverflow:hidden;\nposition:relative;\n")
            .arg(CssLength(contentWidth))
            .arg(CssLength(contentHeight)));
    html.WriteLine(QStringLiteral("<div class=\"") + outer + QStringLiteral("\">"));
    const qint64 row = CalculateMenuWidth(tree, *mImageBox, baseFolder, withFolder, website.Preview);
    const QString inner = website.Style->AddStyle(
        id, QStringLiteral("menuInnerWrapper"),
        QStringLiteral("width:%1px;\nheight:%2px;\nposition:relative;\n").arg(row).arg(CssLength(contentHeight)));
    html.WriteLine(QStringLiteral("<div class=\"") + inner + QStringLiteral("\">"));
  } else if (type >= 2) {
    const QString script = website.RequireSupportResource(QStringLiteral("menu.js"));
    html.WriteHeaderLineOnce(QStringLiteral("<script type=\"text/javascript\" src=\"") + Address(html, website, script) +
                             QStringLiteral("\"></script>"));
    // The drop-downs' levels open on hover and keyboard focus from the style sheet alone, so that
    // a visitor without script, keyboard or mouse still reaches every page.
    if (type == 2 || type == 3) {
      const QString css = website.RequireSupportResource(QStringLiteral("menu.css"));
      html.WriteHeaderLineOnce(QStringLiteral("<link rel=\"stylesheet\" href=\"") + Address(html, website, css) +
                               QStringLiteral("\" type=\"text/css\" />"));
    }
  }

  // The scripted types mark entries of anchors in view from the page's script; the simple menus
  // link no script.
  if (type >= 2 && d.GetBool(u"HighlightItemEntries")) {
    const QString script = website.RequireSupportResource(QStringLiteral("menuHighlight.js"));
    html.WriteHeaderLineOnce(QStringLiteral("<script type=\"text/javascript\" src=\"") + Address(html, website, script) +
                             QStringLiteral("\"></script>"));
  }
  if (tree.ById(baseFolder)) {
    html.WriteLine(QStringLiteral("<div class=\"navigationMenu") +
                   (d.GetBool(u"HighlightItemEntries") ? QStringLiteral(" highlightLinksToItems") : QString()) +
                   QStringLiteral("\">"));
    ExportWalk walk;
    // The prefix carries the item's id, so two menus on one page get different element ids: in
    // item 12 the third entry of a drop-down is menuItem12_3, and the first one below it is
    // menuItem12_3_1.
    ExportMenu(html, website, baseFolder, withFolder, 0, QStringLiteral("menuItem%1_").arg(id), *style, 0, 0,
               available, walk);
    html.WriteLine(QStringLiteral("</div>"));
  }

  if (type == 5) {
    html.WriteLine(QStringLiteral("</div>"));
  } else if (type == 4) {
    // Closes only the inner wrapper: the buttons belong to the outer one, beside the strip and not
    // in it.
    html.WriteLine(QStringLiteral("</div>"));
    // The strip is as wide as the entries the level wrote, so the last one scrolls into view.
    const qint64 row = CalculateMenuWidth(tree, *mImageBox, baseFolder, withFolder, website.Preview);
    const qint64 offset = row > 0 ? row + EntryGap() : 0;
    ExportButton(html, website, imageBoxFolder, true, contentHeight, offset);
    ExportButton(html, website, imageBoxFolder, false, contentHeight, offset);
    html.WriteLine(QStringLiteral("</div>"));
  }
}

// Writes the handle picture and opens the hidden content div, which Event_Export closes. The
// handle names its content through the item's id: for id 12 it carries menuId_menu12 and the div
// carries menu12Content, so both must change together. The background's class goes into the longer
// name after drawerBackgroundClass_ and is thus not applied to the handle itself.
void claItemMenu::ExportDrawer(claHtmlFile& html, claCreateWebsite& website, const QString& supportFolder,
                               const QString& backgroundCss) {
  const claDynamicVariables& d = Dyn();
  const qint64 id = d.GetInt(u"Id");
  claMedia* media = Base() ? &Base()->Media() : nullptr;
  QString file, css, swapAttributes, swapClass;
  // The user's handle is written into the site only when it is shown.
  const qint64 pictureId = d.GetInt(u"DrawerMenuPictureId");
  if (media && d.GetBool(u"HasDrawerMenuPicture") && pictureId >= 1) {
    file = media->ExportMedia(website.GetMediaFolder(), pictureId, &website);
    const QImage picture = file.isEmpty() ? QImage() : media->GetPicture(pictureId, 0, 0);
    if (!picture.isNull()) {
      const double scale =
          Base()->IsRetina() || media->GetType(pictureId).compare(u"svg", Qt::CaseInsensitive) == 0 ? 2.0 : 1.0;
      css = QStringLiteral("width:") + Number(picture.width() / scale) + QStringLiteral("px;\nheight:") +
            Number(picture.height() / scale) + QStringLiteral("px;\nborder:none;\nmargin:0;");
      for (const auto& [flag, key, attribute] :
           {std::tuple{u"DrawerMenuPictureHoverChangePicture", u"DrawerMenuPictureHoverPicture", " data-mouseoversrc=\""},
            std::tuple{u"DrawerMenuPictureActiveChangePicture", u"DrawerMenuPictureActivePicture", " data-mousedownsrc=\""}}) {
        if (!d.GetBool(flag)) continue;
        // A swap picture that yields no file is left out, and changeImage is set only when at
        // least one swap remains.
        const QString swap = media->ExportMedia(website.GetMediaFolder(), d.GetInt(key), &website);
        if (swap.isEmpty()) continue;
        swapAttributes += QString::fromLatin1(attribute) + Address(html, website, swap) + u'"';
        swapClass = QStringLiteral(" changeImage");
      }
    } else {
      // An exported file that gives no picture has no size to write, so the built-in handle takes
      // its place.
      file.clear();
    }
  }
  if (file.isEmpty()) file = Join(supportFolder, QStringLiteral("menuHandle.svg"));
  const QString handleClass = website.Style->AddStyle(id, QStringLiteral("drawerMenuPicture"), css);
  const QString backgroundClass = website.Style->AddStyle(id, QStringLiteral("drawerBackground"), backgroundCss);
  html.WriteLine(QStringLiteral("<img src=\"") + Address(html, website, file) + QStringLiteral("\" class=\"") +
                 handleClass + QStringLiteral(" openDrawerMenu drawerBackgroundClass_") + backgroundClass +
                 QStringLiteral(" menuId_menu") + QString::number(id) + swapClass + QStringLiteral("\" alt=\"\"") +
                 swapAttributes + QStringLiteral(">"));
  const QString content = website.Style->AddStyle(id, QStringLiteral("menuContent"), QStringLiteral("display:none;\n"));
  html.WriteLine(QStringLiteral("<div class=\"") + content + QStringLiteral(" menu") + QString::number(id) +
                 QStringLiteral("Content\">"));
}

// Writes one button of the image box, with the user's picture when its switch is on and it can be
// exported and read, else with the built-in one. The button is centred in the item's height, so
// the picture's height must be known in either case. offset is the row's width plus one gap, such
// as 430 + 10 = 440, or 0 for an empty row.
void claItemMenu::ExportButton(claHtmlFile& html, claCreateWebsite& website, const QString& supportFolder, bool left,
                               qint64 contentHeight, qint64 offset) {
  const claDynamicVariables& d = Dyn();
  const qint64 id = d.GetInt(u"Id");
  const QString prefix = left ? QStringLiteral("ImageMenuLeftPicture") : QStringLiteral("ImageMenuRightPicture");
  const qint64 pictureId = d.GetInt(QString(prefix + u"Id"));
  const bool has = d.GetBool(left ? u"HasImageMenuLeftPicture" : u"HasImageMenuRightPicture");
  claMedia* media = Base() ? &Base()->Media() : nullptr;
  QString file;
  QImage picture;
  if (media && has && pictureId >= 1) {
    file = media->ExportMedia(website.GetMediaFolder(), pictureId, &website);
    if (!file.isEmpty()) picture = media->GetPicture(pictureId, 0, 0);
  }
  const bool own = !file.isEmpty() && !picture.isNull();
  const bool svg = own && media->GetType(pictureId).compare(u"svg", Qt::CaseInsensitive) == 0;
  const double scale = (Base() && Base()->IsRetina()) || !own || svg ? 2.0 : 1.0;
  QString css, swapAttributes, swapClass;
  if (own) {
    css = QStringLiteral("width:") + Number(picture.width() / scale) + QStringLiteral("px;\nheight:") +
          Number(picture.height() / scale) + QStringLiteral("px;\nborder:none;\nmargin:0;\n");
    for (const auto& [flag, key, attribute] :
         {std::tuple{u"HoverChangePicture", u"HoverPicture", " data-mouseoversrc=\""},
          std::tuple{u"ActiveChangePicture", u"ActivePicture", " data-mousedownsrc=\""}}) {
      // Both names are joined from the prefix and an ending, so the left button reads
      // ImageMenuLeftPictureHoverChangePicture and ImageMenuLeftPictureHoverPicture.
      if (!d.GetBool(QString(prefix + QStringView(flag)))) continue;
      const QString swap = media->ExportMedia(website.GetMediaFolder(), d.GetInt(QString(prefix + QStringView(key))), &website);
      if (swap.isEmpty()) continue;
      swapAttributes += QString::fromLatin1(attribute) + Address(html, website, swap) + u'"';
      swapClass = QStringLiteral(" changeImage");
    }
  } else {
    file = Join(supportFolder, left ? QStringLiteral("buttonBack.svg") : QStringLiteral("buttonForward.svg"));
    // The page links the SVG file; the built-in picture is loaded only for its height, which
    // counts at scale 2.
    picture = claToolPicture(left ? QStringLiteral("picMenuImageBoxBack") : QStringLiteral("picMenuImageBoxForward"));
  }
  // A content height of 100 and a picture of 40 pixels at scale 2 give (100 - 20) * 0.5 = 40.
  const double top = std::round((double(contentHeight) - picture.height() / scale) * 0.5);
  css += QStringLiteral("top:") + QString::number(qint64(top)) + QStringLiteral("px;");
  const QString cls = website.Style->AddStyle(id, left ? QStringLiteral("imageMenuLeftPicture") : QStringLiteral("imageMenuRightPicture"), css);
  // The strip's width travels in a class: both buttons of a menu carry it, and an id may not repeat.
  html.WriteLine(QStringLiteral("<img src=\"") + Address(html, website, file) + QStringLiteral("\" alt=\"\" class=\"") +
                 cls + (left ? QStringLiteral(" imageBoxMenuLeft") : QStringLiteral(" imageBoxMenuRight")) +
                 QStringLiteral(" offset_") + QString::number(offset) + swapClass + u'"' + swapAttributes +
                 QStringLiteral(">"));
}

// Returns the image markup for an entry's picture, or an empty string when there is none or it
// cannot be made; the entry then shows its title alone. The box is the entry less border and
// padding, so entryHeight must be the height the entry is written with, or the picture would not
// fit.
QString claItemMenu::EntryPicture(claHtmlFile& html, claCreateWebsite& website, const claPage& page,
                                  const claMenuEntry& style, qint64 entryHeight) {
  const claDynamicVariables& p = page.Dyn();
  if (!p.GetBool(Keys().hasMenuPicture) || !Base()) return {};
  const qint64 key = p.GetInt(u"MenuPicture");
  claMedia& media = Base()->Media();
  if (key < 1 || media.GetName(key).isEmpty()) return {};
  const qint64 type = MenuType();
  const claBorder::Widths b = style.Border().SideWidths();
  const claPadding::Sides pad = style.Padding().Values();
  const qint64 width = style.Width() - b.left - pad.left - pad.right - b.right;
  qint64 height = entryHeight - b.top - pad.top - pad.bottom - b.bottom;
  // In the image box the title stands below the picture and needs its font size plus a gap of 5,
  // as in DrawMenu.
  if (type == 4) height -= style.Font().Size() + 5;
  const bool retina = Base()->IsRetina();
  const double scale = retina ? 2.0 : 1.0;

  // One picture of one media entry at one box is scaled, encoded and written once a run.
  const QByteArray memoKey = QByteArray("menuPicture/") + QByteArray::number(key) + '/' + QByteArray::number(width) +
                             '/' + QByteArray::number(height) + '/' + QByteArray::number(int(retina));
  claCreateWebsite::RenderedPicture rendered;
  // The page is no part of the key, so entries of different pages with the same picture and box,
  // for example menuPicture/7/100/40/1, share one file. The memo may also hold an empty result,
  // which stands for an earlier failure and ends in an empty string below.
  if (const auto memo = website.FindRendered(memoKey)) {
    rendered = *memo;
  } else {
    const QImage picture = GetMenuPicture(key, width, height, retina);
    if (picture.isNull()) {
      // The failure is kept too, so later entries with the same key do not scale the picture
      // again.
      website.KeepRendered(memoKey, {});
      return {};
    }
    const QString mediaType = media.GetType(key).toLower();
    if (mediaType == u"svg") {
      // An SVG is linked as a file of its own, and the scaled rendering only supplies the size for
      // the style.
      rendered.file = media.ExportMedia(website.GetMediaFolder(), key, &website);
    } else {
      // Only JPEG stays JPEG; every other picture (a GIF among them) is written as PNG, so the
      // name always has its file.
      const bool jpeg = mediaType == u"jpg" || mediaType == u"jpeg";
      const QString extension = jpeg ? QStringLiteral("jpg") : QStringLiteral("png");
      QString name = media.GetName(key);
      if (!claMedia::IsSafeFileName(name)) name = QStringLiteral("menuPicture");
      const QString fileName = media.GetUniquePictureName(website, key, name, picture, extension);
      const QString path = Join(website.GetMediaFolder(), fileName);
      QByteArray bytes;
      {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, jpeg ? "jpeg" : "png");
        if (jpeg) writer.setQuality(int(Base()->Dyn().Lookup(u"JpegExportQuality", qint64(50)).ToInt64()));
        claOutOfMemory::MakeHandler(writer);
        const bool written = claOutOfMemory::Into([&] {
          // JPEG has no transparency, so the picture is turned into an opaque format first.
          return writer.write(jpeg ? claOutOfMemory::Made(picture.convertToFormat(QImage::Format_RGB32)) : picture);
        });
        // Partly encoded data must not reach the site: empty bytes lead into the error branch
        // below.
        if (!written) bytes.clear();
      }
      const claDate date = p.Lookup(u"ModificationDate", claValue(claDate{})).ToDate();
      const QDateTime when =
          date.seconds > 0 ? QDateTime::fromMSecsSinceEpoch(qint64(date.seconds * 1000.0)) : QDateTime();
      QString reason;
      // A file left under this name by an earlier export may hold another picture: compared, not trusted.
      if (bytes.isEmpty() || !claSiteFileSync::TryWriteWhenChanged(path, bytes, when, &reason)) {
        website.ReportError(QStringLiteral("The menu picture \"%1\" could not be written: %2")
                                .arg(QDir::toNativeSeparators(path), reason));
        website.KeepRendered(memoKey, {});
        return {};
      }
      // Reached only after the write succeeded, so a failed picture is neither recorded nor
      // linked.
      website.RecordWrittenFile(path);
      rendered.file = path;
    }
    rendered.width = picture.width();
    rendered.height = picture.height();
    website.KeepRendered(memoKey, rendered);
  }
  if (rendered.file.isEmpty()) return {};
  const QString css = QStringLiteral("border:none;\nmargin-bottom:5px;\nvertical-align:middle;\nwidth:") +
                      Number(rendered.width / scale) + QStringLiteral("px;\nheight:") + Number(rendered.height / scale) +
                      QStringLiteral("px;\n");
  const QString cls = website.Style->AddStyle(Dyn().GetInt(u"Id"), QStringLiteral("menuItemPicture"), css);
  return QStringLiteral("<img src=\"") + Address(html, website, rendered.file) + QStringLiteral("\" alt=\"") +
         claCreateWebsite::GetHtmlAttributeString(p.GetString(u"Title")) + QStringLiteral("\" class=\"") + cls +
         QStringLiteral("\" >") + (type == 4 ? QStringLiteral("<br>") : QStringLiteral(" "));
}

// Writes one level from left, top and, inside the loop, the level below each entry that opens one.
// All levels share one coordinate system, since the start of a sub-level is passed down in left
// and top. Returns the height of the level, or 0 without entries, which the calling level needs to
// place its next row below a level opened in place.
qint64 claItemMenu::ExportMenu(claHtmlFile& html, claCreateWebsite& website, qint64 folder, bool withFolder,
                               qint64 level, const QString& idPrefix, claMenuEntry& style, qint64 left, qint64 top,
                               qint64 availableWidth, ExportWalk& walk) {
  const PageKeys& k = Keys();
  const qint64 type = MenuType();
  const qint64 id = Dyn().GetInt(u"Id");
  const BuildTree tree(website.Pages());
  // In the editor the last argument is true, which brings in inactive pages; in the export it is
  // true only for a preview.
  const std::vector<claPage*> entries = LevelEntries(tree, folder, withFolder, website.Preview);
  const qint64 ew = style.Width();
  qint64 eh = 0;
  {
    // The lock spans the lookup and the measuring and must be released before the loop: the method
    // calls itself there and would wait forever for a lock it already holds.
    MenuEntryHeights& memo = website.RunCache.Get<MenuEntryHeights>();
    // The key can do without withFolder: the main level's style comes with the item's own switch,
    // and sub-levels pass false.
    const QPair<const claMenuEntry*, qint64> key{&style, folder};
    QMutexLocker locked(&memo.lock);
    auto it = memo.heights.constFind(key);
    if (it == memo.heights.cend()) it = memo.heights.insert(key, EntryHeight(style, entries));
    eh = *it;
  }
  const qint64 rowGap = RowGap(), entryGap = EntryGap();
  // Levels of equal style and height share their classes, so the style is exported once for each
  // such pair in a walk.
  auto known = std::find_if(walk.classes.begin(), walk.classes.end(),
                            [&](const ExportWalk::Classes& c) { return c.style == &style && c.height == eh; });
  if (known == walk.classes.end()) {
    QString link = style.Export(html, website, ew, eh);
    QString active = style.ExportActive(html, website, ew, eh);
    walk.classes.push_back({&style, eh, std::move(link), std::move(active)});
    // push_back may move the vector's elements, so the iterator is taken anew.
    known = walk.classes.end() - 1;
  }
  // Copies, not references: a sub-level may append to walk.classes during the loop and move its
  // elements.
  const QString linkClass = known->link, activeClass = known->active;
  html.WriteLine(QStringLiteral("<div class=\"navigationMenuPart\" data-linkClass=\"") + linkClass +
                 QStringLiteral("\" data-linkActiveClass=\"") + activeClass + QStringLiteral("\">"));
  const bool dropDown = type == 2 || type == 3;
  const bool hiddenLevel = dropDown && level >= 1;
  const QString from = html.File ? html.File->OutputFile() : QString();
  const bool absolute = Absolute(html);
  std::vector<qint64>& path = walk.path;
  // From here to pop_back the folder counts as open; a return in between would leave it on the
  // path and keep its level from being written for later entries. With 3 and 7 on the path, page 3
  // met again is written as an entry but opens no level.
  path.push_back(folder);

  qint64 x = 0, y = 0, rowExtent = 0, dropdownCount = 0;
  bool hasEntries = false;
  for (claPage* page : entries) {
    const claDynamicVariables& p = page->Dyn();
    hasEntries = true;
    // The image box never wraps, as its inner wrapper is as wide as the whole row.
    if (type != 4 && availableWidth < x + ew) {
      x = 0;
      y += rowExtent + rowGap;
      rowExtent = 0;
    }
    QString dropdownId, pulldown;
    if (dropDown) {
      ++dropdownCount;
      dropdownId = QStringLiteral(" id=\"") + idPrefix + QString::number(dropdownCount) + u'"';
      pulldown = QStringLiteral("pulldownMenu ");
    }
    const QString picture = EntryPicture(html, website, *page, style, eh);
    const qint64 pageId = p.GetInt(k.id);
    // A folder met again on the way down is a loop of a damaged tree: its level is not written twice.
    const bool opens = p.GetBool(k.hasSubPages) && pageId != folder &&
                       std::find(path.begin(), path.end(), pageId) == path.end();

    QString box;
    box.reserve(160);
    box += QStringLiteral("position:absolute;\ndisplay:block;\n");
    if (hiddenLevel) box += QStringLiteral("z-index:20000;");
    box += QStringLiteral("left:") + QString::number(left + x) + QStringLiteral("px;\ntop:") + QString::number(top + y) +
           QStringLiteral("px;\npadding:0px;\nwidth:") + QString::number(ew) + QStringLiteral("px;\nheight:") +
           QString::number(eh) + QStringLiteral("px;\nfloat:left;\n");
    const QString classes =
        pulldown + (HighlightEntry(tree, *page, html.Page, folder) ? activeClass : linkClass);
    const QString boxClass = website.Style->AddStyle(id, QStringLiteral("menuItem"), box);
    const QString title = claCreateWebsite::GetHtmlString(p.GetString(k.menuTitle));
    QString markup = QStringLiteral("<div class=\"") + boxClass + u'"' + dropdownId +
                     (hiddenLevel ? QStringLiteral(" style=\"display:none;\"") : QString());
    // An entry becomes one of three things: a link to its page's file, a link to the address the
    // page names, or, when it is marked external but uses no such address, a plain label.
    if (!p.GetBool(k.isExternalMenuLink)) {
      // Each page's menu links once to every other page: a memo of the address per pair of pages
      // would only be searched.
      const QString address = claCreateWebsite::GetHtmlAddressString(
          website.GetPathToFile(from, FileOfPage(website, page), absolute, true) +
          (website.Pages().LeavesMobileSite(html.Page, page) ? QStringLiteral("?deactivateredirect") : QString()));
      markup += QStringLiteral("><a href=\"") + address + QStringLiteral("\" class=\"") + classes + QStringLiteral("\">") +
                picture + title + QStringLiteral("</a></div>");
    } else if (p.GetBool(k.useExternalMenuLink)) {
      // A working copy: the build leaves the page's own link object alone.
      claLink link(Base());
      link.Link = p.GetString(k.externalMenuLink);
      const QString address = link.GetAdress(html, website);
      markup += QStringLiteral("><a href=\"") + address + QStringLiteral("\" class=\"") + classes + u'"' +
                link.GetParams() + u'>' + picture + title + QStringLiteral("</a></div>");
    } else {
      // A label that opens a drop-down level takes the keyboard focus, or the keyboard could not
      // reach the pages below it.
      markup += QStringLiteral("><span class=\"") + classes + QStringLiteral("\" style=\"cursor:default;\"") +
                (dropDown && opens ? QStringLiteral(" tabindex=\"0\"") : QString()) + u'>' + picture + title +
                QStringLiteral("</span></div>");
    }
    // The entry's div is closed before its sub-level follows, so a sub-level stands beside its
    // entry in the markup and not inside it.
    html.Write(markup);

    enum class Place { None, InPlace, Below, Right } place = Place::None;
    if (opens) {
      const bool onBranch =
          html.Page && (html.Page == page || html.Page->Dyn().GetInt(k.parent) == pageId);
      // Sub-levels are called with level 1, so types 1 and 5 end after the second level, while
      // types 2 and 3 go on to the right as deep as the tree reaches.
      if (level == 0 && ((type == 1 && onBranch) || type == 5))
        place = Place::InPlace;
      else if (type == 3 && level == 0)
        place = Place::Below;
      else if (type == 2 || type == 3)
        place = Place::Right;
    }
    if (place == Place::None) {
      rowExtent = std::max(rowExtent, eh);
    } else {
      // Types 1 and 5 write no element ids, so their sub-levels need no prefix.
      const QString subPrefix =
          place == Place::InPlace ? QString() : idPrefix + QString::number(dropdownCount) + u'_';
      // With left 0, x 110, width 100 and a gap of 10, a level to the right starts at 220, at the
      // height of its entry; one below starts at 110, under the entry by the row gap.
      const qint64 subLeft = place == Place::Right ? left + x + ew + entryGap : left + x;
      const qint64 subTop = place == Place::Right ? top + y : top + y + eh + rowGap;
      // The sub-level gets the entry's width to fill, so sub-entries of the same width stack in
      // one column.
      const qint64 r = ExportMenu(html, website, pageId, false, 1, subPrefix, *mSubMenu, subLeft, subTop, ew, walk);
      // Only a level opened in place takes up room in the row; drop-downs open over what follows.
      // An entry of 30, a gap of 5 and a level of 65 make the row 100.
      rowExtent = std::max(rowExtent, place == Place::InPlace ? r + eh + rowGap : eh);
    }
    x += ew + entryGap;
  }
  html.WriteLine(QStringLiteral("</div>"));
  path.pop_back();
  // Counts the last row at entry height. That is exact for a sub-level, where no further level
  // opens in place, and Event_Export ignores the result for the main level.
  return hasEntries ? eh + y : 0;
}
