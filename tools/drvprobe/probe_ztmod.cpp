/*
 * Turns a row's words into what a driver request needs: the Modbus unit, the verb, a firmware
 * upload record or single fields of a settings record. Open words are read first and give the
 * index where the verb's own words begin; those go to the firmware reader or the field setter, and
 * the finish step stores the unit and the records' ownership in the request. The field setter is
 * driven by a table of names, kinds, offsets and sizes, so it writes into a record whose type it
 * does not know. Failures are reported as 87 with a text in *error.
 */
#include "probe_ztmod.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "common/sys/error.h"
#include "drvprobe.h"

namespace {

// Inclusive limit of a firmware file, 1,048,576 bytes. The error text of
// probe_ztmod_firmware_words names it as 1 MiB, so the two change together.
constexpr size_t probe_ztmod_firmware_max = 1u << 20;

// Value of one hexadecimal digit in either case: 'b' gives 'b' - 'a' + 10 = 11. On false *v is
// left as it was.
bool probe_ztmod_hex_digit(char c, uint8_t *v) {
    if (c >= '0' && c <= '9') *v = uint8_t(c - '0');
    else if (c >= 'a' && c <= 'f') *v = uint8_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') *v = uint8_t(c - 'A' + 10);
    else return false;
    return true;
}

// One "name=value" word into its field; false with *error set.
bool probe_ztmod_field_word(const char *word, const probe_ztmod_field *fields, size_t field_count,
                            uint8_t *record, std::string *error) {
    // The first '=' splits the word, so a value may itself contain '='.
    const char *eq = strchr(word, '=');
    if (eq == nullptr) {
        *error = std::string("\"") + word + "\" is no name=value word";
        return false;
    }
    std::string name(word, size_t(eq - word));
    const char *value = eq + 1;
    size_t index = 0; // texts: 0-based
    // "names1.3" becomes the name "names1" and the number "3"; table names therefore cannot
    // contain a dot.
    const size_t dot = name.find('.');
    std::string number;
    if (dot != std::string::npos) {
        number = name.substr(dot + 1);
        name.resize(dot);
    }
    for (size_t f = 0; f < field_count; ++f) {
        const probe_ztmod_field &x = fields[f];
        if (name != x.name) continue;
        // A list needs a number and the other kinds take none; a mismatch leaves the loop and ends
        // in the "no field" error.
        if ((x.kind == probe_ztmod_kind::texts) != !number.empty()) break;
        if (x.kind == probe_ztmod_kind::texts) {
            int64_t n = 0;
            // N runs from 1 to the list's count, which keeps the address below inside the list: N
            // = 3 gives index 2, two text rooms past the offset.
            if (!drvprobe_number(number.c_str(), 1, int64_t(x.count), &n, error)) return false;
            index = size_t(n - 1);
        }
        uint8_t *at = record + x.offset + index * x.size;
        switch (x.kind) {
        case probe_ztmod_kind::text:
        case probe_ztmod_kind::texts:
            // One byte of the room is kept for the NUL: a room of 16 takes at most 15 bytes.
            if (strlen(value) >= x.size) {
                *error = std::string("\"") + word + "\": at most " + std::to_string(x.size - 1) +
                         " characters";
                return false;
            }
            // Clearing the whole room supplies the NUL, which the copy leaves out, and removes the
            // tail of a longer text read earlier.
            memset(at, 0, x.size);
            memcpy(at, value, strlen(value));
            return true;
        case probe_ztmod_kind::bytes: {
            if (strlen(value) != 2 * x.size) {
                *error = std::string("\"") + word + "\": " + std::to_string(x.size) +
                         " bytes as hexadecimal pairs expected";
                return false;
            }
            // The high digit comes first: "3F" gives 3 << 4 | 15 = 0x3F. Pairs before a bad one
            // are already in the record when the loop gives up.
            for (size_t k = 0; k < x.size; ++k) {
                uint8_t hi = 0, lo = 0;
                if (!probe_ztmod_hex_digit(value[2 * k], &hi) ||
                    !probe_ztmod_hex_digit(value[2 * k + 1], &lo)) {
                    *error = std::string("\"") + word + "\": not hexadecimal";
                    return false;
                }
                at[k] = uint8_t(hi << 4 | lo);
            }
            return true;
        }
        case probe_ztmod_kind::u8:
        case probe_ztmod_kind::u16:
        case probe_ztmod_kind::u32: {
            // The limit follows the field's width, so the narrowing casts below lose nothing.
            const int64_t max = x.kind == probe_ztmod_kind::u8    ? 0xFF
                                : x.kind == probe_ztmod_kind::u16 ? 0xFFFF
                                                                  : 0xFFFFFFFFll;
            int64_t v = 0;
            if (!drvprobe_number(value, 0, max, &v, error)) return false;
            if (x.kind == probe_ztmod_kind::u8) *at = uint8_t(v);
            else if (x.kind == probe_ztmod_kind::u16) {
                const uint16_t w = uint16_t(v);
                // memcpy puts the number in the host's byte order and asks no alignment of the
                // field's offset.
                memcpy(at, &w, sizeof w);
            } else {
                const uint32_t w = uint32_t(v);
                memcpy(at, &w, sizeof w);
            }
            return true;
        }
        }
    }
    *error = std::string("no field \"") + word + "\"";
    return false;
}

} // namespace

int probe_ztmod_open_words(int count, char **words, int64_t *unit, std::string *verb, int *next,
                           std::string *error) {
    int i = 0;
    // *unit is written just when a unit= word is present, so the default must be in it before the
    // call. Of several such words the last one counts.
    for (; i < count && strncmp(words[i], "unit=", 5) == 0; i++)
        if (!drvprobe_number(words[i] + 5, 0, 255, unit, error)) return SYS_ERROR_INVALID_PARAMETER;
    if (i >= count) {
        *error = "a request expected after the open words";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    *verb = words[i++];
    *next = i;
    return 0;
}

int probe_ztmod_unknown(const std::string &verb, std::string *error) {
    *error = "unknown request \"" + verb + "\" or wrong number of words";
    return SYS_ERROR_INVALID_PARAMETER;
}

// The unit travels as the pointer's value itself, not as an address to read from. The
// shared_ptr<void> keeps the records alive, with their own deleter, for as long as the request
// holds it.
void probe_ztmod_finish(drvprobe_request_t *request, int64_t unit, std::shared_ptr<void> records) {
    request->open_param = reinterpret_cast<const void *>(static_cast<uintptr_t>(unit));
    request->records = std::move(records);
}

// out->request points into out->bytes and out->keys, so *out must neither move nor change while
// the request is in use.
int probe_ztmod_firmware_words(int count, char **words, probe_ztmod_firmware *out,
                               std::string *error) {
    if (count != 2) {
        *error = "firmware FILE KEYS_DIR expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    std::ifstream in(words[0], std::ios::binary);
    if (!in) {
        *error = std::string("cannot read ") + words[0];
        return SYS_ERROR_INVALID_PARAMETER;
    }
    out->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (out->bytes.empty() || out->bytes.size() > probe_ztmod_firmware_max) {
        *error = std::string(words[0]) + ": empty or larger than 1 MiB";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    out->keys = words[1];
    // Built last, once both buffers have their final content; the size fits 32 bits because of the
    // limit above.
    out->request = {out->bytes.data(), uint32_t(out->bytes.size()), out->keys.c_str()};
    return 0;
}

void probe_ztmod_print_ident(const zt432_ident_t &ident, FILE *out) {
    fprintf(out, "data format %u firmware %u.%u.%u.%u\n", unsigned(ident.format),
            unsigned(ident.firmware[0]), unsigned(ident.firmware[1]),
            unsigned(ident.firmware[2]), unsigned(ident.firmware[3]));
}

// Words are applied in order, so a later word for the same field wins. The first bad word stops
// the loop, with the fields of the words before it already changed; no words at all is a success.
int probe_ztmod_fields(int count, char **words, const probe_ztmod_field *fields,
                       size_t field_count, void *record, std::string *error) {
    for (int i = 0; i < count; ++i)
        if (!probe_ztmod_field_word(words[i], fields, field_count, static_cast<uint8_t *>(record),
                                    error))
            return SYS_ERROR_INVALID_PARAMETER;
    return 0;
}

int probe_ztmod_fields(const std::vector<std::string> &words, const probe_ztmod_field *fields,
                       size_t field_count, void *record, std::string *error) {
    // The other overload takes writable char pointers, so the const words are copied first. The
    // copy may end with this call because the values are written into the record itself.
    std::vector<std::string> copy = words;
    std::vector<char *> argv;
    for (std::string &w : copy) argv.push_back(w.data());
    return probe_ztmod_fields(int(argv.size()), argv.data(), fields, field_count, record, error);
}
