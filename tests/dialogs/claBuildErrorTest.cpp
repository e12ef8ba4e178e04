// Build errors: shown on the main thread in the build error dialog while the build waits.
#include "export/BuildFixture.h"
#include "Multilingual.h"
#include "claDialogButton.h"
#include "claEditor.h"
#include "claLabelLink.h"
#include "claShowPropertyBuildError.h"
#include "claUndoManager.h"
#include "winBuildError.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <functional>

namespace {
// Looks through the top-level widgets for a visible build error dialog, so one that was closed but
// not yet destroyed is passed over. Returns null while none is up, which is the usual result of a
// poll.
winBuildError* OpenDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<winBuildError*>(w); d && d->isVisible()) return d;
  return nullptr;
}

// Answers every build error dialog that opens with `answer`, and counts them.
class Answerer {
 public:
  // The call that opens a dialog does not return until it is answered, so the answer has to come
  // from inside the dialog's own event loop. The 5 ms timer fires there, which is why an Answerer
  // must exist before the call that reports the error.
  explicit Answerer(std::function<void(winBuildError&)> answer) : mAnswer(std::move(answer)) {
    mTimer.setInterval(5);
    QObject::connect(&mTimer, &QTimer::timeout, [this] {
      winBuildError* d = OpenDialog();
      // Each report gets a new dialog, possibly at the address of the last one: mark what was answered.
      if (!d || d->property("answered").toBool()) return;
      // Marked before the callback runs: a poll that comes while the callback is still at work, or
      // finds the dialog still visible after it, must not answer the same dialog twice.
      d->setProperty("answered", true);
      ++Seen;
      mAnswer(*d);
    });
    mTimer.start();
  }
  // Counts dialogs, not polls, so a test can prove that a later report opened none.
  int Seen = 0;

 private:
  // The connection has the timer as its sender and ends with it, so no poll reaches an Answerer
  // that has gone out of scope.
  QTimer mTimer;
  std::function<void(winBuildError&)> mAnswer;
};

// Replaces the whole text instead of appending to it, so a callback can type several values one
// after another and read the state of OK after each.
void Type(winBuildError& d, const QString& text) { d.txtProperty()->setText(text); }

// Holds one project with an editor attached that counts requests to save changes. The context `c`
// stands for a single build run and keeps its cancelled state, so a test that needs a fresh run
// replaces it.
class BuildErrors : public BuildFixture {
 protected:
  claEditor editor;
  int saveChanges = 0;
  std::unique_ptr<claCreateWebsite> c;

  void SetUp() override {
    project.Editor = &editor;
    QObject::connect(&editor, &claEditor::SetSaveChanges, [this] { ++saveChanges; });
    c = Context(BuildKind::Publish);
  }
  void AskPageUrl(const QString& defaultValue = {}) {
    c->BuildError(QStringLiteral("missing"), &project.Dyn(), QStringLiteral("PageUrl"), QStringLiteral("Address"), 0,
                  defaultValue, QStringLiteral("https://"), QString(), QString());
  }
};
}  // namespace

// OK on a plain report still cancels the run, as there is no value to go on with. The two later
// reports, one plain and one asking for a value, go to the same cancelled context and return
// without a dialog, so Seen stays at 1.
TEST_F(BuildErrors, APlainReportCancelsTheRunAndASecondOneShowsNothing) {
  QString explanation;
  // Both flags start at the opposite of what is expected, so the test also fails if the callback
  // never runs.
  bool linkShown = true;
  bool okEnabled = false;
  Answerer answer([&](winBuildError& d) {
    explanation = d.staExplanation()->text();
    linkShown = d.staInfoLink()->isVisibleTo(&d);
    okEnabled = d.pusOK()->isEnabled();
    d.pusOK()->click();
  });
  c->BuildError(QStringLiteral("A product needs a shopping cart."), QString(), false);
  EXPECT_TRUE(c->CancelBuild);
  EXPECT_EQ(explanation, Multilingual::GetString(QStringLiteral("BuildErrorError")));
  EXPECT_FALSE(linkShown);
  EXPECT_TRUE(okEnabled);
  c->BuildError(QStringLiteral("again"), QString(), true);
  AskPageUrl();
  EXPECT_EQ(answer.Seen, 1);
}

TEST_F(BuildErrors, OkIsEnabledOnlyWhileTheFieldHoldsAValue) {
  std::vector<bool> states;
  Answerer answer([&](winBuildError& d) {
    // Read before anything is typed: the field starts empty because no default is passed, which
    // gives the first false.
    states.push_back(d.pusOK()->isEnabled());
    Type(d, QStringLiteral("a"));
    states.push_back(d.pusOK()->isEnabled());
    Type(d, QString());
    states.push_back(d.pusOK()->isEnabled());
    // The field is empty again and OK disabled at this point, so Cancel has to end the dialog.
    d.pusCancel()->click();
  });
  c->BuildError(QStringLiteral("m"), &project.Dyn(), QStringLiteral("AdminPassword"), QStringLiteral("Password"), 0,
                QString(), QString(), QString(), QString());
  EXPECT_EQ(states, (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(c->CancelBuild);
}

TEST_F(BuildErrors, AConfirmedSiteAddressIsCompletedStoredAsOneUndoStepAndRemembered) {
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"example.com/", "https://example.com"},
      {"HTTP://Example.com", "HTTP://Example.com"},
      {"https://example.com/a//", "https://example.com/a/"},
  };
  for (const auto& k : cases) {
    c = Context(BuildKind::Publish);
    const int steps = project.UndoManager()->StepNames().size();
    // Created inside the loop so that the previous round's poller is gone and a single one answers
    // each dialog.
    Answerer answer([&](winBuildError& d) {
      Type(d, QString::fromUtf8(k.typed));
      d.pusOK()->click();
    });
    AskPageUrl();
    EXPECT_FALSE(c->CancelBuild);
    EXPECT_EQ(project.Dyn().GetString(u"PageUrl"), QString::fromUtf8(k.stored));
    // Asked for in lower case although the report named it PageUrl: remembered values are found
    // whatever the case of the name.
    EXPECT_EQ(c->LastBuildErrorData(QStringLiteral("pageurl")), QString::fromUtf8(k.stored));
    ASSERT_EQ(project.UndoManager()->StepNames().size(), steps + 1);
    EXPECT_EQ(project.UndoManager()->StepNames().last(), Multilingual::GetString(QStringLiteral("UndoModification")));
  }
  EXPECT_EQ(saveChanges, 3);
}

// One dialog is retyped four times. A space, markup characters and a bare scheme each disable OK;
// the last, usable address enables it again, so a bad entry does not lock the field for good.
TEST_F(BuildErrors, AnAddressThatCannotBeUsedKeepsOkDisabled) {
  std::vector<bool> states;
  Answerer answer([&](winBuildError& d) {
    for (const char* typed : {"exa mple.com", "example.com\"><script>", "https://", "example.com"}) {
      Type(d, QString::fromUtf8(typed));
      states.push_back(d.pusOK()->isEnabled());
    }
    d.pusCancel()->click();
  });
  AskPageUrl();
  EXPECT_EQ(states, (std::vector<bool>{false, false, false, true}));
}

TEST_F(BuildErrors, CancelOrTheCloseBoxCancelsTheRunAndChangesNothing) {
  // An address is stored first, so that "unchanged" can be told from "never set". The question is
  // still put, as the caption read from the dialog shows.
  project.Dyn().Assign(u"PageUrl", QByteArray("https://old.example"));
  for (bool closeBox : {false, true}) {
    c = Context(BuildKind::Publish);
    QString cancelCaption;
    Answerer answer([&](winBuildError& d) {
      cancelCaption = d.pusCancel()->text();
      Type(d, QStringLiteral("https://new.example"));
      if (closeBox)
        d.close();
      else
        d.pusCancel()->click();
    });
    c->GetPageUrl(QString(), true, true);
    EXPECT_TRUE(c->CancelBuild);
    EXPECT_EQ(cancelCaption, Multilingual::GetString(QStringLiteral("ButtonIgnore")));
    EXPECT_EQ(project.Dyn().GetString(u"PageUrl"), QStringLiteral("https://old.example"));
    // A refused address is not remembered either, so it cannot come back as a later proposal.
    EXPECT_FALSE(c->HasLastBuildErrorData(QStringLiteral("PageUrl")));
  }
  EXPECT_EQ(saveChanges, 0);
}

// The cancel button of the address question reads "Ignore" and lets the publish go on; Escape and
// the close box shut the window, which the caller must tell from it.
TEST_F(BuildErrors, EscapeAndTheCloseBoxAreToldApartFromTheCancelButton) {
  // The four ways to end the dialog give three answers: Escape and the close box count as the same
  // one.
  enum class Way { Ok, CancelButton, Escape, CloseBox };
  const struct {
    Way way;
    claBuildErrorAnswer answer;
  } cases[] = {
      {Way::Ok, claBuildErrorAnswer::Given},
      {Way::CancelButton, claBuildErrorAnswer::Declined},
      {Way::Escape, claBuildErrorAnswer::Dismissed},
      {Way::CloseBox, claBuildErrorAnswer::Dismissed},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(int(k.way));
    c = Context(BuildKind::Publish);
    Answerer answer([&](winBuildError& d) {
      // A usable address is typed in every case, so the answer depends only on how the dialog ends
      // and not on what the field holds.
      Type(d, QStringLiteral("https://new.example"));
      switch (k.way) {
        case Way::Ok: d.pusOK()->click(); break;
        case Way::CancelButton: d.pusCancel()->click(); break;
        case Way::Escape: {
          QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
          // Sent straight to the dialog and handled before the call returns, so the test does not
          // depend on which widget has the keyboard focus.
          QCoreApplication::sendEvent(&d, &escape);
          break;
        }
        case Way::CloseBox: d.close(); break;
      }
    });
    c->GetPageUrl(QString(), true, true);
    ASSERT_NE(c->ShowPropertyBuildError(), nullptr);
    EXPECT_EQ(c->ShowPropertyBuildError()->Answer, k.answer);
    // Declined and Dismissed both leave the run cancelled here, so CancelBuild alone cannot tell
    // them apart; the caller has to look at Answer.
    EXPECT_EQ(c->CancelBuild, k.answer != claBuildErrorAnswer::Given);
  }
}

// Both rounds share one context and one form. The first proposes "default@x"; the second is given
// the same default but proposes the address confirmed in the first.
TEST_F(BuildErrors, TheValueConfirmedBeforeIsProposedInsteadOfTheDefault) {
  std::vector<QString> proposed;
  Answerer answer([&](winBuildError& d) {
    proposed.push_back(d.txtProperty()->text());
    Type(d, QStringLiteral("shop@example.com"));
    d.pusOK()->click();
  });
  claDynamicVariables form(&project);
  form.Assign(u"Mail", QByteArray());
  for (int i = 0; i < 2; ++i)
    c->BuildError(QStringLiteral("m"), &form, QStringLiteral("Mail"), QStringLiteral("Mail"), 0,
                  QStringLiteral("default@x"), QString(), QString(), QString());
  EXPECT_EQ(proposed, (std::vector<QString>{"default@x", "shop@example.com"}));
}

// A password typed into the report must neither show on screen nor land in the undo journal.
TEST_F(BuildErrors, TheAdminPasswordIsTypedMaskedAndKeptOutOfTheJournal) {
  QLineEdit::EchoMode mode = QLineEdit::Normal;
  Answerer answer([&](winBuildError& d) {
    mode = d.txtProperty()->echoMode();
    Type(d, QStringLiteral("s3cret"));
    d.pusOK()->click();
  });
  // Taken before the question, as the journal must not grow at all: unlike the site address, a
  // stored password makes no undo record.
  const int records = project.UndoManager()->RecordCount();
  c->RequiresAdminPassword();
  EXPECT_EQ(mode, QLineEdit::Password);
  EXPECT_EQ(project.Dyn().GetString(u"AdminPassword"), QStringLiteral("s3cret"));
  EXPECT_EQ(project.UndoManager()->RecordCount(), records);
  EXPECT_FALSE(project.UndoManager()->JournalBytes().contains("s3cret"));
  c->RequiresAdminPassword();  // set now: nothing is asked
  EXPECT_EQ(answer.Seen, 1);
}

// GetPageUrl runs on a worker thread while the dialog and the Answerer's timer need the main
// thread's event loop. Waiting for the worker without running that loop would block both threads
// for good.
TEST_F(BuildErrors, AReportFromTheBuildThreadWaitsForTheAnswerOnTheMainThread) {
  Answerer answer([&](winBuildError& d) {
    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    Type(d, QStringLiteral("example.org"));
    d.pusOK()->click();
  });
  QString result;
  QThread* worker = QThread::create([&] { result = c->GetPageUrl(QString(), true, false); });
  QEventLoop loop;
  // The loop lives on the main thread, so the worker's signal is queued to it. A worker that ends
  // before exec() is entered still stops the loop.
  QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
  worker->start();
  loop.exec();
  // The finished signal comes shortly before the thread has really ended, so wait() must come
  // before the delete and before `result` is read.
  worker->wait();
  delete worker;
  EXPECT_EQ(result, QStringLiteral("https://example.org"));
  EXPECT_FALSE(c->CancelBuild);
}
