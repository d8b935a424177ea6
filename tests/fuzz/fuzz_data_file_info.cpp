// The data-file information record (300 bytes, from the server's command 73 or the database
// layer's cache control 203) decoded for the information dialog.
//
// Input: any bytes. Only a record of exactly 300 bytes decodes; a decoded record encodes back
// to the bytes it holds (its reserved bytes and what follows the name's terminator aside) and
// lists at most one row per presence bit, none when it is not valid.
#include <cstdint>
#include <cstring>
#include <span>

#include "fuzz.h"
#include "logdata/log_file_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    DataFileInfo info;
    const bool decoded = DataFileInfoFromBytes(std::span<const uint8_t>(data, size), &info);
    FUZZ_CHECK(decoded == (size == kDataFileInfoSize));
    if (!decoded) return 0;
    FUZZ_CHECK(info.name.size() < 264);
    FUZZ_CHECK(std::memchr(info.name.data(), 0, info.name.size()) == nullptr);
    const auto bytes = DataFileInfoToBytes(info);
    DataFileInfo again;
    FUZZ_CHECK(DataFileInfoFromBytes(bytes, &again));
    FUZZ_CHECK(again.present == info.present && again.name == info.name && again.size == info.size &&
               again.created == info.created && again.modified == info.modified &&
               again.checksum == info.checksum && again.cipher == info.cipher &&
               again.verify == info.verify && again.version == info.version && again.valid == info.valid);
    FUZZ_CHECK(std::memcmp(bytes.data() + 268, data + 268, 20) == 0);
    FUZZ_CHECK(std::memcmp(bytes.data() + 292, data + 292, 4) == 0);
    const auto rows = DataFileInfoRows(info, ',');
    if (!info.valid) FUZZ_CHECK(rows.empty());
    FUZZ_CHECK(rows.size() <= static_cast<size_t>(__builtin_popcount(info.present)));
    return 0;
}
