/*
 * Keeps the rows as checkable actions of a QMenu, each with its tag as action data, and uses the
 * combo box's one item as the face. SetSelectedTag and showPopup both store a tag, copy the row's
 * text to the face and raise Changed. The first show raises Open once.
 */
#include "claMenuPopup.h"

#include <QAction>
#include <QFontMetricsF>
#include <QMenu>

claMenuPopup::claMenuPopup(QWidget* parent) : QComboBox(parent), mMenu(new QMenu(this)) {}

claMenuPopup::~claMenuPopup() = default;

QString claMenuPopup::PaddedCaption(const QString& caption, int controlWidth) {
  QFont font;
  font.setPixelSize(14);
  const QFontMetricsF metrics(font);
  const qreal limit = controlWidth - 65;
  const QChar space(QLatin1Char(' '));
  // Without room for even one space the caption comes back as it is, never shortened; a control
  // under 65 pixels ends here too.
  if (metrics.horizontalAdvance(caption + space) > limit) return caption;
  // Start near the answer rather than measuring space by space: the page list has a row per page.
  const qreal spaceWidth = metrics.horizontalAdvance(space);
  const qreal room = limit - metrics.horizontalAdvance(caption);
  // With a width of 200 the limit is 135; a caption of 60 and spaces of 4 leave room for 18, so
  // the search starts at 17 and stops at 18.
  const qsizetype estimate = spaceWidth > 0 ? qsizetype(room / spaceWidth) : 0;
  QString padded = caption + QString(std::max<qsizetype>(0, estimate - 1), space);
  while (metrics.horizontalAdvance(padded + space) <= limit) padded += space;
  while (padded.size() > caption.size() && metrics.horizontalAdvance(padded) > limit) padded.chop(1);
  return padded;
}

void claMenuPopup::AddRow(const QString& caption, const QVariant& tag, bool enabled) {
  QAction* row = mMenu->addAction(PaddedCaption(caption, width()));
  row->setData(tag);
  row->setEnabled(enabled);
  row->setCheckable(true);
}

void claMenuPopup::AddSeparator() { mMenu->addSeparator(); }

void claMenuPopup::DeleteAllRows() { mMenu->clear(); }

void claMenuPopup::ShowFace(const QString& caption) {
  clear();
  addItem(caption);
  setCurrentIndex(0);
}

void claMenuPopup::SetSelectedTag(const QVariant& tag) {
  mSelectedTag = tag;
  const QList<QAction*> rows = mMenu->actions();
  for (QAction* row : rows) {
    if (row->isSeparator() || row->data() != mSelectedTag) continue;
    ShowFace(row->text());
    // Paints at once, so the new face is visible before the handlers of Changed run.
    repaint();
    Q_EMIT Changed();
  }
}

void claMenuPopup::showPopup() {
  const QList<QAction*> rows = mMenu->actions();
  // Choosing a checkable action toggles its mark, so the marks are set from the tag again at each
  // opening.
  for (QAction* row : rows)
    if (!row->isSeparator()) row->setChecked(row->data() == mSelectedTag);

  QAction* chosen = mMenu->exec(mapToGlobal(QPoint(0, 0)));
  // Separators and disabled rows cannot be chosen; dismissing or choosing the selected row
  // changes nothing.
  if (!chosen || chosen->data() == mSelectedTag) return;
  mSelectedTag = chosen->data();
  ShowFace(chosen->text());
  update();
  Q_EMIT Changed();
}

void claMenuPopup::showEvent(QShowEvent* event) {
  QComboBox::showEvent(event);
  if (mOpened) return;
  // Set before the signal, so a show caused by a handler does not raise Open again.
  mOpened = true;
  Q_EMIT Open();
}
