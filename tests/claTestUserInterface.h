#pragma once

#include "claUserInterface.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutex>
#include <QList>
#include <QThread>
#include <QTimer>
#include <QStringList>
#include <functional>
#include <utility>

// Records every message instead of showing a box, so tests never block on a modal dialog. With
// SetBoxesRunLoop an error and a question act as QMessageBox::exec does: each runs an event loop of
// its own, in which sockets, timers and queued calls go on, and is answered from that loop only
// once the test's condition holds (at once when none is set, still from inside the loop).
class claTestUserInterface : public claUserInterface {
 public:
  void ShowError(const QString& text) override {
    Record(text, true);
    RunBox();
  }
  // A note is a box too: its loop runs as an error's does.
  void ShowMessage(const QString& text) override {
    Record(text, false);
    RunBox();
  }
  void ShowErrorMessage(const QString& title, const QString& message, const QString& explanation,
                        const QString& buttonCaption) override {
    // The program's error box (Host().Error) is this one: it runs its loop as ShowError does.
    Record(message + QLatin1Char('\n') + explanation, true);
    RunBox();
  }
  void Beep() override {
    QMutexLocker lock(&mMutex);
    ++mBeeps;
  }
  // Records the question and answers it with the answer set by SetQuestionAnswer (true: the action).
  // What SetWhileAsked set runs first, as a modal box's event loop lets the program run meanwhile.
  bool ShowQuestion(const QString& message, const QString& explanation, const QString& actionCaption,
                    const QString& cancelCaption) override {
    std::function<void()> meanwhile;
    {
      QMutexLocker lock(&mMutex);
      mQuestions << message + QLatin1Char('\n') + explanation;
      meanwhile = std::exchange(mWhileAsked, nullptr);
    }
    if (meanwhile) meanwhile();
    RunBox();
    QMutexLocker lock(&mMutex);
    return mQuestionAnswer;
  }
  // Errors and questions run a loop of their own until `answerWhen` holds (empty: the loop's
  // first turn). A box left open past kBoxDeadlineMs is answered all the same and counted.
  static constexpr int kBoxDeadlineMs = 120000;
  void SetBoxesRunLoop(bool on, std::function<bool()> answerWhen = {}) {
    QMutexLocker lock(&mMutex);
    mBoxesRunLoop = on;
    mAnswerWhen = std::move(answerWhen);
  }
  // The boxes open now, and those answered only at the deadline.
  int OpenBoxes() const {
    QMutexLocker lock(&mMutex);
    return mOpenBoxes;
  }
  int BoxesTimedOut() const {
    QMutexLocker lock(&mMutex);
    return mBoxesTimedOut;
  }
  // Runs once, inside the next question.
  void SetWhileAsked(std::function<void()> meanwhile) {
    QMutexLocker lock(&mMutex);
    mWhileAsked = std::move(meanwhile);
  }
  // Records the three-button question and answers with the answer set by SetChoiceAnswer (Cancel
  // at first).
  Choice ShowChoice(const QString& message, const QString& explanation, const QString& actionCaption,
                    const QString& alternateCaption, const QString& cancelCaption) override {
    {
      QMutexLocker lock(&mMutex);
      mQuestions << message + QLatin1Char('\n') + explanation;
    }
    RunBox();
    QMutexLocker lock(&mMutex);
    return mChoiceAnswer;
  }
  // Records the question of several buttons and answers with the index set by SetButtonsAnswer
  // (the last, cancel, at first).
  int ShowButtons(const QString& message, const QString& explanation, const QStringList& captions) override {
    {
      QMutexLocker lock(&mMutex);
      mQuestions << message + QLatin1Char('\n') + explanation;
    }
    RunBox();
    QMutexLocker lock(&mMutex);
    return mButtonsAnswer >= 0 && mButtonsAnswer < captions.size() ? mButtonsAnswer : int(captions.size()) - 1;
  }
  void SetButtonsAnswer(int answer) {
    QMutexLocker lock(&mMutex);
    mButtonsAnswer = answer;
  }
  void SetChoiceAnswer(Choice answer) {
    QMutexLocker lock(&mMutex);
    mChoiceAnswer = answer;
  }
  // Records the program error dialog and answers with the answer set by SetProgramErrorAnswer
  // (Ignore at first).
  ProgramErrorAnswer ShowProgramError(const ProgramErrorDialog& dialog) override {
    QMutexLocker lock(&mMutex);
    mProgramErrors << dialog;
    return mProgramErrorAnswer;
  }
  void SetProgramErrorAnswer(ProgramErrorAnswer answer) {
    QMutexLocker lock(&mMutex);
    mProgramErrorAnswer = answer;
  }
  QList<ProgramErrorDialog> ProgramErrors() const {
    QMutexLocker lock(&mMutex);
    return mProgramErrors;
  }
  void SetQuestionAnswer(bool action) {
    QMutexLocker lock(&mMutex);
    mQuestionAnswer = action;
  }
  QStringList Questions() const {
    QMutexLocker lock(&mMutex);
    return mQuestions;
  }
  int Beeps() const {
    QMutexLocker lock(&mMutex);
    return mBeeps;
  }

  // Answers the save dialog with the path set by SetSaveFileAnswer (empty at first: cancelled) and
  // records where it started and what it suggested.
  QString ChooseSaveFile(const QString& startFolder, const QString& suggestedName) override {
    QMutexLocker lock(&mMutex);
    mSaveDialogs << startFolder + QLatin1Char('\n') + suggestedName;
    return mSaveFileAnswer;
  }
  void SetSaveFileAnswer(const QString& path) {
    QMutexLocker lock(&mMutex);
    mSaveFileAnswer = path;
  }
  QStringList SaveDialogs() const {
    QMutexLocker lock(&mMutex);
    return mSaveDialogs;
  }
  // Answer the open-file and folder choosers with the paths set here (empty at first: cancelled)
  // and record the file types each open-file chooser was asked for.
  QString ChooseOpenFile(const QString& fileTypes) override {
    QMutexLocker lock(&mMutex);
    mOpenDialogs << fileTypes;
    return mOpenFileAnswer;
  }
  QString ChooseFolder() override {
    QMutexLocker lock(&mMutex);
    ++mFolderDialogs;
    return mFolderAnswer;
  }
  void SetOpenFileAnswer(const QString& path) {
    QMutexLocker lock(&mMutex);
    mOpenFileAnswer = path;
  }
  void SetFolderAnswer(const QString& path) {
    QMutexLocker lock(&mMutex);
    mFolderAnswer = path;
  }
  QStringList OpenDialogs() const {
    QMutexLocker lock(&mMutex);
    return mOpenDialogs;
  }
  int FolderDialogs() const {
    QMutexLocker lock(&mMutex);
    return mFolderDialogs;
  }
  // Records the addresses the program would open in the browser or the file manager.
  void OpenUrl(const QUrl& url) override {
    QMutexLocker lock(&mMutex);
    mOpenedUrls << url;
  }
  QList<QUrl> OpenedUrls() const {
    QMutexLocker lock(&mMutex);
    return mOpenedUrls;
  }

  // Of the messages, those shown as errors (the stop icon), not as notes.
  QStringList Errors() const {
    QMutexLocker lock(&mMutex);
    return mErrors;
  }
  QStringList Messages() const {
    QMutexLocker lock(&mMutex);
    return mMessages;
  }
  void Clear() {
    QMutexLocker lock(&mMutex);
    mMessages.clear();
    mErrors.clear();
    mQuestions.clear();
    mProgramErrors.clear();
    mProgramErrorAnswer = ProgramErrorAnswer::Ignore;
    mBeeps = 0;
    mQuestionAnswer = true;
    mButtonsAnswer = -1;
    mWhileAsked = nullptr;
    mSaveDialogs.clear();
    mSaveFileAnswer.clear();
    mOpenedUrls.clear();
    mOpenDialogs.clear();
    mOpenFileAnswer.clear();
    mFolderDialogs = 0;
    mFolderAnswer.clear();
    mBoxesRunLoop = false;
    mAnswerWhen = nullptr;
    mBoxesTimedOut = 0;
  }

 private:
  void RunBox() {
    std::function<bool()> answerWhen;
    {
      QMutexLocker lock(&mMutex);
      if (!mBoxesRunLoop || QThread::currentThread() != QCoreApplication::instance()->thread()) return;
      answerWhen = mAnswerWhen;
      ++mOpenBoxes;
    }
    QEventLoop loop;
    QDeadlineTimer deadline(kBoxDeadlineMs);
    bool timedOut = false;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (deadline.hasExpired()) timedOut = true;
      if (timedOut || !answerWhen || answerWhen()) loop.quit();
    });
    poll.start();
    loop.exec();
    QMutexLocker lock(&mMutex);
    --mOpenBoxes;
    if (timedOut) ++mBoxesTimedOut;
  }
  void Record(const QString& text, bool error) {
    QMutexLocker lock(&mMutex);
    mMessages << text;
    if (error) mErrors << text;
  }
  QStringList mErrors;  // of mMessages, those shown as errors
  mutable QMutex mMutex;
  QStringList mMessages;
  QStringList mQuestions;
  bool mQuestionAnswer = true;
  std::function<void()> mWhileAsked;
  int mButtonsAnswer = -1;
  Choice mChoiceAnswer = Choice::Cancel;
  QStringList mSaveDialogs;
  QString mSaveFileAnswer;
  QList<QUrl> mOpenedUrls;
  QStringList mOpenDialogs;
  QString mOpenFileAnswer;
  int mFolderDialogs = 0;
  QString mFolderAnswer;
  QList<ProgramErrorDialog> mProgramErrors;
  ProgramErrorAnswer mProgramErrorAnswer = ProgramErrorAnswer::Ignore;
  int mBeeps = 0;
  bool mBoxesRunLoop = false;
  std::function<bool()> mAnswerWhen;
  int mOpenBoxes = 0;
  int mBoxesTimedOut = 0;
};

// The test user interface installed in the application of every test executable.
claTestUserInterface& TestUserInterface();
