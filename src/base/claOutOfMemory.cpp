#include "claOutOfMemory.h"

#include "Multilingual.h"

#include <QImageReader>
#include <QImageWriter>
#include <QThread>
#include <atomic>
#include <climits>
#include <mutex>
#include <sys/mman.h>
#include <sys/resource.h>

namespace {
// glibc's largest threshold for blocks mapped of their own on 64-bit systems (DEFAULT_MMAP_THRESHOLD_MAX).
constexpr size_t kFreshFromTheSystem = size_t(32) << 20;

std::atomic<bool> gInLibrary{false};
std::atomic<bool> gShort{false};
std::atomic<void (*)()> gReaction{nullptr};

// Held while Qt makes a picture reader's or writer's handler.
std::mutex gHandlers;

template <typename Device>
void Make(Device& device) {
  claOutOfMemory::Into([&] {
    const std::lock_guard lock(gHandlers);
    // A reader or writer that waited here while another failed inside Qt must not go in after it.
    claOutOfMemory::Check();
    if constexpr (std::is_same_v<Device, QImageReader>)
      device.canRead();
    else
      device.canWrite();
  });
}
}  // namespace

bool claOutOfMemory::InLibrary() { return gInLibrary.load(std::memory_order_acquire); }

bool claOutOfMemory::RanShort() { return gShort.load(std::memory_order_acquire); }

void claOutOfMemory::NoteShort() { gShort.store(true, std::memory_order_release); }

void claOutOfMemory::ThrowShort() {
  NoteShort();
  throw Short();
}

void claOutOfMemory::NoteInLibrary() {
  gShort.store(true, std::memory_order_release);
  if (gInLibrary.exchange(true, std::memory_order_acq_rel)) return;
  if (void (*const reaction)() = gReaction.load(std::memory_order_acquire)) reaction();
}

void claOutOfMemory::SetReaction(void (*reaction)()) { gReaction.store(reaction, std::memory_order_release); }

void claOutOfMemory::Check() {
  if (InLibrary()) throw std::bad_alloc();
}

bool claOutOfMemory::RoomFor(size_t bytes) {
  if (bytes == 0) return true;
  // A mapping that reserves no memory is refused only by a cap on the address space: without one
  // the probe would always succeed, and the font code asks for room at every call.
  if (rlimit cap{}; ::getrlimit(RLIMIT_AS, &cap) == 0 && cap.rlim_cur == RLIM_INFINITY) return true;
  // A mapping that reserves nothing counts against a cap on the address space all the same.
  void* probe = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return false;
  ::munmap(probe, bytes);
  return true;
}

void claOutOfMemory::Require(size_t bytes) {
  // Below glibc's largest threshold for blocks of their own, a picture's pixels may come from
  // memory the allocator holds free, which fresh address space does not tell: those are not asked
  // (a null picture Qt makes of them tells it, Made). Larger ones come fresh from the system.
  if (bytes < kFreshFromTheSystem || RoomFor(bytes)) return;
  ThrowShort();
}

bool claOutOfMemory::ThreadReadyForQt() {
  // Qt's records of a thread and its object: a few kilobytes, asked with room to spare.
  if (!RoomFor(size_t(1) << 20)) return false;
  try {
    QThread::currentThread();
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

size_t claOutOfMemory::PictureBytes(qint64 width, qint64 height) {
  if (width < 1 || height < 1) return 0;
  if (width > INT_MAX || height > INT_MAX) return SIZE_MAX / 2;
  return size_t(width) * size_t(height) * 4;
}

QImage claOutOfMemory::Made(QImage picture) {
  if (picture.isNull()) ThrowShort();
  return picture;
}

void claOutOfMemory::MakeHandler(QImageReader& reader) { Make(reader); }

void claOutOfMemory::MakeHandler(QImageWriter& writer) { Make(writer); }

QString claOutOfMemory::NoMemoryText() { return Multilingual::GetString(QStringLiteral("BuildErrorNoMemory")); }

QString claOutOfMemory::NoMemoryExplanation() {
  return Multilingual::GetString(QStringLiteral("BuildErrorNoMemoryExplanation"));
}
