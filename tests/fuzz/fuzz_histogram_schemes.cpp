// The histogram dialog's schemes read from "vqxc.cfg" (edited by hand or by older clients):
// each profile of "profiles/histogram" found by name, read, and its time-range kind and times
// taken where they are readable.
//
// Input: a configuration text. A scheme's kind is one of the fourteen presets or stays unset,
// its times fit 32 bits unsigned or stay unset, and a profile saved again gives the same scheme.
#include <cstdint>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "fuzz.h"
#include "logdata/log_histogram.h"
#include "logdata/log_profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 16384) return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    CConfigTree cfg;
    if (cfg_parse_text(cfg.Tree(), text.c_str()) != 0) return 0;
    for (const std::string &name : ListLogProfiles(cfg, log_profile_kind::histogram, "")) {
        const std::string path = FindLogProfile(cfg, log_profile_kind::histogram, name);
        FUZZ_CHECK(!path.empty());
        log_profile_t profile;
        FUZZ_CHECK(ReadLogProfile(cfg, path, &profile));
        histogram_scheme_t scheme;
        const bool any = ReadHistogramScheme(profile, &scheme);
        FUZZ_CHECK(scheme.kind >= -1 && scheme.kind < 14);
        FUZZ_CHECK(scheme.from >= -1 && scheme.from <= 0xFFFFFFFFll);
        FUZZ_CHECK(scheme.to >= -1 && scheme.to <= 0xFFFFFFFFll);
        FUZZ_CHECK(any == (scheme.kind >= 0 || scheme.from >= 0 || scheme.to >= 0));

        CConfigTree copy;
        std::string saved;
        if (SaveLogProfile(copy, log_profile_kind::histogram, profile, "", 1000, &saved) != 0) continue;
        log_profile_t again;
        FUZZ_CHECK(ReadLogProfile(copy, saved, &again));
        histogram_scheme_t back;
        FUZZ_CHECK(ReadHistogramScheme(again, &back) == any);
        FUZZ_CHECK(back.kind == scheme.kind && back.from == scheme.from && back.to == scheme.to);
    }
    return 0;
}
