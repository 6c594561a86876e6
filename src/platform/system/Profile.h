// Profile (INI) files, read and written as raw bytes so that every line we do not change stays
// exactly as it was.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/system/Files.h"

namespace sys {

// Longest value a read returns, in bytes: a path the system opens.
inline constexpr qsizetype kProfileValueMax = kPathMax;

// Largest profile file that is read or replaced; real ones are a few hundred bytes.
inline constexpr qint64 kProfileFileMax = 1024 * 1024;

// Whether the value a read gives for a key line already says what a write would store; the
// line then stays byte for byte (its letter case, its blanks, its quotes, its encoding).
using SameValue = std::function<bool(const QByteArray& stored)>;

// `bytes` cut to at most `maxBytes`, never in the middle of a UTF-8 character.
QByteArray CutUtf8(const QByteArray& bytes, qsizetype maxBytes);

// The value of `key` in the first `section` of the profile text `content` (names match without
// regard to ASCII letter case, blanks trimmed, one pair of quotes dropped, cut to
// kProfileValueMax bytes), or nothing when the section or the key is missing.
std::optional<QByteArray> ProfileValue(const QByteArray& content, const QByteArray& section,
                                       const QByteArray& key);

// `content` with `key` set to `value` in `section`: the key's line replaced where it stands
// (kept as it is when `same` says its value is already `value`; by default the bytes a read
// gives must equal it), or a line added at the end of the section, or the section added at the
// end; every other byte unchanged. Nothing when the names or the value cannot be stored (a line
// break, "=" or "]" in a name, a line break in the value).
std::optional<QByteArray> ProfileWithValue(const QByteArray& content, const QByteArray& section,
                                           const QByteArray& key, const QByteArray& value,
                                           const SameValue& same = {});

// How long a save waits for another process's save of the same file.
inline constexpr int kProfileLockMs = 2000;

// What a ProfileLock holds (the file and the folder it locked).
struct SaveHold;

// An advisory lock (flock) taken for a whole save of the profile file `fileName`, so that two
// processes saving it take turns whichever of its names (links followed, hard links too) and
// folders they go through. It is taken on the file itself, and on its folder where that can be
// opened: before the first save there is no file to lock. A save replaces the file by another:
// each file a save puts in its place while the lock lives is locked before it takes the name,
// and a save that got the lock of a file no longer under the name waits for the one there now.
// Nothing is made on disk. Other programs, which do not ask for it, are not held back.
class ProfileLock {
  public:
    // Waits at most `timeoutMs` for a save that holds it. Where nothing can be locked (a folder
    // that cannot be read and no file yet, a file system without locks) the save goes ahead
    // without a lock, and the log says so at warning level.
    ProfileLock(const QString& fileName, int timeoutMs);
    ~ProfileLock();
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    // False when another save held it for all of `timeoutMs`; Why() then says so.
    bool Held() const { return why_.isEmpty(); }
    const QString& Why() const { return why_; }

  private:
    std::unique_ptr<SaveHold> hold_;  // the locks go with it
    QString why_;
};

// Whether the folder a save of `fileName` writes in (links followed) forbids its user new files
// there: a save that needs one then fails whenever it is tried.
bool SaveFolderTakesNoFiles(const QString& fileName);

// Whether a profile file is at `fileName` (links followed): a regular file of at most
// kProfileFileMax bytes. Anything else in its place (a folder, a FIFO, a device, a larger file)
// counts as no file. Only looks; opens nothing.
bool ProfileFileExists(const QString& fileName);

// The value of `key` in `section` of the file at `fileName`, or `def` when the file cannot be
// read or the section or the key is missing. Only a regular file of at most kProfileFileMax
// bytes is read; nothing else is waited for.
QByteArray GetPrivateProfileString(const QString& fileName, const QByteArray& section,
                                   const QByteArray& key, const QByteArray& def);

// Sets `key` in `section` of the file at `fileName` (created when missing, followed through
// symbolic links) by replacing the file whole and atomically: the new file gets the old one's
// owner, group, mode, access ACL and user.* attributes, and is flushed to disk before it takes
// the old one's place, the folder after. Where the folder lets no file be made but the file
// itself may be written, where the file has more than one name (hard links), and where the new
// file cannot be given the old one's attributes, the file is written in place instead; that is
// not safe against a crash. False, with the old file left as
// it was, when any step fails, and at once when the file is no regular file, is larger than
// kProfileFileMax, cannot be read, or its owner cannot be kept. Then `why`, when given, says
// what failed, with the system's error text.
bool WritePrivateProfileString(const QString& fileName, const QByteArray& section,
                               const QByteArray& key, const QByteArray& value,
                               QString* why = nullptr, const SameValue& same = {});

}  // namespace sys
