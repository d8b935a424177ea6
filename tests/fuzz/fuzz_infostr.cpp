// The info string of a measurement table (vqxdb_info_parse) and the value-cell functions that
// work by it: validity, limits, conversions to and from numbers, re-scaling between formats,
// formatting with unit conversion, and the compatibility check of two info strings.
//
// Input: the info text up to a NUL; a second text (another info string or a format) up to a
// NUL; then a 5-byte cell, an 8-byte integer, an 8-byte double (any bits: NaN, infinities,
// huge values), two unit codes and a separator byte.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/sys/error.h"
#include "db/infostr.h"
#include "fuzz.h"

namespace {

bool known_letter(char c) {
    return c != 0 && std::strchr("bcwxsurfDT", c) != nullptr;
}

void check_cell_functions(const vqxdb_info_t &info, const uint8_t cell[VQXDB_VALUE_SIZE],
                          int64_t integer, double real, uint32_t unit_a, uint32_t unit_b,
                          char separator) {
    const char letter = info.format[0];
    const bool known = known_letter(letter);

    int size = vqxdb_value_size(info.format);
    FUZZ_CHECK(known ? size >= 1 && size <= VQXDB_VALUE_SIZE : size == -1);

    uint8_t out[VQXDB_VALUE_SIZE];
    bool copied = vqxdb_value_copy(&info, cell, out);
    FUZZ_CHECK(copied == known);
    if (copied) {
        FUZZ_CHECK(std::memcmp(out, cell, size_t(size)) == 0);
        for (int i = size; i < VQXDB_VALUE_SIZE; i++)
            FUZZ_CHECK(out[i] == 0);
    }

    (void)vqxdb_value_is_valid(cell, &info);
    bool above = vqxdb_value_above_max(cell, &info);
    bool below = vqxdb_value_below_min(cell, &info);
    if (!known) FUZZ_CHECK(above && below);

    int32_t as_int = 0;
    FUZZ_CHECK(vqxdb_value_to_int(cell, &info, &as_int) == known);
    double as_double = 0, as_raw = 0;
    FUZZ_CHECK(vqxdb_value_to_double(cell, &info, &as_double, false) == known);
    FUZZ_CHECK(vqxdb_value_to_double(cell, &info, &as_raw, true) == known);

    // Storing: integers keep their low bits, doubles are scaled, rounded and held in range.
    bool stores = known && letter != 'r';
    FUZZ_CHECK(vqxdb_value_set_int(integer, &info, out) == stores);
    if (stores && letter != 'f') {
        int32_t back = 0;
        FUZZ_CHECK(vqxdb_value_to_int(out, &info, &back));
        int bits = size * 8;
        uint64_t mask = bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
        FUZZ_CHECK((uint64_t(int64_t(back)) & mask) == (uint64_t(integer) & mask));
    }
    FUZZ_CHECK(vqxdb_value_from_double(real, &info, out) == stores);

    // Re-scaling to the formats of every letter, with and without decimals.
    static const char *const formats[] = {"b",  "c",    "w",    "x3.1", "s4.2", "u",
                                          "r3", "r3.2", "f",    "D",    "T",    "x9.9"};
    for (const char *to : formats) {
        (void)vqxdb_value_convert(cell, info.format, to, out);
        (void)vqxdb_value_convert(cell, to, info.format, out);
    }

    char text[64];
    for (size_t room : {sizeof text, size_t(8), size_t(1)}) {
        std::memset(text, 'Z', sizeof text);
        int n = vqxdb_value_format(cell, &info, text, room, separator, unit_a, unit_b);
        FUZZ_CHECK(n >= 0 && size_t(n) < room);
        FUZZ_CHECK(std::memchr(text, 0, room) != nullptr);
        FUZZ_CHECK(std::strlen(text) == size_t(n));
    }

    (void)vqxdb_type_short_name(info.quantity);
    const char *mode = vqxdb_mode_name(info.mode);
    FUZZ_CHECK(mode != nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    std::string text = in.text();
    std::string other = in.text();
    uint8_t cell[VQXDB_VALUE_SIZE];
    in.bytes(cell, sizeof cell);
    int64_t integer = int64_t(in.u64());
    double real;
    uint64_t bits = in.u64();
    std::memcpy(&real, &bits, sizeof real);
    // Unit codes: small numbers reach the conversion table, the rest its refusal.
    uint32_t unit_a = in.u8();
    uint32_t unit_b = in.u8();
    char separator = char(in.u8());

    vqxdb_info_t info;
    std::memset(&info, 0x5A, sizeof info);
    int rc = vqxdb_info_parse(&info, text.c_str());
    FUZZ_CHECK(rc == 0 || rc == SYS_E_INTERNAL);
    // Every text field is terminated within its buffer; a refused text leaves all zeros.
    FUZZ_CHECK(std::memchr(info.format, 0, sizeof info.format) != nullptr);
    FUZZ_CHECK(std::memchr(info.unit, 0, sizeof info.unit) != nullptr);
    FUZZ_CHECK(std::memchr(info.mask, 0, sizeof info.mask) != nullptr);
    if (rc != 0) {
        static const vqxdb_info_t zero{};
        FUZZ_CHECK(std::memcmp(&info, &zero, sizeof info) == 0);
    }
    FUZZ_CHECK(info.scale >= 0);

    check_cell_functions(info, cell, integer, real, unit_a, unit_b, separator);

    // The same text read again gives the same record; the compatibility check is symmetric
    // for identical texts and never fails on one.
    vqxdb_info_t again;
    FUZZ_CHECK(vqxdb_info_parse(&again, text.c_str()) == rc);
    FUZZ_CHECK(std::memcmp(&info, &again, sizeof info) == 0);
    FUZZ_CHECK(vqxdb_table_check_info(text.c_str(), text.c_str()));
    (void)vqxdb_table_check_info(text.c_str(), other.c_str());
    (void)vqxdb_table_check_info(other.c_str(), text.c_str());

    // The second text as an info string of its own, and as the other side of a conversion.
    vqxdb_info_t second;
    if (vqxdb_info_parse(&second, other.c_str()) == 0)
        check_cell_functions(second, cell, integer, real, unit_b, unit_a, separator);
    uint8_t out[VQXDB_VALUE_SIZE];
    (void)vqxdb_value_convert(cell, text.c_str(), other.c_str(), out);
    return 0;
}
