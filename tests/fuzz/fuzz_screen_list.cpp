// A site's list of user screens built from a server configuration text ("collective_screen":
// names, versions, users), as the client rebuilds it whenever the server's configuration
// changes.
//
// Checked: every listed name can be a screen folder (one plain component) and its local folder
// lies directly in the site's folder under that very name; the names are in natural order and
// their count is the list's; each rebuild counts one change; a second rebuild from the same text
// gives the same names.
#include <cstdint>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "common/convert.h"
#include "controls/config_tree.h"
#include "fuzz.h"
#include "screens/screen_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 64 * 1024) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    CConfigTree tree;
    if (cfg_parse_text(tree.Tree(), text.c_str()) != 0) return 0;

    CCollectiveScreenList list;
    list.LoadFromConfig(tree.Tree());
    FUZZ_CHECK(list.GetChangeCounter() == 1);
    std::vector<std::string> names;
    list.GetNames(names);
    FUZZ_CHECK(static_cast<int>(names.size()) == list.GetCount());
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string &name = names[i];
        FUZZ_CHECK(ScreenNameUsable(name));
        for (bool local : {false, true}) {
            const std::string path = CollectiveScreenPath("/d/user_screens", local, "Zakład/../x", name);
            const std::string parent = local ? "/d/user_screens/1/" : "/d/user_screens/site-Zak__ad_.._x/";
            FUZZ_CHECK(path == parent + name);
        }
        if (i > 0) FUZZ_CHECK(string_compare_natural(names[i - 1].c_str(), name.c_str(), nullptr) <= 0);
        // Without a site every listed screen may be opened, and only those.
        FUZZ_CHECK(list.IsScreenAllowed(name));
    }
    FUZZ_CHECK(!list.IsScreenAllowed(""));

    list.LoadFromConfig(tree.Tree());
    FUZZ_CHECK(list.GetChangeCounter() == 2);
    std::vector<std::string> again;
    list.GetNames(again);
    FUZZ_CHECK(again == names);
    return 0;
}
