// Numbers read from the bytes of a file, as its format stores them; `at` must leave room.
#pragma once

#include <QByteArrayView>

namespace sys {

inline quint16 Le16(QByteArrayView b, qsizetype at) {
    return quint16(quint8(b[at])) | quint16(quint8(b[at + 1])) << 8;
}
inline quint32 Le32(QByteArrayView b, qsizetype at) {
    return quint32(Le16(b, at)) | quint32(Le16(b, at + 2)) << 16;
}
inline quint16 Be16(QByteArrayView b, qsizetype at) {
    return quint16(quint8(b[at]) << 8 | quint8(b[at + 1]));
}
inline quint32 Be32(QByteArrayView b, qsizetype at) {
    return quint32(Be16(b, at)) << 16 | quint32(Be16(b, at + 2));
}

}  // namespace sys
