#pragma once

#include <QString>
#include <any>
#include <memory>

class claMedia;

// The program's own clipboard for live objects of a project (page items, an area, a gallery picture,
// a form element). It holds one value at a time under a type name; the system clipboard never
// carries these objects. Its media library keeps the files the held objects use, so a paste works
// in another project and after the originals are gone.
class claClipboard {
 public:
  claClipboard();
  ~claClipboard();
  claClipboard(const claClipboard&) = delete;
  claClipboard& operator=(const claClipboard&) = delete;

  claMedia& Media() const { return *mMedia; }

  void Clear();
  void SetItem(std::any value, const QString& type);
  // Holds `value` with the media library made for it, so the library keeps only what it uses.
  void SetItem(std::any value, const QString& type, std::shared_ptr<claMedia> media);
  // The held value; an empty std::any when the clipboard is empty. Ask Contains first.
  const std::any& GetItem() const { return mItem; }
  // Whether the held type name equals `type`, ignoring letter case.
  bool Contains(const QString& type) const;

  static constexpr const char* kPageItem = "PageItem";
  static constexpr const char* kPageArea = "PageArea";
  static constexpr const char* kGalleryPicture = "GalleryPicture";
  static constexpr const char* kFormElement = "FormElement";

 private:
  std::shared_ptr<claMedia> mMedia;
  QString mType;
  std::any mItem;
};
