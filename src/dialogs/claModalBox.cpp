#include "claModalBox.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVariant>

namespace claModalBox {

bool IsBox(const QWidget* widget, bool shown) {
  const auto* dialog = qobject_cast<const QDialog*>(widget);
  if (!dialog || !dialog->isWindow() || (shown && !dialog->isVisible())) return false;
  if (!dialog->isModal() && dialog->windowModality() == Qt::NonModal) return false;
  if (qobject_cast<const QMessageBox*>(dialog) || qobject_cast<const QFileDialog*>(dialog)) return true;
  const QByteArray kind = dialog->metaObject()->className();
  return kind == "winBuildError" || kind == "winMissingValues" || kind == "winProgramError";
}

QStringList Texts(const QWidget& box) {
  QStringList texts;
  if (!box.windowTitle().isEmpty()) texts << box.windowTitle();
  for (const QWidget* part : box.findChildren<QWidget*>()) {
    if (!part->isVisibleTo(&box)) continue;
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(part)) text = label->text();
    else if (const auto* field = qobject_cast<const QLineEdit*>(part)) text = field->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(part)) text = button->text();
    // A label drawn by the program's own widgets keeps its text in a property of that name.
    else if (const QVariant own = part->property("text"); own.canConvert<QString>()) text = own.toString();
    // The program's labels break long paths at zero-width spaces, which a reader would not see.
    text = text.remove(QChar(0x200B)).trimmed();
    if (!text.isEmpty() && !texts.contains(text)) texts << text;
  }
  return texts;
}

}  // namespace claModalBox
