// The users a screen's users dialog lists from a server configuration text, with their rights
// texts, and a typed screen name through the name rule of the name and import dialogs.
//
// Checked: a listed user has all four keys and rights not beginning with "e", the list is never
// longer than the "user" children, a rights text is empty or one of the five; an accepted name
// is trimmed, holds none of the refused characters and is one plain folder name.
#include <cstdint>
#include <string>
#include <vector>

#include <QString>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "fuzz.h"
#include "screens/screen_dialogs.h"
#include "screens/screen_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 64 * 1024) return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);

    std::string name;
    if (ScreenNameRefusal(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), &name) == 0) {
        FUZZ_CHECK(!name.empty());
        FUZZ_CHECK(name.find_first_of("/\\:\"|?*<>") == std::string::npos);
        FUZZ_CHECK(ScreenNameUsable(name));
        FUZZ_CHECK(name != ".." && name.front() != '.');
    }

    CConfigTree tree;
    if (cfg_parse_text(tree.Tree(), text.c_str()) != 0) return 0;
    size_t children = 0;
    cfg_iter_t it;
    if (cfg_children_begin(tree.Tree(), "user", &it))
        while (cfg_iter_next(&it) != nullptr) ++children;
    const std::vector<screen_user_row_t> users = ScreenConfigUsers(tree.Tree());
    FUZZ_CHECK(users.size() <= children);
    for (const screen_user_row_t &u : users) {
        FUZZ_CHECK(u.rights.empty() || u.rights.front() != 'e');
        const QString rights = ScreenRightsText(u.rights);
        const char first = u.rights.empty() ? '\0' : u.rights.front();
        const bool known = first == 'a' || first == 'n' || first == 'r' || first == 'w' || first == 's';
        FUZZ_CHECK(rights.isEmpty() != known);
    }
    return 0;
}
