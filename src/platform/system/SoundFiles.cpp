#include "platform/system/SoundFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/system/Bytes.h"
#include "platform/system/Descriptor.h"
#include "platform/system/Files.h"
#include "platform/system/WaveHeader.h"

namespace sys::audio {

namespace {

// What the synthesiser spends, measured with its copies of the file (the mixer's, read whole,
// and the player's own, held while it plays) and its record of every event (a list node from
// the allocator, with its bookkeeping).
constexpr qint64 kFileCopies = 3;  // ours, the mixer's, the synthesiser's: at once while loading
constexpr qint64 kEventBytes = 64;
constexpr qint64 kDataOverhead = 32;  // an allocation for each copied event's data
// The smallest event: a delta time of one byte and one data byte under running status.
constexpr qint64 kSmallestEvent = 2;

// The most a RIFF file can hold: its size field has 32 bits.
constexpr qint64 kRiffMax = 0xFFFFFFFFll + 8;

// A MIDI variable-length number of at most four bytes; false when it is longer or cut.
bool VarLen(QByteArrayView b, qsizetype& at, qsizetype end, quint32& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= end)
            return false;
        const quint8 c = quint8(b[at++]);
        value = value << 7 | (c & 0x7F);
        if (!(c & 0x80))
            return true;
    }
    return false;
}

// The events of one track in [at, end); false when they are damaged or do not end with the
// track's end.
bool ScanTrack(QByteArrayView b, qsizetype at, qsizetype end, MidiCost& cost) {
    // The running status is the last channel event's: meta and system-exclusive events between
    // do not end it, as the synthesiser reads them.
    quint8 running = 0;
    while (at < end) {
        quint32 delta = 0;
        if (!VarLen(b, at, end, delta) || at >= end)
            return false;
        quint8 status = quint8(b[at]);
        if (status & 0x80)
            ++at;
        else if (running == 0)
            return false;  // running status with nothing to run on
        else
            status = running;
        ++cost.events;
        if (status == 0xFF || status == 0xF0 || status == 0xF7) {
            quint8 type = 0;
            if (status == 0xFF) {
                if (at >= end)
                    return false;
                type = quint8(b[at++]);
            }
            quint32 length = 0;
            if (!VarLen(b, at, end, length) || length > quint64(end - at))
                return false;
            at += length;
            cost.dataBytes += length + kDataOverhead;
            if (status == 0xFF && type == 0x2F)
                return at == end;  // the track's end, where the chunk ends
        } else if (status >= 0xF0) {
            return false;  // no such event in a file
        } else {
            running = status;
            const int data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            if (end - at < data)
                return false;
            at += data;
        }
    }
    return false;  // no end of track
}

QString SizeText(qint64 bytes) {
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Kinds the mixer streams from disk, a piece at a time.
bool Streamed(const QByteArray& head) {
    const bool mpegFrame =
        head.size() >= 2 && uchar(head[0]) == 0xFF && (uchar(head[1]) & 0xFE) == 0xFA;
    return head.startsWith("OggS") || head.startsWith("fLaC") || head.startsWith("ID3") ||
           mpegFrame;
}

bool IsAiff(QByteArrayView head) {
    return head.size() >= 12 && head.startsWith("FORM") &&
           (head.sliced(8, 4) == "AIFF" || head.sliced(8, 4) == "AIFC");
}

// The chunks of a wave file as the mixer walks them: from the 12th byte, each header followed by
// its body with no padding, until a header cannot be read or claims no bytes.
QString WaveLayoutFault(const ReadAt& read, qint64 size) {
    qint64 side = 0;
    int chunks = 0;
    for (qint64 at = 12; at < size; ++chunks) {
        if (chunks == kChunksMax)
            return QStringLiteral("the wave file has more than %1 chunks").arg(kChunksMax);
        char header[8 + 32];
        const qint64 got = read(at, header, sizeof header);
        if (got < 8)
            break;
        const QByteArrayView id(header, 4);
        const quint32 length = Le32(QByteArrayView(header, got), 4);
        if (length == 0)
            break;
        if (id != "fmt " && id != "data") {
            side += length;
            // The sampler chunk's loops are read as far as its count says, past its end if need
            // be.
            if (id == "smpl" &&
                (length < 36 || got < 8 + 32 ||
                 qint64(Le32(QByteArrayView(header, got), 8 + 28)) * 24 + 36 > length))
                return QStringLiteral(
                    "the wave file's sampler chunk claims more loops than it "
                    "holds");
        }
        if (side > kSideChunksMax)
            return QStringLiteral(
                       "the wave file's chunks other than its format and its samples "
                       "hold more than %1")
                .arg(SizeText(kSideChunksMax));
        at += 8 + qint64(length);
    }
    return {};
}

// The chunks of an AIFF file as the mixer walks them: padded to an even size, up to the end.
QString AiffLayoutFault(const ReadAt& read, qint64 size) {
    qint64 side = 0;
    int chunks = 0;
    for (qint64 at = 12; at < size; ++chunks) {
        if (chunks == kChunksMax)
            return QStringLiteral("the AIFF file has more than %1 chunks").arg(kChunksMax);
        char header[8] = {};
        read(at, header, sizeof header);  // a short read leaves zeros, as the mixer's does
        const QByteArrayView id(header, 4);
        const quint32 length = Be32(QByteArrayView(header, 8), 4);
        if (id != "COMM" && id != "SSND")
            side += length;
        if (side > kSideChunksMax)
            return QStringLiteral(
                       "the AIFF file's chunks other than its format and its samples "
                       "hold more than %1")
                .arg(SizeText(kSideChunksMax));
        at += 8 + qint64(length) + (length & 1);
    }
    return {};
}

}  // namespace

qint64 MidiCost::Bytes(qint64 fileBytes) const {
    return kFileCopies * fileBytes + events * kEventBytes + dataBytes;
}

MidiCost ScanMidi(QByteArrayView file) {
    MidiCost cost;
    const qsizetype size = file.size();
    if (size < 14 || !file.startsWith("MThd"))
        return cost;
    const quint32 headerLength = Be32(file, 4);
    const quint16 tracks = Be16(file, 10);
    qsizetype at = 8 + qsizetype(headerLength);
    qsizetype counted = at;  // where the well-formed part ends
    int found = 0;
    cost.complete = headerLength >= 6 && at <= size;
    while (cost.complete && at + 8 <= size && found < tracks) {
        const quint32 length = Be32(file, at + 4);
        const qsizetype body = at + 8;
        if (file.sliced(at, 4) != "MTrk" || length > quint64(size - body)) {
            cost.complete = false;
            break;
        }
        if (!ScanTrack(file, body, body + length, cost)) {
            cost.complete = false;
            break;
        }
        ++found;
        at = counted = body + length;
    }
    if (found < tracks || counted < size)
        cost.complete = false;
    if (!cost.complete) {
        // What is left could be read as events, at their densest.
        cost.events += std::max<qsizetype>(0, size - std::min(counted, size)) / kSmallestEvent;
    }
    return cost;
}

QString MidiFault(QByteArrayView file) {
    if (!file.startsWith("MThd"))
        return {};
    const MidiCost cost = ScanMidi(file);
    const qint64 bytes = cost.Bytes(file.size());
    if (bytes <= kMidiBudget)
        return {};
    return QStringLiteral("the MIDI file's %1 events%2 would take %3 of memory, more than %4")
        .arg(cost.events)
        .arg(cost.complete ? QString() : QStringLiteral(" (counting its damaged part)"))
        .arg(SizeText(bytes), SizeText(kMidiBudget));
}

QString ChunkLayoutFault(const ReadAt& read, qint64 size) {
    char head[12] = {};
    if (read(0, head, sizeof head) < qint64(sizeof head))
        return {};
    const QByteArrayView view(head, sizeof head);
    if (IsWave(view))
        return WaveLayoutFault(read, size);
    if (IsAiff(view))
        return AiffLayoutFault(read, size);
    return {};
}

SoundFile ExamineSoundFile(const QString& fileName) {
    SoundFile file;
    file.fd.reset(::open(QFile::encodeName(fileName).constData(),
                         O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    const Descriptor& fd = file.fd;
    if (!fd.ok()) {
        file.error = ErrorText(errno);
        return file;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        file.error = ErrorText(errno);
        return file;
    }
    if (!S_ISREG(st.st_mode)) {
        file.error = QStringLiteral("not a regular file");
        return file;
    }
    QByteArray head(kWaveHeadBytes, Qt::Uninitialized);
    head.truncate(PreadAll(fd.get(), 0, head.data(), head.size()));
    const ReadAt read = [&fd](qint64 offset, char* out, qint64 n) {
        return PreadAll(fd.get(), offset, out, n);
    };
    const qint64 size = st.st_size;
    if (IsWave(head) || IsAiff(head)) {
        if (IsWave(head) && size > kRiffMax)
            file.error = QStringLiteral("%1, more than a wave file can hold").arg(SizeText(size));
        if (file.error.isEmpty())
            file.error = WaveHeaderFaultText(CheckWaveHeader(head));
        if (file.error.isEmpty())
            file.error = ChunkLayoutFault(read, size);
        file.bytes = std::move(head);
        return file;
    }
    if (Streamed(head)) {
        // The size of an ID3v2 tag in four bytes of seven bits, after its ten-byte header.
        if (head.startsWith("ID3") && head.size() >= 10) {
            qint64 tag = 0;
            for (int i = 6; i < 10; ++i)
                tag = tag << 7 | (quint8(head[i]) & 0x7F);
            if (tag > kTagMax)
                file.error = QStringLiteral("the MP3 file's ID3 tag holds %1, more than %2")
                                 .arg(SizeText(tag), SizeText(kTagMax));
        }
        file.bytes = std::move(head);
        return file;
    }
    const QString tooLarge = QStringLiteral("%1, too large for a sound that is loaded whole");
    if (size > kWholeSoundMax) {
        file.error = tooLarge.arg(SizeText(size));
        return file;
    }
    if (!head.startsWith("MThd")) {
        // Read by the player, under its cap and its limits.
        file.whole = true;
        file.bytes = std::move(head);
        return file;
    }
    // Its events are counted here, before a player starts for it; the file alone would take
    // the synthesiser past its budget beyond this size, and this process reads no more.
    const QString tooLargeMidi = QStringLiteral("%1, too large for a MIDI file to play");
    if (size > kMidiReadMax) {
        file.error = tooLargeMidi.arg(SizeText(size));
        return file;
    }
    // Read to the end, whatever the size said; a read that fails ends it as the end would.
    CappedBytes whole = ReadCapped(fd.get(), kMidiReadMax, size);
    if (whole.overCap) {
        file.error =
            tooLargeMidi.arg(QStringLiteral("more than %1 read").arg(SizeText(kMidiReadMax)));
        return file;
    }
    QByteArray bytes = std::move(whole.bytes);
    file.error = MidiFault(bytes);
    if (file.error.isEmpty()) {
        file.whole = true;
        file.bytes = std::move(bytes);
    }
    return file;
}

}  // namespace sys::audio
