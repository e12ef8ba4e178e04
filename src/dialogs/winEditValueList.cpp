#include "winEditValueList.h"

#include "Multilingual.h"
#include "claDialogButton.h"
#include "claEditableListbox.h"
#include "claMiniButton.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

claMiniButton* Mini(QWidget* parent, const char* name, const char* icon, const char* help) {
  return claMiniButton::CreateListButton(parent, QString::fromLatin1(name), QString::fromLatin1(icon), Text(help));
}

// Secrets (the passwords of a password list) are neither shown nor typed in clear.
class MaskedDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QString displayText(const QVariant& value, const QLocale&) const override {
    return QString(static_cast<qsizetype>(value.toString().toUcs4().size()), QChar(0x2022));
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setEchoMode(QLineEdit::Password);
    return editor;
  }
};
}  // namespace

winEditValueList::winEditValueList(QWidget* parent) : claDialogWindow(parent) {
  setObjectName(QStringLiteral("winEditValueList"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetResizeable(true);
  setMinimumSize(400, 250);
  mList = new claEditableListbox(this);
  mList->setObjectName(QStringLiteral("lstValues"));
  mList->setColumnCount(1);
  mList->setSortingEnabled(false);
  mList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  mList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mList->setDropIndicatorShown(false);
  mList->horizontalHeader()->setStretchLastSection(true);
  mList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  mAdd = Mini(this, "canAdd", "picIconAdd", "EditValueListHelpTagAdd");
  mRemove = Mini(this, "canRemove", "picIconDelete", "EditValueListHelpTagRemove");
  mRemove->setEnabled(false);
  mCancel = new claDialogButton(this);
  mCancel->setObjectName(QStringLiteral("pusCancel"));
  mOK = new claDialogButton(this);
  mOK->setObjectName(QStringLiteral("pusOK"));
  mOK->setDefault(true);
  resize(484, 366);

  connect(mList, &QTableWidget::itemSelectionChanged, this, [this] { ShowRemoveState(); });
  connect(mList, &QTableWidget::itemChanged, this, [this](QTableWidgetItem*) {
    if (mFilling) return;
    // A committed edit settles the rows: the blank entry row becomes a real one when its first
    // cell was filled, and a fresh blank row follows.
    Add();
    // A number cell that holds no number is never stored as another value: it is mended first.
    mOK->setEnabled(mList->NumberFaults().isEmpty());
  });
  connect(mAdd, &claMiniButton::Action, this, [this] {
    Add();
    const int last = mList->rowCount() - 1;
    mList->clearSelection();
    mList->selectRow(last);
    if (QTableWidgetItem* cell = mList->item(last, 0)) mList->editItem(cell);
  });
  connect(mRemove, &claMiniButton::Action, this, [this] { Delete(); });
}

winEditValueList::~winEditValueList() = default;

void winEditValueList::Event_Open() {
  setWindowTitle(Text("EditValuesTitle"));
  SetActionButton(mOK);
  SetCancelButton(mCancel);
}

void winEditValueList::resizeEvent(QResizeEvent* event) {
  const int w = event->size().width();
  const int h = event->size().height();
  mList->setGeometry(20, 14, w - 40, h - 66);
  mAdd->setGeometry(20, h - 40, 22, 22);
  mRemove->setGeometry(54, h - 40, 22, 22);
  mCancel->setGeometry(w - 220, h - 40, 108, 20);
  mOK->setGeometry(w - 100, h - 40, 80, 20);
  claDialogWindow::resizeEvent(event);
}

void winEditValueList::SetColumns(const QStringList& header, const QVector<qint64>& kinds,
                                  const QVector<int>& masked) {
  mList->Type = QList<qint64>(kinds.cbegin(), kinds.cend());
  mList->setColumnCount(static_cast<int>(header.size()));
  mList->setHorizontalHeaderLabels(header);
  for (int c : masked)
    if (c >= 0 && c < header.size()) mList->setItemDelegateForColumn(c, new MaskedDelegate(mList));
}

void winEditValueList::AppendRow(const QStringList& cells) {
  const int row = mList->rowCount();
  mList->insertRow(row);
  for (int c = 0; c < mList->columnCount(); ++c) {
    const QString text = c < cells.size() ? cells[c] : QString();
    QTableWidgetItem* item = mList->NewCell(c);
    if (mList->IsCheckColumn(c))
      item->setCheckState(text == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
    else
      item->setText(text);
    mList->setItem(row, c, item);
  }
}

void winEditValueList::SetRows(const QList<QStringList>& rows) {
  mFilling = true;
  mList->setRowCount(0);
  for (const QStringList& cells : rows) AppendRow(cells);
  AppendRow({});
  mFilling = false;
  ShowRemoveState();
}

QList<QStringList> winEditValueList::Rows() const {
  QList<QStringList> rows;
  for (int r = 0; r + 1 < mList->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < mList->columnCount(); ++c) {
      const QTableWidgetItem* item = mList->item(r, c);
      if (mList->IsCheckColumn(c))
        cells << QString(mList->IsChecked(r, c) ? "1" : "0");
      else
        cells << (item ? item->text() : QString());
    }
    rows << cells;
  }
  return rows;
}

void winEditValueList::Add() {
  mFilling = true;
  mList->Add();
  mFilling = false;
  ShowRemoveState();
}

void winEditValueList::Delete() {
  mFilling = true;
  mList->Delete();
  mFilling = false;
  ShowRemoveState();
}

void winEditValueList::ShowRemoveState() {
  const QModelIndexList rows = mList->selectionModel() ? mList->selectionModel()->selectedRows() : QModelIndexList();
  int first = -1;
  for (const QModelIndex& index : rows) first = first < 0 ? index.row() : std::min(first, index.row());
  mRemove->setEnabled(first >= 0 && first != mList->rowCount() - 1);
}
