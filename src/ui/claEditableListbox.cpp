#include "claEditableListbox.h"

#include "Multilingual.h"
#include "claControlPictures.h"
#include "claNumberText.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QRegularExpression>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

namespace {
// The rows of a drag name the list they came from, so that a drop from another list or program,
// which carries the same item data, is not taken for a reorder.
const QString kRowsFormat = QStringLiteral("application/x-solvanto-listbox-rows");

QByteArray Identity(const claEditableListbox* list) {
  return QByteArray::number(QApplication::applicationPid()) + ':' + QByteArray::number(quintptr(list));
}

bool Empty(const QTableWidgetItem* item) { return !item || item->text().isEmpty(); }

// A cell as the owner typed it (claNumberText), or a stored plain number; 0 for no number.
double ReadNumber(const QString& text) { return claNumberText::Read(text).value_or(0.0); }

bool IsNumberKind(qint64 kind) {
  return kind == claEditableListbox::KindInteger || kind == claEditableListbox::KindDecimal ||
         kind == claEditableListbox::KindRate;
}

// Popup cells show their choice beside an arrow at the cell's right edge; the arrow pictures are
// drawn at half their pixel size, the active one in the first selected row.
class PopupArrowDelegate : public QStyledItemDelegate {
 public:
  explicit PopupArrowDelegate(claEditableListbox* list)
      : QStyledItemDelegate(list),
        mList(list),
        mArrow(claControlPictures::Resource(QStringLiteral("picListPopupArrow.png"))),
        mActive(claControlPictures::Resource(QStringLiteral("picListPopupArrowActive.png"))) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!mList->IsPopupColumn(index.column()) || mArrow.isNull()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    cell.text.clear();
    QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
    const QList<QModelIndex> rows = mList->selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& row : rows) first = first < 0 ? row.row() : std::min(first, row.row());
    const QImage& picture = index.row() == first ? mActive : mArrow;
    const QSizeF half(picture.width() * 0.5, picture.height() * 0.5);
    const QRectF arrow(option.rect.right() + 1 - mArrow.width() * 0.5, option.rect.top(), half.width(), half.height());
    painter->drawImage(arrow, picture);
    QRect textBox = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget);
    textBox.setRight(option.rect.right() - mArrow.width());
    const QString shown = cell.fontMetrics.elidedText(text, Qt::ElideRight, std::max(0, textBox.width()));
    painter->save();
    painter->setPen(cell.palette.color(cell.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(textBox, int(cell.displayAlignment) | Qt::TextSingleLine, shown);
    painter->restore();
  }

 private:
  claEditableListbox* mList;
  QImage mArrow;
  QImage mActive;
};
}  // namespace

claEditableListbox::claEditableListbox(QWidget* parent) : QTableWidget(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  setDropIndicatorShown(true);
  verticalHeader()->hide();
  setItemDelegate(new PopupArrowDelegate(this));
  connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!signalsBlocked()) FormatRow(item->row());
  });
}

QVariant claEditableListbox::CellTag(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell ? cell->data(kCellTagRole) : QVariant();
}

void claEditableListbox::SetCellTag(int row, int column, const QVariant& tag) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
  QTableWidgetItem* cell = item(row, column);
  if (!cell) setItem(row, column, cell = new QTableWidgetItem);
  cell->setData(kCellTagRole, tag);
}

QVariant claEditableListbox::RowTag(int row) const {
  const QTableWidgetItem* cell = item(row, 0);
  return cell ? cell->data(Qt::UserRole) : QVariant();
}

void claEditableListbox::SetRowTag(int row, const QVariant& tag) {
  if (row < 0 || row >= rowCount() || columnCount() < 1) return;
  QTableWidgetItem* cell = item(row, 0);
  if (!cell) setItem(row, 0, cell = new QTableWidgetItem);
  cell->setData(Qt::UserRole, tag);
}

QString claEditableListbox::GetPopupText(const QVariant& tag, const Menu& menu) {
  for (const MenuEntry& entry : menu)
    if (entry.tag == tag) return entry.text;
  return QString();
}

void claEditableListbox::Add() {
  const QSignalBlocker block(this);
  for (int row = rowCount() - 1; row >= 0; --row)
    if (!RowFilled(row)) removeRow(row);
  const int row = rowCount();
  insertRow(row);
  for (int column = 0; column < columnCount(); ++column) setItem(row, column, NewCell(column));
}

QTableWidgetItem* claEditableListbox::NewCell(int column) const {
  auto* cell = new QTableWidgetItem;
  if (IsPopupColumn(column)) {
    cell->setText(PopupMenu[column].front().text);
    cell->setData(kCellTagRole, PopupMenu[column].front().tag);
    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
  } else if (IsCheckColumn(column)) {
    cell->setFlags((cell->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    cell->setCheckState(Qt::Unchecked);
  }
  return cell;
}

bool claEditableListbox::IsChecked(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return IsCheckColumn(column) && cell && cell->checkState() == Qt::Checked;
}

QString claEditableListbox::GetText(const QString& text, qint64 kind) {
  switch (kind) {
    case KindText:
    case KindText2: return text;
    case KindInteger: {
      const double whole = std::round(ReadNumber(text));
      return QString::number(std::fabs(whole) < 9.0e18 ? qint64(whole) : 0);
    }
    case KindDecimal: return claNumberText::Write(ReadNumber(text), 2, true);
    case KindRate: return claNumberText::Write(ReadNumber(text), 1, true);
    default: return QString();
  }
}

QVariant claEditableListbox::GetPopupValue(const QString& text, const Menu& menu) {
  for (const MenuEntry& entry : menu)
    if (entry.text.compare(text, Qt::CaseInsensitive) == 0) return entry.tag;
  return QVariant();
}

void claEditableListbox::Delete() {
  const QList<int> selected = SelectedRowNumbers();
  const int last = rowCount() - 1;
  bool emptied = false;
  {
    const QSignalBlocker block(this);
    for (const int row : selected) {
      if (row == last) continue;
      for (int column = 0; column < columnCount(); ++column) {
        QTableWidgetItem* cell = item(row, column);
        if (!cell) continue;
        cell->setText(QString());
        if (IsCheckColumn(column)) cell->setCheckState(Qt::Unchecked);
      }
      emptied = true;
    }
    // A tick is the user's as much as a text: a row that holds one stays.
    for (int row = rowCount() - 2; row >= 0; --row) {
      bool allEmpty = true;
      for (int column = 0; column < columnCount() && allEmpty; ++column)
        allEmpty = Empty(item(row, column)) && !IsChecked(row, column);
      if (allEmpty) removeRow(row);
    }
  }
  if (!emptied) return;
  clearSelection();
  const int before = selected.first() - 1;
  if (before >= 0 && before < rowCount()) selectRow(before);
  else if (rowCount() > 1) selectRow(0);
}

bool claEditableListbox::RowFilled(int row) const {
  for (int column = 0; column < columnCount(); ++column) {
    const bool popup = column < int(PopupMenu.size()) && !PopupMenu[column].empty();
    if (IsChecked(row, column)) return true;
    if (popup) {
      // A popup cell always shows an entry; only a choice other than the blank row's first entry
      // is the user's.
      if (CellTag(row, column).isValid() && CellTag(row, column) != PopupMenu[column].front().tag) return true;
    } else if (!Empty(item(row, column)) || (column == 0 && CellTag(row, 0).isValid())) {
      return true;
    }
  }
  return false;
}

QList<int> claEditableListbox::SelectedRowNumbers() const {
  QList<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.append(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

bool claEditableListbox::CanReorderTo(int target) const {
  const QList<int> rows = SelectedRowNumbers();
  const int last = rowCount() - 1;
  return !rows.isEmpty() && !rows.contains(last) && target >= 0 && target <= last;
}

bool claEditableListbox::MoveSelectedRows(int target) {
  if (!CanReorderTo(target)) {
    QApplication::beep();
    return false;
  }
  const QList<int> rows = SelectedRowNumbers();
  QList<QList<QTableWidgetItem*>> moved;
  {
    const QSignalBlocker block(this);
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
      QList<QTableWidgetItem*> cells;
      for (int column = 0; column < columnCount(); ++column) cells.append(takeItem(*it, column));
      moved.prepend(cells);
      removeRow(*it);
    }
    // The rows above the target that were taken out shift it up.
    int first = target - int(std::count_if(rows.cbegin(), rows.cend(), [target](int r) { return r < target; }));
    for (int i = 0; i < moved.size(); ++i) {
      insertRow(first + i);
      for (int column = 0; column < columnCount(); ++column) setItem(first + i, column, moved[i][column]);
    }
    clearSelection();
    for (int i = 0; i < moved.size(); ++i)
      selectionModel()->select(model()->index(first + i, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    target = first;
  }
  Q_EMIT itemSelectionChanged();
  Q_EMIT RowsMoved(target);
  return true;
}

QStringList claEditableListbox::mimeTypes() const { return {kRowsFormat}; }

QMimeData* claEditableListbox::mimeData(const QList<QTableWidgetItem*>&) const {
  auto* data = new QMimeData;
  data->setData(kRowsFormat, Identity(this));
  return data;
}

bool claEditableListbox::OwnRows(const QMimeData* data) const {
  return data && data->hasFormat(kRowsFormat) && data->data(kRowsFormat) == Identity(this);
}

int claEditableListbox::DropTarget(const QPoint& pos) const {
  const int row = rowAt(pos.y());
  if (row < 0) return pos.y() < 0 ? 0 : rowCount();  // below the rows: after the last
  const QRect box = visualRect(model()->index(row, 0));
  return pos.y() > box.center().y() ? row + 1 : row;
}

void claEditableListbox::dragEnterEvent(QDragEnterEvent* event) {
  if (OwnRows(event->mimeData())) event->acceptProposedAction();
  else event->ignore();
}

void claEditableListbox::dragMoveEvent(QDragMoveEvent* event) {
  if (OwnRows(event->mimeData()) && CanReorderTo(DropTarget(event->position().toPoint()))) {
    QTableWidget::dragMoveEvent(event);
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void claEditableListbox::dropEvent(QDropEvent* event) {
  if (!OwnRows(event->mimeData())) {
    event->ignore();
    return;
  }
  // The rows are moved here; the view must not remove the dragged ones after the drop.
  event->setDropAction(Qt::CopyAction);
  event->accept();
  MoveSelectedRows(DropTarget(event->position().toPoint()));
}

void claEditableListbox::FormatRow(int row) {
  const QSignalBlocker block(this);
  for (int column = 0; column < columnCount(); ++column) {
    QTableWidgetItem* cell = item(row, column);
    // An empty cell stays empty: a zero would make the blank entry row count as the user's.
    if (IsPopupColumn(column) || IsCheckColumn(column) || !cell || cell->text().isEmpty()) continue;
    // A cell is one field of a line of tab-separated values (the clipboard, the owner's records):
    // a tab or line end in it would split it.
    static const QRegularExpression separators(QStringLiteral("[\\t\\r\\n\\x{2028}\\x{2029}]"));
    if (cell->text().contains(separators)) cell->setText(QString(cell->text()).replace(separators, QStringLiteral(" ")));
    const qint64 kind = column < Type.size() ? Type[column] : KindText;
    // A number cell that holds no number keeps what was typed and says why, in red, until mended.
    const bool fault = IsNumberKind(kind) && !claNumberText::Read(cell->text());
    cell->setData(Qt::ForegroundRole, fault ? QVariant(QColor(Qt::red)) : QVariant());
    cell->setToolTip(fault ? Multilingual::GetString(QStringLiteral("NumberRowNotANumber"), cell->text().trimmed(),
                                                     claNumberText::Write(12.5, 2, false))
                           : QString());
    if (fault) continue;
    const QString shown = GetText(cell->text(), kind);
    if (shown != cell->text()) cell->setText(shown);
  }
}

QStringList claEditableListbox::NumberFaults() const {
  QStringList faults;
  for (int row = 0; row < rowCount(); ++row)
    for (int column = 0; column < columnCount(); ++column)
      if (const QTableWidgetItem* cell = item(row, column); cell && !cell->toolTip().isEmpty()) faults << cell->toolTip();
  return faults;
}

void claEditableListbox::OpenPopup(int row, int column) {
  if (column >= int(PopupMenu.size()) || PopupMenu[column].empty()) return;
  QMenu menu(this);
  for (const MenuEntry& entry : PopupMenu[column]) menu.addAction(entry.text)->setData(entry.tag);
  const QRect cell = visualRect(model()->index(row, column));
  QAction* chosen = menu.exec(viewport()->mapToGlobal(cell.bottomLeft()));
  if (!chosen) return;
  QTableWidgetItem* target = item(row, column);
  if (!target) setItem(row, column, target = new QTableWidgetItem);
  {
    // One change for tag and text: a listener may rebuild the rows when it hears of it.
    const QSignalBlocker block(this);
    target->setData(kCellTagRole, chosen->data());
    target->setText(chosen->text());
  }
  Q_EMIT itemChanged(target);
}

void claEditableListbox::mouseReleaseEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  QTableWidget::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && index.isValid()) OpenPopup(index.row(), index.column());
}

bool claEditableListbox::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  const bool wasEditing = state() == QAbstractItemView::EditingState;
  const bool result = QTableWidget::edit(index, trigger, event);
  if (result && !wasEditing && state() == QAbstractItemView::EditingState) {
    // A cell the owner opens itself (edit(index)) leaves Tab to the framework.
    mEditingCell = trigger != QAbstractItemView::AllEditTriggers;
    mEditing = index;
  }
  return result;
}

int claEditableListbox::NextTypedColumn(int column) const {
  for (int next = column + 1; next < columnCount(); ++next)
    if (!IsCheckColumn(next) && !IsPopupColumn(next)) return next;
  return -1;
}

void claEditableListbox::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  const QPersistentModelIndex edited = mEditing;
  const bool own = mEditingCell;
  mEditingCell = false;
  mEditing = QPersistentModelIndex();
  // The edit has been committed; a listener may have rebuilt the rows meanwhile, so the edited
  // cell is followed by its persistent index.
  const int next = own && hint == QAbstractItemDelegate::EditNextItem && edited.isValid() ? NextTypedColumn(edited.column()) : -1;
  if (next < 0) {
    QTableWidget::closeEditor(editor, hint);
    return;
  }
  QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
  const QModelIndex target = model()->index(edited.row(), next);
  setCurrentIndex(target);
  if (QTableWidget::edit(target, QAbstractItemView::AllEditTriggers, nullptr)) {
    mEditingCell = true;
    mEditing = target;
  }
}

void claEditableListbox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Backspace && state() != QAbstractItemView::EditingState && !mEditingCell) {
    Delete();
    return;
  }
  QTableWidget::keyPressEvent(event);
}

void claEditableListbox::EditCopy() const {
  const QList<int> rows = SelectedRowNumbers();
  QStringList lines;
  for (const int row : rows) {
    if (row == rowCount() - 1) continue;
    QStringList cells;
    for (int column = 0; column < columnCount(); ++column) cells.append(item(row, column) ? item(row, column)->text() : QString());
    lines.append(cells.join(QLatin1Char('\t')));
  }
  QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void claEditableListbox::EditCut() {
  EditCopy();
  Delete();
}

void claEditableListbox::EditPaste() {
  QString text = QApplication::clipboard()->text();
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Only line ends are trimmed: a leading tab is an empty first cell, which must not shift the
  // row's fields one column to the left.
  while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  while (text.startsWith(QLatin1Char('\n'))) text.remove(0, 1);
  if (text.trimmed().isEmpty()) return;
  const QList<int> selected = SelectedRowNumbers();
  if (selected.size() > 1) Delete();
  int at = selected.isEmpty() ? std::max(0, rowCount() - 1) : std::min(selected.first(), std::max(0, rowCount() - 1));
  const int start = at;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    insertRow(at);
    const QStringList cells = line.split(QLatin1Char('\t'));
    for (int column = 0; column < columnCount(); ++column) {
      QTableWidgetItem* cell = NewCell(column);
      const QString field = cells.value(column);
      if (IsPopupColumn(column)) {
        const QVariant tag = GetPopupValue(field, PopupMenu[column]);
        cell->setData(kCellTagRole, tag);
        cell->setText(GetPopupText(tag, PopupMenu[column]));
      } else if (!IsCheckColumn(column) && !field.isEmpty()) {
        cell->setText(GetText(field, column < Type.size() ? Type[column] : KindText));
      }
      setItem(at, column, cell);
    }
    ++at;
  }
  clearSelection();
  for (int row = start; row < at; ++row)
    selectionModel()->select(model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void claEditableListbox::EnableMenuItems(const EditItems& items) const {
  const QList<int> selected = SelectedRowNumbers();
  const bool dataRow = !selected.isEmpty() && selected.first() != rowCount() - 1;
  const bool clipboardText = !QApplication::clipboard()->text().trimmed().isEmpty();
  if (items.cut) items.cut->setEnabled(dataRow);
  if (items.copy) items.copy->setEnabled(dataRow);
  if (items.clear) items.clear->setEnabled(dataRow);
  if (items.paste) items.paste->setEnabled(clipboardText && !selected.isEmpty());
  if (items.selectAll) items.selectAll->setEnabled(selected.size() != rowCount());
  if (items.deselectAll) items.deselectAll->setEnabled(!selected.isEmpty());
}

void claEditableListbox::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  const auto add = [&](const char* key, auto run) {
    QAction* action = menu.addAction(Multilingual::GetString(QString::fromLatin1(key)));
    connect(action, &QAction::triggered, this, run);
    return action;
  };
  EditItems items;
  items.cut = add("MenuEditCut", [this] { EditCut(); });
  items.copy = add("MenuEditCopy", [this] { EditCopy(); });
  items.paste = add("MenuEditPaste", [this] { EditPaste(); });
  items.clear = add("MenuEditDelete", [this] { EditClear(); });
  menu.addSeparator();
  items.selectAll = add("MenuEditSelectAll", [this] { EditSelectAll(); });
  items.deselectAll = add("MenuEditDeSelectAll", [this] { EditDeselectAll(); });
  EnableMenuItems(items);
  menu.exec(event->globalPos());
}

void claEditableListbox::EditSelectAll() {
  clearSelection();
  for (int row = 0; row + 1 < rowCount(); ++row)
    selectionModel()->select(model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}
