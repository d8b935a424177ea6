// A synoptic screen's "screen.cfg" as the client reads it (the file comes from the server):
// the text parsed into a tree, upgraded from an older revision and read into a screen.
//
// Checked: reading never fails once the text parsed; every text field is terminated within
// its size and a series or axis name within its 80 characters; a chart's lists belong to chart
// records only; the screen written again is accepted when its texts fit (shorter than 512
// characters), reads back without an upgrade as the same number of records, and a second write
// of that reads back to the same text (for value fields of five variables at most).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/cfg.h"
#include "common/sys/time.h"
#include "controls/config_tree.h"
#include "fuzz.h"
#include "screens/screen_file.h"
#include "screens/screen_model.h"

namespace {

std::string scfz_text(CCollectiveScreen &screen)
{
    CConfigTree tree;
    FUZZ_CHECK(CCollectiveScreen::SaveConfig(screen, tree));
    char *text = nullptr;
    FUZZ_CHECK(cfg_to_text(tree.Tree(), &text) == 0);
    std::string out = text;
    free(text);
    return out;
}

// Whether every text of the screen can be written: a file may hold texts of up to a token's
// size, which writing refuses with its warning box.
bool scfz_fits(const CCollectiveScreen &screen)
{
    if (screen.picture_file.size() >= kConfigTextLimit) return false;
    for (const CCollectiveControlType &r : screen.records) {
        if (r.control_type.size() >= kConfigTextLimit) return false;
        for (const std::string &v : r.var_names)
            if (v.size() >= kConfigTextLimit) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 64 * 1024) return 0;
    static const bool clock = (sys_fake_clock_install(1000, 1800000000u, 0), true);
    (void)clock;
    std::string text(reinterpret_cast<const char *>(data), size);
    CConfigTree tree;
    if (cfg_parse_text(tree.Tree(), text.c_str()) != 0) return 0;

    CCollectiveScreen screen;
    screen.name = "Ekran";
    bool upgraded = false;
    FUZZ_CHECK(ReadScreenConfig(tree.Tree(), screen, &upgraded));
    for (const CCollectiveControlType &r : screen.records) {
        FUZZ_CHECK(strnlen(r.settings.static_text, sizeof r.settings.static_text) < sizeof r.settings.static_text);
        FUZZ_CHECK(strnlen(r.settings.header_name, sizeof r.settings.header_name) < sizeof r.settings.header_name);
        FUZZ_CHECK(strnlen(r.settings.name_turn_on, sizeof r.settings.name_turn_on) < sizeof r.settings.name_turn_on);
        for (const auto &s : r.series) FUZZ_CHECK(strnlen(s->series_name, sizeof s->series_name) <= kCollectiveListNameMax);
        for (const auto &a : r.axes) FUZZ_CHECK(strnlen(a->axis_name, sizeof a->axis_name) <= kCollectiveListNameMax);
        if (r.Kind() != collective_kind::kGraph) FUZZ_CHECK(r.series.empty() && r.axes.empty());
    }

    if (!scfz_fits(screen)) return 0;
    const std::string first = scfz_text(screen);
    CConfigTree again;
    FUZZ_CHECK(cfg_parse_text(again.Tree(), first.c_str()) == 0);
    CCollectiveScreen back;
    back.name = "Ekran";
    FUZZ_CHECK(ReadScreenConfig(again.Tree(), back, &upgraded));
    FUZZ_CHECK(!upgraded);
    FUZZ_CHECK(back.records.size() == screen.records.size());
    // A value field keeps the order of five variables at most: a sixth is written under the
    // first one's key, which is read first.
    for (const CCollectiveControlType &r : back.records)
        if (r.Kind() == collective_kind::kEdit && r.GetVarCount() > 5) return 0;
    const std::string second = scfz_text(back);
    CConfigTree third_tree;
    FUZZ_CHECK(cfg_parse_text(third_tree.Tree(), second.c_str()) == 0);
    CCollectiveScreen third;
    third.name = "Ekran";
    FUZZ_CHECK(ReadScreenConfig(third_tree.Tree(), third, &upgraded));
    FUZZ_CHECK(scfz_text(third) == second);
    return 0;
}
