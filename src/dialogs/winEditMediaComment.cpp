#include "winEditMediaComment.h"

#include "Multilingual.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

winEditMediaComment::winEditMediaComment(const QString& text, QWidget* parent) : QDialog(parent) {
  setWindowTitle(Multilingual::GetString(QStringLiteral("MediaCommentTitle")));
  setModal(true);
  mText = new QPlainTextEdit(this);
  mText->setTabChangesFocus(false);
  mText->setPlainText(text);
  mText->selectAll();
  auto* ok = new QPushButton(Multilingual::GetString(QStringLiteral("ButtonOK")), this);
  auto* cancel = new QPushButton(Multilingual::GetString(QStringLiteral("ButtonCancel")), this);
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(mText, 1);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(420, 220);
}

QString winEditMediaComment::Text() const { return mText->toPlainText(); }
