// The program's command ids, folder by folder, and the refusal of a number given twice.
#include "ui/command_ids.h"

#include <map>
#include <set>

#include "common/log.h"

namespace vqxw {
namespace {

struct command_ids_registry {
    std::map<unsigned, std::string> owner; // id -> folder
    std::vector<std::string> refused;
};

command_ids_registry &registry()
{
    static command_ids_registry r;
    return r;
}

} // namespace

// Works in two passes: the whole list is checked before anything is stored, so a clash at the last
// id still leaves the registry's owners as they were. Giving the same non-empty list twice is
// refused as well, even under the same folder name.
bool add_command_ids(const char *folder, std::span<const unsigned> ids)
{
    command_ids_registry &r = registry();
    std::set<unsigned> seen;
    bool refused = false;
    for (unsigned id : ids) {
        auto it = r.owner.find(id);
        // The loop goes on after a clash so that each one gets its log line. An id repeated only
        // within this list, as in {5, 5}, is reported against the folder itself.
        if (!seen.insert(id).second || it != r.owner.end()) {
            sys_log_print(nullptr, SYS_LOG_ERROR, "vqxw",
                          "command ids of %s refused: %u is a command of %s already", folder, id,
                          it != r.owner.end() ? it->second.c_str() : folder);
            refused = true;
        }
    }
    if (refused) {
        r.refused.emplace_back(folder);
        return false;
    }
    for (unsigned id : ids)
        r.owner.emplace(id, folder);
    return true;
}

std::vector<std::string> refused_command_ids() { return registry().refused; }

} // namespace vqxw
