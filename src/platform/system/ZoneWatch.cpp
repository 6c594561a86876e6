#include "platform/system/ZoneWatch.h"

#include <sys/stat.h>
#include <cstdlib>
#include <ctime>

#include "platform/system/Log.h"
#include "platform/system/SysUtils.h"

namespace vcl {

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

void RereadZone() {
    // tzset reads nothing while TZ holds the text it read last: a rule that is no file in
    // between makes the next tzset read the file again (also its check of the inode is passed).
    const char* tz = std::getenv("TZ");
    const QByteArray kept = tz ? QByteArray(tz) : QByteArray();
    const bool wasSet = tz != nullptr;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    if (wasSet)
        ::setenv("TZ", kept.constData(), 1);
    else
        ::unsetenv("TZ");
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

}  // namespace vcl
