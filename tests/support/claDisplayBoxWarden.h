#pragma once

// The boxes the programs of a test's display show (a message, a file chooser, a build's error
// report: claModalBox.h), as the programs report them into the session's box log
// (SOLVANTO_BOX_LOG), judged against what the test expects. A box the test does not expect stands
// in the way of everything the test waits for: nothing answers it, and the program waits behind
// it. Every wait of the session (and WaitFor, claWaitFor.h) asks the warden on each turn and ends at
// once at such a box; the running test fails once per box, naming its title and texts.
//
// A box is the test's own when the test declared it (Expect: its class, a text of its title or
// body) or a wait of the test found it (a match over the windows that accepted its window, or an
// input sent to it). A box seen in a wait over the windows counts only once its window is listed,
// so that the wait's own match meets it first; a box whose program has ended is gone.
//
// Touched on the test's thread only.
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct claX11Window;

class claDisplayBoxWarden {
 public:
  struct Box {
    qint64 pid = 0;
    quint64 window = 0;
    QString kind;
    QString title;
    QStringList texts;
    // "QMessageBox \"Title\" (pid 12, window 0x…): text | text | button", for failure messages.
    QString Describe() const;
  };

  explicit claDisplayBoxWarden(QString logFile);
  QString LogFile() const { return mLogFile; }

  // A box of the class `text` (a chooser whose texts depend on the machine: "claExportFolderDialog"),
  // or whose title or one of whose texts contains `text`, is the test's.
  void Expect(const QString& text);
  // The box in `window` (when it is one) is the test's until it closes.
  void Accept(quint64 window);

  // The first open box the test does not expect; none when every open box is the test's. With
  // `listed`, the windows a wait over the windows saw this turn, only a box listed there counts.
  // The first time a box is found so, the running test fails naming it.
  std::optional<Box> Unexpected(const std::vector<claX11Window>* listed = nullptr);

  // The boxes open now, and every box reported so far, in order.
  std::vector<Box> Open();
  const std::vector<Box>& Reported() const { return mReported; }

 private:
  void Read();
  bool IsExpected(const Box& box) const;

  static constexpr int kReadEveryMs = 20;
  QString mLogFile;
  QElapsedTimer mLastRead;
  qint64 mRead = 0;
  QByteArray mPartial;
  std::vector<Box> mReported;
  QHash<quint64, Box> mOpen;
  QStringList mExpected;
  QSet<quint64> mAccepted;
  QSet<quint64> mFailed;
};
