// bench_audio watch DIR
//   Prints, stamped with the real wall clock, every creation, opening and growth of a file in
//   DIR: "T create NAME", "T open NAME", "T size NAME BYTES". Prints "T ready" once it listens.
// bench_audio first FILE FORMAT CHANNELS THRESHOLD
//   Raw samples as SDL's disk driver writes them (FORMAT s16, s32, f32 or u8, interleaved
//   CHANNELS); prints "BYTE FRAME" of the first frame with a sample whose size exceeds
//   THRESHOLD (a fraction of full scale), or "-1 -1" when the file is silent.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

double Now() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

int Watch(const std::string& dir) {
    const int fd = inotify_init();
    if (fd < 0 || inotify_add_watch(fd, dir.c_str(), IN_CREATE | IN_OPEN | IN_MODIFY) < 0) {
        std::perror("inotify");
        return 1;
    }
    std::printf("%.6f ready\n", Now());
    std::fflush(stdout);
    alignas(inotify_event) char buf[64 * 1024];
    while (true) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return 1;
        const double t = Now();
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            p += sizeof(inotify_event) + ev->len;
            if (!ev->len)
                continue;
            const char* name = ev->name;
            if (ev->mask & IN_CREATE)
                std::printf("%.6f create %s\n", t, name);
            if (ev->mask & IN_OPEN)
                std::printf("%.6f open %s\n", t, name);
            if (ev->mask & IN_MODIFY) {
                struct stat st;
                if (stat((dir + "/" + name).c_str(), &st) == 0)
                    std::printf("%.6f size %s %lld\n", t, name, static_cast<long long>(st.st_size));
            }
        }
        std::fflush(stdout);
    }
}

int First(const char* path, const std::string& format, int channels, double threshold) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> raw((std::istreambuf_iterator<char>(in)), {});
    int width = 0;
    if (format == "s16")
        width = 2;
    else if (format == "s32" || format == "f32")
        width = 4;
    else if (format == "u8")
        width = 1;
    if (!width || channels < 1) {
        std::fprintf(stderr, "unknown format\n");
        return 2;
    }
    const size_t frameBytes = static_cast<size_t>(width) * channels;
    for (size_t at = 0; at + width <= raw.size(); at += width) {
        double v = 0;
        const char* s = raw.data() + at;
        if (format == "s16") {
            int16_t x;
            std::memcpy(&x, s, 2);
            v = x / 32768.0;
        } else if (format == "s32") {
            int32_t x;
            std::memcpy(&x, s, 4);
            v = x / 2147483648.0;
        } else if (format == "f32") {
            float x;
            std::memcpy(&x, s, 4);
            v = x;
        } else {
            v = (static_cast<uint8_t>(*s) - 128) / 128.0;
        }
        if (std::fabs(v) > threshold) {
            const size_t frame = at / frameBytes;
            std::printf("%zu %zu\n", frame * frameBytes, frame);
            return 0;
        }
    }
    std::printf("-1 -1\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && !std::strcmp(argv[1], "watch"))
        return Watch(argv[2]);
    if (argc == 6 && !std::strcmp(argv[1], "first"))
        return First(argv[2], argv[3], std::atoi(argv[4]), std::atof(argv[5]));
    std::fprintf(stderr, "usage: %s watch DIR | first FILE FORMAT CHANNELS THRESHOLD\n", argv[0]);
    return 2;
}
