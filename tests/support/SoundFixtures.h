// Sound files made in code, and the program's sound captured by SDL's disk driver.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVector>
#include <memory>

namespace testing::sound {

// A stretch of sine tone; 0 Hz is silence.
struct Tone {
    double hz;
    int ms;
    double level = 0.5;
};
// A mono 16-bit PCM wave file.
QByteArray WaveFile(const QList<Tone>& tones, int rate = 44100);

// A note of a General MIDI piano; a key below 0 is a rest.
struct Note {
    int key;
    int ms;
};
// A format-0 Standard MIDI File, one tick a millisecond.
QByteArray MidiFile(const QList<Note>& notes);

// `bytes` with a little-endian 16- or 32-bit number put at `at`: damaged headers made from good
// ones.
QByteArray Put16(QByteArray bytes, int at, quint16 value);
QByteArray Put32(QByteArray bytes, int at, quint32 value);

// Sends this process's sound to `path` as raw samples. Call before the first sound.
void UseDiskAudio(const QString& path);

// The captured sound: signed 16-bit, stereo, 44100 frames a second, as the player opens it.
class DiskAudio {
  public:
    static constexpr int kRate = 44100;
    static constexpr int kSilence = 300;  // a peak below this is silence
    explicit DiskAudio(QString path) : path_(std::move(path)) {}
    // The set-up of every test program that listens: this process's sound goes to a file in
    // `dir`, read back by the returned capture. Call in initTestCase, before the first sound.
    static std::unique_ptr<DiskAudio> Capture(const QTemporaryDir& dir);

    static qint64 Frames(int ms) { return qint64(ms) * kRate / 1000; }
    // Frames written so far.
    qint64 Written() const;
    // The left channel from frame `from` to `to` (-1: everything written).
    QVector<qint16> Samples(qint64 from, qint64 to = -1) const;
    int Peak(qint64 from, qint64 to = -1) const;
    bool Silent(qint64 from, qint64 to = -1) const { return Peak(from, to) < kSilence; }

    struct Burst {
        qint64 start;
        qint64 end;
    };
    // The runs of sound, told apart by at least `gapMs` of silence.
    QList<Burst> Bursts(qint64 from, qint64 to = -1, int gapMs = 200) const;
    // The tone's frequency over a span, from its zero crossings.
    double Frequency(qint64 from, qint64 frames) const;

    // Waits until sound is heard from frame `from` on, or until `ms` of sound were written after
    // it without any (for `ms` and a little more while the device is shut): a span long enough
    // to tell sound from silence, without waiting out the span when the sound comes.
    void Listen(qint64 from, int ms) const;
    // Waits until what the device was asked until now is mixed (a beep begun now is heard: two
    // buffers of 12 ms), then until the last `ms` written were silent; false when the sound went
    // on for `timeoutMs`. True soon while the device is shut: nothing has sounded.
    bool Quiet(int ms, int timeoutMs = 15000) const;

  private:
    QString path_;
};

}  // namespace testing::sound
