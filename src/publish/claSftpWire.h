#pragma once

#include <QString>
#include <QtGlobal>

class QByteArray;
struct sftp_session_struct;

// What the SFTP writers that put their own packets on a session's channel (claSftpWriteWindow,
// claSftpUploadBatch, claSftpAppendStream, claSftpListing) share of the wire. Worker thread, as
// the session.
namespace claSftpWire {
// Reads exactly `size` bytes of the session's channel, waiting at most `timeoutMs` for each
// part; empty on success, else why it failed (the server closed the session, did not answer in
// time, or the connection failed), after which the session is good for nothing but its end.
QString ReadExactly(sftp_session_struct* sftp, char* into, quint32 size, int timeoutMs);
// Why a session failed when the server let an answer wait past `timeoutMs`, and whether a
// reason (or a message that names it) is that one.
QString Silence(int timeoutMs);
bool IsSilence(const QString& why);
// Appends `value` in the protocol's byte order (big-endian).
void PutU32(QByteArray& to, quint32 value);
// Why a write to the session's channel failed; `timeoutMs` is the session's time-out, which a
// write waits for the server to take the bytes.
QString SendFailed(sftp_session_struct* sftp, int timeoutMs);
// Sends one request of `type` whose fields after its id are `body`, under the session's next id
// (told in `id`); empty on success, else why the connection failed.
QString Send(sftp_session_struct* sftp, quint8 type, const QByteArray& body, quint32* id, int timeoutMs);
}  // namespace claSftpWire
