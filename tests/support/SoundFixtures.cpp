/*
 * Builds wave and MIDI files as byte arrays, and measures the program's sound from the raw file
 * that SDL's disk driver writes. UseDiskAudio names that file through the environment, which SDL
 * reads when its audio starts. Peak, Bursts and Frequency work on what Samples returns; the file
 * is opened anew for each look, so Listen and Quiet can poll it while it grows. Positions are
 * frames from the start of the capture.
 */
#include "SoundFixtures.h"

#include <QFile>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace testing::sound {

namespace {
void Le16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xff)).append(char(v >> 8));
}
void Le32(QByteArray& out, quint32 v) {
    Le16(out, quint16(v & 0xffff));
    Le16(out, quint16(v >> 16));
}
void Be16(QByteArray& out, quint16 v) {
    out.append(char(v >> 8)).append(char(v & 0xff));
}
void Be32(QByteArray& out, quint32 v) {
    Be16(out, quint16(v >> 16));
    Be16(out, quint16(v & 0xffff));
}
// A MIDI variable-length quantity.
void Vlq(QByteArray& out, quint32 v) {
    // The lowest seven bits come last, without the top bit; higher groups go in front with it set.
    // 500 gives 83 74 in hex, and 0 still gives one byte.
    QByteArray bytes(1, char(v & 0x7f));
    while (v >>= 7)
        bytes.prepend(char((v & 0x7f) | 0x80));
    out.append(bytes);
}
}  // namespace

QByteArray WaveFile(const QList<Tone>& tones, int rate) {
    QByteArray data;
    for (const Tone& tone : tones) {
        // Rounded down: 15 ms at 44100 is 661 frames. The product must fit an int, which at 44100
        // allows 48695 ms.
        const int frames = rate * tone.ms / 1000;
        for (int i = 0; i < frames; ++i) {
            const double v =
                tone.hz > 0 ? tone.level * std::sin(2 * std::numbers::pi * tone.hz * i / rate) : 0;
            // A level of 1 reaches full scale; a larger one would wrap round in 16 bits.
            Le16(data, quint16(qint16(std::lround(v * 32767))));
        }
    }
    QByteArray out("RIFF");
    // The size leaves out the first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data header make 36.
    Le32(out, quint32(36 + data.size()));
    out.append("WAVEfmt ");
    Le32(out, 16);
    Le16(out, 1);  // PCM
    Le16(out, 1);  // mono
    Le32(out, quint32(rate));
    Le32(out, quint32(rate * 2));
    Le16(out, 2);
    Le16(out, 16);
    out.append("data");
    Le32(out, quint32(data.size()));
    return out + data;
}

QByteArray MidiFile(const QList<Note>& notes) {
    QByteArray track;
    Vlq(track, 0);  // 500 000 us a quarter note at 500 ticks a quarter: 1 ms a tick
    track.append("\xff\x51\x03\x07\xa1\x20", 6);
    Vlq(track, 0);
    // The length is passed because a zero byte would otherwise end the string.
    track.append("\xc0\x00", 2);  // piano
    // Rests write no event: rests of 200 and 300 ms make the next note start after 500 ticks.
    quint32 rest = 0;
    for (const Note& note : notes) {
        if (note.key < 0) {
            rest += quint32(note.ms);
            continue;
        }
        Vlq(track, rest);
        track.append(char(0x90)).append(char(note.key)).append(char(110));
        Vlq(track, quint32(note.ms));
        track.append(char(0x80)).append(char(note.key)).append(char(0));
        rest = 0;
    }
    // A rest at the end delays the end-of-track event, so it still counts in the length.
    Vlq(track, rest);
    track.append("\xff\x2f\x00", 3);
    QByteArray out("MThd");
    Be32(out, 6);
    Be16(out, 0);
    Be16(out, 1);
    Be16(out, 500);
    out.append("MTrk");
    Be32(out, quint32(track.size()));
    return out + track;
}

std::unique_ptr<DiskAudio> DiskAudio::Capture(const QTemporaryDir& dir) {
    if (!dir.isValid())
        qFatal("no folder for the captured sound: %s", qPrintable(dir.errorString()));
    // The folder must outlive the capture, since QTemporaryDir removes it when destroyed.
    UseDiskAudio(dir.filePath("out.raw"));
    return std::make_unique<DiskAudio>(dir.filePath("out.raw"));
}

void UseDiskAudio(const QString& path) {
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(path));
}

qint64 DiskAudio::Written() const {
    // Four bytes a frame, two channels of 16 bits; a file not yet there counts as 0.
    return QFile(path_).size() / 4;
}

QVector<qint16> DiskAudio::Samples(qint64 from, qint64 to) const {
    QFile f(path_);
    QVector<qint16> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const qint64 written = f.size() / 4;
    if (to < 0 || to > written)
        to = written;
    if (from < 0)
        from = 0;
    if (from >= to)
        return out;
    f.seek(from * 4);
    const QByteArray bytes = f.read((to - from) * 4);
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    out.reserve(bytes.size() / 4);
    // Takes the first two bytes of each frame, the left channel, and skips an incomplete last
    // frame.
    for (qsizetype i = 0; i + 3 < bytes.size(); i += 4)
        out.append(qFromLittleEndian<qint16>(p + i));
    return out;
}

int DiskAudio::Peak(qint64 from, qint64 to) const {
    // An unwritten span has peak 0, so it passes as silent.
    int peak = 0;
    for (qint16 s : Samples(from, to))
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

QList<DiskAudio::Burst> DiskAudio::Bursts(qint64 from, qint64 to, int gapMs) const {
    const QVector<qint16> s = Samples(from, to);
    const qint64 gap = Frames(gapMs);
    QList<Burst> bursts;
    qint64 lastLoud = -1;
    for (qint64 i = 0; i < s.size(); ++i) {
        if (std::abs(int(s[i])) < kSilence)
            continue;
        // The quiet samples around a wave's zero crossings are far shorter than the gap and don't
        // split a burst; 200 ms is 8820 frames.
        if (lastLoud < 0 || i - lastLoud > gap)
            bursts.append({from + i, from + i});
        bursts.last().end = from + i;
        lastLoud = i;
    }
    return bursts;
}

double DiskAudio::Frequency(qint64 from, qint64 frames) const {
    const QVector<qint16> s = Samples(from, from + frames);
    int crossings = 0;
    for (qsizetype i = 1; i < s.size(); ++i) {
        if ((s[i - 1] < 0) != (s[i] < 0))
            ++crossings;
    }
    // Two crossings make a cycle: 880 in 44100 frames give 440 Hz. Dividing by the frames read
    // keeps a shortened span right.
    return s.isEmpty() ? 0 : crossings / 2.0 * kRate / s.size();
}

void DiskAudio::Listen(qint64 from, int ms) const {
    (void)QTest::qWaitFor([&] { return !Silent(from) || Written() >= from + Frames(ms); },
                          ms + 500);
}

bool DiskAudio::Quiet(int ms, int timeoutMs) const {
    // A device just opened writes its first buffer within milliseconds.
    if (Written() == 0 && !QTest::qWaitFor([&] { return Written() > 0; }, 200))
        return true;
    // Even a short `ms` waits for 60 ms of new sound, 2646 frames.
    const qint64 mixed = Written() + Frames(std::max(ms, 60));
    return QTest::qWaitFor(
        [&] {
            const qint64 written = Written();
            return written >= mixed && Silent(written - Frames(ms));
        },
        timeoutMs);
}

// Works on its own copy, so the caller's good file stays intact. The number must lie inside the
// array; in a WaveFile the channel count is at 22.
QByteArray Put16(QByteArray bytes, int at, quint16 value) {
    qToLittleEndian(value, bytes.data() + at);
    return bytes;
}

QByteArray Put32(QByteArray bytes, int at, quint32 value) {
    qToLittleEndian(value, bytes.data() + at);
    return bytes;
}

}  // namespace testing::sound
