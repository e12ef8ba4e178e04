#pragma once

#include "claPropertyRows.h"

#include <QString>
#include <deque>
#include <memory>

class claPropertiesOpen;

// The whole content of a property panel, described as data: titled sections of rows in display
// order (numbered from 1, as the panel numbers them) and the record of which of them are open.
// The shown object keeps that record for its life, so the sections the user opened stay open when
// it is shown again; the panel turns the rest into its sections and row objects.
class claPropertySections {
 public:
  struct Entry {
    QString caption;
    claPropertyRows rows;
  };

  // Appends a section and answers its rows; they stay where they are while sections are added.
  claPropertyRows* AddSection(const QString& caption);

  qsizetype Count() const { return static_cast<qsizetype>(mSections.size()); }
  // Section number i, 1-based; none out of range.
  const Entry* Section(qsizetype i) const;

  // claPropertyRows::AfterEachChange for every section from number `from` on.
  void AfterEachChange(qsizetype from, const std::function<void()>& after,
                       const std::function<bool(const claPropertyRow&)>& skip = {});
  // claPropertyRows::BeforeEachChange for every section from number `from` on.
  void BeforeEachChange(qsizetype from, const std::function<void()>& before,
                        const std::function<bool(const claPropertyRow&)>& skip = {});

  const std::shared_ptr<claPropertiesOpen>& Open() const { return mOpen; }
  void SetOpen(std::shared_ptr<claPropertiesOpen> open) { mOpen = std::move(open); }

 private:
  std::deque<Entry> mSections;
  std::shared_ptr<claPropertiesOpen> mOpen;
};
