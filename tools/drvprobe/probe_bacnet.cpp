// drvprobe's BACnet row: discovery, the object scan, ReadPropertyMultiple and WriteProperty.
// The driver never opens its channel: run it on "demo:bacnet".
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bacnet/bacnet_driver.h"
#include "common/sys/error.h"
#include "drvprobe.h"

namespace {

struct probe_bacnet_records {
    std::string device;
    std::vector<bacnet_request_item_t> items;
    bacnet_value_t value{};
    list_t request{};
    list_t answers{}; // texts, objects or values by the request
    uint32_t code = 0;
    probe_bacnet_records() {
        list_init(&request, false);
        list_init(&answers, true);
    }
    ~probe_bacnet_records() {
        list_destroy(&request);
        if (code == BACNET_SCAN_OBJECTS) bacnet_object_list_clear(&answers);
        if (code == BACNET_READ_MULTIPLE) bacnet_value_list_clear(&answers);
        list_destroy(&answers);
    }
};

const char k_probe_bacnet_usage[] =
    "  open words (first): bacnet:INSTANCE[/INTERFACE] [port=N] [broadcast=ADDRESS[:PORT]]\n"
    "  discover                          Who-Is to all: the instances that answer\n"
    "  scan                              objects with names, units and descriptions\n"
    "  read TYPE:INSTANCE:PROPERTY...    one ReadPropertyMultiple\n"
    "  write TYPE:INSTANCE:PROPERTY bool|unsigned|signed|double|real VALUE\n";

bool probe_bacnet_item(const char *word, bacnet_request_item_t *item, std::string *error) {
    unsigned type = 0, property = 0;
    unsigned long instance = 0;
    char tail = 0;
    if (sscanf(word, "%u:%lu:%u%c", &type, &instance, &property, &tail) != 3 || type > 1023 ||
        property > 255) {
        *error = std::string("TYPE:INSTANCE:PROPERTY expected: \"") + word + "\"";
        return false;
    }
    *item = {uint32_t(instance), uint8_t(type), uint8_t(property)};
    return true;
}

int probe_bacnet_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_bacnet_records>();
    if (count < 2 || std::strncmp(words[0], "bacnet:", 7) != 0) {
        *error = "bacnet:INSTANCE and a request expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    rec->device = words[0];
    bacnet_stack_settings_t settings;
    int i = 1;
    for (; i < count && std::strchr(words[i], '=') != nullptr; i++) {
        const std::string word = words[i];
        const std::string key = word.substr(0, word.find('='));
        std::string value = word.substr(word.find('=') + 1);
        int64_t n = 0;
        if (key == "port" && drvprobe_number(value.c_str(), 0, 65535, &n, error)) {
            settings.port = uint16_t(n);
        } else if (key == "broadcast") {
            const size_t colon = value.find(':');
            if (colon != std::string::npos) {
                if (!drvprobe_number(value.c_str() + colon + 1, 1, 65535, &n, error))
                    return SYS_ERROR_INVALID_PARAMETER;
                settings.broadcast_port = uint16_t(n);
                value.erase(colon);
            }
            std::snprintf(settings.broadcast, sizeof settings.broadcast, "%s", value.c_str());
        } else {
            if (error->empty()) *error = "unknown open word \"" + key + "\"";
            return SYS_ERROR_INVALID_PARAMETER;
        }
    }
    // The layer reads its settings when its socket opens, at the driver's open.
    bacnet_stack_configure(&settings);
    const std::string verb = i < count ? words[i++] : "";
    if (verb == "discover" && i == count) {
        drvprobe_request_set(request, dev_request_make<bacnet_discover_request>(&rec->answers));
    } else if (verb == "scan" && i == count) {
        drvprobe_request_set(request, dev_request_make<bacnet_scan_request>(&rec->answers));
    } else if (verb == "read" && i < count) {
        rec->items.resize(size_t(count - i));
        for (size_t k = 0; i < count; ++i, ++k) {
            if (!probe_bacnet_item(words[i], &rec->items[k], error))
                return SYS_ERROR_INVALID_PARAMETER;
        }
        for (bacnet_request_item_t &item : rec->items) list_append(&rec->request, &item);
        drvprobe_request_set(request,
                             dev_request_make<bacnet_read_request>(&rec->request, &rec->answers));
    } else if (verb == "write" && count - i == 3) {
        bacnet_request_item_t item{};
        if (!probe_bacnet_item(words[i], &item, error)) return SYS_ERROR_INVALID_PARAMETER;
        const std::string kind = words[i + 1];
        bacnet_value_t &v = rec->value;
        v.instance = item.instance;
        v.type = item.type;
        v.property = item.property;
        v.kind = kind == "bool"       ? BACNET_KIND_BOOLEAN
                 : kind == "unsigned" ? BACNET_KIND_UNSIGNED
                 : kind == "signed"   ? BACNET_KIND_SIGNED
                 : kind == "double"   ? BACNET_KIND_DOUBLE
                 : kind == "real"     ? BACNET_KIND_REAL
                                      : BACNET_KIND_NONE;
        if (v.kind == BACNET_KIND_NONE) {
            *error = "kind bool, unsigned, signed, double or real expected";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        char *end = nullptr;
        const double number = std::strtod(words[i + 2], &end);
        if (end == words[i + 2] || *end != '\0') {
            *error = std::string("not a number: \"") + words[i + 2] + "\"";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        v.real = number;
        v.integer = uint32_t(int64_t(number));
        drvprobe_request_set(request, dev_request_make<bacnet_write_request>(&rec->value));
    } else {
        *error = "unknown request or wrong words \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    rec->code = request->code;
    request->open_param = rec->device.c_str();
    request->records = rec;
    return 0;
}

void probe_bacnet_print(const drvprobe_request_t *request, FILE *out) {
    auto *rec = static_cast<probe_bacnet_records *>(request->records.get());
    const list_t *answers = &rec->answers;
    switch (request->code) {
    case BACNET_DISCOVER:
        for (list_node_t *n = list_first(answers); n != nullptr;)
            fprintf(out, "device %s\n", static_cast<const char *>(list_next(answers, &n)));
        break;
    case BACNET_SCAN_OBJECTS:
        for (list_node_t *n = list_first(answers); n != nullptr;) {
            auto *o = static_cast<const bacnet_object_t *>(list_next(answers, &n));
            fprintf(out, "%u:%u \"%s\" unit \"%s\" \"%s\"\n", unsigned(o->type), o->instance,
                    o->name != nullptr ? o->name : "", o->unit != nullptr ? o->unit : "",
                    o->description != nullptr ? o->description : "");
        }
        break;
    case BACNET_READ_MULTIPLE:
        for (list_node_t *n = list_first(answers); n != nullptr;) {
            auto *v = static_cast<const bacnet_value_t *>(list_next(answers, &n));
            fprintf(out, "%u:%u:%u ", unsigned(v->type), v->instance, unsigned(v->property));
            if (!v->valid) fprintf(out, "invalid\n");
            else if (v->kind == BACNET_KIND_TEXT) fprintf(out, "\"%s\"\n", v->text);
            else if (v->kind == BACNET_KIND_DOUBLE || v->kind == BACNET_KIND_REAL) fprintf(out, "%g\n", v->real);
            else if (v->kind == BACNET_KIND_SIGNED) fprintf(out, "%d\n", int32_t(v->integer));
            else fprintf(out, "%u\n", v->integer);
        }
        break;
    default: fprintf(out, "written\n"); break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_bacnet = {
    .name = "bacnet",
    .driver = &dev_bacnet_driver,
    .usage = k_probe_bacnet_usage,
    .parse = probe_bacnet_parse,
    .prepare = nullptr,
    .print = probe_bacnet_print,
};
