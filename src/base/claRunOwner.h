#pragma once

#include <QString>
#include <QStringView>

// Who made a folder that a run names after itself (a build folder beside an export's target, the
// run's temporary folder), so that another run tells a folder whose maker is gone from one whose
// maker still writes it, on this machine or on another one that shares the folder.
//
// A name carries the maker's process number and its mark: when that process started (the boot
// of the machine and the start within it) and which machine it runs on (its machine id and name,
// and the process-number space it counts in, so that a container is a machine of its own). A
// number alone names nothing certain: the folder may be another machine's, and the number may be
// another process's by now.
namespace claRunOwner {

enum class Verdict {
  Mine,     // this process's own
  Running,  // its maker may still write it: leave it
  Ended,    // its maker is gone: what it left may be settled and removed
  Unknown,  // another machine's, or its mark cannot be read: leave it
};

// This process's mark: "START~MACHINE". Either part is empty when this machine cannot tell it
// (no /proc); other runs then leave this run's folders alone.
QString Mark();
// The mark of the process `pid` of this machine as it is now; empty when it cannot be read.
QString MarkOf(qint64 pid);
// Whether the maker of a folder named with `pid` and `mark` is gone. A name without a mark (the
// program's versions before marks wrote such names) tells neither machine nor start: it is
// Unknown and stays, whatever runs under its number here now.
Verdict Judge(qint64 pid, QStringView mark);

}  // namespace claRunOwner
