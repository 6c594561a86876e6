// Following a change of the local time zone while the program runs. A desktop changes it by
// replacing the zone file (/etc/localtime, or the file TZ names); the C library reads that file
// once and, while TZ stays the same text, never again. The watch looks at the file's identity
// and makes the C library read it again when it changed.
#pragma once

#include <sys/types.h>
#include <QByteArray>

namespace sys {

// The file the C library takes the local zone from, for a value of TZ (`set` false: TZ unset)
// and the zone folder: TZ unset, /etc/localtime; ":/path" or "/path", that file; a zone name
// with or without ':', that file in the zone folder; empty, the folder's UTC file.
QByteArray ZoneFileFor(bool set, const QByteArray& tz, const QByteArray& zoneDir);
// The same for this process's TZ and TZDIR.
QByteArray ZoneFile();

class ZoneWatch {
  public:
    // Notes the zone file as it is now.
    ZoneWatch();
    // One stat of the zone file. When the file is another one than at the last look (replaced,
    // rewritten, gone or back), the C library reads the zone again and it returns true.
    bool Check();

  private:
    struct Identity {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        long mtimeSec = 0;
        long mtimeNsec = 0;
        // Every write, and every setting of the time, moves it: a file rewritten with its time
        // put back (cp -p from the zone folder, whose files share one time) still shows.
        long ctimeSec = 0;
        long ctimeNsec = 0;
        bool operator==(const Identity&) const = default;
    };
    static Identity Look(const QByteArray& file);

    QByteArray file_;
    Identity seen_;
};

// The program's watch, looked at on every clock tick: true when the zone changed, which it logs.
bool FollowZoneChange();

// Called at the start, before any thread runs: when TZ is unset, sets it to the file the C
// library reads then (":/etc/localtime"), so that a re-read only ever replaces its value and
// never adds or removes an entry of the environment, which would move the environment under
// threads reading it.
void KeepZoneReplaceable();

// Makes the C library read the zone of TZ (or /etc/localtime) again, even with TZ unchanged.
// TZ is present afterwards (see KeepZoneReplaceable). A failure to set TZ is logged.
void RereadZone();

}  // namespace sys
