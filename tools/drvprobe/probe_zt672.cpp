// drvprobe's ZT672 row: the instrument's identity, status and settings, and a settings write
// that changes only the fields it names (the others are read from the instrument first).
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "modbus_instruments/zt672.h"

namespace {

struct probe_zt672_records {
    std::string password;
    std::string keys;
    zt672_open_t open{};
    zt672_identity_t identity{};
    zt672_answer_t answer{};
    zt672_config_t config{};
    // "set": the fields to change, by name, with their new values.
    std::vector<std::pair<std::string, std::string>> changes;
};

// The settings a "set" may change: the three numbers (the low byte of their register) and the
// three texts with the room they have.
struct probe_zt672_field {
    const char *name;
    uint32_t zt672_config_t::*number;
    size_t text_offset, text_room; // text fields: where in the record, characters it holds
};
const probe_zt672_field k_probe_zt672_fields[] = {
    {"value1", &zt672_config_t::value1, 0, 0},
    {"value2", &zt672_config_t::value2, 0, 0},
    {"value3", &zt672_config_t::value3, 0, 0},
    {"text1", nullptr, offsetof(zt672_config_t, text1), sizeof zt672_config_t{}.text1},
    {"text2", nullptr, offsetof(zt672_config_t, text2), sizeof zt672_config_t{}.text2 - 1},
    {"text3", nullptr, offsetof(zt672_config_t, text3), sizeof zt672_config_t{}.text3 - 1},
};

const probe_zt672_field *probe_zt672_find(const std::string &name) {
    for (const probe_zt672_field &f : k_probe_zt672_fields)
        if (name == f.name) return &f;
    return nullptr;
}

// A "set" word NAME=VALUE checked against its field; false with *error saying why not.
bool probe_zt672_change(const char *word, std::pair<std::string, std::string> *out,
                        std::string *error) {
    const char *eq = std::strchr(word, '=');
    const probe_zt672_field *f =
        eq != nullptr ? probe_zt672_find(std::string(word, size_t(eq - word))) : nullptr;
    if (f == nullptr) {
        *error = "\"" + std::string(word) + "\" is no setting (value1..3=N, text1..3=TEXT)";
        return false;
    }
    const std::string value = eq + 1;
    if (f->number != nullptr) {
        int64_t n = 0;
        if (!drvprobe_number(value.c_str(), 0, 255, &n, error)) return false;
    } else if (value.size() > f->text_room) {
        *error = std::string(f->name) + " holds at most " + std::to_string(f->text_room) +
                 " characters";
        return false;
    }
    *out = {f->name, value};
    return true;
}

const char k_probe_zt672_usage[] =
    "  open words (first): unit=N (default 1), password=TEXT, keys=DIR (the keys directory)\n"
    "  id | status | config\n"
    "  set NAME=VALUE... (value1..3: 0..255, text1 and text3: up to 16 characters, text2: up\n"
    "    to 32; the other settings are written as the instrument has them)\n";

int probe_zt672_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt672_records>();
    int i = 0;
    int64_t unit = 1;
    for (; i < count; ++i) {
        if (std::strncmp(words[i], "unit=", 5) == 0) {
            if (!drvprobe_number(words[i] + 5, 0, 247, &unit, error))
                return SYS_ERROR_INVALID_PARAMETER;
        } else if (std::strncmp(words[i], "password=", 9) == 0) {
            rec->password = words[i] + 9;
        } else if (std::strncmp(words[i], "keys=", 5) == 0) {
            rec->keys = words[i] + 5;
        } else {
            break;
        }
    }
    if (i < count && std::strcmp(words[i], "set") == 0) {
        if (i + 1 == count) {
            *error = "set names at least one setting";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        for (int k = i + 1; k < count; ++k) {
            std::pair<std::string, std::string> change;
            if (!probe_zt672_change(words[k], &change, error)) return SYS_ERROR_INVALID_PARAMETER;
            rec->changes.push_back(change);
        }
        drvprobe_request_set(request, dev_request_make<zt672_config_write_request>(&rec->config));
        rec->open = {static_cast<uint32_t>(unit), rec->password.c_str(), rec->keys.c_str()};
        request->open_param = &rec->open;
        request->records = rec;
        return 0;
    }
    if (i + 1 != count) {
        *error = "one request expected after the open words";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    const std::string verb = words[i];
    if (verb == "id") {
        drvprobe_request_set(request, dev_request_make<zt672_id_request>(&rec->identity));
    } else if (verb == "status") {
        drvprobe_request_set(request, dev_request_make<zt672_status_request>(&rec->answer));
    } else if (verb == "config") {
        drvprobe_request_set(request, dev_request_make<zt672_config_read_request>(&rec->config));
    } else {
        *error = "unknown request \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    rec->open = {static_cast<uint32_t>(unit), rec->password.c_str(), rec->keys.c_str()};
    request->open_param = &rec->open;
    request->records = rec;
    return 0;
}

// "set": the settings as the instrument has them, then the named changes over them.
int probe_zt672_prepare(void *context, drvprobe_request_t *request) {
    if (request->code != ZT672_SET_CONFIG) return 0;
    auto *r = static_cast<probe_zt672_records *>(request->records.get());
    dev_driver_request_t get = dev_request_make<zt672_config_read_request>(&r->config);
    const int rc = dev_zt672_driver.call(context, &get);
    if (rc != 0) return rc;
    for (const auto &[name, value] : r->changes) {
        const probe_zt672_field *f = probe_zt672_find(name);
        if (f->number != nullptr) {
            r->config.*(f->number) = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
        } else {
            char *text = reinterpret_cast<char *>(&r->config) + f->text_offset;
            std::memset(text, 0, f->text_room);
            std::memcpy(text, value.data(), value.size());
        }
    }
    return 0;
}

void probe_zt672_print(const drvprobe_request_t *request, FILE *out) {
    const auto *r = static_cast<const probe_zt672_records *>(request->records.get());
    if (request->code == ZT672_GET_ID) {
        fprintf(out, "registers %u %u %u protocol %u\n", unsigned(r->identity.reg1),
                unsigned(r->identity.reg2), unsigned(r->identity.reg3),
                unsigned(r->identity.protocol));
    } else if (request->code == ZT672_GET_STATUS) {
        fprintf(out, "clock %u log index %u value400 %u\n", unsigned(r->answer.status.clock),
                unsigned(r->answer.status.log_index), unsigned(r->answer.status.value400));
    } else if (request->code == ZT672_SET_CONFIG) {
        fprintf(out, "written\n");
    } else {
        fprintf(out, "value1 %u text1 \"%.16s\" text2 \"%s\" text3 \"%s\"\n",
                unsigned(r->config.value1), r->config.text1, r->config.text2, r->config.text3);
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt672 = {
    .name = "zt672",
    .driver = &dev_zt672_driver,
    .usage = k_probe_zt672_usage,
    .parse = probe_zt672_parse,
    .prepare = probe_zt672_prepare,
    .print = probe_zt672_print,
};
