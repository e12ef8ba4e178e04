#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

struct sftp_session_struct;

// Looks at a folder and lists it with its requests in flight together, where libssh asks one
// after another (a look, the opening, a read for each part of the listing and one more for its
// end, the close: five round trips for a small folder). The look (STAT) and the opening go at
// once; as soon as the handle is in, kReadsAhead reads of the listing go with the close right
// behind them, so that a folder of up to a few hundred entries costs two round trips. A longer
// one is not whole after them: it is opened again and read with kReadsAhead reads kept in
// flight, the close going behind the read that tells its end.
//
// Like claSftpUploadBatch it reads and writes the session's channel directly, beside libssh's
// own calls: sound only because no libssh call waits for an answer meanwhile, and because Run
// reads the answer of every request it sent before it returns, unless the connection failed;
// the session is then good for nothing but its end.
class claSftpListing {
 public:
  static constexpr int kReadsAhead = 8;

  struct Entry {
    QString Name;
    bool Folder = false;
    qint64 Size = 0;
    QDateTime Modified;  // UTC; invalid when the server gives none
  };
  enum class End {
    Listed,
    NotAFolder,  // the look found no folder there (missing, or a file)
    Refused,     // a folder, which the server would not open for its listing (Code says why)
    NotWhole,    // a read of the listing was refused before its end (Code says why)
    TooLong,     // more than `maxEntries`
    Failed,      // the connection failed, or an answer was out of the protocol (Error says why)
  };

  claSftpListing(sftp_session_struct* sftp, int timeoutMs);

  // The entries of `path` but "." and "..", at most `maxEntries`.
  End Run(const QByteArray& path, qsizetype maxEntries, QList<Entry>* entries);
  quint32 Code() const { return mCode; }
  QString Error() const { return mError; }

 private:
  struct Answer {
    quint8 Type = 0;
    quint32 Id = 0;
    QByteArray Body;  // past the type and the id
  };
  bool Send(quint8 type, const QByteArray& body, quint32* id);
  bool Read(Answer* answer);
  // One pass: the look (when asked), the opening, the reads (`closeEarly`: the close right behind
  // the first kReadsAhead of them). Listed with `whole` false: the listing went on past them.
  End Pass(const QByteArray& path, bool look, bool closeEarly, qsizetype maxEntries, QList<Entry>* entries, bool* whole);
  // Adds the entries of a NAME answer; false when it is out of the protocol.
  bool TakeNames(const QByteArray& body, qsizetype maxEntries, QList<Entry>* entries, bool* tooLong);
  bool Fail(const QString& why);

  sftp_session_struct* mSftp;
  int mTimeoutMs;
  quint32 mCode = 0;
  QString mError;
  bool mFolder = false;  // the look named a folder
};
