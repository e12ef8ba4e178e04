#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QHash>
#include <QString>
#include <QtGlobal>
#include <initializer_list>
#include <mutex>
#include <optional>

class claDynamicVariables;

// What a frame's content needs (an item's MinWidth and MinHeight after its measure,
// claPageItem::MeasureContent), remembered by everything the measure is a function of: the
// item's content and settings, the fonts it is laid out in and the width it is laid out at. An
// open or a build then measures only the frames whose inputs changed since they were last
// measured; the answer of a hit is the answer the measure gave for the same inputs.
//
// Inputs name what an answer depends on; each item type adds its own (Event_MeasureInputs). An
// answer kept for the session only is remembered in this process; a durable one, whose inputs
// are all content (no object identities, no stamps of this process), also goes into the memo's
// file when one is in use (UseFile), so that the next open or build of the same project finds it.
// The file is the program's own cache: it starts with a stamp of the program that wrote it
// (version, executable, Qt and platform) and the fonts of the machine are part of every durable
// key, so a changed program, font or text measures afresh. A file that cannot be read, is
// damaged or stamped by another program is ignored; one that cannot be written leaves the memo
// in memory (a cache lost costs time, never a result).
//
// Any thread: lookups and answers are serialised by one lock; a fit measures on many
// (claItemGrowth::MeasuredSideBySide).
class claMeasureMemo {
 public:
  enum class Keep { None, Session, Durable };
  struct Needs {
    qint64 width = 1, height = 1;
    bool operator==(const Needs&) const = default;
  };

  // What one measure depends on, collected into a digest.
  class Inputs {
   public:
    Inputs();
    void Add(QByteArrayView bytes);
    void Add(qint64 value);
    void Add(const QString& text);
    // Every value of `store` but the keys of `skip` (its place and identity), with its name.
    void AddStore(const claDynamicVariables& store, std::initializer_list<QStringView> skip);
    // The families and styles of every font this process can lay text out in.
    void AddFonts();
    QByteArray Digest() const;

   private:
    mutable QCryptographicHash mHash;
  };

  // The memo of this process.
  static claMeasureMemo& Process();

  std::optional<Needs> Find(const QByteArray& key);
  void Remember(const QByteArray& key, Needs needs, Keep keep);
  // Forgets every answer (tests; a font installed while the program runs needs no call: the
  // fonts are part of the keys).
  void Clear();

  // Reads the durable answers of `file` (a program's own cache file) and keeps the path for
  // Write. Answers whether answers were read.
  bool UseFile(const QString& file);
  // Writes the durable answers to the file in use when some are new, whole or not at all.
  // Answers whether the file holds them now; false also when no file is in use.
  bool Write();
  // The file of the user's cache folder the program keeps its memo in.
  static QString DefaultFile();
  // Drops what the fonts' part of the keys learnt of the fonts: after a font was activated.
  static void FontsChanged();
  // Counts the calls of FontsChanged: what another cache learnt of the fonts holds while it stays.
  static quint64 FontsGeneration();

  quint64 Hits() const;
  quint64 Misses() const;
  size_t Count() const;

  // The most answers the file keeps: the newest win.
  static constexpr size_t kMaxDurable = 400000;

 private:
  struct Entry {
    Needs needs;
    bool durable;
    quint64 order;
  };
  static QByteArray ProgramStamp();

  mutable std::mutex mLock;
  QHash<QByteArray, Entry> mEntries;               // under mLock
  quint64 mNext = 0;                               // under mLock
  quint64 mHits = 0, mMisses = 0;                  // under mLock
  bool mDirty = false;                             // under mLock
  QString mFile;                                   // under mLock
};
