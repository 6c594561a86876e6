// What a save promises the disk, seen from outside: the system calls of a real save recorded by
// strace (the new file flushed before it takes the old one's name, the folder flushed after; a
// write in place flushed), the bound on how far a save lets the file grow, and a write in place
// that fails half way putting the old bytes back.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <functional>

#include "SettingsFixtures.h"
#include "TestSupport.h"
#include "platform/system/Profile.h"

namespace {

using testing::Chmod;
using testing::IsRoot;
using testing::kNobody;
using testing::kNoGroup;

// The child's whole work when the test runs this program again under strace: one save of
// `value` as WPATH into `file`. Its exit code says whether the save reported success.
int SaveOnce(const char* file, const char* value) {
    QString why;
    if (sys::WritePrivateProfileString(QFile::decodeName(file), "ZEPHORIN", "WPATH", value, &why))
        return 0;
    std::fprintf(stderr, "the save failed: %s\n", qPrintable(why));
    return 1;
}

bool Chown(const QString& path, uid_t owner, gid_t group) {
    return ::chown(QFile::encodeName(path).constData(), owner, group) == 0;
}

// One system call of the trace: its name, the path of its descriptor (strace -y) or its path
// arguments, and its result.
struct Call {
    QString name;
    QString path;  // fsync, write and friends: the descriptor's file; rename: the new name
    QString from;  // rename: the old name
    QString data;  // write: the bytes, as strace quotes them
    qint64 result = -1;
};

// Reads strace's log (-f -y, one call per line; calls interrupted by a switch of process are
// joined again) into calls.
QList<Call> ParseTrace(const QByteArray& log) {
    static const QRegularExpression line("^(?:\\d+\\s+)?(\\w+)\\((.*)\\)\\s+=\\s+(-?\\d+)");
    static const QRegularExpression fdPath("^-?\\d+<([^>]*)>");
    static const QRegularExpression quoted("\"((?:[^\"\\\\]|\\\\.)*)\"");
    QList<Call> calls;
    for (const QByteArray& raw : log.split('\n')) {
        const QString text = QString::fromUtf8(raw);
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;
        Call call;
        call.name = m.captured(1);
        call.result = m.captured(3).toLongLong();
        const QString args = m.captured(2);
        QStringList paths;
        for (auto it = quoted.globalMatch(args); it.hasNext();)
            paths << it.next().captured(1);
        if (call.name.startsWith("rename") || call.name == "linkat") {
            if (paths.size() >= 2) {
                call.from = paths[0];
                call.path = paths[1];
            }
        } else if (call.name == "openat" || call.name == "open") {
            if (!paths.isEmpty())
                call.path = paths[0];
        } else if (const QRegularExpressionMatch p = fdPath.match(args); p.hasMatch()) {
            call.path = p.captured(1);
            if (!paths.isEmpty())
                call.data = paths[0];
        }
        calls << call;
    }
    return calls;
}

// The first call of that name (or any of the names) whose path satisfies `which`, from `start`
// on; -1 when none.
qsizetype Find(const QList<Call>& calls, const QStringList& names,
               const std::function<bool(const QString&)>& which, qsizetype start = 0) {
    for (qsizetype i = start; i < calls.size(); ++i) {
        if (names.contains(calls[i].name) && calls[i].result >= 0 && which(calls[i].path))
            return i;
    }
    return -1;
}

// The calls on files under `folder`, one a line.
QString Describe(const QList<Call>& calls, const QString& folder) {
    QStringList lines;
    for (const Call& c : calls) {
        if (!c.path.startsWith(folder))
            continue;
        lines << QString("%1(%2%3) = %4")
                     .arg(c.name, c.from.isEmpty() ? QString() : c.from + " -> ", c.path)
                     .arg(c.result);
    }
    return lines.join('\n');
}

// The folder takes no new file from kNobody, whose file this is: a save by them writes in place.
void RefuseNewFiles(const QString& folder, const QString& ini) {
    QVERIFY(Chown(ini, kNobody, kNoGroup));
    QVERIFY(Chmod(folder, 0555));
}

// Runs this program again as the child that saves `value` into `ini`, under strace with
// `options` (as kNobody when asked), through the `prefix` command when one is given. The child's
// exit code, or -1 when it did not end.
int SaveUnderStrace(const QString& strace, const QStringList& options, const QString& ini,
                    bool asNobody, const QStringList& prefix = {},
                    const QString& value = "/new.wav") {
    QStringList args{"-f", "-qq"};
    args << options;
    if (asNobody)
        args << "-u"
             << "nobody";
    args << prefix << QCoreApplication::applicationFilePath() << "--save" << ini << value;
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // LeakSanitizer cannot run under ptrace; in a sanitized build the child leaves it out.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    child.setProcessEnvironment(env);
    child.start(strace, args);
    if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    const QByteArray output = child.readAll();
    if (!output.isEmpty())
        qInfo("%s", output.constData());
    return child.exitCode();
}

const QByteArray kOld = "[Mine]\r\nX=1\r\n\r\n[ZEPHORIN]\r\nALARM=0\r\nWPATH=/old.wav\r\n";

}  // namespace

class TestSaveDurability : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void flushOrder_data();
    void flushOrder();
    void failedFlushFailsSave_data();
    void failedFlushFailsSave();
    void restoreIsFlushed();
    void growthBound_data();
    void growthBound();
    void failedWriteInPlaceRestores();
    void savedThroughLink_data();
    void savedThroughLink();

  private:
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestSaveDurability::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(Chmod(dir_->path(), 0755));
}

void TestSaveDurability::flushOrder_data() {
    QTest::addColumn<bool>("inPlace");  // a folder that takes no new file: written in place
    QTest::newRow("replaced") << false;
    QTest::newRow("written in place") << true;
}

// A save that replaces the file flushes the new file before it takes the old name, and the
// folder after that; one that writes in place flushes the file after its last write.
void TestSaveDurability::flushOrder() {
    QFETCH(bool, inPlace);
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty())
        QSKIP("no strace (scripts/install-deps.sh installs it)");
    const QString folder = dir_->filePath("app");
    QVERIFY(QDir().mkdir(folder));
    const QString ini = folder + "/Zephorin.Ini";
    testing::WriteFile(ini, kOld);
    if (inPlace && !IsRoot())
        QSKIP("needs root, to run the save as a user the folder refuses");
    if (inPlace)
        RefuseNewFiles(folder, ini);
    const QStringList trace{"-y",
                            "-s",
                            "4096",
                            "-o",
                            dir_->filePath("trace"),
                            "-e",
                            "trace=openat,open,creat,linkat,rename,renameat,renameat2,fsync,"
                            "fdatasync,pwrite64,write,ftruncate"};
    QCOMPARE(SaveUnderStrace(strace, trace, ini, inPlace), 0);
    QVERIFY(testing::ReadFile(ini).contains("WPATH=/new.wav\r\n"));

    const QList<Call> calls = ParseTrace(testing::ReadFile(dir_->filePath("trace")));
    const QString described = Describe(calls, folder);
    auto isIni = [&](const QString& p) { return p == ini; };
    auto inFolder = [&](const QString& p) { return p.startsWith(folder + "/") && p != ini; };
    auto isFolder = [&](const QString& p) { return p == folder; };
    const QStringList flushes{"fsync", "fdatasync"};
    if (inPlace) {
        // No new file is made; the last write to the file comes before its flush.
        QCOMPARE(Find(calls, {"rename", "renameat", "renameat2", "linkat"},
                      [](const QString&) { return true; }),
                 -1);
        const qsizetype write = Find(calls, {"pwrite64", "write"}, isIni);
        QVERIFY2(write >= 0, qPrintable(described));
        qsizetype lastWrite = write;
        for (qsizetype i = write; i >= 0;
             i = Find(calls, {"pwrite64", "write", "ftruncate"}, isIni, i + 1))
            lastWrite = i;
        QVERIFY2(Find(calls, flushes, isIni, lastWrite + 1) > lastWrite,
                 qPrintable("no flush of the file after its last write:\n" + described));
        return;
    }
    const qsizetype rename = Find(calls, {"rename", "renameat", "renameat2"}, isIni);
    QVERIFY2(rename >= 0, qPrintable("no rename onto the file:\n" + described));
    QVERIFY2(inFolder(calls[rename].from), qPrintable(calls[rename].from));
    // The new file is the one the new bytes went to, named or not yet (an unnamed file is
    // linked in under the name the rename takes).
    QString made;
    for (qsizetype i = 0; i < rename && made.isEmpty(); ++i) {
        if ((calls[i].name == "write" || calls[i].name == "pwrite64") &&
            calls[i].data.contains("/new.wav") && calls[i].path != ini)
            made = calls[i].path;
    }
    QVERIFY2(!made.isEmpty(), qPrintable("the new bytes went to no new file:\n" + described));
    qsizetype lastWrite = -1;
    for (qsizetype i = 0; i < rename; ++i) {
        if ((calls[i].name == "write" || calls[i].name == "pwrite64") && calls[i].path == made)
            lastWrite = i;
    }
    const qsizetype flush = Find(
        calls, flushes, [&](const QString& p) { return p == made; }, lastWrite + 1);
    QVERIFY2(flush > lastWrite && flush < rename,
             qPrintable("the new file is not flushed between its last write and the rename:\n" +
                        described));
    QVERIFY2(Find(calls, flushes, isFolder, rename + 1) > rename,
             qPrintable("the folder is not flushed after the rename:\n" + described));
}

void TestSaveDurability::failedFlushFailsSave_data() {
    flushOrder_data();
}

// A flush the disk refuses fails the save: a new file that may not be on the disk never takes
// the old one's place. (The file library flushes the new file once more itself, unchecked.)
void TestSaveDurability::failedFlushFailsSave() {
    QFETCH(bool, inPlace);
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty())
        QSKIP("no strace (scripts/install-deps.sh installs it)");
    if (inPlace && !IsRoot())
        QSKIP("needs root, to run the save as a user the folder refuses");
    const QString folder = dir_->filePath("app");
    QVERIFY(QDir().mkdir(folder));
    const QString ini = folder + "/Zephorin.Ini";
    testing::WriteFile(ini, kOld);
    if (inPlace)
        RefuseNewFiles(folder, ini);
    const QStringList inject{
        "-o", "/dev/null", "-e", "trace=fsync,fdatasync", "-e", "inject=fsync,fdatasync:error=EIO"};
    QCOMPARE(SaveUnderStrace(strace, inject, ini, inPlace), 1);
    if (!inPlace)
        QCOMPARE(testing::ReadFile(ini), kOld);
    QCOMPARE(testing::DirEntries(folder), QStringList{"Zephorin.Ini"});
}

// The old bytes put back after a write in place failed half way are flushed too: the file on
// the disk is the old one, not a mix of the two that a power cut could leave.
void TestSaveDurability::restoreIsFlushed() {
    const QString strace = QStandardPaths::findExecutable("strace");
    const QString prlimit = QStandardPaths::findExecutable("prlimit");
    if (strace.isEmpty() || prlimit.isEmpty())
        QSKIP("no strace or prlimit (scripts/install-deps.sh installs them)");
    if (!IsRoot())
        QSKIP("needs root, to run the save as a user the folder refuses");
    const QString folder = dir_->filePath("app");
    QVERIFY(QDir().mkdir(folder));
    const QString ini = folder + "/Zephorin.Ini";
    testing::WriteFile(ini, kOld);
    RefuseNewFiles(folder, ini);
    // As in failedWriteInPlaceRestores: the limit stops the new bytes, not the old ones.
    const QString value = "/" + QString(kOld.size() + 40, 'n') + ".wav";
    const QStringList trace{"-y", "-o", dir_->filePath("trace"), "-e",
                            "trace=pwrite64,write,ftruncate,fsync,fdatasync"};
    const QStringList limited{prlimit, QString("--fsize=%1").arg(kOld.size() + 20)};
    QCOMPARE(SaveUnderStrace(strace, trace, ini, true, limited, value), 1);
    QCOMPARE(testing::ReadFile(ini), kOld);
    const QList<Call> calls = ParseTrace(testing::ReadFile(dir_->filePath("trace")));
    const QString described = Describe(calls, folder);
    auto isIni = [&](const QString& p) { return p == ini; };
    qsizetype lastChange = -1;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (QStringList{"pwrite64", "write", "ftruncate"}.contains(calls[i].name) &&
            calls[i].path == ini)
            lastChange = i;
    }
    QVERIFY2(lastChange >= 0, qPrintable(described));
    QVERIFY2(Find(calls, {"fsync", "fdatasync"}, isIni, lastChange + 1) > lastChange,
             qPrintable("the old bytes put back are not flushed:\n" + described));
}

void TestSaveDurability::growthBound_data() {
    QTest::addColumn<qint64>("grownTo");
    QTest::addColumn<bool>("saves");
    QTest::newRow("a byte short of the bound") << sys::kProfileFileMax - 1 << true;
    QTest::newRow("exactly the bound") << sys::kProfileFileMax << true;
    QTest::newRow("a byte over the bound") << sys::kProfileFileMax + 1 << false;
}

// A save may grow the file up to the size the next start still reads, and not a byte more:
// over it, the save fails and the file stays as it was.
void TestSaveDurability::growthBound() {
    QFETCH(qint64, grownTo);
    QFETCH(bool, saves);
    const QString ini = dir_->filePath("Zephorin.Ini");
    // The value grows by 100 bytes; the comment fills the rest.
    const QByteArray head = "[ZEPHORIN]\r\nWPATH=\r\n;";
    const QByteArray old = head + QByteArray(grownTo - 100 - head.size() - 2, 'p') + "\r\n";
    testing::WriteFile(ini, old);
    const QByteArray value(100, 'w');
    QString why;
    QCOMPARE(sys::WritePrivateProfileString(ini, "ZEPHORIN", "WPATH", value, &why), saves);
    const QByteArray after = testing::ReadFile(ini);
    if (!saves) {
        QVERIFY2(why.contains(QString::number(sys::kProfileFileMax)), qPrintable(why));
        QCOMPARE(after, old);
        return;
    }
    QCOMPARE(qint64(after.size()), grownTo);
    QCOMPARE(sys::GetPrivateProfileString(ini, "ZEPHORIN", "WPATH", "none"), value);
}

// A write in place that fails half way (here the file-size limit stops it, as a full disk
// would) has written over some of the old bytes: it puts them back, and the file reads as it
// did before the save.
void TestSaveDurability::failedWriteInPlaceRestores() {
    // Past the old bytes, so that putting them back fits in the room, short of the new ones.
    const qint64 room = kOld.size() + 20;
    if (!IsRoot())
        QSKIP("needs root, to run the save as a user the folder refuses");
    const QString folder = dir_->filePath("app");
    QVERIFY(QDir().mkdir(folder));
    const QString ini = folder + "/Zephorin.Ini";
    testing::WriteFile(ini, kOld);
    RefuseNewFiles(folder, ini);
    // Longer than the old file, so that the write must reach past the room it is given.
    const QByteArray value = "/" + QByteArray(kOld.size() + 40, 'n') + ".wav";
    const QByteArray name = QFile::encodeName(ini);
    const int code = testing::RunForked(
        [&] { return SaveOnce(name.constData(), value.constData()); }, true, rlim_t(room));
    QCOMPARE(code, 1);  // the save reports the failure
    QCOMPARE(testing::ReadFile(ini), kOld);
    QCOMPARE(testing::DirEntries(folder), QStringList{"Zephorin.Ini"});
    // The same save with room enough goes through in place: the failure above was the limit's.
    QCOMPARE(
        testing::RunForked([&] { return SaveOnce(name.constData(), value.constData()); }, true), 0);
    QVERIFY(testing::ReadFile(ini).contains("WPATH=" + value + "\r\n"));
}

void TestSaveDurability::savedThroughLink_data() {
    QTest::addColumn<bool>("linkFolderOpen");  // the saver may add files beside the link
    QTest::addColumn<bool>("fileFolderOpen");  // and beside the file it names
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("link's folder closed") << false << true << false;
    QTest::newRow("file's folder closed") << true << false << true;
    QTest::newRow("both closed") << false << false << true;
}

// Zephorin.Ini a link to a file in another folder: the save goes to that file, beside it or in
// place as that file's folder allows; the link's folder has no say, and stays as it was.
void TestSaveDurability::savedThroughLink() {
    QFETCH(bool, linkFolderOpen);
    QFETCH(bool, fileFolderOpen);
    QFETCH(bool, inPlace);
    // As root the save runs as kNobody, who owns the files; else as the user, who owns them.
    const bool asNobody = ::geteuid() == 0;
    const QString exe = dir_->filePath("exe"), home = dir_->filePath("home");
    QVERIFY(QDir().mkdir(exe) && QDir().mkdir(home));
    const QString link = exe + "/Zephorin.Ini", file = home + "/settings.ini";
    testing::WriteFile(file, kOld);
    QVERIFY(QFile::link(file, link));
    for (const QString& path : {exe, home, file})
        QVERIFY(!asNobody || Chown(path, kNobody, kNoGroup));
    QVERIFY(Chmod(file, 0640));
    QVERIFY(Chmod(exe, linkFolderOpen ? 0755 : 0555));
    QVERIFY(Chmod(home, fileFolderOpen ? 0755 : 0555));
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &before), 0);

    const QByteArray name = QFile::encodeName(link);
    QCOMPARE(testing::RunForked([&] { return SaveOnce(name.constData(), "/n"); }, asNobody), 0);

    QCOMPARE(QFile::symLinkTarget(link), file);
    QVERIFY(testing::ReadFile(file).contains("\r\nWPATH=/n\r\n"));
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &after), 0);
    QCOMPARE(after.st_ino == before.st_ino, inPlace);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(testing::DirEntries(exe), QStringList{"Zephorin.Ini"});
    QCOMPARE(testing::DirEntries(home), QStringList{"settings.ini"});
    Chmod(exe, 0755);
    Chmod(home, 0755);
}

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--save") == 0) {
        ::signal(SIGXFSZ, SIG_IGN);  // under a file-size limit: EFBIG rather than death
        return SaveOnce(argv[2], argv[3]);
    }
    QCoreApplication app(argc, argv);
    TestSaveDurability test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_save_durability.moc"
