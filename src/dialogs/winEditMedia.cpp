/*
 * Edits names and comments of media entries in a claMediaListEditor, with a table for the names
 * and sizes and a text field for the selected entry's comment. Fill copies the editor's rows into
 * the table once. After that each change goes straight to the editor, and the dialog shows what
 * the editor holds afterwards. Run just reports whether OK was pressed; keeping or dropping the
 * changes is left to the caller.
 */
#include "winEditMedia.h"

#include "Multilingual.h"
#include "claDialogButton.h"
#include "claMediaListEditor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }
}  // namespace

winEditMedia::winEditMedia(claMediaListEditor& list, QWidget* parent) : claDialogWindow(parent), mList(list) {
  setWindowTitle(Text("EmbeddedMediaTitle"));
  SetResizeable(true);
  mTable = new QTableWidget(0, 2, this);
  mTable->setHorizontalHeaderLabels({Text("EmbeddedMediaHeadingName"), Text("EmbeddedMediaHeadingSize")});
  mTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  mTable->horizontalHeader()->resizeSection(1, 100);
  mTable->setSelectionMode(QAbstractItemView::SingleSelection);
  mTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  mTable->verticalHeader()->hide();
  mTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  auto* heading = new QLabel(Text("EmbeddedMediaHeadingDescription"), this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  mComment = new QPlainTextEdit(this);
  // No entry is selected yet, so there is no comment to type into; the selection handler enables
  // the field when the editor allows it.
  mComment->setEnabled(false);
  // Captioned by the dialog base when it opens.
  mOK = new claDialogButton(this);
  mCancel = new claDialogButton(this);
  mOK->setDefault(true);

  auto* side = new QVBoxLayout;
  side->addWidget(heading);
  side->addWidget(mComment, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(mTable, 2);
  top->addLayout(side, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(mCancel);
  buttons->addWidget(mOK);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  setMinimumSize(600, 250);
  resize(704, 349);

  Fill();
  connect(mComment, &QPlainTextEdit::textChanged, this, [this] {
    // Loading another entry's comment also emits textChanged; the flag keeps that from being
    // written back as an edit.
    if (!mFilling) mList.SetCommentText(mComment->toPlainText());
  });
  connect(mTable, &QTableWidget::itemSelectionChanged, this, [this] {
    const QList<QTableWidgetItem*> selected = mTable->selectedItems();
    const int row = selected.isEmpty() ? -1 : selected.first()->row();
    const int index = row < 0 ? -1 : mTable->item(row, 0)->data(Qt::UserRole + 1).toInt();
    // The editor must know the selection first, because CommentText and CommentEnabled answer for
    // the selected entry.
    mList.SetSelection(index);
    mFilling = true;
    mComment->setPlainText(mList.CommentText());
    mComment->setEnabled(mList.CommentEnabled());
    mFilling = false;
  });
  connect(mTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Names stand in column 0. Changes made by Fill or by the handler itself are skipped.
    if (mFilling || item->column() != 0) return;
    const int index = item->data(Qt::UserRole + 1).toInt();
    mList.EndEditName(index, item->text());
    mFilling = true;
    // Shows the name the editor holds after the edit, which may differ from the typed one.
    item->setText(mList.Rows()[index].name);
    mFilling = false;
  });
}

void winEditMedia::Fill() {
  mFilling = true;
  const auto& rows = mList.Rows();
  mTable->setRowCount(int(rows.size()));
  for (int i = 0; i < rows.size(); ++i) {
    auto* name = new QTableWidgetItem(rows[i].name);
    name->setData(Qt::UserRole, rows[i].key);
    name->setData(Qt::UserRole + 1, i);  // the editor's row, whatever order the table shows
    auto* size = new QTableWidgetItem(rows[i].size);
    // Removing the flag leaves the size readable and selectable but not editable.
    size->setFlags(size->flags() & ~Qt::ItemIsEditable);
    size->setData(Qt::UserRole + 1, i);
    mTable->setItem(i, 0, name);
    mTable->setItem(i, 1, size);
  }
  mFilling = false;
}

void winEditMedia::Event_Open() {
  SetActionButton(mOK);
  SetCancelButton(mCancel);
}

bool winEditMedia::Run() {
  const claDialogButton* pressed = ShowModal();
  close();
  // A null result, when no button ended the dialog, counts as not confirmed.
  return pressed && pressed == mOK;
}
