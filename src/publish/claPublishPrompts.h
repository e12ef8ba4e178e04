#pragma once

#include <QSet>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

class QObject;

// The messages and questions of a publish window or run, shown one at a time and never inside
// the event that asked for them. A box runs an event loop of its own (QMessageBox::exec): shown
// from a socket's, a transport's or a login's handler, the connection whose signal is still on
// the stack could end and be deleted inside that loop. So each message, question or other work
// that may wait (a keychain call, a dialog) is queued and runs from a zero timer once the asker
// has returned, the next one only after the one before is answered: boxes never stack, and what
// a connection tells while a question is open is told after it.
//
// An error already told since the last Forget is not told again (a failure reported by several
// events of one attempt is one message). Main thread only; what is queued when the owner goes is
// dropped, and a box open then returns into nothing of it.
class claPublishPrompts {
 public:
  claPublishPrompts();
  ~claPublishPrompts();
  claPublishPrompts(const claPublishPrompts&) = delete;
  claPublishPrompts& operator=(const claPublishPrompts&) = delete;

  // An error message through the host, once per text and attempt.
  void Tell(const QString& text);
  // A note that is no error (a user's Stop told, a publish with warnings), once per text and
  // attempt as Tell's errors are.
  void Note(const QString& text);
  // A question through the host; `answered` gets true for the action.
  void Ask(const QString& message, const QString& explanation, const QString& actionCaption,
           const QString& cancelCaption, std::function<void(bool)> answered);
  // Work that may wait or show something of its own, in turn with the boxes.
  void Later(std::function<void()> work);
  // A connection's question as a request: `ask` runs in turn with the boxes and its answer goes
  // to `answered`; once `gone` holds (the asker's window or run ended) the answer is `refused`,
  // unasked.
  template <typename Answer>
  void Request(std::function<bool()> gone, Answer refused, std::function<Answer()> ask, std::function<void(Answer)> answered) {
    if (gone()) {
      answered(refused);
      return;
    }
    Later([gone = std::move(gone), refused, ask = std::move(ask), answered = std::move(answered)] {
      answered(gone() ? refused : ask());
    });
  }
  // A box or work of the queue runs now.
  bool Showing() const { return mShowing; }
  // Something is queued or runs.
  bool Pending() const { return mShowing || !mQueue.empty(); }
  // A new attempt: what was told may be told again.
  void Forget() { mTold.clear(); }
  // Drops what is queued and not yet shown.
  void Clear() { mQueue.clear(); }

 private:
  void Schedule();
  void ShowNext();

  std::deque<std::function<void()>> mQueue;
  QSet<QString> mTold;
  bool mShowing = false;
  bool mScheduled = false;
  // Ends with the owner: the queued calls go with it, and a box open then sees that it is gone
  // (a QPointer to it turns null).
  std::unique_ptr<QObject> mContext;
};
