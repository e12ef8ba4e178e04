/*
 * Turns the text of a style block into a short hex hash, by way of eight bytes folded from its MD5
 * digest. The line feeds are counted in the same pass and travel with the hash, since the export
 * sizes its buffer from them. Registry::Digest puts cheaper sources in front of that work: the
 * digests of earlier runs, then a hand-over or the journal being committed.
 */
#include "claStylesheets_Registry.h"

#include "claBuildCaches.h"
#include "claStyleJournal.h"
#include "claTextKernels.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>

claStylesheets::HashPart::HashPart(QStringView text) : mSize(quint8(std::min<qsizetype>(text.size(), 16))) {
  std::memcpy(mChars, text.utf16(), size_t(mSize) * sizeof(char16_t));
}

claStylesheets::HashPart claStylesheets::CalculateHashPart(QStringView text) {
  qsizetype lineBreaks = 0;
  return HashOf(text, lineBreaks);
}

// Gives 8 to 16 characters, as a value below 16 takes one digit: 10 becomes "a", 31 becomes "1f".
claStylesheets::HashPart claStylesheets::PartOf(const quint8 halves[8]) {
  // Lower-case hex without padding.
  HashPart part;
  char16_t* out = part.mChars;
  for (int k = 0; k < 8; ++k) {
    const unsigned value = halves[k];
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    *out = kHex[value >> 4];
    // A leading zero is written but not stepped over, so the low digit overwrites it.
    out += value >= 16 ? 1 : 0;
    *out++ = kHex[value & 15];
  }
  part.mSize = quint8(out - part.mChars);
  return part;
}

// Bytes 255 and 2 give 257 / 2 = 128; the sum is wider than a byte, so no carry is lost.
void claStylesheets::HalvesOf(QStringView text, quint8 halves[8], qsizetype& lineBreaks) {
  const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5);
  lineBreaks = claTextKernels::Active().CountLineFeeds(text.utf16(), text.size());
  // Byte k and byte k + 8, halved; an odd sum is rounded down.
  for (int k = 0; k < 8; ++k) halves[k] = quint8((unsigned(quint8(digest[k])) + quint8(digest[k + 8])) / 2);
}

claStylesheets::HashPart claStylesheets::HashOf(QStringView text, qsizetype& lineBreaks) {
  quint8 halves[8];
  HalvesOf(text, halves, lineBreaks);
  return PartOf(halves);
}

QString claStylesheets::CalculateHash(const QString& text) { return CalculateHashPart(text).View().toString(); }

void claStylesheets::Registry::TakeDigests() {
  if (mDigestsAsked) return;
  // Set before the take, so that a null answer is not asked for again.
  mDigestsAsked = true;
  mDigests = claBuildCaches::Shared().TakeStyleDigests(mDigestsEpoch);
}

claStylesheets::HashPart claStylesheets::Registry::Digest(size_t key, const QString& text, qsizetype& lineBreaks) {
  TakeDigests();
  quint8 halves[8];
  // The journal being committed made the digest of each text new to it: not made twice.
  const HandedBlock* handed = HandedFor(text);
  const auto make = [&] {
    if (handed && handed->digest) {
      std::memcpy(halves, handed->halves, 8);
      lineBreaks = handed->lineBreaks;
    } else if (!mCommitting || !mCommitting->MadeDigest(text, halves, lineBreaks)) {
      HalvesOf(text, halves, lineBreaks);
    }
  };
  // With no earlier digests to search, no check hash is needed and nothing is recorded.
  if (!mDigests) {
    make();
    return PartOf(halves);
  }
  const quint64 check = handed && handed->checked ? handed->check : CheckHash(text);
  if (const claStyleDigestMemo::Known* known = mDigests->Find(key, check)) {
    lineBreaks = qsizetype(known->lineBreaks);
    return PartOf(known->halves);
  }
  make();
  MadeDigest& made = mMadeDigests.emplace_back();
  made.key = key;
  made.check = check;
  std::memcpy(made.halves, halves, sizeof made.halves);
  made.lineBreaks = lineBreaks;
  return PartOf(halves);
}
