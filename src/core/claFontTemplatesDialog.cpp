/*
 * Applies each action on the template list to the registry at once and mirrors it in the rows,
 * whose tags are the template ids. Select derives the button states from the chosen row, and
 * Duplicate, Remove and Edit act on that selection. Changed is only ever raised here, so the
 * caller can test it once after the dialog has closed.
 */
#include "claFontTemplatesDialog.h"

#include "claHost.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claUserInterface.h"

claFontTemplatesDialog::claFontTemplatesDialog(claFontTemplates* registry) : FontTemplates(registry) {
  if (!registry) throw claNilObjectException(QStringLiteral("The template dialog needs a registry."));
}

bool claFontTemplatesDialog::CellEditable(int row) const {
  return row >= 0 && row < lstFont.size() && lstFont[row].tag > 0;
}

void claFontTemplatesDialog::Select(int row) {
  Selected = row >= 0 && row < lstFont.size() ? row : -1;
  const bool any = Selected >= 0;
  canEditEnabled = any;
  canDuplicateEnabled = any;
  canRemoveEnabled = any && lstFont[Selected].tag > 0;
}

void claFontTemplatesDialog::ClickName(int row) {
  if (row >= 0 && row < lstFont.size()) StoredName = lstFont[row].text;
}

bool claFontTemplatesDialog::FinishRename(int row, const QString& text) {
  if (!CellEditable(row)) return false;
  const qint64 id = lstFont[row].tag;
  // The check skips the template's own id, so confirming an unchanged name passes and leaves
  // Changed as it was.
  if (FontTemplates->IsNameValid(text, id)) {
    if (lstFont[row].text != text) Changed = true;
    lstFont[row].text = text;
    FontTemplates->SetFontName(id, text);
    return true;
  }
  Host().Beep();
  // Relies on ClickName having stored this cell's text before the edit began.
  lstFont[row].text = StoredName;
  return false;
}

void claFontTemplatesDialog::AppendRow(qint64 id, const QString& name) {
  Changed = true;
  lstFont << Row{name, id, false};
  Select(int(lstFont.size()) - 1);
}

void claFontTemplatesDialog::Add() {
  const QString name = FontTemplates->GetDefaultTemplateName();
  auto [style, store] = FontTemplates->NewTemplateStyle();
  AppendRow(FontTemplates->AddFont(std::move(style), std::move(store), name), name);
}

void claFontTemplatesDialog::Duplicate() {
  if (Selected < 0) return;
  const claFont* source = FontTemplates->GetFont(lstFont[Selected].tag);
  if (!source) return;
  const QString name = FontTemplates->GetDefaultTemplateName();
  auto [style, store] = FontTemplates->NewTemplateStyle();
  // AddFont takes over the store, but the object itself does not move, so this pointer still
  // serves for copying the values afterwards.
  claDynamicVariables* target = store.get();
  const qint64 id = FontTemplates->AddFont(std::move(style), std::move(store), name);
  source->Dyn()->CopyValuesToDyn(target);
  AppendRow(id, name);
}

void claFontTemplatesDialog::Remove() {
  if (!canRemoveEnabled || Selected < 0) return;
  const int removed = Selected;
  FontTemplates->RemoveFont(lstFont[removed].tag);
  Changed = true;
  // Moves the selection to the row above, whose index the removal does not shift: removing row 12
  // selects row 11.
  Select(removed - 1);
  lstFont.removeAt(removed);
}

void claFontTemplatesDialog::Edit() {
  if (Selected < 0) return;
  const qint64 id = lstFont[Selected].tag;
  if (claFont* style = FontTemplates->GetFont(id)) {
    // The templates keep no journal: what marks the project changed is the template's store.
    const QByteArray before = style->Dyn()->Serialize(false);
    // Confirming the dialog without altering a stored value does not count as a change.
    if (style->ShowFontEditor(nullptr, id) && style->Dyn()->Serialize(false) != before) Changed = true;
  }
}

void claFontTemplatesDialog::DoubleClick() {
  if (canEditEnabled) Edit();
}
