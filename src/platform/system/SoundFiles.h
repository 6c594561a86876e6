// What a sound file will cost the mixer, found out before the mixer sees it. The mixer reads
// some files whole, some chunks of a streamed file whole, and the MIDI synthesiser turns every
// event into a record many times its size; none of that is bounded by the mixer itself. A file
// whose cost would take the program's memory past its budget is refused as a damaged one is.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>

#include "platform/system/Descriptor.h"

namespace sys::audio {

// The most the mixer is given of a file it reads whole (MIDI, modules, a kind it does not
// know). Counted in bytes actually read: files under /proc claim no size and never end.
inline constexpr qint64 kWholeSoundMax = qint64(16) << 20;
// The most the chunks of a wave or AIFF file other than its format and its samples may hold
// together: the mixer reads them whole before the first sample.
inline constexpr qint64 kSideChunksMax = qint64(1) << 20;
// The most an MP3 file's ID3 tag at its start may hold: the decoder reads it whole. Pictures of
// the album, its usual bulk, take a few hundred KiB.
inline constexpr qint64 kTagMax = qint64(16) << 20;
// More chunks than this is no sound file anyone made; the mixer would walk them all.
inline constexpr int kChunksMax = 1024;
// What the synthesiser may spend on a MIDI file's events and its copies of the file.
inline constexpr qint64 kMidiBudget = qint64(32) << 20;
// The most of a MIDI file the window's process reads to count its events: past it, the copies
// of the file alone come near kMidiBudget.
inline constexpr qint64 kMidiReadMax = qint64(8) << 20;

// A MIDI file as the synthesiser will hold it.
struct MidiCost {
    qint64 events = 0;     // every event of every track
    qint64 dataBytes = 0;  // the bytes of system-exclusive and meta events, which it copies
    bool complete = true;  // false when the tracks end early or are damaged
    // The bytes of memory the synthesiser takes for it, the file of `fileBytes` included.
    qint64 Bytes(qint64 fileBytes) const;
};

// Counts a Standard MIDI File's events. Where the tracks are damaged or cut, the rest of the
// file is counted as the densest events could fill it, so the cost is never less than the
// synthesiser's.
MidiCost ScanMidi(QByteArrayView file);

// Why a MIDI file is refused; empty when its cost is within kMidiBudget or it is no MIDI file.
QString MidiFault(QByteArrayView file);

// Reads `n` bytes at `offset` into `out`; returns how many it got (fewer at the end).
using ReadAt = std::function<qint64(qint64 offset, char* out, qint64 n)>;

// Why a wave (RIFF) or AIFF (FORM) file is refused, from its chunks, walked as the mixer walks
// them; empty when it is acceptable or no such file. `size` is the file's size.
QString ChunkLayoutFault(const ReadAt& read, qint64 size);

// A sound file looked at before the player is given it.
struct SoundFile {
    QString error;       // why it is refused; empty when it may be played
    bool whole = false;  // the mixer reads it whole (the player reads it, with the cap)
    QByteArray bytes;    // its first bytes; a MIDI file's all
    Descriptor fd;       // the file open for reading: what the player gets, never the name
};

// Opens `fileName` (without waiting on a FIFO) and decides how the mixer may have it: streamed
// from the file when its layout is bounded, read whole with a cap on the bytes read, or refused.
// A MIDI file is read here, with the cap, for its events are counted before a player starts.
SoundFile ExamineSoundFile(const QString& fileName);

}  // namespace sys::audio
