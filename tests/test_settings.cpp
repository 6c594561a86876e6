// The settings file on disk: loading, saving, comparing, and every way a save can fail.
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "SettingsFixtures.h"
#include "TestSupport.h"
#include "settings.h"

namespace {

using Values = testing::SettingsValues;

// Memory that no file in these tests holds, so a value left over from it shows.
const Values kJunk{2, 44, 9, "/pre/set.wav", "/pre/set.mid"};

// A macro instead of a function, so a mismatch is reported at the calling line and the return
// hidden in QCOMPARE leaves the test itself. The casts to int make both sides the same type, which
// QCOMPARE requires. A braced value with commas has to be passed in its own parentheses.
#define QCOMPARE_MEMORY(v)                    \
    do {                                      \
        QCOMPARE(int(SoundKind), (v).kind);   \
        QCOMPARE(int(BeepCount), (v).beeps);  \
        QCOMPARE(int(WaitMinutes), (v).wait); \
        QCOMPARE(WavePath, (v).wave);         \
        QCOMPARE(MidiPath, (v).midi);         \
    } while (false)

// Writes beyond `bytes` fail with EFBIG instead of killing the process; undone on scope exit.
class FileSizeLimit {
  public:
    // The default action of SIGXFSZ ends the process, so the signal is ignored before the limit is
    // lowered; write then returns EFBIG and the save can report it.
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &previous_) != 0)
            return;
        // Only the soft limit is lowered. The hard one stays as it was, so the destructor can
        // raise the soft limit again without root's rights.
        rlimit limited = previous_;
        limited.rlim_cur = bytes;
        // Stays false when either call failed, which keeps the destructor from setting a limit
        // that was never read. Tests check it through active(), since without the limit the save
        // would succeed for the wrong reason.
        active_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    // The limit goes back before the signal handler does; in the other order a write in between
    // could still hit the limit and end the process.
    ~FileSizeLimit() {
        if (active_)
            ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // The object stands for one change to process-wide state. A copy would undo that change a
    // second time, perhaps while another limit is in force.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return active_; }

  private:
    rlimit previous_{};
    void (*previousHandler_)(int) = SIG_DFL;
    bool active_ = false;
};

// The expected text is asked of the C library at run time, so the log checks hold whatever
// language its messages are in.
QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Where a child's log lines go: a pipe the parent reads once the child is done.
int logPipe = -1;
// Qt takes a plain function pointer as message handler, which can carry no captured state; that is
// why the descriptor sits in a global.
void LogToPipe(QtMsgType, const QMessageLogContext&, const QString& message) {
    // The newline parts one message from the next. Writing straight to the descriptor leaves
    // nothing in a stdio buffer that a child could lose on its way out.
    const QByteArray line = message.toUtf8() + '\n';
    (void)!::write(logPipe, line.constData(), size_t(line.size()));
}

}  // namespace

// Lets a whole set of settings travel through a test table as one QVariant column. It specialises
// a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Values)

class TestSettings : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls init and cleanup around each row of a table, not just around each function, so
    // no row sees another row's file or globals.
    void init();
    void cleanup();

    // Qt Test pairs these by name: the slot ending in _data fills the table, then the slot without
    // the suffix runs once per row. Renaming one of a pair means renaming the other.
    void iniFileName_data();
    void iniFileName();
    void load_data();
    void load();
    void unchanged_data();
    void unchanged();
    void saveNewFile_data();
    void saveNewFile();
    void saveKeepsOtherBytes_data();
    void saveKeepsOtherBytes();
    void snoozeByHandSurvives_data();
    void snoozeByHandSurvives();
    void saveThroughLink();
    void lineBreakInPath_data();
    void lineBreakInPath();
    void diskLimitAfterTwoKeys_data();
    void diskLimitAfterTwoKeys();
    void noPlaceForTheFile_data();
    void noPlaceForTheFile();
    void failedSaveLogsWhy_data();
    void failedSaveLogsWhy();
    void unreadableFileKept_data();
    void unreadableFileKept();
    void unwritableFolderSaysWhere();

  private:
    // Valid only between init and cleanup, while dir_ holds a folder.
    QString ini() const { return dir_->filePath("Zephorin.Ini"); }
    // Owns the folder; resetting it deletes the folder with everything in it.
    std::unique_ptr<QTemporaryDir> dir_;
};

// The code under test works on globals, so they are reset first and IniFileName is then pointed
// into a fresh folder. Without that last step a save would go wherever the reset left the name.
void TestSettings::init() {
    testing::ResetProgramState();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    IniFileName = ini();
}

// The folder goes first, then the globals, so no later test starts with IniFileName pointing into
// a deleted folder.
void TestSettings::cleanup() {
    dir_.reset();
    testing::ResetProgramState();
}

void TestSettings::iniFileName_data() {
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("expected");
    QTest::newRow("usual") << QString("/opt/zephorin/zephorin")
                           << QString("/opt/zephorin/Zephorin.Ini");
    // The folder part here is just the slash; the result must have one slash, neither none nor
    // two.
    QTest::newRow("root folder") << QString("/zephorin") << QString("/Zephorin.Ini");
    QTest::newRow("backslash is a name byte")
        << QString("/opt/a\\b/zephorin") << QString("/opt/a\\b/Zephorin.Ini");
    QTest::newRow("colon is a name byte")
        << QString("/opt/c:d/zephorin") << QString("/opt/c:d/Zephorin.Ini");
    QTest::newRow("Japanese folder")
        << QString("/home/利用者/時計/zephorin") << QString("/home/利用者/時計/Zephorin.Ini");
    // 301 characters in all. The name is only computed and compared as text, so it does not matter
    // that a file system may refuse a folder name this long.
    const QString deep = "/" + QString(300, 'd');
    QTest::newRow("long folder: never cut into another file")
        << deep + "/zephorin" << deep + "/Zephorin.Ini";
}

// Pure text in and out: none of these folders has to exist.
void TestSettings::iniFileName() {
    QFETCH(QString, exe);
    QFETCH(QString, expected);
    QCOMPARE(IniFileNameFor(exe), expected);
}

void TestSettings::load_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Values>("loaded");
    // What SettingsUnchanged must say straight after the load. It is false where the number in the
    // file did not fit the 16 bits that memory keeps.
    QTest::addColumn<bool>("unchanged");

    // The start values, which a load also gives for a key that is missing or whose text is not a
    // number: sound 0, 5 beeps, 3 minutes, no paths.
    const Values none{0, 5, 3, "", ""};
    auto alarm = [](const char* text) {
        return "[ZEPHORIN]\r\nALARM=" + QByteArray(text) + "\r\n";
    };
    // For rows in which both paths stay empty.
    auto with = [](int kind, int beeps, int wait) { return Values{kind, beeps, wait, "", ""}; };

    QTest::newRow("header only and BEEPS=12")
        << testing::IniFixture("header_only.ini") << with(0, 12, 3) << true;
    QTest::newRow("empty section") << QByteArray("[ZEPHORIN]\r\n") << none << true;
    QTest::newRow("empty file") << QByteArray() << none << true;
    QTest::newRow("bom") << testing::IniFixture("bom.ini") << with(2, 9, 3) << true;
    QTest::newRow("mixed line ends")
        << testing::IniFixture("crlf_mixed.ini") << with(1, 7, 4) << true;
    QTest::newRow("no final newline")
        << testing::IniFixture("no_final_newline.ini") << with(0, 12, 3) << true;
    QTest::newRow("other sections") << testing::IniFixture("other_sections.ini")
                                    << Values{1, 5, 3, "/old/wake.wav", ""} << true;
    // Keys in a later section of the same name are not merged in, not even to fill gaps.
    QTest::newRow("duplicate sections: first only")
        << testing::IniFixture("duplicate_sections.ini") << with(1, 5, 3) << true;
    QTest::newRow("quotes") << testing::IniFixture("quoted.ini")
                            << Values{2, 5, 3, "/music/wake up.wav", "/music/night.mid"} << true;
    QTest::newRow("blanks, case, comments")
        << testing::IniFixture("blanks.ini") << Values{3, 8, 3, "/a b/c.wav", ""} << true;
    QTest::newRow("keys outside the section")
        << testing::IniFixture("keys_outside.ini") << with(0, 6, 3) << true;

    QTest::newRow("ALARM=0x3") << alarm("0x3") << with(3, 5, 3) << true;
    QTest::newRow("ALARM=0X3") << alarm("0X3") << with(3, 5, 3) << true;
    QTest::newRow("ALARM=$3") << alarm("$3") << with(3, 5, 3) << true;
    // Negative numbers are kept as they are, not clamped to the range of known sounds.
    QTest::newRow("ALARM=-2") << alarm("-2") << with(-2, 5, 3) << true;
    // A number with a tail is refused as a whole: the result is the start value 0, not the 3 in
    // front.
    QTest::newRow("ALARM=3a") << alarm("3a") << none << true;
    QTest::newRow("ALARM=three") << alarm("three") << none << true;
    QTest::newRow("ALARM=+") << alarm("+") << none << true;
    QTest::newRow("ALARM= (empty)") << alarm("") << none << true;
    // Hex digits may fill all 32 bits and are then read as a signed number, so this is -1. Its low
    // 16 bits are also -1, so memory and file agree.
    QTest::newRow("ALARM=$FFFFFFFF") << alarm("$FFFFFFFF") << with(-1, 5, 3) << true;
    // One bit more than 32, so the text counts as no number and the start value stays; nothing is
    // wrapped.
    QTest::newRow("ALARM=$100000000") << alarm("$100000000") << none << true;
    // One above the largest signed 32-bit number. A decimal that large is refused, although the
    // same bits written in hex would be accepted.
    QTest::newRow("BEEPS=2147483648")
        << QByteArray("[ZEPHORIN]\r\nBEEPS=2147483648\r\n") << none << true;
    // 2147483647 is 0x7FFFFFFF; its low 16 bits are 0xFFFF, which is -1 as a signed number. The
    // file's full number differs from that, so the settings count as changed.
    QTest::newRow("BEEPS=2147483647: low 16 bits")
        << QByteArray("[ZEPHORIN]\r\nBEEPS=2147483647\r\n") << with(0, -1, 3) << false;
    // Low 16 bits held; the 32-bit number in the file no longer equals memory.
    QTest::newRow("ALARM=65538 -> 2") << alarm("65538") << with(2, 5, 3) << false;
    // 40000 is above 32767, so as a signed 16-bit number it becomes 40000 - 65536 = -25536.
    QTest::newRow("ALARM=40000 -> negative")
        << alarm("40000") << with(40000 - 65536, 5, 3) << false;
    // The wrap also works downwards: -32769 + 65536 = 32767.
    QTest::newRow("ALARM=-32769 -> 32767") << alarm("-32769") << with(32767, 5, 3) << false;
    // 0x80000000 has only zeros in its low half, so memory gets 0. That looks like the start
    // values, yet the comparison is false, because it uses the 32-bit number in the file.
    QTest::newRow("ALARM=-2147483648 -> 0") << alarm("-2147483648") << none << false;
    // This row and the next are the two ends of the 16-bit range, where nothing is lost and the
    // comparison still holds.
    QTest::newRow("ALARM=32767 fits") << alarm("32767") << with(32767, 5, 3) << true;
    QTest::newRow("ALARM=-32768 fits") << alarm("-32768") << with(-32768, 5, 3) << true;
    // 65546 - 65536 = 10. The same cut as for the other numbers, but the comparison skips the
    // snooze time, so the result stays true.
    QTest::newRow("TWAIT=65546 -> 10, never compared")
        << QByteArray("[ZEPHORIN]\r\nTWAIT=65546\r\n") << with(0, 5, 10) << true;

    QTest::newRow("WPATH= is empty")
        << QByteArray("[ZEPHORIN]\r\nWPATH=\r\nMPATH=\r\n") << none << true;
    QTest::newRow("UTF-8 paths") << QByteArray("[ZEPHORIN]\nWPATH=/音/朝.wav\nMPATH=/夜.mid\n")
                                 << Values{0, 5, 3, "/音/朝.wav", "/夜.mid"} << true;
    QTest::newRow("300-byte path read whole")
        << "[ZEPHORIN]\r\nWPATH=/" + QByteArray(299, 'w') + "\r\n"
        << Values{0, 5, 3, "/" + QString(299, 'w'), ""} << true;
    // The longest path that is held in full: the slash and 4094 letters make 4095 bytes.
    QTest::newRow("4095-byte path read whole")
        << "[ZEPHORIN]\r\nWPATH=/" + QByteArray(4094, 'w') + "\r\n"
        << Values{0, 5, 3, "/" + QString(4094, 'w'), ""} << true;
    // The last 905 bytes are dropped. The settings still count as unchanged, so the comparison
    // must cut the file's path in the same way as the load does.
    QTest::newRow("5000-byte path reads as 4095")
        << "[ZEPHORIN]\r\nWPATH=/" + QByteArray(4999, 'w') + "\r\n"
        << Values{0, 5, 3, "/" + QString(4094, 'w'), ""} << true;
    // "あ" is three bytes; the cut falls inside the one at bytes 4094..4096.
    QTest::newRow("cut leaves no broken character")
        << "[ZEPHORIN]\r\nMPATH=/" + QByteArray(4093, 'm') + "あいう\r\n"
        << Values{0, 5, 3, "", "/" + QString(4093, 'm')} << true;
}

// Memory starts out as junk, so a value that the load fails to set shows up as the junk and cannot
// pass for a start value.
void TestSettings::load() {
    QFETCH(QByteArray, file);
    QFETCH(Values, loaded);
    QFETCH(bool, unchanged);
    testing::WriteFile(ini(), file);
    testing::SetSettings(kJunk);
    LoadSettings();
    QCOMPARE_MEMORY(loaded);
    QCOMPARE(SettingsUnchanged(), unchanged);
    QCOMPARE(testing::ReadFile(ini()), file);  // only read
}

// The comparison is run without a load before it, so memory and file can differ in one chosen
// value at a time.
void TestSettings::unchanged_data() {
    QTest::addColumn<QByteArray>("file");  // empty: no file
    QTest::addColumn<Values>("memory");
    QTest::addColumn<bool>("expected");

    const QByteArray saved =
        "[ZEPHORIN]\r\nALARM=2\r\nBEEPS=10\r\nTWAIT=3\r\nWPATH=/Sound/Wake.wav\r\nMPATH=/m.mid\r\n";
    // With no file, memory is compared with the start values; a program that was never configured
    // therefore has nothing to save.
    QTest::newRow("no file, start values") << QByteArray() << Values{0, 5, 3, "", ""} << true;
    QTest::newRow("no file, sound BEEP") << QByteArray() << Values{1, 5, 3, "", ""} << false;
    QTest::newRow("no file, 6 beeps") << QByteArray() << Values{0, 6, 3, "", ""} << false;
    QTest::newRow("no file, wave path") << QByteArray() << Values{0, 5, 3, "/w.wav", ""} << false;
    QTest::newRow("no file, midi path") << QByteArray() << Values{0, 5, 3, "", "/m.mid"} << false;
    QTest::newRow("no file, snooze ignored") << QByteArray() << Values{0, 5, 9, "", ""} << true;
    QTest::newRow("same") << saved << Values{2, 10, 3, "/Sound/Wake.wav", "/m.mid"} << true;
    QTest::newRow("snooze differs: not compared")
        << saved << Values{2, 10, 30, "/Sound/Wake.wav", "/m.mid"} << true;
    QTest::newRow("sound differs")
        << saved << Values{3, 10, 3, "/Sound/Wake.wav", "/m.mid"} << false;
    QTest::newRow("beeps differ") << saved << Values{2, 11, 3, "/Sound/Wake.wav", "/m.mid"}
                                  << false;
    // Paths are compared byte for byte, since names differing only in letter case are different
    // files here.
    QTest::newRow("wave path in other letter case")
        << saved << Values{2, 10, 3, "/sound/wake.wav", "/m.mid"} << false;
    QTest::newRow("wave path longer")
        << saved << Values{2, 10, 3, "/Sound/Wake.wav2", "/m.mid"} << false;
    QTest::newRow("midi path differs")
        << saved << Values{2, 10, 3, "/Sound/Wake.wav", "/M.mid"} << false;
    QTest::newRow("midi path empty in memory")
        << saved << Values{2, 10, 3, "/Sound/Wake.wav", ""} << false;
}

// An empty array in the table means that no file is written at all; an existing file of zero bytes
// is a row of load instead.
void TestSettings::unchanged() {
    QFETCH(QByteArray, file);
    QFETCH(Values, memory);
    QFETCH(bool, expected);
    if (!file.isEmpty())
        testing::WriteFile(ini(), file);
    testing::SetSettings(memory);
    QCOMPARE(SettingsUnchanged(), expected);
    // The comparison must read the file without putting its values into the globals, or asking
    // would discard the user's unsaved changes.
    QCOMPARE_MEMORY(memory);
    if (file.isEmpty())
        QVERIFY(!QFileInfo::exists(ini()));
    else
        QCOMPARE(testing::ReadFile(ini()), file);
    // Asking must neither create the settings file nor leave a helper file behind.
    QCOMPARE(testing::DirEntries(dir_->path()),
             file.isEmpty() ? QStringList{} : QStringList{"Zephorin.Ini"});
}

void TestSettings::saveNewFile_data() {
    QTest::addColumn<Values>("memory");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("start values") << Values{0, 5, 3, "", ""}
                                  << QByteArray(
                                         "[ZEPHORIN]\r\nALARM=0\r\nBEEPS=5\r\nTWAIT=3\r\nWPATH=\r\n"
                                         "MPATH=\r\n");
    QTest::newRow("wave, 10 beeps") << Values{2, 10, 3, "/sound/WAKE.WAV", ""}
                                    << QByteArray(
                                           "[ZEPHORIN]\r\nALARM=2\r\nBEEPS=10\r\nTWAIT=3\r\n"
                                           "WPATH=/sound/WAKE.WAV\r\nMPATH=\r\n");
    // The saver writes numbers as they stand, without a range check. -32768 is the lowest value
    // that memory can hold, so it also checks the sign and all five digits.
    QTest::newRow("negatives, UTF-8 path")
        << Values{-2, 60, -32768, "", "/音楽/夜.mid"}
        << QByteArray(
               "[ZEPHORIN]\r\nALARM=-2\r\nBEEPS=60\r\n"
               "TWAIT=-32768\r\nWPATH=\r\nMPATH=/音楽/夜.mid\r\n");
    // Blanks at the end of a plain value would be lost on reading; the quotes keep them, and the
    // round trip in the test shows that they come back.
    QTest::newRow("path with trailing blank kept in quotes")
        << Values{2, 5, 3, "/s/wake.wav ", ""}
        << QByteArray(
               "[ZEPHORIN]\r\nALARM=2\r\nBEEPS=5\r\nTWAIT=3\r\nWPATH=\"/s/wake.wav \"\r\n"
               "MPATH=\r\n");
}

void TestSettings::saveNewFile() {
    QFETCH(Values, memory);
    QFETCH(QByteArray, expected);
    testing::SetSettings(memory);
    QVERIFY(SaveSettings());
    QCOMPARE(testing::ReadFile(ini()), expected);
    // Only the settings file may remain, so a temporary file used on the way would be noticed
    // here.
    QCOMPARE(testing::DirEntries(dir_->path()), QStringList{"Zephorin.Ini"});
    QVERIFY(SettingsUnchanged());
    // Junk goes in before the load, so the values compared next must have come from the file and
    // not from the memory that was saved.
    testing::SetSettings(kJunk);
    LoadSettings();
    QCOMPARE_MEMORY(memory);
}

void TestSettings::saveKeepsOtherBytes_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<Values>("memory");  // set after loading the fixture
    QTest::addColumn<QString>("expected");
    // A key that is already there is rewritten where it stands; missing keys are added at the end
    // of their section.
    QTest::newRow("header only: BEEPS in place, four appended")
        << "header_only.ini" << Values{0, 12, 3, "", ""} << "header_only.saved.ini";
    QTest::newRow("other sections and comments kept")
        << "other_sections.ini" << Values{2, 10, 3, "/sound/wake.wav", ""}
        << "other_sections.saved.ini";
    QTest::newRow("bom kept") << "bom.ini" << Values{2, 9, 3, "", ""} << "bom.saved.ini";
    QTest::newRow("mixed line ends kept, LF added")
        << "crlf_mixed.ini" << Values{1, 7, 4, "", ""} << "crlf_mixed.saved.ini";
    QTest::newRow("duplicate: first section written")
        << "duplicate_sections.ini" << Values{1, 5, 3, "", ""} << "duplicate_sections.saved.ini";
    QTest::newRow("no final newline")
        << "no_final_newline.ini" << Values{0, 12, 3, "", ""} << "no_final_newline.saved.ini";
}

// The saved file is compared as a whole, so a lost comment, a moved key or a changed line end
// fails the test.
void TestSettings::saveKeepsOtherBytes() {
    QFETCH(QString, fixture);
    QFETCH(Values, memory);
    QFETCH(QString, expected);
    testing::WriteFile(ini(), testing::IniFixture(fixture));
    LoadSettings();
    // Set after the load, so the save has to take its values from memory and not repeat what was
    // read.
    testing::SetSettings(memory);
    QVERIFY(SaveSettings());
    QCOMPARE(testing::ReadFile(ini()), testing::IniFixture(expected));
    QVERIFY(SettingsUnchanged());
    // Saving what was just saved changes nothing.
    QVERIFY(SaveSettings());
    QCOMPARE(testing::ReadFile(ini()), testing::IniFixture(expected));
    testing::SetSettings(kJunk);
    LoadSettings();
    QCOMPARE_MEMORY(memory);
}

void TestSettings::snoozeByHandSurvives_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("held");
    QTest::addColumn<QByteArray>("saved");  // TWAIT's text after a save
    QTest::newRow("10") << QByteArray("10") << 10 << QByteArray("10");
    // Reads as the number held, so the save leaves it as it was written.
    QTest::newRow("hex 0xA") << QByteArray("0xA") << 10 << QByteArray("0xA");
    // 70000 - 65536 = 4464. The number in the file is not the one held, so unlike the hex row this
    // text is replaced by 4464.
    QTest::newRow("70000 -> low 16 bits")
        << QByteArray("70000") << 70000 - 65536 << QByteArray::number(70000 - 65536);
    QTest::newRow("negative") << QByteArray("-1") << -1 << QByteArray("-1");
}

void TestSettings::snoozeByHandSurvives() {
    QFETCH(QByteArray, text);
    QFETCH(int, held);
    QFETCH(QByteArray, saved);
    testing::WriteFile(ini(), "[ZEPHORIN]\r\nTWAIT=" + text + "\r\n");
    LoadSettings();
    QCOMPARE(int(WaitMinutes), held);
    SoundKind = 1;
    QVERIFY(SaveSettings());
    // TWAIT was the only key in the file, so it keeps its place in front and the other four follow
    // in their usual order.
    const QByteArray rest = "\r\nALARM=1\r\nBEEPS=5\r\nWPATH=\r\nMPATH=\r\n";
    QCOMPARE(testing::ReadFile(ini()), "[ZEPHORIN]\r\nTWAIT=" + saved + rest);
    // Changed by hand while running: unnoticed, and the next save puts memory's value back.
    testing::WriteFile(ini(), "[ZEPHORIN]\r\nTWAIT=99" + saved + rest);
    QVERIFY(SettingsUnchanged());
    QVERIFY(SaveSettings());
    // The edit puts 99 in front of the old text, giving 9910, 990xA, 994464 and 99-1, none of
    // which reads as the number held. Each is thus rewritten in plain decimal: the row that began
    // as 0xA now ends as 10.
    QCOMPARE(testing::ReadFile(ini()), "[ZEPHORIN]\r\nTWAIT=" + QByteArray::number(held) + rest);
}

// A save that renames a new file onto the settings path would replace the link and leave the real
// file stale. The test checks that the link, the target's bytes and the target's mode all come
// through.
void TestSettings::saveThroughLink() {
    QVERIFY(QDir(dir_->path()).mkdir("real"));
    const QString target = dir_->filePath("real/Zephorin.Ini");
    testing::WriteFile(target, testing::IniFixture("header_only.ini"));
    // An unusual mode on purpose: a replacement file created with default rights would hardly end
    // up with 0640.
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
    QVERIFY(QFile::link("real/Zephorin.Ini", ini()));

    LoadSettings();
    // Start memory has 5 beeps, so 12 proves that the load followed the link.
    QCOMPARE(int(BeepCount), 12);
    QVERIFY(SaveSettings());
    QVERIFY(QFileInfo(ini()).isSymLink());
    QCOMPARE(QFileInfo(ini()).symLinkTarget(), target);
    QCOMPARE(testing::ReadFile(target), testing::IniFixture("header_only.saved.ini"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    // The mask leaves the permission bits and drops the file type that st_mode also holds.
    QCOMPARE(int(st.st_mode & 07777), 0640);
    QCOMPARE(testing::DirEntries(dir_->filePath("real")), QStringList{"Zephorin.Ini"});
}

void TestSettings::lineBreakInPath_data() {
    QTest::addColumn<QByteArray>("before");  // empty: no file
    QTest::addColumn<QString>("wave");
    QTest::addColumn<QString>("midi");
    QTest::addColumn<QByteArray>("after");

    // Apart from the path under test, this text equals what memory holds. Keys written before the
    // failing one therefore get the same text again, and the file must come out byte for byte as
    // before.
    const QByteArray saved =
        "[ZEPHORIN]\r\nALARM=2\r\nBEEPS=5\r\nTWAIT=3\r\nWPATH=/old.wav\r\nMPATH=/old.mid\r\n";
    // Written as it is, this path would add a second section header and an ALARM line to the file,
    // which a later load could take for settings.
    QTest::newRow("LF in wave path") << saved << "/new\n[ZEPHORIN]\nALARM=3.wav"
                                     << "/old.mid" << saved;
    QTest::newRow("CR in wave path") << saved << "/new\r.wav"
                                     << "/old.mid" << saved;
    QTest::newRow("CR LF in midi path") << saved << "/old.wav"
                                        << "/x.mid\r\nBEEPS=60" << saved;
    // The integers go first; they stay written when the wave path fails.
    QTest::newRow("no file before")
        << QByteArray() << "/a\nb.wav"
        << "" << QByteArray("[ZEPHORIN]\r\nALARM=2\r\nBEEPS=5\r\nTWAIT=3\r\n");
}

void TestSettings::lineBreakInPath() {
    QFETCH(QByteArray, before);
    QFETCH(QString, wave);
    QFETCH(QString, midi);
    QFETCH(QByteArray, after);
    if (!before.isEmpty())
        testing::WriteFile(ini(), before);
    const Values memory{2, 5, 3, wave, midi};
    testing::SetSettings(memory);
    QVERIFY(!SaveSettings());
    QCOMPARE(testing::ReadFile(ini()), after);
    QCOMPARE(testing::DirEntries(dir_->path()), QStringList{"Zephorin.Ini"});
    QCOMPARE_MEMORY(memory);
    // The refused path is still in memory and not in the file, so the change stays pending after
    // the failure.
    QVERIFY(!SettingsUnchanged());
}

void TestSettings::diskLimitAfterTwoKeys_data() {
    QTest::addColumn<QByteArray>("before");  // empty: no file
    QTest::addColumn<Values>("memory");
    QTest::addColumn<QByteArray>("after");  // what the first two writes leave
    // The limit is the size of the file after two writes plus this many bytes. It must let those
    // two through and be too small for the third.
    QTest::addColumn<int>("room");          // bytes allowed beyond that

    // The header and two keys take 12 + 9 + 9 = 30 bytes, so the limit is 34. The TWAIT line needs
    // 9 more, which makes 39 and fails.
    QTest::newRow("new file") << QByteArray() << Values{1, 7, 3, "/w.wav", "/m.mid"}
                              << QByteArray("[ZEPHORIN]\r\nALARM=1\r\nBEEPS=7\r\n") << 4;
    // Same sizes for the first two writes; the third grows the file by three bytes.
    QTest::newRow("existing file")
        << QByteArray("[ZEPHORIN]\r\nALARM=0\r\nBEEPS=5\r\nTWAIT=3\r\nWPATH=/old.wav\r\nMPATH=\r\n")
        << Values{1, 7, 1000, "/w.wav", "/m.mid"}
        << QByteArray("[ZEPHORIN]\r\nALARM=1\r\nBEEPS=7\r\nTWAIT=3\r\nWPATH=/old.wav\r\nMPATH=\r\n")
        << 2;
}

// Keys are saved one after another and a failure undoes none of them. What must hold is that the
// file is whole after each step: the third write fails without leaving half a line.
void TestSettings::diskLimitAfterTwoKeys() {
    QFETCH(QByteArray, before);
    QFETCH(Values, memory);
    QFETCH(QByteArray, after);
    QFETCH(int, room);
    if (!before.isEmpty())
        testing::WriteFile(ini(), before);
    testing::SetSettings(memory);
    // Both start with the value that fails the test, so they pass only if the block really sets
    // them.
    bool saved = true;
    bool limited = false;
    {
        // The checks wait until this scope has ended, because a failure report written to a file
        // would fall under the same limit.
        FileSizeLimit limit(rlim_t(after.size() + room));
        limited = limit.active();
        saved = SaveSettings();
    }
    QVERIFY(limited);
    QVERIFY(!saved);
    QCOMPARE(testing::ReadFile(ini()), after);
    QCOMPARE(testing::DirEntries(dir_->path()), QStringList{"Zephorin.Ini"});
    QCOMPARE_MEMORY(memory);
    // With room again the same save completes.
    QVERIFY(SaveSettings());
    QVERIFY(SettingsUnchanged());
}

void TestSettings::noPlaceForTheFile_data() {
    QTest::addColumn<QString>("where");  // relative to the temporary folder, or absolute
    QTest::newRow("folder replaced by a file") << QString("blocker/Zephorin.Ini");
    QTest::newRow("folder missing") << QString("gone/Zephorin.Ini");
    QTest::newRow("settings path is a folder") << QString("folder");
    QTest::newRow("/proc cannot hold files") << QString("/proc/Zephorin.Ini");
    QTest::newRow("under a /proc file") << QString("/proc/self/status/Zephorin.Ini");
}

void TestSettings::noPlaceForTheFile() {
    QFETCH(QString, where);
    testing::WriteFile(dir_->filePath("blocker"), "a regular file\n");
    QVERIFY(QDir(dir_->path()).mkdir("folder"));
    // Taken after the obstacles are in place and before the save, so any file or folder that the
    // save adds shows as a difference.
    const QStringList entries = testing::DirEntries(dir_->path());
    IniFileName = where.startsWith('/') ? where : dir_->filePath(where);
    const Values memory{3, 20, 7, "/w.wav", "/m.mid"};
    testing::SetSettings(memory);

    QVERIFY(!SaveSettings());
    QCOMPARE_MEMORY(memory);
    // The missing folder must not be created, nor the blocking file or folder replaced to make
    // room.
    QCOMPARE(testing::DirEntries(dir_->path()), entries);
    QCOMPARE(testing::ReadFile(dir_->filePath("blocker")), QByteArray("a regular file\n"));
    QVERIFY(testing::DirEntries(dir_->filePath("folder")).isEmpty());
    // Unreadable reads as missing: memory is no longer the start values, so a change.
    QVERIFY(!SettingsUnchanged());
    // A load that finds no readable file does not keep the old memory; it sets the start values.
    LoadSettings();
    QCOMPARE_MEMORY((Values{0, 5, 3, "", ""}));
}

void TestSettings::failedSaveLogsWhy_data() {
    QTest::addColumn<QString>("where");  // relative to the temporary folder
    QTest::addColumn<QString>("wave");
    QTest::addColumn<int>("limit");  // file size limit in bytes, 0 for none
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder missing") << "gone/Zephorin.Ini"
                                    << "/w.wav" << 0 << SystemText(ENOENT);
    QTest::newRow("folder is a file") << "blocker/Zephorin.Ini"
                                      << "/w.wav" << 0 << SystemText(ENOTDIR);
    // The header and the first key already need 12 + 9 = 21 bytes, one more than allowed, so the
    // very first write fails.
    QTest::newRow("file size limit") << "Zephorin.Ini"
                                     << "/w.wav" << 20 << SystemText(EFBIG);
    QTest::newRow("line break in the path")
        << "Zephorin.Ini"
        << "/w\n.wav" << 0 << "cannot be stored in a settings file";
}

// The window only says that the save failed; the log says where and why.
void TestSettings::failedSaveLogsWhy() {
    QFETCH(QString, where);
    QFETCH(QString, wave);
    QFETCH(int, limit);
    QFETCH(QString, reason);
    testing::WriteFile(dir_->filePath("blocker"), "a regular file\n");
    IniFileName = dir_->filePath(where);
    testing::SetSettings({2, 5, 3, wave, ""});
    // The limit exists only for the row that asks for it, and it is lifted right after the save,
    // before the results are checked.
    std::optional<FileSizeLimit> fileSize;
    if (limit > 0) {
        fileSize.emplace(rlim_t(limit));
        QVERIFY(fileSize->active());
    }
    testing::LogCapture log;
    const bool saved = SaveSettings();
    fileSize.reset();
    QVERIFY(!saved);
    // One failed save gives one line: the save stops at the first key that fails and does not
    // repeat the complaint for the rest.
    QCOMPARE(log.lines().size(), 1);
    const testing::LogCapture::Line& entry = log.lines().front();
    QCOMPARE(entry.type, QtWarningMsg);
    QCOMPARE(entry.category, QString("zephorin.settings"));
    // The path must appear in the text and the system's reason must close it. The whole message is
    // printed when the check fails.
    QVERIFY2(entry.message.contains(IniFileName) && entry.message.endsWith(reason),
             qPrintable(entry.message));
}

void TestSettings::unreadableFileKept_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("saved");
    QTest::newRow("write-only file: refused, bytes kept") << 0200 << false;
    // The same child with a file it may read saves as usual, so the refusal above is the mode's.
    QTest::newRow("readable file: saved") << 0600 << true;
}

// The user's file that the save cannot read must not be replaced by one holding only the five
// keys: the save fails and the file keeps every byte and its mode.
void TestSettings::unreadableFileKept() {
    QFETCH(int, mode);
    QFETCH(bool, saved);
    // Root may read a file whatever its mode, and only root can give files away and switch user.
    // The test therefore starts as root and lets a child do the save as nobody.
    if (!testing::IsRoot())
        QSKIP("needs root, to run the save as another user");
    const QByteArray before = testing::IniFixture("other_sections.ini");
    testing::WriteFile(ini(), before);
    const QByteArray dirName = QFile::encodeName(dir_->path());
    const QByteArray fileName = QFile::encodeName(ini());
    // The folder is given to the child's user too. Otherwise the save could fail for want of
    // rights in the folder, and the file's mode would not be what is tested.
    QVERIFY(::chown(dirName.constData(), testing::kNobody, testing::kNoGroup) == 0);
    QVERIFY(::chown(fileName.constData(), testing::kNobody, testing::kNoGroup) == 0);
    QVERIFY(::chmod(fileName.constData(), mode_t(mode)) == 0);
    const Values memory{2, 10, 3, "/sound/wake.wav", ""};
    testing::SetSettings(memory);

    // A forked child has its own copy of the globals, so it saves the memory set above; only its
    // exit code comes back, 0 for saved and 1 for refused.
    const int code = testing::RunForked([] { return SaveSettings() ? 0 : 1; }, true);
    // Other codes mean that the child did not get as far as an answer, which must not be taken for
    // a refused save.
    QVERIFY2(code == 0 || code == 1, qPrintable(QString("the child ended with %1").arg(code)));
    QCOMPARE(code == 0, saved);
    QCOMPARE(testing::ReadFile(ini()),
             saved ? testing::IniFixture("other_sections.saved.ini") : before);
    struct stat st {};
    QVERIFY(::stat(fileName.constData(), &st) == 0);
    // Also checked for the row that saves: the new contents must not bring a different mode along.
    QCOMPARE(int(st.st_mode & 07777), mode);
    QCOMPARE(testing::DirEntries(dir_->path()), QStringList{"Zephorin.Ini"});
    QCOMPARE_MEMORY(memory);
}

// A folder that takes no new files (a shared install): the save fails, the window's message is
// the usual one, and the log says which folder and that the program belongs where its user can
// write.
void TestSettings::unwritableFolderSaysWhere() {
    const QByteArray dirName = QFile::encodeName(dir_->path());
    const bool root = testing::IsRoot();
    // Root writes everywhere: the save then runs as nobody, in a folder that stays root's.
    QVERIFY(::chmod(dirName.constData(), root ? 0755 : 0555) == 0);
    testing::SetSettings({1, 5, 3, "", ""});
    // fds[0] is read from and fds[1] written to. Nothing reads until the save is over, so the log
    // has to fit into the pipe's buffer; a few lines do.
    int fds[2];
    QVERIFY(::pipe(fds) == 0);
    // Runs in a child for root and in this very process otherwise, so it puts the previous message
    // handler back before it returns.
    const auto save = [fds] {
        logPipe = fds[1];
        const QtMessageHandler previous = qInstallMessageHandler(LogToPipe);
        const bool saved = SaveSettings();
        qInstallMessageHandler(previous);
        return saved ? 0 : 1;
    };
    const int code = root ? testing::RunForked(save, true) : save();
    ::close(fds[1]);
    // Reading to the end works only because the write end was closed just before; while this
    // process held it open, the pipe would never report its end.
    const QByteArray log = testing::ReadToEnd(fds[0]);
    ::close(fds[0]);
    // Write permission comes back before the checks, since a failing check returns at once and
    // cleanup could then not empty the folder.
    QVERIFY(::chmod(dirName.constData(), 0700) == 0);
    QCOMPARE(code, 1);
    QVERIFY(!QFileInfo::exists(ini()));
    // The reason in brackets must be EACCES, the plain lack of rights; a failure of another kind
    // would not match.
    const QString expected =
        QString(
            "its folder %1 takes no new files (%2): the program must be installed in a folder "
            "its user can write")
            .arg(dir_->path(), SystemText(EACCES));
    QVERIFY2(QString::fromUtf8(log).contains(expected), log.constData());
}

// No test here opens a window, so a core application is enough and the tests run without a
// display.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
