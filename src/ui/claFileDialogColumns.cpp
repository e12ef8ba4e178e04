/*
 * Widens the detail columns of Qt's file dialogs to fit their texts and the dialog with them. An
 * application-wide event filter catches a dialog's Show event, fits it once at that moment, and
 * connects the same fitting to its file model, so that it runs again whenever a folder has loaded.
 */
#include "claFileDialogColumns.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QTreeView>
#include <algorithm>

namespace {

// The room a name keeps beside the detail columns.
constexpr int kNameRoom = 260;

}  // namespace

claFileDialogColumns::claFileDialogColumns(QObject* parent) : QObject(parent) {}

void claFileDialogColumns::Install() {
  static claFileDialogColumns* filter = nullptr;
  if (filter || !qApp) return;
  filter = new claFileDialogColumns(qApp);
  qApp->installEventFilter(filter);
}

void claFileDialogColumns::Fit(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!view || !view->header()) return;
  QHeaderView* header = view->header();
  int wanted = kNameRoom;
  for (int column = 1; column < header->count(); ++column) {
    if (header->isSectionHidden(column)) continue;
    // The widest of the header's caption and the cells listed now.
    const int width = std::max(static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(column),
                               header->sectionSizeHint(column));
    // Columns only grow here, so a width the user has enlarged is kept.
    if (width > header->sectionSize(column)) header->resizeSection(column, width);
    wanted += header->sectionSize(column);
  }
  // With details of 80, 70 and 120, wanted is 260 + 270 = 530; a viewport of 450 lacks 80, so the
  // dialog becomes 80 wider, if the screen has the room.
  const int missing = wanted - view->viewport()->width();
  if (missing <= 0) return;
  int limit = dialog.width() + missing;
  if (const QScreen* screen = dialog.screen()) limit = std::min(limit, screen->availableGeometry().width());
  if (limit > dialog.width()) dialog.resize(limit, dialog.height());
}

bool claFileDialogColumns::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show) return false;
  auto* dialog = qobject_cast<QFileDialog*>(watched);
  if (!dialog) return false;
  Fit(*dialog);
  // The rows come from the model's thread, for each folder the dialog goes to.
  if (auto* model = dialog->findChild<QFileSystemModel*>(); model && !model->property("claFitsColumns").toBool()) {
    // The mark on the model keeps a dialog that is shown again from being connected twice.
    model->setProperty("claFitsColumns", true);
    QPointer<QFileDialog> guard = dialog;
    connect(model, &QFileSystemModel::directoryLoaded, dialog, [guard] {
      if (guard) Fit(*guard);
    });
  }
  // False lets the dialog receive its Show event as usual.
  return false;
}
