// Damaged sound files and portraits through the real firing: the alarm still comes forward with
// its panel, rings beeps where the sound cannot play, shows no box, keeps its portrait, and the
// window goes on working.
#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <memory>

#include "Main.h"
#include "SoundFixtures.h"
#include "TestSupport.h"
#include "platform/widgets/Controls.h"
#include "settings.h"

using namespace sys;
using namespace vcl;
using namespace testing::sound;

namespace {

// A damaged file, and whether what is left of it may still play or show: samples behind a header
// that overstates their length, rows of a bitmap cut short.
struct Damaged {
    const char* what;
    QByteArray bytes;
    bool lenient = false;
};

QByteArray RandomBytes(int size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// Big-endian, as MIDI files have them.
QByteArray PutBe32(QByteArray bytes, int at, quint32 value) {
    qToBigEndian(value, bytes.data() + at);
    return bytes;
}
QByteArray PutBe16(QByteArray bytes, int at, quint16 value) {
    qToBigEndian(value, bytes.data() + at);
    return bytes;
}

QByteArray GoodWave() {
    return WaveFile({{880, 400}});
}
QByteArray GoodMidi() {
    return MidiFile({{72, 200}, {76, 200}});
}
QByteArray GoodBitmap() {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Offsets in a canonical wave file: RIFF size 4, fmt size 16, channels 22, rate 24,
// block align 32, bits 34, data size 40, samples from 44.
QList<Damaged> DamagedWaves() {
    const QByteArray w = GoodWave();
    return {
        {"zero bytes", {}},
        {"header only", w.left(44)},
        {"cut in the fmt chunk", w.left(30)},
        {"cut in the samples", w.left(44 + 101), true},
        {"random bytes", RandomBytes(4096, 1)},
        {"RIFF then random", "RIFF" + RandomBytes(4092, 2)},
        {"huge RIFF size", Put32(w, 4, 0xFFFFFFFF), true},
        {"huge fmt size", Put32(w, 16, 0x7FFFFFF0)},
        {"huge data size", Put32(w, 40, 0xFFFFFFF0), true},
        {"no channels", Put16(w, 22, 0)},
        {"65535 channels", Put16(w, 22, 0xFFFF)},
        {"rate zero", Put32(w, 24, 0)},
        {"huge rate", Put32(w, 24, 0xFFFFFFFF)},
        {"zero block align", Put16(w, 32, 0), true},
        {"7 bits a sample", Put16(w, 34, 7)},
        {"picture named .wav", GoodBitmap()},
    };
}

// Offsets in the format-0 file: header length 4, format 8, tracks 10, division 12, track
// length 18, events from 22.
QList<Damaged> DamagedMidis() {
    const QByteArray m = GoodMidi();
    return {
        {"zero bytes", {}},
        {"header only", m.left(14)},
        {"cut in the track", m.left(m.size() - 7), true},
        {"random bytes", RandomBytes(4096, 3)},
        {"MThd then random", "MThd" + RandomBytes(4092, 4)},
        {"huge header length", PutBe32(m, 4, 0x7FFFFFF0)},
        {"huge track length", PutBe32(m, 18, 0xFFFFFFF0)},
        {"65535 tracks", PutBe16(m, 10, 0xFFFF)},
        {"division zero", PutBe16(m, 12, 0), true},
        {"SMPTE division", PutBe16(m, 12, 0xE250)},
        {"format 7", PutBe16(m, 8, 7)},
        // A meta event claiming 256 MiB, then running data with no status byte.
        {"huge meta event",
         m.left(22) + QByteArray("\x00\xFF\x01\x81\x80\x80\x00", 7) + RandomBytes(64, 5)},
        {"picture named .mid", GoodBitmap()},
    };
}

// Offsets in a BMP: file size 2, pixel offset 10, header size 14, width 18, height 22,
// planes 26, bits 28, compression 30, image size 34, colours used 46.
QList<Damaged> DamagedBitmaps() {
    const QByteArray b = GoodBitmap();
    return {
        {"zero bytes", {}},
        {"file header only", b.left(14)},
        {"cut in the pixels", b.left(b.size() / 2), true},
        {"random bytes", RandomBytes(4096, 6)},
        {"BM then random", "BM" + RandomBytes(4094, 7)},
        {"huge width and height", Put32(Put32(b, 18, 0x7FFFFFFF), 22, 0x7FFFFFFF)},
        {"most negative height", Put32(b, 22, 0x80000000)},
        {"pixels beyond the end", Put32(b, 10, 0xFFFFFF00), true},
        {"huge header size", Put32(b, 14, 0xFFFFFFF0)},
        {"no bits a pixel", Put16(b, 28, 0)},
        {"8 bits, 4 billion colours", Put32(Put16(b, 28, 8), 46, 0xFFFFFFFF)},
        {"RLE8 over garbage", Put32(Put16(b, 28, 8), 30, 1), true},
        {"unknown compression", Put32(b, 30, 77)},
        {"sound named .bmp", GoodWave()},
    };
}

QImage ImageOf(const TImage* image) {
    return image->Picture().toImage();
}

QByteArray PixelsOf(const TImage* image) {
    const QImage shown = image->Picture().toImage();
    return QByteArray(reinterpret_cast<const char*>(shown.constBits()), shown.sizeInBytes());
}

}  // namespace

class TestReliabilityMedia : public QObject {
    Q_OBJECT
    QTemporaryDir audioDir_;
    std::unique_ptr<DiskAudio> audio_;

  private slots:
    void initTestCase() { audio_ = DiskAudio::Capture(audioDir_); }
    void cleanup() { testing::ResetProgramState(); }

    void damagedFilesFire_data();
    void damagedFilesFire();

  private:
    void fire();
};

// Set in the child process that runs one row.
const char kRowVariable[] = "ZEPHORIN_MEDIA_ROW";

void TestReliabilityMedia::damagedFilesFire_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("sound");
    QTest::addColumn<QString>("soundName");
    QTest::addColumn<bool>("mayPlay");
    QTest::addColumn<QByteArray>("portrait");
    QTest::addColumn<bool>("mayShow");
    // Every damaged sound rings beside one damaged portrait, the portraits taken in turn, so
    // each file of the three sets fires at least once.
    const auto bitmaps = DamagedBitmaps();
    int next = 0;
    auto add = [&](int kind, const char* set, const char* suffix, const QList<Damaged>& sounds) {
        for (const Damaged& sound : sounds) {
            const Damaged& picture = bitmaps[next++ % bitmaps.size()];
            QTest::addRow("%s %s, portrait %s", set, sound.what, picture.what)
                << kind << sound.bytes << QString("alarm") + suffix << sound.lenient
                << picture.bytes << picture.lenient;
        }
    };
    add(2, "WAVE", ".wav", DamagedWaves());
    add(3, "MIDI", ".mid", DamagedMidis());
    while (next < bitmaps.size()) {
        const Damaged& picture = bitmaps[next++];
        QTest::addRow("WAVE zero bytes, portrait %s", picture.what)
            << 2 << QByteArray() << "alarm.wav" << false << picture.bytes << picture.lenient;
    }
}

// Each row in a process of its own, so a crash or a hang in a decoder fails that row alone.
void TestReliabilityMedia::damagedFilesFire() {
    if (qEnvironmentVariableIsSet(kRowVariable)) {
        fire();
        return;
    }
    QProcessEnvironment env;
    env.insert(kRowVariable, "1");
    const testing::ChildRun run = testing::RunCaseInChild(testing::CurrentCase(), env, 60000);
    QVERIFY2(run.ended, "hung:\n" + run.output);
    QVERIFY2(run.passed, "crashed or failed:\n" + run.output);
}

void TestReliabilityMedia::fire() {
    QFETCH(int, kind);
    QFETCH(QByteArray, sound);
    QFETCH(QString, soundName);
    QFETCH(bool, mayPlay);
    QFETCH(QByteArray, portrait);
    QFETCH(bool, mayShow);
    QTemporaryDir exe;
    QVERIFY(exe.isValid());
    testing::WriteSettingsBeside(exe.path());
    testing::WriteFile(exe.filePath(soundName), sound);
    testing::WriteFile(exe.filePath("face.bmp"), portrait);

    const testing::StartedWindow w(exe.path(), QTime(7, 29, 58), {"face.bmp"});
    TMainForm* form = w.form();
    SoundKind = std::int16_t(kind);
    (kind == 2 ? WavePath : MidiPath) = exe.filePath(soundName);
    const QByteArray portraitBefore = PixelsOf(form->FaceImage);
    QVERIFY(!portraitBefore.isEmpty());

    w.arm("07:30", 1);
    QVERIFY(Armed);
    const qint64 mark = audio_->Written();
    w.tick(QTime(7, 30, 0));  // one tick, as the timer runs it

    QVERIFY(form->AlarmPanel->isVisible());
    QCOMPARE(form->Caption(), QString("Zephorin"));
    QVERIFY(!Armed);
    // A bitmap cut short may show what it has, at the size it says; anything else keeps the
    // portrait there was.
    if (PixelsOf(form->FaceImage) != portraitBefore) {
        QVERIFY2(mayShow, "a damaged bitmap replaced the portrait");
        QCOMPARE(ImageOf(form->FaceImage).size(), QSize(64, 64));
    }
    // What cannot play rings as beeps: refused, played out without a sound, or given up when
    // nothing of it is heard (1.5 s); what may play of a damaged file plays, or beeps ring.
    audio_->Listen(mark, 2500);
    QVERIFY2(!audio_->Silent(mark), "the alarm is silent");
    if (!mayPlay)
        QTRY_VERIFY_WITH_TIMEOUT(form->BeepTimer->Enabled(), 2000);
    QCOMPARE(w.program->modals().asked.size(), 0);

    // Still working: the snooze puts it off and the next ringing comes as well.
    testing::ClickControl(form, "MoreButton");
    QVERIFY(Armed);
    QCOMPARE(PlanMinute, QString("33"));
    w.tick(QTime(7, 33, 0));
    QVERIFY(form->AlarmPanel->isVisible());
    QVERIFY(!Armed);
    QCOMPARE(w.program->modals().asked.size(), 0);
}

ZEPHORIN_TEST_MAIN(TestReliabilityMedia)
#include "test_reliability_media.moc"
