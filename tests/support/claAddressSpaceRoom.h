#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <sys/resource.h>

// Whether the address sanitizer's runtime is in the program: it maps more address space than any
// room or cap a test sets, and sizes a thread's room by the stack that refuses it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool claAddressSanitizerIn = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool claAddressSanitizerIn = true;
#else
inline constexpr bool claAddressSanitizerIn = false;
#endif
#else
inline constexpr bool claAddressSanitizerIn = false;
#endif

// The address space the process may take on from here, while it lives: an allocation beyond it
// fails as if the memory were not there (a reader then meets std::bad_alloc, Qt a null picture).
class claAddressSpaceRoom {
 public:
  explicit claAddressSpaceRoom(qint64 room) {
    getrlimit(RLIMIT_AS, &mBefore);
    rlimit capped = mBefore;
    capped.rlim_cur = rlim_t(MappedBytes() + room);
    mSet = setrlimit(RLIMIT_AS, &capped) == 0;
  }
  ~claAddressSpaceRoom() { setrlimit(RLIMIT_AS, &mBefore); }
  claAddressSpaceRoom(const claAddressSpaceRoom&) = delete;
  claAddressSpaceRoom& operator=(const claAddressSpaceRoom&) = delete;
  bool Set() const { return mSet; }
  // The address space mapped now, from the system's own account.
  static qint64 MappedBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("VmSize:")) return line.mid(7).trimmed().split(' ').front().toLongLong() * 1024;
    return -1;
  }

 private:
  rlimit mBefore{};
  bool mSet = false;
};
