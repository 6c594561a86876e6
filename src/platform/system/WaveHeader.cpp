/*
 * Walks the RIFF chunks in a file's first bytes until it meets the format chunk, then tests the
 * fields there for zero. The bytes are only read and no state is kept; the first fault found ends
 * the check, and WaveHeaderFaultText puts it into words.
 */
#include "platform/system/WaveHeader.h"

#include "platform/system/Bytes.h"

namespace sys::audio {

bool IsWave(QByteArrayView head) {
    return head.size() >= 12 && head.startsWith("RIFF") && head.sliced(8, 4) == "WAVE";
}

WaveHeaderFault CheckWaveHeader(QByteArrayView head) {
    if (!IsWave(head))
        return WaveHeaderFault::None;
    // The first chunk follows the 12 bytes that IsWave looks at. A 4-byte name and a 4-byte size
    // must both fit. A chunk at 12 of size 5 puts the next at 12 + 8 + 5 + 1 = 26.
    for (qsizetype at = 12; at + 8 <= head.size();) {
        const quint32 size = Le32(head, at + 4);
        if (head.sliced(at, 4) == "fmt ") {
            // Comes before the fields are read: a format chunk at 12 needs a head of at least 36
            // bytes.
            if (at + 8 + 16 > head.size())
                return WaveHeaderFault::CutFormat;
            if (size < 16)
                return WaveHeaderFault::ShortFormat;
            const qsizetype f = at + 8;
            if (Le16(head, f + 2) == 0)
                return WaveHeaderFault::NoChannels;
            if (Le32(head, f + 4) == 0)
                return WaveHeaderFault::NoRate;
            if (Le16(head, f + 12) == 0)
                return WaveHeaderFault::NoBlockAlign;
            if (Le16(head, f + 14) == 0)
                return WaveHeaderFault::NoBits;
            return WaveHeaderFault::None;
        }
        // Chunks are padded to an even size; 64 bits hold any 32-bit size without overflow.
        at += 8 + qsizetype(size) + (size & 1);
    }
    return WaveHeaderFault::None;
}

QString WaveHeaderFaultText(WaveHeaderFault fault) {
    switch (fault) {
        case WaveHeaderFault::None:
            return {};
        case WaveHeaderFault::CutFormat:
            return QStringLiteral("the wave file ends inside its format chunk");
        case WaveHeaderFault::ShortFormat:
            return QStringLiteral("the wave file's format chunk is shorter than 16 bytes");
        case WaveHeaderFault::NoChannels:
            return QStringLiteral("the wave file's format chunk claims no channels");
        case WaveHeaderFault::NoRate:
            return QStringLiteral("the wave file's format chunk claims no samples a second");
        case WaveHeaderFault::NoBlockAlign:
            return QStringLiteral("the wave file's format chunk claims no bytes a frame");
        case WaveHeaderFault::NoBits:
            return QStringLiteral("the wave file's format chunk claims no bits a sample");
    }
    return {};
}

}  // namespace sys::audio
