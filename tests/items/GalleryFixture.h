#pragma once
// A project with one page, one area and gallery items on it, and pictures made in memory, for the
// gallery's tests (model, editing, export) and its browser test.

#include "PictureFixture.h"
#include "claItemGallery.h"

namespace gallery_fixture {
using picture_fixture::Encode;
using picture_fixture::Quarters;

struct GalleryProject : picture_fixture::PictureProject {
  // A gallery at (left, top) of width x height whose list holds `pictures`.
  claItemGallery* AddGallery(const std::vector<qint64>& pictures, qint64 left = 0, qint64 top = 0, qint64 width = 400,
                             qint64 height = 300) {
    auto item = claItemFactory::Create(QStringLiteral("Gallery"), &project, nullptr);
    auto* gallery = dynamic_cast<claItemGallery*>(item.get());
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"Id", project.GetId());
    d.Assign(u"Left", left);
    d.Assign(u"Top", top);
    d.Assign(u"Width", width);
    d.Assign(u"Height", height);
    if (gallery) {
      for (qint64 id : pictures) gallery->SourceId.push_back(id);
      gallery->SaveContent();
    }
    area->Space[0]->Item.push_back(std::move(item));
    return gallery;
  }
  // A JPEG of quarters of the given size.
  qint64 Photo(int width, int height, const QString& name, const QString& comment = QString()) {
    return AddMedia(Encode(Quarters(width, height), "jpeg"), name, comment);
  }
};

inline std::vector<qint64> List(const claItemGallery& g) {
  return std::vector<qint64>(g.SourceId.begin() + 1, g.SourceId.end());
}
}  // namespace gallery_fixture
