// The wait dialog's operations on the user screens: their names, uploads and commands
// (progress_screens.h).
#include "site/progress_screens.h"

#include <cstdlib>

#include "client/commands.h"
#include "client/site.h"
#include "site/progress_dialog.h"

int CSiteProgressScreens::SetScreenName(const char *name) {
    return progress_.run_call(true, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_set_screen_name(s->channel(), p, name);
    });
}

int CSiteProgressScreens::UploadFiles(const char *name, const QStringList &ids, cfg_node_t *tree) {
    std::vector<std::string> list;
    list.reserve(static_cast<size_t>(ids.size()));
    for (const QString &id : ids)
        list.push_back(id.toStdString());
    return progress_.run_call(true, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_upload_screens(s->channel(), p, name, list, tree);
    });
}

int CSiteProgressScreens::ScreenCommand(const char *name, uint8_t folder) {
    return progress_.run_call(true, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_screen_command(s->channel(), p, name, folder);
    });
}

int CSiteProgressScreens::RunScreenCommand(const char *name, uint8_t folder, const char *local_path) {
    return progress_.run_call(true, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_screen_transfer(s->channel(), p, name, folder, local_path);
    });
}
