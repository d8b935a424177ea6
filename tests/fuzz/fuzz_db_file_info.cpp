// The 300-byte file-information record of a data file (cache control 203, or the answer of
// command 73), as the client reads it from the wire, decodes it and lists it in the data-file
// information dialog.
//
// Input: the record's bytes as they arrive (any length).
//
// Checked: a record shorter than 300 bytes is refused by the packet read and nothing is
// decoded; a whole one decodes to fields whose path ends inside its 260 bytes when read with
// its bound; encoding the decoded fields and decoding again gives the same fields, and the
// encoded record holds zeros wherever the layout has no field; the dialog's rows are at most
// one per presence bit, none when the record is not valid.
#include <cstdint>
#include <cstring>
#include <system_error>

#include "common/pbuf.h"
#include "db/vqxdb.h"
#include "fuzz.h"
#include "logdata/log_file_info.h"

namespace {

bool dbinfo_same(const vqxdb_file_info_t &a, const vqxdb_file_info_t &b)
{
    return a.flags == b.flags && std::memcmp(a.path, b.path, sizeof a.path) == 0 &&
           a.size == b.size && a.created == b.created && a.modified == b.modified &&
           a.checksums == b.checksums &&
           a.generation == b.generation && a.marker == b.marker;
}

// The offsets of the layout that hold a field: flags 0, path 4, size 268, created 272,
// modified 276, checksums 288, generation 292, marker 296.
bool dbinfo_field_byte(size_t i)
{
    return i < 4 + VQXDB_FILE_INFO_PATH_SIZE || (i >= 268 && i < 280) || i == 288 ||
           (i >= 292 && i < 297);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    pbuf_t pb;
    pbuf_init(&pb);
    if (pbuf_assign(&pb, data, static_cast<uint32_t>(size)) != 0) {
        pbuf_free(&pb);
        return 0;
    }
    uint8_t raw[VQXDB_FILE_INFO_SIZE];
    bool read = true;
    try {
        vqxdb_file_info_get(&pb, raw);
    } catch (const std::system_error &) {
        read = false;
    }
    FUZZ_CHECK(read == (size >= VQXDB_FILE_INFO_SIZE));
    pbuf_free(&pb);
    if (!read) return 0;

    vqxdb_file_info_t info;
    vqxdb_file_info_decode(raw, &info);
    FUZZ_CHECK(strnlen(info.path, sizeof info.path) <= sizeof info.path);
    uint8_t again[VQXDB_FILE_INFO_SIZE];
    vqxdb_file_info_encode(&info, again);
    vqxdb_file_info_t back;
    vqxdb_file_info_decode(again, &back);
    FUZZ_CHECK(dbinfo_same(info, back));
    for (size_t i = 0; i < VQXDB_FILE_INFO_SIZE; ++i)
        if (!dbinfo_field_byte(i)) FUZZ_CHECK(again[i] == 0);

    DataFileInfo shown;
    FUZZ_CHECK(DataFileInfoFromBytes(raw, &shown));
    FUZZ_CHECK(dbinfo_same(shown, info));
    const auto rows = DataFileInfoRows(shown, ',');
    if (shown.marker == 0) FUZZ_CHECK(rows.empty());
    FUZZ_CHECK(rows.size() <= static_cast<size_t>(__builtin_popcount(shown.flags & 0xFF)));
    return 0;
}
