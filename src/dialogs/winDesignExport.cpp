#include "winDesignExport.h"

#include "Multilingual.h"
#include "claDialogButton.h"
#include "claIconCanvas.h"
#include "claBinaryStream.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
// The design chooser shows the preview at half this size.
constexpr int kPreviewWidth = 560;
constexpr int kPreviewHeight = 420;
constexpr qsizetype kInformationBytes = 255;
}  // namespace

winDesignExport::winDesignExport(QWidget* parent) : claDialogWindow(parent) {
  setWindowTitle(Multilingual::GetString(QStringLiteral("DesignExportTitle")));
  txtInformation = new QPlainTextEdit(this);
  canPreview = new claIconCanvas(this);
  canPreview->IconWidth = kPreviewWidth;
  canPreview->IconHeight = kPreviewHeight;
  canPreview->setMinimumSize(kPreviewWidth / 2, kPreviewHeight / 2);
  // Captioned by the dialog base when it opens.
  mOK = new claDialogButton(this);
  mCancel = new claDialogButton(this);
  mOK->setDefault(true);
  // The file keeps 255 bytes of the text; the dialog shows no more than will be kept.
  connect(txtInformation, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = txtInformation->toPlainText();
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= kInformationBytes) return;
    const QString kept = QString::fromUtf8(claTruncateUtf8(utf8, kInformationBytes));
    QSignalBlocker block(txtInformation);
    txtInformation->setPlainText(kept);
    txtInformation->moveCursor(QTextCursor::End);
  });
  auto* fields = new QHBoxLayout;
  auto* text = new QVBoxLayout;
  text->addWidget(new QLabel(Multilingual::GetString(QStringLiteral("DesignExportInformation")), this));
  text->addWidget(txtInformation, 1);
  fields->addLayout(text, 1);
  fields->addWidget(canPreview);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(mCancel);
  buttons->addWidget(mOK);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields, 1);
  layout->addLayout(buttons);
  resize(640, 300);
}

void winDesignExport::Event_Open() {
  SetActionButton(mOK);
  SetCancelButton(mCancel);
}

bool winDesignExport::Run(QWidget* parent, claProject* project, QString& information, QImage& picture) {
  winDesignExport dialog(parent);
  dialog.txtInformation->setPlainText(information);
  dialog.txtInformation->selectAll();
  dialog.canPreview->Base = project;
  dialog.canPreview->Icon = picture;
  dialog.canPreview->update();
  const claDialogButton* pressed = dialog.ShowModalWithin(parent);
  dialog.close();
  if (!pressed || pressed != dialog.mOK) return false;
  information = dialog.txtInformation->toPlainText();
  picture = dialog.canPreview->Icon;
  return true;
}
