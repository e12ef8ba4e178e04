#pragma once

#include "claItemPart.h"
#include "claPropertyRows.h"

#include <QString>

class claCssBlock;

// Four paddings of the owner, in whole pixels, kept in the owner's store under the part's prefix.
class claPadding : public claItemPart, public claPropertyRowSource {
 public:
  // changeSize: editing a padding also moves the owner's unprefixed "Width" or "Height" by the
  // same amount (page items, whose content keeps its size).
  // The padding's keys under `prefix` with their defaults, for the owner's kind table.
  static void Declare(claPropertyTable& t, const QString& prefix);
  claPadding(claDynamicVariables* store, const QString& prefix, claProject* project, bool changeSize);

  bool ChangeSize() const { return mChangeSize; }

  // The four paddings as stored.
  struct Sides {
    qint64 top = 0, right = 0, bottom = 0, left = 0;
    bool operator==(const Sides&) const = default;
  };
  Sides Values() const;

  // "padding:" top right bottom left, each with "px", as one declaration and a line end.
  QString Export() const;
  // The same declaration appended to `css`.
  void AppendExport(QString& css) const { AppendExport(css, Values()); }
  // The declaration of paddings read before (Values), for an owner that needs them itself as well.
  static void AppendExport(QString& css, const Sides& values);
  // The same declaration into a block being gathered.
  static void AppendExport(claCssBlock& css, const Sides& values);

  void BuildPropertyRows(claPropertyRows& rows, bool flag) override;

 protected:
  void Event_BuildProperties(claPropertyRows* rows, bool flag) override;

 private:
  bool mChangeSize;
};

// A length that goes into CSS: a negative one is not valid there, and a browser would drop the
// whole declaration, so it is written as 0.
inline qint64 CssLength(qint64 pixels) { return pixels < 0 ? 0 : pixels; }
