#include "platform/system/ZoneWatch.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/system/Log.h"
#include "platform/system/SysUtils.h"

namespace sys {

QByteArray ZoneFileFor(bool set, const QByteArray& tz, const QByteArray& zoneDir) {
    if (!set)
        return "/etc/localtime";
    QByteArray name = tz.startsWith(':') ? tz.mid(1) : tz;
    if (name.isEmpty())
        name = "Universal";
    if (name.startsWith('/'))
        return name;
    // A rule such as "CET-1CEST" names no file: the look finds none, and keeps finding none.
    return (zoneDir.isEmpty() ? QByteArray("/usr/share/zoneinfo") : zoneDir) + '/' + name;
}

QByteArray ZoneFile() {
    const char* tz = std::getenv("TZ");
    return ZoneFileFor(tz != nullptr, tz ? QByteArray(tz) : QByteArray(), qgetenv("TZDIR"));
}

ZoneWatch::Identity ZoneWatch::Look(const QByteArray& file) {
    struct stat st {};
    Identity id;
    if (::stat(file.constData(), &st) != 0)
        return id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimeSec = st.st_mtim.tv_sec;
    id.mtimeNsec = st.st_mtim.tv_nsec;
    id.ctimeSec = st.st_ctim.tv_sec;
    id.ctimeNsec = st.st_ctim.tv_nsec;
    return id;
}

ZoneWatch::ZoneWatch() : file_(ZoneFile()), seen_(Look(file_)) {}

bool ZoneWatch::Check() {
    const QByteArray file = ZoneFile();
    const Identity now = Look(file);
    if (file == file_ && now == seen_)
        return false;
    // A changed TZ text the C library notices on its own; a changed file it does not.
    file_ = file;
    seen_ = now;
    RereadZone();
    return true;
}

namespace {

// The value that names what an unset TZ means: the C library reads /etc/localtime either way.
const char* const kDefaultZone = ":/etc/localtime";

// Sets TZ, which must be present already: setenv then replaces the entry where it stands and
// never moves the environment, which other threads may be reading.
bool ReplaceTz(const char* value) {
    if (::setenv("TZ", value, 1) == 0)
        return true;
    qCWarning(LogClock).noquote() << "TZ could not be set to" << value << "-"
                                  << QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

}  // namespace

void KeepZoneReplaceable() {
    if (std::getenv("TZ") == nullptr)
        ReplaceTz(kDefaultZone);
}

void RereadZone() {
    // Made present once, if the start-up did not (tests): from then on only replaced.
    KeepZoneReplaceable();
    // tzset reads nothing while TZ holds the text it read last: a rule that is no file in
    // between makes the next tzset read the file again (also its check of the inode is passed).
    const QByteArray kept = std::getenv("TZ");
    if (!ReplaceTz("UTC0"))
        return;  // nothing changed
    ::tzset();
    if (!ReplaceTz(kept.constData())) {
        qCWarning(LogClock).noquote()
            << "TZ could not be put back to" << kept << "after the zone was read again: the "
            << "clock shows UTC";
    }
    ::tzset();
}

bool FollowZoneChange() {
    static ZoneWatch watch;
    if (!watch.Check())
        return false;
    qCInfo(LogClock).noquote() << "the time zone changed:" << ZoneFile()
                               << "was read again; the clock now shows"
                               << Now().toString("yyyy-MM-dd hh:mm:ss t");
    return true;
}

}  // namespace sys
