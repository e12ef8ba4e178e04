/*
 * Shows the rows of a claFontTemplatesDialog in a one-column tree and passes the user's actions on
 * to it. The model owns the rows, the selection and the enabled states; the widgets are a copy,
 * which ShowRows rebuilds after an add, a duplicate or a removal. Selection and rename signals go
 * to the model through the handlers connected in the constructor. mFilling is set while the code
 * itself changes the list, so that those handlers do not take its changes for the user's. The
 * model is held by reference and must outlive the dialog.
 */
#include "winEditFontTemplates.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claDialogButton.h"
#include "claFontTemplatesDialog.h"
#include "claMiniButton.h"
#include "claUserInterface.h"

#include <QHeaderView>
#include <QMenu>
#include <QResizeEvent>
#include <QTreeWidget>

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

claMiniButton* Mini(QWidget* parent, const char* name, const char* icon, const char* help) {
  return claMiniButton::CreateListButton(parent, QString::fromLatin1(name), QString::fromLatin1(icon), Text(help));
}
}  // namespace

winEditFontTemplates::winEditFontTemplates(claFontTemplatesDialog& model, QWidget* parent)
    : claDialogWindow(parent), mModel(model) {
  setObjectName(QStringLiteral("winEditFontTemplates"));
  // CustomizeWindowHint switches the default window decorations off, so just the title and the
  // close box named here are asked for.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetResizeable(true);
  setMinimumSize(480, 250);

  // Created in tab order: OK first, then the list and the mini buttons (which take no focus).
  mOK = new claDialogButton(this);
  mOK->setObjectName(QStringLiteral("pusOK"));
  mOK->setDefault(true);
  mList = new QTreeWidget(this);
  mList->setObjectName(QStringLiteral("lstFont"));
  mList->setColumnCount(1);
  mList->setRootIsDecorated(false);
  mList->setSortingEnabled(false);
  mList->header()->setSectionsClickable(false);
  mList->setSelectionMode(QAbstractItemView::SingleSelection);
  mList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A click on the selected row edits its name; a double click is the edit action.
  mList->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  mList->setContextMenuPolicy(Qt::CustomContextMenu);

  mAdd = Mini(this, "canAdd", "picIconAdd", "FontTemplatesHelpTagAdd");
  mRemove = Mini(this, "canRemove", "picIconDelete", "FontTemplatesHelpTagRemove");
  mDuplicate = Mini(this, "canDuplicate", "picIconCopy", "FontTemplatesHelpTagDuplicate");
  mEdit = Mini(this, "canEdit", "picIconEdit", "FontTemplatesHelpTagEdit");
  resize(498, 292);

  // The first fill comes before the connections, so no handler sees it.
  ShowRows();

  connect(mList, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (mFilling) return;
    const QList<QTreeWidgetItem*> selected = mList->selectedItems();
    // Without a selected item the row is -1, which the model gets as "nothing selected".
    const int row = selected.isEmpty() ? -1 : mList->indexOfTopLevelItem(selected.first());
    mModel.Select(row);
    // The name the rename of this row falls back to.
    mModel.ClickName(row);
    // Enabled states depend on the model's selection, so they are read after Select.
    ShowButtons();
  });
  connect(mList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
    // A click on the row that is already selected changes no selection and so never reaches the
    // handler above; the fallback name is noted here as well.
    mModel.ClickName(mList->indexOfTopLevelItem(item));
  });
  connect(mList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    if (mFilling) return;
    const int row = mList->indexOfTopLevelItem(item);
    // The next rename of this cell falls back to the name accepted now, also when it starts
    // from the keyboard without a click.
    if (mModel.FinishRename(row, item->text(0))) mModel.ClickName(row);
    // setText emits itemChanged again. The flag stops that second call from being handled as
    // another rename.
    mFilling = true;
    // The cell takes the model's text, whether the rename was accepted or not, so a refused name
    // disappears from the list.
    if (row >= 0 && row < mModel.lstFont.size()) item->setText(0, mModel.lstFont[row].text);
    mFilling = false;
  });
  connect(mList, &QTreeWidget::itemDoubleClicked, this, [this] { mModel.DoubleClick(); });
  connect(mList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowMenu(at); });
  connect(mAdd, &claMiniButton::Action, this, [this] {
    mModel.Add();
    ShowRows();
  });
  connect(mDuplicate, &claMiniButton::Action, this, [this] {
    mModel.Duplicate();
    // The whole list is rebuilt, which also brings in the selection the model has after the
    // duplication.
    ShowRows();
  });
  connect(mEdit, &claMiniButton::Action, this, [this] { mModel.Edit(); });
  connect(mRemove, &claMiniButton::Action, this, [this] { RemoveSelected(); });
}

winEditFontTemplates::~winEditFontTemplates() = default;

void winEditFontTemplates::Event_Open() {
  setWindowTitle(Text("FontTemplatesTitle"));
  SetActionButton(mOK);
}

void winEditFontTemplates::Run() {
  ShowModal();
  close();
}

// Places the controls by hand from the new size, without a layout. At 498 x 292 the list gets 458
// x 226 at (20, 14), and OK stands at x = 398, y = 252. Margins and button sizes stay constant, so
// extra room goes to the list.
void winEditFontTemplates::resizeEvent(QResizeEvent* event) {
  const int w = event->size().width();
  const int h = event->size().height();
  mList->setGeometry(20, 14, w - 40, h - 66);
  mAdd->setGeometry(20, h - 40, 22, 22);
  mDuplicate->setGeometry(50, h - 40, 22, 22);
  mEdit->setGeometry(80, h - 40, 22, 22);
  mRemove->setGeometry(110, h - 40, 22, 22);
  mOK->setGeometry(w - 100, h - 40, 80, 20);
  claDialogWindow::resizeEvent(event);
}

void winEditFontTemplates::ShowRows() {
  mFilling = true;
  mList->clear();
  mList->setHeaderLabels({Text("FontTemplatesHeadingName")});
  for (int i = 0; i < mModel.lstFont.size(); ++i) {
    const claFontTemplatesDialog::Row& row = mModel.lstFont[i];
    auto* item = new QTreeWidgetItem(mList, QStringList{row.text});
    item->setData(0, Qt::UserRole, row.tag);
    QFont font = item->font(0);
    font.setItalic(row.italic);
    item->setFont(0, font);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // The model decides for each row whether its name can be edited in place.
    if (mModel.CellEditable(i)) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
  }
  // The selection can be -1 for none; it is tested against the rebuilt list before an item is
  // fetched.
  if (mModel.Selected >= 0 && mModel.Selected < mList->topLevelItemCount()) {
    QTreeWidgetItem* selected = mList->topLevelItem(mModel.Selected);
    selected->setSelected(true);
    mList->setCurrentItem(selected);
    mList->scrollToItem(selected);
    // The selection handler returned early because of mFilling, so the fallback name for a rename
    // is set here.
    mModel.ClickName(mModel.Selected);
  }
  mFilling = false;
  ShowButtons();
}

void winEditFontTemplates::ShowButtons() {
  mAdd->setEnabled(mModel.canAddEnabled);
  mDuplicate->setEnabled(mModel.canDuplicateEnabled);
  mEdit->setEnabled(mModel.canEditEnabled);
  mRemove->setEnabled(mModel.canRemoveEnabled);
}

void winEditFontTemplates::RemoveSelected() {
  if (!mModel.canRemoveEnabled || mModel.Selected < 0) return;
  // The name is copied for the question before Remove changes the rows.
  const QString name = mModel.lstFont[mModel.Selected].text;
  if (!Host().Question(Multilingual::GetString(QStringLiteral("FontTemplatesRemoveQuestion"), name),
                                          Text("FontTemplatesRemoveExplanation"), Text("ButtonRemove"),
                                          Text("ButtonCancel")))
    return;
  mModel.Remove();
  ShowRows();
}

void winEditFontTemplates::ShowMenu(const QPoint& at) {
  QMenu menu(this);
  // A menu entry borrows its button's help tag as caption and triggers the button's own action, so
  // menu and button run the same code.
  const auto entry = [&menu](claMiniButton* button, bool enabled) {
    QAction* action = menu.addAction(button->HelpTag());
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, button, &claMiniButton::CallAction);
  };
  entry(mAdd, mModel.canAddEnabled);
  entry(mDuplicate, mModel.canDuplicateEnabled);
  entry(mEdit, mModel.canEditEnabled);
  entry(mRemove, mModel.canRemoveEnabled);
  // The position of the request is relative to the viewport, not to the tree with its header, so
  // the viewport maps it to the screen.
  menu.exec(mList->viewport()->mapToGlobal(at));
}
