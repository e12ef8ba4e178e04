#include "claQtKeychain.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

claKeychain::Status StatusOf(QKeychain::Error error) {
  switch (error) {
    case QKeychain::NoError:
      return claKeychain::Status::Ok;
    case QKeychain::EntryNotFound:
      return claKeychain::Status::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
      return claKeychain::Status::Unavailable;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
    case QKeychain::OtherError:
      break;
  }
  return claKeychain::Status::Failed;
}

// Runs the job to its end and answers its outcome. The job is owned here, not auto-deleted, so
// its result can be read after the loop.
claKeychain::Result Run(QKeychain::Job& job) {
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  QEventLoop loop;
  bool finished = false;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  job.start();
  // A job may finish inside start() (no D-Bus at all); the loop would then wait forever.
  if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
  claKeychain::Result result;
  result.status = StatusOf(job.error());
  if (!result.IsOk()) result.reason = job.errorString();
  return result;
}

}  // namespace

claKeychain::Result claQtKeychain::FindPassword(const QString& service, const QString& account) {
  QKeychain::ReadPasswordJob job(service);
  job.setKey(account);
  Result result = Run(job);
  if (result.IsOk()) result.password = job.textData();
  return result;
}

claKeychain::Result claQtKeychain::DeletePassword(const QString& service, const QString& account) {
  QKeychain::DeletePasswordJob job(service);
  job.setKey(account);
  return Run(job);
}

claKeychain::Result claQtKeychain::AddPassword(const QString& service, const QString& account,
                                               const QString& password) {
  QKeychain::WritePasswordJob job(service);
  job.setKey(account);
  job.setTextData(password);
  return Run(job);
}
