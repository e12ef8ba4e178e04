/*
 * Puts a note with a text and a folder button into a window's status line, replacing the note
 * shown before. A click passes the folder to the opener, and a failure it reports takes the place
 * of the text.
 */
#include "claFinishedNote.h"

#include "Multilingual.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>

// The opener is kept as a member of its own: the click comes long after Show returned, when a
// default argument is gone.
claFinishedNote::claFinishedNote(QWidget* parent, const QString& text, const QString& folder,
                                 const claFolderOpener& opener)
    : QWidget(parent), mFolder(folder), mOpener(opener) {
  setObjectName(QStringLiteral("claFinishedNote"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 0, 4, 0);
  mText = new QLabel(text, this);
  mText->setObjectName(QStringLiteral("staFinished"));
  mText->setTextFormat(Qt::PlainText);  // a folder's name is no markup
  mText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A long folder's name takes more lines rather than cutting the note.
  mText->setWordWrap(true);
  mOpen = new QPushButton(Multilingual::GetString(QStringLiteral("FinishedNoteOpenFolder")), this);
  mOpen->setObjectName(QStringLiteral("btnOpenFolder"));
  mOpen->setFocusPolicy(Qt::NoFocus);  // the keys stay with the document
  row->addWidget(mText, 1);
  row->addWidget(mOpen);
  connect(mOpen, &QPushButton::clicked, this, &claFinishedNote::OpenFolder);
}

claFinishedNote* claFinishedNote::Show(QMainWindow& window, const QString& text, const QString& folder,
                                       const claFolderOpener& opener) {
  QStatusBar* line = window.statusBar();
  if (auto* last = line->findChild<claFinishedNote*>(QString(), Qt::FindDirectChildrenOnly)) {
    // removeWidget only takes the note out of the line and hides it. Deleting waits for the event
    // loop, so a handler of the old note may still be running.
    line->removeWidget(last);
    last->deleteLater();
  }
  auto* note = new claFinishedNote(line, text, folder, opener);
  line->addWidget(note, 1);
  note->show();
  line->show();
  return note;
}

QString claFinishedNote::Text() const { return mText->text(); }

void claFinishedNote::OpenFolder() {
  // An empty answer means success and leaves the text alone; after a failure Text() returns the
  // reason.
  mOpener.Open(mFolder, this, [this](const QString& failure) {
    if (failure.isEmpty()) return;
    mText->setText(failure);
    update();
  });
}
