#pragma once

#include <QString>
#include <QtGlobal>

struct sftp_session_struct;

// What the SFTP writers that put their own packets on a session's channel (claSftpWriteWindow,
// claSftpUploadBatch, claSftpAppendStream) share of the wire. Worker thread, as the session.
namespace claSftpWire {
// Reads exactly `size` bytes of the session's channel, waiting at most `timeoutMs` for each
// part; empty on success, else why it failed (the server closed the session, did not answer in
// time, or the connection failed), after which the session is good for nothing but its end.
QString ReadExactly(sftp_session_struct* sftp, char* into, quint32 size, int timeoutMs);
}  // namespace claSftpWire
