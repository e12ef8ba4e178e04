#pragma once

#include "claPageItem.h"

#include <QStringList>
#include <memory>

class claButton;
class claLink;

// A push button with a caption, a link by default. Its look is the button style part's, kept in
// the item's store under the prefix "Button"; the item adds the caption, the link switch and the
// link value. The link object is a working copy of "Link", filled before each use.
class claItemButton : public claPageItem {
 public:
  ~claItemButton() override;

  claButton& Button() const { return *mButton; }
  claLink& Link() const { return *mLink; }

  // The caption as the editor shows it: its text without the markup, references resolved.
  static QString CaptionText(const QString& caption);
  // The caption's lines as the editor draws them and the page lays them out in the box.
  QStringList CaptionLines() const;

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_CalculateMinMax() override;
  void Event_Loaded() override;
  void Event_SetBase(claProject* project) override;
  void Event_UseMedia(claUsedMedia* used) override;

 private:
  friend class claPageItem;
  claItemButton();

  std::unique_ptr<claLink> mLink;
  std::unique_ptr<claButton> mButton;
};
