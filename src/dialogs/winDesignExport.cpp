/*
 * Lets the user edit the information text and preview picture of a design before it is exported.
 * Run copies both into a dialog of its own, shows it and copies them back only when OK was
 * pressed, so the caller's values survive any other way of closing. The text is held to its byte
 * limit while it is edited, by a handler connected in the constructor; a text that Run passes in
 * is therefore cut as well.
 */
#include "winDesignExport.h"

#include "Multilingual.h"
#include "claBinaryStream.h"
#include "claControlPictures.h"
#include "claDialogButton.h"
#include "claIconCanvas.h"
#include "claTextAreaSelectAll.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QTextCursor>

winDesignExport::winDesignExport(QWidget* parent) : claDialogWindow(parent) {
  setWindowTitle(Multilingual::GetString(QStringLiteral("DesignExportTitle")));
  setFixedSize(524, 224);
  Label1 = new QLabel(Multilingual::GetString(QStringLiteral("DesignExportMessage")), this);
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label1->setTextInteractionFlags(Qt::NoTextInteraction);
  Label1->setGeometry(20, 20, 484, 36);

  canPreview = new claIconCanvas(this);
  canPreview->setGeometry(20, 68, 106, 106);
  canPreview->IconWidth = kPreviewSide;
  canPreview->IconHeight = kPreviewSide;
  canPreview->DefaultIcon = claControlPictures::Resource(QStringLiteral("picDefaultDesign.png"));
  canPreview->setFocusPolicy(Qt::StrongFocus);
  // A modal dialog keeps the program's menu bar from the well, so the dialog offers its keys.
  canPreview->AddEditShortcuts();

  txtInformation = new claTextAreaSelectAll(this);
  txtInformation->setGeometry(138, 68, 366, 106);
  txtInformation->setAcceptRichText(false);
  // Tab moves on to OK instead of entering a tab character in the text.
  txtInformation->setTabChangesFocus(true);
  txtInformation->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The file keeps 255 bytes of the text; the dialog shows no more than will be kept.
  connect(txtInformation, &QTextEdit::textChanged, this, [this] {
    const QByteArray utf8 = txtInformation->Text().toUtf8();
    // The limit counts UTF-8 bytes, not characters: 128 letters "é" take 256 bytes and are already
    // too long.
    if (utf8.size() <= kInformationBytes) return;
    const QString kept = QString::fromUtf8(claTruncateUtf8(utf8, kInformationBytes));
    // Without the block, setPlainText would call this handler again from within itself. It also
    // puts the cursor at the start, hence the move to the end, where typing can go on.
    QSignalBlocker block(txtInformation);
    txtInformation->setPlainText(kept);
    txtInformation->moveCursor(QTextCursor::End);
  });

  // Captioned by the dialog base when it opens; OK rightmost.
  pusCancel = new claDialogButton(this);
  pusCancel->setGeometry(304, 190, 108, 20);
  pusOK = new claDialogButton(this);
  pusOK->setGeometry(424, 190, 80, 20);
  pusOK->setDefault(true);

  setTabOrder(txtInformation, pusOK);
  setTabOrder(pusOK, pusCancel);
  setTabOrder(pusCancel, canPreview);
}

void winDesignExport::Event_Open() {
  setWindowTitle(Multilingual::GetString(QStringLiteral("DesignExportTitle")));
  SetActionButton(pusOK);
  SetCancelButton(pusCancel);
}

bool winDesignExport::Run(QWidget* parent, claProject* project, QString& information, QImage& picture) {
  winDesignExport dialog(parent);
  dialog.txtInformation->setPlainText(information);
  dialog.txtInformation->SetSelStart(0);
  // Selects the whole text, so that typing replaces it. QString::size counts UTF-16 units, two for
  // an emoji, while the selection is measured in characters.
  dialog.txtInformation->SetSelLength(claTextAreaSelectAll::UnitsToCharacters(dialog.txtInformation->Text(),
                                                                              dialog.txtInformation->Text().size()));
  dialog.canPreview->Base = project;
  dialog.canPreview->Icon = picture;
  dialog.canPreview->update();
  const claDialogButton* pressed = dialog.ShowModalWithin(parent);
  const bool confirmed = pressed && pressed == dialog.pusOK;
  if (confirmed) {
    information = dialog.txtInformation->Text();
    picture = dialog.canPreview->Icon;
  }
  dialog.close();
  return confirmed;
}
