// The graph settings dialog's profiles read from "vqxc.cfg" (edited by hand or by older
// clients): every "profiles/graph" profile read into the dialog's settings, written back as the
// dialog writes it, saved into a fresh tree and read again.
//
// Input: a configuration text. The settings read back equal the ones first read (the keys the
// dialog writes keep everything it reads); a face name keeps at most 31 characters; every series
// row read has its name and colour, every axis row all four keys.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "fuzz.h"
#include "logdata/log_graph_profile.h"
#include "logdata/log_profiles.h"

namespace {

bool gprof_same_title(const graph_title &a, const graph_title &b)
{
    return a.text == b.text && a.print_only == b.print_only && a.font.height == b.font.height &&
           std::strncmp(a.font.face, b.font.face, sizeof a.font.face) == 0 && a.font.italic == b.font.italic &&
           a.font.weight == b.font.weight;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 16384) return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    CConfigTree cfg;
    if (cfg_parse_text(cfg.Tree(), text.c_str()) != 0) return 0;
    for (const std::string &name : ListLogProfiles(cfg, log_profile_kind::graph, "")) {
        log_profile_t profile;
        FUZZ_CHECK(ReadLogProfile(cfg, FindLogProfile(cfg, log_profile_kind::graph, name), &profile));
        graph_profile_settings_t first;
        GraphProfileRead(profile, &first);
        FUZZ_CHECK(std::strlen(first.header.font.face) <= 31 && std::strlen(first.footer.font.face) <= 31);
        FUZZ_CHECK(first.series.size() <= profile.series.size());
        FUZZ_CHECK(first.axes.size() <= profile.axes.size());

        CConfigTree copy;
        std::string saved;
        if (SaveLogProfile(copy, log_profile_kind::graph, GraphProfileWrite(name, first), "", 1000, &saved) != 0)
            continue; // a value too long for the file: nothing written
        log_profile_t again;
        FUZZ_CHECK(ReadLogProfile(copy, saved, &again));
        FUZZ_CHECK(again.name == name);
        graph_profile_settings_t second;
        GraphProfileRead(again, &second);
        FUZZ_CHECK(second.preset == first.preset && second.start == first.start && second.end == first.end);
        FUZZ_CHECK(second.show_seconds == first.show_seconds);
        FUZZ_CHECK(gprof_same_title(second.header, first.header));
        FUZZ_CHECK(gprof_same_title(second.footer, first.footer));
        FUZZ_CHECK(second.series == first.series);
        FUZZ_CHECK(second.axes == first.axes);
    }
    return 0;
}
