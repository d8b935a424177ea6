// The command records' codecs: each field function lists its record's fields once, in wire
// order, for the three modes.
#include "records/command_records.h"

#include <cstdlib>
#include <cstring>

#include "common/sys/error.h"
#include "records/record_fields.h"

namespace {

// Carries a codec and its record through the one untyped pointer that the call-record framing
// hands back to its callback. The encode and decode functions build it on their own stack, so it
// is valid only until the framing call returns.
struct cmdrec_framed_ctx {
    const vqx_record_codec_t *codec;
    void *record;
};

// Passes the buffer, mode and size total given by the framing straight on to the codec's field
// function, so a framed record is listed by the same kind of function as a bare one.
int cmdrec_framed_cb(void *c, pbuf_t *pb, int mode, uint32_t *size) {
    auto *x = static_cast<cmdrec_framed_ctx *>(c);
    return x->codec->fields(pb, mode, x->record, size);
}

// count items of size bytes each with their u32 length (a shorter one read is padded with
// zeros, a longer one refused); a count beyond what the bytes left can carry at min_item bytes
// each is refused before anything is allocated.
void cmdrec_blocks(record_fields &f, list_t *items, uint32_t count, uint32_t size,
                   uint32_t min_item) {
    // Callers run their fields one after another without testing rc in between; this test keeps an
    // earlier failure's code and leaves the list untouched.
    if (f.rc != 0) return;
    if (f.mode != PBUF_MODE_DECODE) {
        // Writing walks the list itself and does not look at count, so the count already sent must
        // be this same list's length.
        for (list_node_t *n = list_first(items); n != nullptr && f.rc == 0;
             n = list_node_next(items, n)) {
            // The length is passed by address, so every item starts from a fresh copy of size.
            uint32_t len = size;
            f.rc = pbuf_field_blob(f.pb, f.mode, list_node_data(items, n), &len, f.size);
        }
        return;
    }
    // With 40 bytes left and min_item 4, a count of 10 passes and 11 is refused. Dividing avoids
    // the product count * min_item, which wraps in 32 bits: 0x40000000 * 4 gives 0 and would pass.
    // min_item must not be 0.
    if (count > f.left() / min_item) {
        f.rc = SYS_ERROR_INVALID_DATA;
        return;
    }
    for (uint32_t i = 0; i < count && f.rc == 0; ++i) {
        // The zeroed block is what pads a short record: 300 bytes read into a 328-byte item leave
        // 28 zeros at its end. A size of 0 still asks for 1 byte, because calloc may answer null
        // for an empty request and that would be taken for lack of memory.
        void *item = calloc(1, size != 0 ? size : 1);
        // In: the room in the item; out: the bytes read. It is set anew for every item, or one
        // short record would lower the limit of the next.
        uint32_t len = size;
        if (item == nullptr) {
            f.rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
        } else if ((f.rc = pbuf_get_blob(f.pb, item, &len)) != 0) {
            // Until list_append succeeds the item belongs to this loop and has to be freed here.
            // Items appended before a failure stay in the list and are freed with it.
            free(item);
        } else if (list_append(items, item) == nullptr) {
            free(item);
            f.rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    }
}

// A value is exactly its 4 bytes.
void cmdrec_values(record_fields &f, list_t *values, uint32_t count) {
    if (f.rc != 0) return;
    if (f.mode != PBUF_MODE_DECODE) {
        // Writing needs no rule of its own, so it shares the block writer; the 8 is used there
        // only when decoding.
        cmdrec_blocks(f, values, count, 4, 8);
        return;
    }
    // A value takes 4 bytes of length and 4 of data, so 20 bytes left can carry at most 2 values.
    if (count > f.left() / 8) {
        f.rc = SYS_ERROR_INVALID_DATA;
        return;
    }
    for (uint32_t i = 0; i < count && f.rc == 0; ++i) {
        // Read into a local array first, so a value of the wrong length is refused before anything
        // is allocated for it.
        uint8_t b[4] = {};
        uint32_t len = sizeof b;
        f.rc = pbuf_get_blob(f.pb, b, &len);
        // Unlike a record, a short value is not padded: 3 bytes are refused, not completed with a
        // zero that would make them another number.
        if (f.rc == 0 && len != sizeof b) f.rc = SYS_ERROR_INVALID_DATA;
        if (f.rc != 0) return;
        void *item = malloc(sizeof b);
        if (item == nullptr) {
            f.rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
            return;
        }
        memcpy(item, b, sizeof b);
        if (list_append(values, item) == nullptr) {
            free(item);
            f.rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    }
}

// A u32 count and the records of the list's size.
void cmdrec_record_list(record_fields &f, vqx_record_list_t &r) {
    // When writing, this is the number that goes out; when reading, the next line replaces it with
    // the one from the buffer. Decoded records are appended, so the list is expected to be empty
    // on entry.
    uint32_t count = list_count(&r.records);
    f.u32(count);
    // record_size has to be set by the caller before this point, since it decides the size of each
    // item. The 4 is the length that even an empty record carries.
    cmdrec_blocks(f, &r.records, count, r.record_size, 4);
}

// Lists whose record size is fixed by the command: the size is set in every mode before the shared
// field function uses it, replacing whatever the record held.
int cmdrec_lists_of(pbuf_t *pb, int mode, vqx_cache_lists_t *r, uint32_t record_size,
                    uint32_t *size) {
    r->record_size = record_size;
    return vqx_cache_lists_fields(pb, mode, r, size);
}

} // namespace

// The record's type is erased here, so the caller must pass an object of the type the codec was
// made for; the typed template vqx_record_encode ensures that.
int vqx_record_encode_erased(pbuf_t *pb, const vqx_record_codec_t *codec, void *record) {
    if (pb == nullptr || codec == nullptr || record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (codec->framing == VQX_RECORD_FRAMED) {
        cmdrec_framed_ctx ctx{codec, record};
        return call_data_encode_cb(pb, cmdrec_framed_cb, &ctx);
    }
    // A bare record is walked twice: the size pass adds up its bytes, then the encode pass writes
    // them into the reserved room. Both passes must therefore list the same fields, and the record
    // must not change between them. A failure in the size pass leaves the buffer without a
    // reservation or a write.
    uint32_t size = 0;
    int rc = codec->fields(pb, PBUF_MODE_SIZE, record, &size);
    if (rc == 0) rc = pbuf_reserve(pb, size);
    if (rc == 0) rc = codec->fields(pb, PBUF_MODE_ENCODE, record, nullptr);
    return rc;
}

// The record must already be constructed, because decoding assigns to its members and appends to
// its lists.
int vqx_record_decode_erased(pbuf_t *pb, const vqx_record_codec_t *codec, void *record) {
    if (pb == nullptr || codec == nullptr || record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (codec->framing == VQX_RECORD_FRAMED) {
        cmdrec_framed_ctx ctx{codec, record};
        return call_data_decode_cb(pb, cmdrec_framed_cb, &ctx);
    }
    // The size total belongs to the size pass alone, so none is given here.
    return codec->fields(pb, PBUF_MODE_DECODE, record, nullptr);
}

// ---- shared parts ----

int vqx_number_request_fields(pbuf_t *pb, int mode, vqx_number_request_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    f.u32(r->number);
    return f.rc;
}

int vqx_string_ref_fields(pbuf_t *pb, int mode, vqx_string_ref_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    f.str(r->text);
    return f.rc;
}

int vqx_rest_text_fields(pbuf_t *pb, int mode, vqx_rest_text_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    // The true makes an empty text still send its NUL; vqx_lists_answer_fields passes false and
    // sends nothing for one.
    f.rest_text(r->text, r->length, true);
    return f.rc;
}

template <uint32_t N>
int vqx_fixed_text_fields(pbuf_t *pb, int mode, vqx_fixed_text_t<N> *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    f.text(r->text);
    return f.rc;
}
// The header only declares this template, so each size used elsewhere needs an instantiation here;
// a codec over a new size would otherwise fail to link.
template int vqx_fixed_text_fields(pbuf_t *, int, vqx_fixed_text_t<VQX_CMD_STRING_SIZE> *,
                                   uint32_t *);
template int vqx_fixed_text_fields(pbuf_t *, int, vqx_fixed_text_t<VQX_CMD_TABLE_NAME_SIZE> *,
                                   uint32_t *);

template <uint32_t N>
int vqx_block_fields(pbuf_t *pb, int mode, vqx_block_t<N> *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    // The array's own size is the field's length. None is sent, so both ends must use the same N.
    f.bytes(r->bytes, sizeof r->bytes);
    return f.rc;
}
template int vqx_block_fields(pbuf_t *, int, vqx_block_t<VQX_DIR_TEST_SIZE> *, uint32_t *);
template int vqx_block_fields(pbuf_t *, int, vqx_block_t<VQX_CACHE_FILE_INFO_SIZE> *, uint32_t *);

// The bytes run to the end of the record without a length, so no field can be added after them.
int vqx_file_bytes_fields(pbuf_t *pb, int mode, vqx_file_bytes_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    f.rest_bytes(r->data, r->length);
    return f.rc;
}

// ---- the commands' own records ----

int vqx_identity_answer_fields(pbuf_t *pb, int mode, vqx_identity_answer_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    f.str(r->banner);
    f.str(r->system);
    f.str(r->hardware);
    return f.rc;
}

int vqx_login_request_fields(pbuf_t *pb, int mode, vqx_login_request_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    f.str(r->user);
    f.str(r->password);
    return f.rc;
}

int vqx_login_answer_fields(pbuf_t *pb, int mode, vqx_login_answer_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    f.u8(r->rights);
    return f.rc;
}

int vqx_site_data_request_fields(pbuf_t *pb, int mode, vqx_site_data_request_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    for (uint32_t &c : r->counters)
        f.u32(c);
    // The devices come without a count; their number follows from the bytes left after the four
    // counters. A request of 34 bytes is 16 of counters and 18 of devices, so 3 devices; 36 bytes
    // leave 20, which 6 does not divide, and are refused.
    if (f.rc == 0 && mode == PBUF_MODE_DECODE) {
        if (f.left() % VQX_SITE_DEVICE_ENTRY_BYTES != 0) return SYS_ERROR_INVALID_DATA;
        try {
            // Sizing the vector first lets the one loop below serve all modes: it fills these
            // entries when reading and sends the existing ones when writing.
            r->devices.assign(f.left() / VQX_SITE_DEVICE_ENTRY_BYTES, vqx_site_device_bits_t{});
        } catch (const std::bad_alloc &) {
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    for (vqx_site_device_bits_t &d : r->devices) {
        f.u16(d.number);
        f.u32(d.bits);
    }
    return f.rc;
}

int vqx_site_data_head_fields(pbuf_t *pb, int mode, vqx_site_data_head_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    f.u8(r->state);
    // rc is tested first because a state that could not be read decides nothing. State 100 or 254
    // makes an answer of 1 byte; 255 is followed by 19 more, 20 in all.
    if (f.rc != 0 || !vqx_site_data_is_full(r->state)) return f.rc;
    f.i32(r->time);
    f.i32(r->start);
    f.u32(r->counter);
    f.u8(r->database);
    f.u8(r->broken);
    f.u8(r->exclusive);
    f.i32(r->change_time);
    return f.rc;
}

int vqx_site_empty_list_fields(pbuf_t *pb, int mode, vqx_site_empty_list_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    f.u32(r->revision);
    // held does not travel: both ends must set it beforehand to the counter the client sent, or
    // they disagree on whether a count follows. With held 7, revision 7 takes 4 bytes and revision
    // 8 takes 8.
    if (f.rc == 0 && r->revision != r->held) f.u32(r->count);
    return f.rc;
}

// The fields add up to 4 + 4 + 4 + 1 + 1 + 2 + 1 + 1 = 18 bytes. VQX_WATER_PLAN_ENTRY_BYTES must
// follow any change here, as the watering plan's count is checked against it.
int vqx_water_plan_entry_fields(pbuf_t *pb, int mode, vqx_water_plan_entry_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    f.u32(r->id);
    f.i32(r->t);
    f.u32(r->device_id);
    f.u8(r->section_nr);
    f.u8(r->amount_type);
    f.u16(r->amount);
    f.u8(r->status);
    f.u8(r->start_order);
    return f.rc;
}

int vqx_site_watering_fields(pbuf_t *pb, int mode, vqx_site_watering_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    f.u8(r->state);
    f.u8(r->current);
    // A nonzero flag adds 18 bytes of entry and 36 of state block, 54 in all; with 0 the plan
    // follows at once and both members keep what they held.
    if (r->current != 0) {
        f.record(vqx_water_plan_entry_fields, r->entry);
        f.bytes(r->block, VQX_WATER_STATE_BYTES);
    }
    // Must come before the plan is written, because vqx_site_empty_list_fields sends plan.count
    // and the reader takes that many entries.
    if (mode != PBUF_MODE_DECODE) r->plan.count = static_cast<uint32_t>(r->entries.size());
    f.record(vqx_site_empty_list_fields, r->plan);
    // For an unchanged plan neither count nor entries travel; when reading, entries keeps its
    // former content.
    if (f.rc != 0 || r->plan.revision == r->plan.held) return f.rc;
    if (mode == PBUF_MODE_DECODE) {
        // The count comes from the buffer, so it is checked before the vector is sized: 40 bytes
        // left can carry at most 2 entries of 18.
        if (r->plan.count > f.left() / VQX_WATER_PLAN_ENTRY_BYTES) return SYS_ERROR_INVALID_DATA;
        r->entries.assign(r->plan.count, vqx_water_plan_entry_t{});
    }
    for (vqx_water_plan_entry_t &e : r->entries) f.record(vqx_water_plan_entry_fields, e);
    return f.rc;
}

int vqx_water_command_request_fields(pbuf_t *pb, int mode, vqx_water_command_request_t *r,
                                     uint32_t *size) {
    record_fields f{pb, mode, size};
    // One sub-command in any mode. The code is handled first, so when reading, the range test sees
    // the code just read: an add takes 1 + 18 = 19 bytes, a pause 1. The test relies on add,
    // change and delete having consecutive codes.
    auto one = [&f](vqx_water_command_t &c) {
        f.u8(c.code);
        if (c.code >= VQX_WATER_ADD && c.code <= VQX_WATER_DELETE)
            f.record(vqx_water_plan_entry_fields, c.entry);
    };
    if (mode != PBUF_MODE_DECODE) {
        for (vqx_water_command_t &c : r->commands) {
            if (c.code == 0) break; // the end byte ends the list
            one(c);
        }
        // Sent for an empty list too, which makes the shortest request a single 0 byte.
        uint8_t end = 0;
        f.u8(end);
        return f.rc;
    }
    r->commands.clear();
    // Every sub-command takes a byte at least: the list ends within the bytes left.
    while (f.rc == 0) {
        // A fresh command each round, so a code without an entry does not keep the entry of the
        // one before.
        vqx_water_command_t c;
        one(c);
        // When the end byte is missing, the next code cannot be read and the loop ends with that
        // failure in rc; the commands read so far stay in the record.
        if (f.rc != 0 || c.code == 0) break;
        r->commands.push_back(c);
    }
    return f.rc;
}

int vqx_config_write_request_fields(pbuf_t *pb, int mode, vqx_config_write_request_t *r,
                                    uint32_t *size) {
    record_fields f{pb, mode, size};
    f.u8(r->mode);
    f.str(r->text);
    return f.rc;
}

int vqx_client_list_answer_fields(pbuf_t *pb, int mode, vqx_client_list_answer_t *r,
                                  uint32_t *size) {
    record_fields f{pb, mode, size};
    // The smallest entry is 14 bytes: 4 for the time and 5 for each of the two empty strings.
    f.items(r->sessions, VQX_SESSION_ENTRY_MIN_BYTES, [](record_fields &g, vqx_session_entry_t &e) {
        g.str(e.user);
        g.str(e.host);
        g.i32(e.login_time);
    });
    return f.rc;
}

namespace {

// The head of command 14's answer; true when the table list follows.
template <class R> bool cache_index_head(record_fields &f, R &r) {
    // Works on the head record and on the full answer alike, as both have changed and writes, so
    // the two codecs keep the same start.
    f.u8(r.changed);
    if (f.rc != 0 || r.changed == 0) return false;
    f.u32(r.writes);
    return f.rc == 0;
}

} // namespace

int vqx_cache_index_head_fields(pbuf_t *pb, int mode, vqx_cache_index_head_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    // The result is not needed, since no table list is handled here; after reading a changed head
    // the cursor stands at the checksum flag, where the next reader goes on.
    cache_index_head(f, *r);
    return f.rc;
}

int vqx_cache_index_answer_fields(pbuf_t *pb, int mode, vqx_cache_index_answer_t *r,
                                  uint32_t *size) {
    record_fields f{pb, mode, size};
    // False means either a failure or an unchanged index; rc tells them apart, being 0 for the
    // unchanged one.
    if (!cache_index_head(f, *r)) return f.rc;
    f.boolean(r->checksums);
    // The smallest table entry is 34 bytes: six u32 fields make 24 and two empty strings 5 each.
    f.items(r->tables, VQX_CACHE_INDEX_TABLE_MIN_BYTES,
            [](record_fields &g, vqx_cache_index_table_t &t) {
                g.u32(t.type);
                g.str(t.name);
                g.str(t.info);
                g.u32(t.records);
                g.u32(t.oldest);
                g.u32(t.newest);
                g.u32(t.id);
                g.u32(t.update_id);
            });
    return f.rc;
}

int vqx_cache_tables_request_fields(pbuf_t *pb, int mode, vqx_cache_tables_request_t *r,
                                    uint32_t *size) {
    record_fields f{pb, mode, size};
    f.items(r->tables, VQX_CACHE_TABLE_REQUEST_MIN_BYTES,
            [](record_fields &g, vqx_cache_table_request_t &t) {
                // The signed members travel as u32 through locals and are copied back in every
                // mode. A from of -1 goes out as 0xFFFFFFFF and is read back as -1; when writing,
                // the copy back changes nothing.
                uint32_t type = static_cast<uint32_t>(t.type);
                uint32_t from = static_cast<uint32_t>(t.from);
                uint32_t to = static_cast<uint32_t>(t.to);
                bool changed = t.only_changed != 0;
                g.u32(type);
                g.text(t.name);
                g.u32(from);
                g.u32(to);
                g.boolean(changed);
                g.u32(t.known_count);
                t.type = static_cast<int32_t>(type);
                t.from = static_cast<int32_t>(from);
                t.to = static_cast<int32_t>(to);
                // Any nonzero flag becomes 1, in the sender's record too, since this runs in the
                // size and encode passes as well.
                t.only_changed = changed ? 1 : 0;
            });
    return f.rc;
}

int vqx_cache_lists_fields(pbuf_t *pb, int mode, vqx_cache_lists_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    // Both counts go out ahead of the first record, so both are taken before any list is walked.
    // Two records of 10 bytes and one value make 8 + 2 * 14 + 8 = 44 bytes.
    uint32_t records = list_count(&r->records);
    uint32_t values = list_count(&r->values);
    f.u32(records);
    f.u32(values);
    // Each record carries at least its length, each value its length and 4 bytes.
    cmdrec_blocks(f, &r->records, records, r->record_size, 4);
    // Runs after the records because the values follow them on the wire; if a record failed, it
    // returns at once and keeps that code.
    cmdrec_values(f, &r->values, values);
    return f.rc;
}

int vqx_cache_counts_answer_fields(pbuf_t *pb, int mode, vqx_cache_counts_answer_t *r,
                                   uint32_t *size) {
    record_fields f{pb, mode, size};
    if (mode == PBUF_MODE_DECODE) {
        // The counts fill the whole answer: 12 bytes left give three, 10 are refused, and none
        // give an empty vector.
        if (f.left() % 4 != 0) return SYS_ERROR_INVALID_DATA;
        try {
            r->counts.assign(f.left() / 4, 0);
        } catch (const std::bad_alloc &) {
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    for (uint32_t &c : r->counts)
        f.u32(c);
    return f.rc;
}

int vqx_lists_request_fields(pbuf_t *pb, int mode, vqx_lists_request_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    f.u8(r->kind);
    f.u32(r->number);
    f.blob_ref(r->block, r->block_size);
    return f.rc;
}

int vqx_lists_answer_fields(pbuf_t *pb, int mode, vqx_lists_answer_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    f.rest_text(r->text, r->length, false);
    return f.rc;
}

int vqx_archive_files_answer_fields(pbuf_t *pb, int mode, vqx_archive_files_answer_t *r,
                                    uint32_t *size) {
    record_fields f{pb, mode, size};
    if (mode != PBUF_MODE_DECODE) {
        // The reader takes a size of 0 for the end of the list, so a file of size 0 must not be in
        // it: the files behind it would not be read.
        for (vqx_archive_file_t &file : r->files) {
            f.u32(file.size);
            f.str(file.name);
        }
        uint32_t end = 0;
        f.u32(end);
        return f.rc;
    }
    // Collected apart from the record, so a list that breaks off leaves r->files as it was; it is
    // replaced only once the end marker has been read.
    std::vector<vqx_archive_file_t> files;
    for (;;) {
        vqx_archive_file_t file;
        f.u32(file.size);
        // The end marker has no name behind it, so the loop must stop before the name is read.
        if (f.rc != 0 || file.size == 0) break;
        f.str(file.name);
        if (f.rc != 0) break;
        try {
            files.push_back(std::move(file));
        } catch (const std::bad_alloc &) {
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    if (f.rc == 0) r->files = std::move(files);
    return f.rc;
}

int vqx_file_read_request_fields(pbuf_t *pb, int mode, vqx_file_read_request_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    f.text(r->name);
    f.u8(r->folder);
    f.u16(r->chunk);
    return f.rc;
}

int vqx_file_chunk_answer_fields(pbuf_t *pb, int mode, vqx_file_chunk_answer_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    f.u32(r->total);
    // The chunk's length is not sent: the reader gets it from the bytes behind the total, which is
    // why the data comes last.
    f.rest_bytes(r->data, r->length);
    return f.rc;
}

int vqx_file_write_request_fields(pbuf_t *pb, int mode, vqx_file_write_request_t *r,
                                  uint32_t *size) {
    record_fields f{pb, mode, size};
    f.text(r->name);
    f.u8(r->folder);
    f.u16(r->chunk);
    f.blob_ref(r->data, r->length, VQX_FILE_CHUNK_SIZE);
    return f.rc;
}

int vqx_file_delete_request_fields(pbuf_t *pb, int mode, vqx_file_delete_request_t *r,
                                   uint32_t *size) {
    record_fields f{pb, mode, size};
    f.text(r->name);
    f.u8(r->folder);
    return f.rc;
}

int vqx_set_variable_request_fields(pbuf_t *pb, int mode, vqx_set_variable_request_t *r,
                                    uint32_t *size) {
    record_fields f{pb, mode, size};
    f.text(r->name);
    // value_size works both ways: before a read it is the room in value, 5 bytes, and afterwards
    // the bytes found. When writing it says how many bytes of value go out, so it must not exceed
    // 5.
    if (mode == PBUF_MODE_DECODE) r->value_size = sizeof r->value;
    // This call bypasses f, so rc is tested by hand; otherwise a failed name would be overwritten
    // by this result.
    if (f.rc == 0) f.rc = pbuf_field_blob(pb, mode, r->value, &r->value_size, size);
    f.boolean(r->flag);
    return f.rc;
}

int vqx_log_request_fields(pbuf_t *pb, int mode, vqx_log_request_t *r, uint32_t *size) {
    // The layout belongs to the log reader's own serializer, which also adds to the size total;
    // only the record type is unwrapped here.
    return log_entry_serialize(pb, mode, &r->query, size);
}

int vqx_log_answer_fields(pbuf_t *pb, int mode, vqx_log_answer_t *r, uint32_t *size) {
    return log_list_serialize(pb, mode, &r->lines, size);
}

int vqx_delete_data_request_fields(pbuf_t *pb, int mode, vqx_delete_data_request_t *r,
                                   uint32_t *size) {
    return call_data_pair_list(pb, mode, &r->tables, size);
}

int vqx_odbc_test_request_fields(pbuf_t *pb, int mode, vqx_odbc_test_request_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    f.text(r->data_source);
    f.text(r->user);
    f.text(r->password);
    f.text(r->database);
    f.text(r->workstation);
    f.text(r->prefix);
    return f.rc;
}

int vqx_odbc_sources_answer_fields(pbuf_t *pb, int mode, vqx_odbc_sources_answer_t *r,
                                   uint32_t *size) {
    return call_data_string_pair_list(pb, mode, &r->sources, size);
}

int vqx_alarm_list_request_fields(pbuf_t *pb, int mode, vqx_alarm_list_request_t *r,
                                  uint32_t *size) {
    record_fields f{pb, mode, size};
    f.text(r->comment);
    f.items(r->numbers, 4, [](record_fields &g, uint32_t &n) { g.u32(n); });
    return f.rc;
}

int vqx_alarm_postpone_request_fields(pbuf_t *pb, int mode, vqx_alarm_postpone_request_t *r,
                                      uint32_t *size) {
    record_fields f{pb, mode, size};
    f.u32(r->number);
    f.u32(r->seconds);
    f.text(r->comment);
    return f.rc;
}

int vqx_client_count_answer_fields(pbuf_t *pb, int mode, vqx_client_count_answer_t *r,
                                   uint32_t *size) {
    record_fields f{pb, mode, size};
    f.i16(r->count);
    return f.rc;
}

int vqx_general_alarm_test_request_fields(pbuf_t *pb, int mode, vqx_general_alarm_test_request_t *r,
                                          uint32_t *size) {
    record_fields f{pb, mode, size};
    f.text(r->name);
    f.boolean(r->flag);
    return f.rc;
}

int vqx_password_check_answer_fields(pbuf_t *pb, int mode, vqx_password_check_answer_t *r,
                                     uint32_t *size) {
    record_fields f{pb, mode, size};
    f.boolean(r->fresh);
    return f.rc;
}

int vqx_cache_records_request_fields(pbuf_t *pb, int mode, vqx_cache_records_request_t *r,
                                     uint32_t *size) {
    record_fields f{pb, mode, size};
    f.u32(r->record_size);
    // The list needs the item size before it handles its records, so record_size has to be the
    // first field. When writing, this also overrides any item_size the sender set in the list.
    r->list.item_size = r->record_size;
    f.record(call_data_blob_list, r->list);
    return f.rc;
}

int vqx_cache_records_head_fields(pbuf_t *pb, int mode, vqx_cache_records_head_t *r,
                                  uint32_t *size) {
    record_fields f{pb, mode, size};
    // Reads the framing's u32 total as an ordinary field, so it has to start at the beginning of
    // the framed request, not behind the total. It covers the first 12 bytes.
    f.u32(r->total);
    f.u32(r->record_size);
    f.u32(r->type);
    return f.rc;
}

int vqx_calibration_answer_fields(pbuf_t *pb, int mode, vqx_calibration_lists_t *r,
                                  uint32_t *size) {
    return vqx_calibration_lists_field(pb, mode, r, size);
}

// KeySize changes only how long a key may be; the order of the fields is the same for packs and
// notes.
template <uint32_t KeySize>
int vqx_entity_request_fields(pbuf_t *pb, int mode, vqx_entity_request_t<KeySize> *r,
                              uint32_t *size) {
    record_fields f{pb, mode, size};
    f.text(r->table);
    f.u32(r->id);
    f.text(r->key);
    return f.rc;
}
template int vqx_entity_request_fields(pbuf_t *, int, vqx_entity_request_t<VQX_PACK_KEY_SIZE> *,
                                       uint32_t *);
template int vqx_entity_request_fields(pbuf_t *, int, vqx_entity_request_t<VQX_NOTE_KEY_SIZE> *,
                                       uint32_t *);

int vqx_pack_answer_fields(pbuf_t *pb, int mode, vqx_cache_lists_t *r, uint32_t *size) {
    return cmdrec_lists_of(pb, mode, r, VQX_PACK_RECORD_SIZE, size);
}

int vqx_note_entity_answer_fields(pbuf_t *pb, int mode, vqx_note_entity_answer_t *r,
                                  uint32_t *size) {
    record_fields f{pb, mode, size};
    // Set in every mode before the list is handled, since the items are allocated and written with
    // this size.
    r->entities.record_size = VQX_NOTE_RECORD_SIZE;
    f.boolean(r->complete);
    cmdrec_record_list(f, r->entities);
    return f.rc;
}

int vqx_info_pack_request_fields(pbuf_t *pb, int mode, vqx_info_pack_request_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    // The same detour through u32 as in vqx_cache_tables_request_fields: the signed times keep
    // their bits on the wire and are copied back after the fields.
    uint32_t from = static_cast<uint32_t>(r->from);
    uint32_t to = static_cast<uint32_t>(r->to);
    f.text(r->table);
    f.u32(r->id);
    f.u32(from);
    f.u32(to);
    r->from = static_cast<int32_t>(from);
    r->to = static_cast<int32_t>(to);
    // Each filter carries at least its length.
    f.items(r->filters, 4, [](record_fields &g, vqx_info_pack_filter_block_t &b) {
        // Room for a read and length for a write: 321 bytes always go out, while a shorter filter
        // read leaves the rest of its zeroed block as it is.
        uint32_t len = sizeof b.bytes;
        if (g.rc == 0) g.rc = pbuf_field_blob(g.pb, g.mode, b.bytes, &len, g.size);
    });
    return f.rc;
}

int vqx_info_pack_answer_fields(pbuf_t *pb, int mode, vqx_info_pack_answer_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    f.boolean(r->more);
    // Goes on at the same cursor and with the same size total as f, so the lists follow the flag
    // directly. The test keeps a failed flag from being followed by a read of the lists.
    if (f.rc == 0) f.rc = cmdrec_lists_of(pb, mode, &r->packs, VQX_INFO_PACK_RECORD_SIZE, size);
    return f.rc;
}

int vqx_image_list_answer_fields(pbuf_t *pb, int mode, vqx_image_list_answer_t *r, uint32_t *size) {
    return call_data_string_list(pb, mode, &r->names, size);
}

int vqx_info_pack_sheet_request_fields(pbuf_t *pb, int mode, vqx_info_pack_sheet_request_t *r,
                                       uint32_t *size) {
    record_fields f{pb, mode, size};
    f.u32(r->pack);
    f.str(r->table);
    return f.rc;
}

int vqx_device_counts_answer_fields(pbuf_t *pb, int mode, vqx_device_counts_answer_t *r,
                                    uint32_t *size) {
    record_fields f{pb, mode, size};
    // The number of counts is fixed by the array and not sent: 9 * 4 = 36 bytes.
    for (uint32_t &n : r->counts)
        f.u32(n);
    return f.rc;
}

int vqx_screen_name_fields(pbuf_t *pb, int mode, vqx_string_ref_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    // The size given here is what sets this apart from vqx_string_ref_fields: a name that does not
    // fit with its NUL is refused.
    f.str(r->text, VQX_CMD_STRING_SIZE);
    return f.rc;
}

int vqx_notes_by_time_request_fields(pbuf_t *pb, int mode, vqx_notes_by_time_request_t *r,
                                     uint32_t *size) {
    record_fields f{pb, mode, size};
    uint32_t from = static_cast<uint32_t>(r->from);
    uint32_t to = static_cast<uint32_t>(r->to);
    f.text(r->table);
    f.u32(from);
    f.u32(to);
    r->from = static_cast<int32_t>(from);
    r->to = static_cast<int32_t>(to);
    return f.rc;
}

int vqx_note_entities_by_time_fields(pbuf_t *pb, int mode, vqx_cache_lists_t *r, uint32_t *size) {
    return cmdrec_lists_of(pb, mode, r, VQX_NOTE_RECORD_SIZE, size);
}

int vqx_note_infos_by_time_fields(pbuf_t *pb, int mode, vqx_cache_lists_t *r, uint32_t *size) {
    return cmdrec_lists_of(pb, mode, r, VQX_NOTE_INFO_RECORD_SIZE, size);
}

int vqx_device_sn_answer_fields(pbuf_t *pb, int mode, vqx_record_list_t *r, uint32_t *size) {
    record_fields f{pb, mode, size};
    // Must be set before the list is read, as cmdrec_record_list allocates each item with it.
    r->record_size = VQX_DEVICE_SN_RECORD_SIZE;
    cmdrec_record_list(f, *r);
    return f.rc;
}

int vqx_screen_save_request_fields(pbuf_t *pb, int mode, vqx_screen_save_request_t *r,
                                   uint32_t *size) {
    // site.config decides which tree is used: the record's constructor points it at the record's
    // own tree, and a sender may point it at another before encoding.
    return call_data_site_config(pb, mode, &r->site, size);
}
