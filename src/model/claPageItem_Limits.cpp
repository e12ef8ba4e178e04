#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claPropertiesEdit.h"

#include <cmath>

// The frame ("Width", "Height", borders and paddings included) never drops below what the
// content needs. Reads go through the active responsive variant set, and so do the corrections:
// a variant's size is corrected in that variant, never by overwriting the base layout. A
// correction is no undo step, but the document is marked as changed, so a corrected file is not
// closed without the question to save it. With a locked aspect ratio the other dimension follows,
// except from a dimension of 0, whose ratio has no value: the other one then keeps its size and
// its own step enforces its own minimum.
void claPageItem::CallCalculateMinMax() {
  Event_CalculateMinMax();
  claDynamicVariables& d = *mDyn;
  const bool keep = d.GetBool(u"KeepAspectRatio");
  bool changed = false;

  const qint64 w = d.GetInt(u"Width");
  const qint64 rw = d.GetInt(u"BorderLeftWidth") + MinWidth + d.GetInt(u"PaddingLeft") + d.GetInt(u"PaddingRight") +
                    d.GetInt(u"BorderRightWidth");
  if (w < rw) {
    d.ValueXXX(u"Width", rw);
    if (keep && w != 0) d.ValueXXX(u"Height", qint64(std::llround(double(rw) / double(w) * double(d.GetInt(u"Height")))));
    changed = true;
  }

  const qint64 h = d.GetInt(u"Height");
  const qint64 rh = d.GetInt(u"BorderTopWidth") + MinHeight + d.GetInt(u"PaddingTop") + d.GetInt(u"PaddingBottom") +
                    d.GetInt(u"BorderBottomWidth");
  if (h < rh) {
    d.ValueXXX(u"Height", rh);
    if (keep && h != 0) d.ValueXXX(u"Width", qint64(std::llround(double(rh) / double(h) * double(d.GetInt(u"Width")))));
    changed = true;
  }

  if (!changed || !mBase || !mBase->Editor) return;
  claEditor* editor = mBase->Editor;
  if (editor->Properties()) editor->Properties()->Refresh(false);
  editor->CallSetSaveChanges();
}
