// drvprobe's Memmert row: a reading, or a new set point. The driver does not use its channel:
// run it on "demo:memmert".
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "memmert/memmert.h"

namespace {

struct probe_memmert_records {
    memmert_param_t param{};
    std::string user, password;
    memmert_set_t set{};
    memmert_values_t values{};
};

const char k_probe_memmert_usage[] =
    "  open words (first): appliance=inet:ADDRESS user=NAME password=TEXT library=FILE\n"
    "  read                              measured temperature and set point\n"
    "  set TENTHS                        a new set point in 0.1 C\n";

int probe_memmert_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_memmert_records>();
    int i = 0;
    for (; i < count && std::strchr(words[i], '=') != nullptr; i++) {
        const std::string word = words[i];
        const std::string key = word.substr(0, word.find('='));
        const std::string value = word.substr(word.find('=') + 1);
        if (key == "appliance") std::snprintf(rec->param.path, sizeof rec->param.path, "%s", value.c_str());
        else if (key == "user") rec->user = value;
        else if (key == "password") rec->password = value;
        else if (key == "library") memmert_set_library(value.c_str());
        else {
            *error = "unknown open word \"" + key + "\"";
            return SYS_ERROR_INVALID_PARAMETER;
        }
    }
    rec->param.user = rec->user.c_str();
    rec->param.password = rec->password.c_str();
    const std::string verb = i < count ? words[i] : "";
    int64_t n = 0;
    if (verb == "read" && i + 1 == count) {
        drvprobe_request_set(request, dev_request_make<memmert_read_request>(&rec->values));
    } else if (verb == "set" && i + 2 == count && drvprobe_number(words[i + 1], -10000, 10000, &n, error)) {
        rec->set = {int32_t(n), 1};
        drvprobe_request_set(request, dev_request_make<memmert_set_request>(&rec->set));
    } else {
        if (error->empty()) *error = "read or set TENTHS expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->open_param = &rec->param;
    request->records = rec;
    return 0;
}

void probe_memmert_print(const drvprobe_request_t *r, FILE *out) {
    const auto *rec = static_cast<const probe_memmert_records *>(r->records.get());
    if (r->code != MEMMERT_READ) {
        fprintf(out, "set\n");
        return;
    }
    const memmert_values_t &v = rec->values;
    fprintf(out, "measured %d%s set point %d%s (0.1 C)\n", v.measured, v.measured_invalid ? " (invalid)" : "",
            v.set_point, v.set_point_invalid ? " (invalid)" : "");
    if (v.status[0] != '\0') fprintf(out, "status %s\n", v.status);
}

} // namespace

extern const drvprobe_row_t drvprobe_row_memmert = {
    .name = "memmert",
    .driver = &dev_memmert_driver,
    .usage = k_probe_memmert_usage,
    .parse = probe_memmert_parse,
    .prepare = nullptr,
    .print = probe_memmert_print,
};
