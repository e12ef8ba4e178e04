#include "claFontActivation.h"
#include "claMeasureMemo.h"

#include "claFontList.h"
#include "claHost.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QThread>

namespace {
// Digest of a file's bytes -> the family Qt draws it as, empty when Qt refused it. Main thread only.
QHash<QByteArray, QString>& Activated() {
  static QHash<QByteArray, QString> activated;
  return activated;
}
qint64 gAddedFiles = 0;

bool OnMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

QString Write(const QString& folder, const QByteArray& digest, const QString& type, const QByteArray& bytes) {
  QString suffix;
  for (const QChar c : type)
    if (c.isLetterOrNumber() && c.unicode() < 128) suffix += c;
  const QString path = QDir(folder).filePath(QString::fromLatin1(digest.toHex()) +
                                             (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
  // Named by content: a file of this name holds these bytes. The folder is the run's own and goes
  // with it, so the file needs no flush to the disk; one written short is removed.
  if (QFileInfo(path).size() == bytes.size()) return path;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  const bool written = file.write(bytes) == bytes.size();
  file.close();
  if (written && file.error() == QFileDevice::NoError) return path;
  file.remove();
  return {};
}
}  // namespace

int claFontActivation::Activate(const QList<Request>& requests, const QString& folder) {
  if (!OnMainThread()) return 0;
  int drawable = 0;
  for (const Request& request : requests) {
    if (request.bytes.isEmpty()) continue;
    const QByteArray digest = QCryptographicHash::hash(request.bytes, QCryptographicHash::Md5);
    auto it = Activated().constFind(digest);
    if (it == Activated().cend()) {
      if (folder.isEmpty() || !QDir().mkpath(folder)) continue;
      const QString path = Write(folder, digest, request.type, request.bytes);
      if (path.isEmpty()) continue;
      const int id = QFontDatabase::addApplicationFont(path);
      ++gAddedFiles;
      const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
      it = Activated().insert(digest, families.value(0));
      // A family the texts name may now resolve to another face.
      claMeasureMemo::FontsChanged();
    }
    if (it->isEmpty()) continue;
    claFontList::SetActivatedFont(request.family, *it);
    ++drawable;
  }
  return drawable;
}

void claFontActivation::Post(QList<Request> requests, std::function<void()> done) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  auto work = [requests = std::move(requests), done = std::move(done)] {
    const QString temp = Host().TempFolder();
    Activate(requests, temp.isEmpty() ? QString() : QDir(temp).filePath(QStringLiteral("fonts")));
    if (done) done();
  };
  if (OnMainThread())
    work();
  else
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

qint64 claFontActivation::AddedFiles() { return gAddedFiles; }
