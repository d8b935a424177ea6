// drvprobe's rows of the serial gateways: the I7188E serial server's configuration requests and
// the DOV2IDI converter's identification.
#include <cstring>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "serial_gateway/dov2idi.h"
#include "serial_gateway/i7188e.h"

namespace {

struct probe_i7188e_records {
    uint32_t port = 0;
    i7188e_port_settings_t settings{};
    i7188e_port_option_t option{};
    serial_settings_t read{};
    i7188e_info_t info{};
    i7188e_mac_t mac{};
};

const char k_probe_i7188e_usage[] =
    "  (path: the module's host, as inet:tcp/HOST; the driver adds the port 10000)\n"
    "  test | info | ethernet\n"
    "  read-port N\n"
    "  write-port N BAUD BITS N|E|O STOP | power-on N BAUD BITS N|E|O STOP\n"
    "  option N on|off\n";

bool probe_i7188e_settings(char **w, i7188e_port_settings_t *s, std::string *error) {
    int64_t port = 0, baud = 0, bits = 0, stop = 0;
    if (!drvprobe_number(w[0], 1, 4, &port, error) || !drvprobe_number(w[1], 1, 4000000, &baud, error) ||
        !drvprobe_number(w[2], 5, 8, &bits, error) || !drvprobe_number(w[4], 1, 2, &stop, error))
        return false;
    const char *parities = "NEO";
    const char *p = w[3][0] != '\0' && w[3][1] == '\0' ? std::strchr(parities, w[3][0]) : nullptr;
    if (p == nullptr) {
        *error = "parity N, E or O expected";
        return false;
    }
    s->port = static_cast<uint32_t>(port);
    s->settings = {static_cast<uint32_t>(baud), static_cast<uint32_t>(bits - 5),
                   static_cast<uint32_t>(p - parities), static_cast<uint32_t>(stop - 1), 0};
    return true;
}

int probe_i7188e_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_i7188e_records>();
    if (count < 1) {
        *error = "a request expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    const std::string verb = words[0];
    const int left = count - 1;
    if (verb == "test" && left == 0) {
        drvprobe_request_set(request, dev_request_make<i7188e_test_request>());
    } else if (verb == "info" && left == 0) {
        drvprobe_request_set(request, dev_request_make<i7188e_info_request>(&rec->info));
    } else if (verb == "ethernet" && left == 0) {
        drvprobe_request_set(request, dev_request_make<i7188e_ethernet_request>(&rec->mac));
    } else if (verb == "read-port" && left == 1) {
        int64_t port = 0;
        if (!drvprobe_number(words[1], 1, 4, &port, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->port = static_cast<uint32_t>(port);
        drvprobe_request_set(request,
                             dev_request_make<i7188e_read_port_request>(&rec->port, &rec->read));
    } else if ((verb == "write-port" || verb == "power-on") && left == 5) {
        if (!probe_i7188e_settings(words + 1, &rec->settings, error))
            return SYS_ERROR_INVALID_PARAMETER;
        drvprobe_request_set(request,
                             verb == "write-port"
                                 ? dev_request_make<i7188e_write_port_request>(&rec->settings)
                                 : dev_request_make<i7188e_power_on_request>(&rec->settings));
    } else if (verb == "option" && left == 2) {
        int64_t port = 0;
        if (!drvprobe_number(words[1], 1, 4, &port, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->option = {static_cast<uint32_t>(port), uint8_t(std::strcmp(words[2], "on") == 0)};
        drvprobe_request_set(request, dev_request_make<i7188e_option_request>(&rec->option));
    } else {
        *error = "unknown request or wrong words \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->records = rec;
    return 0;
}

void probe_i7188e_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_i7188e_records *>(request->records.get());
    switch (request->code) {
    case I7188E_REQ_INFO:
        fprintf(out, "%s\n%s\n%s\n",
                reinterpret_cast<const char *>(rec->info.bytes + I7188E_INFO_TEXT1),
                drvprobe_hex(rec->info.bytes + I7188E_INFO_BYTES, 6).c_str(),
                reinterpret_cast<const char *>(rec->info.bytes + I7188E_INFO_TEXT2));
        break;
    case I7188E_REQ_ETHERNET:
        fprintf(out, "%s\n", drvprobe_hex(rec->mac.bytes, 6).c_str());
        break;
    case I7188E_REQ_READ_PORT:
        fprintf(out, "%u %u%c%u\n", unsigned(rec->read.baud), unsigned(rec->read.data_bits + 5),
                "NEO"[rec->read.parity % 3], unsigned(rec->read.stop_bits + 1));
        break;
    default: fprintf(out, "done\n"); break;
    }
}

struct probe_dov2idi_records {
    dov2idi_settings_t settings{};
    dov2idi_info_t info{};
};

const char k_probe_dov2idi_usage[] =
    "  open words (first): model=N (1 Moxa NPort DE, identified over UDP port 1029)\n"
    "  identify        the converter's identification (an incoming: path: the connected one)\n";

int probe_dov2idi_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_dov2idi_records>();
    int i = 0;
    for (; i < count && std::strncmp(words[i], "model=", 6) == 0; i++) {
        int64_t model = 0;
        if (!drvprobe_number(words[i] + 6, 0, 1, &model, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->settings.model = static_cast<uint32_t>(model);
    }
    if (i + 1 != count || std::strcmp(words[i], "identify") != 0) {
        *error = "the request identify expected after the open words";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    drvprobe_request_set(request, dev_request_make<dov2idi_identify_request>(&rec->info));
    request->open_param = &rec->settings;
    request->records = rec;
    return 0;
}

void probe_dov2idi_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_dov2idi_records *>(request->records.get());
    const dov2idi_info_t &i = rec->info;
    fprintf(out, "model %u incoming %u identity \"%s\"\n", unsigned(i.model), unsigned(i.incoming),
            i.identity);
    if (i.model == DOV2IDI_MODEL_MOXA)
        fprintf(out, "%.18s value %u bytes %s name \"%s\" fields %u %u %u\n", i.moxa_model,
                unsigned(i.moxa_value), drvprobe_hex(i.moxa_bytes, 6).c_str(), i.moxa_name,
                unsigned(i.moxa_field1), unsigned(i.moxa_field2), unsigned(i.moxa_field3));
}

} // namespace

extern const drvprobe_row_t drvprobe_row_i7188e = {
    .name = "i7188e",
    .driver = &dev_i7188e_driver,
    .usage = k_probe_i7188e_usage,
    .parse = probe_i7188e_parse,
    .prepare = nullptr,
    .print = probe_i7188e_print,
};

extern const drvprobe_row_t drvprobe_row_dov2idi = {
    .name = "dov2idi",
    .driver = &dev_dov2idi_driver,
    .usage = k_probe_dov2idi_usage,
    .parse = probe_dov2idi_parse,
    .prepare = nullptr,
    .print = probe_dov2idi_print,
};
