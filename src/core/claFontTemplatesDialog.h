#pragma once

#include <QList>
#include <QString>

class claFontTemplates;

// The font template dialog without its widgets: the list of templates, the button states and the
// handlers. Every action changes the registry the moment it runs; there is no cancel.
class claFontTemplatesDialog {
 public:
  struct Row {
    QString text;
    qint64 tag = 0;       // the template id
    bool italic = false;  // built-in templates: italic and not editable
  };

  explicit claFontTemplatesDialog(claFontTemplates* registry);

  claFontTemplates* FontTemplates = nullptr;  // not owned
  QList<Row> lstFont;
  int Selected = -1;
  // Whether an action changed the registry (a template added, duplicated, renamed, removed or its
  // style confirmed); the caller marks the project modified then.
  bool Changed = false;
  QString StoredName;

  bool canAddEnabled = true;
  bool canRemoveEnabled = false;
  bool canDuplicateEnabled = false;
  bool canEditEnabled = false;

  // A name cell may be edited in place only for a user template.
  bool CellEditable(int row) const;

  // --- Handlers.
  void Select(int row);                             // -1 clears the selection
  void ClickName(int row);                          // remembers the cell's text
  bool FinishRename(int row, const QString& text);  // false: rejected, the old name is back
  void Add();
  void Duplicate();
  void Remove();
  void Edit();
  void DoubleClick();  // the edit action, only while it is available

 private:
  void AppendRow(qint64 id, const QString& name);
};
