#pragma once

#include <QString>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

// The test process as a user without any privilege over files, for checks of what such a user
// cannot read: a test run by root (as CI runs the suite) takes another user's ids, real and
// effective, for the object's life, and keeps root only as its saved id to take back at the end;
// any other user is one already and stays as it is. Every thread of the process changes with it
// (glibc applies the change to all), so nothing else may run meanwhile. What the user works on
// lies in a claOtherUserFolder of Uid(), which every user reaches.
class claUnprivilegedUser {
 public:
  claUnprivilegedUser() : mRoot(::geteuid() == 0) {
    if (!mRoot) return;
    mUid = uid_t(53000 + ::getpid() % 4000);
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
      mGroups.resize(size_t(count));
      mGroups.resize(size_t(std::max(0, ::getgroups(count, mGroups.data()))));
    }
  }
  ~claUnprivilegedUser() { Leave(); }
  claUnprivilegedUser(const claUnprivilegedUser&) = delete;
  claUnprivilegedUser& operator=(const claUnprivilegedUser&) = delete;

  // The user whose ids the process takes (the process's own when it is not root).
  uid_t Uid() const { return mRoot ? mUid : ::getuid(); }

  // Takes the user's ids; false with Why() when the system refuses them.
  bool Enter() {
    if (!mRoot || mIn) return true;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid_t(mUid), gid_t(mUid), 0) != 0 || ::setresuid(mUid, mUid, 0) != 0) {
      mWhy = QStringLiteral("the user's ids were refused: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
      Leave();
      return false;
    }
    mIn = true;
    return true;
  }
  // Takes root's ids and groups back.
  void Leave() {
    if (!mRoot) return;
    [[maybe_unused]] int back = ::setresuid(0, 0, 0);
    back = ::setresgid(0, 0, 0);
    back = ::setgroups(mGroups.size(), mGroups.data());
    // A change of the effective user makes the process undumpable, which hands its /proc files to root.
    back = ::prctl(PR_SET_DUMPABLE, 1);
    mIn = false;
  }
  const QString& Why() const { return mWhy; }

 private:
  bool mRoot;
  bool mIn = false;
  uid_t mUid = 0;
  std::vector<gid_t> mGroups;
  QString mWhy;
};
