// Every sound file, good or hostile, rings within the memory budgets: the real alarm fires in a
// process of its own (watched, and killed when it hangs) with the file the row makes, and the
// peak resident memory of that process and of its sound player while it rings is checked. Good
// files must still be heard; hostile ones are refused, or end the player, and ring as beeps.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <cstring>
#include <functional>
#include <memory>

#include "Main.h"
#include "SoundFixtures.h"
#include "TestSupport.h"
#include "platform/system/SoundFiles.h"
#include "platform/system/SoundSystem.h"
#include "settings.h"

using namespace sys;
using namespace vcl;
using namespace testing::sound;

namespace {

// The budgets: peak resident memory of the window's process while it rings, and of its player;
// a portrait is read and decoded in the window's process, within the whole program's budget.
constexpr qint64 kBudgetBytes = 45'000'000;
constexpr qint64 kPlayerBudgetBytes = 100'000'000;
constexpr qint64 kPortraitBudgetBytes = 100'000'000;
// Set in a child process: the folder its parent prepared.
const char kFolderVariable[] = "ZEPHORIN_SOUND_MEMORY_FOLDER";
constexpr int kChildMs = 60000;
constexpr qint64 kMiB = qint64(1) << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

void Be32(QByteArray& out, quint32 v) {
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}
void Le32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A valid format-1 MIDI file of `tracks` tracks and about `bytes` bytes, dense with notes (the
// kind shared as "black MIDI"): note on and off under running status, a tick apart every
// `perTick` events.
QByteArray DenseMidi(qint64 bytes, int tracks = 16, int perTick = 64) {
    QByteArray out("MThd");
    Be32(out, 6);
    out.append("\x00\x01", 2);
    out.append(char(tracks >> 8)).append(char(tracks & 0xFF));
    out.append("\x01\xE0", 2);                          // 480 ticks a quarter note
    const qint64 perTrack = (bytes - 14) / tracks - 8;  // each track's events
    for (int t = 0; t < tracks; ++t) {
        QByteArray track;
        track.reserve(perTrack + 16);
        track.append("\x00\xC0\x00", 3);  // piano
        track.append(char(0x00)).append(char(0x90 | (t % 9))).append(char(60)).append(char(90));
        int key = 60;
        for (qint64 i = 0; track.size() < perTrack - 8; ++i) {
            track.append(char(i % perTick == 0 ? 1 : 0));
            key = 36 + int((key + 7) % 60);
            track.append(char(key)).append(char(i % 2 ? 0 : 90));
        }
        track.append("\x00\xFF\x2F\x00", 4);
        out.append("MTrk");
        Be32(out, quint32(track.size()));
        out.append(track);
    }
    return out;
}

// A file of `size` bytes holding the pieces at their offsets and holes between them.
bool WriteSparse(const QString& path, const QList<QPair<qint64, QByteArray>>& pieces, qint64 size) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::ftruncate(fd, off_t(size)) == 0;
    for (const auto& [at, bytes] : pieces)
        ok = ok && ::pwrite(fd, bytes.constData(), size_t(bytes.size()), off_t(at)) == bytes.size();
    return ::close(fd) == 0 && ok;
}

// A wave file of a tone with a LIST chunk of `listBytes` before its samples, a hole on disk.
bool WriteWaveWithList(const QString& path, qint64 listBytes) {
    const QByteArray wave = WaveFile({{660, 1500}});
    const QByteArray fmt = wave.mid(12, 24);  // "fmt " and its 16 bytes
    const QByteArray data = wave.mid(36);     // "data", its size, the samples
    QByteArray head("RIFF");
    Le32(head, quint32(4 + fmt.size() + 8 + listBytes + data.size()));
    head.append("WAVE").append(fmt).append("LIST");
    Le32(head, quint32(listBytes));
    head.append("INFO");
    const qint64 dataAt = head.size() - 4 + listBytes;
    return WriteSparse(path, {{0, head}, {dataAt, data}}, dataAt + data.size());
}

// An AIFF file whose NAME chunk (which the mixer reads whole) holds `nameBytes`, a hole.
bool WriteAiffWithName(const QString& path, qint64 nameBytes) {
    QByteArray head("FORM");
    Be32(head, quint32(4 + 8 + nameBytes + 8 + 18 + 8 + 8 + 4410));
    head.append("AIFFNAME");
    Be32(head, quint32(nameBytes));
    QByteArray tail("COMM");
    Be32(tail, 18);
    tail.append("\x00\x01", 2);                                   // mono
    Be32(tail, 2205);                                             // frames
    tail.append("\x00\x10", 2);                                   // 16 bits
    tail.append("\x40\x0E\xAC\x44\x00\x00\x00\x00\x00\x00", 10);  // 44100 as an 80-bit float
    tail.append("SSND");
    Be32(tail, 8 + 4410);
    Be32(tail, 0);
    Be32(tail, 0);
    for (int i = 0; i < 2205; ++i) {
        const qint16 v = qint16(12000 * std::sin(2 * 3.14159265 * 660 * i / 44100.0));
        tail.append(char(v >> 8)).append(char(v & 0xFF));
    }
    const qint64 at = head.size() + nameBytes;
    return WriteSparse(path, {{0, head}, {at, tail}}, at + tail.size());
}

// Converts a wave file with sox; false when sox cannot write that kind.
bool Convert(const QString& from, const QString& to) {
    QProcess sox;
    sox.start("sox", {from, to});
    return sox.waitForFinished(30000) && sox.exitCode() == 0 && QFileInfo(to).size() > 0;
}

bool InChild() {
    return qEnvironmentVariableIsSet(kFolderVariable);
}

// Runs the current row again in a child process that sees `folder`, killed when it hangs; the
// child's lines of "peak" are passed on.
void RunRowInChild(const QString& folder) {
    QProcessEnvironment env;
    env.insert(kFolderVariable, folder);
    const testing::ChildRun run = testing::RunCaseInChild(testing::CurrentCase(), env, kChildMs);
    for (const QByteArray& line : run.output.split('\n')) {
        if (line.contains("peak while"))
            qInfo("%s", line.mid(line.indexOf("peak")).constData());
    }
    QVERIFY2(run.ended, "the child hung and was killed:\n" + run.output);
    QVERIFY2(run.passed, "the child failed:\n" + run.output);
}

// Checks the peaks against the budgets (not under a sanitizer, whose own memory is counted): this
// process's, and its player's while one runs (a player ended by its limits is within them).
#define CHECK_PEAK(what, budget)                                                               \
    do {                                                                                       \
        const qint64 peak = testing::MemoryNow().peak * 1024;                                  \
        qInfo("peak while %s: %.1f MB", what, peak / 1e6);                                     \
        QVERIFY(peak > 0);                                                                     \
        if (!kSanitized)                                                                       \
            QVERIFY2(peak <= (budget), qPrintable(QString("%1 bytes").arg(peak)));             \
        if (const qint64 player = audio::PlayerId()) {                                         \
            const qint64 its = testing::MemoryNow(player).peak * 1024;                         \
            qInfo("player's peak while %s: %.1f MB", what, its / 1e6);                         \
            if (!kSanitized)                                                                   \
                QVERIFY2(its <= kPlayerBudgetBytes, qPrintable(QString("%1 bytes").arg(its))); \
        }                                                                                      \
    } while (false)

}  // namespace

class TestSoundMemory : public QObject {
    Q_OBJECT

  private slots:
    void midiCounts_data();
    void midiCounts();
    void chunkLayouts_data();
    void chunkLayouts();
    void ringsWithinBudget_data();
    void ringsWithinBudget();
    void portraitsWithinBudget_data();
    void portraitsWithinBudget();
};

void TestSoundMemory::midiCounts_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("events");  // at least this many counted
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("taken");
    // Tempo, program, two events a note, the end of the track.
    const QByteArray song = MidiFile({{60, 100}, {64, 100}, {67, 100}});
    QTest::newRow("song") << song << qint64(3 + 2 * 3) << true << true;
    QTest::newRow("no MIDI file") << QByteArray("RIFF....WAVE") << qint64(0) << true << true;
    // The running status goes on over a text event, as the synthesiser reads it.
    const QByteArray track("\x00\x90\x3C\x64\x00\xFF\x01\x01\x61\x10\x3C\x00\x00\xFF\x2F\x00", 16);
    QByteArray running = QByteArray("MThd\0\0\0\x06\0\0\0\x01\x01\xE0MTrk\0\0\0", 21);
    running.append(char(track.size())).append(track);
    QTest::newRow("running status over a meta event") << running << qint64(4) << true << true;
    // The rest counts as densely packed events: the synthesiser may read on past the cut.
    QTest::newRow("cut inside its track")
        << song.left(song.size() - 5) << qint64(3) << false << true;
    QTest::newRow("track longer than the file")
        << Put32(song, 18, 0x7FFFFFFF) << qint64((song.size() - 22) / 2) << false << true;
    QTest::newRow("more tracks than it holds")
        << Put16(song, 10, 0x0200) << qint64(9) << false << true;
    QByteArray padded = song + QByteArray(4 * 1024 * 1024, '\x90');
    QTest::newRow("4 MiB of damage after a song")
        << padded << qint64(2 * 1024 * 1024) << false << false;
    QTest::newRow("dense, 4 MiB") << DenseMidi(4 * kMiB) << qint64(1'300'000) << true << false;
    QTest::newRow("dense, 1 MiB") << DenseMidi(kMiB) << qint64(300'000) << true << true;
}

// The events are counted as the synthesiser will hold them, damage at its worst, and a file is
// taken only while its cost is within the budget.
void TestSoundMemory::midiCounts() {
    QFETCH(QByteArray, file);
    QFETCH(qint64, events);
    QFETCH(bool, complete);
    QFETCH(bool, taken);
    const audio::MidiCost cost = audio::ScanMidi(file);
    QVERIFY2(cost.events >= events, qPrintable(QString::number(cost.events)));
    if (file.size() < 1024 && complete)
        QCOMPARE(cost.events, events);  // small and whole: counted exactly
    QCOMPARE(cost.complete, complete);
    const QString fault = audio::MidiFault(file);
    QVERIFY2(fault.isEmpty() == taken, qPrintable(fault));
}

void TestSoundMemory::chunkLayouts_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("fault");  // a part of the reason; empty: taken
    const QByteArray wave = WaveFile({{440, 20}});
    auto withChunk = [&wave](const QByteArray& id, qint64 length, bool afterData = false) {
        QByteArray chunk = id;
        Le32(chunk, quint32(length));
        chunk.append(QByteArray(length, '\0'));
        QByteArray out = afterData ? wave + chunk : wave.left(36) + chunk + wave.mid(36);
        return Put32(out, 4, quint32(out.size() - 8));
    };
    QTest::newRow("plain wave") << wave << QString();
    QTest::newRow("LIST of 1 MiB") << withChunk("LIST", kMiB) << QString();
    QTest::newRow("LIST of 1 MiB and a byte") << withChunk("LIST", kMiB + 1) << "more than";
    QTest::newRow("unknown chunk of 2 MiB") << withChunk("junk", 2 * kMiB) << "more than";
    QTest::newRow("LIST of 2 MiB after the samples")
        << withChunk("LIST", 2 * kMiB, true) << "more than";
    QByteArray two = withChunk("LIST", 600 * 1024);
    two = two.left(36) + two.mid(36, 8 + 600 * 1024) + two.mid(36);
    QTest::newRow("two LISTs of 600 KiB") << Put32(two, 4, quint32(two.size() - 8)) << "more than";
    QByteArray many = wave.left(36);
    for (int i = 0; i < audio::kChunksMax + 1; ++i)
        many.append("note\x02\0\0\0ab", 10);
    many.append(wave.mid(36));
    QTest::newRow("1025 chunks") << many << "chunks";
    // The mixer reads its loops as far as their count says, past the chunk's end.
    QByteArray sampler = withChunk("smpl", 36);
    QTest::newRow("sampler chunk claiming loops it lacks")
        << Put32(sampler, 36 + 8 + 28, 100000) << "loops";
    QTest::newRow("sampler chunk with its one loop")
        << Put32(withChunk("smpl", 60), 36 + 8 + 28, 1) << QString();
    QTest::newRow("cut short") << wave.left(50) << QString();
}

// A wave file's chunks other than its format and its samples, walked as the mixer walks them.
void TestSoundMemory::chunkLayouts() {
    QFETCH(QByteArray, file);
    QFETCH(QString, fault);
    const audio::ReadAt read = [&file](qint64 at, char* out, qint64 n) -> qint64 {
        if (at >= file.size())
            return 0;
        const qint64 got = std::min<qint64>(n, file.size() - at);
        std::memcpy(out, file.constData() + at, size_t(got));
        return got;
    };
    const QString reason = audio::ChunkLayoutFault(read, file.size());
    if (fault.isEmpty())
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
    else
        QVERIFY2(reason.contains(fault), qPrintable(reason));
}

void TestSoundMemory::ringsWithinBudget_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("file");  // made by the parent in the row's folder
    QTest::addColumn<bool>("heard");    // the file itself is heard; else beeps ring in its place

    QTest::newRow("never-ending file of size 0 as the MIDI file")
        << int(Midi) << "/proc/self/pagemap" << false;
    QTest::newRow("never-ending file of size 0 as the wave file")
        << int(Wave) << "/proc/self/pagemap" << false;
    QTest::newRow("dense MIDI, 4 MiB") << int(Midi) << "dense4.mid" << false;
    QTest::newRow("dense MIDI, 16 MiB") << int(Midi) << "dense16.mid" << false;
    QTest::newRow("dense MIDI, 60 MiB") << int(Midi) << "dense60.mid" << false;
    QTest::newRow("wave, 100 MiB LIST chunk") << int(Wave) << "list100.wav" << false;
    QTest::newRow("wave, 1000 MiB LIST chunk") << int(Wave) << "list1000.wav" << false;
    QTest::newRow("AIFF, 100 MiB NAME chunk") << int(Wave) << "name100.aiff" << false;
    QTest::newRow("no known kind, 16 MiB") << int(Wave) << "noise.bin" << false;
    QTest::newRow("MP3, 100 MiB ID3 tag") << int(Wave) << "tag100.mp3" << false;
    QTest::newRow("wave") << int(Wave) << "tone.wav" << true;
    QTest::newRow("wave with a small LIST chunk") << int(Wave) << "list1k.wav" << true;
    QTest::newRow("AIFF") << int(Wave) << "tone.aiff" << true;
    QTest::newRow("OGG") << int(Wave) << "tone.ogg" << true;
    QTest::newRow("FLAC") << int(Wave) << "tone.flac" << true;
    QTest::newRow("MIDI song") << int(Midi) << "song.mid" << true;
    QTest::newRow("MIDI song, 60 000 events") << int(Midi) << "busy.mid" << true;
    QTest::newRow("dense MIDI just within the budget") << int(Midi) << "edge.mid" << true;
}

void TestSoundMemory::ringsWithinBudget() {
    QFETCH(int, kind);
    QFETCH(QString, file);
    QFETCH(bool, heard);
    if (!InChild()) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(file);
        if (file == "dense4.mid" || file == "dense16.mid" || file == "dense60.mid") {
            const qint64 mib = file == "dense4.mid" ? 4 : file == "dense16.mid" ? 16 : 60;
            const QByteArray midi = DenseMidi(mib * kMiB);
            QVERIFY(midi.size() <= mib * kMiB);
            QVERIFY(midi.size() > mib * kMiB - 1024);
            QVERIFY(audio::ScanMidi(midi).complete);  // valid: refused for what it becomes
            testing::WriteFile(path, midi);
        } else if (file == "list100.wav" || file == "list1000.wav") {
            QVERIFY(WriteWaveWithList(path, (file == "list100.wav" ? 100 : 1000) * kMiB));
        } else if (file == "list1k.wav") {
            QVERIFY(WriteWaveWithList(path, 1024));
        } else if (file == "name100.aiff") {
            QVERIFY(WriteAiffWithName(path, 100 * kMiB));
        } else if (file == "tone.aiff") {
            QVERIFY(WriteAiffWithName(path, 16));
        } else if (file == "tag100.mp3") {
            // An ID3v2.3 tag of one text frame, its size in 7-bit bytes; frames of silence
            // after it.
            const quint32 tag = 100 * kMiB;
            QByteArray head("ID3\x03\x00\x00", 6);
            for (int shift : {21, 14, 7, 0})
                head.append(char((tag >> shift) & 0x7F));
            head.append("TXXX");
            Be32(head, tag - 10);
            head.append("\0\0\0", 3);
            QByteArray frames;
            for (int i = 0; i < 200; ++i)
                frames.append(QByteArray("\xFF\xFB\x90\x64", 4) + QByteArray(413, '\0'));
            QVERIFY(WriteSparse(path, {{0, head}, {10 + tag, frames}}, 10 + tag + frames.size()));
        } else if (file == "noise.bin") {
            QByteArray noise(16 * kMiB, '\0');
            for (qsizetype i = 0; i < noise.size(); ++i)
                noise[i] = char((i * 2654435761u) >> 13);
            testing::WriteFile(path, noise);
        } else if (file == "tone.wav") {
            testing::WriteFile(path, WaveFile({{660, 1500}}));
        } else if (file == "tone.ogg" || file == "tone.flac") {
            testing::WriteFile(dir.filePath("source.wav"), WaveFile({{660, 1500}}));
            if (!Convert(dir.filePath("source.wav"), path))
                QSKIP("sox cannot write this kind here");
        } else if (file == "song.mid") {
            testing::WriteFile(path, MidiFile({{60, 300}, {64, 300}, {67, 300}, {72, 600}}));
        } else if (file == "edge.mid") {
            // The densest file that is taken: what it costs must fit as well.
            const QByteArray midi = DenseMidi(qint64(1.3 * kMiB));
            const qint64 cost = audio::ScanMidi(midi).Bytes(midi.size());
            QVERIFY(audio::MidiFault(midi).isEmpty());
            QVERIFY2(cost > audio::kMidiBudget * 9 / 10, qPrintable(QString::number(cost)));
            testing::WriteFile(path, midi);
        } else if (file == "busy.mid") {
            // An ordinary song's size: a few hundred KiB, tens of thousands of events.
            const QByteArray midi = DenseMidi(180 * 1024, 8, 2);
            const audio::MidiCost cost = audio::ScanMidi(midi);
            QVERIFY(cost.complete);
            QVERIFY2(cost.events > 50000, qPrintable(QString::number(cost.events)));
            testing::WriteFile(path, midi);
        }
        testing::WriteFile(dir.filePath("Zephorin.Ini"), "[ZEPHORIN]\r\nALARM=0\r\n");
        RunRowInChild(dir.path());
        return;
    }

    const QString folder = qEnvironmentVariable(kFolderVariable);
    const QString path = file.startsWith('/') ? file : folder + "/" + file;
    UseDiskAudio(folder + "/out.raw");
    const DiskAudio audio(folder + "/out.raw");
    const testing::StartedWindow w(folder, QTime(7, 29, 58));
    TMainForm* form = w.form();
    SoundKind = std::int16_t(kind);
    (kind == Wave ? WavePath : MidiPath) = path;
    w.arm("07:30", 1);
    QVERIFY(Armed);

    RunHandler(form->AlarmTimer->OnTimer);  // the minute before: the sound is made ready
    QCOMPARE(form->MediaPlayer1->Prefetched(path), heard);
    const qint64 mark = audio.Written();
    w.tick(QTime(7, 30, 0));
    QVERIFY(form->AlarmPanel->isVisible());
    // The file plays, or beeps ring in its place.
    QCOMPARE(form->MediaPlayer1->IsOpen(), heard);
    QCOMPARE(form->BeepTimer->Enabled(), !heard);
    audio.Listen(mark, 1000);
    CHECK_PEAK("ringing", kBudgetBytes);
    QVERIFY2(!audio.Silent(mark), "the alarm is silent");
    QCOMPARE(w.program->modals().asked.size(), 0);
}

void TestSoundMemory::portraitsWithinBudget_data() {
    QTest::addColumn<QString>("thing");
    QTest::addColumn<bool>("shown");
    QTest::newRow("never-ending file of size 0") << "proc" << false;
    QTest::newRow("128 MiB bitmap") << "huge" << false;
    QTest::newRow("small bitmap") << "small" << true;
}

// The portrait is read with a cap as well: one too large keeps the portrait there was, says so
// on the log, and the alarm rings within the budget.
void TestSoundMemory::portraitsWithinBudget() {
    QFETCH(QString, thing);
    QFETCH(bool, shown);
    if (!InChild()) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString face = dir.filePath("face.bmp");
        if (thing == "proc") {
            QVERIFY(QFile::link("/proc/self/pagemap", face));
        } else {
            // A bitmap header for 32-bit pixels, bottom-up, uncompressed; the pixels a hole.
            const int width = thing == "huge" ? 8192 : 64;
            const int height = thing == "huge" ? 4096 : 64;
            const quint32 pixels = quint32(width) * quint32(height) * 4;
            QByteArray head("BM");
            Le32(head, 54 + pixels);
            Le32(head, 0);
            Le32(head, 54);
            Le32(head, 40);
            Le32(head, quint32(width));
            Le32(head, quint32(height));
            head.append("\x01\x00\x20\x00", 4);  // one plane, 32 bits
            for (int i = 0; i < 6; ++i)
                Le32(head, 0);
            QVERIFY(WriteSparse(face, {{0, head}}, 54 + pixels));
        }
        testing::WriteFile(dir.filePath("Zephorin.Ini"), "[ZEPHORIN]\r\nALARM=0\r\n");
        RunRowInChild(dir.path());
        return;
    }
    const QString folder = qEnvironmentVariable(kFolderVariable);
    const testing::StartedWindow w(folder, QTime(7, 29, 58), {"face.bmp"});
    TMainForm* form = w.form();
    const QImage before = form->FaceImage->Picture().toImage();
    w.arm("07:30", 1);
    auto log = std::make_unique<testing::LogCapture>();
    w.tick(QTime(7, 30, 0));
    QVERIFY(form->AlarmPanel->isVisible());
    QTest::qWait(200);
    const bool logged = !log->messages(QtWarningMsg, "zephorin.pictures").isEmpty();
    log.reset();
    CHECK_PEAK("showing the portrait", kPortraitBudgetBytes);
    QCOMPARE(form->FaceImage->Picture().toImage() != before, shown);
    QCOMPARE(logged, !shown);
    QCOMPARE(w.program->modals().asked.size(), 0);
}

ZEPHORIN_TEST_MAIN(TestSoundMemory)
#include "test_sound_memory.moc"
