"""The SFTP packet framing the test relays between sshd and sftp-server share."""
import struct


def read_exactly(stream, size):
    data = b""
    while len(data) < size:
        part = stream.read(size - len(data))
        if not part:
            return None
        data += part
    return data


def packet(stream):
    """One whole packet, its length first, or None at the stream's end."""
    head = read_exactly(stream, 4)
    if head is None:
        return None
    (length,) = struct.unpack(">I", head)
    body = read_exactly(stream, length)
    return None if body is None else head + body
