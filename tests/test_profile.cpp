// The profile-file layer: integer texts, reading and editing profile text, and writing files.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <optional>

#include "SettingsFixtures.h"
#include "TestSupport.h"
#include "platform/system/IniFiles.h"
#include "platform/system/Profile.h"

using sys::ProfileToInt;

namespace {

// Follows links, as stat does, so a link's path gives the mode of the file it leads to. The mask
// drops the file type and keeps the permission, setuid, setgid and sticky bits. A failed stat
// gives 0, which matches none of the modes writeThroughLinks expects.
mode_t ModeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

}  // namespace

// Qt Test calls each slot ending in _data first to fill a table, then runs the slot of the same
// name once per row; a slot without a table runs once. Every test that touches files makes its own
// QTemporaryDir, so no test relies on what another left behind.
class TestProfile : public QObject {
    Q_OBJECT

  private slots:
    // The pairing goes by name alone: rename a test and its _data slot together, or QFETCH finds
    // no columns.
    void integerText_data();
    void integerText();
    void integerTextRoundTrip_data();
    void integerTextRoundTrip();
    void cutUtf8_data();
    void cutUtf8();
    void readValue_data();
    void readValue();
    void editText_data();
    void editText();
    void editFuzz_data();
    void editFuzz();
    void refusedEdits_data();
    void refusedEdits();
    void writeFileRoundTrip_data();
    void writeFileRoundTrip();
    void newFileBytes();
    void writeThroughLinks_data();
    void writeThroughLinks();
    void failedWriteKeepsFile_data();
    void failedWriteKeepsFile();
    void unwritablePlace_data();
    void unwritablePlace();
    void failedWriteSaysWhy_data();
    void failedWriteSaysWhy();
    void unreadableFileReadsDefault();
    void iniFileStringRoundTrip_data();
    void iniFileStringRoundTrip();
    void iniFileReadInteger_data();
    void iniFileReadInteger();
    void iniFileKeepsLinesThatReadTheSame_data();
    void iniFileKeepsLinesThatReadTheSame();
    void iniFileTouchesNothingUntilWritten();
    void iniFileSeesHandEdits();
    void iniFileWriteFailureThrows();
};

// The value column counts only where ok is true. Refused rows carry 0 as a filler, and integerText
// checks there that the output was not written at all.
void TestProfile::integerText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");

    // Hexadecimal, "0x" only at the very start.
    QTest::newRow("0x3") << QByteArray("0x3") << true << 3;
    QTest::newRow("0X3") << QByteArray("0X3") << true << 3;
    QTest::newRow("$3") << QByteArray("$3") << true << 3;
    QTest::newRow("$ff lower") << QByteArray("$ff") << true << 255;
    QTest::newRow("0xAbC") << QByteArray("0xAbC") << true << 0xABC;
    // Hexadecimal gives the 32-bit pattern, not a magnitude: 4294967295 is accepted and lands on
    // -1 in two's complement.
    QTest::newRow("$FFFFFFFF") << QByteArray("$FFFFFFFF") << true << -1;
    QTest::newRow("0x80000000") << QByteArray("0x80000000") << true << int(0x80000000u);
    // One more than 32 bits can hold. It has to be refused, not wrapped round to 0.
    QTest::newRow("$100000000") << QByteArray("$100000000") << false << 0;
    // The range is judged by the value, not by the number of digits, so leading zeros never
    // overflow.
    QTest::newRow("leading zeros 36 digits")
        << QByteArray("$0000000000000000000000000000FFFFFFFF") << true << -1;
    QTest::newRow("-$1") << QByteArray("-$1") << true << -1;
    QTest::newRow("+$10") << QByteArray("+$10") << true << 16;
    // The minus is applied modulo 2^32: 0 - 0xFFFFFFFF leaves 1.
    QTest::newRow("-$FFFFFFFF") << QByteArray("-$FFFFFFFF") << true << 1;
    // 0x80000000 is its own negation in 32 bits, so the sign changes nothing and the result is the
    // smallest int.
    QTest::newRow("-$80000000") << QByteArray("-$80000000") << true << int(0x80000000u);
    QTest::newRow("$ alone") << QByteArray("$") << false << 0;
    QTest::newRow("0x alone") << QByteArray("0x") << false << 0;
    QTest::newRow("-$ alone") << QByteArray("-$") << false << 0;
    QTest::newRow("$G") << QByteArray("$G") << false << 0;
    // The sign pushes "0x" away from the start, so this is read as decimal and stops at the x. The
    // "$" form does allow a sign before it, as "-$1" above shows.
    QTest::newRow("-0x3 (0x not at start)") << QByteArray("-0x3") << false << 0;
    QTest::newRow("blank then 0x3") << QByteArray(" 0x3") << false << 0;
    QTest::newRow("0x-3") << QByteArray("0x-3") << false << 0;
    QTest::newRow("$$3") << QByteArray("$$3") << false << 0;

    // Decimal.
    QTest::newRow("0") << QByteArray("0") << true << 0;
    QTest::newRow("-2") << QByteArray("-2") << true << -2;
    QTest::newRow("+7") << QByteArray("+7") << true << 7;
    QTest::newRow("007") << QByteArray("007") << true << 7;
    QTest::newRow("2147483647") << QByteArray("2147483647") << true << 2147483647;
    // Decimal is held to the signed range, unlike hexadecimal: this is the same number as
    // $80000000, which is accepted above.
    QTest::newRow("2147483648") << QByteArray("2147483648") << false << 0;
    // Spelled as a subtraction because 2147483648 does not fit an int, so a minus in front of it
    // would negate a wider type.
    QTest::newRow("-2147483648") << QByteArray("-2147483648") << true << int(-2147483647 - 1);
    QTest::newRow("-2147483649") << QByteArray("-2147483649") << false << 0;
    QTest::newRow("20 digits") << QByteArray("99999999999999999999") << false << 0;
    // 65536 + 2: a reader that narrowed to 16 bits would give 2 here.
    QTest::newRow("65538") << QByteArray("65538") << true << 65538;

    // Blanks: only before the number.
    QTest::newRow("' 7'") << QByteArray(" 7") << true << 7;
    QTest::newRow("tab 7") << QByteArray("\t7") << true << 7;
    QTest::newRow("' -7'") << QByteArray("  -7") << true << -7;
    // A blank after the number makes the whole text invalid. Unquoted values in a file are trimmed
    // before they get here, so this matters for quoted ones; see iniFileReadInteger.
    QTest::newRow("'7 '") << QByteArray("7 ") << false << 0;
    QTest::newRow("'- 7'") << QByteArray("- 7") << false << 0;

    // Not numbers at all.
    QTest::newRow("empty") << QByteArray() << false << 0;
    QTest::newRow("blanks only") << QByteArray("   ") << false << 0;
    QTest::newRow("+") << QByteArray("+") << false << 0;
    QTest::newRow("-") << QByteArray("-") << false << 0;
    QTest::newRow("3a") << QByteArray("3a") << false << 0;
    QTest::newRow("three") << QByteArray("three") << false << 0;
    QTest::newRow("+-3") << QByteArray("+-3") << false << 0;
    QTest::newRow("3.0") << QByteArray("3.0") << false << 0;
    // Only ASCII digits count, even though this character is a digit to Unicode.
    QTest::newRow("full-width digit") << QByteArray("\xEF\xBC\x93") << false << 0;
    // The explicit length 3 keeps the NUL and the 4 in the array; a reader that stopped at the NUL
    // would accept 3. The literal is in two pieces because "\04" written together would be a
    // single octal escape.
    QTest::newRow("embedded NUL") << QByteArray(
                                         "3\0"
                                         "4",
                                         3)
                                  << false << 0;
}

void TestProfile::integerText() {
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    // A value that no row expects, so that any write to the output on a refused text shows up, a
    // write of 0 included.
    const int untouched = 0x5A5A5A5A;
    int out = untouched;
    QCOMPARE(ProfileToInt(text, out), ok);
    // On failure the caller's variable must keep what it held, which lets a caller put its default
    // there beforehand.
    QCOMPARE(out, ok ? value : untouched);
}

// The test picks its branch by these exact names. A name added here without a branch there would
// get junk appended and then be expected to read back, and so fail.
void TestProfile::integerTextRoundTrip_data() {
    QTest::addColumn<QString>("form");
    for (const char* form : {"decimal", "+decimal", "blanks decimal", "$hex", "0xhex", "0Xhex",
                             "-$hex of negation", "trailing junk"}) {
        QTest::newRow(form) << QString(form);
    }
}

// Every 32-bit number written in each form reads back as itself; junk after it never does.
void TestProfile::integerTextRoundTrip() {
    QFETCH(QString, form);
    // A fixed seed gives the same numbers on every run, so a failing text can be reproduced.
    QRandomGenerator random(20240611);
    for (int i = 0; i < 4000; ++i) {
        // Mix the edges in with random values.
        const std::uint32_t edges[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
        // The first five rounds take the edges in order; the random numbers start with the sixth.
        const std::uint32_t bits = i < 5 ? edges[i] : random.generate();
        const int v = std::int32_t(bits);
        // Made from the unsigned bits, so a negative number becomes a plain pattern without a
        // sign: -1 is "ffffffff".
        const QByteArray hex = QByteArray::number(bits, 16);
        QByteArray text;
        // "+" goes only before numbers from 0 up, since "+-3" is not a number. "$" takes turns
        // between upper and lower case digits. The negation is modulo 2^32: for 5 the text is
        // "-$fffffffb", which reads back as 5. The junk cycles through blank, x, semicolon, point
        // and g, none of them a decimal digit, so it can't simply lengthen the number.
        if (form == "decimal")
            text = QByteArray::number(v);
        else if (form == "+decimal")
            text = v >= 0 ? "+" + QByteArray::number(v) : QByteArray::number(v);
        else if (form == "blanks decimal")
            text = " \t " + QByteArray::number(v);
        else if (form == "$hex")
            text = "$" + (i % 2 ? hex.toUpper() : hex);
        else if (form == "0xhex")
            text = "0x" + hex;
        else if (form == "0Xhex")
            text = "0X" + hex.toUpper();
        else if (form == "-$hex of negation")
            text = "-$" + QByteArray::number(0u - bits, 16);
        else
            text = QByteArray::number(v) + " x;.g"[i % 5];
        int out = 0;
        const bool ok = ProfileToInt(text, out);
        if (form == "trailing junk") {
            // Only the refusal is checked here; integerText covers what happens to the output.
            QVERIFY2(!ok, text.constData());
        } else {
            QVERIFY2(ok, text.constData());
            QCOMPARE(out, v);
        }
    }
}

// The limit counts bytes, not characters. A cut that lands inside a character moves back to that
// character's start, so the result may be up to three bytes shorter than the limit.
void TestProfile::cutUtf8_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("short stays") << QByteArray("abc") << 5 << QByteArray("abc");
    QTest::newRow("exact stays") << QByteArray("abcde") << 5 << QByteArray("abcde");
    QTest::newRow("ascii cut") << QByteArray("abcdef") << 5 << QByteArray("abcde");
    // "é" is C3 A9; "あ" E3 81 82; "😀" F0 9F 98 80.
    QTest::newRow("2-byte char split") << QByteArray("abcd\xC3\xA9") << 5 << QByteArray("abcd");
    QTest::newRow("2-byte char whole")
        << QByteArray("abc\xC3\xA9z") << 5 << QByteArray("abc\xC3\xA9");
    // The first 3 bytes are "ab" and E3, a lead byte without its two followers, so it goes as
    // well.
    QTest::newRow("3-byte after 1") << QByteArray("ab\xE3\x81\x82z") << 3 << QByteArray("ab");
    // Here the cut leaves E3 81. Both bytes have to go: dropping just the last one would leave a
    // broken lead byte.
    QTest::newRow("3-byte after 2") << QByteArray("ab\xE3\x81\x82z") << 4 << QByteArray("ab");
    QTest::newRow("3-byte whole") << QByteArray("ab\xE3\x81\x82z") << 5
                                  << QByteArray("ab\xE3\x81\x82");
    // The first character alone is longer than the limit, so nothing is left. An empty result from
    // a non-empty text is valid.
    QTest::newRow("4-byte after 3") << QByteArray("\xF0\x9F\x98\x80!") << 3 << QByteArray();
    // These are all continuation bytes with no lead byte to go back to. The cut stays at the
    // limit; stepping back over them without end would eat the whole text.
    QTest::newRow("not UTF-8: plain cut")
        << QByteArray("\x80\x80\x80\x80\x80\x80") << 4 << QByteArray("\x80\x80\x80\x80");
}

void TestProfile::cutUtf8() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, limit);
    QFETCH(QByteArray, expected);
    QCOMPARE(sys::CutUtf8(bytes, limit), expected);
}

// The content comes from a fixture file or is spelled out in the row. Where found is false the
// value column is not compared.
void TestProfile::readValue_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("value");

    // The mark stands before the "[" of the first header. Unless it is skipped, that line is no
    // header and the whole section is lost.
    QTest::newRow("bom: first section seen")
        << testing::IniFixture("bom.ini") << QByteArray("ZEPHORIN") << QByteArray("ALARM") << true
        << QByteArray("2");
    // The next four rows read one file that mixes LF, CR LF and lone CR. Each of them ends a line,
    // whatever the other lines use.
    QTest::newRow("mixed: after LF")
        << testing::IniFixture("crlf_mixed.ini") << QByteArray("ZEPHORIN") << QByteArray("ALARM")
        << true << QByteArray("1");
    QTest::newRow("mixed: after CR LF")
        << testing::IniFixture("crlf_mixed.ini") << QByteArray("ZEPHORIN") << QByteArray("BEEPS")
        << true << QByteArray("7");
    QTest::newRow("mixed: after lone CR")
        << testing::IniFixture("crlf_mixed.ini") << QByteArray("ZEPHORIN") << QByteArray("TWAIT")
        << true << QByteArray("4");
    QTest::newRow("mixed: CR-ended section")
        << testing::IniFixture("crlf_mixed.ini") << QByteArray("OTHER") << QByteArray("KEY") << true
        << QByteArray("x");
    QTest::newRow("no final newline")
        << testing::IniFixture("no_final_newline.ini") << QByteArray("ZEPHORIN")
        << QByteArray("BEEPS") << true << QByteArray("12");
    QTest::newRow("blanks and case: section")
        << testing::IniFixture("blanks.ini") << QByteArray("ZEPHORIN") << QByteArray("BEEPS")
        << true << QByteArray("8");
    QTest::newRow("comments and bare name skipped")
        << testing::IniFixture("blanks.ini") << QByteArray("zephorin") << QByteArray("ALARM")
        << true << QByteArray("3");
    QTest::newRow("blanks inside value kept")
        << testing::IniFixture("blanks.ini") << QByteArray("ZEPHORIN") << QByteArray("WPATH")
        << true << QByteArray("/a b/c.wav");
    // A missing key or section gives no value at all, which differs from a key with an empty
    // value; see "empty value found" below.
    QTest::newRow("missing key") << testing::IniFixture("blanks.ini") << QByteArray("ZEPHORIN")
                                 << QByteArray("MPATH") << false << QByteArray();
    QTest::newRow("missing section") << testing::IniFixture("blanks.ini") << QByteArray("OTHER")
                                     << QByteArray("BEEPS") << false << QByteArray();
    QTest::newRow("keys before any section don't count")
        << testing::IniFixture("keys_outside.ini") << QByteArray("ZEPHORIN") << QByteArray("ALARM")
        << false << QByteArray();
    // A header's name ends at the last "]" of its line, not the first, so a name may itself
    // contain one.
    QTest::newRow("name runs to the last ]")
        << testing::IniFixture("keys_outside.ini") << QByteArray("ZEPHORIN]x")
        << QByteArray("ALARM") << true << QByteArray("8");
    QTest::newRow("text after ] ignored")
        << testing::IniFixture("keys_outside.ini") << QByteArray("ZEPHORIN") << QByteArray("BEEPS")
        << true << QByteArray("6");
    QTest::newRow("duplicate: first key wins")
        << testing::IniFixture("duplicate_sections.ini") << QByteArray("ZEPHORIN")
        << QByteArray("ALARM") << true << QByteArray("1");
    // The search ends with the first section of that name. The later [zephorin] in this file does
    // hold BEEPS=9, but it is not consulted.
    QTest::newRow("duplicate: later section unseen")
        << testing::IniFixture("duplicate_sections.ini") << QByteArray("ZEPHORIN")
        << QByteArray("BEEPS") << false << QByteArray();
    QTest::newRow("double quotes dropped")
        << testing::IniFixture("quoted.ini") << QByteArray("ZEPHORIN") << QByteArray("WPATH")
        << true << QByteArray("/music/wake up.wav");
    QTest::newRow("single quotes dropped")
        << testing::IniFixture("quoted.ini") << QByteArray("ZEPHORIN") << QByteArray("MPATH")
        << true << QByteArray("/music/night.mid");
    QTest::newRow("unmatched quotes kept")
        << testing::IniFixture("quoted.ini") << QByteArray("ZEPHORIN") << QByteArray("BEEPS")
        << true << QByteArray("'7\"");
    QTest::newRow("quoted number") << testing::IniFixture("quoted.ini") << QByteArray("ZEPHORIN")
                                   << QByteArray("ALARM") << true << QByteArray("2");
    // A single quote character is both first and last in the value. Dropping a pair takes two
    // characters, so this one stays.
    QTest::newRow("one quote alone kept") << QByteArray("[S]\nK=\"\n") << QByteArray("S")
                                          << QByteArray("K") << true << QByteArray("\"");
    QTest::newRow("empty quotes: empty")
        << QByteArray("[S]\nK=''\n") << QByteArray("S") << QByteArray("K") << true << QByteArray();
    // Only the outermost pair goes: ""x"" becomes "x" with its inner quotes still on.
    QTest::newRow("only one pair dropped") << QByteArray("[S]\nK=\"\"x\"\"\n") << QByteArray("S")
                                           << QByteArray("K") << true << QByteArray("\"x\"");
    // Blanks are trimmed outside the quotes only. Writing relies on this to keep blanks at either
    // end of a value.
    QTest::newRow("blanks inside quotes kept") << QByteArray("[S]\nK=\" x \"\n") << QByteArray("S")
                                               << QByteArray("K") << true << QByteArray(" x ");
    QTest::newRow("empty value found") << QByteArray("[S]\r\nK=\r\n") << QByteArray("S")
                                       << QByteArray("K") << true << QByteArray();
    // The line splits at its first "=", so a value may contain more of them but a key can't.
    QTest::newRow("value after first =") << QByteArray("[S]\r\nK=a=b\r\n") << QByteArray("S")
                                         << QByteArray("K") << true << QByteArray("a=b");
    QTest::newRow("semicolon inside value") << QByteArray("[S]\nK=a;b\n") << QByteArray("S")
                                            << QByteArray("K") << true << QByteArray("a;b");
    // The header holds Ä and the lookup asks for ä. Letter case is ignored for ASCII letters only,
    // so the two are different names.
    QTest::newRow("UTF-8 letters match exactly")
        << QByteArray("[\xC3\x84]\nK=1\n") << QByteArray("\xC3\xA4") << QByteArray("K") << false
        << QByteArray();
    // Away from the start of the text the three mark bytes are ordinary ones: they belong to the
    // key's name, so plain K is not there.
    QTest::newRow("bom not part of a mid-file line")
        << QByteArray("[S]\n\xEF\xBB\xBFK=1\n") << QByteArray("S") << QByteArray("K") << false
        << QByteArray();
    QTest::newRow("300 bytes read whole")
        << "[S]\r\nK=" + QByteArray(300, 'p') + "\r\n"
        << QByteArray("S") << QByteArray("K") << true << QByteArray(300, 'p');
    QTest::newRow("4095 bytes read whole")
        << "[S]\r\nK=" + QByteArray(4095, 'p') + "\r\n"
        << QByteArray("S") << QByteArray("K") << true << QByteArray(4095, 'p');
    // 4095 bytes is the longest value a read gives back; the rest is dropped without an error.
    QTest::newRow("5000 bytes cut to 4095")
        << "[S]\r\nK=" + QByteArray(5000, 'p') + "\r\n"
        << QByteArray("S") << QByteArray("K") << true << QByteArray(4095, 'p');
    // The é takes bytes 4095 and 4096 of the value. A cut at 4095 would split it, so the result
    // ends one byte earlier.
    QTest::newRow("cut keeps characters whole")
        << "[S]\nK=" + QByteArray(4094, 'p') + "\xC3\xA9zz\n"
        << QByteArray("S") << QByteArray("K") << true << QByteArray(4094, 'p');
    // The order matters: cutting first would leave the opening quote without its partner, and the
    // result would be that quote and 4094 letters.
    QTest::newRow("quotes dropped before the cut")
        << "[S]\nK=\"" + QByteArray(4100, 'q') + "\"\n"
        << QByteArray("S") << QByteArray("K") << true << QByteArray(4095, 'q');
}

void TestProfile::readValue() {
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(bool, found);
    QFETCH(QByteArray, value);
    const std::optional<QByteArray> got = sys::ProfileValue(content, section, key);
    // Compared before the value is read: QCOMPARE leaves the function on a mismatch, so the
    // optional is never dereferenced while empty.
    QCOMPARE(got.has_value(), found);
    if (found)
        QCOMPARE(*got, value);
}

// The after column is the complete text, so each row also pins down every byte the edit must leave
// alone.
void TestProfile::editText_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");
    // Section is always ZEPHORIN.

    QTest::newRow("empty text: new section, CR LF")
        << QByteArray() << QByteArray("ALARM") << QByteArray("1")
        << QByteArray("[ZEPHORIN]\r\nALARM=1\r\n");
    QTest::newRow("replace in place")
        << testing::IniFixture("header_only.ini") << QByteArray("BEEPS") << QByteArray("5")
        << QByteArray("[ZEPHORIN]\r\nBEEPS=5\r\n");
    QTest::newRow("add after last key")
        << testing::IniFixture("header_only.ini") << QByteArray("ALARM") << QByteArray("0")
        << QByteArray("[ZEPHORIN]\r\nBEEPS=12\r\nALARM=0\r\n");
    // The replaced line keeps its own LF although the file's first line ends in CR LF. The file's
    // line end is used only for lines that are added.
    QTest::newRow("replace keeps its own line end")
        << QByteArray("[ZEPHORIN]\r\nALARM=1\nBEEPS=2\r\n") << QByteArray("ALARM")
        << QByteArray("30") << QByteArray("[ZEPHORIN]\r\nALARM=30\nBEEPS=2\r\n");
    // The new line drops the old indent and blanks and takes the caller's spelling of the key. The
    // header keeps its own.
    QTest::newRow("replace case-blind, writes our spelling")
        << QByteArray("[zephorin]\r\n  alarm = 1 \r\n") << QByteArray("ALARM") << QByteArray("2")
        << QByteArray("[zephorin]\r\nALARM=2\r\n");
    // A line that already reads as the value keeps every byte.
    QTest::newRow("same value: case and blanks kept")
        << QByteArray("[zephorin]\r\n  alarm = 1 \r\n") << QByteArray("ALARM") << QByteArray("1")
        << QByteArray("[zephorin]\r\n  alarm = 1 \r\n");
    QTest::newRow("same value: quotes kept")
        << QByteArray("[ZEPHORIN]\nWPATH='/a.wav'\n") << QByteArray("WPATH") << QByteArray("/a.wav")
        << QByteArray("[ZEPHORIN]\nWPATH='/a.wav'\n");
    // The comparison is on raw bytes, so text that is not UTF-8 can match too. The literals are
    // broken after \x83 because a hex escape takes in every hex digit that follows, and "e" is
    // one.
    QTest::newRow("same value: another encoding kept") << QByteArray(
                                                              "[ZEPHORIN]\r\nwpath=/tmp/\x83"
                                                              "e\x83X\x83g.wav\r\n")
                                                       << QByteArray("WPATH")
                                                       << QByteArray(
                                                              "/tmp/\x83"
                                                              "e\x83X\x83g.wav")
                                                       << QByteArray(
                                                              "[ZEPHORIN]\r\nwpath=/tmp/\x83"
                                                              "e\x83X\x83g.wav\r\n");
    QTest::newRow("same value: an empty one kept")
        << QByteArray("[ZEPHORIN]\nMPATH = \n") << QByteArray("MPATH") << QByteArray()
        << QByteArray("[ZEPHORIN]\nMPATH = \n");
    // Letter case is ignored in section and key names but not in values: on Linux these are two
    // different files.
    QTest::newRow("value differs in letter case: replaced")
        << QByteArray("[ZEPHORIN]\nWPATH=/A.wav\n") << QByteArray("WPATH") << QByteArray("/a.wav")
        << QByteArray("[ZEPHORIN]\nWPATH=/a.wav\n");
    // The line goes after the section's last line that isn't blank, so the empty lines still
    // separate it from the next header.
    QTest::newRow("add before blank lines and next section")
        << QByteArray("[ZEPHORIN]\nALARM=1\n\n\n[OTHER]\nX=1\n") << QByteArray("BEEPS")
        << QByteArray("5") << QByteArray("[ZEPHORIN]\nALARM=1\nBEEPS=5\n\n\n[OTHER]\nX=1\n");
    QTest::newRow("add after a trailing comment")
        << QByteArray("[ZEPHORIN]\r\nALARM=1\r\n; end\r\n\r\n") << QByteArray("BEEPS")
        << QByteArray("5") << QByteArray("[ZEPHORIN]\r\nALARM=1\r\n; end\r\nBEEPS=5\r\n\r\n");
    // The header has no line end, so it gets one first; otherwise the key would run on from the
    // "]". There is none in the text to copy, hence CR LF.
    QTest::newRow("add to header-only section at end without line end")
        << QByteArray("[ZEPHORIN]") << QByteArray("ALARM") << QByteArray("0")
        << QByteArray("[ZEPHORIN]\r\nALARM=0\r\n");
    QTest::newRow("add after last line without line end")
        << testing::IniFixture("no_final_newline.ini") << QByteArray("ALARM") << QByteArray("0")
        << QByteArray("[ZEPHORIN]\nBEEPS=12\nALARM=0\n");
    // Replacing touches only the line's text, so a last line without a line end stays without one.
    // Adding, in the row before, closes it.
    QTest::newRow("replace last line without line end")
        << testing::IniFixture("no_final_newline.ini") << QByteArray("BEEPS") << QByteArray("5")
        << QByteArray("[ZEPHORIN]\nBEEPS=5");
    QTest::newRow("new section after a line without line end")
        << QByteArray("[OTHER]\nX=1") << QByteArray("ALARM") << QByteArray("0")
        << QByteArray("[OTHER]\nX=1\n[ZEPHORIN]\nALARM=0\n");
    QTest::newRow("new section in a CR file")
        << QByteArray("[OTHER]\rX=1\r") << QByteArray("ALARM") << QByteArray("0")
        << QByteArray("[OTHER]\rX=1\r[ZEPHORIN]\rALARM=0\r");
    // The first line end is LF, so both added lines use LF, although the line just before them
    // ends in CR LF.
    QTest::newRow("line end is the first one found")
        << QByteArray("; a\nb\r\n") << QByteArray("ALARM") << QByteArray("0")
        << QByteArray("; a\nb\r\n[ZEPHORIN]\nALARM=0\n");
    // The first line end here is CR. An added line ending in a lone CR would stand right before
    // the blank line's LF, the two would read as one CR LF, and the blank line would vanish. So it
    // takes CR LF instead.
    QTest::newRow("CR file: added line does not join a blank LF line")
        << QByteArray("; a\r[ZEPHORIN]\r\n\n[B]\r") << QByteArray("ALARM") << QByteArray("9")
        << QByteArray("; a\r[ZEPHORIN]\r\nALARM=9\r\n\n[B]\r");
    QTest::newRow("no line end at all: CR LF")
        << QByteArray("; note") << QByteArray("ALARM") << QByteArray("0")
        << QByteArray("; note\r\n[ZEPHORIN]\r\nALARM=0\r\n");
    // The mark has to stay the very first bytes, with the header directly after it.
    QTest::newRow("bom only") << QByteArray("\xEF\xBB\xBF") << QByteArray("ALARM")
                              << QByteArray("0")
                              << QByteArray("\xEF\xBB\xBF[ZEPHORIN]\r\nALARM=0\r\n");
    QTest::newRow("bom kept on replace")
        << testing::IniFixture("bom.ini") << QByteArray("ALARM") << QByteArray("3")
        << QByteArray("\xEF\xBB\xBF[ZEPHORIN]\r\nALARM=3\r\nBEEPS=9\r\n");
    // The first of two ALARM lines is replaced because it is the one a read finds. Changing the
    // second would leave the old value in force.
    QTest::newRow("duplicate: first key replaced")
        << testing::IniFixture("duplicate_sections.ini") << QByteArray("ALARM") << QByteArray("5")
        << QByteArray(
               "[ZEPHORIN]\r\nALARM=5\r\nALARM=3\r\n[Other]\r\nX=1\r\n[zephorin]\r\nALARM=2\r\n"
               "BEEPS=9\r\n");
    // The later [zephorin] already has BEEPS=9, but reads never get that far. The key has to go
    // into the first section to take effect.
    QTest::newRow("duplicate: added to the first section")
        << testing::IniFixture("duplicate_sections.ini") << QByteArray("BEEPS") << QByteArray("4")
        << QByteArray(
               "[ZEPHORIN]\r\nALARM=1\r\nALARM=3\r\nBEEPS=4\r\n[Other]\r\nX=1\r\n[zephorin]\r\n"
               "ALARM=2\r\nBEEPS=9\r\n");
    QTest::newRow("commented key is not the key")
        << QByteArray("[ZEPHORIN]\n;ALARM=1\n") << QByteArray("ALARM") << QByteArray("2")
        << QByteArray("[ZEPHORIN]\n;ALARM=1\nALARM=2\n");
    QTest::newRow("key of another section untouched")
        << QByteArray("[A]\nALARM=1\n[ZEPHORIN]\nBEEPS=2\n") << QByteArray("ALARM")
        << QByteArray("2") << QByteArray("[A]\nALARM=1\n[ZEPHORIN]\nBEEPS=2\nALARM=2\n");
    QTest::newRow("empty value") << QByteArray() << QByteArray("WPATH") << QByteArray()
                                 << QByteArray("[ZEPHORIN]\r\nWPATH=\r\n");
    // A read trims blanks and drops one pair of quotes, so a value that would lose something that
    // way is written inside a pair of double quotes for the read to remove.
    QTest::newRow("leading blank guarded by quotes")
        << QByteArray() << QByteArray("WPATH") << QByteArray(" a")
        << QByteArray("[ZEPHORIN]\r\nWPATH=\" a\"\r\n");
    QTest::newRow("trailing blank guarded by quotes")
        << QByteArray() << QByteArray("WPATH") << QByteArray("a\t")
        << QByteArray("[ZEPHORIN]\r\nWPATH=\"a\t\"\r\n");
    // Without the added pair the read would drop the value's own single quotes and give a.
    QTest::newRow("quoted value guarded by quotes")
        << QByteArray() << QByteArray("WPATH") << QByteArray("'a'")
        << QByteArray("[ZEPHORIN]\r\nWPATH=\"'a'\"\r\n");
    // The quote has no partner at the other end, so the read keeps it and no guard is needed.
    QTest::newRow("one quote written as is")
        << QByteArray() << QByteArray("WPATH") << QByteArray("\"a")
        << QByteArray("[ZEPHORIN]\r\nWPATH=\"a\r\n");
}

void TestProfile::editText() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);
    const std::optional<QByteArray> got = sys::ProfileWithValue(before, "ZEPHORIN", key, value);
    QVERIFY(got.has_value());
    QCOMPARE(*got, after);
    // Whatever was written reads back as itself.
    const std::optional<QByteArray> back = sys::ProfileValue(*got, "zephorin", key.toLower());
    // The lookup uses lower-case names while the edit used upper-case ones, so every row also
    // checks that letter case in names does not matter.
    QVERIFY(back.has_value());
    QCOMPARE(*back, value);
}

// The alphabets are small so that short random texts often contain headers, keys, quotes and line
// ends. In the last one the mark's bytes are drawn singly, so broken marks turn up as well.
void TestProfile::editFuzz_data() {
    QTest::addColumn<QByteArray>("alphabet");
    QTest::newRow("structure bytes") << QByteArray("[]=;\r\n \t\"'ab");
    QTest::newRow("names and line ends") << QByteArray("[S]\r\n=K;a x");
    QTest::newRow("with bom bytes") << QByteArray("\xEF\xBB\xBF[S]K=\n\r");
}

// Random texts edited at random: the edited key reads back, every other key and section reads as
// before, and nothing but an added or replaced line changes.
void TestProfile::editFuzz() {
    QFETCH(QByteArray, alphabet);
    // Fixed, so a failing round comes up again in the next run. Any change to the order or number
    // of draws below changes all later rounds.
    QRandomGenerator random(7);
    // Some names differ only in letter case, to hit the case-blind match. "S]" is the name of a
    // header such as "[S]]" and is used only for the reads.
    const QList<QByteArray> names = {"S", "s", "K", "k", "a", "ab", "S]", "x"};
    auto pick = [&](const QByteArray& from, int n) {
        QByteArray out;
        for (int i = 0; i < n; ++i)
            out += from[random.bounded(int(from.size()))];
        return out;
    };
    // Every third round starts from a section S with a key K, so that replacing a line is tried as
    // well as adding one.
    for (int round = 0; round < 3000; ++round) {
        // Sometimes a well-formed start, so sections and keys exist to be replaced.
        QByteArray content = round % 3 ? QByteArray() : QByteArray("[S]\nK=1\n");
        content += pick(alphabet, random.bounded(40));
        const QByteArray section = names[random.bounded(int(names.size()))];
        const QByteArray key = names[random.bounded(int(names.size()))];
        // Up to five bytes, the empty value included, with the blanks and quotes that need
        // guarding. No line breaks, as those are refused and would give no text to check.
        const QByteArray value = pick("ab '\"=;[]", random.bounded(6));
        // Skips the edit, not the name: the loops below still look up "S]" in texts edited under
        // other names.
        if (section.contains(']') || key.contains(']'))
            continue;
        const std::optional<QByteArray> edited =
            sys::ProfileWithValue(content, section, key, value);
        QVERIFY(edited.has_value());
        // Compared as an optional, so a key that can't be found fails here even when the value is
        // empty.
        QCOMPARE(sys::ProfileValue(*edited, section, key), std::optional<QByteArray>(value));
        for (const QByteArray& s : names) {
            for (const QByteArray& k : names) {
                // The one key that may change, under any spelling of its names.
                if (s.compare(section, Qt::CaseInsensitive) == 0 &&
                    k.compare(key, Qt::CaseInsensitive) == 0)
                    continue;
                // Comparing optionals also covers absence: the edit must neither make another key
                // appear nor hide one that was there.
                QCOMPARE(sys::ProfileValue(*edited, s, k), sys::ProfileValue(content, s, k));
            }
        }
        // Every other line stays byte for byte: what the edit took out lies within one line.
        qsizetype head = 0;
        // head is the length of the start that both texts share.
        while (head < content.size() && head < edited->size() && content[head] == (*edited)[head])
            ++head;
        qsizetype tail = 0;
        // Stops at head so that no byte counts for both ends. From "K=1\n" to "K=11\n" head is 3
        // and tail 1, which leaves nothing removed. Without the bound the 1 would count twice and
        // the length would be -1, which mid() takes as "up to the end".
        while (tail < content.size() - head && tail < edited->size() - head &&
               content[content.size() - 1 - tail] == (*edited)[edited->size() - 1 - tail])
            ++tail;
        const QByteArray removed = content.mid(head, content.size() - head - tail);
        // A line break among the removed bytes would mean that the edit reached into a second
        // line. The bytes are shown in hex because control characters are hard to see in a log.
        QVERIFY2(!removed.contains('\n') && !removed.contains('\r'), removed.toHex().constData());
    }
}

void TestProfile::refusedEdits_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");

    // A line break would end the key's line and turn the rest of the value into a line of its own.
    QTest::newRow("LF in value") << QByteArray("ZEPHORIN") << QByteArray("WPATH")
                                 << QByteArray("/tmp/a\nb.wav");
    QTest::newRow("CR in value") << QByteArray("ZEPHORIN") << QByteArray("WPATH")
                                 << QByteArray("/tmp/a\rb.wav");
    // Refused even at the very end: it is not trimmed off quietly, as the stored value would then
    // differ from the one given.
    QTest::newRow("CR LF at end of value")
        << QByteArray("ZEPHORIN") << QByteArray("WPATH") << QByteArray("/tmp/a.wav\r\n");
    // Lines split at the first "=", so this would read back as key A with the value "B=1".
    QTest::newRow("= in key") << QByteArray("ZEPHORIN") << QByteArray("A=B") << QByteArray("1");
    // The line would start with a semicolon and be skipped by every read, so the value would be
    // lost.
    QTest::newRow("key reads as comment")
        << QByteArray("ZEPHORIN") << QByteArray(";A") << QByteArray("1");
    QTest::newRow("key reads as section")
        << QByteArray("ZEPHORIN") << QByteArray("[A]") << QByteArray("1");
    QTest::newRow("empty key") << QByteArray("ZEPHORIN") << QByteArray() << QByteArray("1");
    // Blanks round a key are trimmed on reading, so a key stored under this name could not be
    // found by it.
    QTest::newRow("blank around key")
        << QByteArray("ZEPHORIN") << QByteArray(" A") << QByteArray("1");
    QTest::newRow("LF in section")
        << QByteArray("ZEP\nHORIN") << QByteArray("A") << QByteArray("1");
    QTest::newRow("empty section") << QByteArray() << QByteArray("A") << QByteArray("1");
}

void TestProfile::refusedEdits() {
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    // No value comes back at all, so a caller can't mistake a refusal for an edited text.
    QVERIFY(!sys::ProfileWithValue(testing::IniFixture("other_sections.ini"), section, key, value));
}

void TestProfile::writeFileRoundTrip_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("plain path") << QByteArray("/home/me/sounds/wake.wav");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blanks inside") << QByteArray("/home/me/my sounds/wake up.wav");
    QTest::newRow("trailing blank") << QByteArray("/home/me/wake.wav ");
    QTest::newRow("leading tab") << QByteArray("\t/x");
    QTest::newRow("quoted") << QByteArray("\"/x\"");
    QTest::newRow("equals and semicolon") << QByteArray("/a=b;c/[d].wav");
    QTest::newRow("Japanese") << QByteArray("/音/目覚まし.wav");
    QTest::newRow("255 bytes") << QByteArray(255, 'w');
    // The longest value that a read returns whole; one byte more and the round trip would fail.
    QTest::newRow("4095 bytes") << QByteArray(4095, 'w');
    QTest::newRow("Shift-JIS bytes") << QByteArray(
        "/tmp/\x83"
        "e\x83X\x83g.wav");
}

void TestProfile::writeFileRoundTrip() {
    QFETCH(QByteArray, value);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Zephorin.Ini");
    // Creates the file, so the next write has to replace a line that is already there.
    QVERIFY(sys::WritePrivateProfileString(path, "ZEPHORIN", "WPATH", "first"));
    QVERIFY(sys::WritePrivateProfileString(path, "ZEPHORIN", "WPATH", value));
    // "default" equals none of the values, so a read that fell back to it would fail.
    QCOMPARE(sys::GetPrivateProfileString(path, "ZEPHORIN", "WPATH", "default"), value);
    // Nothing may stay behind beside the settings file, such as a helper file used while writing.
    QCOMPARE(testing::DirEntries(dir.path()), QStringList{"Zephorin.Ini"});
}

// Takes the three ways of adding in turn: a new file with its section, a key in an existing
// section, and a second section at the end.
void TestProfile::newFileBytes() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Zephorin.Ini");
    QVERIFY(sys::WritePrivateProfileString(path, "ZEPHORIN", "ALARM", "2"));
    QVERIFY(sys::WritePrivateProfileString(path, "ZEPHORIN", "WPATH", "/s/w.wav"));
    QVERIFY(sys::WritePrivateProfileString(path, "Other", "K", "v"));
    QCOMPARE(testing::ReadFile(path),
             QByteArray("[ZEPHORIN]\r\nALARM=2\r\nWPATH=/s/w.wav\r\n[Other]\r\nK=v\r\n"));
}

void TestProfile::writeThroughLinks_data() {
    QTest::addColumn<bool>("relative");
    QTest::addColumn<int>("chain");
    QTest::addColumn<int>("mode");
    QTest::newRow("absolute link, 0640") << false << 1 << 0640;
    QTest::newRow("relative link, 0600") << true << 1 << 0600;
    // The target has no write permission for anyone. For an ordinary user opening it for writing
    // fails, yet the write is expected to succeed and leave the mode at 0444.
    QTest::newRow("chain of three, 0444") << true << 3 << 0444;
}

void TestProfile::writeThroughLinks() {
    QFETCH(bool, relative);
    QFETCH(int, chain);
    QFETCH(int, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("real"));
    const QString target = dir.filePath("real/settings.ini");
    testing::WriteFile(target, testing::IniFixture("header_only.ini"));
    // Set after the content is written, since mode 0444 would keep an ordinary user from writing
    // it.
    QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(mode)) == 0);

    QString pointsTo = relative ? QString("real/settings.ini") : target;
    QString link;
    // Each link points to the one made before it. A chain of 3 gives link2, link1, link0 and then
    // the real file, and the loop ends with link naming the outermost.
    for (int i = 0; i < chain; ++i) {
        link = dir.filePath(QString("link%1").arg(i));
        QVERIFY(QFile::link(pointsTo, link));
        // A relative target is resolved from the folder that holds the link. All links are in one
        // folder, so the bare file name is enough.
        pointsTo = relative ? QFileInfo(link).fileName() : link;
    }

    QVERIFY(sys::WritePrivateProfileString(link, "ZEPHORIN", "BEEPS", "20"));
    // Replacing the link itself with a regular file would also read back correctly, but would cut
    // it off from the real file.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(testing::ReadFile(target), QByteArray("[ZEPHORIN]\r\nBEEPS=20\r\n"));
    QCOMPARE(int(ModeOf(target)), mode);
    // The folder of the real file is the one to check for leftovers, not the folder of the links.
    QCOMPARE(testing::DirEntries(dir.filePath("real")), QStringList{"settings.ini"});
}

void TestProfile::failedWriteKeepsFile_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    // Written as it is, this value would end its line and open a new section.
    QTest::newRow("LF in path") << QByteArray("WPATH") << QByteArray("/tmp/x\n[EVIL]");
    QTest::newRow("CR in path") << QByteArray("MPATH") << QByteArray("/tmp/x\rALARM=3");
    QTest::newRow("bad key") << QByteArray("A=B") << QByteArray("1");
}

void TestProfile::failedWriteKeepsFile() {
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Zephorin.Ini");
    // Not empty, so a write that cleared the file before noticing the bad value would be caught.
    const QByteArray before = testing::IniFixture("other_sections.ini");
    testing::WriteFile(path, before);
    QVERIFY(!sys::WritePrivateProfileString(path, "ZEPHORIN", key, value));
    QCOMPARE(testing::ReadFile(path), before);
    QCOMPARE(testing::DirEntries(dir.path()), QStringList{"Zephorin.Ini"});
}

// Each row fails in the file system and not over the value, which is a plain 1.
void TestProfile::unwritablePlace_data() {
    QTest::addColumn<QString>("where");  // relative to the temporary folder, or absolute
    QTest::newRow("folder is a regular file") << QString("blocker/Zephorin.Ini");
    QTest::newRow("folder missing") << QString("absent/Zephorin.Ini");
    QTest::newRow("the path is a folder") << QString("folder");
    // The kernel lets nobody create files here, so the row also holds for root, whom ordinary
    // permissions would not stop.
    QTest::newRow("under /proc") << QString("/proc/Zephorin.Ini");
    QTest::newRow("under a /proc file") << QString("/proc/self/status/Zephorin.Ini");
    QTest::newRow("empty name") << QString();
}

void TestProfile::unwritablePlace() {
    QFETCH(QString, where);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    testing::WriteFile(dir.filePath("blocker"), "not a folder\n");
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    // An empty name is passed on as it is; joined to the folder it would no longer be empty.
    const QString path = where.isEmpty() || where.startsWith('/') ? where : dir.filePath(where);
    // Taken after the setup and before the write, so that any file the failed write leaves behind
    // shows as a difference.
    const QStringList entries = testing::DirEntries(dir.path());

    QVERIFY(!sys::WritePrivateProfileString(path, "ZEPHORIN", "ALARM", "1"));
    QCOMPARE(testing::DirEntries(dir.path()), entries);
    QCOMPARE(testing::ReadFile(dir.filePath("blocker")), QByteArray("not a folder\n"));
    QVERIFY(testing::DirEntries(dir.filePath("folder")).isEmpty());
}

void TestProfile::failedWriteSaysWhy_data() {
    QTest::addColumn<QString>("where");  // relative to the temporary folder, or absolute
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("reason");
    // The expected text is asked of the system when the test runs, so the rows hold in whatever
    // language it words its errors.
    const auto system = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    QTest::newRow("folder is a regular file")
        << QString("blocker/Zephorin.Ini") << QByteArray("1") << system(ENOTDIR);
    QTest::newRow("folder missing")
        << QString("absent/Zephorin.Ini") << QByteArray("1") << system(ENOENT);
    QTest::newRow("link loop") << QString("loop") << QByteArray("1") << system(ELOOP);
    // This fails while the old content is being read, before any writing. Only the start of the
    // message is compared, up to the reason.
    QTest::newRow("the path is a folder")
        << QString("folder") << QByteArray("1") << QString("cannot read it: ");
    // Here the path is good and the value is refused, so there is no system error to report.
    QTest::newRow("line break in the value")
        << QString("Zephorin.Ini") << QByteArray("a\nb") << QString("cannot be stored");
    QTest::newRow("empty name") << QString() << QByteArray("1") << QString("no file name");
}

void TestProfile::failedWriteSaysWhy() {
    QFETCH(QString, where);
    QFETCH(QByteArray, value);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    testing::WriteFile(dir.filePath("blocker"), "not a folder\n");
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    // A link to itself can never be resolved, which gives ELOOP.
    QVERIFY(QFile::link(dir.filePath("loop"), dir.filePath("loop")));
    const QString path = where.isEmpty() || where.startsWith('/') ? where : dir.filePath(where);

    QString why;
    // The last argument receives the reason; the calls in the other tests leave it out.
    QVERIFY(!sys::WritePrivateProfileString(path, "ZEPHORIN", "ALARM", value, &why));
    QVERIFY2(why.contains(reason), qPrintable(why));
    // The settings file's own error carries it too.
    sys::TIniFile ini(path);
    try {
        ini.WriteString("ZEPHORIN", "ALARM", QString::fromUtf8(value));
        QFAIL("no exception");
    } catch (const sys::EIniFileError& e) {
        // The exception must carry the same reason as the direct call, whether the path or the
        // value caused it.
        QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
    }
}

void TestProfile::unreadableFileReadsDefault() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The path is the folder itself: a file that can't be read counts as one without the key.
    QCOMPARE(sys::GetPrivateProfileString(dir.path(), "ZEPHORIN", "ALARM", "d"), QByteArray("d"));
    QCOMPARE(sys::GetPrivateProfileString(dir.filePath("none.ini"), "ZEPHORIN", "ALARM", "d"),
             QByteArray("d"));
    // Reading must not create the file it did not find.
    QVERIFY(!QFileInfo::exists(dir.filePath("none.ini")));
}

void TestProfile::iniFileStringRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("Japanese") << QString("/音/目覚まし.wav");
    // A leading U+FEFF is text like any other here, not a byte order mark to drop.
    QTest::newRow("leading U+FEFF") << QString(QChar(0xFEFF)) + "/x.wav";
    // Two in a row, so that dropping just one at the start would still be noticed.
    QTest::newRow("U+FEFF twice") << QString(2, QChar(0xFEFF));
    QTest::newRow("U+FEFF inside") << QString("/a") + QChar(0xFEFF) + "b.mid";
}

// Whatever text WriteString stores, ReadString gives back.
void TestProfile::iniFileStringRoundTrip() {
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    sys::TIniFile ini(dir.filePath("Zephorin.Ini"));
    ini.WriteString("ZEPHORIN", "MPATH", text);
    // "none" differs from all the texts, so falling back to the default can't pass for a match.
    QCOMPARE(ini.ReadString("ZEPHORIN", "MPATH", "none"), text);
}

void TestProfile::iniFileReadInteger_data() {
    QTest::addColumn<QByteArray>("line");  // the ALARM line in [ZEPHORIN], empty for none
    QTest::addColumn<int>("expected");     // default is -7
    QTest::newRow("number") << QByteArray("ALARM=12") << 12;
    QTest::newRow("blanks trimmed by the file") << QByteArray("ALARM =  12  ") << 12;
    // The quotes protect the blank from being trimmed, but the number reader skips blanks before a
    // number itself.
    QTest::newRow("quoted leading blank skipped") << QByteArray("ALARM=\" 7\"") << 7;
    // The blank survives inside the quotes and the number reader refuses it at the end, so the
    // default comes back. Without quotes, two rows up, it is trimmed first.
    QTest::newRow("quoted trailing blank: default") << QByteArray("ALARM=\"7 \"") << -7;
    QTest::newRow("hex") << QByteArray("ALARM=0x1F") << 31;
    QTest::newRow("empty value: default") << QByteArray("ALARM=") << -7;
    // The line stays empty, so the section has a blank line and no ALARM.
    QTest::newRow("missing key: default") << QByteArray() << -7;
    QTest::newRow("no number: default") << QByteArray("ALARM=three") << -7;
    // A stored 0 is a value of its own and must not be taken for "nothing there".
    QTest::newRow("zero is not the default") << QByteArray("ALARM=0") << 0;
}

void TestProfile::iniFileReadInteger() {
    QFETCH(QByteArray, line);
    QFETCH(int, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Zephorin.Ini");
    // BEEPS follows so that an empty or odd ALARM line is not also the end of the file.
    testing::WriteFile(path, "[ZEPHORIN]\r\n" + line + "\r\nBEEPS=1\r\n");
    const sys::TIniFile ini(path);
    QCOMPARE(ini.ReadInteger("ZEPHORIN", "ALARM", -7), expected);
}

// An empty text column selects WriteInteger, so this table can't express writing an empty string.
void TestProfile::iniFileKeepsLinesThatReadTheSame_data() {
    QTest::addColumn<QByteArray>("line");  // the key's line in [ZEPHORIN]
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");  // WriteString's text; empty: WriteInteger(number)
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("written");  // the line after the write
    // Numbers are compared by what the line reads as, not by its spelling: 0x1F is 31, so the
    // hexadecimal and the blanks stay.
    QTest::newRow("hex that reads as the number") << QByteArray("ALARM = 0x1F") << "ALARM"
                                                  << "" << 31 << QByteArray("ALARM = 0x1F");
    QTest::newRow("another number") << QByteArray("ALARM = 0x1F") << "ALARM"
                                    << "" << 30 << QByteArray("ALARM=30");
    QTest::newRow("blank before the number") << QByteArray("beeps=\" 7\"") << "BEEPS"
                                             << "" << 7 << QByteArray("beeps=\" 7\"");
    // Read as 65538, so not the 2 that 16-bit memory would hold.
    QTest::newRow("beyond 16 bits") << QByteArray("ALARM=65538") << "ALARM"
                                    << "" << 2 << QByteArray("ALARM=2");
    // "three" is no number, but a read with default 0 would return 0 for it. The line must still
    // be replaced: unreadable is not the same as equal.
    QTest::newRow("no number: written") << QByteArray("TWAIT=three") << "TWAIT"
                                        << "" << 0 << QByteArray("TWAIT=0");
    // Shift-JIS bytes read as U+FFFD each: that text keeps them.
    QTest::newRow("other encoding, read text") << QByteArray(
                                                      "WPATH=/tmp/\x83"
                                                      "e\x83X\x83g.wav")
                                               << "WPATH"
                                               << QString::fromUtf8(
                                                      "/tmp/\xEF\xBF\xBD"
                                                      "e\xEF\xBF\xBDX\xEF\xBF\xBDg.wav")
                                               << 0
                                               << QByteArray(
                                                      "WPATH=/tmp/\x83"
                                                      "e\x83X\x83g.wav");
    // The new text differs from what the old bytes read as, so the whole line is replaced and none
    // of the old bytes remain.
    QTest::newRow("other encoding, new text")
        << QByteArray(
               "WPATH=/tmp/\x83"
               "e\x83X\x83g.wav")
        << "WPATH" << QString("/tmp/t.wav") << 0 << QByteArray("WPATH=/tmp/t.wav");
    QTest::newRow("UTF-8 text, same")
        << QByteArray("mpath = /音/夜.mid") << "MPATH" << QString("/音/夜.mid") << 0
        << QByteArray("mpath = /音/夜.mid");
}

// A write changes a key's line only when the line reads as something else than what is written.
void TestProfile::iniFileKeepsLinesThatReadTheSame() {
    QFETCH(QByteArray, line);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Zephorin.Ini");
    // Text on both sides of the line, so that the last check sees any change outside it.
    const QByteArray head = "; mine\r\n[ZEPHORIN]\r\n";
    const QByteArray tail = "\r\nOther=1\r\n";
    testing::WriteFile(path, head + line + tail);
    sys::TIniFile ini(path);
    if (text.isEmpty()) {
        ini.WriteInteger("ZEPHORIN", key, number);
        // The default is one off the number, so the check passes only if the file really supplied
        // it.
        QCOMPARE(ini.ReadInteger("ZEPHORIN", key, number + 1), number);
    } else {
        ini.WriteString("ZEPHORIN", key, text);
        QCOMPARE(ini.ReadString("ZEPHORIN", key, "none"), text);
    }
    // Compares the whole file: the line as the row expects it, everything round it byte for byte.
    QCOMPARE(testing::ReadFile(path), head + written + tail);
}

void TestProfile::iniFileTouchesNothingUntilWritten() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder "sub" does not exist yet, so creating anything this early would show up.
    const QString path = dir.filePath("sub/Zephorin.Ini");
    sys::TIniFile ini(path);
    QCOMPARE(ini.FileName(), path);
    QCOMPARE(ini.ReadString("ZEPHORIN", "WPATH", "none"), QString("none"));
    QCOMPARE(ini.ReadInteger("ZEPHORIN", "ALARM", 4), 4);
    // Neither the constructor nor a read may create the folder or the file.
    QVERIFY(testing::DirEntries(dir.path()).isEmpty());

    // The test makes the folder itself because a write does not: a missing folder is an error, as
    // unwritablePlace shows.
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    ini.WriteInteger("ZEPHORIN", "ALARM", -2);
    ini.WriteString("ZEPHORIN", "WPATH", "/音.wav");
    // Text is stored as UTF-8 and without a byte order mark.
    QCOMPARE(testing::ReadFile(path), QByteArray("[ZEPHORIN]\r\nALARM=-2\r\nWPATH=/音.wav\r\n"));
    QCOMPARE(ini.ReadString("zephorin", "wpath", ""), QString("/音.wav"));
    QCOMPARE(ini.ReadInteger("ZEPHORIN", "ALARM", 4), -2);
}

void TestProfile::iniFileSeesHandEdits() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Zephorin.Ini");
    sys::TIniFile ini(path);
    ini.WriteInteger("ZEPHORIN", "TWAIT", 3);
    // Changes the file behind the object's back, as a user with an editor would.
    testing::WriteFile(path, "[ZEPHORIN]\r\nTWAIT=10\r\n");
    // Both the value written earlier and the default are 3, so only a fresh read of the file gives
    // 10.
    QCOMPARE(ini.ReadInteger("ZEPHORIN", "TWAIT", 3), 10);
    // A write has to start from the file as it is now. Starting from remembered content would put
    // TWAIT back to 3.
    ini.WriteInteger("ZEPHORIN", "BEEPS", 6);
    QCOMPARE(testing::ReadFile(path), QByteArray("[ZEPHORIN]\r\nTWAIT=10\r\nBEEPS=6\r\n"));
}

void TestProfile::iniFileWriteFailureThrows() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    testing::WriteFile(dir.filePath("blocker"), "x");
    // "blocker" is a regular file, so nothing can be created below it. The constructor does not
    // complain; the error comes with the first write.
    sys::TIniFile ini(dir.filePath("blocker/Zephorin.Ini"));
    QVERIFY_THROWS_EXCEPTION(sys::EIniFileError, ini.WriteInteger("ZEPHORIN", "ALARM", 1));
    QVERIFY_THROWS_EXCEPTION(sys::EIniFileError, ini.WriteString("ZEPHORIN", "WPATH", "/a"));

    sys::TIniFile good(dir.filePath("Zephorin.Ini"));
    // The path is fine here and the line break is what gets refused, with the same exception type
    // as a file error.
    QVERIFY_THROWS_EXCEPTION(sys::EIniFileError, good.WriteString("ZEPHORIN", "WPATH", "a\nb"));
    // The refusal comes before anything is created, so not even an empty file is left.
    QVERIFY(!QFileInfo::exists(dir.filePath("Zephorin.Ini")));
    // The error derives from the program's own exception, which the error box shows.
    try {
        good.WriteString("ZEPHORIN", "WPATH", "a\rb");
        QFAIL("no exception");
    } catch (const sys::Exception& e) {
        // The message names the file, so that the user can tell which one could not be written.
        QVERIFY(e.Message().contains("Zephorin.Ini"));
    }
}

// Runs the slots under a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestProfile)
#include "test_profile.moc"
