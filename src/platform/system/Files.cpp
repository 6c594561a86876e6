/*
 * Reads from open descriptors for callers that keep ownership of them. Both readers retry after
 * EINTR and keep what arrived before a failure, but only ReadCapped reports the error number.
 */
#include "platform/system/Files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sys {

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

CappedBytes ReadCapped(int fd, qint64 cap, qint64 sizeHint) {
    constexpr qint64 kPiece = 64 * 1024;
    // One piece more than may be taken tells a larger file apart.
    const qint64 limit = (cap / kPiece + 2) * kPiece;
    // Rounds up past the hint, leaving room for the read that finds the end: a hint of 65536 gives
    // 131072 bytes.
    const qint64 first = (std::max<qint64>(sizeHint, 0) + kPiece) / kPiece * kPiece;
    CappedBytes read;
    QByteArray bytes(std::min(limit, first), Qt::Uninitialized);
    qint64 got = 0;
    while (got <= cap) {
        if (got == bytes.size())
            bytes.resize(std::min(limit, 2 * bytes.size()));
        const qint64 room = std::min<qint64>(kPiece, bytes.size() - got);
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(room));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            read.error = errno;
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    read.overCap = got > cap;
    // Drops the unused tail of the buffer and whatever was read beyond the cap.
    bytes.truncate(std::min(got, cap));
    read.bytes = std::move(bytes);
    return read;
}

qint64 PreadAll(int fd, qint64 offset, char* out, qint64 n) {
    qint64 got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, out + got, size_t(n - got), off_t(offset + got));
        if (r < 0 && errno == EINTR)
            continue;
        // End of file and a failed read both stop here; the caller sees only a short count.
        if (r <= 0)
            break;
        got += r;
    }
    return got;
}

}  // namespace sys
