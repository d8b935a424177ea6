// The radio-network logger systems' current-data records.
#include "records/radio_logger_records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/byteorder.h"
#include "common/sys/error.h"

namespace {

// The blocks of a list in order: sized, written, or read into a vector (N bytes each).
template <size_t N>
int radio_rec_list(pbuf_t *pb, int mode, list_t *list, std::vector<uint8_t> *read,
                   uint32_t *size) {
    // Decoding only fills the vector and does not use list, which the decoding caller passes as
    // null. The other modes do not use read.
    if (mode == PBUF_MODE_DECODE) {
        uint16_t count = 0;
        int rc = pbuf_field_u16(pb, mode, &count, size);
        if (rc != 0) return rc;
        // The count comes from the buffer, so it is checked against the bytes left before memory
        // is taken for it. A count of 3 needs 3 * N bytes after the count; with fewer the record
        // is refused.
        if (size_t(count) * N > size_t(pb->length - pb->cursor)) return SYS_ERROR_INVALID_DATA;
        read->assign(size_t(count) * N, 0);
        // With no blocks the vector is empty and there is nothing to read, so the field call is
        // left out.
        return count != 0 ? pbuf_field_bytes(pb, mode, read->data(), uint32_t(read->size()), size)
                          : 0;
    }
    uint32_t n = list_count(list);
    // The count is sent in 16 bits: 65535 blocks still fit, 65536 are refused instead of being
    // sent as 0.
    if (n > 0xFFFF) return SYS_ERROR_INVALID_PARAMETER;
    uint16_t count = uint16_t(n);
    int rc = pbuf_field_u16(pb, mode, &count, size);
    // Each item is copied as N raw bytes, so it must be at least N bytes long and already hold its
    // wire form. The walk stops at the first error.
    for (list_node_t *node = list_first(list); node != nullptr && rc == 0;
         node = list_node_next(list, node))
        rc = pbuf_field_bytes(pb, mode, list_node_data(list, node), N, size);
    return rc;
}

// The read blocks into the list: made again when the count differs.
template <size_t N> int radio_rec_store(list_t *list, const std::vector<uint8_t> &blocks) {
    // The vector was sized as count * N, so the division leaves no remainder.
    const size_t count = blocks.size() / N;
    // With an equal count the items stay where they are and only their contents change. With a
    // different count all of them are replaced, so pointers to items held elsewhere do not outlive
    // such a decode.
    if (list_count(list) != count) {
        // Marked as owner before the list is cleared and refilled, because the new items are
        // allocated here and belong to the list.
        list->owns = 1;
        list_clear(list);
        for (size_t i = 0; i < count; ++i) {
            void *item = std::calloc(1, N);
            // If either step fails, the item is not in the list yet and is freed here; free
            // accepts null when calloc was the one that failed. The list is then emptied, so no
            // partly filled list remains.
            if (item == nullptr || list_append(list, item) == nullptr) {
                std::free(item);
                list_clear(list);
                return SYS_ERROR_NOT_ENOUGH_MEMORY;
            }
        }
    }
    // Both sides now have the same number of blocks, so i stays below count: the first item takes
    // bytes 0 to N - 1, the second starts at N.
    size_t i = 0;
    for (list_node_t *node = list_first(list); node != nullptr; node = list_node_next(list, node))
        std::memcpy(list_node_data(list, node), blocks.data() + N * i++, N);
    return 0;
}

// The length depends on the version: 13 bytes up to version 3, 17 for versions 4 and 5 with the
// check period, 19 from version 6 on with the awaited id as well. radio_rec_patch relies on the
// length being the same for sizing and encoding at one version.
int zt516_rec_header(pbuf_t *pb, int mode, vqxc_zt516_data_t *r, int32_t version, uint32_t *size) {
    int rc = pbuf_field_u32(pb, mode, &r->revision, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &r->next_check_s, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->reading, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->reading_address, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->progress, size);
    // The awaited id came in at a higher version than the check period but stands before it on the
    // wire, so these two lines must not be swapped.
    if (rc == 0 && version > 5) rc = pbuf_field_u16(pb, mode, &r->awaited_id, size);
    if (rc == 0 && version >= 4) rc = pbuf_field_u32(pb, mode, &r->check_period_s, size);
    return rc;
}

// The same 25 bytes at every version. The unused version parameter is there so that the signature
// fits the Header parameter of the templates below.
int zt529_rec_header(pbuf_t *pb, int mode, vqxc_zt529_data_t *r, int32_t, uint32_t *size) {
    int rc = pbuf_field_u32(pb, mode, &r->data_revision, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &r->revision, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &r->next_check_s, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->reading, size);
    // The wire order of the four words; the spare one is carried along and keeps its place in the
    // layout.
    for (uint16_t *w : {&r->spare, &r->progress, &r->awaited_id, &r->reading_address})
        if (rc == 0) rc = pbuf_field_u16(pb, mode, w, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &r->check_period_s, size);
    return rc;
}

// The shared codec of both systems: T is the record, N the size of one logger block and Header the
// function for the fields before the list. Versions outside 1 to highest are refused in every
// mode, before anything is written or read.
template <class T, size_t N, int (*Header)(pbuf_t *, int, T *, int32_t, uint32_t *)>
int radio_rec_codec(pbuf_t *pb, int mode, void *record, int32_t version, int32_t highest,
                    uint32_t *size) {
    if (record == nullptr || version < 1 || version > highest) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<T *>(record);
    // Sizing and encoding work directly on the record: the header, the 16-bit count, then the
    // blocks.
    if (mode != PBUF_MODE_DECODE) {
        int rc = Header(pb, mode, r, version, size);
        return rc != 0 ? rc : radio_rec_list<N>(pb, mode, &r->loggers, nullptr, size);
    }
    // Decoding goes into a local header and a vector, so input that is cut short or invalid leaves
    // the caller's record as it was. Fields the version does not carry end up zero: at version 3
    // of the ZT516 record both awaited_id and check_period_s are 0.
    T header{};
    std::vector<uint8_t> blocks;
    int rc = Header(pb, mode, &header, version, size);
    if (rc == 0) rc = radio_rec_list<N>(pb, mode, nullptr, &blocks, size);
    // The list is changed only after header and blocks were read completely. From here on the only
    // failure is lack of memory, which leaves the list empty and the other fields as before.
    if (rc == 0) rc = radio_rec_store<N>(&r->loggers, blocks);
    if (rc != 0) return rc;
    // The local header has an empty list of its own. The record's list is put into it first, since
    // the assignment below would otherwise overwrite it and lose its items. The list is not
    // duplicated: r remains its one owner.
    header.loggers = r->loggers;
    *r = header;
    return 0;
}

// Updates a record already encoded at offset at: the header is rewritten in full, of the blocks
// only those named in changed. The record must be the last thing in the buffer.
// VQXC_RADIO_NOT_PATCHED means the encoded form does not match the record in size or count and the
// buffer was not changed.
template <class T, size_t N, int (*Header)(pbuf_t *, int, T *, int32_t, uint32_t *)>
int radio_rec_patch(pbuf_t *pb, uint32_t at, T *r, int32_t version, int32_t highest,
                    const uint32_t *changed, uint32_t count) {
    if (pb == nullptr || r == nullptr || version < 1 || version > highest)
        return SYS_ERROR_INVALID_PARAMETER;
    uint32_t header = 0;
    // Sizing needs no buffer and tells how far the count lies behind at, which depends on the
    // version.
    if (Header(nullptr, PBUF_MODE_SIZE, r, version, &header) != 0) return VQXC_RADIO_NOT_PATCHED;
    const uint32_t blocks = list_count(&r->loggers);
    // The order of the tests matters: at is compared first because the subtraction would wrap
    // around, and the exact length is checked before the count is read, so those two bytes exist.
    // The sum is done in 64 bits so that a large block number cannot overflow it. For a ZT516
    // record at version 6 with 3 loggers the bytes from at on must be 19 + 2 + 3 * N.
    if (at > pb->length || uint64_t(pb->length - at) != uint64_t(header) + 2 + uint64_t(N) * blocks ||
        vqx::get_le16(pb->data + at + header) != blocks)
        return VQXC_RADIO_NOT_PATCHED;
    // All indexes are checked before the first write, so a wrong one leaves the buffer as it was.
    for (uint32_t i = 0; i < count; ++i)
        if (changed[i] >= blocks) return SYS_ERROR_INVALID_PARAMETER;
    // The field functions work at the cursor, so it is moved to the record for the header and put
    // back even when that fails.
    const uint32_t cursor = pb->cursor;
    pb->cursor = at;
    const int rc = Header(pb, PBUF_MODE_ENCODE, r, version, nullptr);
    pb->cursor = cursor;
    if (rc != 0) return rc;
    // With no changed blocks the header alone is refreshed, and changed may then be null.
    if (count == 0) return 0;
    // The list's items by index, once.
    std::vector<const void *> items;
    // The list can only be walked from its start, so one pass collects the pointers instead of one
    // pass per changed index.
    items.reserve(blocks);
    for (list_node_t *node = list_first(&r->loggers); node != nullptr;
         node = list_node_next(&r->loggers, node))
        items.push_back(list_node_data(&r->loggers, node));
    // Block k starts 2 + N * k bytes after the header, the 2 being the count. An index named twice
    // is simply copied twice.
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(pb->data + at + header + 2 + N * changed[i], items[changed[i]], N);
    return 0;
}

} // namespace

// at is the offset at which vqxc_zt516_data_serialize wrote the record. The version must be the
// one used then, since another may give a header of different length.
int vqxc_zt516_data_patch(pbuf_t *pb, uint32_t at, vqxc_zt516_data_t *record, int32_t version,
                          const uint32_t *changed, uint32_t count) {
    return radio_rec_patch<vqxc_zt516_data_t, VQXC_ZT516_LOGGER_SIZE, zt516_rec_header>(
        pb, at, record, version, VQXC_ZT516_RECORD_VERSION, changed, count);
}

// The same for the ZT529 record, whose header does not vary; the version is still checked against
// its range.
int vqxc_zt529_data_patch(pbuf_t *pb, uint32_t at, vqxc_zt529_data_t *record, int32_t version,
                          const uint32_t *changed, uint32_t count) {
    return radio_rec_patch<vqxc_zt529_data_t, VQXC_ZT529_LOGGER_SIZE, zt529_rec_header>(
        pb, at, record, version, VQXC_ZT529_RECORD_VERSION, changed, count);
}

// The logger size and header function must be the same as in vqxc_zt516_data_patch, or a patch
// would look for the blocks in the wrong place.
int vqxc_zt516_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    return radio_rec_codec<vqxc_zt516_data_t, VQXC_ZT516_LOGGER_SIZE, zt516_rec_header>(
        pb, mode, record, version, VQXC_ZT516_RECORD_VERSION, size);
}

// The ZT529 counterpart, paired in the same way with vqxc_zt529_data_patch.
int vqxc_zt529_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    return radio_rec_codec<vqxc_zt529_data_t, VQXC_ZT529_LOGGER_SIZE, zt529_rec_header>(
        pb, mode, record, version, VQXC_ZT529_RECORD_VERSION, size);
}

// Empties the logger list; the record itself stays with the caller and may be decoded into again.
// Null is accepted.
void vqxc_zt516_data_free(vqxc_zt516_data_t *data) {
    if (data == nullptr) return;
    data->loggers.owns = 1;
    list_clear(&data->loggers);
}

// Works as the ZT516 function, on the ZT529 record's list.
void vqxc_zt529_data_free(vqxc_zt529_data_t *data) {
    if (data == nullptr) return;
    data->loggers.owns = 1;
    list_clear(&data->loggers);
}

int vqxc_radio_address_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return pbuf_field_u16(pb, mode, &static_cast<vqxc_radio_address_t *>(record)->address, size);
}

// Eight bytes: address, signed 32-bit time and a spare word that is sent as the record holds it.
int vqxc_zt516_set_time_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxc_zt516_set_time_t *>(record);
    int rc = pbuf_field_u16(pb, mode, &r->address, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &r->time, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->spare, size);
    return rc;
}

// Six bytes: the clock, then the minutes.
int vqxc_zt516_time_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxc_zt516_time_t *>(record);
    int rc = pbuf_field_i32(pb, mode, &r->clock, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->minutes, size);
    return rc;
}

int vqxc_zt516_name_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxc_zt516_name_t *>(record);
    // pbuf_field_string takes the capacity by address, so it gets a local variable holding the
    // size of the name array.
    uint32_t cap = sizeof r->name;
    int rc = pbuf_field_u16(pb, mode, &r->address, size);
    if (rc == 0) rc = pbuf_field_string(pb, mode, r->name, &cap, size);
    return rc;
}

// The name alone, without the address that vqxc_zt516_name_serialize puts before it; the two forms
// cannot be exchanged.
int vqxc_zt516_name_text_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxc_zt516_name_text_t *>(record);
    uint32_t cap = sizeof r->name;
    return pbuf_field_string(pb, mode, r->name, &cap, size);
}

namespace {

// A boolean byte: anything but 0 and 1 is refused when decoded.
int radio_bool_field(pbuf_t *pb, int mode, uint8_t *v, uint32_t *size) {
    const int rc = pbuf_field_u8b(pb, mode, v, size);
    // The conditions are joined first and then choose between the error and rc. A decoded 2 is
    // refused, though it is already stored in *v; when encoding, the value is written unchecked.
    return rc == 0 && mode == PBUF_MODE_DECODE && *v > 1 ? SYS_ERROR_INVALID_DATA : rc;
}

// For records that consist of a byte array named bytes. Its declared size is the wire length and
// nothing is converted, so any byte order inside is the business of the code that fills or reads
// it. The null check here serves all callers.
template <class T> int radio_raw_field(pbuf_t *pb, int mode, void *record, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<T *>(record);
    return pbuf_field_bytes(pb, mode, r->bytes, sizeof r->bytes, size);
}

} // namespace

// Eleven bytes: address, start, end and a flag that must be 0 or 1 when decoded.
int vqxc_zt516_memory_request_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                        uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxc_zt516_memory_request_t *>(record);
    int rc = pbuf_field_u16(pb, mode, &r->address, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &r->start, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &r->end, size);
    if (rc == 0) rc = radio_bool_field(pb, mode, &r->flag, size);
    return rc;
}

int vqxc_zt529_memory_request_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                        uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxc_zt529_memory_request_t *>(record);
    int rc = pbuf_field_u16(pb, mode, &r->address, size);
    // Start and end travel as one field of eight bytes, each little-endian: a start of 0x01020304
    // becomes 04 03 02 01. The array is filled in every mode; when decoding, the bytes read
    // replace that content.
    uint8_t times[8];
    vqx::put_le32(times, r->start);
    vqx::put_le32(times + 4, r->end);
    if (rc == 0) rc = pbuf_field_bytes(pb, mode, times, sizeof times, size);
    // The times are taken over only when all eight bytes were read, so a failed decode changes at
    // most the address.
    if (rc == 0 && mode == PBUF_MODE_DECODE) {
        r->start = vqx::get_le32(times);
        r->end = vqx::get_le32(times + 4);
    }
    return rc;
}

int vqxc_zt516_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return radio_raw_field<vqxc_zt516_settings_t>(pb, mode, record, size);
}

// The logger's address followed by the same raw settings block that vqxc_zt516_settings_serialize
// handles alone, so a change to that block applies to both.
int vqxc_zt516_settings_request_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                          uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxc_zt516_settings_request_t *>(record);
    int rc = pbuf_field_u16(pb, mode, &r->address, size);
    if (rc == 0) rc = vqxc_zt516_settings_serialize(pb, mode, &r->settings, version, size);
    return rc;
}

int vqxc_zt516_log_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                      uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxc_zt516_log_settings_t *>(record);
    int rc = pbuf_field_u16(pb, mode, &r->address, size);
    // The switch is checked as a boolean, the period is passed on as any byte.
    if (rc == 0) rc = radio_bool_field(pb, mode, &r->on, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->period, size);
    return rc;
}

int vqxc_radio_signal_request_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                        uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxc_radio_signal_request_t *>(record);
    int rc = pbuf_field_u16(pb, mode, &r->address, size);
    if (rc == 0) rc = radio_bool_field(pb, mode, &r->interface_only, size);
    return rc;
}

// The whole table is one raw block; its entries are not looked at here.
int vqxc_radio_signal_table_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                      uint32_t *size) {
    return radio_raw_field<vqxc_radio_signal_table_t>(pb, mode, record, size);
}

int vqxc_radio_channel_found_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                       uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxc_radio_channel_found_t *>(record);
    int rc = pbuf_field_u8b(pb, mode, &r->channel, size);
    if (rc == 0) rc = radio_bool_field(pb, mode, &r->found, size);
    return rc;
}

// Six bytes. The two flags are refused when decoded as anything but 0 or 1; the channel numbers
// are not checked against a range.
int vqxc_radio_channel_request_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                         uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxc_radio_channel_request_t *>(record);
    int rc = pbuf_field_u8b(pb, mode, &r->channel, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->address, size);
    if (rc == 0) rc = radio_bool_field(pb, mode, &r->interface_itself, size);
    if (rc == 0) rc = radio_bool_field(pb, mode, &r->logger_elsewhere, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->logger_channel, size);
    return rc;
}

// The ZT529 form of 3 bytes with the power added as a fourth.
int vqxc_zt516_interface_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                            uint32_t *size) {
    // This call also does the null check, so r is used below only when rc is 0 and the record is
    // therefore present.
    int rc = vqxc_zt529_interface_settings_serialize(pb, mode, record, version, size);
    auto *r = static_cast<vqxc_radio_interface_settings_t *>(record);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->power, size);
    return rc;
}

// Also the front part of the ZT516 form: a field added here would move the power byte there.
int vqxc_zt529_interface_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                            uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxc_radio_interface_settings_t *>(record);
    int rc = pbuf_field_u8b(pb, mode, &r->channel, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->address, size);
    return rc;
}

int vqxc_zt516_power_request_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                       uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxc_zt516_power_request_t *>(record);
    int rc = pbuf_field_u16(pb, mode, &r->address, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->power, size);
    return rc;
}

int vqxc_zt516_interface_power_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                         uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxc_zt516_interface_power_t *>(record);
    // Both bytes are carried as they are, the spare one included.
    int rc = pbuf_field_u8b(pb, mode, &r->power, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->spare, size);
    return rc;
}

int vqxc_radio_search_reply_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                      uint32_t *size) {
    return radio_raw_field<vqxc_radio_search_reply_t>(pb, mode, record, size);
}

int vqxc_zt516_simulator_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return radio_raw_field<vqxc_zt516_simulator_t>(pb, mode, record, size);
}

int vqxc_zt529_simulator_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return radio_raw_field<vqxc_zt529_simulator_t>(pb, mode, record, size);
}

int vqxc_zt529_name_block_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                    uint32_t *size) {
    return radio_raw_field<vqxc_zt529_name_block_t>(pb, mode, record, size);
}

// The address, then the raw name block. Unlike the ZT516 name it has a fixed length and is not
// handled as a string.
int vqxc_zt529_name_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxc_zt529_name_t *>(record);
    int rc = pbuf_field_u16(pb, mode, &r->address, size);
    if (rc == 0) rc = vqxc_zt529_name_block_serialize(pb, mode, &r->name, version, size);
    return rc;
}

namespace {
// Both systems share this reply: 10 bytes with the power, 9 without. The power stands in the
// middle, so decoding with the wrong setting would shift firmware, protocol and serial by one
// byte. Without it r->power keeps its former value.
int radio_interface_info(pbuf_t *pb, int mode, void *record, bool power, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxc_radio_interface_info_t *>(record);
    int rc = pbuf_field_u8b(pb, mode, &r->channel, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->address, size);
    if (rc == 0 && power) rc = pbuf_field_u8b(pb, mode, &r->power, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->firmware, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->protocol, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->serial, size);
    return rc;
}
} // namespace

// The ZT516 reply includes the power byte.
int vqxc_zt516_interface_info_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                        uint32_t *size) {
    return radio_interface_info(pb, mode, record, true, size);
}

// The ZT529 reply has no power byte, so r->power says nothing after decoding it.
int vqxc_zt529_interface_info_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                        uint32_t *size) {
    return radio_interface_info(pb, mode, record, false, size);
}

int vqxc_zt529_log_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                      uint32_t *size) {
    return radio_raw_field<vqxc_zt529_log_settings_t>(pb, mode, record, size);
}

// Builds the name as site/device/logger/suffix. With site A, device B, logger x/y and suffix t1
// the result is A/B/x_y/t1. Null texts count as empty but their slashes stay. A result that does
// not fit is cut to size - 1 characters and still terminated.
void vqxc_radio_series_name(const char *site, const char *device, const char *logger_name,
                            const char *suffix, char *out, size_t size) {
    if (out == nullptr || size == 0) return;
    char name[64];
    // Works on a copy, as the logger name is constant; more than 63 bytes are cut off.
    std::snprintf(name, sizeof name, "%s", logger_name != nullptr ? logger_name : "");
    // A slash in the logger name would add a level to the path, so it becomes an underscore, as do
    // control characters. The cast to unsigned keeps bytes from 0x80 up, such as those of UTF-8
    // letters, from counting as negative and being replaced where char is signed.
    for (char *c = name; *c != 0; ++c)
        if (*c == '/' || static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) *c = '_';
    std::snprintf(out, size, "%s/%s/%s/%s", site != nullptr ? site : "",
                  device != nullptr ? device : "", name, suffix != nullptr ? suffix : "");
}
