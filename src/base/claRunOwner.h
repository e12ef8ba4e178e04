#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Who made a folder that a run names after itself (a build folder beside an export's target, the
// run's temporary folder), so that another run tells a folder whose maker is gone from one whose
// maker still writes it, on this machine or on another one that shares the folder.
//
// A name carries the maker's process number and its mark: when that process started (the boot
// of the machine and the start within it) and which machine it runs on (its machine id and name,
// and the process-number space it counts in, each told apart: a machine renamed is the same
// machine, and a container's numbers are not the host's). A
// number alone names nothing certain: the folder may be another machine's, and the number may be
// another process's by now.
namespace claRunOwner {

enum class Verdict {
  Mine,     // this process's own
  Running,  // its maker may still write it: leave it
  Ended,    // its maker is gone: what it left may be settled and removed
  Unknown,  // another machine's, or its mark cannot be read: leave it
  // This machine's, of this boot, but of a process in another process-number space (another
  // container, or this one started anew): whether it still runs cannot be told. Leave it, and
  // tell the user of it.
  Elsewhere,
};

// What tells a machine in a mark: its id, its name and the process-number space of the process.
struct Machine {
  QByteArray id, host, space;
};
// This process's.
Machine ThisMachine();
// The machine part of a mark for `facts`, each fact told apart ("ID.NAME.SPACE"), so that a name
// given anew or another container of the same machine is told from another machine. Empty when
// the id or the space is not known.
QString MachineMark(const Machine& facts);

// This process's mark: "START~MACHINE" (MachineMark of ThisMachine). Either part is empty when this machine cannot tell it
// (no /proc); other runs then leave this run's folders alone.
QString Mark();
// The mark of the process `pid` of this machine as it is now; empty when it cannot be read.
QString MarkOf(qint64 pid);
// Whether the maker of a folder named with `pid` and `mark` is gone. A name without a mark (the
// program's versions before marks wrote such names) tells neither machine nor start: it is
// Unknown and stays, whatever runs under its number here now.
Verdict Judge(qint64 pid, QStringView mark);

}  // namespace claRunOwner
