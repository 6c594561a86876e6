// A save killed at any moment: the settings file is always one that the run of five writes
// passes through, whole, with every line the program does not own as it was. Written in place
// (the folder takes no new files), a kill between the new bytes and the cut to their length
// leaves the new file followed by the old one's tail: that one mixed state is counted.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "SettingsFixtures.h"
#include "TestSupport.h"
#include "platform/widgets/Look.h"
#include "settings.h"

extern char** environ;

namespace {

using Values = testing::SettingsValues;

const char kChildFlag[] = "--save-loop";

// The five values of save number n; each key's text differs from the one before, and the path
// lengths grow, so a replaced line changes the file's size too.
Values ValuesOf(int n) {
    return {n % 4, 1 + n % 60, 1 + n % 1000, QString("/home/user/音/wake-%1.wav").arg(n),
            QString("/home/user/tune-%1.mid").arg(n)};
}

// A file edited by hand: other sections (one with an ALARM key of its own), comments, keys of
// its own in the section, a key in other letter case, no line end after the last line.
const char* const kKeyOrder[] = {"ALARM", "BEEPS", "TWAIT", "WPATH", "MPATH"};

QByteArray FileOf(const Values& newer, const Values& older, int written) {
    auto value = [&](int index) {
        const Values& v = index < written ? newer : older;
        switch (index) {
            case 0:
                return QByteArray::number(v.kind);
            case 1:
                return QByteArray::number(v.beeps);
            case 2:
                return QByteArray::number(v.wait);
            case 3:
                return v.wave.toUtf8();
            default:
                return v.midi.toUtf8();
        }
    };
    auto key = [&](int index) { return QByteArray(kKeyOrder[index]) + '=' + value(index); };
    return "; Zephorin settings, edited by hand\r\n"
           "[Display]\r\n"
           "Font=IPAGothic\r\n"
           "\r\n"
           "[ZEPHORIN]\r\n"
           "; 0 silent, 1 beep, 2 wave, 3 midi\r\n" +
           key(0) + "\r\nCOLOR=blue\r\n" + key(1) + "\r\n" + key(2) + "\r\n  ; wave first\r\n" +
           key(3) + "\r\n" + key(4) +
           "\r\nVolume = 80\r\n"
           "\r\n"
           "[Zephorin.Extra]\r\n"
           "ALARM=not ours\r\n"
           "LastLine=no line end";
}

// The first file: what save 0 would leave, but with the hand-written letter case of one key.
QByteArray FirstFile() {
    QByteArray first = FileOf(ValuesOf(0), ValuesOf(0), 0);
    return first.replace("\r\nBEEPS=", "\r\nBeeps=");
}

// The child: saves n, n+1, ... until it is killed. One byte on stdout says the loop started.
int SaveLoop(const QString& ini, int first) {
    IniFileName = ini;
    const char ready = 'R';
    if (::write(STDOUT_FILENO, &ready, 1) != 1)
        return 2;
    for (int n = first;; ++n) {
        testing::SetSettings(ValuesOf(n));
        if (!SaveSettings())
            return 3;
    }
}

// A running child, killed and reaped on scope exit; `asNobody` runs it as an unprivileged user
// when we are root.
class Child {
  public:
    Child(const QString& ini, int first, bool asNobody = false) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const QByteArray self = QCoreApplication::applicationFilePath().toLocal8Bit();
        const QByteArray path = ini.toLocal8Bit();
        const QByteArray from = QByteArray::number(first);
        const QByteArray uid = "--reuid=" + QByteArray::number(testing::kNobody);
        const QByteArray gid = "--regid=" + QByteArray::number(testing::kNoGroup);
        std::vector<char*> argv;
        if (asNobody && testing::IsRoot()) {
            for (const char* arg : {"setpriv", uid.constData(), gid.constData(), "--clear-groups"})
                argv.push_back(const_cast<char*>(arg));
        }
        for (const char* arg : {self.constData(), kChildFlag, path.constData(), from.constData()})
            argv.push_back(const_cast<char*>(arg));
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        ready_ = fds[0];
    }
    ~Child() {
        kill();
        if (ready_ >= 0)
            ::close(ready_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Blocks until the child is in its loop; false when it died first.
    bool waitReady() {
        char c = 0;
        return pid_ > 0 && ::read(ready_, &c, 1) == 1 && c == 'R';
    }
    // SIGKILL and reap; the exit status, or -1 when nothing ran.
    int kill() {
        if (pid_ <= 0)
            return -1;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

  private:
    pid_t pid_ = -1;
    int ready_ = -1;
};

// Which file of the run of saves `bytes` is: the save n it fully holds (from its MPATH line)
// and how many of the five writes of save n+1 it has, or nothing when no save passes through it.
struct State {
    int n;
    int written;
};

// The file after k of the five writes of save n+1 over save n.
QByteArray Between(int n, int k) {
    QByteArray expected = FileOf(ValuesOf(n + 1), ValuesOf(n), k);
    // Until the first save's second write, the hand-written key keeps its letter case.
    if (n == 0 && k < 2)
        expected.replace("\r\nBEEPS=", "\r\nBeeps=");
    return expected;
}

int SaveHeld(const QByteArray& bytes) {
    static const QRegularExpression midiKey("\r\nMPATH=/home/user/tune-(\\d+)\\.mid\r\n");
    const QRegularExpressionMatch match = midiKey.match(QString::fromUtf8(bytes));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

std::optional<State> StateOf(const QByteArray& bytes) {
    const int n = SaveHeld(bytes);
    if (n < 0)
        return std::nullopt;
    for (int k = 0; k < 5; ++k) {
        if (bytes == Between(n, k))
            return State{n, k};
    }
    return std::nullopt;
}

// A write in place cut short between its bytes and the cut: the file after write k+1 followed
// by what is left of the longer file after write k. The state the write was making.
std::optional<State> TornStateOf(const QByteArray& bytes) {
    const int held = SaveHeld(bytes);
    for (const int n : {held, held - 1}) {
        for (int k = 0; n >= 0 && k < 5; ++k) {
            const QByteArray before = Between(n, k);
            const QByteArray after = Between(n, k + 1);
            if (before.size() > after.size() && bytes == after + before.mid(after.size()))
                return k + 1 < 5 ? State{n, k + 1} : State{n + 1, 0};
        }
    }
    return std::nullopt;
}

QStringList Leftovers(const QString& dir) {
    QStringList entries = QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    entries.removeAll("Zephorin.Ini");
    return entries;
}

}  // namespace

class TestReliabilityCrash : public QObject {
    Q_OBJECT

  private slots:
    void init() { testing::ResetProgramState(); }
    void cleanup() { testing::ResetProgramState(); }
    void fileStatesAreTheOnesTheSavePassesThrough();
    void killedSaves_data();
    void killedSaves();
};

// The check below depends on this: the file after k of the five writes of save n+1 over save
// n is FileOf(n+1, n, k). Seen here once without any kill.
void TestReliabilityCrash::fileStatesAreTheOnesTheSavePassesThrough() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    IniFileName = dir.filePath("Zephorin.Ini");
    testing::WriteFile(IniFileName, FirstFile());
    testing::SetSettings(ValuesOf(1));
    QVERIFY(SaveSettings());
    QCOMPARE(testing::ReadFile(IniFileName), FileOf(ValuesOf(1), ValuesOf(0), 5));
    QCOMPARE(FileOf(ValuesOf(1), ValuesOf(0), 5), FileOf(ValuesOf(1), ValuesOf(1), 0));
    QVERIFY(FileOf(ValuesOf(1), ValuesOf(0), 2) != FileOf(ValuesOf(1), ValuesOf(0), 3));
}

void TestReliabilityCrash::killedSaves_data() {
    QTest::addColumn<QString>("where");  // empty: a temporary folder on the usual disk
    QTest::addColumn<int>("kills");
    QTest::addColumn<bool>("inPlace");  // in a folder that takes no new files
    QTest::newRow("disk") << QString() << 500 << false;
    QTest::newRow("memory file system") << QString("/dev/shm") << 300 << false;
    QTest::newRow("read-only folder on disk, written in place") << QString() << 500 << true;
}

void TestReliabilityCrash::killedSaves() {
    QFETCH(QString, where);
    QFETCH(int, kills);
    QFETCH(bool, inPlace);
    if (!where.isEmpty() && !QFileInfo(where).isWritable())
        QSKIP(qPrintable(where + " is not writable here"));
    // Root may make files in any folder: the saving child runs as nobody then.
    if (inPlace && testing::IsRoot() && QStandardPaths::findExecutable("setpriv").isEmpty())
        QSKIP("no setpriv to save as an unprivileged user");
    QTemporaryDir dir(where.isEmpty() ? QDir::tempPath() + "/crash-XXXXXX"
                                      : where + "/crash-XXXXXX");
    QVERIFY(dir.isValid());
    const QString place = inPlace ? dir.filePath("read-only") : dir.path();
    const QString ini = place + "/Zephorin.Ini";
    const QByteArray placeName = QFile::encodeName(place);
    if (inPlace)
        QVERIFY(QDir().mkdir(place));
    testing::WriteFile(ini, FirstFile());
    if (inPlace) {
        if (testing::IsRoot())
            QVERIFY(::chown(QFile::encodeName(ini).constData(), testing::kNobody,
                            testing::kNoGroup) == 0);
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(placeName.constData(), 0555) == 0);
    }
    // Writable again before the folder is removed.
    const auto reopen = qScopeGuard([&] { ::chmod(placeName.constData(), 0755); });
    IniFileName = ini;
    struct stat first {};
    QVERIFY(::stat(QFile::encodeName(ini).constData(), &first) == 0);

    // How long one save takes here: the kills spread over the first eight saves of each child
    // (the first ones run slower, on cold code and caches).
    QElapsedTimer clock;
    clock.start();
    {
        QTemporaryDir probe(dir.path() + "/probe-XXXXXX");
        IniFileName = probe.filePath("Zephorin.Ini");
        testing::WriteFile(IniFileName, FirstFile());
        for (int i = 0; i < 20; ++i) {
            testing::SetSettings(ValuesOf(i));
            QVERIFY(SaveSettings());
        }
    }
    const qint64 saveMicros = qMax<qint64>(20, clock.nsecsElapsed() / 1000 / 20);
    IniFileName = ini;

    QRandomGenerator random(20240607);
    int last = 0;  // the save the file fully holds
    int between[6] = {};
    int torn = 0;
    QStringList leftovers;
    for (int round = 0; round < kills; ++round) {
        {
            Child child(ini, last + 1, inPlace);
            QVERIFY2(child.waitReady(), "the saving child did not start");
            ::usleep(useconds_t(random.bounded(int(8 * saveMicros))));
            const int status = child.kill();
            QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
                     qPrintable(QString("child ended by itself, status %1").arg(status)));
        }
        const QByteArray now = testing::ReadFile(ini);
        QVERIFY2(!now.isEmpty(), qPrintable(QString("empty file after kill %1").arg(round)));
        std::optional<State> state = StateOf(now);
        if (!state && inPlace) {
            // Put back whole, so that the next child goes on from a state of the run.
            state = TornStateOf(now);
            if (state) {
                ++torn;
                testing::WriteFile(ini, Between(state->n, state->written));
            }
        }
        QVERIFY2(state, qPrintable("a file no save passes through:\n" + now));
        QVERIFY2(state->n >= last, "the file went back to an older save");
        const int written = state->written;
        const int n = state->n;
        ++between[written];
        last = n;
        for (const QString& name : Leftovers(place)) {
            if (!leftovers.contains(name))
                leftovers.append(name);
        }
    }
    // Mid-save files are real: keys written before the kill stay, as after a failed write.
    qInfo(
        "%d kills; save %d reached; a save takes %lld us; files after 0..4 of the five writes: "
        "%d %d %d %d %d; cut short in place: %d; files left beside it: %lld (such as %s)",
        kills, last, saveMicros, between[0], between[1], between[2], between[3], between[4], torn,
        qsizetype(leftovers.size()), qPrintable(leftovers.value(0, "none")));
    QVERIFY2(between[0] < kills, "no kill landed after a completed write");
    if (inPlace) {
        // The very file, written over each time: nothing beside it ever.
        struct stat end {};
        QVERIFY(::stat(QFile::encodeName(ini).constData(), &end) == 0);
        QCOMPARE(end.st_ino, first.st_ino);
        QCOMPARE(leftovers, QStringList());
    }
    for (const QString& name : leftovers) {
        // What a kill leaves is QSaveFile's own temporary file, a whole copy of one state.
        QVERIFY2(name.startsWith("Zephorin.Ini."), qPrintable(name));
        QVERIFY2(StateOf(testing::ReadFile(dir.filePath(name))), qPrintable(name));
    }
}

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0)
        return SaveLoop(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    QApplication app(argc, argv);
    vcl::InitializeLook(app);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestReliabilityCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_reliability_crash.moc"
