#include "claEditor.h"

#include "claProperties.h"
#include "claPropertiesEdit.h"

claEditor::claEditor(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

claEditor::~claEditor() = default;

void claEditor::UpdateSelection(bool refresh) {
  ++mUpdateSelectionCount;
  if (!mProperties) return;
  claProperties& content = mProperties->Properties();
  content.DeleteAllRows();
  FillProperties(content);
  content.OpenDefaultWhenAllClosed();
  if (refresh) mProperties->repaint();
}

void claEditor::Refresh(bool) { repaint(); }

void claEditor::FillProperties(claProperties&) {}
