// The files a run keeps in the user's cache for the next one, with something else than a file in
// their place: a FIFO (which an open for reading would wait on for ever), a socket or a folder.
// The run goes on without what they would have held, leaves them as they are and tells it once.
#include "claBuildKind.h"
#include "claClips.h"
#include "claContentDates.h"
#include "claMeasureMemo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The warnings the program wrote meanwhile.
QStringList* gWarnings = nullptr;
std::mutex gWarningsLock;
void Catch(QtMsgType type, const QMessageLogContext&, const QString& text) {
  const std::lock_guard<std::mutex> guard(gWarningsLock);
  if (gWarnings && type == QtWarningMsg) gWarnings->append(text);
}

// Makes the thing of `kind` at `path`; false when the system refuses.
bool Plant(const QString& kind, const QString& path, int* socketFd) {
  const QByteArray native = QFile::encodeName(path);
  if (kind == u"FIFO") return ::mkfifo(native.constData(), 0600) == 0;
  if (kind == u"folder") return QDir().mkpath(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (size_t(native.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
  *socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  return *socketFd >= 0 && ::bind(*socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
         ::listen(*socketFd, 1) == 0;
}

mode_t TypeAt(const QString& path) {
  struct stat status {};
  return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

}  // namespace

TEST(CacheFile, AFifoASocketOrAFolderInACacheFilesPlaceIsLeftAndToldOnce) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const struct {
    const char* name;
    const char* file;
    // Reads the cache file at `path` twice and writes it: answers whether anything was read, and
    // whether the write claimed success.
    std::function<std::pair<bool, bool>(const QString& path)> use;
  } users[] = {
      {"the measures", "measures.bin",
       [&](const QString& path) {
         claMeasureMemo memo;
         const bool read = memo.UseFile(path) || memo.UseFile(path);
         memo.Remember(QByteArray(20, 'k'), {10, 20}, claMeasureMemo::Keep::Durable);
         return std::pair{read, memo.Write()};
       }},
      {"the content dates", "content-dates.txt",
       [&](const QString& path) {
         claContentDates first(path, QString(), BuildKind::Publish, temp.path());
         claContentDates second(path, QString(), BuildKind::Publish, temp.path());
         second.DateOf(temp.filePath(QStringLiteral("index.html")), QByteArray(16, 'd'));
         return std::pair{first.Found() || second.Found(), second.Save()};
       }},
  };
  QStringList warnings;
  gWarnings = &warnings;
  const QtMessageHandler before = qInstallMessageHandler(&Catch);
  int number = 0;
  for (const auto& user : users)
    for (const QString kind : {QStringLiteral("FIFO"), QStringLiteral("socket"), QStringLiteral("folder")}) {
      SCOPED_TRACE(std::string(user.name) + " in place of a " + kind.toStdString());
      const QString path = temp.filePath(QStringLiteral("c%1/").arg(++number) + QLatin1String(user.file));
      ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
      int socketFd = -1;
      ASSERT_TRUE(Plant(kind, path, &socketFd)) << std::strerror(errno);
      const mode_t type = TypeAt(path);
      {
        const std::lock_guard<std::mutex> guard(gWarningsLock);
        warnings.clear();
      }
      auto done = std::async(std::launch::async, [&] { return user.use(path); });
      // A reader stuck on the FIFO is let go by a writer, so that the test ends and says so.
      if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the run waits on what stands in the cache file's place";
        const int release = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (release >= 0) ::close(release);
      }
      const auto [read, written] = done.get();
      if (socketFd >= 0) ::close(socketFd);
      EXPECT_FALSE(read);
      EXPECT_FALSE(written) << "the write said it kept what it could not";
      EXPECT_EQ(TypeAt(path), type) << "what stood in the file's place was replaced";
      const std::lock_guard<std::mutex> guard(gWarningsLock);
      EXPECT_EQ(warnings.filter(path).size(), 1) << warnings.join(u'\n').toStdString();
    }
  qInstallMessageHandler(before);
  gWarnings = nullptr;
}

// A cache file that is a link to another file of the user's: the run writes its cache in the
// link's place, never through it, so the file the link leads to keeps its bytes.
TEST(CacheFile, ALinkInACacheFilesPlaceIsNeverWrittenThrough) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString clip = temp.filePath(QStringLiteral("clip.png"));
  {
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(clip, "PNG"));
  }
  const struct {
    const char* name;
    QString file;  // the cache file's name in its folder
    std::function<void(const QString& path)> write;
  } users[] = {
      {"the measures", QStringLiteral("measures.bin"),
       [](const QString& path) {
         claMeasureMemo memo;
         memo.UseFile(path);
         memo.Remember(QByteArray(20, 'k'), {10, 20}, claMeasureMemo::Keep::Durable);
         EXPECT_TRUE(memo.Write());
       }},
      {"the content dates", QStringLiteral("content-dates.txt"),
       [&](const QString& path) {
         claContentDates dates(path, QString(), BuildKind::Publish, temp.path());
         dates.DateOf(temp.filePath(QStringLiteral("index.html")), QByteArray(16, 'd'));
         EXPECT_TRUE(dates.Save());
       }},
      {"a clip's icon", claClips::CacheEntryName(clip),
       [&](const QString& path) { EXPECT_FALSE(claClips::IconThroughCache(clip, QFileInfo(path).absolutePath()).isNull()); }},
  };
  int number = 0;
  for (const auto& user : users) {
    SCOPED_TRACE(user.name);
    const QString folder = temp.filePath(QStringLiteral("l%1").arg(++number));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString mine = temp.filePath(QStringLiteral("mine%1.txt").arg(number));
    {
      QFile file(mine);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("the user's own file");
    }
    const QString path = QDir(folder).filePath(user.file);
    ASSERT_TRUE(QFile::link(mine, path));
    user.write(path);
    QFile file(mine);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the user's own file")) << "the cache was written through the link";
    EXPECT_EQ(TypeAt(path), mode_t(S_IFREG)) << "the cache is not in its place";
  }
}
