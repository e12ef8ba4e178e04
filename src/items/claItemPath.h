#pragma once

#include "claPageItem.h"

#include <QSet>
#include <QString>
#include <memory>
#include <vector>

class claEffects;
class claFont;
class claPage;
class claPageIndex;

// The breadcrumb and sitemap item: the part of the page tree below one page, the base folder
// ("BaseFolder"), either as a one-line trail from the base folder down to the page shown ("Type"
// 0) or as a sitemap ("Type" 1): fixed-width columns for the base folder's sub-pages that wrap into
// rows, each with the nested list of its sub-pages.
//
// Five text styles: Font (plain text, line spacing), LinkFont (links) and the hover, active and
// visited styles of the effects part. The links follow the project's built-in link styles -1 to
// -4; what the export and the drawing need of those chains is resolved on faces of the styles
// (claFont's face constructor), so the project's templates are never re-parented: the CSS of other
// items depends on no build order, and the build's thread writes nothing the editor reads.
//
// Parent links of a damaged file may form loops: every walk of the tree here stops at a page it
// has met.
//
// Threads: drawing on the main thread; the export on the build's thread (the document is blocked).
class claItemPath : public claPageItem {
 public:
  ~claItemPath() override;

  enum Kind : qint64 { Trail = 0, Sitemap = 1 };
  enum ListKind : qint64 { ListNone = 7, ListNumbers = 8, ListPoints = 9, ListCircle = 10, ListSquare = 11, ListPicture = 12 };

  claFont& Font() const { return *mFont; }
  claFont& LinkFont() const { return *mLinkFont; }
  claEffects& Effects() const { return *mEffects; }
  claFont& HoverFont() const;
  claFont& ActiveFont() const;
  claFont& VisitedFont() const;

  // Whether `page` is the base folder page or lies below it; false for none and for a page whose
  // chain of parents loops without meeting the base folder. Pages are looked up in `index` when
  // given (a build's), else in the project's list.
  bool PageInTree(const claPage* page, const claPageIndex* index = nullptr) const;
  // The trail for `page`: the base folder page first, `page` last; `page` alone when it lies
  // outside the base folder.
  std::vector<claPage*> TrailOf(claPage* page, const claPageIndex* index = nullptr) const;
  // The stored sizes as the layout uses them: a column at least 1 wide, gaps and paddings not
  // below 0.
  qint64 EntryWidth() const;
  qint64 RowGap() const;
  qint64 ListPadding() const;

  // Registers the CSS of the five link selectors and answers the class the item's links carry
  // (registered once a run).
  QString ExportLinkStyle(claCreateWebsite& website) const;
  // Writes the nested list of the sub-pages of `page` and answers its height in pixels.
  qint64 ExportTree(claHtmlFile& html, claCreateWebsite& website, const claPage& page, QSet<const claPage*>& met) const;

  // The number counted by numbered markers while the sitemap is drawn.
  qint64 ListCount = 0;

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 contentWidth, qint64 contentHeight) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  // The entries' heights are those their drawing lays out.
  bool Event_SizedByDrawing() const override { return true; }
  claMeasureMemo::Keep Event_MeasureInputs(claMeasureMemo::Inputs& inputs) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_SetBase(claProject* project) override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_Load(bool design) override;
  void Event_Loaded() override;

 private:
  friend class claPageItem;
  claItemPath();

  claPage* PageById(qint64 id, const claPageIndex* index) const;
  // Whether the build writes `page`: links to a page it leaves out would answer 404.
  static bool IsWritten(const claPage& page, const claCreateWebsite& website);
  void ExportTrail(claHtmlFile& html, claCreateWebsite& website);
  void ExportSitemap(claHtmlFile& html, claCreateWebsite& website, qint64 width);
  // The text sizes of links and of the page being built, resolved as their CSS is: the item's
  // styles never lean on the parents stored in them, which a project's templates may outlive.
  qint64 LinkSize(claCreateWebsite& website) const;
  qint64 ActiveSize(claCreateWebsite& website) const;
  QString RegisterLinkStyle(claCreateWebsite& website) const;
  // The class of the entry of the page being built when the active style applies to it.
  QString ActiveClass(claCreateWebsite& website) const;
  // The href value (escaped, without quotes) and extra attributes of a link to `page`; empty
  // address when the entry is no link.
  struct LinkTarget {
    QString address;
    QString params;
    bool isLink = false;
  };
  LinkTarget LinkOf(claHtmlFile& html, claCreateWebsite& website, const claPage& page) const;
  // The editor's drawing of the trail and of the sitemap; each sets MinWidth and MinHeight.
  void DrawTrail(claGraphics& g, qint64 x, qint64 y, qint64 width);
  void DrawSitemap(claGraphics& g, qint64 x, qint64 y, qint64 width);
  qint64 DrawTree(claGraphics& g, qint64 x, qint64 y, const claPage& page, QSet<const claPage*>& met);
  void DrawBullet(claGraphics& g, qint64 x, qint64 y, qint64 size, qint64 lineHeight);

  std::unique_ptr<claFont> mFont;
  std::unique_ptr<claEffects> mEffects;
  std::unique_ptr<claFont> mLinkFont;
};
