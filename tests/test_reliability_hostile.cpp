// Whatever lies where the settings file should be, with real files and real bytes: a FIFO, a
// device, a link loop, a huge or a sparse file, someone else's file, a folder the user may not
// write. Start-up never waits for it, a save refuses what it must not replace and changes no
// more than it must, and values are kept whole. A huge sound file stays out of memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "Main.h"
#include "SettingsFixtures.h"
#include "TestSupport.h"
#include "platform/system/Profile.h"
#include "settings.h"

using namespace sys;
using namespace vcl;

namespace {

using testing::Chmod;
using testing::IsRoot;
using testing::kNobody;
using testing::kNoGroup;
using testing::Memory;
using testing::MemoryNow;
using testing::ResetPeakMemory;

using Values = testing::SettingsValues;

const QString kSaveFailed = "Zephorin.Iniファイルに設定値を記録できませんでした";
const QString kQuestion = "データは更新されています。保存しますか？";

// Set in a child process: the folder its parent prepared.
const char kFolderVariable[] = "ZEPHORIN_HOSTILE_FOLDER";
// A row's child is given this long; a start-up or a save that waits on the file never ends.
constexpr int kChildMs = 30000;

constexpr gid_t kOtherGroup = 100;

const Values kStart{0, 5, 3, "", ""};
const Values kEdited{3, 30, 7, "/snd/wake.wav", "/snd/tune.mid"};

// A file a user wrote: other sections and comments around the keys. Its paths are as long as
// the edited ones unless a row says otherwise, so a save keeps its size.
const char kOldWave[] = "/old/wake.wav";
QByteArray HandWritten(const QByteArray& wave = kOldWave) {
    return "; mine\r\n[Display]\r\nFont=IPAGothic\r\n\r\n[ZEPHORIN]\r\nALARM=1\r\nBEEPS=12\r\n"
           "COLOR=blue\r\nTWAIT=3\r\nWPATH=" +
           wave + "\r\nMPATH=/old/tune.mid\r\n\r\n[Later]\r\nX=1";
}
Values HandWrittenValues(const QByteArray& wave = kOldWave) {
    return {1, 12, 3, QString::fromUtf8(wave), "/old/tune.mid"};
}

// What lies at a path, as lstat and stat see it, and the first bytes of a regular file.
struct Entry {
    bool exists = false;
    mode_t linkMode = 0;  // lstat
    QString linkTarget;
    mode_t mode = 0;  // stat; 0 when it cannot be followed
    dev_t rdev = 0;
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    qint64 size = 0;
    qint64 blocks = 0;
    QByteArray head;  // up to 64 KiB
};

Entry Look(const QString& path) {
    Entry e;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return e;
    e.exists = true;
    e.linkMode = st.st_mode;
    if (S_ISLNK(st.st_mode))
        e.linkTarget = QFile::symLinkTarget(path);
    if (::stat(name.constData(), &st) != 0)
        return e;
    e.mode = st.st_mode;
    e.rdev = st.st_rdev;
    e.inode = st.st_ino;
    e.owner = st.st_uid;
    e.group = st.st_gid;
    e.size = st.st_size;
    e.blocks = st.st_blocks;
    if (S_ISREG(st.st_mode)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            e.head = f.read(64 * 1024);
    }
    return e;
}

// A file of `size` bytes that holds `head` and then a hole: no disk blocks beyond the head.
bool WriteSparse(const QString& path, const QByteArray& head, qint64 size) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, head.constData(), size_t(head.size())) == head.size() &&
                    ::ftruncate(fd, off_t(size)) == 0;
    return ::close(fd) == 0 && ok;
}

bool Chown(const QString& path, uid_t owner, gid_t group) {
    return ::lchown(QFile::encodeName(path).constData(), owner, group) == 0;
}
// Exactly what a save of `values` over `old` writes where nothing stands in its way; a save that
// fails is marked at the end.
QByteArray SavedOver(const QByteArray& old, const Values& values) {
    QTemporaryDir scratch;
    const QString saved = IniFileName;
    IniFileName = scratch.filePath("Zephorin.Ini");
    testing::WriteFile(IniFileName, old);
    const Values memory{SoundKind, BeepCount, WaitMinutes, WavePath, MidiPath};
    testing::SetSettings(values);
    const bool ok = SaveSettings();
    const QByteArray bytes = testing::ReadFile(IniFileName);
    testing::SetSettings(memory);
    IniFileName = saved;
    return ok ? bytes : bytes + "\n(not saved)";
}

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

// A row run again in a child process, so a start-up or a save that waits forever fails that row
// only, and a save can run as another user. The child sees the folder in kFolderVariable.
testing::ChildRun RunRowInChild(const QString& folder, bool asNobody) {
    QProcessEnvironment env;
    env.insert(kFolderVariable, folder);
    return testing::RunCaseInChild(testing::CurrentCase(), env, kChildMs, asNobody && IsRoot());
}

bool InChild() {
    return qEnvironmentVariableIsSet(kFolderVariable);
}
QString ChildFolder() {
    return qEnvironmentVariable(kFolderVariable);
}

#define RUN_IN_CHILD(folder, asNobody)                                          \
    do {                                                                        \
        const testing::ChildRun run = RunRowInChild((folder), (asNobody));      \
        QVERIFY2(run.ended, "the child waited and was killed:\n" + run.output); \
        QVERIFY2(run.passed, "the child failed:\n" + run.output);               \
    } while (false)

// Through the window: start-up, ｷｬﾝｾﾙ without edits, then the edited values saved with
// 設定を保存. `loads`: start-up took the file (no first-run message, its values in memory).
void StartCancelAndSave(const QString& exeDir, bool loads, const Values& loaded, bool saves) {
    testing::Program program(exeDir);
    TMainForm* form = program.form();
    program.show();
    QCOMPARE(program.modals().asked.size(), loads ? 0 : 1);  // the first-run message
    program.modals().asked.clear();
    QCOMPARE(int(SoundKind), loaded.kind);
    QCOMPARE(int(BeepCount), loaded.beeps);
    QCOMPARE(WavePath, loaded.wave);
    QCOMPARE(form->WavePanel->Caption(), loaded.wave);

    if (form->InitPanel->isVisible())
        testing::ClickControl(form, "SetUpSpeedButton");
    QVERIFY(!form->InitPanel->isVisible());
    // Nothing edited: memory equals what the file reads as, or the start values when none.
    testing::ClickControl(form, "CansSpeedButton");
    QCOMPARE(program.modals().asked.size(), 0);
    QVERIFY(form->InitPanel->isVisible());

    testing::ClickControl(form, "SetUpSpeedButton");
    testing::SetSettings(kEdited);
    testing::ClickControl(form, "RegSpeedButton");
    QCOMPARE(program.modals().asked.size(), saves ? 0 : 1);
    if (!saves)
        QCOMPARE(program.modals().asked[0].text, kSaveFailed);
    QVERIFY(form->InitPanel->isVisible());
    QCOMPARE(int(SoundKind), kEdited.kind);
}

}  // namespace

class TestReliabilityHostile : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void thingsInThePlace_data();
    void thingsInThePlace();
    void ownersAndFolders_data();
    void ownersAndFolders();
    void savesKeepWhatWasRead_data();
    void savesKeepWhatWasRead();
    void hugeSoundFiles_data();
    void hugeSoundFiles();

  private:
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestReliabilityHostile::init() {
    testing::ResetProgramState();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // Open to an unprivileged child that saves here.
    QVERIFY(Chmod(dir_->path(), 0755));
}

void TestReliabilityHostile::cleanup() {
    // A folder made read-only for a row must take the deletion again.
    for (const QString& name : testing::DirEntries(dir_->path()))
        Chmod(dir_->filePath(name), 0755);
    dir_.reset();
    testing::ResetProgramState();
}

void TestReliabilityHostile::thingsInThePlace_data() {
    QTest::addColumn<QString>("thing");
    QTest::addColumn<QByteArray>("wave");  // the file's WPATH, where it is a settings file
    QTest::addColumn<bool>("loads");       // read as the settings file
    QTest::addColumn<bool>("saves");
    const QByteArray old = kOldWave;
    QTest::newRow("FIFO") << "fifo" << old << false << false;
    QTest::newRow("own zero device (char 1,5)") << "device" << old << false << false;
    QTest::newRow("link to own zero device") << "link to device" << old << false << false;
    QTest::newRow("link loop") << "loop" << old << false << false;
    QTest::newRow("2 MiB file") << "2 MiB" << old << false << false;
    QTest::newRow("1 GiB sparse file") << "1 GiB sparse" << old << false << false;
    QTest::newRow("1 MiB and a byte") << "1 MiB + 1" << old << false << false;
    QTest::newRow("exactly 1 MiB") << "1 MiB" << old << true << true;
    // The keys before the longer path are written; the path would take it beyond 1 MiB.
    QTest::newRow("exactly 1 MiB, a longer path saved")
        << "1 MiB" << QByteArray("/w.wav") << true << false;
}

// Anything but a regular file of at most 1 MiB reads as no settings file: the first-run branch,
// ｷｬﾝｾﾙ compares with the start values, 設定を保存 fails and leaves it as it was.
void TestReliabilityHostile::thingsInThePlace() {
    QFETCH(QString, thing);
    QFETCH(QByteArray, wave);
    QFETCH(bool, loads);
    QFETCH(bool, saves);
    if (InChild()) {
        StartCancelAndSave(ChildFolder(), loads, loads ? HandWrittenValues(wave) : kStart, saves);
        return;
    }
    const QString ini = dir_->filePath("Zephorin.Ini");
    const QByteArray iniName = QFile::encodeName(ini);
    // The settings in the first bytes, so a read of them would show.
    const QByteArray head = HandWritten(wave) + "\r\n;";
    if (thing == "fifo") {
        QVERIFY(::mkfifo(iniName.constData(), 0644) == 0);
    } else if (thing == "device" || thing == "link to device") {
        const QString node = thing == "device" ? ini : dir_->filePath("zero");
        if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 5)) != 0)
            QSKIP(qPrintable(QString("mknod: %1").arg(std::strerror(errno))));
        // On a file system mounted nodev the node is there but cannot be opened.
        if (!QFile(node).open(QIODevice::ReadOnly))
            QSKIP("device nodes cannot be opened in this folder");
        if (thing == "link to device")
            QVERIFY(QFile::link("zero", ini));
    } else if (thing == "loop") {
        QVERIFY(QFile::link("Zephorin.Ini.other", ini));
        QVERIFY(QFile::link("Zephorin.Ini", dir_->filePath("Zephorin.Ini.other")));
    } else if (thing == "1 GiB sparse") {
        QVERIFY(WriteSparse(ini, head, qint64(1) << 30));
    } else {
        const qint64 size = thing == "2 MiB" ? 2 << 20 : (1 << 20) + (thing == "1 MiB + 1");
        testing::WriteFile(ini, head + QByteArray(size - head.size() - 2, 'p') + "\r\n");
        QCOMPARE(QFileInfo(ini).size(), size);
    }
    const Entry before = Look(ini);
    const QByteArray bytes = loads ? testing::ReadFile(ini) : QByteArray();
    const QStringList entries = testing::DirEntries(dir_->path());

    RUN_IN_CHILD(dir_->path(), false);

    const Entry after = Look(ini);
    QVERIFY(after.exists);
    QCOMPARE(testing::DirEntries(dir_->path()), entries);
    if (loads) {
        const QByteArray saved = SavedOver(bytes, kEdited);
        const QByteArray mark = "\n(not saved)";
        QCOMPARE(saved.endsWith(mark), !saves);
        QCOMPARE(testing::ReadFile(ini), saves ? saved : saved.chopped(mark.size()));
        QVERIFY(after.size <= sys::kProfileFileMax);
        return;
    }
    QCOMPARE(after.linkMode, before.linkMode);
    QCOMPARE(after.linkTarget, before.linkTarget);
    QCOMPARE(after.mode, before.mode);
    QCOMPARE(after.rdev, before.rdev);
    QCOMPARE(after.inode, before.inode);
    QCOMPARE(after.size, before.size);
    QCOMPARE(after.head, before.head);
    // Still sparse: nothing wrote it out whole.
    QCOMPARE(after.blocks, before.blocks);
}

void TestReliabilityHostile::ownersAndFolders_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("asNobody");  // the save runs as an unprivileged user
    QTest::addColumn<bool>("saves");
    QTest::addColumn<bool>("inPlace");  // the file keeps its inode
    QTest::newRow("another user's file, saved by root")
        << "another user's" << false << true << false;
    // Owner and group each kept on their own: only the one differs from the new file's.
    QTest::newRow("root's file of another group, saved by root")
        << "another group's" << false << true << false;
    QTest::newRow("another user's file of root's group, saved by root")
        << "another user's, root's group" << false << true << false;
    QTest::newRow("root's file in a shared folder, saved by a user")
        << "shared folder" << true << false << true;
    QTest::newRow("read-only folder, writable file") << "read-only folder" << true << true << true;
    QTest::newRow("read-only folder, read-only file")
        << "read-only folder and file" << true << false << true;
}

// A replaced file keeps owner, group and mode, or the save refuses; where the folder takes no
// new file but the file may be written, it is written in place.
void TestReliabilityHostile::ownersAndFolders() {
    QFETCH(QString, place);
    QFETCH(bool, asNobody);
    QFETCH(bool, saves);
    QFETCH(bool, inPlace);
    if (InChild()) {
        StartCancelAndSave(ChildFolder() + "/exe", true, HandWrittenValues(), saves);
        return;
    }
    const QString exe = dir_->filePath("exe");
    QVERIFY(QDir().mkdir(exe));
    const QString ini = testing::SettingsBeside(exe);
    testing::WriteFile(ini, HandWritten());
    // The user whose file or folder it is not.
    if (place.startsWith("another")) {
        if (!IsRoot())
            QSKIP("only root can give a file to another user");
        const uid_t owner = place == "another group's" ? 0 : kNobody;
        const gid_t group = place == "another user's, root's group" ? 0 : kOtherGroup;
        QVERIFY(Chown(ini, owner, group));
        QVERIFY(Chmod(ini, 0640));
    } else if (place == "shared folder") {
        if (!IsRoot())
            QSKIP("only root can make a file of another user's here");
        QVERIFY(Chmod(exe, 0777));
        QVERIFY(Chmod(ini, 0666));
    } else {
        if (IsRoot())
            QVERIFY(Chown(ini, kNobody, kNoGroup));
        QVERIFY(Chmod(ini, place == "read-only folder" ? 0644 : 0444));
        QVERIFY(Chmod(exe, 0555));
    }
    if (asNobody && IsRoot() && QStandardPaths::findExecutable("setpriv").isEmpty())
        QSKIP("no setpriv to run the save as another user");
    const Entry before = Look(ini);
    // Held open, the old file's inode cannot be handed to one of the save's new files, so an
    // equal inode afterwards means written in place.
    QFile original(ini);
    QVERIFY(original.open(QIODevice::ReadOnly));

    RUN_IN_CHILD(dir_->path(), asNobody);

    const Entry after = Look(ini);
    original.close();
    QCOMPARE(testing::ReadFile(ini), saves ? SavedOver(HandWritten(), kEdited) : HandWritten());
    QCOMPARE(after.owner, before.owner);
    QCOMPARE(after.group, before.group);
    QCOMPARE(after.mode, before.mode);
    QCOMPARE(after.inode == before.inode, inPlace);
    QCOMPARE(testing::DirEntries(exe), QStringList{"Zephorin.Ini"});
}

void TestReliabilityHostile::savesKeepWhatWasRead_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("wave");    // as read
    QTest::addColumn<QString>("chosen");  // a wave file chosen in the dialog; empty: none

    // Shift-JIS bytes of テスト, as another program would write them; read as U+FFFD each.
    const QByteArray sjis =
        "/tmp/\x83"
        "e\x83X\x83g.wav";
    const QString sjisRead = QString::fromUtf8(
        "/tmp/\xEF\xBF\xBD"
        "e\xEF\xBF\xBDX\xEF\xBF\xBDg.wav");
    QTest::newRow("Shift-JIS path, lower-case key lines")
        << "[zephorin]\r\nalarm=2\r\n beeps = 12 \r\nTwait=0x3\r\nwpath=" + sjis +
               "\r\nmpath=\"\"\r\n"
        << sjisRead << QString();
    const QString path300 = "/" + QString(295, 'w') + ".wav";
    const QString path4000 = "/home/利用者/" + QString(3980, 'w') + ".wav";
    QCOMPARE(path4000.toUtf8().size(), 4000);
    QTest::newRow("300-byte path")
        << "[ZEPHORIN]\r\nALARM=2\r\nBEEPS=12\r\nTWAIT=3\r\nWPATH=" + path300.toUtf8() +
               "\r\nMPATH=\r\n"
        << path300 << QString();
    QTest::newRow("4000-byte path")
        << "[ZEPHORIN]\r\nALARM=2\r\nBEEPS=12\r\nTWAIT=3\r\nWPATH=" + path4000.toUtf8() +
               "\r\nMPATH=\r\n"
        << path4000 << QString();
    QTest::newRow("4000-byte path chosen in the dialog")
        << QByteArray(
               "[ZEPHORIN]\r\nALARM=2\r\nBEEPS=12\r\nTWAIT=3\r\nWPATH=/old.wav\r\nMPATH=\r\n")
        << "/old.wav" << path4000;
}

// Through the window: nothing edited, ｷｬﾝｾﾙ asks nothing and 設定を保存 leaves every byte; a
// value edited changes its own line only, and every path is kept whole.
void TestReliabilityHostile::savesKeepWhatWasRead() {
    QFETCH(QByteArray, file);
    QFETCH(QString, wave);
    QFETCH(QString, chosen);
    const QString ini = dir_->filePath("Zephorin.Ini");
    testing::WriteFile(ini, file);
    testing::Program program(dir_->path());
    TMainForm* form = program.form();
    program.show();
    QCOMPARE(program.modals().asked.size(), 0);
    QCOMPARE(WavePath, wave);
    QCOMPARE(form->WavePanel->Caption(), wave);
    QCOMPARE(int(BeepCount), 12);

    testing::ClickControl(form, "SetUpSpeedButton");
    testing::ClickControl(form, "CansSpeedButton");
    QCOMPARE(program.modals().asked.size(), 0);
    testing::ClickControl(form, "SetUpSpeedButton");
    testing::ClickControl(form, "RegSpeedButton");
    QCOMPARE(program.modals().asked.size(), 0);
    QCOMPARE(testing::ReadFile(ini), file);

    QByteArray expected = file;
    if (!chosen.isEmpty()) {
        program.modals().answers.append({mrOk, chosen});
        testing::ClickControl(form, "SetUpSpeedButton");
        testing::ClickControl(form, "WaveSpeedButton");
        QCOMPARE(WavePath, chosen);
        QCOMPARE(form->WavePanel->Caption(), chosen);
        testing::ClickControl(form, "CansSpeedButton");
        QCOMPARE(program.modals().asked.size(), 2);  // the dialog, then the question
        QCOMPARE(program.modals().asked[1].text, kQuestion);
        program.modals().asked.clear();
        expected.replace("WPATH=" + wave.toUtf8(), "WPATH=" + chosen.toUtf8());
    } else {
        // Another value edited: its line alone is written anew.
        testing::ClickControl(form, "SetUpSpeedButton");
        BeepCount = 13;
        expected.replace(QByteArray(file).contains(" beeps = 12 ") ? " beeps = 12 " : "BEEPS=12",
                         "BEEPS=13");
    }
    testing::ClickControl(form, "SetUpSpeedButton");
    testing::ClickControl(form, "RegSpeedButton");
    QCOMPARE(program.modals().asked.size(), 0);
    QCOMPARE(testing::ReadFile(ini), expected);
    testing::SetSettings(kStart);
    LoadSettings();
    QCOMPARE(WavePath, chosen.isEmpty() ? wave : chosen);
}

void TestReliabilityHostile::hugeSoundFiles_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("opens");  // streamed, so given to the mixer
    // A track that claims nearly all of the file, of events the synthesiser would parse.
    const QByteArray midiHead =
        QByteArray("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\x3F\xFF\xFF\xE0", 22) +
        QByteArray("\x00\x90\x40\x40", 4);
    QByteArray waveHead(
        "RIFF\xF4\xFF\xFF\x3FWAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xAC\0\0"
        "\x10\xB1\x02\0\x04\0\x10\0data\xD0\xFF\xFF\x3F",
        44);
    QTest::newRow("1 GiB MIDI file") << int(Midi) << midiHead << false;
    QTest::newRow("1 GiB MIDI file as the wave file") << int(Wave) << midiHead << false;
    QTest::newRow("1 GiB of no known kind as the wave file")
        << int(Wave) << QByteArray("\x12\x34no kind\0", 10) << false;
    // Streamed: the mixer opens it without reading it in.
    QTest::newRow("1 GiB wave file") << int(Wave) << waveHead << true;
}

// A sound file the mixer would read whole stays out of memory at the preparation and at the
// firing, and rings silent; a wave file, streamed, is opened as it is. In a process of its own,
// whose memory is its own.
void TestReliabilityHostile::hugeSoundFiles() {
    QFETCH(int, kind);
    QFETCH(QByteArray, head);
    QFETCH(bool, opens);
    if (!InChild()) {
        QVERIFY(WriteSparse(dir_->filePath("huge.snd"), head, qint64(1) << 30));
        testing::WriteSettingsBeside(dir_->path());
        RUN_IN_CHILD(dir_->path(), false);
        return;
    }
    const QString folder = ChildFolder();
    const QString sound = folder + "/huge.snd";
    const testing::StartedWindow w(folder, QTime(7, 29, 58));
    TMainForm* form = w.form();
    SoundKind = std::int16_t(kind);
    (kind == Wave ? WavePath : MidiPath) = sound;
    w.arm("07:30", 1);
    QVERIFY(Armed);

    if (!ResetPeakMemory())
        QSKIP("the peak of resident memory cannot be reset here");
    const Memory start = MemoryNow();
    QVERIFY(start.now > 0);
    RunHandler(form->AlarmTimer->OnTimer);  // the minute before: the sound is made ready
    const bool prefetched = form->MediaPlayer1->Prefetched(sound);
    w.tick(QTime(7, 30, 0));
    QVERIFY(form->AlarmPanel->isVisible());
    QTest::qWait(200);
    const Memory end = MemoryNow();
    qInfo("resident %lld KiB before, peak %lld KiB after", start.now, end.peak);
    // The synthesiser and its soundfont take some memory of their own; the file none.
    QVERIFY2(end.peak - start.now < 50 * 1024, qPrintable(QString::number(end.peak)));
    if (!kSanitized)
        QVERIFY2(end.peak < 100 * 1024, qPrintable(QString::number(end.peak)));
    QCOMPARE(prefetched, opens);
    QCOMPARE(form->MediaPlayer1->IsOpen(), opens);
    QCOMPARE(w.program->modals().asked.size(), 0);
}

ZEPHORIN_TEST_MAIN(TestReliabilityHostile)
#include "test_reliability_hostile.moc"
