// drvprobe's network camera row: the camera's identity and network settings, or one picture.
#include <cstring>
#include <memory>
#include <string>

#include "camera/camera.h"
#include "common/sys/error.h"
#include "drvprobe.h"

namespace {

struct probe_camera_records {
    camera_param_t open{};
    std::string reference, name, username, password, community;
    camera_info_t info{};
    camera_path_t path{};
};

const char k_probe_camera_usage[] =
    "  open words (first): model=0|1 ref=TEXT name=TEXT user=NAME password=TEXT\n"
    "                      folder=DIR community=TEXT (model 0: SNMP read community)\n"
    "  info                              identity and network settings\n"
    "  picture                           one snapshot into FOLDER (default \".\")\n";

int probe_camera_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_camera_records>();
    int i = 0;
    for (; i < count && std::strchr(words[i], '=') != nullptr; i++) {
        const std::string word = words[i];
        const std::string key = word.substr(0, word.find('='));
        const std::string value = word.substr(word.find('=') + 1);
        if (key == "model") {
            int64_t model = 0;
            if (!drvprobe_number(value.c_str(), 0, 1, &model, error))
                return SYS_ERROR_INVALID_PARAMETER;
            rec->open.model = uint32_t(model);
        } else if (key == "ref") {
            rec->reference = value;
        } else if (key == "name") {
            rec->name = value;
        } else if (key == "user") {
            rec->username = value;
        } else if (key == "password") {
            rec->password = value;
        } else if (key == "community") {
            rec->community = value;
        } else if (key == "folder") {
            std::snprintf(rec->open.folder, sizeof rec->open.folder, "%s", value.c_str());
        } else {
            *error = "unknown open word \"" + key + "\"";
            return SYS_ERROR_INVALID_PARAMETER;
        }
    }
    rec->open.reference = rec->reference.c_str();
    rec->open.name = rec->name.c_str();
    rec->open.username = rec->username.c_str();
    rec->open.password = rec->password.c_str();
    rec->open.community = rec->community.c_str();
    const std::string verb = i < count ? words[i] : "";
    if (i + 1 != count || (verb != "info" && verb != "picture")) {
        *error = "one request expected after the open words: info or picture";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    if (verb == "info") {
        drvprobe_request_set(request, dev_request_make<camera_info_request>(&rec->info));
    } else {
        drvprobe_request_set(request, dev_request_make<camera_picture_request>(&rec->path));
    }
    request->open_param = &rec->open;
    request->records = rec;
    return 0;
}

void probe_camera_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_camera_records *>(request->records.get());
    if (request->code == CAMERA_TAKE_PICTURE) {
        fprintf(out, "picture %s\n", rec->path.text);
        return;
    }
    const camera_info_t &i = rec->info;
    fprintf(out, "maker %s\nmodel %s\nversion %s\nserial %s\nclock %d\n", i.maker, i.model,
            i.version, i.serial, int(i.clock));
    fprintf(out, "mac %s\n", drvprobe_hex(i.mac, 6).c_str());
    fprintf(out, "address %u.%u.%u.%u mask %u.%u.%u.%u gateway %u.%u.%u.%u\n", i.ip[0], i.ip[1],
            i.ip[2], i.ip[3], i.mask[0], i.mask[1], i.mask[2], i.mask[3], i.gateway[0],
            i.gateway[1], i.gateway[2], i.gateway[3]);
}

} // namespace

extern const drvprobe_row_t drvprobe_row_camera = {
    .name = "camera",
    .driver = &dev_camera_driver,
    .usage = k_probe_camera_usage,
    .parse = probe_camera_parse,
    .prepare = nullptr,
    .print = probe_camera_print,
};
