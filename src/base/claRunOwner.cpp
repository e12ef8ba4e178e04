#include "claRunOwner.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

QByteArray FirstLine(const char* path) {
  QFile file(QString::fromLatin1(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readLine(256).trimmed();
}

// Field 22 of /proc/PID/stat: the start in clock ticks since the boot. The name of the command
// (field 2) may hold blanks and parentheses, so the fields are counted from its last ")".
QByteArray StartTicks(qint64 pid) {
  QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray stat = file.readAll();
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0) return {};
  const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
  // Fields from the third on: the start is the 20th of them.
  if (fields.size() < 20) return {};
  bool number = false;
  fields[19].toULongLong(&number);
  return number ? fields[19] : QByteArray();
}

// The boot, as the first eight digits of its id.
QByteArray Boot() {
  static const QByteArray boot = FirstLine("/proc/sys/kernel/random/boot_id").replace('-', "").left(8);
  return boot;
}

claRunOwner::Machine Facts() {
  claRunOwner::Machine facts;
  facts.id = FirstLine("/etc/machine-id");
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) == 0) facts.host = QByteArray(name);
  char space[64] = {};
  const ssize_t length = ::readlink("/proc/self/ns/pid", space, sizeof space - 1);
  if (length > 0) facts.space = QByteArray(space, length);
  return facts;
}

QByteArray Digest(const QByteArray& text, int digits) {
  return QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex().left(digits);
}

// The marks of the versions that told the machine as one digest of all three facts.
QByteArray JoinedMachine(const claRunOwner::Machine& facts) {
  if (facts.id.isEmpty() || facts.space.isEmpty()) return {};
  QByteArray id = facts.id;
  if (!facts.host.isEmpty()) id += '\n' + facts.host;
  return Digest(id + '\n' + facts.space, 12);
}

const claRunOwner::Machine& ThisMachine() {
  static const claRunOwner::Machine facts = Facts();
  return facts;
}

QByteArray OwnMachine() {
  static const QByteArray machine = claRunOwner::MachineMark(ThisMachine()).toLatin1();
  return machine;
}

QByteArray StartOf(qint64 pid) {
  const QByteArray ticks = StartTicks(pid);
  if (ticks.isEmpty() || Boot().isEmpty()) return {};
  return Boot() + '.' + ticks;
}

}  // namespace

claRunOwner::Machine claRunOwner::ThisMachine() { return ::ThisMachine(); }

QString claRunOwner::MachineMark(const Machine& facts) {
  // Without its number space a process number says nothing: the machine is not told then.
  if (facts.id.isEmpty() || facts.space.isEmpty()) return {};
  return QString::fromLatin1(Digest(facts.id, 12) + '.' + Digest(facts.host, 6) + '.' + Digest(facts.space, 8));
}

QString claRunOwner::Mark() {
  static const QString mark = QString::fromLatin1(StartOf(::getpid()) + '~' + OwnMachine());
  return mark;
}

QString claRunOwner::MarkOf(qint64 pid) {
  const QByteArray start = StartOf(pid);
  return start.isEmpty() ? QString() : QString::fromLatin1(start + '~' + OwnMachine());
}

claRunOwner::Verdict claRunOwner::Judge(qint64 pid, QStringView mark) {
  if (pid <= 0) return Verdict::Unknown;
  const bool self = pid == qint64(::getpid());
  // A number alone: the maker may be another machine's process, or the number another process's.
  if (mark.isEmpty()) return self ? Verdict::Mine : Verdict::Unknown;
  const qsizetype tilde = mark.indexOf(u'~');
  if (tilde < 0) return Verdict::Unknown;
  const QStringView start = mark.left(tilde), machine = mark.mid(tilde + 1);
  if (machine.isEmpty() || OwnMachine().isEmpty()) return Verdict::Unknown;
  // The machine's id, its name and its process-number space, told apart: a name given anew
  // leaves the machine this one, and its processes' numbers and starts still say who runs.
  const QList<QStringView> facts = machine.split(u'.');
  const QList<QByteArray> own = OwnMachine().split('.');
  bool otherSpace = false;
  if (facts.size() == 3) {
    if (facts[0] != QLatin1String(own[0])) return Verdict::Unknown;
    otherSpace = facts[2] != QLatin1String(own[2]);
  } else if (machine != QLatin1String(JoinedMachine(::ThisMachine()))) {
    return Verdict::Unknown;
  }
  const qsizetype dot = start.indexOf(u'.');
  if (dot <= 0 || dot == start.size() - 1 || Boot().isEmpty()) return Verdict::Unknown;
  // The machine started again since: every process of the boot that made the folder is gone.
  if (start.left(dot) != QLatin1String(Boot())) return Verdict::Ended;
  // Of this boot, in a process-number space of another container: its number is not one of ours.
  if (otherSpace) return Verdict::Elsewhere;
  if (self) return start.mid(dot + 1) == QLatin1String(StartTicks(pid)) ? Verdict::Mine : Verdict::Ended;
  if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return Verdict::Ended;
  // A process of that number runs: the maker only when it started when the maker did. One whose
  // start cannot be read (another user's, under a /proc that hides them) may be it.
  const QByteArray now = StartTicks(pid);
  if (now.isEmpty()) return Verdict::Running;
  return start.mid(dot + 1) == QLatin1String(now) ? Verdict::Running : Verdict::Ended;
}
