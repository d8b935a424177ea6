// What a BACnet device answers, as the BACnet device class takes it: the results of a
// ReadPropertyMultiple applied to the configured objects (any instance, type, property, kind,
// number and text), and the objects of a scan made into the lines of command 17's object list.
//
// Input: byte 0 picks the part (low bit). Results: per result the instance (one of the four
// configured instances or any), type, property, kind, valid, a double, an integer and a text
// up to its NUL; applied at two times. Every name from the device must stay fit for variables
// (no '"', '/', ':' or control character, under 64 bytes) and every text terminated. Lines:
// per object the instance, type and three texts; every line must hold exactly four tabs and
// no carriage return, and the count must be the number of lines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bacnet/bacnet_codec.h"
#include "devices/bacnet.h"
#include "fuzz.h"

namespace {

void bacfz_check_object(const bacdev_object_t &o) {
    FUZZ_CHECK(std::memchr(o.name, 0, sizeof o.name) != nullptr);
    FUZZ_CHECK(std::memchr(o.description, 0, sizeof o.description) != nullptr);
    FUZZ_CHECK(std::memchr(o.unit, 0, sizeof o.unit) != nullptr);
    // Until the device names it an object is "<instance>:<type>"; a name from the device
    // holds none of those characters.
    char unnamed[VQXC_BACNET_NAME];
    std::snprintf(unnamed, sizeof unnamed, "%u:%u", unsigned(o.instance), unsigned(o.type));
    if (std::strcmp(o.name, unnamed) == 0) return;
    for (const char *c = o.name; *c != '\0'; ++c)
        FUZZ_CHECK(*c != '"' && *c != '/' && *c != ':' && uint8_t(*c) >= 0x20 && *c != 0x7F);
}

void bacfz_results(fuzz::reader &in) {
    std::vector<bacdev_object_t> objects(4);
    std::vector<vqxc_bacnet_value_t> values(4);
    const uint8_t types[4] = {0, 2, 2, 5};
    for (size_t i = 0; i < objects.size(); ++i) {
        objects[i] = {};
        objects[i].instance = uint32_t(i * 10);
        objects[i].type = types[i];
        std::snprintf(objects[i].name, sizeof objects[i].name, "%u:%u",
                      unsigned(objects[i].instance), unsigned(types[i]));
        objects[i].scale = in.u8() & 1u;
        objects[i].scale_a = 2.5;
        objects[i].scale_b = -1;
        objects[i].filter = in.u8() & 1u;
        objects[i].weight = 0.3;
        values[i] = {};
        values[i].instance = objects[i].instance;
        values[i].type = types[i];
    }
    list_t results;
    list_init(&results, true);
    uint32_t changes = 0;
    for (int round = 0; round < 2 && in.left() > 0; ++round) {
        for (int n = 0; n < 64 && in.left() > 0; ++n) {
            auto *r = static_cast<bacnet_value_t *>(std::calloc(1, sizeof(bacnet_value_t)));
            FUZZ_CHECK(r != nullptr);
            const uint8_t pick = in.u8();
            r->instance = pick < 128 ? uint32_t(pick & 3u) * 10 : in.u32();
            r->type = in.u8();
            r->property = in.u8();
            r->kind = in.u8() % 8;
            r->valid = in.u8() & 1u;
            uint64_t bits = in.u64();
            std::memcpy(&r->real, &bits, sizeof bits);
            r->integer = in.u32();
            if (in.u8() & 1u) r->text = strdup(in.text().c_str());
            list_append(&results, r);
            if (in.u8() == 0xFF) break; // the end of this batch
        }
        const size_t applied = bacdev_apply_results(objects.data(), values.data(), objects.size(),
                                                    &results, 1000u + uint32_t(round) * 10u,
                                                    &changes);
        FUZZ_CHECK(applied <= list_count(&results));
        bacnet_value_list_clear(&results);
        for (const bacdev_object_t &o : objects) bacfz_check_object(o);
    }
    list_destroy(&results);
}

void bacfz_lines(fuzz::reader &in) {
    list_t objects;
    list_init(&objects, true);
    uint32_t expected = 0;
    for (int n = 0; n < 32 && in.left() > 0; ++n) {
        auto *o = static_cast<bacnet_object_t *>(std::calloc(1, sizeof(bacnet_object_t)));
        FUZZ_CHECK(o != nullptr);
        o->instance = in.u32();
        o->type = in.u8();
        const uint8_t present = in.u8();
        if (present & 1u) o->name = strdup(in.text().c_str());
        if (present & 2u) o->description = strdup(in.text().c_str());
        if (present & 4u) o->unit = strdup(in.text().c_str());
        list_append(&objects, o);
        ++expected;
    }
    uint32_t count = 0;
    char *text = nullptr;
    FUZZ_CHECK(bacdev_list_lines(&objects, &count, &text) == 0);
    FUZZ_CHECK(count == expected);
    FUZZ_CHECK((text == nullptr) == (expected == 0));
    if (text != nullptr) {
        const std::string all(text);
        uint32_t lines = 0;
        size_t at = 0;
        for (size_t end; (end = all.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = all.substr(at, end - at);
            size_t tabs = 0;
            for (char c : line) tabs += c == '\t';
            FUZZ_CHECK(tabs == 4);
            FUZZ_CHECK(line.find('\r') == std::string::npos);
            ++lines;
        }
        FUZZ_CHECK(at == all.size());
        FUZZ_CHECK(lines == count);
    }
    std::free(text);
    bacnet_object_list_clear(&objects);
    list_destroy(&objects);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    fuzz::reader in(data + 1, size - 1);
    if ((data[0] & 1u) == 0)
        bacfz_results(in);
    else
        bacfz_lines(in);
    return 0;
}
