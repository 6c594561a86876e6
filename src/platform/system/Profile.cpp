#include "platform/system/Profile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/system/Descriptor.h"
#include "platform/system/Files.h"
#include "platform/system/Log.h"

namespace sys {

struct SaveHold {
    QString target;  // the file's path, links followed
    Descriptor folder{-1};
    // The file under the name when the lock was taken, then each one a save put in its place:
    // another save may be waiting on any of them.
    std::list<Descriptor> files;
};

namespace {

// The locks held by this thread's saves, for the files those saves put in place.
thread_local QList<SaveHold*> tHolds;

// One line of the text: [begin, end) is its content, `next` the start of the line after it
// (end == next only for a last line without its line end).
struct Line {
    qsizetype begin;
    qsizetype end;
    qsizetype next;
};

enum class Kind { Blank, Comment, Section, Key, Other };

struct Parsed {
    Kind kind = Kind::Blank;
    QByteArray name;
    QByteArray value;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArray Trimmed(const QByteArray& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && IsBlank(text[from]))
        ++from;
    while (to > from && IsBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Only ASCII letters fold: bytes of UTF-8 characters must match exactly.
bool SameName(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

QList<Line> SplitLines(const QByteArray& content) {
    QList<Line> lines;
    const qsizetype n = content.size();
    qsizetype i = content.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < n) {
        qsizetype end = i;
        while (end < n && content[end] != '\r' && content[end] != '\n')
            ++end;
        qsizetype next = end;
        if (next < n) {
            const bool crlf = content[next] == '\r' && next + 1 < n && content[next + 1] == '\n';
            next += crlf ? 2 : 1;
        }
        lines.append({i, end, next});
        i = next;
    }
    return lines;
}

Parsed Parse(const QByteArray& content, const Line& line) {
    Parsed p;
    const QByteArray text = Trimmed(content.mid(line.begin, line.end - line.begin));
    if (text.isEmpty())
        return p;
    if (text.startsWith(';')) {
        p.kind = Kind::Comment;
        return p;
    }
    const qsizetype close = text.lastIndexOf(']');
    if (text.startsWith('[') && close > 0) {
        p.kind = Kind::Section;
        p.name = Trimmed(text.mid(1, close - 1));
        return p;
    }
    const qsizetype eq = text.indexOf('=');
    if (eq < 0) {
        p.kind = Kind::Other;
        return p;
    }
    p.kind = Kind::Key;
    p.name = Trimmed(text.left(eq));
    p.value = Trimmed(text.mid(eq + 1));
    return p;
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

bool QuotedPair(const QByteArray& v) {
    return v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front();
}

// Where the section lies: its header line and the line after its last line.
struct SectionSpan {
    qsizetype header = -1;
    qsizetype stop = -1;
};

SectionSpan FindSection(const QByteArray& content, const QList<Line>& lines,
                        const QByteArray& section) {
    SectionSpan span;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Parsed p = Parse(content, lines[i]);
        if (p.kind != Kind::Section)
            continue;
        if (span.header >= 0) {
            span.stop = i;
            return span;
        }
        if (SameName(p.name, section))
            span.header = i;
    }
    if (span.header >= 0)
        span.stop = lines.size();
    return span;
}

qsizetype FindKey(const QByteArray& content, const QList<Line>& lines, const SectionSpan& span,
                  const QByteArray& key) {
    for (qsizetype i = span.header + 1; i < span.stop; ++i) {
        const Parsed p = Parse(content, lines[i]);
        if (p.kind == Kind::Key && SameName(p.name, key))
            return i;
    }
    return -1;
}

// The file's own line end: the first one in it, CR LF when it has none.
QByteArray LineEndOf(const QByteArray& content) {
    for (qsizetype i = 0; i < content.size(); ++i) {
        if (content[i] == '\n')
            return "\n";
        if (content[i] == '\r')
            return i + 1 < content.size() && content[i + 1] == '\n' ? "\r\n" : "\r";
    }
    return "\r\n";
}

bool HasLineBreak(const QByteArray& text) {
    return text.contains('\r') || text.contains('\n');
}

// A name that reads back as itself: not empty, no line break, no blanks around it.
bool StorableName(const QByteArray& name) {
    return !name.isEmpty() && !HasLineBreak(name) && Trimmed(name) == name;
}

// Reading trims blanks and drops one pair of quotes, so a value that begins or ends with a
// blank, or is itself quoted, is written in quotes to come back unchanged.
QByteArray StoredValue(const QByteArray& value) {
    const bool guard = !value.isEmpty() && (IsBlank(value.front()) || IsBlank(value.back()));
    if (guard || QuotedPair(value))
        return '"' + value + '"';
    return value;
}

// The bytes a read gives for a key's line: trimmed, one pair of quotes dropped, cut.
QByteArray ValueOf(const QByteArray& content, const Line& line) {
    QByteArray value = Parse(content, line).value;
    if (QuotedPair(value))
        value = value.mid(1, value.size() - 2);
    return CutUtf8(value, kProfileValueMax);
}

// Qt's account of a failed step on `file`, with the system's error text `error` (errno, cleared
// before the step) when Qt left it out: a short write, for one, reads "Unknown error".
QString Reason(const QFileDevice& file, int error) {
    const QString text = file.errorString();
    if (error == 0)
        return text;
    const QString system = ErrorText(error);
    if (text.contains(system))
        return text;
    return text == QFile().errorString() ? system : text + ": " + system;
}

// What lies at a profile file's path.
struct OnDisk {
    enum Status { Missing, Refused, Read };
    Status status = Missing;
    QByteArray bytes;   // Read: the whole file
    struct stat st {};  // Read: the file as it was opened
    QString why;        // Refused
};

// Opened without waiting (an open for reading waits on a FIFO until a writer comes) and checked
// on the open descriptor, so nothing can be put in its place between the check and the read.
// The read is bounded as well: a file may grow meanwhile, and files under /proc claim no size.
OnDisk ReadProfileFile(const QString& fileName) {
    OnDisk disk;
    const Descriptor fd(::open(QFile::encodeName(fileName).constData(),
                               O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.ok()) {
        if (errno != ENOENT) {
            disk.status = OnDisk::Refused;
            disk.why = ErrorText(errno);
        }
        return disk;
    }
    disk.status = OnDisk::Refused;
    const QString tooLarge = QString("larger than %1 bytes").arg(kProfileFileMax);
    if (::fstat(fd.get(), &disk.st) != 0) {
        disk.why = ErrorText(errno);
        return disk;
    }
    if (!S_ISREG(disk.st.st_mode)) {
        disk.why = "not a regular file";
        return disk;
    }
    if (disk.st.st_size > kProfileFileMax) {
        disk.why = tooLarge;
        return disk;
    }
    CappedBytes read = ReadCapped(fd.get(), kProfileFileMax, disk.st.st_size);
    if (read.error != 0) {
        disk.why = ErrorText(read.error);
        return disk;
    }
    if (read.overCap) {
        disk.why = tooLarge;
        return disk;
    }
    disk.bytes = std::move(read.bytes);
    disk.status = OnDisk::Read;
    return disk;
}

// The file a write must replace: the end of a chain of symbolic links, so the link stays.
std::optional<QString> WriteTarget(const QString& fileName) {
    QFileInfo info(fileName);
    for (int depth = 0; depth < 40; ++depth) {
        if (!info.isSymLink())
            return info.filePath();
        info.setFile(info.symLinkTarget());
    }
    return std::nullopt;
}

// False, with the reason in `why` when given.
bool Refuse(QString* why, const QString& reason) {
    if (why)
        *why = reason;
    return false;
}

// The new file is ours; the old one may belong to someone else (root saving a user's file). The
// mode comes after the owner, since a change of owner clears the set-user and set-group bits.
std::optional<QString> TakeOwnerAndMode(int fd, const struct stat& old) {
    struct stat made {};
    if (::fstat(fd, &made) != 0)
        return ErrorText(errno);
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        return QString("cannot give the new file the owner %1:%2 (%3)")
            .arg(old.st_uid)
            .arg(old.st_gid)
            .arg(ErrorText(errno));
    }
    // The mode from stat itself: QFileInfo reports what we may do, which for root is everything.
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return ErrorText(errno);
    return std::nullopt;
}

// The folder's permissions forbid new files in it (where they merely run out, as on a full file
// system, a write in place would fail or fill it all the same).
bool FolderTakesNoFiles(const QString& target) {
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    return ::faccessat(AT_FDCWD, folder.constData(), W_OK, AT_EACCESS) != 0 &&
           (errno == EACCES || errno == EPERM);
}

bool WriteAt(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Over the old bytes, then cut to the new length: a kill or a power cut in between leaves a mix
// of the two, so this is not crash-safe. A failure short of that puts the old bytes back; the
// room is reserved first so that a full disk fails before anything is written.
bool WriteInPlace(const QString& target, const QByteArray& bytes, const OnDisk& old, QString* why) {
    Descriptor fd(::open(QFile::encodeName(target).constData(),
                         O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.ok())
        return Refuse(why, ErrorText(errno));
    struct stat now {};
    if (::fstat(fd.get(), &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != old.st.st_dev ||
        now.st_ino != old.st.st_ino) {
        return Refuse(why, "replaced by another file while being saved");
    }
    if (bytes.size() > now.st_size &&
        ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0 &&
        errno != EOPNOTSUPP) {
        return Refuse(why, ErrorText(errno));
    }
    if (!WriteAt(fd.get(), bytes) || ::ftruncate(fd.get(), off_t(bytes.size())) != 0) {
        QString reason = ErrorText(errno);
        if (!WriteAt(fd.get(), old.bytes) || ::ftruncate(fd.get(), off_t(old.bytes.size())) != 0)
            reason += "; the old bytes could not be put back: " + ErrorText(errno);
        else if (::fsync(fd.get()) != 0)
            reason += "; the old bytes put back could not be flushed: " + ErrorText(errno);
        return Refuse(why, reason);
    }
    if (::fsync(fd.get()) != 0 || !fd.close())
        return Refuse(why, ErrorText(errno));
    qCDebug(LogSettings).noquote() << "written in place:" << target;
    return true;
}

// The rename lasts only once the folder is on disk as well. It has happened by now, so the
// save stands whatever this gives.
void SyncFolder(const QString& target) {
    const Descriptor fd(::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.ok() || ::fsync(fd.get()) != 0)
        qCWarning(LogSettings).noquote()
            << "folder of" << target << "not flushed:" << ErrorText(errno);
}

// The extended attributes a replacement must carry to give the same access and keep what the
// user attached: the access ACL and the user's own attributes.
bool Carried(const QByteArray& name) {
    return name.startsWith("user.") || name == "system.posix_acl_access";
}

// The names of the attributes of `path` (or of the open file `fd`, when `path` is empty) that a
// replacement carries; nothing when they cannot be listed.
std::optional<QList<QByteArray>> CarriedNames(const QByteArray& path, int fd) {
    QByteArray names;
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t size = path.isEmpty() ? ::flistxattr(fd, nullptr, 0)
                                            : ::listxattr(path.constData(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? std::make_optional(QList<QByteArray>()) : std::nullopt;
        names.resize(size);
        const ssize_t got = path.isEmpty()
                                ? ::flistxattr(fd, names.data(), size_t(names.size()))
                                : ::listxattr(path.constData(), names.data(), size_t(names.size()));
        if (got >= 0) {
            names.truncate(got);
            QList<QByteArray> carried;
            for (const QByteArray& name : names.split('\0')) {
                if (Carried(name))
                    carried.append(name);
            }
            return carried;
        }
        if (errno != ERANGE)
            return std::nullopt;  // else grown meanwhile: again
    }
    return std::nullopt;
}

// Gives the new file `fd` the old file's carried attributes, and only those: an ACL the new
// file took from the folder's default would give access the old one did not. The mode again
// last, as the ACL's mask sets the group's bits. The reason when that cannot be done.
std::optional<QString> TakeAttributes(int fd, const QString& target, const struct stat& old) {
    const QByteArray path = QFile::encodeName(target);
    // The user's attributes are set only by one who may write the file.
    if (::fchmod(fd, 0600) != 0)
        return ErrorText(errno);
    const std::optional<QList<QByteArray>> wanted = CarriedNames(path, -1);
    const std::optional<QList<QByteArray>> present = CarriedNames({}, fd);
    if (!wanted || !present)
        return "cannot list the extended attributes: " + ErrorText(errno);
    for (const QByteArray& name : *present) {
        if (!wanted->contains(name) && ::fremovexattr(fd, name.constData()) != 0 &&
            errno != ENODATA)
            return QString("cannot remove %1 from the new file: %2")
                .arg(QString::fromUtf8(name), ErrorText(errno));
    }
    for (const QByteArray& name : *wanted) {
        QByteArray value;
        ssize_t size = ::getxattr(path.constData(), name.constData(), nullptr, 0);
        if (size >= 0) {
            value.resize(size);
            size = ::getxattr(path.constData(), name.constData(), value.data(), size_t(size));
        }
        if (size < 0 || ::fsetxattr(fd, name.constData(), value.constData(), size_t(size), 0) != 0)
            return QString("cannot give the new file %1: %2")
                .arg(QString::fromUtf8(name), ErrorText(errno));
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return ErrorText(errno);
    return std::nullopt;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The lock of the save under way in this thread that `target`, or the file `old` read there,
// belongs to; null when there is none.
SaveHold* HoldOf(const QString& target, const OnDisk& old) {
    for (SaveHold* hold : std::as_const(tHolds)) {
        if (hold->target == target)
            return hold;
        for (const Descriptor& fd : hold->files) {
            struct stat held {};
            if (old.status == OnDisk::Read && ::fstat(fd.get(), &held) == 0 &&
                SameFile(held, old.st))
                return hold;
        }
    }
    return nullptr;
}

// The new file `fd`, about to take the name, locked for the rest of the save: a save that opens
// it once it is there waits, as it would on the old one.
void HoldNewFile(const QString& target, const OnDisk& old, int fd) {
    SaveHold* hold = HoldOf(target, old);
    if (!hold)
        return;
    // A copy of the descriptor keeps the lock once the file is closed.
    Descriptor& copy = hold->files.emplace_back(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (copy.ok() && ::flock(copy.get(), LOCK_EX | LOCK_NB) == 0)
        return;
    const int error = errno;
    hold->files.pop_back();
    // Where the save holds nothing, its lock said so already.
    if (hold->folder.ok() || !hold->files.empty())
        qCWarning(LogSettings).noquote()
            << "the new file of" << target << "not locked:" << ErrorText(error);
}

// Replaces the file at `target` (or makes it, when there is none) with `bytes`.
bool Replace(const QString& target, const QByteArray& bytes, const OnDisk& old, QString* why) {
    const bool existed = old.status == OnDisk::Read;
    // A new file would take this name away from the file's other names.
    if (existed && old.st.st_nlink > 1)
        return WriteInPlace(target, bytes, old, why);
    QSaveFile file(target);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int error = errno;
        if (existed && FolderTakesNoFiles(target))
            return WriteInPlace(target, bytes, old, why);
        // A shared install, say: no save will ever work there, and the user should know why.
        if (FolderTakesNoFiles(target))
            return Refuse(why, QString("its folder %1 takes no new files (%2)")
                                   .arg(QFileInfo(target).absolutePath(), ErrorText(error)));
        return Refuse(why, Reason(file, error));
    }
    if (existed) {
        if (const std::optional<QString> reason = TakeOwnerAndMode(file.handle(), old.st))
            return Refuse(why, *reason);
        // Where the new file cannot carry the old one's access rules, the old file is written
        // (it keeps them), or nothing.
        if (const std::optional<QString> reason = TakeAttributes(file.handle(), target, old.st)) {
            qCInfo(LogSettings).noquote() << "written in place:" << target << "-" << *reason;
            file.cancelWriting();
            return WriteInPlace(target, bytes, old, why);
        }
    }
    // Flushed here and checked: commit() alone takes a short write at close for success and
    // renames a cut file over the old one (a full disk, a file-size limit). It syncs the file
    // too, but does not check that either.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush())
        return Refuse(why, Reason(file, errno));
    if (::fsync(file.handle()) != 0)
        return Refuse(why, "cannot flush it to disk: " + ErrorText(errno));
    HoldNewFile(target, old, file.handle());
    errno = 0;
    if (!file.commit())
        return Refuse(why, Reason(file, errno));
    SyncFolder(target);
    return true;
}

}  // namespace

QByteArray CutUtf8(const QByteArray& bytes, qsizetype maxBytes) {
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype cut = maxBytes;
    // Step back over at most three continuation bytes to the start of the split character.
    for (int back = 0; back < 3 && cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    if ((uchar(bytes[cut]) & 0xC0) == 0x80)
        cut = maxBytes;  // not UTF-8 here anyway: keep the plain byte limit
    return bytes.left(cut);
}

std::optional<QByteArray> ProfileValue(const QByteArray& content, const QByteArray& section,
                                       const QByteArray& key) {
    const QList<Line> lines = SplitLines(content);
    const SectionSpan span = FindSection(content, lines, section);
    if (span.header < 0)
        return std::nullopt;
    const qsizetype at = FindKey(content, lines, span, key);
    if (at < 0)
        return std::nullopt;
    return ValueOf(content, lines[at]);
}

std::optional<QByteArray> ProfileWithValue(const QByteArray& content, const QByteArray& section,
                                           const QByteArray& key, const QByteArray& value,
                                           const SameValue& same) {
    if (!StorableName(section) || !StorableName(key) || key.contains('=') || key.startsWith(';') ||
        key.startsWith('[') || HasLineBreak(value)) {
        return std::nullopt;
    }
    const QByteArray eol = LineEndOf(content);
    const QByteArray keyLine = key + '=' + StoredValue(value);
    const QList<Line> lines = SplitLines(content);
    const SectionSpan span = FindSection(content, lines, section);

    QByteArray out = content;
    if (span.header < 0) {
        QByteArray added;
        if (!lines.isEmpty() && lines.back().end == lines.back().next)
            added += eol;
        added += '[' + section + ']' + eol + keyLine + eol;
        return out + added;
    }
    const qsizetype at = FindKey(content, lines, span, key);
    if (at >= 0) {
        const Line& line = lines[at];
        const QByteArray stored = ValueOf(content, line);
        if (same ? same(stored) : stored == value)
            return out;
        return out.replace(line.begin, line.end - line.begin, keyLine);
    }
    qsizetype last = span.header;
    for (qsizetype i = span.header + 1; i < span.stop; ++i) {
        if (Parse(content, lines[i]).kind != Kind::Blank)
            last = i;
    }
    const Line& after = lines[last];
    // A lone CR put before a line that starts with LF would join the two into one CR LF and
    // swallow that line: end the added line with CR LF there.
    const bool joins = eol == "\r" && after.next < content.size() && content[after.next] == '\n';
    const QByteArray added =
        (after.end == after.next ? eol : QByteArray()) + keyLine + (joins ? "\r\n" : eol);
    return out.insert(after.next, added);
}

namespace {

using Deadline = std::chrono::steady_clock::time_point;

// Waits until `deadline` for the lock of `fd`: 0 once held, else the error (EWOULDBLOCK when
// the wait ran out). The wait is the kernel's, which wakes a waiting save as soon as the lock is
// let go: one that asked again from time to time would keep losing it to a save that takes it
// back at once. A thread of its own waits, on a copy of the descriptor, so that the wait can be
// given up; the lock is the open file's, which the copy keeps open until its wait ends.
int LockBy(int fd, Deadline deadline) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno != EINTR)
            break;
    }
    if (errno != EWOULDBLOCK)
        return errno;
    struct Wait {
        std::mutex mutex;
        std::condition_variable ended;
        bool over = false;
        int error = 0;
    };
    const auto wait = std::make_shared<Wait>();
    Descriptor copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy.ok())
        return errno;
    std::thread([wait, waiting = copy.get()] {
        int error = 0;
        while (::flock(waiting, LOCK_EX) != 0 && (error = errno) == EINTR)
            error = 0;
        ::close(waiting);
        const std::lock_guard lock(wait->mutex);
        wait->over = true;
        wait->error = error;
        wait->ended.notify_all();
    }).detach();
    copy.release();  // the thread's now
    std::unique_lock lock(wait->mutex);
    if (!wait->ended.wait_until(lock, deadline, [&wait] { return wait->over; }))
        return EWOULDBLOCK;
    return wait->error;
}

// Locks the file at `target` into `hold`: the one under the name once the lock is held, since
// the save that held it may have put another in its place meanwhile. 0 when held or when no
// regular file is there (a save makes it, or refuses what stands there), else the error.
int LockFile(SaveHold& hold, const QByteArray& target, Deadline deadline) {
    for (;;) {
        // Only a regular file is opened: opening a device may do something.
        struct stat named {};
        if (::stat(target.constData(), &named) != 0)
            return errno == ENOENT ? 0 : errno;
        if (!S_ISREG(named.st_mode))
            return 0;
        Descriptor& fd = hold.files.emplace_back(
            ::open(target.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat held {};
        if (!fd.ok() || ::fstat(fd.get(), &held) != 0) {
            const int error = errno;
            hold.files.pop_back();
            if (error == ENOENT)
                continue;  // removed, or replaced between the two looks
            return error;
        }
        const int error = S_ISREG(held.st_mode) ? LockBy(fd.get(), deadline) : 0;
        if (error != 0 || !S_ISREG(held.st_mode)) {
            hold.files.pop_back();
            return error;
        }
        if (::stat(target.constData(), &named) == 0 && SameFile(named, held))
            return 0;
        // Another file took the name while we waited: that one now.
        hold.files.pop_back();
        if (std::chrono::steady_clock::now() >= deadline)
            return EWOULDBLOCK;
    }
}

}  // namespace

ProfileLock::ProfileLock(const QString& fileName, int timeoutMs)
    : hold_(std::make_unique<SaveHold>()) {
    const std::optional<QString> target = WriteTarget(fileName);
    if (!target)
        return;  // no file to save: the save says so
    hold_->target = *target;
    const Deadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const QString timedOut =
        QString("another save of it held the lock for more than %1 ms").arg(timeoutMs);
    // The folder first, by every save that can open it, so that a save that makes the file
    // takes turns with one that finds it.
    QString folderWhy;
    const QByteArray folder = QFile::encodeName(QFileInfo(*target).absolutePath());
    hold_->folder.reset(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!hold_->folder.ok()) {
        if (errno == ENOENT || errno == ENOTDIR)
            return;  // no such folder: the save fails, and says why
        folderWhy = ErrorText(errno);
    } else if (const int error = LockBy(hold_->folder.get(), deadline)) {
        hold_->folder.reset();
        if (error == EWOULDBLOCK) {
            why_ = timedOut;
            return;
        }
        folderWhy = ErrorText(error);  // a file system without locks (some network ones)
    }
    const int error = LockFile(*hold_, QFile::encodeName(*target), deadline);
    if (error == EWOULDBLOCK) {
        hold_ = std::make_unique<SaveHold>();
        why_ = timedOut;
        return;
    }
    if (!hold_->folder.ok() && hold_->files.empty()) {
        // Saved as before there were locks: another instance's save at the same time may mix
        // with this one.
        qCWarning(LogSettings).noquote()
            << "saved without a lock:" << *target << "- its folder:" << folderWhy
            << "- the file:" << (error != 0 ? ErrorText(error) : QString("no file there yet"));
    }
    tHolds.append(hold_.get());
}

ProfileLock::~ProfileLock() {
    tHolds.removeOne(hold_.get());
}

bool SaveFolderTakesNoFiles(const QString& fileName) {
    const std::optional<QString> target = WriteTarget(fileName);
    return target && FolderTakesNoFiles(*target);
}

bool ProfileFileExists(const QString& fileName) {
    struct stat st {};
    return !fileName.isEmpty() && ::stat(QFile::encodeName(fileName).constData(), &st) == 0 &&
           S_ISREG(st.st_mode) && st.st_size <= kProfileFileMax;
}

QByteArray GetPrivateProfileString(const QString& fileName, const QByteArray& section,
                                   const QByteArray& key, const QByteArray& def) {
    const OnDisk disk = ReadProfileFile(fileName);
    if (disk.status == OnDisk::Refused)
        qCWarning(LogSettings).noquote() << "read as no file:" << fileName << "-" << disk.why;
    if (disk.status != OnDisk::Read)
        return def;
    return ProfileValue(disk.bytes, section, key).value_or(def);
}

bool WritePrivateProfileString(const QString& fileName, const QByteArray& section,
                               const QByteArray& key, const QByteArray& value, QString* why,
                               const SameValue& same) {
    if (fileName.isEmpty())
        return Refuse(why, "no file name");
    const std::optional<QString> target = WriteTarget(fileName);
    if (!target)
        return Refuse(why, ErrorText(ELOOP));
    // A file we cannot read must not be replaced by one that lost its other lines.
    const OnDisk old = ReadProfileFile(*target);
    if (old.status == OnDisk::Refused)
        return Refuse(why, "cannot read it: " + old.why);
    const std::optional<QByteArray> updated =
        ProfileWithValue(old.bytes, section, key, value, same);
    if (!updated)
        return Refuse(why, "the key or its value cannot be stored in a settings file");
    // Nothing may be written that the next read would not take.
    if (updated->size() > kProfileFileMax)
        return Refuse(why, QString("it would grow beyond %1 bytes").arg(kProfileFileMax));
    return Replace(*target, *updated, old, why);
}

}  // namespace sys
