/*
 * Queues messages, questions and other work, and runs them in order from a zero timer. Each entry
 * point appends to mQueue and calls Schedule; ShowNext then empties the queue, including what is
 * added while a box is open. The mContext object stands for the owner's life, for the timer and
 * for code that returns from a box.
 */
#include "claPublishPrompts.h"

#include "claHost.h"
#include "claUserInterface.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <utility>

claPublishPrompts::claPublishPrompts() : mContext(std::make_unique<QObject>()) {}

claPublishPrompts::~claPublishPrompts() = default;

void claPublishPrompts::Tell(const QString& text) {
  // The set is shared with Note, so a text told one way is not told again the other way.
  if (text.isEmpty() || mTold.contains(text)) return;
  mTold.insert(text);
  mQueue.push_back([text] { Host().Error(text); });
  Schedule();
}

void claPublishPrompts::Note(const QString& text) {
  if (text.isEmpty() || mTold.contains(text)) return;
  mTold.insert(text);
  mQueue.push_back([text] { Host().UserInterface().ShowMessage(text); });
  Schedule();
}

void claPublishPrompts::Ask(const QString& message, const QString& explanation, const QString& actionCaption,
                            const QString& cancelCaption, std::function<void(bool)> answered) {
  mQueue.push_back([=, answered = std::move(answered), alive = QPointer<QObject>(mContext.get())] {
    const bool yes = Host().Question(message, explanation, actionCaption, cancelCaption);
    if (alive && answered) answered(yes);
  });
  Schedule();
}

void claPublishPrompts::Later(std::function<void()> work) {
  mQueue.push_back(std::move(work));
  Schedule();
}

void claPublishPrompts::Schedule() {
  // A running ShowNext picks up new entries itself, and one waiting timer serves all that are
  // queued before it fires.
  if (mShowing || mScheduled) return;
  mScheduled = true;
  QTimer::singleShot(0, mContext.get(), [this] {
    mScheduled = false;
    ShowNext();
  });
}

void claPublishPrompts::ShowNext() {
  if (mShowing) return;
  const QPointer<QObject> alive = mContext.get();
  mShowing = true;
  while (!mQueue.empty()) {
    // Taken out before it runs, because a box's event loop may add to the queue, clear it or
    // destroy it.
    std::function<void()> next = std::move(mQueue.front());
    mQueue.pop_front();
    next();
    // The owner went during the call, so not even mShowing may be touched.
    if (!alive) return;
  }
  mShowing = false;
}
