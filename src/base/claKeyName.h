#pragma once

// The interned key names of the property store; for the store's own files and claPropertyKey.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <atomic>

// One per distinct key text in the process, shared by every store that holds the key: an entry
// keeps a pointer instead of its own copies of the text, the folded text and the bytes the record
// holds. Immutable once made but for its count of holders, so threads read it without a lock.
//
// A name made for code (claPropertyKey) is pinned and stays for the run. Any other (a key read
// from a record or assigned by text) lives while some store holds it: a file of a million keys of
// its own, refused, leaves no names behind.
struct claKeyName {
  QString text;       // as first stored
  QString folded;     // what keys compare by
  size_t hash = 0;    // of folded, with the process's seed
  QByteArray record;  // the key as a record holds it: length byte and UTF-8 bytes
  // The record holds other bytes than the text's own: a shortened form of a key longer than a
  // record holds, or the damaged UTF-8 a long key was read from.
  bool cut = false;
  bool tree = false;  // one of the keys the page tree is made of (claTreeKeyWrites)
  bool place = false;  // "Left", "Top" or "Height": where a frame lies, no setting of its content
  std::atomic<bool> pinned{false};
  std::atomic<qint64> holders{0};
};

namespace claKeyNames {
// The name of `text`, pinned for the run.
const claKeyName* Pin(QStringView text);
// The name of `text` (or of a record's key bytes), with one holder more: give it back by Release.
const claKeyName* Acquire(QStringView text);
const claKeyName* AcquireUtf8(QByteArrayView utf8);
void Hold(const claKeyName* name);
void Release(const claKeyName* name);
qsizetype Count();
// The hash keys are indexed by, with the process's seed (a file cannot collide its keys on purpose).
size_t HashOf(QStringView folded);
}  // namespace claKeyNames
