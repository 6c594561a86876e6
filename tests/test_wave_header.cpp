// The wave header check that stands before the mixer, over headers as files have them.
#include <QTest>
#include <QtEndian>

#include "SoundFixtures.h"
#include "platform/system/WaveHeader.h"

using sys::audio::CheckWaveHeader;
using sys::audio::WaveHeaderFault;
using testing::sound::Put16;
using testing::sound::Put32;

Q_DECLARE_METATYPE(WaveHeaderFault)

namespace {

// The canonical 44 bytes before the samples of a mono 16-bit PCM file at 44100 Hz with 1000
// samples: RIFF size 4, fmt size 16, format 20, channels 22, rate 24, byte rate 28, block
// align 32, bits 34, data size 40.
const QByteArray kPcmHeader = QByteArray::fromHex(
    "52494646f4070000"          // RIFF, 2036
    "57415645"                  // WAVE
    "666d742010000000"          // fmt , 16
    "0100010044ac000088580100"  // PCM, mono, 44100, 88200
    "02001000"                  // block align 2, 16 bits
    "64617461d0070000");        // data, 2000

QByteArray Chunk(const char* id, const QByteArray& payload, quint32 size) {
    QByteArray out(id, 4);
    out.resize(8);
    qToLittleEndian(size, out.data() + 4);
    return out + payload;
}
QByteArray Chunk(const char* id, const QByteArray& payload) {
    return Chunk(id, payload, quint32(payload.size()));
}
// kPcmHeader with `before` put between WAVE and the format chunk.
QByteArray WithChunkBefore(const QByteArray& before, const QByteArray& from = kPcmHeader) {
    return from.left(12) + before + from.mid(12);
}

}  // namespace

class WaveHeaderTest : public QObject {
    Q_OBJECT
  private slots:
    void check_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<WaveHeaderFault>("fault");
        const QByteArray h = kPcmHeader;
        const QByteArray odd = Chunk("LIST", QByteArray("INFOIART\x03\x00\x00\x00"
                                                        "ab",
                                                        14) +
                                                 QByteArray(1, 'c'));  // 15 bytes and a pad byte
        const QByteArray oddPadded = odd + QByteArray(1, '\0');
        const QByteArray noChannels = Put16(h, 22, 0);

        QTest::newRow("PCM header") << h << WaveHeaderFault::None;
        QTest::newRow("PCM file with samples")
            << testing::sound::WaveFile({{440, 100}}) << WaveHeaderFault::None;
        QTest::newRow("stereo 8-bit")
            << Put16(Put16(Put16(h, 22, 2), 32, 2), 34, 8) << WaveHeaderFault::None;
        QTest::newRow("format chunk of 18 bytes")
            << Put32(h.left(36), 16, 18) + QByteArray(2, '\0') + h.mid(36) << WaveHeaderFault::None;
        QTest::newRow("no channels") << noChannels << WaveHeaderFault::NoChannels;
        QTest::newRow("no rate") << Put32(h, 24, 0) << WaveHeaderFault::NoRate;
        QTest::newRow("no block align") << Put16(h, 32, 0) << WaveHeaderFault::NoBlockAlign;
        QTest::newRow("no bits") << Put16(h, 34, 0) << WaveHeaderFault::NoBits;
        QTest::newRow("no channels, no rate")
            << Put32(noChannels, 24, 0) << WaveHeaderFault::NoChannels;
        // The byte rate and the format tag are the mixer's to judge.
        QTest::newRow("no byte rate") << Put32(h, 28, 0) << WaveHeaderFault::None;
        QTest::newRow("unknown format tag") << Put16(h, 20, 0x1234) << WaveHeaderFault::None;

        // Chunks before the format chunk are stepped over, odd ones with their pad byte.
        QTest::newRow("LIST first")
            << WithChunkBefore(Chunk("LIST", QByteArray(26, 'x'))) << WaveHeaderFault::None;
        QTest::newRow("odd LIST first, then no channels")
            << WithChunkBefore(oddPadded, noChannels) << WaveHeaderFault::NoChannels;
        QTest::newRow("empty chunk first, then no bits")
            << WithChunkBefore(Chunk("junk", {}), Put16(h, 34, 0)) << WaveHeaderFault::NoBits;

        // Cut short: the format chunk needs all of its 16 bytes.
        QTest::newRow("cut after WAVE") << h.left(12) << WaveHeaderFault::None;
        QTest::newRow("cut in the fmt chunk's header") << h.left(19) << WaveHeaderFault::None;
        QTest::newRow("cut after the fmt chunk's header")
            << h.left(20) << WaveHeaderFault::CutFormat;
        QTest::newRow("cut in the fmt chunk") << h.left(30) << WaveHeaderFault::CutFormat;
        QTest::newRow("one byte short of the fmt chunk")
            << h.left(35) << WaveHeaderFault::CutFormat;
        QTest::newRow("fmt chunk whole, nothing after") << h.left(36) << WaveHeaderFault::None;
        QTest::newRow("format chunk of 14 bytes")
            << Put32(h, 16, 14) << WaveHeaderFault::ShortFormat;
        QTest::newRow("format chunk of 0 bytes") << Put32(h, 16, 0) << WaveHeaderFault::ShortFormat;

        // No wave file: the mixer decides.
        QTest::newRow("empty") << QByteArray() << WaveHeaderFault::None;
        QTest::newRow("RIFF only") << QByteArray("RIFF") << WaveHeaderFault::None;
        QTest::newRow("11 bytes") << h.left(11) << WaveHeaderFault::None;
        QTest::newRow("big-endian RIFX, no channels")
            << QByteArray("RIFX") + noChannels.mid(4) << WaveHeaderFault::None;
        QTest::newRow("AVI, no channels")
            << noChannels.left(8) + "AVI " + noChannels.mid(12) << WaveHeaderFault::None;
        QTest::newRow("lower-case fmt, no channels")
            << noChannels.left(12) + "FMT " + noChannels.mid(16) << WaveHeaderFault::None;
        QTest::newRow("MIDI") << QByteArray::fromHex("4d546864000000060000000101f4")
                              << WaveHeaderFault::None;

        // Huge sizes: a chunk reaching past the bytes hides what comes after it; 32-bit sums
        // would wrap around and walk back into the header.
        QTest::newRow("huge RIFF size") << Put32(h, 4, 0xffffffff) << WaveHeaderFault::None;
        QTest::newRow("huge data size") << Put32(h, 40, 0xfffffff0) << WaveHeaderFault::None;
        QTest::newRow("huge fmt size, sane fields")
            << Put32(h, 16, 0xfffffff0) << WaveHeaderFault::None;
        QTest::newRow("huge fmt size, no channels")
            << Put32(noChannels, 16, 0xfffffff0) << WaveHeaderFault::NoChannels;
        QTest::newRow("huge chunk first, then no channels")
            << WithChunkBefore(Chunk("LIST", {}, 0xfffffff0), noChannels) << WaveHeaderFault::None;
        QTest::newRow("odd huge chunk first, then no channels")
            << WithChunkBefore(Chunk("LIST", {}, 0xffffffff), noChannels) << WaveHeaderFault::None;
        // Without its pad byte an odd chunk puts the next one a byte early, where no "fmt " is.
        QTest::newRow("odd LIST without its pad byte, then no channels")
            << WithChunkBefore(odd, noChannels) << WaveHeaderFault::None;
    }
    void check() {
        QFETCH(QByteArray, head);
        QFETCH(WaveHeaderFault, fault);
        const WaveHeaderFault got = CheckWaveHeader(head);
        QVERIFY2(got == fault, qPrintable(QStringLiteral("got %1 (\"%2\"), want %3")
                                              .arg(int(got))
                                              .arg(sys::audio::WaveHeaderFaultText(got))
                                              .arg(int(fault))));
    }

    // Each refusal says something of its own; an acceptable header says nothing.
    void reasons() {
        QVERIFY(sys::audio::WaveHeaderFaultText(WaveHeaderFault::None).isEmpty());
        QStringList seen;
        for (auto fault :
             {WaveHeaderFault::CutFormat, WaveHeaderFault::ShortFormat, WaveHeaderFault::NoChannels,
              WaveHeaderFault::NoRate, WaveHeaderFault::NoBlockAlign, WaveHeaderFault::NoBits}) {
            const QString text = sys::audio::WaveHeaderFaultText(fault);
            QVERIFY2(!text.isEmpty() && !seen.contains(text), qPrintable(text));
            seen.append(text);
        }
    }
};

QTEST_APPLESS_MAIN(WaveHeaderTest)
#include "test_wave_header.moc"
