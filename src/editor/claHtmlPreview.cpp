#include "claHtmlPreview.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

claHtmlPreview::claHtmlPreview(QWidget* parent) : QWidget(parent), mLabel(new QLabel(this)) {
  auto* layout = new QVBoxLayout(this);
  mLabel->setAlignment(Qt::AlignCenter);
  mLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(mLabel);
}

void claHtmlPreview::LoadPage(const QString& file) {
  mFile = file;
  mLabel->setText(QDir::toNativeSeparators(file));
  Q_EMIT PageLoaded(file);
}
