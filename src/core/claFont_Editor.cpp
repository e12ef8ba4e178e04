// The binding of one text style to the text style dialog.
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFontDialog.h"
#include "claFontUi.h"
#include "claProject.h"
#include "claUndoManager.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
// Carriage return, placed between the font families in the stored string.
constexpr QChar kSeparator(13);

// A text the dialog takes as a number, cut to its integer part and kept within [low, high];
// nothing when it is no number ("", "12px", "abc").
std::optional<qint64> NumberOf(const QString& text, qint64 low, qint64 high) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  // trunc cuts toward zero before the limits apply: "12.7" gives 12 and "-3.9" gives -3.
  return qint64(std::clamp(std::trunc(v), double(low), double(high)));
}
}  // namespace

// Fills a local dialog in layers: with a templateId first the presets, then the font's own values
// for the groups that are switched on, so a switched-off group keeps showing what was there
// before. WriteBack stores the result only after an OK. Needs a non-null Dyn().
bool claFont::ShowFontEditor(QHash<QString, bool>* changes, qint64 templateId) {
  claFontUi& ui = claFontUi::Current();
  claDynamicVariables& d = *Dyn();
  claFontDialog dialog;
  if (Base()) dialog.EmbeddedFonts = &Base()->EmbeddedFonts();

  if (templateId != 0) {
    using G = claFontDialog::Group;
    for (G group : {G::Alignment, G::Color, G::Font, G::LineSpace, G::Size, G::Style})
      dialog.GroupCheckBox(group).enabled = true;
    dialog.SetSefaultFontValues(d.GetInt(KeyOf(kTemplateFont)), Base());
    // A negative templateId gets the check boxes and presets above but no template row, and so
    // does a font with a ParentFont.
    if (templateId >= 1 && !ParentFont) {
      dialog.Height += claFontDialog::kTemplateRowHeight;
      dialog.GroupBoxOffset += claFontDialog::kTemplateRowHeight;
      dialog.staFontTemplateVisible = true;
      dialog.popFontTemplateVisible = true;
      dialog.FillTemplatePopup(templateId, Base());
      dialog.popFontTemplateIndex = 0;
      // Index 0 stays selected when no entry carries the stored template; separators are passed
      // over so that their tag cannot match by chance.
      const qint64 current = d.GetInt(KeyOf(kTemplateFont));
      for (int i = 0; i < dialog.popFontTemplate.size(); ++i)
        if (!dialog.popFontTemplate[i].separator && dialog.popFontTemplate[i].tag == current)
          dialog.popFontTemplateIndex = i;
    }
  }

  using G = claFontDialog::Group;
  dialog.SetGroupChecked(G::Font, d.GetBool(KeyOf(kFontEnabled)));
  if (dialog.cheFont.value) {
    // Splitting an empty string still gives one empty piece, so takeFirst always has something to
    // take. "Arial\rHelvetica" gives Arial as the main family and Helvetica as the alternative.
    QStringList families = d.GetString(KeyOf(kFont)).split(kSeparator);
    dialog.comFont = families.takeFirst();
    dialog.AlternativeFont = families;
  }
  dialog.SetGroupChecked(G::Size, d.GetBool(KeyOf(kSizeEnabled)));
  if (dialog.cheSize.value && d.GetInt(KeyOf(kSize)) >= 0) dialog.comSize = QString::number(d.GetInt(KeyOf(kSize)));
  dialog.SetGroupChecked(G::Color, d.GetBool(KeyOf(kColorEnabled)));
  if (dialog.cheColor.value) dialog.SetColor(d.GetColor(KeyOf(kColor)), true);
  dialog.SetGroupChecked(G::Style, d.GetBool(KeyOf(kStyleEnabled)));
  if (dialog.cheStyle.value) {
    dialog.canBold = d.GetBool(KeyOf(kBold));
    dialog.canItalic = d.GetBool(KeyOf(kItalic));
    dialog.canUnderline = d.GetBool(KeyOf(kUnderline));
    dialog.canStrike = d.GetBool(KeyOf(kStrike));
  }
  if (HasParagraph()) {
    // WriteBack tests this flag too, so a font without paragraph settings gets no line space or
    // alignment keys written.
    dialog.groParagraphVisible = true;
    dialog.Height += claFontDialog::kParagraphHeight;
    if (HasTextAlignJustified()) dialog.canAlignment3Visible = true;
    dialog.SetGroupChecked(G::Alignment, d.GetBool(KeyOf(kAlignmentEnabled)));
    // Values without a button (above 3) show the preset.
    const qint64 alignment = d.GetInt(KeyOf(kAlignment));
    if (dialog.cheAlignment.value && alignment >= 0 && alignment <= 3) dialog.PressAlignment(int(alignment));
    dialog.SetGroupChecked(G::LineSpace, d.GetBool(KeyOf(kLineSpaceEnabled)));
    if (dialog.cheLineSpace.value && d.GetInt(KeyOf(kLineSpace)) >= 0)
      dialog.comLineSpace = QString::number(d.GetInt(KeyOf(kLineSpace)));
  }

  // Attached only now, so what the filling changed is not taken for the user's doing.
  dialog.FontChanged = changes;
  const bool confirmed = ui.RunFontDialog(dialog);
  if (confirmed) WriteBack(dialog);
  if (ClearBufferAfterEdit && Base()) ui.ClearEditorBuffer(*Base());
  return confirmed;
}

// Gathers what the dialog shows into a list, strikes the entries the store already holds, and only
// then opens an undo step and writes the rest. The list is complete before the first write, so one
// step covers all of it.
void claFont::WriteBack(claFontDialog& dialog) {
  claDynamicVariables& d = *Dyn();
  std::vector<std::pair<QString, claValue>> shown;
  const auto add = [&shown, this](QStringView key, claValue value) { shown.emplace_back(KeyOf(key), std::move(value)); };
  if (dialog.popFontTemplateVisible) add(kTemplateFont, dialog.SelectedTemplate());
  add(kFontEnabled, dialog.cheFont.value);
  if (!dialog.comFont.isEmpty()) {
    QString font = dialog.comFont;
    for (const QString& alternative : dialog.AlternativeFont) font += kSeparator + alternative;
    add(kFont, font);
  }
  add(kSizeEnabled, dialog.cheSize.value);
  // Text that is no number is dropped and the stored size stays, while the switch above is still
  // written.
  if (const auto size = NumberOf(dialog.comSize, kMinSize, kMaxSize)) add(kSize, *size);
  add(kStyleEnabled, dialog.cheStyle.value);
  // The values go in whether or not their group is ticked, since the switch is stored under a key
  // of its own.
  add(kBold, dialog.canBold);
  add(kItalic, dialog.canItalic);
  add(kUnderline, dialog.canUnderline);
  add(kStrike, dialog.canStrike);
  add(kColorEnabled, dialog.cheColor.value);
  add(kColor, dialog.canColor);
  if (dialog.groParagraphVisible) {
    add(kLineSpaceEnabled, dialog.cheLineSpace.value);
    if (const auto space = NumberOf(dialog.comLineSpace, -kMaxLineSpace, kMaxLineSpace)) add(kLineSpace, *space);
    add(kAlignmentEnabled, dialog.cheAlignment.value);
    // A negative answer means no button is pressed; the stored alignment then stays.
    if (const int pressed = dialog.PressedAlignment(); pressed >= 0) add(kAlignment, qint64(pressed));
  }
  // A value the store holds already, read as the dialog read it, is not written: an OK without a
  // change opens no step, leaves the document unmodified and keeps the redo tail. An absent key
  // is written, since absent may mean "as the template says".
  const auto holds = [&d](const QString& key, const claValue& v) {
    if (!d.HasKey(key)) return false;
    const claValue held = d.Value(key);
    if (held == v) return true;
    // Compared in the type of the new value, so a stored value of another type counts as equal
    // when it converts to the same one.
    if (v.IsBoolean()) return held.ToBoolean() == v.ToBoolean();
    if (v.IsColor()) return held.ToColor() == v.ToColor();
    if (v.IsInteger()) return held.ToInt64() == v.ToInt64();
    return held.ToString() == v.ToString();
  };
  std::erase_if(shown, [&holds](const std::pair<QString, claValue>& entry) { return holds(entry.first, entry.second); });
  if (shown.empty()) return;
  // A record without a project, or a project without a journal, is written all the same, just
  // without an undo step.
  if (claProject* project = claProject::Of(d)) {
    if (claUndoManager* journal = project->UndoManager())
      journal->StopStep(Multilingual::GetString(QStringLiteral("UndoModification")));
  }
  for (const auto& [key, value] : shown) d.SetValue(key, value);
}
