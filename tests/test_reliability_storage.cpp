// Saves onto storage that refuses them: a full file system, one out of file slots, a folder that
// cannot take files, read-only mounts. The save reports failure, the window says so, and the old
// file stays byte for byte.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "Main.h"
#include "SettingsFixtures.h"
#include "TestSupport.h"
#include "settings.h"

namespace {

using Values = testing::SettingsValues;

const QString kSaveFailed = "Zephorin.Iniファイルに設定値を記録できませんでした";

// A hand-edited file with other sections and comments, as a user's would be.
const QByteArray kOldFile =
    "; mine\r\n[Display]\r\nFont=IPAGothic\r\n\r\n[ZEPHORIN]\r\nALARM=1\r\nBEEPS=12\r\n"
    "COLOR=blue\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n\r\n[Later]\r\nX=1";

// A mount undone on scope exit. The process has a mount namespace of its own when it may, so
// nothing outlives a crashed test either.
class Mount {
  public:
    Mount(const QString& source, const QString& target, const char* type, unsigned long flags,
          const QByteArray& options)
        : target_(QFile::encodeName(target)) {
        const QByteArray from = QFile::encodeName(source);
        ok_ = ::mount(from.constData(), target_.constData(), type, flags,
                      options.isEmpty() ? nullptr : options.constData()) == 0;
        error_ = ok_ ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    }
    ~Mount() {
        if (ok_)
            ::umount2(target_.constData(), MNT_DETACH);
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    bool ok() const { return ok_; }
    const QString& error() const { return error_; }
    // Flags changed in place (MS_REMOUNT and friends); false when the kernel refuses.
    bool remount(unsigned long flags) {
        ok_ = ok_ && ::mount(nullptr, target_.constData(), nullptr, flags, nullptr) == 0;
        if (!ok_)
            error_ = QString::fromLocal8Bit(std::strerror(errno));
        return ok_;
    }

  private:
    QByteArray target_;
    bool ok_ = false;
    QString error_;
};

// Fills the file system holding `dir` until it takes no more bytes, or no more files.
bool FillBytes(const QString& dir) {
    QFile filler(dir + "/filler");
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    // Partial pages: one byte at a time until that fails too.
    filler.unsetError();
    while (filler.write("x", 1) == 1 && filler.flush()) {
    }
    return true;
}

bool FillFileSlots(const QString& dir) {
    for (int i = 0; i < 100000; ++i) {
        const QByteArray name = QFile::encodeName(QString("%1/slot%2").arg(dir).arg(i));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            return errno == ENOSPC;
        ::close(fd);
    }
    return false;
}

const Values kEdited{3, 30, 7, "/snd/wake.wav", "/snd/tune.mid"};

}  // namespace

class TestReliabilityStorage : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void refusingStorage_data();
    void refusingStorage();

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString privateMounts_;  // why the mounts are shared with the machine, when they are
};

void TestReliabilityStorage::initTestCase() {
    if (::unshare(CLONE_NEWNS) != 0)
        privateMounts_ = QString("unshare: %1").arg(std::strerror(errno));
    else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        privateMounts_ = QString("private /: %1").arg(std::strerror(errno));
    if (!privateMounts_.isEmpty())
        qInfo("mounts are not private (%s); each is undone at the end of its row",
              qPrintable(privateMounts_));
}

void TestReliabilityStorage::init() {
    testing::ResetProgramState();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestReliabilityStorage::cleanup() {
    dir_.reset();
    testing::ResetProgramState();
}

void TestReliabilityStorage::refusingStorage_data() {
    QTest::addColumn<QString>("storage");
    QTest::addColumn<bool>("oldFile");  // false: the place cannot even hold the first file
    QTest::addColumn<bool>("throughWindow");
    for (const bool window : {false, true}) {
        const char* how = window ? ", 設定を保存" : ", SaveSettings";
        QTest::addRow("full file system%s", how) << "full" << true << window;
        QTest::addRow("no file slots left%s", how) << "inodes" << true << window;
        QTest::addRow("read-only bind mount%s", how) << "ro-bind" << true << window;
        QTest::addRow("read-only tmpfs%s", how) << "ro-tmpfs" << true << window;
        QTest::addRow("empty read-only tmpfs%s", how) << "ro-tmpfs" << false << window;
        QTest::addRow("sysfs folder%s", how) << "sysfs" << false << window;
    }
}

void TestReliabilityStorage::refusingStorage() {
    QFETCH(QString, storage);
    QFETCH(bool, oldFile);
    QFETCH(bool, throughWindow);
    const QString place = dir_->filePath("place");
    QVERIFY(QDir().mkdir(place));

    std::unique_ptr<Mount> mount;
    QString exeDir = place;
    auto mounted = [&](const QString& source, const char* type, unsigned long flags,
                       const QByteArray& options) {
        mount = std::make_unique<Mount>(source, place, type, flags, options);
        return mount->ok();
    };
    auto writeOld = [&] {
        if (oldFile)
            testing::WriteSettingsBeside(place, kOldFile);
    };
    if (storage == "full") {
        if (!mounted("zephorin-full", "tmpfs", 0, "size=64k"))
            QSKIP(qPrintable("cannot mount a tmpfs here: " + mount->error()));
        writeOld();
        QVERIFY(FillBytes(place));
    } else if (storage == "inodes") {
        if (!mounted("zephorin-inodes", "tmpfs", 0, "size=1m,nr_inodes=8"))
            QSKIP(qPrintable("cannot mount a tmpfs here: " + mount->error()));
        writeOld();
        QVERIFY(FillFileSlots(place));
    } else if (storage == "ro-bind") {
        writeOld();
        if (!mounted(place, nullptr, MS_BIND, {}))
            QSKIP(qPrintable("cannot bind-mount here: " + mount->error()));
        QVERIFY2(mount->remount(MS_REMOUNT | MS_BIND | MS_RDONLY), qPrintable(mount->error()));
    } else if (storage == "ro-tmpfs") {
        if (!mounted("zephorin-ro", "tmpfs", 0, "size=1m"))
            QSKIP(qPrintable("cannot mount a tmpfs here: " + mount->error()));
        writeOld();
        QVERIFY2(mount->remount(MS_REMOUNT | MS_RDONLY), qPrintable(mount->error()));
    } else if (storage == "sysfs") {
        exeDir = "/sys/kernel";
        if (!QFileInfo(exeDir).isDir())
            QSKIP("no sysfs mounted at /sys");
    }
    const QString ini = testing::SettingsBeside(exeDir);
    const QByteArray before = oldFile ? testing::ReadFile(ini) : QByteArray();
    QCOMPARE(before, oldFile ? kOldFile : QByteArray());
    QCOMPARE(QFileInfo::exists(ini), oldFile);
    const QStringList entries = testing::DirEntries(exeDir);

    if (throughWindow) {
        testing::Program program(exeDir);
        TMainForm* form = program.form();
        program.show();
        program.modals().asked.clear();  // the first-run message, when there is no file
        testing::ClickControl(form, "SetUpSpeedButton");
        QVERIFY(!form->InitPanel->isVisible());
        testing::SetSettings(kEdited);
        testing::ClickControl(form, "RegSpeedButton");
        QCOMPARE(program.modals().asked.size(), 1);
        QCOMPARE(program.modals().asked[0].kind, vcl::ModalRequest::Message);
        QCOMPARE(program.modals().asked[0].text, kSaveFailed);
        QVERIFY(form->InitPanel->isVisible());  // the area closes all the same
        QCOMPARE(int(SoundKind), kEdited.kind);
        QCOMPARE(MidiPath, kEdited.midi);
    } else {
        IniFileName = ini;
        testing::SetSettings(kEdited);
        QVERIFY(!SaveSettings());
        QCOMPARE(int(BeepCount), kEdited.beeps);
        QCOMPARE(WavePath, kEdited.wave);
    }
    QCOMPARE(QFileInfo::exists(ini), oldFile);
    if (oldFile)
        QCOMPARE(testing::ReadFile(ini), before);
    QCOMPARE(testing::DirEntries(exeDir), entries);  // no temporary file left either
    if (throughWindow || storage == "sysfs")
        return;

    // The storage, given room or write access back, takes the very same save: the refusal
    // came from it.
    if (storage == "full") {
        QVERIFY(QFile::remove(place + "/filler"));
    } else if (storage == "inodes") {
        for (const QString& name : testing::DirEntries(place)) {
            if (name.startsWith("slot"))
                QVERIFY(QFile::remove(place + "/" + name));
        }
    } else {
        const unsigned long bind = storage == "ro-bind" ? MS_BIND : 0;
        QVERIFY2(mount->remount(MS_REMOUNT | bind), qPrintable(mount->error()));
    }
    QVERIFY(SaveSettings());
    QVERIFY(SettingsUnchanged());
    if (oldFile)
        QVERIFY(testing::ReadFile(ini).contains("\r\n[Later]\r\nX=1"));
}

ZEPHORIN_TEST_MAIN(TestReliabilityStorage)
#include "test_reliability_storage.moc"
