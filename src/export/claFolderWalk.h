#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The entries of one folder as its listing names them, with their kind where the file system
// tells it there (no stat per entry): the walks over a build's output meet every file of a site.
// `visit(name, nativeName, kind, folderFd)` gets the decoded and the native name, one of DT_REG,
// DT_DIR, DT_LNK or another DT_ kind, and a descriptor of the folder, valid during the call, for
// the *at() calls that spare the kernel the walk along the whole path; an entry whose kind the
// listing leaves open is looked at with lstat, so links are never followed. "." and ".." are left
// out. False when the folder cannot be read. claListFolderFd lists the folder open as `fd`, which
// it closes: a walk opens a folder from its parent's descriptor, not along the whole path again.
// A folder opened for listing, by its path or by its name in the folder open as `parentFd` (no
// link followed there: a walk below a folder stays below it); -1 when it cannot be.
inline int claOpenFolder(const QByteArray& path) {
  return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
}
inline int claOpenSubfolder(int parentFd, const char* name) {
  return ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

template <typename Visit>
bool claListFolderFd(int fd, Visit&& visit) {
  if (fd < 0) return false;
  // The listing read straight from the descriptor, a piece at a time: a directory stream would ask
  // the descriptor's kind and flags first, three calls more for every folder of every walk. A
  // descriptor that names no folder open for reading fails at the first read, as it would there.
  constexpr size_t kRoom = 32768;
  const std::unique_ptr<char[]> room(new char[kRoom]);
  bool first = true;
  while (true) {
    const ssize_t got = ::getdents64(fd, room.get(), kRoom);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && first && (errno == ENOTDIR || errno == EBADF)) {
      ::close(fd);
      return false;
    }
    if (got <= 0) break;  // the end, or a folder that cannot be read on: what was listed stays
    first = false;
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(room.get() + at);
      at += e->d_reclen;
      const char* n = e->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      unsigned char kind = e->d_type;
      if (kind == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0)
          kind = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
      }
      visit(QFile::decodeName(n), n, kind, fd);
    }
  }
  ::close(fd);
  return true;
}

template <typename Visit>
bool claListFolder(const QByteArray& folder, Visit&& visit) {
  return claListFolderFd(claOpenFolder(folder), visit);
}
