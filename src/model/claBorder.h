#pragma once

#include <array>

#include "claColor.h"
#include "claItemPart.h"
#include "claPropertyRows.h"

#include <QString>

class claCssBlock;
class claGraphics;

// A solid border with its own width and colour on each side, kept in the owner's store under the
// part's prefix.
class claBorder : public claItemPart, public claPropertyRowSource {
 public:
  // The widths are the defaults of the four sides; changeSize as for claPadding (left and right
  // move "Width", top and bottom "Height").
  // The border's keys under `prefix` with their defaults, for the owner's kind table.
  static void Declare(claPropertyTable& t, const QString& prefix, qint64 leftWidth, qint64 rightWidth,
                      qint64 topWidth, qint64 bottomWidth);
  claBorder(claDynamicVariables* store, const QString& prefix, claProject* project, qint64 leftWidth,
            qint64 rightWidth, qint64 topWidth, qint64 bottomWidth, bool changeSize);

  bool ChangeSize() const { return mChangeSize; }

  // Draws the four sides inside the box (page units) as quadrilaterals meeting on the diagonals,
  // right, left, top, bottom; a side narrower than 1 is not drawn.
  void Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height);

  // The widths of the four sides as stored.
  struct Widths {
    qint64 left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const Widths&) const = default;
  };
  Widths SideWidths() const;
  // The colours of the four sides as stored.
  struct Colours {
    claColor left, right, top, bottom;
    bool operator==(const Colours&) const = default;
  };
  Colours SideColours() const;
  // Both, in one read of the store.
  void SideWidthsAndColours(Widths& widths, Colours& colours) const;

  // "border-width", "border-style:solid" and "border-color", each a line; widths and colours
  // each in the shortest of the one-, two- and four-value forms.
  QString Export() const;
  // The same declarations appended to `css`.
  void AppendExport(QString& css) const { AppendExport(css, SideWidths()); }
  // The same with the widths read before (SideWidths), for an owner that needs them itself as well.
  void AppendExport(QString& css, const Widths& widths) const;
  // The same declarations into a block being gathered.
  void AppendExport(claCssBlock& css, const Widths& widths) const { AppendExport(css, widths, SideColours()); }
  // The declarations of widths and colours read before.
  static void AppendExport(claCssBlock& css, const Widths& widths, const Colours& colours);

  void BuildPropertyRows(claPropertyRows& rows, bool flag) override;

 protected:
  void Event_BuildProperties(claPropertyRows* rows, bool flag) override;

 private:
  bool mChangeSize;
};
