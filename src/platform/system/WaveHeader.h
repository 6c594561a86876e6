// The check of a wave file's header that runs before the mixer sees the file. SDL divides by a
// wave file's channel count (and block size) before it checks them, so a header that claims none
// would crash the program; such a file is refused here. Anything that is no wave file, or whose
// format chunk is not among the bytes looked at, is left to the mixer.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace sys::audio {

// How much of a file's start the check looks at.
inline constexpr qsizetype kWaveHeadBytes = 64 * 1024;

enum class WaveHeaderFault {
    None,          // acceptable, or no wave file: the mixer decides
    CutFormat,     // the format chunk ends before its 16 bytes do
    ShortFormat,   // the format chunk claims fewer than 16 bytes
    NoChannels,    // 0 channels
    NoRate,        // 0 samples a second
    NoBlockAlign,  // 0 bytes a frame
    NoBits,        // 0 bits a sample
};

// Whether `head`, the first bytes of a file, are those of a wave file (RIFF, WAVE).
bool IsWave(QByteArrayView head);

// Checks `head`, the first bytes of a file (up to kWaveHeadBytes of them).
WaveHeaderFault CheckWaveHeader(QByteArrayView head);

// Why a file with `fault` is refused, for the log and the player's error; empty for None.
QString WaveHeaderFaultText(WaveHeaderFault fault);

}  // namespace sys::audio
