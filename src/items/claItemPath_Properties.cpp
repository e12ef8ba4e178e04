// The breadcrumb and sitemap item's property panel, described as rows.
#include "claItemPath.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claFont.h"
#include "claMedia.h"
#include "claPage.h"
#include "claProject.h"
#include "claPropertySections.h"

namespace {
using RowKind = claPropertyRow::Kind;
}  // namespace

// Adds two sections, one for the path and one for its links. Rows are bound by key to the item's
// own settings, so a key here must match the one that drawing and export read.
void claItemPath::Event_BuildPropertiesSelected(claPropertySections* properties) {
  if (!properties) return;
  claDynamicVariables* d = &Dyn();
  claProject* project = Base();
  // Returns a reference to the appended row for further setup. Each row is completed before the
  // next is appended, so no reference is used after the list may have grown.
  auto row = [d](claPropertyRows& rows, RowKind kind, const char* captionKey, const char* key) -> claPropertyRow& {
    return rows.Append(claPropertyRow::Bound(kind, d, QString::fromLatin1(captionKey), QString::fromLatin1(key)));
  };
  const bool trail = d->GetInt(u"Type") == Trail;
  claPropertyRows path;
  // The kind and the marker decide which rows exist: choosing one rebuilds the panel.
  claPropertyRow& type = row(path, RowKind::PopupRebuild, "PathPropertyType", "Type");
  type.project = project;
  type.entries.push_back(claPropertyPopupEntry::Choice(qint64(Trail), QStringLiteral("PathPropertyTypePath")));
  type.entries.push_back(claPropertyPopupEntry::Choice(qint64(Sitemap), QStringLiteral("PathPropertyTypeSitemap")));
  claPropertyRow& folder = row(path, RowKind::Popup, "PathPropertyBaseFolder", "BaseFolder");
  // Without a project the popup stays empty. The loop starts at index 1, as the drawing's page
  // loops do.
  if (project) {
    for (size_t i = 1; i < project->Page.size(); ++i) {
      const claDynamicVariables& p = project->Page[i]->Dyn();
      // Only pages that have sub-pages or are marked as a directory are offered as the base
      // folder.
      if (!p.GetBool(u"HasSubPages") && !p.GetBool(u"Directory")) continue;
      claPropertyPopupEntry entry;
      // The page's id is stored rather than its list position, since the sitemap looks its base
      // folder up by id; reordering pages therefore keeps the choice.
      entry.value = p.GetInt(u"Id");
      entry.caption = project->GetListPageName(p.GetInt(u"Id"));
      folder.entries.push_back(entry);
    }
  }
  // Only the sitemap has columns, so these rows are left out for a trail.
  if (!trail) {
    row(path, RowKind::Checkbox, "PathPropertyShowBaseFolderAsEntry", "ShowBaseFolderEntry");
    claPropertyRow& width = row(path, RowKind::Text, "PathPropertyEntryWidth", "EntryWidth");
    width.textType = claPropertyRow::TypeInteger;
    // Columns advance sideways by the entry width; zero would put them all on the same spot.
    width.minimum = 1;
    claPropertyRow& gap = row(path, RowKind::Text, "PathPropertyMarginHorizontal", "MarginHorizontal");
    gap.textType = claPropertyRow::TypeInteger;
    gap.minimum = 0;
  }
  path.AppendPart(mFont.get(), false);
  if (trail) {
    row(path, RowKind::Text, "PathPropertyDelemiter", "Delemiter");
  } else {
    // The list style rebuilds the panel because the picture row below exists for ListPicture
    // alone.
    claPropertyRow& list = row(path, RowKind::PopupRebuild, "PathPropertyListStyle", "ListType");
    list.project = project;
    // The stored values are the same constants that the marker switches in drawing and export
    // compare with.
    for (const auto& [value, captionKey] :
         {std::pair{ListNone, "PathPropertyListStyleListNone"}, std::pair{ListNumbers, "PathPropertyListStyleListNumbers"},
          std::pair{ListPoints, "PathPropertyListStyleListPoints"}, std::pair{ListCircle, "PathPropertyListStyleListCircle"},
          std::pair{ListSquare, "PathPropertyListStyleListSquare"}, std::pair{ListPicture, "PathPropertyListStyleListBullet"}})
      list.entries.push_back(claPropertyPopupEntry::Choice(qint64(value), QString::fromLatin1(captionKey)));
    claPropertyRow& padding = row(path, RowKind::Text, "PathPropertyListPadding", "ListPadding");
    padding.textType = claPropertyRow::TypeInteger;
    padding.minimum = 0;
    if (d->GetInt(u"ListType") == ListPicture) {
      claPropertyRow& picture = row(path, RowKind::File, "TextPropertyBulletPicture", "ListPictureId");
      picture.checkboxKey = QStringLiteral("ListHasPicture");
      // Without a project there is no media store to choose from, so the row gets null.
      picture.media = project ? &project->Media() : nullptr;
      picture.fileTypes = QStringLiteral("JPG Image;PNG Image;GIF Image");
      picture.nonRetina = true;
    }
  }
  *properties->AddSection(Multilingual::GetString(QStringLiteral("PathPropertyPath"))) = std::move(path);

  // Both kinds get this section, since trail and sitemap entries alike lay the item's link font
  // over the project's link template.
  claPropertyRows links;
  links.AppendPart(mLinkFont.get(), false);
  links.AppendPart(mEffects.get(), false);
  *properties->AddSection(Multilingual::GetString(QStringLiteral("PathPropertyLinkStyle"))) = std::move(links);
}
