/*
 * Follows a log of JSON lines, one for each box opened or closed, and keeps the open boxes by
 * window id. A query goes through Open, which reads what was appended and then drops boxes whose
 * process is gone. Unexpected judges the remaining ones by the declared texts and accepted
 * windows.
 */
#include "claDisplayBoxWarden.h"

#include "claX11Window.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace {

// Signal 0 only probes for the process, and EPERM means it exists under another user. Zero and
// negative ids address process groups, so they are ruled out first.
bool Runs(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

}  // namespace

QString claDisplayBoxWarden::Box::Describe() const {
  return QStringLiteral("%1 \"%2\" (pid %3, window %4): %5")
      .arg(kind, title)
      .arg(pid)
      .arg(window)
      .arg(texts.join(QStringLiteral(" | ")));
}

claDisplayBoxWarden::claDisplayBoxWarden(QString logFile) : mLogFile(std::move(logFile)) {}

void claDisplayBoxWarden::Expect(const QString& text) {
  // Every string contains the empty one, so storing it would make all boxes expected.
  if (!text.isEmpty()) mExpected << text;
}

void claDisplayBoxWarden::Accept(quint64 window) {
  if (window) mAccepted.insert(window);
}

void claDisplayBoxWarden::Read() {
  // WaitFor asks on every turn of its loop; the log changes at the pace of a person's boxes.
  if (mLastRead.isValid() && mLastRead.elapsed() < kReadEveryMs) return;
  mLastRead.start();
  QFile log(mLogFile);
  if (!log.open(QIODevice::ReadOnly) || log.size() <= mRead || !log.seek(mRead)) return;
  const QByteArray added = log.readAll();
  // Counts the bytes taken from the file, including an unfinished line, which waits in mPartial
  // and is not read again.
  mRead += added.size();
  mPartial += added;
  // Only whole lines: a line being appended has no end yet.
  const qsizetype end = mPartial.lastIndexOf('\n');
  if (end < 0) return;
  const QByteArray whole = mPartial.left(end);
  // For {"a":1} and a newline followed by {"b", end is 7: seven bytes are parsed, eight removed,
  // and {"b" stays for the next read.
  mPartial.remove(0, end + 1);
  for (const QByteArray& line : whole.split('\n')) {
    const QJsonObject report = QJsonDocument::fromJson(line).object();
    // Blank or malformed lines parse to an empty object and are passed over.
    if (report.isEmpty()) continue;
    Box box;
    box.pid = report["pid"].toInteger();
    box.window = report["window"].toString().toULongLong();
    if (!report["open"].toBool()) {
      mOpen.remove(box.window);
      // Qt may hand a later window the same id; what the test accepted was this box.
      mAccepted.remove(box.window);
      // Lets a later box with this id fail the test again.
      mFailed.remove(box.window);
      continue;
    }
    box.kind = report["kind"].toString();
    box.title = report["title"].toString();
    for (const QJsonValue& text : report["texts"].toArray()) box.texts << text.toString();
    mReported.push_back(box);
    mOpen.insert(box.window, box);
  }
}

bool claDisplayBoxWarden::IsExpected(const Box& box) const {
  if (mAccepted.contains(box.window)) return true;
  for (const QString& expected : mExpected) {
    if (box.kind == expected || box.title.contains(expected)) return true;
    for (const QString& text : box.texts)
      if (text.contains(expected)) return true;
  }
  return false;
}

std::vector<claDisplayBoxWarden::Box> claDisplayBoxWarden::Open() {
  Read();
  std::vector<Box> open;
  for (auto it = mOpen.begin(); it != mOpen.end();) {
    // A program that ended (or crashed) behind its box says no more of it.
    if (!Runs(it->pid)) {
      it = mOpen.erase(it);
      continue;
    }
    open.push_back(*it);
    ++it;
  }
  return open;
}

std::optional<claDisplayBoxWarden::Box> claDisplayBoxWarden::Unexpected(const std::vector<claX11Window>* listed) {
  for (const Box& box : Open()) {
    if (IsExpected(box)) continue;
    if (listed) {
      bool seen = false;
      for (const claX11Window& w : *listed) seen |= w.id == box.window;
      // Skipped before it is marked as failed, so a later turn that lists the window can still
      // report it.
      if (!seen) continue;
    }
    if (!mFailed.contains(box.window)) {
      mFailed.insert(box.window);
      ADD_FAILURE() << "the program showed a box the test does not expect, and nothing answers it: "
                    << box.Describe().toStdString();
    }
    return box;
  }
  return std::nullopt;
}
