#include "claPageRecords.h"

#include "claAllocator.h"
#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claOutOfMemory.h"
#include "claPage.h"
#include "claProject.h"
#include "claSpace.h"
#include "claThreadBudget.h"

#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <cstring>

namespace {
// Below this many pages the threads cost about what they save.
constexpr qint32 kAutomaticPages = 64;
// The record bytes a thread takes at a time: enough that handing them over costs little beside
// reading them, few enough that the threads start soon and end together.
constexpr qint64 kWindowBytes = 1 << 20;

// A reader of the record bytes that follows their layout without making anything of them. It
// reads ahead in the stream's buffer and never moves the stream.
class Walker {
 public:
  explicit Walker(claBinaryStream& stream) : mStream(stream), mEnd(stream.Remaining()), mBytes(stream.Ahead(0)) {}

  qint64 At() const { return mAt; }
  bool Int32(qint32& v) {
    if (!Need(4)) return false;
    quint32 u;
    std::memcpy(&u, mBytes.data() + mAt, 4);
    v = static_cast<qint32>(qFromLittleEndian(u));
    mAt += 4;
    return true;
  }
  bool Byte(quint8& v) {
    if (!Need(1)) return false;
    v = static_cast<quint8>(mBytes[mAt]);
    mAt += 1;
    return true;
  }
  // Passes the next n bytes; false when fewer remain.
  bool Skip(qint64 n) {
    if (n < 0 || !Need(n)) return false;
    mAt += n;
    return true;
  }
  // Passes the next n bytes and tells whether they are `lower` (n letters, lower case) in either
  // case; false when fewer remain.
  bool Letters(qint64 n, const char* lower, bool& same) {
    if (!Need(n)) return false;
    same = true;
    for (qint64 i = 0; i < n && same; ++i) same = (mBytes[mAt + i] | 0x20) == lower[i];
    mAt += n;
    return true;
  }

 private:
  bool Need(qint64 n) {
    if (n <= mBytes.size() - mAt) return true;
    // A length beyond what the stream holds is damage, found before anything is buffered for it:
    // a file of kilobytes must not make the stream allocate gigabytes.
    if (n > mEnd - mAt) return false;
    // Asked for in steps of a quarter window: a device is read ahead in few calls, and what a
    // window's scan buffered beyond the window, which the stream then moves, stays small. The
    // stream may move its buffer: no pointer into it is kept past this call's caller.
    const qint64 wanted = std::min(mEnd, std::max(mAt + n, qint64(mBytes.size()) + kWindowBytes / 4));
    mBytes = mStream.Ahead(wanted);
    return n <= mBytes.size() - mAt;
  }

  claBinaryStream& mStream;
  const qint64 mEnd;  // the bytes the stream has left
  QByteArrayView mBytes;
  qint64 mAt = 0;
};

// A store's record. `ownId` (may be null) tells whether its last entry under the key "Id" (as
// the store compares keys) holds a number other than 0.
bool Record(Walker& w, bool* ownId) {
  if (ownId) *ownId = false;
  qint32 count;
  if (!w.Int32(count)) return false;
  for (qint32 i = 0; i < count; ++i) {
    qint32 tag;
    quint8 keyLength;
    if (!w.Int32(tag) || !w.Byte(keyLength)) return false;
    bool isId = false;
    if (ownId && keyLength == 2) {
      if (!w.Letters(2, "id", isId)) return false;
    } else if (!w.Skip(keyLength)) {
      return false;
    }
    qint64 size = 0;
    switch (tag) {
      case claDynamicVariables::TagInteger: size = 4; break;
      case claDynamicVariables::TagInteger64:
      case claDynamicVariables::TagDouble:
      case claDynamicVariables::TagDate: size = 8; break;
      case claDynamicVariables::TagBoolean: size = 1; break;
      case claDynamicVariables::TagColor: size = 12; break;
      case claDynamicVariables::TagColorAlpha: size = 16; break;
      case claDynamicVariables::TagString: {
        qint32 n;
        if (!w.Int32(n) || n < 0) return false;
        size = n;
        break;
      }
      default: return false;
    }
    if (isId && tag == claDynamicVariables::TagInteger) {
      qint32 id;
      if (!w.Int32(id)) return false;
      *ownId = id != 0;
    } else if (isId && tag == claDynamicVariables::TagInteger64) {
      qint32 low, high;
      if (!w.Int32(low) || !w.Int32(high)) return false;
      *ownId = low != 0 || high != 0;
    } else {
      if (!w.Skip(size)) return false;
      if (isId) *ownId = false;
    }
  }
  return true;
}

bool Items(Walker& w, int depth, bool& ownIds) {
  if (depth > claSpace::kMaxGroupDepth) return false;
  qint32 count;
  if (!w.Int32(count)) return false;
  for (qint32 i = 0; i < count; ++i) {
    quint8 typeLength;
    if (!w.Byte(typeLength)) return false;
    bool group = false;
    if (typeLength == 5) {
      if (!w.Letters(5, "group", group)) return false;
    } else if (!w.Skip(typeLength)) {
      return false;
    }
    bool ownId = false;
    if (!Record(w, &ownId)) return false;
    ownIds = ownIds && ownId;
    if (group && !Items(w, depth + 1, ownIds)) return false;
  }
  return true;
}

bool Area(Walker& w, qint64 fileVersion, bool& ownIds) {
  bool ownId = false;
  if (!Record(w, &ownId)) return false;
  ownIds = ownIds && ownId;
  // Files of format 5 and lower kept exactly one space and no count for it.
  qint32 last = 0;
  if (fileVersion >= 6 && !w.Int32(last)) return false;
  if (last < -1) return false;
  for (qint32 i = 0; i <= last; ++i)
    if (!Items(w, 0, ownIds)) return false;
  qint32 guides;
  if (!w.Int32(guides) || guides < 0) return false;
  return w.Skip(qint64(guides) * 8);
}

bool Page(Walker& w, qint64 fileVersion, bool& ownIds) {
  if (!Record(w, nullptr)) return false;
  qint32 areas;
  if (!w.Int32(areas) || areas < 0) return false;
  for (qint32 i = 0; i < areas; ++i)
    if (!Area(w, fileVersion, ownIds)) return false;
  // Files of format 7 and lower kept no snippets with their pages.
  if (fileVersion < 8) return true;
  if (!Record(w, nullptr)) return false;
  qint32 upper;
  if (!w.Int32(upper)) return false;
  for (qint32 i = 0; i <= upper; ++i)
    if (!Record(w, nullptr)) return false;
  return true;
}

// One page as the one-thread read makes it (claProject::Load).
std::unique_ptr<claPage> ReadPage(claProject& project, claBinaryStream& stream) {
  auto store = std::make_unique<claDynamicVariables>(&project);
  store->ExpectRecord(stream);
  auto page = std::make_unique<claPage>(&project, std::move(store), 0, 0, QString());
  page->Load(stream, false);
  return page;
}
}  // namespace

std::optional<claPageRecords::Layout> claPageRecords::Scan(claBinaryStream& stream, qint32 count,
                                                           qint64 fileVersion) {
  if (count < 0) return std::nullopt;
  if (stream.BigEndian()) return std::nullopt;
  Walker w(stream);
  Layout layout;
  layout.starts.reserve(size_t(count) + 1);
  for (qint32 i = 0; i < count; ++i) {
    layout.starts.push_back(w.At());
    if (!Page(w, fileVersion, layout.ownIds)) return std::nullopt;
  }
  layout.starts.push_back(w.At());
  return layout;
}

bool claPageRecords::WorthThreads(claPageReading reading, qint32 count) {
  switch (reading) {
    case claPageReading::Automatic: return count >= kAutomaticPages;
    case claPageReading::OneThread: return false;
    case claPageReading::Threads: return count >= 1;
  }
  return false;
}

bool claPageRecords::Read(claBinaryStream& stream, claProject& project, qint32 count) {
  // An active variant set changes what the readers see of a record (an area's id among them); the
  // readers' threads have none. The stream goes back to the pages' start when the threads step
  // aside, which a sequential device cannot.
  if (count <= 0 || claDynamicVariables::VarSet() != 0 || stream.BigEndian() || !stream.Rewindable()) return false;
  const qint64 mark = stream.Position();

  // The reading thread scans a window of records, takes its bytes out of the stream and queues
  // them for the readers, and scans the next while they read: the stream's buffer stays small,
  // and a window's bytes live only until its pages are read. The readers are threads of the
  // budget, as many as it has room for; with the queue full, or when none could start, the
  // reading thread reads a window itself, so the pages are read on the threads there are.
  struct Window {
    claBinaryStream::Shared bytes;
    std::vector<qint64> starts;
    qint32 first = 0;
  };
  claAllocator::HeavyThread allocating;
  claThreadBudget& budget = claThreadBudget::Process();
  const size_t inFlight = 2 * size_t(budget.Threads()) + 2;
  std::vector<std::unique_ptr<claPage>> pages(static_cast<size_t>(count));
  std::atomic<bool> failed{false};
  // Memory that ran out while a record was read says nothing of the record: it ends the read as
  // itself, never as a record that did not parse (which the caller reads again another way).
  std::atomic<bool> short_{false};
  std::mutex queueLock;
  std::condition_variable queued;
  std::deque<Window> queue;  // under queueLock
  bool scanning = true;      // under queueLock
  const auto readWindow = [&](const Window& window) {
    for (size_t k = 0; k + 1 < window.starts.size() && !failed.load(std::memory_order_relaxed); ++k) {
      try {
        claBinaryStream record(window.bytes.buffer);
        record.Skip(window.bytes.at + window.starts[k]);
        std::unique_ptr<claPage> page = ReadPage(project, record);
        // A record read to another end than the scan found was not what the scan took it for.
        if (record.Position() != window.bytes.at + window.starts[k + 1]) failed = true;
        pages[size_t(window.first) + k] = std::move(page);
      } catch (const std::bad_alloc&) {
        short_ = true;
        failed = true;
      } catch (...) {
        failed = true;
      }
    }
  };
  // Takes the next window, waiting for one while the scan goes on; false when none is left.
  const auto take = [&](Window& window) {
    std::unique_lock lock(queueLock);
    queued.wait(lock, [&] { return !queue.empty() || !scanning; });
    if (queue.empty()) return false;
    window = std::move(queue.front());
    queue.pop_front();
    return true;
  };
  const auto reader = [&] {
    const claAllocator::HeavyThread allocating;
    for (Window window; take(window);) readWindow(window);
  };
  bool followed = true;
  {
    // The readers reach this frame's objects: they are joined before anything of it goes.
    claThreadBudget::Helpers readers(budget, size_t(budget.Threads()) - 1, reader);
    qint32 next = 0;
    try {
      while (next < count && !failed.load(std::memory_order_relaxed)) {
        Walker w(stream);
        bool ownIds = true;
        Window window;
        window.starts.push_back(0);
        window.first = next;
        while (next < count && w.At() < kWindowBytes) {
          if (!Page(w, project.FileVersion, ownIds) || !ownIds) {
            followed = false;
            break;
          }
          window.starts.push_back(w.At());
          ++next;
        }
        if (!followed) break;
        // The window's bytes stay in the stream's buffer, which the readers share.
        window.bytes = stream.ReadShared(window.starts.back());
        std::optional<Window> own;
        if (readers.Count() == 0) {
          own = std::move(window);
        } else {
          const std::lock_guard lock(queueLock);
          if (queue.size() >= inFlight) {
            own = std::move(queue.front());
            queue.pop_front();
          }
          queue.push_back(std::move(window));
        }
        queued.notify_one();
        if (own) readWindow(*own);
      }
    } catch (const std::bad_alloc&) {
      short_ = true;
      followed = false;
    } catch (...) {
      followed = false;
    }
    {
      const std::lock_guard lock(queueLock);
      scanning = false;
    }
    queued.notify_all();
    // What the readers left, this thread reads too.
    reader();
    readers.Join();
  }
  if (short_) {
    pages.clear();
    claOutOfMemory::ThrowShort();
  }
  if (!followed || failed) {
    pages.clear();
    stream.Rewind(mark);
    return false;
  }
  project.Page.reserve(project.Page.size() + pages.size());
  for (auto& page : pages) project.Page.push_back(std::move(page));
  return true;
}
