// The report profiles of "vqxc.cfg" (edited by hand or by older clients) as the report settings
// dialog reads them: every profile of "profiles/report" read into its settings, written back
// as its keys and read again.
//
// Input: a configuration text. The settings read back equal those first read, the preset is
// one the list offers, "from" and "to" are written only for the presets that edit them, and
// every series read has its name.
#include <cstdint>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "fuzz.h"
#include "logdata/log_profiles.h"
#include "logdata/log_report_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 16384) return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    CConfigTree cfg;
    if (cfg_parse_text(cfg.Tree(), text.c_str()) != 0) return 0;
    for (const std::string &name : ListLogProfiles(cfg, log_profile_kind::report, "")) {
        log_profile_t profile;
        FUZZ_CHECK(ReadLogProfile(cfg, FindLogProfile(cfg, log_profile_kind::report, name), &profile));
        const report_profile_t settings = ReadReportProfile(profile);
        size_t with_var = 0;
        for (const log_profile_values_t &row : profile.series)
            for (const auto &[k, v] : row) with_var += k == "var" ? 1 : 0;
        FUZZ_CHECK(settings.preset >= 0 && settings.preset < 14);
        FUZZ_CHECK(settings.series.size() <= profile.series.size());
        FUZZ_CHECK(settings.series.size() <= with_var);

        log_profile_t written = ReportProfileValues(settings);
        bool from = false, to = false;
        for (const auto &[k, v] : written.values) {
            from = from || k == "from";
            to = to || k == "to";
        }
        FUZZ_CHECK(from == (settings.preset == 1 || settings.preset == 3));
        FUZZ_CHECK(to == (settings.preset == 1 || settings.preset == 2));
        written.name = name;

        CConfigTree copy;
        std::string path;
        if (SaveLogProfile(copy, log_profile_kind::report, written, "", 1000, &path) != 0) continue;
        log_profile_t again;
        FUZZ_CHECK(ReadLogProfile(copy, path, &again));
        const report_profile_t back = ReadReportProfile(again);
        FUZZ_CHECK(back.preset == settings.preset);
        FUZZ_CHECK(back.series == settings.series);
        FUZZ_CHECK(back.align == settings.align);
        if (from) FUZZ_CHECK(back.has_from && static_cast<uint32_t>(back.from) == static_cast<uint32_t>(settings.from));
        if (to) FUZZ_CHECK(back.has_to && static_cast<uint32_t>(back.to) == static_cast<uint32_t>(settings.to));
    }
    return 0;
}
