// The ZT620E's work-cycle files ("*.ccl", from the user's disk) as the scheduler reads them.
//
// Input: the file's bytes. A file read whole gives steps whose texts hold no line end and are
// never empty; written again and read back they are the same steps, and the written file is
// read whole. A file refused names a line that exists.
#include <cstdint>
#include <vector>

#include <QByteArray>

#include "climate/zt620e_cycle.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 65536) return 0;
    const QByteArray file(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    std::vector<zt620e_cycle_step_t> steps;
    int bad = 0;
    if (!Zt620ECycleParse(file, &steps, &bad)) {
        FUZZ_CHECK(steps.empty());
        FUZZ_CHECK(bad >= 1 && bad <= file.count('\n') + 1);
        return 0;
    }
    for (const zt620e_cycle_step_t &s : steps) {
        FUZZ_CHECK(!s.path.isEmpty());
        FUZZ_CHECK(!s.path.contains(QLatin1Char('\n')));
    }
    const QByteArray image = Zt620ECycleImage(steps);
    std::vector<zt620e_cycle_step_t> again;
    // Texts that are not UTF-8 come back with replacement characters: compare what was written.
    FUZZ_CHECK(Zt620ECycleParse(image, &again));
    FUZZ_CHECK(again.size() == steps.size());
    FUZZ_CHECK(Zt620ECycleImage(again) == image);
    return 0;
}
