// libFuzzer target: the MIDI count and the wave and AIFF chunk walk over any bytes. They read
// only the bytes they are given, a MIDI file is never counted as cheaper than its densest reading
// can make it, and a refusal always says why.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system/SoundFiles.h"

namespace {

[[noreturn]] void Fail(const char* what, QByteArrayView input) {
    std::fprintf(stderr, "property failed: %s\n%s\n", what,
                 input.toByteArray().toHex().constData());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sys::audio;
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));

    const MidiCost cost = ScanMidi(input);
    if (!input.startsWith("MThd") && (cost.events != 0 || !cost.complete))
        Fail("counted events in a file that is no MIDI file", input);
    // Every event takes two bytes at the least: a delta time and a data byte.
    if (cost.complete && cost.events > qint64(size) / 2)
        Fail("more events than the bytes can hold", input);
    const bool overBudget = cost.Bytes(qint64(size)) > kMidiBudget;
    if (MidiFault(input).isEmpty() == (input.startsWith("MThd") && overBudget))
        Fail("the MIDI verdict disagrees with the cost", input);

    // The walk reads through the callback only, within what it is given.
    const ReadAt read = [&input](qint64 at, char* out, qint64 n) -> qint64 {
        if (at < 0 || n < 0)
            Fail("a read at a negative offset or of a negative length", input);
        if (at >= input.size())
            return 0;
        const qint64 got = std::min<qint64>(n, input.size() - at);
        std::memcpy(out, input.constData() + at, size_t(got));
        return got;
    };
    ChunkLayoutFault(read, qint64(size));
    return 0;
}
