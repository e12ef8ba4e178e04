#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <atomic>
#include <memory>
#include <mutex>

class claProject;
class claStyleJournal;

// The CSS class registry of one build run. Exporters hand it a CSS block and get back a class name
// made from a short hash of the block, so equal blocks share one name and one rule across all
// pages; at the end the rules become the site stylesheet.
//
// Rules are keyed by their exact text: blocks that differ only in letter case ("url(a.jpg)" vs
// "url(A.jpg)") are different CSS. Rules are written in the order they were created.
// The ":state" selectors of a pseudo-state group (link, visited, hover, active, checked) are written
// in rules of their own after the shared rules, in the group's order, so that a state block that
// happens to equal an earlier rule cannot move before the states that must precede it.
//
// The registry's tables are its own (claStylesheets_Registry.h); a block's digest comes from the
// digests of earlier runs where they hold it (claBuildCaches).
//
// A page may register into a journal of its own (claStyleJournal) instead, which the registry
// commits after the page; while a JournalScope is open the registry's calls go to that journal.
class claStylesheets {
 public:
  explicit claStylesheets(claProject* project = nullptr);
  virtual ~claStylesheets();
  claStylesheets(const claStylesheets&) = delete;
  claStylesheets& operator=(const claStylesheets&) = delete;

  // `block` is taken by value: a caller that hands over a block it is done with (std::move) lets
  // the surrounding white space be cut in place instead of in a copy.
  QString AddStyle(qint64 ownerId, const QString& prefix, QString block);

  void AddPseudoStyle(const QString& state, const QString& block);
  QString AddPseudoStyleDone(qint64 ownerId, const QString& prefix);

  void AddStyleMq(const QString& block);
  bool NextMq() const { return false; }  // only the base media query is ever collected
  QString AddStyleMqDone(qint64 ownerId, const QString& prefix);

  QString ExportStyle() const;
  // The stylesheet as a UTF-8 file holds it: the bytes that claTextFile::Write makes of
  // ExportStyle(), every line end CR LF. Written straight, without the text made first.
  QByteArray ExportStyleUtf8() const;

  static QString CalculateHash(const QString& text);

  // Replays a journal's calls, made against this registry, into it. NameTaken: a name the journal
  // answered was taken meanwhile for another text by a commit since the journal was made; nothing
  // of the journal is kept, and the page that filled it must be exported again with a new one.
  enum class CommitEnd { Committed, NameTaken };
  CommitEnd Commit(const claStyleJournal& journal);
  // Holds the registry for the calling thread's commits while it lives: several journals in a row
  // are committed under one hold, taking the commits' lock once. Nothing on the thread may fill a
  // journal meanwhile.
  class CommitHold {
   public:
    explicit CommitHold(claStylesheets& registry);
    ~CommitHold();
    CommitHold(const CommitHold&) = delete;
    CommitHold& operator=(const CommitHold&) = delete;

   private:
    claStylesheets& mRegistry;
  };
  // How many journals Commit refused so far. A memo of names that a journal answered (a class an
  // item registers once per run) holds while this count stays as it was when the name was kept.
  quint64 RefusedJournals() const { return mRefusedJournals.load(std::memory_order_acquire); }

  // While a scope lives, the registry's AddStyle ... AddStyleMqDone go to its journal: the pages of
  // a one-thread build reach the registry as they always did. One scope at a time; not while a
  // journal is filled on another thread.
  class JournalScope {
   public:
    JournalScope(claStylesheets& registry, claStyleJournal& journal);
    ~JournalScope();
    JournalScope(const JournalScope&) = delete;
    JournalScope& operator=(const JournalScope&) = delete;

   private:
    claStylesheets& mRegistry;
  };
  // Takes what journals read of the registry before they are filled (the digests of earlier runs),
  // so that none of them has to change it. On the thread that commits, before journals are made.
  void PrepareForJournals();

  qsizetype RuleCount() const;
  claProject* Base() const { return mBase; }

  // The hash part of a class name (at most 16 characters), held where it is used instead of in a
  // string of its own: every new block has one.
  class HashPart {
   public:
    HashPart() = default;
    explicit HashPart(QStringView text);  // at most 16 characters are kept
    QStringView View() const { return QStringView(mChars, mSize); }

   private:
    friend class claStylesheets;
    char16_t mChars[16];
    quint8 mSize = 0;
  };
  static HashPart CalculateHashPart(QStringView text);

 protected:
  // The hash part of a class name, given the one its definition makes; tests replace it to force
  // name collisions.
  virtual HashPart HashText(const QString& text, const HashPart& defined) const { return defined; }

 private:
  // CalculateHashPart, and the number of the text's line breaks.
  static HashPart HashOf(QStringView text, qsizetype& lineBreaks);
  // HashOf in two steps: the digest's bytes that make the name, and their hex digits.
  static void HalvesOf(QStringView text, quint8 halves[8], qsizetype& lineBreaks);
  static HashPart PartOf(const quint8 halves[8]);

  friend class claStyleJournal;
  // What a journal learnt of an AddStyle block, handed to the registry as the call is replayed:
  // the block's index key and check hash, and its digest where the journal had it, so that none
  // is made again.
  struct HandedBlock {
    const QChar* data = nullptr;  // the block's own, told by its place
    qsizetype size = 0;
    size_t key = 0;
    quint64 check = 0;
    bool checked = false;  // `check` made
    bool digest = false;   // `halves` and `lineBreaks` hold the digest
    quint8 halves[8] = {};
    qsizetype lineBreaks = 0;
  };
  struct Registry;
  std::unique_ptr<Registry> mRegistry;
  claProject* mBase = nullptr;
  // Commits, and the preparation for journals, one at a time. Journals filled on the pages'
  // threads take no lock: the registry's tables only grow, and an entry or name is linked in once
  // it is whole (claStylesheets_Registry.h), so a journal reads the registry as a commit left it
  // at some moment since the journal was made and never waits for one.
  std::mutex mCommitLock;
  claStyleJournal* OpenJournal() const;
  // PrepareForJournals done: what journals read of the registry is taken.
  std::atomic<bool> mPreparedForJournals{false};
  // Read by the pages' threads while a commit counts a refusal.
  std::atomic<quint64> mRefusedJournals{0};
};
