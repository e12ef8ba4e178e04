/*
 * Holds a panel's sections and the shared record of which are open. DeleteAllRows moves sections
 * to a retired list, which a zero-delay timer empties once the event loop runs again.
 */
#include "claProperties.h"

#include "claPropertiesOpen.h"
#include "claPropertyEditSection.h"

#include <QTimer>

claProperties::claProperties() = default;

claProperties::~claProperties() {
  mSections.clear();
  mRetired.clear();
}

claPropertyEditSection* claProperties::Section(qsizetype i) const {
  if (i < 1 || i > SectionCount()) return nullptr;
  return mSections[static_cast<size_t>(i - 1)].get();
}

claPropertyEditSection* claProperties::AddSection(std::unique_ptr<claPropertyEditSection> section) {
  if (!section) return nullptr;
  mSections.push_back(std::move(section));
  return mSections.back().get();
}

claPropertyEditSection* claProperties::AddSection(const QString& title) {
  return AddSection(std::make_unique<claPropertyEditSection>(title));
}

qsizetype claProperties::IndexOf(const claPropertyEditSection* section) const {
  for (size_t i = 0; i < mSections.size(); ++i)
    if (mSections[i].get() == section) return static_cast<qsizetype>(i + 1);
  return 0;
}

bool claProperties::IsOpen(qsizetype section) const { return mOpen && mOpen->IsOpen(section); }

void claProperties::DeleteAllRows() {
  while (!mSections.empty()) {
    mRetired.push_back(std::move(mSections.back()));
    mSections.pop_back();
  }
  mOpen.reset();
  if (!mRetired.empty()) ScheduleRelease();
}

void claProperties::OpenDefaultWhenAllClosed() {
  if (!mOpen) return;
  for (qsizetype i = 1; i <= SectionCount(); ++i)
    if (mOpen->IsOpen(i)) return;
  // The record may have numbers beyond this content open: with section 5 open and only three
  // sections here, 5 is closed before the default opens.
  mOpen->CloseAll();
  mOpen->SetOpen(mOpen->Default(), true);
}

void claProperties::ScheduleRelease() {
  // One timer serves all calls made before it fires.
  if (mReleasePending) return;
  mReleasePending = true;
  // The context object is a member, so its destruction cancels the timer and the lambda cannot run
  // on a destroyed `this`.
  QTimer::singleShot(0, &mReleaseContext, [this] {
    mReleasePending = false;
    mRetired.clear();
  });
}
