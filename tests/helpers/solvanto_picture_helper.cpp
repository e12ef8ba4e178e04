// A program that decodes one picture short of memory, for the tests that tell memory from damage:
// a process of its own, so that a cap on its address space and a library that runs out under it
// touch nothing of the test's.
//
//   decode <file> <room>   decodes the picture in <file> with <room> bytes of address space to
//                          spare, while two threads take and give back memory all the while (a
//                          busy machine), and prints what the decode told: "told picture",
//                          "told damaged", "told memory" or "told other <reason>".
#include "claMediaPictureCodec.h"
#include "claQtPool.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
long long MappedBytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmSize:")) return line.mid(7).trimmed().split(' ').front().toLongLong() * 1024;
  return -1;
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 4 || std::strcmp(argv[1], "decode") != 0) {
    std::fprintf(stderr, "usage: decode <file> <room>\n");
    return 2;
  }
  QFile file(QString::fromLocal8Bit(argv[2]));
  if (!file.open(QIODevice::ReadOnly)) return 3;
  const QByteArray bytes = file.readAll();
  const long long room = std::atoll(argv[3]);
  if (!claQtPool::Settle()) return 4;
  // Qt's picture plugins are loaded as the program loads them, long before a build: a decode of
  // each kind with memory to spare.
  for (const char* format : {"PNG", "JPEG"}) {
    QImage tiny(4, 4, QImage::Format_RGB32);
    tiny.fill(Qt::gray);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    tiny.save(&buffer, format);
    claMediaPictureCodec::BinToPicture(encoded, 0, 0, true, nullptr, nullptr, nullptr, nullptr);
  }

  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  for (int t = 0; t < 2; ++t)
    busy.emplace_back([&stop, t] {
      unsigned seed = 17u + unsigned(t);
      while (!stop.load(std::memory_order_relaxed)) {
        const size_t size = (size_t(rand_r(&seed)) % 256 + 16) << 10;
        if (void* block = std::malloc(size)) {
          std::memset(block, 1, size);
          std::free(block);
        }
      }
    });
  // Blocks of a picture's size come fresh from the system, as on a machine whose heap holds no
  // free memory of that size: the room binds them.
  ::mallopt(M_MMAP_THRESHOLD, 128 << 10);
  ::malloc_trim(0);
  const char* told = "other";
  QString why;
  {
    rlimit before{};
    ::getrlimit(RLIMIT_AS, &before);
    rlimit capped = before;
    capped.rlim_cur = rlim_t(MappedBytes() + room);
    if (::setrlimit(RLIMIT_AS, &capped) != 0) return 5;
    try {
      QString damage;
      int width = 0, height = 0;
      const QImage picture = claMediaPictureCodec::BinToPicture(bytes, 0, 0, true, &width, &height, &why, &damage);
      if (!picture.isNull())
        told = "picture";
      else if (why.contains(QLatin1String("damaged")))
        told = "damaged";
    } catch (const std::bad_alloc&) {
      told = "memory";
    }
    ::setrlimit(RLIMIT_AS, &before);
  }
  stop = true;
  for (std::thread& thread : busy) thread.join();
  std::printf("told %s %s\n", told, why.toLocal8Bit().constData());
  std::fflush(stdout);
  // Qt's font and picture code may not survive its teardown after it ran short.
  ::_exit(0);
}
