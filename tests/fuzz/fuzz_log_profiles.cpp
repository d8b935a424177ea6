// The logged-data viewer's profiles read from "vqxc.cfg" (edited by hand or by older clients):
// the four "profiles/..." sections listed, found by name and read (with their series and a
// graph profile's axes), and each profile saved into a fresh tree and read back.
//
// Input: a configuration text. Every listed name finds a profile of that name; a profile read
// and saved again reads back the same, or the save fails and leaves nothing behind; the listing
// of a site is part of the listing of all.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "fuzz.h"
#include "logdata/log_profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 16384) return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    CConfigTree cfg;
    if (cfg_parse_text(cfg.Tree(), text.c_str()) != 0) return 0;
    for (int k = 0; k < kLogProfileKinds; ++k) {
        const auto kind = static_cast<log_profile_kind>(k);
        const std::vector<std::string> all = ListLogProfiles(cfg, kind, "");
        for (const char *site : {"s", "a", "site 1"}) {
            const std::vector<std::string> of_site = ListLogProfiles(cfg, kind, site);
            FUZZ_CHECK(of_site.size() <= all.size());
        }
        for (const std::string &name : all) {
            const std::string path = FindLogProfile(cfg, kind, name);
            FUZZ_CHECK(!path.empty());
            log_profile_t profile;
            FUZZ_CHECK(ReadLogProfile(cfg, path, &profile));
            FUZZ_CHECK(profile.name == name);

            CConfigTree copy;
            std::string saved;
            const int rc = SaveLogProfile(copy, kind, profile, "", 1000, &saved);
            if (rc != 0) {
                cfg_iter_t it;
                cfg_children_begin(copy.Tree(), LogProfileSection(kind), &it);
                FUZZ_CHECK(cfg_iter_next(&it) == nullptr);
                continue;
            }
            log_profile_t again;
            FUZZ_CHECK(ReadLogProfile(copy, saved, &again));
            FUZZ_CHECK(again.name == profile.name);
            FUZZ_CHECK(again.values == profile.values);
            FUZZ_CHECK(again.series == profile.series);
            FUZZ_CHECK(again.axes == profile.axes);
            FUZZ_CHECK(FindLogProfile(copy, kind, name) == saved);
            // Replacing it leaves one profile of the name.
            std::string replaced;
            FUZZ_CHECK(SaveLogProfile(copy, kind, again, saved, 1000, &replaced) == 0);
            FUZZ_CHECK(replaced != saved);
            FUZZ_CHECK(ListLogProfiles(copy, kind, "").size() == 1);
        }
    }
    return 0;
}
