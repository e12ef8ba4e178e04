#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "support/claAddressSpaceRoom.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// A store with every kind of value, override keys and non-ASCII text.
void FillAllKinds(claDynamicVariables& d) {
  d.Assign(u"Id", qint64(7));
  d.Assign(u"Negative", qint64(-2147483648LL));
  d.Assign(u"Ratio", 0.1);
  d.Assign(u"Created", claDate{1767225600.5});
  d.Assign(u"Name", QString::fromUtf8("Grüße"));
  d.Assign(u"Empty", QByteArray());
  d.Assign(u"Binary", QByteArray("\x00\x01\xff", 3));
  d.Assign(u"Visible", true);
  d.Assign(u"Hidden", false);
  d.Assign(u"Red", claColor(255, 0, 0));
  d.Assign(u"HalfRed", claColor(255, 0, 0, 128));
  d.Assign(u"2_Width", qint64(300));
  d.Assign(u"-1_Width", qint64(200));
}

void ExpectSameEntries(const claDynamicVariables& a, const claDynamicVariables& b) {
  ASSERT_EQ(a.Count(), b.Count());
  for (qsizetype i = 0; i < a.Count(); ++i) {
    EXPECT_EQ(a.Key(i), b.Key(i));
    EXPECT_TRUE(a.ValueAt(i) == b.ValueAt(i)) << a.Key(i).toStdString();
  }
}
}  // namespace

TEST(PropertyRecord, EntriesHaveTheirExactBytes) {
  struct Case {
    const char* name;
    claValue value;
    QByteArray bytes;  // the entry under key "Id"
  } cases[] = {
      {"integer", qint64(7), Hex("02000000" "024964" "07000000")},
      {"negative integer in 32 bits", qint64(-1), Hex("02000000" "024964" "ffffffff")},
      {"smallest 32-bit integer", qint64(std::numeric_limits<qint32>::min()), Hex("02000000" "024964" "00000080")},
      {"integer beyond 32 bits kept whole", qint64(4294967295LL), Hex("03000000" "024964" "ffffffff00000000")},
      {"largest integer", std::numeric_limits<qint64>::max(), Hex("03000000" "024964" "ffffffffffffff7f")},
      {"below the smallest 32-bit integer", qint64(std::numeric_limits<qint32>::min()) - 1,
       Hex("03000000" "024964" "ffffff7fffffffff")},
      {"opaque red", claColor(255, 0, 0), Hex("10000000" "024964" "ff000000" "00000000" "00000000")},
      {"red, transparency 128", claColor(255, 0, 0, 128),
       Hex("63000000" "024964" "ff000000" "00000000" "00000000" "80000000")},
      {"empty text", QByteArray(), Hex("08000000" "024964" "00000000")},
      {"text length counts bytes", QString::fromUtf8("aü"), Hex("08000000" "024964" "03000000" "61c3bc")},
      {"true", true, Hex("0b000000" "024964" "01")},
      {"double", 1.5, Hex("05000000" "024964" "000000000000f83f")},
      {"date", claDate{1.5}, Hex("07000000" "024964" "000000000000f83f")},
  };
  for (const Case& c : cases) {
    claDynamicVariables d;
    d.Assign(u"Id", c.value);
    QByteArray out;
    claBinaryStream s(&out);
    d.SaveValue(s, u"Id", false);
    EXPECT_EQ(out.toHex(), c.bytes.toHex()) << c.name;

    claDynamicVariables back;
    claBinaryStream in(out);
    back.LoadValue(in, false);
    EXPECT_TRUE(in.EndOfFile()) << c.name;
    EXPECT_TRUE(back.Value(u"Id") == c.value) << c.name;
  }
}

TEST(PropertyRecord, EmptyStoreIsTheCountAlone) {
  claDynamicVariables d;
  EXPECT_EQ(d.Serialize(false).toHex(), QByteArray("00000000"));
  claDynamicVariables target;
  target.Assign(u"Keep", qint64(1));
  target.DeSerialize(d.Serialize(false), false);
  EXPECT_EQ(target.Count(), 1);
}

TEST(PropertyRecord, AllKindsRoundTripExactlyAndByteIdentically) {
  claDynamicVariables d;
  FillAllKinds(d);
  const QByteArray bytes = d.Serialize(false);
  EXPECT_TRUE(bytes.startsWith(Hex("0d000000")));  // 13 entries
  claDynamicVariables back;
  back.DeSerialize(bytes, false);
  ExpectSameEntries(d, back);
  EXPECT_EQ(back.Serialize(false), bytes);  // saved again: the same bytes
}

// A NaN read from a record is the entry that was written: the read-back compares equal, a default
// registered with a NaN leaves the NaN in place, and the bytes come back the same.
TEST(PropertyRecord, ANaNReadBackIsTheValueInPlace) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  claDynamicVariables d;
  d.Assign(u"Ratio", nan);
  d.Assign(u"Created", claDate{nan});
  const QByteArray bytes = d.Serialize(false);
  claDynamicVariables back;
  back.DeSerialize(bytes, false);
  ExpectSameEntries(d, back);
  back.SetDefault(u"Ratio", nan);
  EXPECT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Serialize(false), bytes);
}

TEST(PropertyRecord, LoadMergesIntoDefaults) {
  claDynamicVariables source;
  source.Assign(u"width", qint64(5));
  claDynamicVariables owner;
  owner.SetDefault(u"Width", qint64(1));
  owner.SetDefault(u"Height", qint64(2));
  owner.DeSerialize(source.Serialize(false), false);
  EXPECT_EQ(owner.GetInt(u"Width"), 5);
  EXPECT_EQ(owner.GetInt(u"Height"), 2);
  EXPECT_EQ(owner.Count(), 2);
}

TEST(PropertyRecord, DesignFlagEmptiesCriticalTextsAndRestoresDesignDefaults) {
  claDynamicVariables shop;
  shop.SetDesign(u"ShopSmtpPassword", QByteArray(""), true);
  shop.SetDesign(u"BlogBlogName", QByteArray("Blog"), false);
  shop.Assign(u"ShopSmtpPassword", QByteArray("secret"));
  shop.Assign(u"BlogBlogName", QByteArray("Typed name"));

  EXPECT_FALSE(shop.Serialize(true).contains("secret"));
  EXPECT_TRUE(shop.Serialize(true).contains("Typed name"));  // non-critical values are written
  EXPECT_TRUE(shop.Serialize(false).contains("secret"));

  claDynamicVariables asDesign;
  asDesign.SetDesign(u"BlogBlogName", QByteArray("Blog"), false);
  asDesign.DeSerialize(shop.Serialize(false), true);
  EXPECT_EQ(asDesign.GetBytes(u"BlogBlogName"), QByteArray("Blog"));
  claDynamicVariables asProject;
  asProject.SetDesign(u"BlogBlogName", QByteArray("Blog"), false);
  asProject.DeSerialize(shop.Serialize(false), false);
  EXPECT_EQ(asProject.GetBytes(u"BlogBlogName"), QByteArray("Typed name"));
}

// A record holds a key in at most 255 bytes, while entries are told apart by their whole keys:
// whatever the keys, a record must read back to the same entries after every save.
TEST(PropertyRecord, KeysARecordCannotHoldWholeReadBackAsDistinctEntries) {
  // A record of two integer entries with the given key bytes, as a file holds them.
  const auto record = [](const QByteArray& first, const QByteArray& second) {
    QByteArray bytes;
    claBinaryStream s(&bytes);
    s.WriteInt32(2);
    for (const QByteArray& key : {first, second}) {
      s.WriteInt32(claDynamicVariables::TagInteger);
      s.WriteByte(quint8(key.size()));
      s.WriteBytes(key);
      s.WriteInt32(qint32(key.size()));
    }
    s.Close();
    return bytes;
  };
  const QString ascii(254, QLatin1Char('k'));
  struct Case {
    const char* name;
    std::function<void(claDynamicVariables&)> fill;
  };
  const std::vector<Case> cases = {
      {"a key of 256 bytes ending in a two-byte character",
       [&](claDynamicVariables& d) { d.Assign(QString(ascii + QString::fromUtf8("ü")), qint64(1)); }},
      {"two keys alike in their first 255 bytes",
       [&](claDynamicVariables& d) {
         d.Assign(QString(ascii + QStringLiteral("ab")), qint64(1));
         d.Assign(QString(ascii + QStringLiteral("ac")), qint64(2));
       }},
      {"two keys of damaged UTF-8 that decode to more than 255 bytes",
       [&](claDynamicVariables& d) {
         d.DeSerialize(record(QByteArray(100, '\xff') + 'a', QByteArray(100, '\xff') + 'b'), false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    claDynamicVariables d;
    c.fill(d);
    const QByteArray saved = d.Serialize(false);
    claDynamicVariables back;
    back.DeSerialize(saved, false);
    ASSERT_EQ(back.Count(), d.Count());
    for (qsizetype i = 0; i < back.Count(); ++i) {
      EXPECT_TRUE(back.ValueAt(i) == d.ValueAt(i));
      // A shortened key is still whole characters.
      EXPECT_FALSE(back.Key(i).contains(QChar(0xfffd)) && !d.Key(i).contains(QChar(0xfffd)));
    }
    // The keys read back are ones a record holds: the next save and read change nothing.
    EXPECT_EQ(back.Serialize(false), saved);
    claDynamicVariables again;
    again.DeSerialize(saved, false);
    ExpectSameEntries(back, again);
  }
}

// Damaged records must end in a clear error: never a crash, a hang or a huge allocation.
TEST(PropertyRecord, DamagedRecordsRaiseALoadError) {
  struct Case {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"count larger than the data", Hex("ffffff7f")},
      {"count of two, one entry", Hex("02000000" "02000000" "024964" "07000000")},
      {"unknown tag", Hex("01000000" "03000000" "024964" "07000000")},
      {"flipped tag", Hex("01000000" "02000001" "024964" "07000000")},
      {"key longer than the data", Hex("01000000" "02000000" "ff4964")},
      {"huge text length", Hex("01000000" "08000000" "024964" "ffffff7f" "61")},
      {"negative text length", Hex("01000000" "08000000" "024964" "feffffff")},
      {"colour component out of range", Hex("01000000" "10000000" "024964" "00010000" "00000000" "00000000")},
      {"short colour", Hex("01000000" "63000000" "024964" "ff000000" "00000000" "00000000")},
  };
  for (const Case& c : cases) {
    claDynamicVariables d;
    try {
      d.DeSerialize(c.bytes, false);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const claException& e) {
      EXPECT_FALSE(e.Message().isEmpty()) << c.name;
    }
  }
}

TEST(PropertyRecord, EveryTruncationOfAValidRecordFailsCleanly) {
  claDynamicVariables d;
  FillAllKinds(d);
  const QByteArray bytes = d.Serialize(false);
  for (qsizetype n = 0; n < bytes.size(); ++n) {
    claDynamicVariables back;
    EXPECT_THROW(back.DeSerialize(bytes.left(n), false), claException) << "cut at " << n;
  }
}

TEST(PropertyRecord, RandomCorruptionNeverCrashes) {
  claDynamicVariables d;
  FillAllKinds(d);
  const QByteArray bytes = d.Serialize(false);
  QRandomGenerator rng(20261217);
  int failures = 0;
  for (int round = 0; round < 5000; ++round) {
    QByteArray damaged = bytes;
    const int flips = 1 + rng.bounded(4);
    for (int f = 0; f < flips; ++f) damaged[rng.bounded(int(damaged.size()))] = char(rng.bounded(256));
    claDynamicVariables back;
    try {
      back.DeSerialize(damaged, false);
    } catch (const claException&) {
      ++failures;
    }
    EXPECT_LE(back.Count(), 13 + 13);  // never more entries than the input can hold
  }
  EXPECT_GT(failures, 0);
}

TEST(BinaryStream, ReadsAndWritesThroughADevice) {
  QByteArray storage;
  {
    QBuffer buffer(&storage);
    buffer.open(QIODevice::WriteOnly);
    claBinaryStream out(&buffer);
    for (int i = 0; i < 100000; ++i) out.WriteInt32(i);  // crosses the 64 KiB chunk
    out.WritePString(QByteArray("end"));
    out.Close();
  }
  EXPECT_EQ(storage.size(), 400000 + 4);
  QBuffer buffer(&storage);
  buffer.open(QIODevice::ReadOnly);
  claBinaryStream in(&buffer);
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(in.ReadInt32(), i);
  EXPECT_EQ(in.ReadPString(), QByteArray("end"));
  EXPECT_TRUE(in.EndOfFile());
  EXPECT_THROW(in.ReadByte(), claIOException);
}

// Every count a reader takes goes through the stream's one check: a count whose elements cannot
// fit in the bytes left is refused, naming the count and its byte, before a reader allocates
// for it; -1 reads as none only in the forms that have a "none", anything below it is damage.
TEST(BinaryStream, ACountIsCheckedAgainstTheBytesLeftInEachOfItsForms) {
  using Form = claBinaryStream::CountForm;
  struct Case {
    const char* name;
    Form form;
    qint32 field;
    qint64 following;  // bytes after the field
    qint64 count;      // -1: refused
  } cases[] = {
      {"a count that fits", Form::Count, 3, 12, 3},
      {"a count of none", Form::Count, 0, 0, 0},
      {"one too many", Form::Count, 4, 15, -1},
      {"the largest count", Form::Count, std::numeric_limits<qint32>::max(), 64, -1},
      {"a negative count", Form::Count, -1, 64, -1},
      {"a count of none as old writers wrote it", Form::CountOrNone, -1, 0, 0},
      {"a count below none", Form::CountOrNone, -7, 64, -1},
      {"a last index", Form::LastIndex, 2, 12, 3},
      {"a last index of none", Form::LastIndex, -1, 0, 0},
      {"below the last index of none", Form::LastIndex, -2, 64, -1},
      {"the largest last index", Form::LastIndex, std::numeric_limits<qint32>::max(), 64, -1},
      {"far below the last index of none", Form::LastIndex, -5, 64, -1},
      {"any negative count of the version-1 format", Form::VersionOne, -5, 0, 0},
  };
  for (const Case& c : cases) {
    QByteArray bytes;
    claBinaryStream out(&bytes);
    out.WriteInt32(99);
    out.WriteInt32(c.field);
    out.WriteBytes(QByteArray(c.following, 'x'));
    out.Close();
    claBinaryStream in(bytes);
    in.ReadInt32();
    if (c.count >= 0) {
      EXPECT_EQ(in.ReadCount(4, u"things", c.form), c.count) << c.name;
      continue;
    }
    try {
      in.ReadCount(4, u"things", c.form);
      ADD_FAILURE() << c.name << ": not refused";
    } catch (const claFormatException& e) {
      const QString expected = c.field < 0 ? QStringLiteral("things announced at byte 4.")
                                           : QStringLiteral("things announced at byte 4, but only %1 bytes follow.").arg(c.following);
      EXPECT_TRUE(e.Message().contains(expected)) << c.name << ": " << e.Message().toStdString();
    }
  }
}

namespace {
// A pipe's end: hands out its bytes to whatever read asks, and remembers the largest ask.
class Pipe : public QIODevice {
 public:
  explicit Pipe(QByteArray bytes) : mBytes(std::move(bytes)) { open(QIODevice::ReadOnly); }
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return mBytes.size() - mAt + QIODevice::bytesAvailable(); }
  qint64 largestAsk = 0;

 protected:
  qint64 readData(char* data, qint64 most) override {
    largestAsk = std::max(largestAsk, most);
    const qint64 n = std::min<qint64>(most, mBytes.size() - mAt);
    std::memcpy(data, mBytes.constData() + mAt, size_t(n));
    mAt += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray mBytes;
  qint64 mAt = 0;
};
}  // namespace

// A size the data lacks (a damaged length) must not make the stream's buffer that large before
// the bytes are there: it grows with what the device gives, and the read is refused at its end.
TEST(BinaryStream, AReadOfMoreThanTheDataHoldsBuffersNoMoreThanTheData) {
  constexpr qint64 kHuge = qint64(1) << 31;
  const std::function<void(claBinaryStream&)> reads[] = {
      [](claBinaryStream& s) { s.ReadView(kHuge); },
      [](claBinaryStream& s) { s.ReadBytes(kHuge); },
      [](claBinaryStream& s) { s.ReadShared(kHuge); },
      [](claBinaryStream& s) {
        if (s.Ahead(kHuge).size() >= kHuge) throw std::logic_error("more bytes ahead than there are");
        throw claIOException(QStringLiteral("at the end"));
      },
  };
  for (size_t r = 0; r < std::size(reads); ++r) {
    Pipe pipe(QByteArray(300000, 'p'));
    claBinaryStream in(&pipe);
    EXPECT_THROW(reads[r](in), claIOException) << "read " << r;
    EXPECT_LE(pipe.largestAsk, 1 << 20) << "read " << r;
  }
}

// The readers check every count against what remains; the answer must follow the reads across
// chunk refills and large blocks, and see what the stream itself wrote to the device meanwhile.
TEST(BinaryStream, RemainingFollowsReadsAndWritesOfAFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath(QStringLiteral("stream.bin")));
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const qint64 total = 300000;
  ASSERT_EQ(file.write(QByteArray(total, 'a')), total);
  ASSERT_TRUE(file.seek(0));
  claBinaryStream in(&file);
  EXPECT_EQ(in.Remaining(), total);
  for (const qint64 step : {qint64(1), qint64(4), qint64(70000), qint64(100000), qint64(3)}) {
    in.ReadBytes(step);
    EXPECT_EQ(in.Remaining(), total - in.Position()) << "after " << step << " bytes";
  }
  in.ReadBytes(in.Remaining());
  EXPECT_TRUE(in.EndOfFile());
  in.WriteBytes(QByteArray(10, 'b'));
  in.Flush();
  ASSERT_TRUE(file.seek(total));
  EXPECT_EQ(in.Remaining(), 10) << "the size asked before the write is stale";
}

// A reader that gives up part-way goes back for another to read the same bytes: every read after
// the rewind, and every position and remainder a message quotes, must be the first pass's.
TEST(BinaryStream, ARewindReadsTheSameBytesAtTheSamePlaces) {
  QByteArray bytes;
  {
    claBinaryStream out(&bytes);
    for (int i = 0; i < 100000; ++i) out.WriteInt32(i);  // crosses the 64 KiB chunk
    out.Close();
  }
  // A device that does not start at its first byte counts positions from where the stream began.
  QByteArray prefixed = QByteArray(7, 'p') + bytes;
  QBuffer buffer(&prefixed);
  buffer.open(QIODevice::ReadOnly);
  buffer.seek(7);
  const std::unique_ptr<claBinaryStream> streams[] = {std::make_unique<claBinaryStream>(bytes),
                                                      std::make_unique<claBinaryStream>(&buffer)};
  for (const auto& in : streams) {
    ASSERT_TRUE(in->Rewindable());
    in->ReadBytes(40);
    const qint64 mark = in->Position();
    const qint64 remaining = in->Remaining();
    for (const qint64 far : {qint64(48), qint64(200000), qint64(399000)}) {
      in->ReadBytes(far - in->Position());
      in->Rewind(mark);
      ASSERT_EQ(in->Position(), mark) << far;
      ASSERT_EQ(in->Remaining(), remaining) << far;
      for (int i = int(mark / 4); i < int(mark / 4) + 20000; ++i) ASSERT_EQ(in->ReadInt32(), i) << far;
      in->Rewind(mark);
    }
    EXPECT_THROW(in->Rewind(in->Position() + 1), claIOException);
  }
  // Neither a stream that writes nor one over a sequential device can go back.
  QByteArray written;
  claBinaryStream out(&written);
  EXPECT_FALSE(out.Rewindable());
  struct Pipe : QIODevice {
    bool isSequential() const override { return true; }
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64) override { return -1; }
  } pipe;
  pipe.open(QIODevice::ReadOnly);
  claBinaryStream piped(&pipe);
  EXPECT_FALSE(piped.Rewindable());
  EXPECT_THROW(piped.Rewind(0), claIOException);
}

// Bytes handed whole to another thread stay in the stream's buffer: the stream reads on past them,
// refilling and moving its buffer, and the share must keep the bytes it was given (a reader seeing
// the next window's bytes in place of its own would read another page).
TEST(BinaryStream, ASharedReadKeepsItsBytesWhileTheStreamReadsOn) {
  QByteArray bytes(400000, Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7 + i / 251) & 0xff);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  struct Case {
    const char* name;
    std::function<std::unique_ptr<claBinaryStream>()> stream;
  } cases[] = {
      {"given bytes", [&] { return std::make_unique<claBinaryStream>(bytes); }},
      {"a device", [&] {
         buffer.seek(0);
         return std::make_unique<claBinaryStream>(&buffer);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto in = c.stream();
    in->ReadBytes(13);
    // Shares taken one after the other, one of them beyond what the stream had buffered.
    std::vector<std::pair<qint64, claBinaryStream::Shared>> shares;
    for (const qint64 size : {qint64(1000), qint64(150000), qint64(70000)}) {
      in->Ahead(5000);
      const qint64 position = in->Position();
      shares.emplace_back(position, in->ReadShared(size));
      ASSERT_EQ(in->Position(), position + size);
    }
    // The stream goes on through refills to the end, each read where it belongs.
    const qint64 next = in->Position();
    const QByteArray rest = in->ReadBytes(in->Remaining());
    EXPECT_EQ(rest, bytes.mid(next));
    const qint64 sizes[] = {1000, 150000, 70000};
    for (size_t k = 0; k < shares.size(); ++k) {
      const auto& [position, share] = shares[k];
      ASSERT_LE(share.at + sizes[k], share.buffer.size()) << k;
      EXPECT_EQ(QByteArrayView(share.buffer).sliced(share.at, sizes[k]), QByteArrayView(bytes).sliced(position, sizes[k]))
          << "share " << k;
    }
  }
  // A negative size, or more than remains, is refused before anything is buffered for it; the
  // stream stays where it was.
  claBinaryStream short_(bytes.first(100));
  short_.ReadBytes(10);
  EXPECT_THROW(short_.ReadShared(-1), claIOException);
  EXPECT_THROW(short_.ReadShared(91), claIOException);
  EXPECT_EQ(short_.Position(), 10);
  EXPECT_EQ(short_.ReadShared(90).at, 10);
}

// Memory that runs out while the stream moves its unread bytes (a shared read holds the buffer)
// leaves the stream where it was: it reads on from there, and goes back to where it began, once
// there is room again. (It counted the bytes as read before they had moved: a rewind then went to
// another place, before the start of the file.)
TEST(BinaryStream, MemoryThatRunsOutWhileItRefillsLeavesTheStreamWhereItWas) {
  if (claAddressSanitizerIn) GTEST_SKIP() << "the address sanitizer's runtime maps more address space than this room";
  constexpr qint64 kShared = qint64(48) << 20;
  QByteArray bytes(kShared + (qint64(1) << 20), Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); i += 4096) bytes[i] = char(i / 4096);
  QBuffer buffer(&bytes);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  claBinaryStream in(&buffer);
  const claBinaryStream::Shared held = in.ReadShared(kShared);
  ASSERT_EQ(in.Position(), kShared);
  bool ranOut = false;
  {
    // Too little room for a buffer of the shared one's size, which the unread bytes move into.
    const claAddressSpaceRoom room(qint64(16) << 20);
    ASSERT_TRUE(room.Set());
    try {
      // A small read goes through the buffer; a large one would go straight into its own.
      in.ReadBytes(1000);
    } catch (const std::bad_alloc&) {
      ranOut = true;
    }
  }
  ASSERT_TRUE(ranOut) << "the room was large enough for the move";
  EXPECT_EQ(in.Position(), kShared);
  EXPECT_EQ(in.ReadBytes(4096), bytes.mid(kShared, 4096));
  in.Rewind(0);
  EXPECT_EQ(in.Position(), 0);
  EXPECT_EQ(in.ReadBytes(8192), bytes.first(8192));
  EXPECT_GE(held.buffer.size(), kShared);
}

TEST(BinaryStream, FailedDeviceWriteIsReported) {
  QFile file(QStringLiteral("/dev/full"));
  if (!file.open(QIODevice::WriteOnly)) GTEST_SKIP() << "no /dev/full";
  claBinaryStream out(&file);
  out.WriteBytes(QByteArray(100, 'x'));
  EXPECT_THROW(out.Close(), claIOException);
}

// A record read over its owner's defaults meets them in any order and case, twice, or not at all.
TEST(PropertyRecord, LoadOverDefaultsInAnyOrderAndCase) {
  claDynamicVariables source;
  source.Assign(u"height", qint64(20));
  source.Assign(u"Width", qint64(10));
  source.Assign(u"Extra", QByteArray("x"));
  source.Assign(u"Depth", qint64(30));
  claDynamicVariables owner;
  for (const char16_t* k : {u"Width", u"Height", u"Depth", u"Colour"}) owner.SetDefault(k, qint64(1));
  owner.DeSerialize(source.Serialize(false), false);
  EXPECT_EQ(owner.Keys(), (QStringList{"Width", "Height", "Depth", "Colour", "Extra"}));
  EXPECT_EQ(owner.GetInt(u"WIDTH"), 10);
  EXPECT_EQ(owner.GetInt(u"height"), 20);
  EXPECT_EQ(owner.GetInt(u"depth"), 30);
  EXPECT_EQ(owner.GetInt(u"Colour"), 1);
  EXPECT_EQ(owner.GetBytes(u"extra"), QByteArray("x"));

  // The same key twice: the later entry wins, as with two assignments.
  QByteArray twice = source.Serialize(false);
  twice.replace("Depth", "Width");
  claDynamicVariables again;
  again.DeSerialize(twice, false);
  EXPECT_EQ(again.Count(), 3);
  EXPECT_EQ(again.GetInt(u"Width"), 30);

  // Stores share one copy of each key's text.
  EXPECT_EQ(owner.Key(0).constData(), again.Key(1).constData());
}

// Stores filled on several threads at once, with keys new to the process.
TEST(PropertyRecord, StoresOnSeveralThreadsAtOnce) {
  constexpr int kThreads = 4;
  constexpr int kKeys = 3000;
  std::vector<QByteArray> records(kThreads);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([t, &records] {
      claDynamicVariables d;
      for (int i = 0; i < kKeys; ++i) d.Assign(QStringLiteral("ThreadKey%1").arg((i * 7 + t) % kKeys), qint64(i));
      claDynamicVariables back;
      back.DeSerialize(d.Serialize(false), false);
      records[t] = back.Serialize(false);
    });
  for (std::thread& w : workers) w.join();
  for (int t = 0; t < kThreads; ++t) {
    claDynamicVariables d;
    for (int i = 0; i < kKeys; ++i) d.Assign(QStringLiteral("ThreadKey%1").arg((i * 7 + t) % kKeys), qint64(i));
    EXPECT_EQ(records[t], d.Serialize(false)) << t;
  }
}

TEST(PropertyRecord, EmptyKeysReadOverAStoreThatHoldsThemAlready) {
  // Two entries under the empty key; the second load meets each key where the store holds it.
  const QByteArray record = Hex("02000000" "02000000" "00" "07000000" "08000000" "00" "01000000" "61");
  for (bool design : {false, true}) {
    claDynamicVariables d;
    d.DeSerialize(record, design);
    d.DeSerialize(record, design);
    ASSERT_EQ(d.Count(), 1) << design;
    EXPECT_EQ(d.Key(0), QString());
    EXPECT_EQ(d.ValueAt(0).ToBytes(), QByteArray("a")) << design;
  }
}

// Values are equal only in kind and value: the same number of another kind is another value, a
// shared text equals itself, and an unshared copy of the same bytes equals it too.
TEST(PropertyValue, EqualOnlyInKindAndValue) {
  const QByteArray shared("Arial");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    claValue a, b;
    bool equal;
  };
  const Case cases[] = {
      {qint64(1), qint64(1), true},
      {qint64(1), qint64(2), false},
      {qint64(1), 1.0, false},
      {qint64(1), true, false},
      {qint64(0), QByteArray("0"), false},
      {0.5, 0.5, true},
      // A NaN is the value in place of a NaN: a store that read one from a file finds it there.
      {nan, nan, true},
      {nan, 0.5, false},
      {claDate{nan}, claDate{nan}, true},
      {claDate{nan}, claDate{10.0}, false},
      {nan, claDate{nan}, false},
      {claDate{10.0}, claDate{10.0}, true},
      {claDate{10.0}, 10.0, false},
      {true, true, true},
      {true, false, false},
      {claColor(1, 2, 3), claColor(1, 2, 3), true},
      {claColor(1, 2, 3), claColor(1, 2, 3, 4), false},
      {shared, shared, true},
      {shared, QByteArray("Arial", 5), true},
      {shared, QByteArray("Arian"), false},
      {shared, QByteArray("Arial "), false},
      {QByteArray(), QByteArray(""), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.ToString().toStdString() << " / " << c.b.ToString().toStdString();
    EXPECT_EQ(c.b == c.a, c.equal);
  }
}

// A text value's bytes are shared by its copies, which outlive the value they were made from, on
// any thread; a value moved from reads as the null text; null and empty texts stay apart.
TEST(PropertyValue, TextCopiesShareTheirBytesAndOutliveTheOriginal) {
  std::vector<claValue> copies;
  const char* bytes = nullptr;
  {
    const claValue original(QByteArray("Helvetica Neue"));
    bytes = original.StringPtr()->constData();
    for (int i = 0; i < 64; ++i) copies.push_back(original);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&copies, t] {
      std::vector<claValue> mine;
      for (int round = 0; round < 2000; ++round) {
        mine.push_back(copies[size_t((round + t) % 64)]);
        if (mine.size() > 16) mine.erase(mine.begin());
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (const claValue& copy : copies) {
    ASSERT_TRUE(copy.IsString());
    EXPECT_EQ(copy.StringPtr()->constData(), bytes);
    EXPECT_EQ(copy.ToBytes(), QByteArray("Helvetica Neue"));
    EXPECT_EQ(*copy.If<QByteArray>(), QByteArray("Helvetica Neue"));
  }

  claValue moved(QByteArray("x"));
  const claValue taken(std::move(moved));
  EXPECT_EQ(taken.ToBytes(), QByteArray("x"));
  claValue reused = taken;
  reused = claValue(qint64(3));
  EXPECT_EQ(reused.ToInt64(), 3);
  EXPECT_EQ(taken.ToBytes(), QByteArray("x"));

  EXPECT_TRUE(claValue(QByteArray()).StringPtr()->isNull());
  EXPECT_FALSE(claValue(QByteArray("")).StringPtr()->isNull());
  EXPECT_EQ(claValue(qint64(1)).StringPtr(), nullptr);
}

// Every kind read as every other, the way the model reads values: a value of the kind asked for is
// taken as it is, any other converted.
TEST(PropertyValue, ConvertsAsTheModelReads) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const qint64 most = std::numeric_limits<qint64>::max();
  struct Case {
    claValue v;
    qint64 integer;
    double number;
    bool boolean;
    QString text;
  };
  const Case cases[] = {
      {qint64(7), 7, 7.0, true, "7"},
      {qint64(0), 0, 0.0, false, "0"},
      {2.9, 2, 2.9, true, "2.8999999999999999"},
      {-2.9, -2, -2.9, true, "-2.8999999999999999"},
      {1e300, most, 1e300, true, "1.0000000000000001e+300"},
      {claDate{5.5}, 5, 5.5, true, "5.5"},
      {QByteArray(" 42 "), 42, 42.0, true, " 42 "},
      {QByteArray("3.7"), 3, 3.7, true, "3.7"},
      {QByteArray("x"), 0, 0.0, true, "x"},
      {QByteArray("False"), 0, 0.0, false, "False"},
      {QByteArray("0"), 0, 0.0, false, "0"},
      {QByteArray(), 0, 0.0, false, ""},
      {true, 1, 1.0, true, "True"},
      {false, 0, 0.0, false, "False"},
      {claColor(1, 2, 3), 0x010203, double(0x010203), true, "&h00010203"},
  };
  for (const Case& c : cases) {
    const std::string name = c.text.toStdString();
    EXPECT_EQ(c.v.ToInt64(), c.integer) << name;
    EXPECT_EQ(c.v.ToInt(), int(c.integer)) << name;
    EXPECT_EQ(c.v.ToDouble(), c.number) << name;
    EXPECT_EQ(c.v.ToBoolean(), c.boolean) << name;
    EXPECT_EQ(c.v.ToString(), c.text) << name;
    EXPECT_EQ(c.v.ToColor(), claColor(quint32(c.integer))) << name;
  }
  EXPECT_EQ(claValue(nan).ToInt64(), 0);
  EXPECT_EQ(claValue(claColor(9, 8, 7, 6)).ToColor(), claColor(9, 8, 7, 6));
  EXPECT_EQ(claValue(qint64(-1)).ToColor(), claColor(0xFFFFFFFFu));
}
