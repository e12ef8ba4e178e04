#include "claSolvantoInfoFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

void claSolvantoInfoFile::AddFile(const struct stat& st, const QString& path) {
  Entry e;
  // The text names whole seconds, and no time zone moves its clocks inside one: the files of a
  // second share it.
  const qint64 seconds = qint64(st.st_mtim.tv_sec);
  auto date = mDateTexts.constFind(seconds);
  if (date == mDateTexts.cend())
    date = mDateTexts.insert(seconds, QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  e.ModificationDate = *date;
  e.IsFolder = S_ISDIR(st.st_mode);
  e.Permissions = int(st.st_mode & 0777);
  mEntries.insert(path, e);
}

void claSolvantoInfoFile::AddFile(const QString& item, const QString& path) {
  // What the entry needs is one stat of the item (links followed); only an item that cannot be
  // stat'ed (a dangling link) goes through QFileInfo's own rules.
  struct stat st {};
  if (::stat(QFile::encodeName(item).constData(), &st) == 0) {
    AddFile(st, path);
    return;
  }
  const QFileInfo info(item);
  Entry e;
  e.ModificationDate = info.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  e.IsFolder = info.isDir();
  const QFileDevice::Permissions p = info.permissions();
  e.Permissions = ((p & QFileDevice::ReadOwner) ? 0400 : 0) | ((p & QFileDevice::WriteOwner) ? 0200 : 0) |
                  ((p & QFileDevice::ExeOwner) ? 0100 : 0) | ((p & QFileDevice::ReadGroup) ? 040 : 0) |
                  ((p & QFileDevice::WriteGroup) ? 020 : 0) | ((p & QFileDevice::ExeGroup) ? 010 : 0) |
                  ((p & QFileDevice::ReadOther) ? 04 : 0) | ((p & QFileDevice::WriteOther) ? 02 : 0) |
                  ((p & QFileDevice::ExeOther) ? 01 : 0);
  mEntries.insert(path, e);
}

claSolvantoInfoFile::Entry* claSolvantoInfoFile::GetFileInfo(const QString& path) {
  const auto it = mEntries.find(path);
  return it == mEntries.end() ? nullptr : &*it;
}

QString claSolvantoInfoFile::GetData(const QString& programVersion) const {
  QString text = QStringLiteral("Solvanto ") + programVersion;
  if (Updating) text += QStringLiteral("\t*updating*");
  text += u'\r' + QString::number(WebsiteId) + u'\r' + WebsiteName + u'\r' +
          QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\r';
  for (auto it = mEntries.cbegin(); it != mEntries.cend(); ++it) {
    if (it.key() == u"solvanto_info.txt") continue;
    text += (it->IsFolder ? QStringLiteral("Folder") : QStringLiteral("File")) + u'\t' + it.key() + u'\t' +
            it->ModificationDate + u'\t' + QString::number(it->Permissions, 8) + u'\r';
  }
  return text;
}
