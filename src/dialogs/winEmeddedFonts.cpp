/*
 * Builds the dialog's controls and turns each user action into a call on the model, followed by a
 * redraw from it. Redraws run in a chain: ShowFaces refills the face list and calls ShowFiles,
 * which refills the file list and calls EnableButtons, so a handler starts at the first link its
 * change affects. A table row is tied to its face by the identity stored in its first cell, not by
 * its position, and the blank row carries kEntryRow instead. While mFilling is set, the selection
 * and edit handlers ignore what the refills cause, so a redraw never comes back as a user edit.
 */
#include "winEmeddedFonts.h"

#include "Multilingual.h"
#include "claDialogButton.h"
#include "claEditableListbox.h"
#include "claEmbeddedFontsDialog.h"
#include "claLabelLink.h"
#include "claMiniButton.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QResizeEvent>
#include <QTableWidget>
#include <QUrl>

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

claMiniButton* Mini(QWidget* parent, const char* name, const char* icon, const char* help) {
  return claMiniButton::CreateListButton(parent, QString::fromLatin1(name), QString::fromLatin1(icon), Text(help));
}

// Entries that aren't local files, such as a link dragged from a browser, are left out, and null
// data gives an empty list.
QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (!data) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.append(url.toLocalFile());
  return files;
}

// Where a control sits at the design size and which window edges it keeps its distance to.
struct Place {
  int left, top, width, height;
  bool right, bottom;     // moves with that edge
  // A growing side wins over a moving one: resizeEvent ignores right when growW is set, and bottom
  // when growH is set.
  bool growW, growH;      // keeps both distances: grows
};
}  // namespace

QString winEmeddedFonts::WebFontSite() {
  const QString site = qEnvironmentVariable("SOLVANTO_WEBFONT_SITE");
  if (site.startsWith(QLatin1String("https://"))) return site;
  return QStringLiteral("https://fonts.google.com/");
}

// The model is held by reference and must outlive the dialog.
winEmeddedFonts::winEmeddedFonts(claEmbeddedFontsDialog& model, QWidget* parent)
    : claDialogWindow(parent), mModel(model) {
  setObjectName(QStringLiteral("winEmeddedFonts"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
  SetResizeable(true);
  setMinimumSize(690, 450);
  setMaximumSize(32000, 32000);

  // Created in tab order.
  mOK = new claDialogButton(this);
  mOK->setObjectName(QStringLiteral("pusOK"));
  mOK->setDefault(true);
  mCancel = new claDialogButton(this);
  mCancel->setObjectName(QStringLiteral("pusCancel"));

  mFaces = new claEditableListbox(this);
  mFaces->setObjectName(QStringLiteral("lstFont"));
  mFaces->setColumnCount(2);
  mFaces->setHorizontalHeaderLabels({Text("EmbeddedFontsFont"), Text("EmbeddedFontsStyle")});
  mFaces->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  mFaces->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Interactive);
  mFaces->horizontalHeader()->resizeSection(1, 150);
  mFaces->Type = {claEditableListbox::KindText, claEditableListbox::KindInteger};
  // One menu list per column. Column 0 keeps an empty one and column 1 gets the styles 0 to 3,
  // each paired with its text, so the resize has to come before the loop.
  mFaces->PopupMenu.resize(2);
  for (qint64 style = 0; style <= 3; ++style)
    mFaces->PopupMenu[1].push_back({style, claEmbeddedFontsDialog::StyleText(style)});
  mFaces->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  mFaces->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
  // Lets eventFilter see Delete and Backspace pressed on the table itself.
  mFaces->installEventFilter(this);

  mFiles = new QListWidget(this);
  mFiles->setObjectName(QStringLiteral("lstFile"));
  mFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  mFiles->setEnabled(false);
  mFiles->setAcceptDrops(true);
  mFiles->viewport()->setAcceptDrops(true);
  // A scrolling view gets its drag and drop events on its viewport, so the filter goes there and
  // not on the list.
  mFiles->viewport()->installEventFilter(this);
  mFiles->setToolTip(Text("EmbeddedFontsFontFile"));

  mRemoveFile = Mini(this, "canRemoveFile", "picIconDelete", "EmbeddedFontsHelpTagRemoveFontFile");
  mRemoveFile->setEnabled(false);
  mAddFile = Mini(this, "canAddFile", "picIconAdd", "EmbeddedFontsHelpTagAddFontFile");
  mAddFile->Type = claMiniButton::MenuButton;
  mAddFile->setEnabled(false);
  mRemoveFont = Mini(this, "canRemoveFont", "picIconDelete", "EmbeddedFontsHelpTagRemoveFont");
  mRemoveFont->setEnabled(false);
  mAddFont = Mini(this, "canAddFont", "picIconAdd", "EmbeddedFontsHelpTagAddFont");

  mHint = new QLabel(Text("EmbeddedFontsDownloadHint"), this);
  mHint->setObjectName(QStringLiteral("Label1"));
  mHint->setWordWrap(true);
  mLink = new claLabelLink(WebFontSite(), this);
  mLink->setObjectName(QStringLiteral("Label2"));
  mLink->setAlignment(Qt::AlignCenter);
  // The cast gives both entries the type QLabel*, which the braced list needs. A 10 point font
  // becomes 8.5 points.
  for (QLabel* label : {mHint, static_cast<QLabel*>(mLink)}) {
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    label->setFont(small);
  }

  ChooseFontFiles = [this] {
    return QFileDialog::getOpenFileNames(this, QString(), QString(),
                                         QStringLiteral("Font (*.ttf *.otf *.ttc *.ps *.bmap *.dfont *.eot *.woff "
                                                        "*.woff2 *.svg)"));
  };
  ChooseFontFolder = [this] { return QFileDialog::getExistingDirectory(this); };

  resize(kDesignWidth, kDesignHeight);
  ShowFaces();

  connect(mFaces, &QTableWidget::itemSelectionChanged, this, [this] {
    if (!mFilling) FaceSelectionChanged();
  });
  connect(mFaces, &claEditableListbox::RowsMoved, this, [this] { FacesMoved(); });
  connect(mFaces, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (mFilling) return;
    // The identity is read before any redraw, because ShowFaces replaces the table's items.
    const qint64 row = RowIdentity(item->row());
    if (item->column() == 1) {
      // The chosen style is taken from the cell's tag, not from its text. On the entry row it
      // isn't stored, and the redraw puts that cell back to style 0.
      if (row != claEmbeddedFontsDialog::kEntryRow) mModel.SetStyle(row, item->data(claEditableListbox::kCellTagRole).toLongLong());
      ShowFaces();
      return;
    }
    if (item->column() != 0) return;
    const QString family = item->text().trimmed();
    if (row == claEmbeddedFontsDialog::kEntryRow) {
      // A result of 0 means there is no new face to select, so the model's selection stays as it
      // was. Either way the redraw clears the typed text from the entry row.
      const qint64 added = mModel.AddFace(family);
      if (added) mModel.SelectFaces({added});
    } else {
      mModel.SetFamily(row, family);
    }
    ShowFaces();
  });
  connect(mFiles, &QListWidget::itemSelectionChanged, this, [this] {
    if (mFilling) return;
    QList<int> rows;
    for (QListWidgetItem* item : mFiles->selectedItems()) rows.append(mFiles->row(item));
    mModel.SelectFiles(rows);
    // Only the buttons follow from a file selection. The list already shows it and isn't refilled.
    EnableButtons();
  });
  connect(mAddFont, &claMiniButton::Action, this, [this] { canAddFont_Action(); });
  connect(mRemoveFont, &claMiniButton::Action, this, [this] { canRemoveFont_Action(); });
  connect(mRemoveFile, &claMiniButton::Action, this, [this] { canRemoveFile_Action(); });
  connect(mAddFile, &claMiniButton::ConstructingMenu, this, [this] {
    // No tag is passed with the items. canAddFile_MenuAction takes 1 for files and 2 for a folder,
    // in the order used here.
    mAddFile->AddMenuItem(Text("EmbeddedFontsAddFontFileOne"));
    mAddFile->AddMenuItem(Text("EmbeddedFontsAddFontFileFolder"));
  });
  connect(mAddFile, &claMiniButton::MenuAction, this, [this](const QVariant& tag) { canAddFile_MenuAction(tag.toInt()); });
}

winEmeddedFonts::~winEmeddedFonts() = default;

void winEmeddedFonts::Event_Open() {
  setWindowTitle(Text("EmbeddedFontsTitle"));
  SetActionButton(mOK);
  SetCancelButton(mCancel);
  mFaces->setFocus();
}

// The result only tells which button ended the dialog. Edits reached the model as they were made,
// and nothing here takes them back when it is false.
bool winEmeddedFonts::Run() {
  const bool confirmed = ShowModal() == mOK;
  close();
  return confirmed;
}

// A row without a first item counts as the entry row, so callers never get the identity of a face
// that isn't there.
qint64 winEmeddedFonts::RowIdentity(int row) const {
  const QTableWidgetItem* item = mFaces->item(row, 0);
  return item ? item->data(Qt::UserRole).toLongLong() : claEmbeddedFontsDialog::kEntryRow;
}

void winEmeddedFonts::ShowFaces() {
  mFilling = true;
  const QList<claEmbeddedFontsDialog::Face>& faces = mModel.Faces();
  mFaces->clearContents();
  // One row more than there are faces: three faces fill rows 0 to 2 and row 3 is the entry row.
  mFaces->setRowCount(int(faces.size()) + 1);
  auto setRow = [this](int i, qint64 identity, const QString& family, qint64 style) {
    auto* name = new QTableWidgetItem(family);
    name->setData(Qt::UserRole, identity);
    mFaces->setItem(i, 0, name);
    auto* styleItem = new QTableWidgetItem(claEmbeddedFontsDialog::StyleText(style));
    // The style's text can't be typed over; its number is kept beside it under the tag role.
    styleItem->setFlags(styleItem->flags() & ~Qt::ItemIsEditable);
    styleItem->setData(claEditableListbox::kCellTagRole, style);
    mFaces->setItem(i, 1, styleItem);
  };
  for (int i = 0; i < faces.size(); ++i) setRow(i, faces[i].row, faces[i].family, faces[i].style);
  // The blank entry row: a family typed here becomes a face.
  setRow(int(faces.size()), claEmbeddedFontsDialog::kEntryRow, QString(), 0);
  mFaces->clearSelection();
  for (const qint64 row : mModel.SelectedFaces()) {
    // The entry row has no index in the model, so its place is worked out from the face count. A
    // negative index, for a selected row that is no longer found, is skipped.
    const int index = row == claEmbeddedFontsDialog::kEntryRow ? int(faces.size()) : mModel.IndexOfRow(row);
    // The Select flag adds to the selection, so several faces can be selected again one after the
    // other.
    if (index >= 0) mFaces->selectionModel()->select(mFaces->model()->index(index, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  mFilling = false;
  // Has to follow the reset of mFilling: the flag is a plain bool that ShowFiles sets and clears
  // itself, so calling it earlier would end the guard too soon.
  ShowFiles();
}

// List rows and the model's file indexes are the same numbers, which is why selected rows pass
// between them unconverted.
void winEmeddedFonts::ShowFiles() {
  mFilling = true;
  mFiles->clear();
  for (int i = 0; i < mModel.Files().size(); ++i) {
    auto* item = new QListWidgetItem(mModel.FileName(i), mFiles);
    item->setData(Qt::UserRole, mModel.Files()[i]);
  }
  for (const int i : mModel.SelectedFiles())
    if (QListWidgetItem* item = mFiles->item(i)) item->setSelected(true);
  mFilling = false;
  EnableButtons();
}

void winEmeddedFonts::EnableButtons() {
  mRemoveFont->setEnabled(mModel.RemoveFontEnabled());
  mFiles->setEnabled(mModel.FileListEnabled());
  mAddFile->setEnabled(mModel.AddFileEnabled());
  mRemoveFile->setEnabled(mModel.RemoveFileEnabled());
}

void winEmeddedFonts::FaceSelectionChanged() {
  QList<qint64> rows;
  for (const QModelIndex& index : mFaces->selectionModel()->selectedRows()) rows.append(RowIdentity(index.row()));
  mModel.SelectFaces(rows);
  ShowFiles();
}

void winEmeddedFonts::FacesMoved() {
  // The rows stand in their new order; each face goes to its row's place, the first first, so
  // that every later move leaves the earlier ones where they are.
  for (int i = 0; i + 1 < mFaces->rowCount(); ++i) mModel.MoveFace(RowIdentity(i), i);
  // Takes the table's selection into the model before the redraw, which would otherwise restore
  // the model's earlier one.
  FaceSelectionChanged();
  ShowFaces();
}

void winEmeddedFonts::canAddFont_Action() {
  // The entry row is selected in the model first, so that the redraw highlights it and the file
  // list follows.
  mModel.SelectFaces({claEmbeddedFontsDialog::kEntryRow});
  ShowFaces();
  const int last = mFaces->rowCount() - 1;
  // NoUpdate makes the cell current without touching the selection just restored. The text typed
  // there is handled by the itemChanged connection.
  mFaces->setCurrentCell(last, 0, QItemSelectionModel::NoUpdate);
  mFaces->editItem(mFaces->item(last, 0));
}

void winEmeddedFonts::canRemoveFont_Action() {
  mModel.RemoveSelectedFaces();
  ShowFaces();
}

void winEmeddedFonts::canRemoveFile_Action() {
  mModel.RemoveSelectedFiles();
  ShowFiles();
}

void winEmeddedFonts::SetStyleOfRow(int row, qint64 style) {
  mModel.SetStyle(RowIdentity(row), style);
  ShowFaces();
}

void winEmeddedFonts::canAddFile_MenuAction(int tag) {
  QStringList files;
  if (tag == 1 && ChooseFontFiles) files = ChooseFontFiles();
  if (tag == 2 && ChooseFontFolder) {
    const QString folder = ChooseFontFolder();
    if (!folder.isEmpty()) files = claEmbeddedFontsDialog::FontFilesOfFolder(folder);
  }
  // A cancelled chooser, a folder without font files and any other tag all end here, with model
  // and focus unchanged.
  if (files.isEmpty()) return;
  mModel.AddFiles(files);
  ShowFiles();
  mFiles->setFocus();
}

// One font file among the dragged ones is enough; DropFiles leaves out the rest. Nothing is
// accepted while the file list is disabled.
bool winEmeddedFonts::AcceptsDrop(const QStringList& files) const {
  if (!mModel.FileListEnabled()) return false;
  for (const QString& file : files)
    if (claEmbeddedFontsDialog::IsFontFile(file)) return true;
  return false;
}

void winEmeddedFonts::DropFiles(const QStringList& files) {
  if (!mModel.FileListEnabled()) return;
  QStringList fonts;
  for (const QString& file : files)
    if (claEmbeddedFontsDialog::IsFontFile(file)) fonts.append(file);
  if (fonts.isEmpty()) return;
  mModel.AddFiles(fonts);
  ShowFiles();
}

bool winEmeddedFonts::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mFiles->viewport()) {
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      // Drag enter and drag move events both derive from QDropEvent, so one cast serves both.
      auto* drag = static_cast<QDropEvent*>(event);
      if (AcceptsDrop(LocalFiles(drag->mimeData())))
        drag->acceptProposedAction();
      else
        drag->ignore();
      // Returning true keeps the list's own drag handling from seeing the event and answering it
      // differently.
      return true;
    }
    if (event->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      DropFiles(LocalFiles(drop->mimeData()));
      drop->acceptProposedAction();
      return true;
    }
  }
  if (watched == mFaces && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // While a family is edited the keys go to the cell's editor, not here.
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
      canRemoveFont_Action();
      return true;
    }
  }
  return claDialogWindow::eventFilter(watched, event);
}

void winEmeddedFonts::resizeEvent(QResizeEvent* event) {
  // Both differences are negative below the design size. At 690 x 450 they are -10 and -26, so the
  // face list becomes 300 x 378 and the file list starts at 332, still 12 after the face list's
  // right edge.
  const int dw = event->size().width() - kDesignWidth;
  const int dh = event->size().height() - kDesignHeight;
  auto place = [dw, dh](QWidget* w, Place p) {
    const int left = p.left + (p.right && !p.growW ? dw : 0);
    const int top = p.top + (p.bottom && !p.growH ? dh : 0);
    w->setGeometry(left, top, p.width + (p.growW ? dw : 0), p.height + (p.growH ? dh : 0));
  };
  // At the design size, OK ends at 680 x 456, which leaves 20 to the right and bottom edges at
  // every size.
  place(mOK, {600, 436, 80, 20, true, true, false, false});
  place(mCancel, {480, 436, 108, 20, true, true, false, false});
  place(mFaces, {20, 20, 310, 404, false, false, true, true});
  place(mFiles, {342, 20, 338, 268, true, false, false, true});
  place(mRemoveFile, {376, 300, 22, 22, true, true, false, false});
  place(mAddFile, {342, 300, 22, 22, true, true, false, false});
  place(mRemoveFont, {54, 436, 22, 22, false, true, false, false});
  place(mAddFont, {20, 436, 22, 22, false, true, false, false});
  place(mHint, {342, 334, 338, 33, true, true, false, false});
  place(mLink, {342, 361, 338, 20, true, true, false, false});
  claDialogWindow::resizeEvent(event);
}
