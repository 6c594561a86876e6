// libFuzzer target: the wave header check over any bytes. It reads only the bytes it is given
// (AddressSanitizer watches the fuzzer's own buffer, which is not copied), leaves anything that
// is no RIFF WAVE file to the mixer, says why whenever it refuses, and a verdict drawn from a
// format chunk's fields stands whatever follows the bytes it was drawn from.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/system/WaveHeader.h"

using sys::audio::CheckWaveHeader;
using sys::audio::WaveHeaderFault;

namespace {

[[noreturn]] void Fail(const char* what, QByteArrayView input) {
    std::fprintf(stderr, "property failed: %s\n%s\n", what,
                 input.toByteArray().toHex().constData());
    std::abort();
}

bool FromFields(WaveHeaderFault fault) {
    return fault != WaveHeaderFault::None && fault != WaveHeaderFault::CutFormat;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    const WaveHeaderFault fault = CheckWaveHeader(input);

    const bool wave =
        input.size() >= 12 && input.startsWith("RIFF") && input.sliced(8, 4) == "WAVE";
    if (!wave && fault != WaveHeaderFault::None)
        Fail("refused a file that is no wave file", input);
    if (sys::audio::WaveHeaderFaultText(fault).isEmpty() != (fault == WaveHeaderFault::None))
        Fail("a refusal without a reason, or a reason without a refusal", input);

    if (FromFields(fault)) {
        // More bytes after a decided format chunk change nothing: padding of each kind.
        for (const char fill : {'\0', '\xff', 'f'}) {
            const QByteArray longer = input.toByteArray() + QByteArray(64, fill);
            if (CheckWaveHeader(longer) != fault)
                Fail("the verdict changed when bytes were added after it", input);
        }
    }
    return 0;
}
