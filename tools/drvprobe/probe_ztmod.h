// Words the rows of the maker's Modbus modules share: a firmware file with the keys directory,
// and settings records given field by field ("name=value" words).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/driver_request.h"
#include "common/sys/error.h"
#include "drvprobe.h"
#include "ztmod/firmware.h"
#include "ztmod/zt432_codec.h"

// The open words ("unit=N": the Modbus unit, 0..255, 1 by default) and the request's verb after
// them: *next is the index of the first word after the verb. 0, or 87 with *error saying why.
int probe_ztmod_open_words(int count, char **words, int64_t *unit, std::string *verb, int *next,
                           std::string *error);
// A verb the row does not know, or with the wrong number of words: 87 with *error saying so.
int probe_ztmod_unknown(const std::string &verb, std::string *error);
// The end of a parse: the unit is the open's class parameter; the request owns the records.
void probe_ztmod_finish(drvprobe_request_t *request, int64_t unit, std::shared_ptr<void> records);

// The firmware request's record and the bytes it points at.
struct probe_ztmod_firmware {
    std::vector<uint8_t> bytes;
    std::string keys;
    ztmod_firmware_t request{};
};

// "FILE KEYS_DIR" (exactly two words): the file's bytes (at most 1 MiB) and the engine's keys
// directory, where the vendor constants are. 0, or 87 with *error saying why.
int probe_ztmod_firmware_words(int count, char **words, probe_ztmod_firmware *out,
                               std::string *error);

// The "firmware FILE KEYS_DIR" request of kind K: the words read into *out, the upload record
// the request's. 0, or 87 with *error saying why.
template <class K>
int probe_ztmod_firmware_request(int count, char **words, probe_ztmod_firmware *out,
                                 drvprobe_request_t *request, std::string *error) {
    if (probe_ztmod_firmware_words(count, words, out, error) != 0)
        return SYS_ERROR_INVALID_PARAMETER;
    drvprobe_request_set(request, dev_request_make<K>(&out->request));
    return 0;
}

// The ZT432/ZT434 identification: "data format F firmware A.B.C.D".
void probe_ztmod_print_ident(const zt432_ident_t &ident, FILE *out);

// One field of a settings record that a word may set.
enum class probe_ztmod_kind { text, texts, bytes, u8, u16, u32 };
struct probe_ztmod_field {
    const char *name;
    probe_ztmod_kind kind;
    size_t offset;
    size_t size;  // text: room with the NUL; bytes: their count; texts: room of each text
    size_t count; // texts: how many ("name.N", N from 1)
};

// Each word "name=value" sets one field of the record: a text (shorter than its room), the
// N-th text of a list ("names1.3=HALL"), bytes as hexadecimal pairs of the field's exact
// length, or a number of the field's width. 0, or 87 with *error naming the word.
int probe_ztmod_fields(int count, char **words, const probe_ztmod_field *fields,
                       size_t field_count, void *record, std::string *error);
// The same over words the request kept (a write applies them again to the record it reads).
int probe_ztmod_fields(const std::vector<std::string> &words, const probe_ztmod_field *fields,
                       size_t field_count, void *record, std::string *error);
