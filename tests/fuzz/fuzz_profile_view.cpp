// The view profiles of the client's settings file ("profiles/view", edited by hand or written
// by older clients): every section read as a profile, written back into a fresh tree and read
// again. Whatever the text holds, the texts read keep their cuts (series, axis and camera names
// at most 80 characters, font names at most 31), and a profile that could be written reads
// back to the same windows and writes to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz.h"
#include "controls/config_tree.h"
#include "controls/profile_view.h"

// The windows show these as boxes; here there is nobody to show them to.
void ConfigShowWarningBox(unsigned, const char *) {}
void ConfigShowErrorBox(unsigned, unsigned, const char *) {}

namespace {

void fuzz_profile_view_check_cuts(const CProfileView &profile) {
    for (const CProfileView::ProfileWnd &w : profile.m_windows) {
        for (const CProfileView::Series &s : w.series) FUZZ_CHECK(s.name.size() <= 80);
        for (const CProfileView::Axis &a : w.axes) FUZZ_CHECK(a.name.size() <= 80);
        for (const std::string &c : w.cameras) FUZZ_CHECK(c.size() <= 80);
        FUZZ_CHECK(w.header.fontName.size() <= 31 && w.footer.fontName.size() <= 31);
        FUZZ_CHECK(w.header.italic >= 0 && w.header.italic <= 255);
        FUZZ_CHECK(w.hasColumnWidths == (w.columnWidths.empty() ? 0 : 1));
        FUZZ_CHECK(w.keep == 0);
    }
}

std::string fuzz_profile_view_text(CConfigTree &tree) {
    char *text = nullptr;
    FUZZ_CHECK(cfg_to_text(tree.Tree(), &text) == 0);
    std::string out = text;
    free(text);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 65536) return 0;
    const std::string input(reinterpret_cast<const char *>(data), size);
    CConfigTree source;
    if (cfg_parse_text(source.Tree(), input.c_str()) != 0) return 0;
    const cfg_node_t *view = cfg_find_node(source.Tree(), nullptr, "profiles/view");
    if (view == nullptr) return 0;

    std::vector<CProfileView> profiles;
    cfg_iter_t it;
    cfg_node_children_begin(source.Tree(), view, &it);
    while (void *item = cfg_iter_next_item(&it)) {
        CProfileView profile;
        if (!ProfileViewRead(source.Tree(), static_cast<const cfg_node_t *>(item), &profile))
            continue;
        fuzz_profile_view_check_cuts(profile);
        profiles.push_back(std::move(profile));
    }

    for (size_t k = 0; k < profiles.size(); k++) {
        CConfigTree written;
        const std::string path = "profiles/view/" + std::to_string(k + 1);
        if (ProfileViewWrite(written, path, profiles[k]) != 0) continue; // a text too long
        const cfg_node_t *node = cfg_find_node(written.Tree(), nullptr, path.c_str());
        FUZZ_CHECK(node != nullptr);
        CProfileView again;
        FUZZ_CHECK(ProfileViewRead(written.Tree(), node, &again));
        FUZZ_CHECK(again.m_name == profiles[k].m_name);
        FUZZ_CHECK(again.m_windows == profiles[k].m_windows);
        CConfigTree rewritten;
        FUZZ_CHECK(ProfileViewWrite(rewritten, path, again) == 0);
        FUZZ_CHECK(fuzz_profile_view_text(rewritten) == fuzz_profile_view_text(written));
    }
    return 0;
}
