/*
 * Recognises a folder by the device and inode pair that stat gives after following links, so two
 * paths to one folder compare as equal.
 */
#include "claLinkWalk.h"

#include "Multilingual.h"
#include "claException.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include <sys/stat.h>

bool claLinkWalk::Enter(const QString& source) {
  struct stat st {};
  if (::stat(QFile::encodeName(source).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw claIOException(QStringLiteral("Cannot read %1.").arg(source));
  const Identity folder{st.st_dev, st.st_ino};
  if (std::find(mAbove.cbegin(), mAbove.cend(), folder) != mAbove.cend() || mMade.count(folder)) {
    mLeftOut << Multilingual::GetString(QStringLiteral("BuildWarningLinkLoop"), QDir::toNativeSeparators(source));
    return false;
  }
  // Nothing is pushed on a refusal or a throw, so Leave belongs only to an Enter that returned
  // true; a Leave too many would drop the parent folder from mAbove.
  mAbove.push_back(folder);
  return true;
}

void claLinkWalk::Leave() {
  if (!mAbove.empty()) mAbove.pop_back();
}

void claLinkWalk::Made(const QString& target) {
  struct stat st {};
  if (::stat(QFile::encodeName(target).constData(), &st) == 0 && S_ISDIR(st.st_mode)) mMade.insert({st.st_dev, st.st_ino});
}

void claLinkWalk::Nowhere(const QString& link) {
  mLeftOut << Multilingual::GetString(QStringLiteral("BuildWarningLinkNowhere"), QDir::toNativeSeparators(link));
}
