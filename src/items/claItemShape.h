#pragma once

#include "claColor.h"
#include "claPageItem.h"
#include "claValue.h"

#include <memory>

class claShapeTemplates;

// A plain figure: a rectangle, rounded rectangle, oval or horizontal line, or a shape template
// recoloured to the item's colours. "Shape" holds the kind as a number (0 to 3) or the file name
// of a template as text; any other number shows nothing.
//
// In the editor and on the page alike the border is a band inside the content box: the figure is
// exactly the item's content size.
class claItemShape : public claPageItem {
 public:
  enum Kind : qint64 { Rectangle = 0, RoundedRectangle = 1, Oval = 2, Line = 3 };

  // The 13 fill colours a new shape draws from.
  static const claColor kRandomColors[13];

  // The template catalogue the item offers and draws from (shared by all shapes of a run).
  const claShapeTemplates& Templates() const;

  // The text of the template `fileName`, or the stand-in drawing when there is none.
  virtual QString GetShapeSvg(const QString& fileName) const;
  virtual QString ModifyShapeSvg(const QString& svg, qint64 width, qint64 height, bool hasFill, claColor fillColor,
                                 qint64 borderWidth, claColor borderColor) const;

  // Whether "Shape" names a template (a text that reads as no number) and, if not, the kind.
  static bool IsTemplate(const claValue& shape);

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_ConstructBefore() override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_CalculateMinMax() override;
  void Event_Loaded() override;

 private:
  friend class claPageItem;
  claItemShape() = default;
  // Files of format 6 and older kept the line's thickness in "LineSize" and its colour in
  // "FillColor".
  void UpgradeFormat6();

  std::shared_ptr<const claShapeTemplates> mTemplates;
  bool mDrawsFill = false;  // while constructed: a fill colour of its own is drawn
};
