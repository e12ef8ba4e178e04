#pragma once

#include "claStylesheets.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QtGlobal>
#include <utility>
#include <vector>

// One page's registrations with the run's CSS registry, kept apart from it until the page is done.
//
// A page registers its blocks here as it would with the registry itself, and each call is answered
// at once with the name the registry will give it: the name from the block's hash, checked against
// the names of the registry as it stood when the journal was made (the pages committed before)
// and against the names this journal took itself. The registry then commits journals in page
// order (claStylesheets::Commit): the calls are replayed into it one after another, so the rule
// order, each rule's first selector, the state rules and the media queries are those of a build
// that registered the pages' blocks straight away, and every answered name is checked.
//
// A name answered here can be wrong only when a page committed after the journal was made took it
// for another text first: two texts of one name, which the content hashes make all but impossible
// but for the registry's test hook. Commit then keeps nothing of the journal and says so; the page
// must be exported again against the registry as it stands, with a journal made after the commit.
//
// A page's pseudo-state groups (AddPseudoStyle ... AddPseudoStyleDone) and media-query groups
// (AddStyleMq ... AddStyleMqDone) begin and end in its own journal.
//
// Threads: a journal is used by one thread at a time. Several journals may be filled at once on
// several threads against one registry, which none of them changes, while its commits run on
// another thread, as long as no call registers with the registry itself meanwhile. A journal may
// see commits made after it was made; its answers then still hold (see Commit).
class claStyleJournal {
 public:
  explicit claStyleJournal(const claStylesheets& registry);
  ~claStyleJournal();
  claStyleJournal(const claStyleJournal&) = delete;
  claStyleJournal& operator=(const claStyleJournal&) = delete;

  QString AddStyle(qint64 ownerId, const QString& prefix, QString block);
  void AddPseudoStyle(const QString& state, const QString& block);
  QString AddPseudoStyleDone(qint64 ownerId, const QString& prefix);
  void AddStyleMq(const QString& block);
  QString AddStyleMqDone(qint64 ownerId, const QString& prefix);

  const claStylesheets& Registry() const { return mRegistry; }
  qsizetype CallCount() const { return qsizetype(mCalls.size()); }

 private:
  friend class claStylesheets;

  // One call as the page made it, and the name it was answered (the calls that answer one).
  struct Call {
    enum class Kind : quint8 { Style, PseudoStyle, PseudoStyleDone, StyleMq, StyleMqDone };
    Kind kind;
    qint64 ownerId = 0;
    QString first;   // the prefix, the state or the block
    QString second;  // AddStyle's and AddPseudoStyle's block
    QString answer;
    claStylesheets::HandedBlock handed;  // of AddStyle's block
  };
  // What the journal knows of a text the page registered: its hash, its digest where the journal
  // made it (handed to the registry at the commit, which need not make it again), and the names
  // it won outright under a prefix in this journal.
  struct Text {
    claStylesheets::HashPart hash;
    quint8 halves[8] = {};
    qsizetype lineBreaks = 0;
    bool digestMade = false;
    quint64 check = 0;  // the registry's check hash of the text, where `checked`
    bool checked = false;
    QVarLengthArray<std::pair<QString, QString>, 1> plainNames;  // prefix, name
  };

  // `handed`, where given, learns what the registry will want to know of `text`.
  QString Name(qint64 ownerId, const QString& prefix, const QString& text,
               claStylesheets::HandedBlock* handed = nullptr);
  Text& TextOf(const QString& text);
  // `knownEntry`: the registry's entry of `text`, or null where it has none.
  Text& TextOf(const QString& text, const void* knownEntry, size_t key);
  // Whether `candidate` is free or `text`'s already; a free one is taken.
  bool TakeName(const QString& candidate, const QString& text);
  // The digest this journal made of `text`, for the commit; false where it made none.
  bool MadeDigest(const QString& text, quint8 halves[8], qsizetype& lineBreaks) const;

  const claStylesheets& mRegistry;
  // How many names the registry had taken when the journal was made: a commit that finds as many
  // knows that none of the journal's names can have been taken meanwhile.
  size_t mRegistryNames = 0;
  std::vector<Call> mCalls;
  QHash<QString, Text> mTexts;
  QHash<QString, QString> mTaken;  // names free in the registry when taken here -> their text
  QStringList mPendingStates, mPendingBlocks, mPendingMq;
};
