// A save keeps what the file was beyond its bytes: its access rules (ACL) and the user's
// attributes, the other names it has (hard links), and the saves of another instance of the
// program, which are never mixed into its own. Real files, real ACLs (setfacl, getfacl) and
// real processes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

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

using Values = testing::SettingsValues;

const QString kSaveFailed = "Zephorin.Iniファイルに設定値を記録できませんでした";
// Set in a child process: the settings file it saves, and which of the two value sets.
const char kFileVariable[] = "ZEPHORIN_ACCESS_FILE";
const char kSideVariable[] = "ZEPHORIN_ACCESS_SIDE";
constexpr int kPairSaves = 300;
constexpr int kTurnSavers = 4;
constexpr int kTurnSaves = 1000;
constexpr int kChildMs = 240000;

const Values kEdited{3, 30, 7, "/snd/wake.wav", "/snd/tune.mid"};
// The two instances' values: paths of other lengths, so that a mix of two saves shows.
const Values kSideA{1, 11, 3, "/a/wake.wav", "/a/tune.mid"};
const Values kSideB{2, 22, 3, "/bbbbbbbb/wake.wav", "/bbbbbbbb/tune.mid"};
// Four savers at once, each with paths of a length of its own.
const Values kSavers[kTurnSavers] = {kSideA,
                                     kSideB,
                                     {3, 33, 5, "/cccccccccccccc/w.wav", ""},
                                     {1, 44, 9, "/dddddd/wake.wav", "/dddddd/t.mid"}};

QByteArray HandWritten() {
    return "; mine\r\n[Display]\r\nFont=IPAGothic\r\n\r\n[ZEPHORIN]\r\nALARM=1\r\nBEEPS=12\r\n"
           "COLOR=blue\r\nTWAIT=3\r\nWPATH=/old/wake.wav\r\nMPATH=/old/tune.mid\r\n\r\n"
           "[Later]\r\nX=1\r\n";
}

// What a save of `values` writes over `old` where nothing stands in its way.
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
    return ok ? bytes : QByteArray("(not saved)");
}

// Runs a tool; its standard output, or nothing when it failed.
std::optional<QByteArray> Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

// The ACL as getfacl shows it, without the lines that name the file.
QByteArray Acl(const QString& path) {
    return Run("getfacl", {"--omit-header", "--absolute-names", path}).value_or("(none)");
}
QByteArray Attribute(const QString& path, const QString& name) {
    return Run("getfattr", {"--only-values", "-n", name, path}).value_or("(none)");
}

bool Chown(const QString& path, uid_t owner, gid_t group) {
    return ::chown(QFile::encodeName(path).constData(), owner, group) == 0;
}

struct stat StatOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Whether `user` may read the file, asked of the kernel by running as that user.
bool ReadableAs(const QString& path, int uid, int gid) {
    QProcess p;
    p.start("setpriv", {QString("--reuid=%1").arg(uid), QString("--regid=%1").arg(gid),
                        "--clear-groups", "cat", path});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Bytes as a failure message shows them: a NUL as \0, lines on lines of their own.
QByteArray Shown(const QByteArray& bytes) {
    return QByteArray(bytes).replace('\0', "\\0").replace("\r\n", "\n");
}

// Through the window: the edited values saved with 設定を保存; whether it said it failed.
bool SaveThroughWindow(const QString& exeDir) {
    testing::Program program(exeDir);
    TMainForm* form = program.form();
    program.show();
    program.modals().asked.clear();
    testing::ClickControl(form, "SetUpSpeedButton");
    testing::SetSettings(kEdited);
    testing::ClickControl(form, "RegSpeedButton");
    const bool failed =
        program.modals().asked.size() == 1 && program.modals().asked[0].text == kSaveFailed;
    return !failed && program.modals().asked.isEmpty();
}

}  // namespace

class TestReliabilityAccess : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void accessRulesKept_data();
    void accessRulesKept();
    void attributesRefused_data();
    void attributesRefused();
    void hardLinksKept_data();
    void hardLinksKept();
    void lockWaitsThenGivesUp();
    void savesDoNotInterleave_data();
    void savesDoNotInterleave();
    void savesTakeTurns_data();
    void savesTakeTurns();
    void noLockSaysSo_data();
    void noLockSaysSo();

  private:
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestReliabilityAccess::init() {
    testing::ResetProgramState();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(Chmod(dir_->path(), 0755));
}

void TestReliabilityAccess::cleanup() {
    Chmod(dir_->path(), 0755);
    dir_.reset();
    testing::ResetProgramState();
}

void TestReliabilityAccess::accessRulesKept_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("inPlace");  // the file keeps its inode
    QTest::newRow("ACL and a user attribute") << "acl" << 0600 << false;
    QTest::newRow("a user attribute on a read-only file") << "attr" << 0400 << false;
    // The new file would take the folder's default ACL: it must not give what the old file did
    // not.
    QTest::newRow("no ACL, in a folder with a default ACL") << "default" << 0600 << false;
    QTest::newRow("ACL and a user attribute, read-only folder") << "acl" << 0600 << true;
}

// After 設定を保存 the file has the ACL, the attributes and the mode it had: nobody gains access
// and nobody loses it.
void TestReliabilityAccess::accessRulesKept() {
    QFETCH(QString, setup);
    QFETCH(int, mode);
    QFETCH(bool, inPlace);
    if (QStandardPaths::findExecutable("setfacl").isEmpty() ||
        QStandardPaths::findExecutable("setfattr").isEmpty())
        QSKIP("no setfacl or setfattr (the acl and attr packages)");
    const QString ini = dir_->filePath("Zephorin.Ini");
    testing::WriteFile(ini, HandWritten());
    QVERIFY(Chmod(ini, mode_t(mode)));
    if (setup == "acl") {
        QVERIFY(Run("setfacl", {"-m", "u:nobody:rw,g::---", ini}));
    } else if (setup == "default") {
        QVERIFY(Run("setfacl", {"-d", "-m", "u:nobody:rw,o::r", dir_->path()}));
    }
    if (setup != "default" && !Run("setfattr", {"-n", "user.note", "-v", "wake me gently", ini}))
        QSKIP("this file system takes no user attributes");
    if (inPlace) {
        if (IsRoot())
            QSKIP("root may make files in a read-only folder: it would not write in place");
        QVERIFY(Chmod(dir_->path(), 0555));
    }
    const QByteArray acl = Acl(ini);
    const QByteArray note = Attribute(ini, "user.note");
    const struct stat before = StatOf(ini);
    const QStringList entries = testing::DirEntries(dir_->path());
    // Held open, the old inode cannot be handed to the save's new file.
    QFile original(ini);
    QVERIFY(original.open(QIODevice::ReadOnly));

    QVERIFY(SaveThroughWindow(dir_->path()));

    const struct stat after = StatOf(ini);
    original.close();
    QCOMPARE(testing::ReadFile(ini), SavedOver(HandWritten(), kEdited));
    QCOMPARE(after.st_ino == before.st_ino, inPlace);
    QCOMPARE(Acl(ini), acl);
    QCOMPARE(Attribute(ini, "user.note"), note);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(testing::DirEntries(dir_->path()), entries);
    if (IsRoot() && !QStandardPaths::findExecutable("setpriv").isEmpty()) {
        // Asked of the kernel: the group may not read it, nobody may when the ACL says so.
        QVERIFY(!ReadableAs(ini, 4242, int(before.st_gid)));
        QCOMPARE(ReadableAs(ini, int(testing::kNobody), int(testing::kNoGroup)), setup == "acl");
    }
}

void TestReliabilityAccess::attributesRefused_data() {
    QTest::addColumn<QString>("which");  // of the attributes given to the new file, refused
    QTest::newRow("every attribute refused") << "";
    // Each of the five keys' saves gives two: the ACL, then the user's attribute.
    QTest::newRow("the second of each save refused") << ":when=2+2";
}

// Where the new file cannot be given the old one's ACL and attributes (fsetxattr refused, as
// by a file system that takes none), 設定を保存 writes the file in place: it keeps them, and
// nothing is left beside it. The save runs in a child under strace, which refuses the calls.
void TestReliabilityAccess::attributesRefused() {
    QFETCH(QString, which);
    if (qEnvironmentVariableIsSet(kFileVariable)) {
        QVERIFY(SaveThroughWindow(qEnvironmentVariable(kFileVariable)));
        return;
    }
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty() || QStandardPaths::findExecutable("setfacl").isEmpty() ||
        QStandardPaths::findExecutable("setfattr").isEmpty())
        QSKIP("no strace, setfacl or setfattr (scripts/install-deps.sh installs them)");
    const QString ini = dir_->filePath("Zephorin.Ini");
    testing::WriteFile(ini, HandWritten());
    QVERIFY(Chmod(ini, 0600));
    QVERIFY(Run("setfacl", {"-m", "u:nobody:rw,g::---", ini}));
    if (!Run("setfattr", {"-n", "user.note", "-v", "wake me gently", ini}))
        QSKIP("this file system takes no user attributes");
    const QByteArray acl = Acl(ini);
    const QByteArray note = Attribute(ini, "user.note");
    const struct stat before = StatOf(ini);
    const QStringList entries = testing::DirEntries(dir_->path());
    // Held open, the old inode cannot be handed to a new file.
    QFile original(ini);
    QVERIFY(original.open(QIODevice::ReadOnly));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kFileVariable, dir_->path());
    // LeakSanitizer cannot run under ptrace.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QTemporaryDir scratch;
    const QString trace = scratch.filePath("trace");
    child.start(strace, {"-f", "-qq", "-o", trace, "-e", "trace=fsetxattr", "-e",
                         "inject=fsetxattr:error=EOPNOTSUPP" + which,
                         QCoreApplication::applicationFilePath(), testing::CurrentCase()});
    QVERIFY(child.waitForFinished(kChildMs));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output);

    QCOMPARE(testing::ReadFile(ini), SavedOver(HandWritten(), kEdited));
    QCOMPARE(Acl(ini), acl);
    QCOMPARE(Attribute(ini, "user.note"), note);
    QCOMPARE(StatOf(ini).st_mode, before.st_mode);
    QCOMPARE(StatOf(ini).st_ino, before.st_ino);
    original.close();
    // One refusal in each of the five keys' saves.
    QCOMPARE(testing::ReadFile(trace).count("(INJECTED)"), 5);
    QCOMPARE(testing::DirEntries(dir_->path()), entries);
}

void TestReliabilityAccess::hardLinksKept_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("saves");
    QTest::newRow("writable file with two names") << 0644 << true;
    // Written in place only; a replacement would part the two names.
    QTest::newRow("read-only file with two names") << 0444 << false;
}

// A file with another name is written in place: both names still name one file, which holds the
// new values, or the save refuses and both hold the old ones.
void TestReliabilityAccess::hardLinksKept() {
    QFETCH(int, mode);
    QFETCH(bool, saves);
    if (IsRoot() && !saves)
        QSKIP("root may write a read-only file");
    const QString ini = dir_->filePath("Zephorin.Ini");
    const QString other = dir_->filePath("kept.ini");
    testing::WriteFile(ini, HandWritten());
    QVERIFY(::link(QFile::encodeName(ini).constData(), QFile::encodeName(other).constData()) == 0);
    QVERIFY(Chmod(ini, mode_t(mode)));
    const struct stat before = StatOf(ini);

    QCOMPARE(SaveThroughWindow(dir_->path()), saves);

    const QByteArray expected = saves ? SavedOver(HandWritten(), kEdited) : HandWritten();
    QCOMPARE(testing::ReadFile(ini), expected);
    QCOMPARE(testing::ReadFile(other), expected);
    QCOMPARE(StatOf(ini).st_ino, before.st_ino);
    QCOMPARE(StatOf(other).st_ino, before.st_ino);
    QCOMPARE(int(StatOf(ini).st_nlink), 2);
    QCOMPARE(testing::DirEntries(dir_->path()), QStringList({"Zephorin.Ini", "kept.ini"}));
}

// A save waits while another process's save holds the file, and fails with the usual message
// when that lasts beyond the wait; it leaves nothing beside the file.
void TestReliabilityAccess::lockWaitsThenGivesUp() {
    const QString ini = dir_->filePath("Zephorin.Ini");
    testing::WriteFile(ini, HandWritten());
    const QStringList entries = testing::DirEntries(dir_->path());
    // Another save, as another process holds it: a lock on a description of our own.
    auto holdFor = [this](int ms, std::atomic<bool>& held) {
        return std::thread([this, ms, &held] {
            const int fd = ::open(QFile::encodeName(dir_->path()).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
            held = locked;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            if (fd >= 0)
                ::close(fd);
        });
    };
    {
        std::atomic<bool> held{false};
        std::thread other = holdFor(kProfileLockMs + 1500, held);
        while (!held)
            std::this_thread::yield();
        QVERIFY(!SaveThroughWindow(dir_->path()));
        other.join();
        QCOMPARE(testing::ReadFile(ini), HandWritten());
    }
    {
        std::atomic<bool> held{false};
        std::thread other = holdFor(kProfileLockMs / 4, held);
        while (!held)
            std::this_thread::yield();
        QVERIFY(SaveThroughWindow(dir_->path()));
        other.join();
        QCOMPARE(testing::ReadFile(ini), SavedOver(HandWritten(), kEdited));
    }
    QCOMPARE(testing::DirEntries(dir_->path()), entries);
}

void TestReliabilityAccess::savesDoNotInterleave_data() {
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("replaced") << false;
    QTest::newRow("written in place (read-only folder)") << true;
}

// Two processes save the same file 300 times each, at once. Looked at between saves (under the
// lock), the file is always whole: the file before, or all of one process's save, never a mix.
void TestReliabilityAccess::savesDoNotInterleave() {
    QFETCH(bool, inPlace);
    if (qEnvironmentVariableIsSet(kFileVariable)) {
        IniFileName = qEnvironmentVariable(kFileVariable);
        testing::SetSettings(qEnvironmentVariable(kSideVariable) == "A" ? kSideA : kSideB);
        for (int i = 0; i < kPairSaves; ++i) {
            QVERIFY2(SaveSettings(), qPrintable(QString("save %1").arg(i)));
            // A user's next save is far off: the other side and the looks get their turns.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return;
    }
    const bool asNobody = inPlace && IsRoot();
    if (asNobody && QStandardPaths::findExecutable("setpriv").isEmpty())
        QSKIP("no setpriv to save as an unprivileged user");
    const QString folder = dir_->filePath("exe");
    QVERIFY(QDir().mkdir(folder));
    const QString ini = folder + "/Zephorin.Ini";
    testing::WriteFile(ini, HandWritten());
    QVERIFY(Chmod(ini, 0666));
    if (inPlace)
        QVERIFY(Chmod(folder, 0555));
    const QByteArray fileA = SavedOver(HandWritten(), kSideA);
    const QByteArray fileB = SavedOver(HandWritten(), kSideB);
    QVERIFY(fileA != fileB && fileA.size() != fileB.size());

    std::unique_ptr<QProcess> children[2];
    for (int side = 0; side < 2; ++side) {
        QProcessEnvironment env;
        env.insert(kFileVariable, ini);
        env.insert(kSideVariable, side == 0 ? "A" : "B");
        children[side] = testing::StartCaseInChild(testing::CurrentCase(), {env, asNobody});
        QVERIFY(children[side]);
    }
    // Looked at under the lock a save takes, until both have finished.
    int looks = 0;
    int mixed = 0;
    QByteArray example;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kChildMs);
    while (children[0]->state() != QProcess::NotRunning ||
           children[1]->state() != QProcess::NotRunning) {
        {
            // The lock a save takes, waited for in the queue rather than asked for again.
            const int fd =
                ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            QVERIFY(fd >= 0 && ::flock(fd, LOCK_EX) == 0);
            const QByteArray now = testing::ReadFile(ini);
            ::close(fd);
            ++looks;
            if (now != HandWritten() && now != fileA && now != fileB) {
                ++mixed;
                example = now;
            }
        }
        children[0]->waitForFinished(5);
        children[1]->waitForFinished(5);
        QVERIFY2(std::chrono::steady_clock::now() < deadline, "the saving children hung");
    }
    for (auto& child : children) {
        const QByteArray output = child->readAll();
        QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0,
                 "a saving child failed:\n" + output);
    }
    qInfo("%d looks, %d of them at a mix of two saves", looks, mixed);
    QVERIFY2(mixed == 0, "a mix of two saves:\n" + example);
    QVERIFY(looks > 10);
    const QByteArray last = testing::ReadFile(ini);
    QVERIFY2(last == fileA || last == fileB, last);
    QCOMPARE(testing::DirEntries(folder), QStringList{"Zephorin.Ini"});
}

void TestReliabilityAccess::savesTakeTurns_data() {
    QTest::addColumn<bool>("twoNames");  // the file also named in a second folder (a hard link)
    QTest::addColumn<int>("mode");       // of the folders
    // Written in place: both names stay one file.
    QTest::newRow("two names in two folders") << true << 0755;
    // Replaced: the lock cannot go with the folder, which cannot be opened.
    QTest::newRow("a folder that cannot be read") << false << 0311;
    // Written in place, as no file can be made there.
    QTest::newRow("a folder that can be neither read nor written") << false << 0111;
}

// Four processes save one file 1,000 times each, at once, through the names given. Each looks
// at the file under the lock after each of its saves: it is always one whole save, and so is
// the file they leave.
void TestReliabilityAccess::savesTakeTurns() {
    QFETCH(bool, twoNames);
    QFETCH(int, mode);
    if (qEnvironmentVariableIsSet(kFileVariable)) {
        QList<QByteArray> whole;
        for (const Values& values : kSavers)
            whole.append(SavedOver(HandWritten(), values));
        IniFileName = qEnvironmentVariable(kFileVariable);
        testing::SetSettings(kSavers[qEnvironmentVariableIntValue(kSideVariable)]);
        int mixed = 0;
        QByteArray example;
        for (int i = 0; i < kTurnSaves; ++i) {
            QVERIFY2(SaveSettings(), qPrintable(QString("save %1").arg(i)));
            const ProfileLock lock(IniFileName, kProfileLockMs);
            QVERIFY2(lock.Held(), qPrintable(lock.Why()));
            const QByteArray now = testing::ReadFile(IniFileName);
            if (!whole.contains(now)) {
                ++mixed;
                example = now;
            }
            // As a user's next save is far off: the other savers get their turns, and none
            // waits out the lock's limit behind three that never pause.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        QVERIFY2(mixed == 0, QByteArray::number(mixed) +
                                 " looks at a mix of saves, one of them:\n" + Shown(example));
        return;
    }
    // Root would pass every mode: the savers then run as nobody, who owns the files.
    const bool asNobody = IsRoot();
    if (asNobody && QStandardPaths::findExecutable("setpriv").isEmpty())
        QSKIP("no setpriv to save as an unprivileged user");
    const QString one = dir_->filePath("one"), two = dir_->filePath("two");
    QVERIFY(QDir().mkdir(one) && QDir().mkdir(two));
    const QString ini = one + "/Zephorin.Ini", link = two + "/Zephorin.Ini";
    testing::WriteFile(ini, HandWritten());
    if (twoNames)
        QVERIFY(::link(QFile::encodeName(ini).constData(), QFile::encodeName(link).constData()) ==
                0);
    for (const QString& path : {one, two, ini})
        QVERIFY(!asNobody || Chown(path, testing::kNobody, testing::kNoGroup));
    QVERIFY(Chmod(ini, 0644));
    QVERIFY(Chmod(one, mode_t(mode)) && Chmod(two, mode_t(mode)));
    // Opened again whatever this case leaves, so that the folders can go.
    const auto reopen = qScopeGuard([&] { Chmod(one, 0755), Chmod(two, 0755); });
    QList<QByteArray> saves;
    for (const Values& values : kSavers)
        saves.append(SavedOver(HandWritten(), values));

    QElapsedTimer clock;
    clock.start();
    // Their output read as it comes: a child that filled its pipe would stop with the lock held.
    QEventLoop loop;
    int running = kTurnSavers;
    std::unique_ptr<QProcess> children[kTurnSavers];
    for (int side = 0; side < kTurnSavers; ++side) {
        QProcessEnvironment env;
        env.insert(kFileVariable, twoNames && side % 2 == 1 ? link : ini);
        env.insert(kSideVariable, QString::number(side));
        children[side] = testing::StartCaseInChild(testing::CurrentCase(), {env, asNobody});
        QVERIFY(children[side]);
        connect(children[side].get(), &QProcess::finished, &loop, [&] {
            if (--running == 0)
                loop.quit();
        });
    }
    QTimer::singleShot(kChildMs, &loop, &QEventLoop::quit);
    loop.exec();
    QByteArray failures;
    for (auto& child : children) {
        const bool ended = child->state() == QProcess::NotRunning;
        if (!ended) {
            child->kill();
            child->waitForFinished();
        }
        const QByteArray output = child->readAll();
        // From the failure on: a save in a folder that cannot be read warns at each save.
        const qsizetype failed = output.indexOf("FAIL!");
        if (!ended || child->exitStatus() != QProcess::NormalExit || child->exitCode() != 0)
            failures += (failed >= 0 ? output.mid(failed) : output.right(2000)).left(2000) + "\n";
    }
    qInfo("%d saves by each of %d processes in %lld ms", kTurnSaves, kTurnSavers,
          qint64(clock.elapsed()));
    const QByteArray last = testing::ReadFile(ini);
    QVERIFY2(!last.contains('\0'), "NUL bytes in the file:\n" + Shown(last));
    QVERIFY2(saves.contains(last), "not one whole save:\n" + Shown(last));
    QVERIFY2(failures.isEmpty(), "a saver failed:\n" + failures);
    QVERIFY(Chmod(one, 0755) && Chmod(two, 0755));
    if (twoNames) {
        QCOMPARE(StatOf(link).st_ino, StatOf(ini).st_ino);
        QCOMPARE(int(StatOf(ini).st_nlink), 2);
        QCOMPARE(testing::DirEntries(two), QStringList{"Zephorin.Ini"});
    }
    QCOMPARE(testing::DirEntries(one), QStringList{"Zephorin.Ini"});
}

void TestReliabilityAccess::noLockSaysSo_data() {
    QTest::addColumn<bool>("fileThere");
    // The file's own lock serves.
    QTest::newRow("a folder that cannot be read, the file there") << true;
    // Neither the folder nor a file to lock.
    QTest::newRow("a folder that cannot be read, no file yet") << false;
}

// A save that finds nothing it can lock still saves, and says so at warning level.
void TestReliabilityAccess::noLockSaysSo() {
    QFETCH(bool, fileThere);
    const QString folder = dir_->filePath("exe");
    QVERIFY(QDir().mkdir(folder));
    const QString ini = folder + "/Zephorin.Ini";
    if (fileThere)
        testing::WriteFile(ini, HandWritten());
    const bool asNobody = IsRoot();
    QVERIFY(!asNobody || Chown(folder, testing::kNobody, testing::kNoGroup));
    QVERIFY(!fileThere || !asNobody || Chown(ini, testing::kNobody, testing::kNoGroup));
    QVERIFY(Chmod(folder, 0311));
    const auto reopen = qScopeGuard([&] { Chmod(folder, 0755); });
    IniFileName = ini;
    testing::SetSettings(kEdited);
    int fds[2];
    QVERIFY(::pipe(fds) == 0);
    const auto save = [&] {
        QStringList warnings;
        bool saved = false;
        {
            const testing::LogCapture log;
            saved = SaveSettings();
            warnings = log.messages(QtWarningMsg, "zephorin.settings");
        }
        const QByteArray text = warnings.join('\n').toUtf8();
        return ::write(fds[1], text.constData(), size_t(text.size())) == text.size() && saved ? 0
                                                                                              : 1;
    };
    const int code = asNobody ? testing::RunForked(save, true) : save();
    ::close(fds[1]);
    const QByteArray log = testing::ReadToEnd(fds[0]);
    ::close(fds[0]);
    QVERIFY(Chmod(folder, 0755));

    QCOMPARE(code, 0);
    QCOMPARE(testing::ReadFile(ini),
             fileThere ? SavedOver(HandWritten(), kEdited) : SavedOver({}, kEdited));
    const QStringList lines = QString::fromUtf8(log).split('\n', Qt::SkipEmptyParts);
    const QStringList noLock = lines.filter("without a lock");
    if (fileThere) {
        QVERIFY2(noLock.isEmpty(), log.constData());
        return;
    }
    QVERIFY2(noLock.size() == 1, log.constData());
    QVERIFY2(noLock[0].contains(ini), log.constData());
}

ZEPHORIN_TEST_MAIN(TestReliabilityAccess)
#include "test_reliability_access.moc"
