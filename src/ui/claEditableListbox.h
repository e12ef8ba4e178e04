#pragma once

#include <QList>
#include <QString>
#include <QTableWidget>
#include <QVariant>
#include <vector>

class QAction;
class QMimeData;

// A table edited in place that always ends with a blank row in which a new entry is typed. Columns
// with a popup menu are edited by choosing an entry, which sets the cell's text and its cell tag;
// the other columns keep what was typed, formatted by their kind when the edit ends.
//
// Rows move by dragging within the list. A drag that holds the blank last row, or that would drop
// after it, is refused with a beep; a drop moves the selected rows, in their order, to stand
// before the row under the pointer, keeps them selected and reports the move (RowsMoved), so that
// an owner which keeps its own list follows the new order by the row tags.
//
// Row tags are kept in column 0 (Qt::UserRole), cell tags in every column (kCellTagRole); a cell
// without a tag answers an invalid QVariant.
//
// A column of the check-box kind holds a tick and no text; a click toggles it and it is never
// opened for typing. Popup cells carry an arrow at their right edge. While the user edits a cell
// opened by the list itself (double click, a key, Tab), Tab moves the editing to the next column of
// the row that is typed into, passing over check-box and popup columns.
class claEditableListbox : public QTableWidget {
  Q_OBJECT
 public:
  static constexpr int kCellTagRole = Qt::UserRole + 1;
  // Column kinds: text kept as typed, a whole number, a number with two decimals, one with one
  // decimal, text again, a check box. Any other kind shows nothing.
  enum ColumnKind : qint64 {
    KindText = 0,
    KindInteger = 1,
    KindDecimal = 2,
    KindRate = 3,
    KindText2 = 4,
    KindCheckbox = 6
  };
  struct MenuEntry {
    QVariant tag;
    QString text;
  };
  using Menu = std::vector<MenuEntry>;

  explicit claEditableListbox(QWidget* parent = nullptr);

  // One kind per column; a column without one is text.
  QList<qint64> Type;
  // One menu per column; an empty menu: the column is typed into.
  std::vector<Menu> PopupMenu;

  // Removes, from the last row to the first, every row that holds nothing of the user's (no typed
  // cell with text, no popup choice but the first entry, no tag in a typed first cell), then
  // appends the blank entry row with the first entry of each column's menu. A row with any
  // non-empty cell is kept, also when its first cell is empty.
  void Add();
  // Empties the selected rows but the last, removes every row before the last whose cells are all
  // empty and selects the row before the first selected one (or the first row).
  void Delete();
  // The text of the first entry of `menu` whose tag is `tag`; empty when none is.
  static QString GetPopupText(const QVariant& tag, const Menu& menu);
  // The tag of the first entry of `menu` whose text is `text`, compared without regard to case;
  // invalid when none is.
  static QVariant GetPopupValue(const QString& text, const Menu& menu);
  // The shown form of a typed or pasted text in a column of `kind`: numbers are read and shown
  // with the window's decimal sign (claNumberText; the plain point also reads), text that is no
  // number reads as 0 (the list itself keeps such a cell as typed, see NumberFaults).
  static QString GetText(const QString& text, qint64 kind);
  // What the number cells that hold no number say (their text is kept as typed); empty when every
  // number cell holds a number.
  QStringList NumberFaults() const;

  bool IsCheckColumn(int column) const { return column >= 0 && column < Type.size() && Type[column] == KindCheckbox; }
  bool IsPopupColumn(int column) const {
    return column >= 0 && column < int(PopupMenu.size()) && !PopupMenu[column].empty();
  }
  // An empty cell of the kind `column` holds: a clear check box, a popup cell showing its menu's
  // first entry, or an empty text.
  QTableWidgetItem* NewCell(int column) const;
  bool IsChecked(int row, int column) const;
  // True from the moment the list itself opens a cell for typing until that edit ends.
  bool EditingCell() const { return mEditingCell; }

  QVariant CellTag(int row, int column) const;
  void SetCellTag(int row, int column, const QVariant& tag);
  QVariant RowTag(int row) const;
  void SetRowTag(int row, const QVariant& tag);

  // Whether a drag of the selected rows may drop before `target` (rowCount() = after the last).
  bool CanReorderTo(int target) const;
  // Moves the selected rows to stand before row `target`; false when refused.
  bool MoveSelectedRows(int target);

  // The Edit menu's commands while the list has the focus; also offered by the list's contextual
  // menu. Paste inserts the clipboard's lines before the first selected row (after the last data
  // row when none is), replacing a selection of several rows, and leaves the pasted rows selected.
  struct EditItems {
    QAction* cut = nullptr;
    QAction* copy = nullptr;
    QAction* paste = nullptr;
    QAction* clear = nullptr;
    QAction* selectAll = nullptr;
    QAction* deselectAll = nullptr;
  };
  // Cut, Copy and Clear while a data row is the first selected one; Paste with text on the
  // clipboard and a selected row; Select All while not every row is selected; Deselect All while a
  // row is selected.
  void EnableMenuItems(const EditItems& items) const;
  void EditCopy() const;
  void EditCut();
  void EditPaste();
  void EditClear() { Delete(); }
  void EditSelectAll();
  void EditDeselectAll() { clearSelection(); }

 Q_SIGNALS:
  // The selected rows moved; their rows now start at `first`.
  void RowsMoved(int first);

 protected:
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QList<QTableWidgetItem*>& items) const override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  bool OwnRows(const QMimeData* data) const;
  int DropTarget(const QPoint& pos) const;
  QList<int> SelectedRowNumbers() const;
  bool RowFilled(int row) const;
  void FormatRow(int row);
  void OpenPopup(int row, int column);
  // The next column right of `column` that is typed into; -1 when there is none.
  int NextTypedColumn(int column) const;

  bool mEditingCell = false;
  QPersistentModelIndex mEditing;
};
