// Running the program's table of folder registrations.
#include "ui/registration.h"

#include "common/log.h"

namespace vqxw {
namespace {

std::vector<std::string> &ran()
{
    // Built at the first call, whatever the order of static objects.
    static std::vector<std::string> folders;
    return folders;
}
bool g_done = false;

} // namespace

void run_registrations()
{
    if (g_done)
        return;
    // Set before the loop, so a registration that calls back in here returns at once.
    g_done = true;
    for (const folder_registration_t *row = program_registrations; row->folder != nullptr; ++row) {
        row->run();
        // Added after run() returned: a registration that asks for the list does not find itself.
        ran().emplace_back(row->folder);
    }
    std::string list;
    for (const std::string &folder : ran())
        list += (list.empty() ? "" : " ") + folder;
    sys_log_print(nullptr, SYS_LOG_DEBUG, "vqxw", "windows registered by: %s", list.c_str());
}

std::vector<std::string> registered_folders() { return ran(); }

} // namespace vqxw
