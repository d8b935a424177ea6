// drvprobe's Modbus row: open words, the requests of the Modbus master, their answers.
#include <cmath>
#include <cstring>
#include <vector>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "modbus/modbus.h"

namespace {

enum class probe_modbus_kind { registers, value, write, coils, device_id, id_object, file, raw };

struct probe_modbus_records {
    probe_modbus_kind kind = probe_modbus_kind::write;
    uint8_t unit = 1;
    uint32_t timeout = 0;
    uint32_t attempts = 0;
    modbus_range_t range{};
    modbus_block_t block{};
    modbus_value_t value{}, out{};
    modbus_coil_t coil{};
    modbus_coils_t coils{};
    modbus_device_id_t id{};
    uint8_t object = 0;
    modbus_device_id_object_t id_object{};
    modbus_file_record_t file{};
    std::vector<uint8_t> data;
    uint8_t answer[MODBUS_DATA_MAX]{};
    uint32_t answer_length = 0;
    modbus_raw_t raw{};
};

const char k_probe_modbus_usage[] =
    "  open words (first): unit=N (1), udp (Modbus over UDP on an inet:udp/ path),\n"
    "    timeout=MS, attempts=N\n"
    "  read-holding START COUNT | read-input START COUNT\n"
    "  read-value holding|input REG TYPE [ORDER]   (TYPE u8 i8 u16 i16 u32 i32 float, ORDER 0..3)\n"
    "  write-value REG TYPE VALUE [ORDER]\n"
    "  write-registers START VALUE...\n"
    "  write-coil ADDRESS on|off | read-coils START COUNT\n"
    "  device-id | device-id-object ID\n"
    "  file-record FILE RECORD LENGTH\n"
    "  raw FUNCTION [BYTE...]                        (any answer, shown in hexadecimal)\n";

bool probe_modbus_type(const char *word, uint32_t *type, std::string *error) {
    static const char *const names[] = {"u8", "i8", "u16", "i16", "u32", "i32", "float"};
    for (uint32_t i = 0; i < 7; i++)
        if (strcmp(word, names[i]) == 0) return *type = i + 1, true;
    *error = std::string("unknown value type \"") + word + "\"";
    return false;
}

int probe_modbus_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_modbus_records>();
    int i = 0;
    int64_t n = 0;
    for (; i < count; i++) {
        const char *w = words[i];
        if (strncmp(w, "unit=", 5) == 0) {
            if (!drvprobe_number(w + 5, 0, 255, &n, error)) return SYS_ERROR_INVALID_PARAMETER;
            rec->unit = uint8_t(n);
        } else if (strncmp(w, "timeout=", 8) == 0) {
            if (!drvprobe_number(w + 8, 1, 600000, &n, error)) return SYS_ERROR_INVALID_PARAMETER;
            rec->timeout = uint32_t(n);
        } else if (strncmp(w, "attempts=", 9) == 0) {
            if (!drvprobe_number(w + 9, 1, 100, &n, error)) return SYS_ERROR_INVALID_PARAMETER;
            rec->attempts = uint32_t(n);
        } else if (strcmp(w, "udp") == 0) {
            request->open_path = "udp:";
        } else {
            break;
        }
    }
    if (i >= count) return *error = "no request", 87;
    const std::string verb = words[i++];
    const int left = count - i;
    char **arg = words + i;
    auto num = [&](int at, int64_t min, int64_t max, int64_t *v) {
        if (at >= left) return *error = "missing argument of " + verb, false;
        return drvprobe_number(arg[at], min, max, v, error);
    };
    int64_t a = 0, b = 0, c = 0;
    if (verb == "read-holding" || verb == "read-input") {
        if (!num(0, 0, 65535, &a) || !num(1, 0, 65535, &b)) return SYS_ERROR_INVALID_PARAMETER;
        rec->range = {uint16_t(a), uint16_t(b)};
        drvprobe_request_set(
            request,
            verb == "read-holding"
                ? dev_request_make<modbus_read_holding_registers_request>(&rec->range, &rec->block)
                : dev_request_make<modbus_read_input_registers_request>(&rec->range, &rec->block));
        rec->kind = probe_modbus_kind::registers;
    } else if (verb == "read-value") {
        if (left < 3 || (strcmp(arg[0], "holding") != 0 && strcmp(arg[0], "input") != 0))
            return *error = "read-value holding|input REG TYPE [ORDER]", 87;
        if (!num(1, 0, 65535, &a) || !probe_modbus_type(arg[2], &rec->value.type, error))
            return SYS_ERROR_INVALID_PARAMETER;
        if (left > 3 && !num(3, 0, 3, &b)) return SYS_ERROR_INVALID_PARAMETER;
        rec->value.reg = uint16_t(a);
        rec->value.order = uint32_t(b);
        drvprobe_request_set(
            request,
            strcmp(arg[0], "holding") == 0
                ? dev_request_make<modbus_read_holding_value_request>(&rec->value, &rec->out)
                : dev_request_make<modbus_read_input_value_request>(&rec->value, &rec->out));
        rec->kind = probe_modbus_kind::value;
    } else if (verb == "write-value") {
        if (!num(0, 0, 65535, &a) || left < 3) return *error = "write-value REG TYPE VALUE [ORDER]", 87;
        if (!probe_modbus_type(arg[1], &rec->value.type, error)) return SYS_ERROR_INVALID_PARAMETER;
        if (left > 3 && !num(3, 0, 3, &b)) return SYS_ERROR_INVALID_PARAMETER;
        rec->value.reg = uint16_t(a);
        rec->value.order = uint32_t(b);
        if (rec->value.type == MODBUS_TYPE_FLOAT) {
            char *end = nullptr;
            rec->value.value.d = strtod(arg[2], &end);
            if (*end != '\0') return *error = "not a number: " + std::string(arg[2]), 87;
        } else {
            if (!num(2, INT32_MIN, UINT32_MAX, &c)) return SYS_ERROR_INVALID_PARAMETER;
            rec->value.value.u32 = 0;
            switch (rec->value.type) {
            case MODBUS_TYPE_U8:
            case MODBUS_TYPE_I8: rec->value.value.u8 = uint8_t(c); break;
            case MODBUS_TYPE_U16:
            case MODBUS_TYPE_I16: rec->value.value.u16 = uint16_t(c); break;
            default: rec->value.value.u32 = uint32_t(c); break;
            }
        }
        drvprobe_request_set(request, dev_request_make<modbus_write_value_request>(&rec->value));
    } else if (verb == "write-registers") {
        if (!num(0, 0, 65535, &a) || left < 2) return *error = "write-registers START VALUE...", 87;
        if (left - 1 > MODBUS_WRITE_REGISTERS_MAX) return *error = "too many registers", 87;
        rec->block.start = uint16_t(a);
        rec->block.count = uint16_t(left - 1);
        for (int k = 1; k < left; k++) {
            if (!num(k, 0, 65535, &b)) return SYS_ERROR_INVALID_PARAMETER;
            rec->block.values[k - 1] = uint16_t(b);
        }
        drvprobe_request_set(request,
                             dev_request_make<modbus_write_registers_request>(&rec->block));
    } else if (verb == "write-coil") {
        if (!num(0, 0, 65535, &a) || left < 2 ||
            (strcmp(arg[1], "on") != 0 && strcmp(arg[1], "off") != 0))
            return *error = "write-coil ADDRESS on|off", 87;
        rec->coil = {uint16_t(a), uint8_t(strcmp(arg[1], "on") == 0)};
        drvprobe_request_set(request, dev_request_make<modbus_write_coil_request>(&rec->coil));
    } else if (verb == "read-coils") {
        if (!num(0, 0, 65535, &a) || !num(1, 0, 65535, &b)) return SYS_ERROR_INVALID_PARAMETER;
        rec->range = {uint16_t(a), uint16_t(b)};
        drvprobe_request_set(request,
                             dev_request_make<modbus_read_coils_request>(&rec->range, &rec->coils));
        rec->kind = probe_modbus_kind::coils;
    } else if (verb == "device-id") {
        drvprobe_request_set(request, dev_request_make<modbus_read_device_id_request>(&rec->id));
        rec->kind = probe_modbus_kind::device_id;
    } else if (verb == "device-id-object") {
        if (!num(0, 0, 255, &a)) return SYS_ERROR_INVALID_PARAMETER;
        rec->object = uint8_t(a);
        drvprobe_request_set(request, dev_request_make<modbus_read_device_id_object_request>(
                                          &rec->object, &rec->id_object));
        rec->kind = probe_modbus_kind::id_object;
    } else if (verb == "file-record") {
        if (!num(0, 0, 65535, &a) || !num(1, 0, 65535, &b) || !num(2, 0, 65535, &c))
            return SYS_ERROR_INVALID_PARAMETER;
        rec->file.file = uint16_t(a);
        rec->file.record = uint16_t(b);
        rec->file.length = uint16_t(c);
        drvprobe_request_set(
            request, dev_request_make<modbus_read_file_record_request>(&rec->file, &rec->file));
        rec->kind = probe_modbus_kind::file;
    } else if (verb == "raw") {
        if (!num(0, 0, 255, &a)) return SYS_ERROR_INVALID_PARAMETER;
        for (int k = 1; k < left; k++) {
            if (!num(k, 0, 255, &b)) return SYS_ERROR_INVALID_PARAMETER;
            rec->data.push_back(uint8_t(b));
        }
        rec->answer_length = MODBUS_ANS_UNTIL_SILENCE;
        rec->raw = {uint8_t(a), rec->data.data(), uint32_t(rec->data.size()), rec->answer,
                    &rec->answer_length, MODBUS_EXPECT_ANY, 0, 0};
        drvprobe_request_set(request, dev_request_make<modbus_transact_request>(&rec->raw));
        rec->kind = probe_modbus_kind::raw;
    } else {
        return *error = "unknown Modbus request \"" + verb + "\"", 87;
    }
    request->open_param = modbus_open_param(rec->unit);
    request->records = rec;
    return 0;
}

int probe_modbus_prepare(void *context, drvprobe_request_t *request) {
    auto *rec = static_cast<probe_modbus_records *>(request->records.get());
    if (rec->timeout != 0) {
        int rc = dev_request_run<modbus_set_timeout_request>(modbus_driver, context, &rec->timeout);
        if (rc != 0) return rc;
    }
    if (rec->attempts != 0) {
        int rc =
            dev_request_run<modbus_set_attempts_request>(modbus_driver, context, &rec->attempts);
        if (rc != 0) return rc;
    }
    return 0;
}

void probe_modbus_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_modbus_records *>(request->records.get());
    switch (rec->kind) {
    case probe_modbus_kind::registers:
        for (unsigned i = 0; i < rec->block.count; i++)
            fprintf(out, "%u: %u (0x%04X)\n", unsigned(rec->block.start + i),
                    unsigned(rec->block.values[i]), unsigned(rec->block.values[i]));
        break;
    case probe_modbus_kind::value: {
        const modbus_value_t &v = rec->out;
        fprintf(out, "%u: ", unsigned(v.reg));
        switch (v.type) {
        case MODBUS_TYPE_U8: fprintf(out, "%u\n", unsigned(v.value.u8)); break;
        case MODBUS_TYPE_I8: fprintf(out, "%d\n", int(v.value.i8)); break;
        case MODBUS_TYPE_U16: fprintf(out, "%u\n", unsigned(v.value.u16)); break;
        case MODBUS_TYPE_I16: fprintf(out, "%d\n", int(v.value.i16)); break;
        case MODBUS_TYPE_U32: fprintf(out, "%u\n", unsigned(v.value.u32)); break;
        case MODBUS_TYPE_I32: fprintf(out, "%d\n", int(v.value.i32)); break;
        default: fprintf(out, "%g\n", v.value.d); break;
        }
        break;
    }
    case probe_modbus_kind::coils:
        for (unsigned i = 0; i < rec->coils.count; i++)
            fprintf(out, "%u: %s\n", unsigned(rec->coils.start + i), rec->coils.states[i] ? "on" : "off");
        break;
    case probe_modbus_kind::device_id:
        fprintf(out, "vendor: %s\nproduct: %s\nrevision: %s\n", rec->id.vendor, rec->id.product,
                rec->id.revision);
        break;
    case probe_modbus_kind::id_object:
        fprintf(out, "object %u: %.*s\n", unsigned(rec->id_object.id), int(rec->id_object.length),
                reinterpret_cast<const char *>(rec->id_object.value));
        break;
    case probe_modbus_kind::file:
        fprintf(out, "file %u record %u: %s\n", unsigned(rec->file.file), unsigned(rec->file.record),
                drvprobe_hex(rec->file.bytes, 2u * rec->file.length).c_str());
        break;
    case probe_modbus_kind::raw:
        fprintf(out, "%s\n", drvprobe_hex(rec->answer, rec->answer_length).c_str());
        break;
    case probe_modbus_kind::write: fprintf(out, "done\n"); break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_modbus = {
    .name = "modbus",
    .driver = &modbus_driver,
    .usage = k_probe_modbus_usage,
    .parse = probe_modbus_parse,
    .prepare = probe_modbus_prepare,
    .print = probe_modbus_print,
};
