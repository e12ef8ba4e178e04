/*
 * Holds the state of the style dialog as plain fields and changes it the way a user's actions
 * would, with no drawing or event code here. The User methods and SetGroupChecked store a value
 * and record its group through Changed, while SetColor, PressAlignment and SetSefaultFontValues
 * fill fields without recording anything. Code that loads values therefore has to use the second
 * kind, or loading would count as an edit. Template handling walks the "TemplateFont" links
 * between styles, and both walks remember the ids they have met so that a circular link cannot
 * hang them.
 */
#include "claFontDialog.h"

#include "ColorLibrary.h"
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claProject.h"

#include <algorithm>
#include <unordered_set>

namespace {
constexpr QChar kSeparator(13);

// The enumerator's value is the group's slot in mGroupEnabled.
int IndexOf(claFontDialog::Group group) { return static_cast<int>(group); }

// Whether the chain of "TemplateFont" bases of template `id` passes through `through`. A chain
// that comes back on itself ends there.
bool BasedOn(const claFontTemplates& templates, qint64 id, qint64 through) {
  std::unordered_set<qint64> seen{id};
  const claFont* style = templates.GetFont(id);
  while (style) {
    // The comparison with `through` comes before the test for the master, so asking about the
    // master itself answers true for a template based directly on it. With links 5 to 3 to 5 and a
    // question about 2, base 3 is added to `seen`, then base 5 is found there and the answer is
    // false.
    const qint64 base = style->Dyn()->GetInt(style->KeyOf(claFont::kTemplateFont));
    if (base == through) return true;
    if (base == claFontTemplates::kMaster || !seen.insert(base).second) return false;
    style = templates.GetFont(base);
  }
  return false;
}
}  // namespace

// The order matters: Alternatives::generic and the `generic` argument of JoinAlternatives are
// indexes into this list.
const QStringList& claFontDialog::GenericFamilies() {
  static const QStringList families{QStringLiteral("serif"), QStringLiteral("sans-serif"), QStringLiteral("cursive"),
                                    QStringLiteral("fantasy"), QStringLiteral("monospace")};
  return families;
}

// Only the last entry can be the generic family, in any letter case. {"Arial", "Serif"} gives rows
// {"Arial"} and generic 0, while {"serif", "Arial"} keeps both as rows and leaves generic at its
// initial value.
claFontDialog::Alternatives claFontDialog::SplitAlternatives(const QStringList& list) {
  Alternatives out;
  out.rows = list;
  if (list.isEmpty()) return out;
  for (int i = 0; i < GenericFamilies().size(); ++i)
    if (list.last().compare(GenericFamilies()[i], Qt::CaseInsensitive) == 0) {
      out.rows.removeLast();
      out.generic = i;
      return out;
    }
  return out;
}

// The reverse of SplitAlternatives. The result always ends in a generic family, so it is never
// empty: rows {" Arial ", ""} with generic 7 give {"Arial", "monospace"}, the index being clamped
// to 4.
QStringList claFontDialog::JoinAlternatives(const QStringList& rows, int generic) {
  QStringList out;
  for (const QString& row : rows)
    // An empty family would reach the CSS as ''; a carriage return separates the stored families.
    if (const QString family = QString(row).remove(QChar(13)).trimmed(); !family.isEmpty()) out << family;
  out << GenericFamilies().value(std::clamp(generic, 0, int(GenericFamilies().size()) - 1));
  return out;
}

const QStringList& claFontDialog::SizeChoices() {
  static const QStringList choices{"9", "10", "12", "14", "18", "24", "36", "48", "72"};
  return choices;
}

const QStringList& claFontDialog::LineSpaceChoices() {
  static const QStringList choices{"0", "2", "4", "6", "8", "10", "12", "14", "16", "18", "20"};
  return choices;
}

claFontDialog::claFontDialog() = default;

// Does nothing when no record is attached. Keys are only added, so a group stays marked even if
// the user puts the old value back.
void claFontDialog::Changed(const QString& key) {
  if (FontChanged) FontChanged->insert(key, true);
}

QString claFontDialog::GroupKey(Group group) {
  switch (group) {
    case Group::Font: return QStringLiteral("Font");
    case Group::Size: return QStringLiteral("Size");
    case Group::Color: return QStringLiteral("Color");
    case Group::Style: return QStringLiteral("Style");
    case Group::Alignment: return QStringLiteral("Alignment");
    case Group::LineSpace: return QStringLiteral("LineSpace");
  }
  return QString();
}

// The final return serves a value outside the enumeration, since a reference has to name some
// check box.
claFontDialog::CheckBox& claFontDialog::GroupCheckBox(Group group) {
  switch (group) {
    case Group::Font: return cheFont;
    case Group::Size: return cheSize;
    case Group::Color: return cheColor;
    case Group::Style: return cheStyle;
    case Group::Alignment: return cheAlignment;
    case Group::LineSpace: return cheLineSpace;
  }
  return cheFont;
}

// Keeps the check box and the enabled state of the group's controls in step; writing only one of
// them would let the two disagree.
void claFontDialog::SetGroupChecked(Group group, bool value) {
  GroupCheckBox(group).value = value;
  mGroupEnabled[IndexOf(group)] = value;
  Changed(GroupKey(group));
}

bool claFontDialog::GroupControlsEnabled(Group group) const { return mGroupEnabled[IndexOf(group)]; }

void claFontDialog::UserSetFont(const QString& text) {
  comFont = text;
  Changed(QStringLiteral("Font"));
}

void claFontDialog::UserSetAlternativeFonts(const QStringList& families) {
  AlternativeFont = families;
  Changed(QStringLiteral("Font"));
}

void claFontDialog::UserSetSize(const QString& text) {
  comSize = text;
  Changed(QStringLiteral("Size"));
}

void claFontDialog::UserSetColor(claColor color) {
  SetColor(color, true);
  Changed(QStringLiteral("Color"));
}

// Keeps the code exactly as typed and updates only the swatch colour. Going through SetColor with
// updateField set would rewrite the text while the user is entering it.
void claFontDialog::UserSetColorCode(const QString& code) {
  txtColor = code;
  canColor = ColorLibrary::GetColorOfCode(code);
  Changed(QStringLiteral("Color"));
}

void claFontDialog::UserSetStyle(bool bold, bool italic, bool underline, bool strike) {
  canBold = bold;
  canItalic = italic;
  canUnderline = underline;
  canStrike = strike;
  Changed(QStringLiteral("Style"));
}

void claFontDialog::UserPressAlignment(int index) {
  PressAlignment(index);
  Changed(QStringLiteral("Alignment"));
}

void claFontDialog::UserSetLineSpace(const QString& text) {
  comLineSpace = text;
  Changed(QStringLiteral("LineSpace"));
}

// A separator or a row outside the list leaves both the selection and the record unchanged.
void claFontDialog::UserSelectTemplate(int row) {
  if (row < 0 || row >= popFontTemplate.size() || popFontTemplate[row].separator) return;
  popFontTemplateIndex = row;
  Changed(QStringLiteral("TemplateFont"));
}

// At most one button is down afterwards. An index outside 0 to 3 releases all four, and
// PressedAlignment then answers -1.
void claFontDialog::PressAlignment(int index) {
  for (int i = 0; i < 4; ++i) canAlignment[i] = i == index;
}

int claFontDialog::PressedAlignment() const {
  for (int i = 0; i < 4; ++i)
    if (canAlignment[i]) return i;
  return -1;
}

void claFontDialog::SetColor(claColor color, bool updateField) {
  if (updateField) txtColor = ColorLibrary::GetCodeOfColor(color, false);
  canColor = color;
}

// Fills the fields from a template and its bases, nearest first. If template 5 enables only size
// and its base 3 enables size and colour, the size comes from 5, the colour from 3 and the
// remaining groups from the master. A group that no visited template enables keeps the field
// values it had.
void claFontDialog::SetSefaultFontValues(qint64 templateId, claProject* project) {
  if (!project) return;
  const claFontTemplates& templates = project->FontTemplates();
  std::unordered_set<qint64> visited;
  // Each group shows the nearest template of the chain that sets it: a farther one, the master
  // included, never overrides what a nearer one gave.
  bool font = false, color = false, size = false, style = false, lineSpace = false, alignment = false;
  qint64 id = templateId;
  while (true) {
    const claFont* shown = templates.GetFont(id);
    // A removed template reads as the master.
    if (!shown && id != claFontTemplates::kMaster && !visited.count(claFontTemplates::kMaster)) {
      id = claFontTemplates::kMaster;
      shown = templates.GetFont(id);
    }
    if (!shown) break;
    visited.insert(id);
    const claDynamicVariables& d = *shown->Dyn();
    // Reads what this template itself stores. GetAttribute would already follow the chain and hide
    // which template set the value.
    auto own = [&](const char16_t* key) { return d.Value(shown->KeyOf(key)); };
    // Claims a group for the current template: true only the first time an enabled flag is met, so
    // later templates skip that group.
    const auto takes = [&](bool& filled, const char16_t* flag) {
      if (filled || !own(flag).ToBoolean()) return false;
      filled = true;
      return true;
    };
    if (takes(font, claFont::kFontEnabled)) {
      QStringList families = own(claFont::kFont).ToString().split(kSeparator);
      // split keeps empty parts, so even an empty stored value yields one entry and takeFirst has
      // something to take.
      comFont = families.takeFirst();
      AlternativeFont = families;
    }
    if (takes(color, claFont::kColorEnabled)) SetColor(own(claFont::kColor).ToColor(), true);
    if (takes(size, claFont::kSizeEnabled)) comSize = QString::number(own(claFont::kSize).ToInt64());
    if (takes(style, claFont::kStyleEnabled)) {
      canBold = own(claFont::kBold).ToBoolean();
      canItalic = own(claFont::kItalic).ToBoolean();
      canUnderline = own(claFont::kUnderline).ToBoolean();
      canStrike = own(claFont::kStrike).ToBoolean();
    }
    // A template without paragraph values leaves both groups unclaimed, so a farther one can still
    // supply them.
    if (shown->HasParagraph()) {
      if (takes(lineSpace, claFont::kLineSpaceEnabled))
        comLineSpace = QString::number(own(claFont::kLineSpace).ToInt64());
      if (takes(alignment, claFont::kAlignmentEnabled)) {
        const qint64 value = own(claFont::kAlignment).ToInt64();
        // A value outside 0 to 3 leaves the buttons as they were, yet the group counts as filled
        // and no farther template changes it.
        if (value >= 0 && value <= 3) PressAlignment(int(value));
      }
    }
    if (id == claFontTemplates::kMaster) break;
    id = own(claFont::kTemplateFont).ToInt64();
    // Templates of a damaged file may name each other: go on at the master, which ends the walk.
    if (visited.count(id)) id = claFontTemplates::kMaster;
    if (visited.count(id)) break;
  }
}

void claFontDialog::FillTemplatePopup(qint64 templateId, claProject* project) {
  popFontTemplate.clear();
  popFontTemplate << PopupRow{Multilingual::GetString(QStringLiteral("FontTemplatesMasterTemplate")),
                              claFontTemplates::kMaster, false};
  popFontTemplate << PopupRow{QString(), 0, true};
  if (!project) return;
  const claFontTemplates& templates = project->FontTemplates();
  for (const qint64 id : templates.Ids()) {
    // The master already has the first row. The edited template and those built on it are left
    // out, because choosing one as its base would close a circle.
    if (id < 1 || id == templateId || BasedOn(templates, id, templateId)) continue;
    popFontTemplate << PopupRow{templates.FontName(id), id, false};
  }
}

// A missing selection or the separator counts as the master, so the answer is always usable as a
// base id.
qint64 claFontDialog::SelectedTemplate() const {
  if (popFontTemplateIndex < 0 || popFontTemplateIndex >= popFontTemplate.size()) return claFontTemplates::kMaster;
  const PopupRow& row = popFontTemplate[popFontTemplateIndex];
  return row.separator ? claFontTemplates::kMaster : row.tag;
}
