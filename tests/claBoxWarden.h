#pragma once

// A box the program shows a test in this process (a build error report, a message box, a
// chooser) runs an event loop of its own until somebody answers it. The test answers it from a
// poll of its own (ModalDialogAnswer.h, a timer of the test) while that loop turns. One that
// nobody answers holds the test inside the box's loop, where no wait of the test ever sees its
// deadline: a refusal the test did not foresee ended at ctest's limit, naming nothing.
//
// The warden looks on a beat that runs in every loop, the box's own included. A box still open
// at its deadline ends as its close box ends it (the program goes on as after a user's cancel),
// and the running test fails naming the box and every text it showed, so that the refusal reads
// in the test's output and the test ends in its own words right after.

#include "claModalBox.h"
#include "support/claWaitFor.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

class claBoxWarden : public QObject {
 public:
  // A test answers its box at its first poll (a few milliseconds); a box that the machine is slow
  // to show fully is still answered long before this.
  static constexpr claTimeout kBoxAnswer = kWindowShown;

  explicit claBoxWarden(QObject* parent = nullptr) : QObject(parent) {
    mBeat.setInterval(20);
    QObject::connect(&mBeat, &QTimer::timeout, this, [this] { Look(); });
    mBeat.start();
  }

  // Whether `widget` is a box that waits on a person's answer (claModalBox.h: the program's own
  // box report reads the same rule).
  static bool IsBox(const QWidget* widget) { return claModalBox::IsBox(widget); }

  // What a box shows: its title, the texts of its labels and fields, the captions of its buttons.
  static QString Texts(const QWidget& box) { return claModalBox::Texts(box).join(QStringLiteral(" | ")); }

  // The boxes the warden ended, by their texts, and a shorter deadline for a test of the warden
  // itself (kBoxAnswer again when `timeout` is not given).
  QStringList Ended() const { return mEnded; }
  void SetDeadline(claTimeout timeout = kBoxAnswer) { mAnswer = timeout; }

 private:
  void Look() {
    QWidget* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (IsBox(widget)) box = widget;
    if (box != mBox.data()) {
      mBox = box;
      mDeadline = QDeadlineTimer(claScaled(mAnswer));
      return;
    }
    if (!box || !mDeadline.hasExpired()) return;
    const QString texts = Texts(*box);
    mEnded << texts;
    ADD_FAILURE() << "a " << box->metaObject()->className() << " nobody answered was open for "
                  << claWaitDetail::Seconds(claScaled(mAnswer)) << " and is closed unanswered: "
                  << texts.toStdString();
    mBox = nullptr;
    static_cast<QDialog*>(box)->reject();
  }

  QTimer mBeat;
  claTimeout mAnswer = kBoxAnswer;
  QPointer<QWidget> mBox;
  QDeadlineTimer mDeadline;
  QStringList mEnded;
};

// The warden of every test executable with windows.
claBoxWarden& BoxWarden();
