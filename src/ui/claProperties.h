#pragma once

#include <QObject>
#include <memory>
#include <vector>

class claPropertiesOpen;
class claPropertyEditSection;

// The content of one property panel: its sections in display order (numbered from 1) and the
// record of which of them are open. A property builder fills it after DeleteAllRows has emptied it.
class claProperties {
 public:
  claProperties();
  ~claProperties();
  claProperties(const claProperties&) = delete;
  claProperties& operator=(const claProperties&) = delete;

  qsizetype SectionCount() const { return static_cast<qsizetype>(mSections.size()); }
  // Section number i, 1-based; none for a number out of range.
  claPropertyEditSection* Section(qsizetype i) const;
  // Appends a section and answers it.
  claPropertyEditSection* AddSection(std::unique_ptr<claPropertyEditSection> section);
  claPropertyEditSection* AddSection(const QString& title);
  // The number of a section of this content, 0 when it is not one.
  qsizetype IndexOf(const claPropertyEditSection* section) const;

  // The open-state record; shared with the object whose settings are shown.
  const std::shared_ptr<claPropertiesOpen>& Open() const { return mOpen; }
  void SetOpen(std::shared_ptr<claPropertiesOpen> open) { mOpen = std::move(open); }
  bool IsOpen(qsizetype section) const;

  // Removes every section and drops the open-state record (its owner keeps it). The removed rows
  // may still be inside one of their own handlers (an edit that rebuilds the panel), so they are
  // kept alive until control returns to the event loop, or until the content goes.
  void DeleteAllRows();

  // After a rebuild: when none of this content's sections is open, opens the default section.
  void OpenDefaultWhenAllClosed();

 private:
  void ScheduleRelease();

  std::vector<std::unique_ptr<claPropertyEditSection>> mSections;
  std::vector<std::unique_ptr<claPropertyEditSection>> mRetired;
  std::shared_ptr<claPropertiesOpen> mOpen;
  QObject mReleaseContext;  // ends a pending release when the content goes
  bool mReleasePending = false;
};
