// Reading files that may be hostile: bounded whatever they claim.
#pragma once

#include <QByteArray>
#include <QString>

namespace sys {

// The longest path the system opens, in bytes (PATH_MAX less its closing NUL).
inline constexpr qsizetype kPathMax = 4095;

// The system's text for the error number `error` (errno), in the locale's language.
QString ErrorText(int error);

// What ReadCapped found.
struct CappedBytes {
    QByteArray bytes;      // what was read, all of the file unless overCap or error
    bool overCap = false;  // more than the cap was there: bytes holds part of it only
    int error = 0;         // errno of a read that failed, 0 when the end was reached
};

// Reads the file open at `fd` from where it stands to its end, or until more than `cap` bytes
// have come, whatever its size claims: a file may grow while it is read, and files under /proc
// claim no size and some never end. Reads in whole pieces of 64 KiB, since some files under
// /proc take no other reads. `sizeHint` (the size fstat gave, or 0) sizes the first buffer
// only, so that a small file takes no more memory than it needs.
CappedBytes ReadCapped(int fd, qint64 cap, qint64 sizeHint = 0);

// Reads up to `n` bytes at `offset`, going on after short reads; returns how many it got (fewer
// at the end, or where a read failed).
qint64 PreadAll(int fd, qint64 offset, char* out, qint64 n);

}  // namespace sys
