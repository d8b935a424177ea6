// The records of the dispatcher's commands: one codec per layout, its fields listed once in a
// field function that runs in the packet buffer's three modes (size, encode, decode), used by
// the engine's handler (server/core/commands) to read a request and write its answer and by
// the client's sender (client/lib) to write the request and read the answer; and the
// descriptor of every command, {number, rights bit, name, request codec, answer codec}, that
// the command's row of the dispatcher's table (server/core/dispatch.cpp) names and whose
// number and rights bit the client's senders take.
//
// A layout is one record and one field function: the commands whose records have the same
// fields name that codec through an alias of their own (vqx_db_path_answer and
// vqx_definition_text are vqx_rest_text), and a layout that differs only in a field's size or in
// the framing is one template over the size with the framing given by the alias
// (vqx_fixed_text, vqx_block, vqx_entity_request; command_records.cpp instantiates the field
// functions for the sizes the commands use).
//
// A codec is bare (its fields at the cursor) or framed (the call-record framing of
// common/call_data.h: the u32 total size first, the buffer holding the record alone). Fields
// read by reference point into the buffer and stay valid while it is unchanged. Decoding
// stops at the first field that fails (13 for bytes that do not fit the field, 8 when memory
// runs out; a framed record answers 0x20000002 for anything but memory); the fields read
// before it keep what they read.
//
// A command whose request or answer is written and read by a module of its own (the device
// list and device calls, the site data's lists) names no codec here: those records are the
// device framework's and the site tables' (client/lib/site_tables.h); the site data's own parts
// have theirs (vqx_site_data_head, vqx_site_empty_list, vqx_site_watering), which the engine
// writes and the client's site-data reader reads. The client's cache database reads the cache
// index answer as its table list.
//
// Ownership: a record owns its vectors, strings and lists; the pointers of fields read by
// reference and of the blocks a sender hands in stay the caller's. Locks: none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "common/call_data.h"
#include "common/cfg.h"
#include "common/list.h"
#include "common/log_reader.h"
#include "common/pbuf.h"
#include "records/cache_request.h"
#include "records/calibration_lists.h"

// The rights bits of a login (the byte the login answers).
#define VQX_RIGHT_READ 0x01
#define VQX_RIGHT_OPERATE 0x02
#define VQX_RIGHT_SERVICE 0x04
#define VQX_RIGHT_ADMIN 0x08

// ---- codecs and command descriptors -----------------------------------------------------------

enum : uint8_t {
    VQX_RECORD_BARE = 0,   // the fields at the cursor
    VQX_RECORD_FRAMED = 1, // the call-record framing around them
};

// A codec with its record's type erased: what the dispatcher's table names and the round-trip
// test walks.
struct vqx_record_codec_t {
    uint8_t framing; // VQX_RECORD_*
    size_t size;     // of the record object
    void (*construct)(void *record);
    void (*destruct)(void *record);
    int (*fields)(pbuf_t *pb, int mode, void *record, uint32_t *size);
};

// The codec of record type R listed by the field function F.
template <class R, int (*F)(pbuf_t *, int, R *, uint32_t *), uint8_t Framing>
struct vqx_record_codec {
    using record = R;
    static int erased_fields(pbuf_t *pb, int mode, void *r, uint32_t *size) {
        return F(pb, mode, static_cast<R *>(r), size);
    }
    static void construct(void *p) { ::new (p) R(); }
    static void destruct(void *p) { static_cast<R *>(p)->~R(); }
    static constexpr vqx_record_codec_t codec{Framing, sizeof(R), construct, destruct,
                                              erased_fields};
};

// Writes the record (bare: appended at the cursor; framed: the buffer becomes the record) or
// reads it from the cursor. 0 or the first field's code.
int vqx_record_encode_erased(pbuf_t *pb, const vqx_record_codec_t *codec, void *record);
int vqx_record_decode_erased(pbuf_t *pb, const vqx_record_codec_t *codec, void *record);

template <class C> int vqx_record_encode(pbuf_t *pb, typename C::record *record) {
    return vqx_record_encode_erased(pb, &C::codec, record);
}
template <class C> int vqx_record_decode(pbuf_t *pb, typename C::record *record) {
    return vqx_record_decode_erased(pb, &C::codec, record);
}

// A command of the dispatcher: its number, the rights bit a caller needs (0 for none), its name
// and the codecs of its request and answer (NULL: none, or a record of its own module).
struct vqx_command_record_t {
    uint32_t command;
    uint8_t rights;
    const char *name;
    const vqx_record_codec_t *request;
    const vqx_record_codec_t *answer;
};

// ---- shared parts ----------------------------------------------------------------------------

// A table name of the cache commands: at most 80 characters.
#define VQX_CMD_TABLE_NAME_SIZE 81
#define VQX_CMD_STRING_SIZE CALL_DATA_STRING_SIZE

// One number: the client's counter (commands 10 and 14), a definition's id (53 and 59), a
// report sheet's number (55).
struct vqx_number_request_t {
    uint32_t number = 0;
};
int vqx_number_request_fields(pbuf_t *pb, int mode, vqx_number_request_t *r, uint32_t *size);
using vqx_number_request =
    vqx_record_codec<vqx_number_request_t, vqx_number_request_fields, VQX_RECORD_BARE>;

// One string by reference: a configuration text (11's answer, 55's and 56's sheet), a note
// record definition's name (61). 70's screen name is the same record read by a rule of its own.
struct vqx_string_ref_t {
    const char *text = nullptr;
};
int vqx_string_ref_fields(pbuf_t *pb, int mode, vqx_string_ref_t *r, uint32_t *size);
using vqx_string_ref = vqx_record_codec<vqx_string_ref_t, vqx_string_ref_fields, VQX_RECORD_BARE>;
using vqx_config_text = vqx_string_ref;

// A text that fills the rest of the record without a length, its NUL always sent (an empty text
// as its NUL alone): read as the bytes up to the first NUL. A definition's configuration text
// (51, 52, 58, 60), the database path (18).
struct vqx_rest_text_t {
    const char *text = nullptr;
    uint32_t length = 0; // read: the characters before the NUL
};
int vqx_rest_text_fields(pbuf_t *pb, int mode, vqx_rest_text_t *r, uint32_t *size);
using vqx_rest_text = vqx_record_codec<vqx_rest_text_t, vqx_rest_text_fields, VQX_RECORD_BARE>;
using vqx_definition_text = vqx_rest_text;

// One text in a field of N bytes (at most N - 1 characters): an alarm's name (16, 24, 33, 46,
// 63) and the copy's name (41) in 256 bytes, framed; a table name prefix (67) in 81, bare.
template <uint32_t N> struct vqx_fixed_text_t {
    char text[N] = {};
};
template <uint32_t N>
int vqx_fixed_text_fields(pbuf_t *pb, int mode, vqx_fixed_text_t<N> *r, uint32_t *size);
template <uint32_t N, uint8_t Framing>
using vqx_fixed_text = vqx_record_codec<vqx_fixed_text_t<N>, vqx_fixed_text_fields<N>, Framing>;
using vqx_alarm_test_request = vqx_fixed_text<VQX_CMD_STRING_SIZE, VQX_RECORD_FRAMED>;

// A block of N bytes without a length: the data directory's write test (50, 1033 bytes,
// framed), the cache file's information block (73, 300 bytes, bare).
template <uint32_t N> struct vqx_block_t {
    uint8_t bytes[N] = {};
};
template <uint32_t N> int vqx_block_fields(pbuf_t *pb, int mode, vqx_block_t<N> *r, uint32_t *size);
template <uint32_t N, uint8_t Framing>
using vqx_block = vqx_record_codec<vqx_block_t<N>, vqx_block_fields<N>, Framing>;

// A file's bytes, the whole answer (40's archive, 51's report).
struct vqx_file_bytes_t {
    const uint8_t *data = nullptr;
    uint32_t length = 0;
};
int vqx_file_bytes_fields(pbuf_t *pb, int mode, vqx_file_bytes_t *r, uint32_t *size);
using vqx_file_bytes = vqx_record_codec<vqx_file_bytes_t, vqx_file_bytes_fields, VQX_RECORD_BARE>;

// ---- 4: server identity ----
struct vqx_identity_answer_t {
    const char *banner = nullptr;
    const char *system = nullptr;
    const char *hardware = nullptr;
};
int vqx_identity_answer_fields(pbuf_t *pb, int mode, vqx_identity_answer_t *r, uint32_t *size);
using vqx_identity_answer =
    vqx_record_codec<vqx_identity_answer_t, vqx_identity_answer_fields, VQX_RECORD_BARE>;

// ---- 5: login (42 and 43 send the same pair) ----
struct vqx_login_request_t {
    const char *user = nullptr;
    const char *password = nullptr;
};
int vqx_login_request_fields(pbuf_t *pb, int mode, vqx_login_request_t *r, uint32_t *size);
using vqx_login_request =
    vqx_record_codec<vqx_login_request_t, vqx_login_request_fields, VQX_RECORD_BARE>;

// The rights the login gives, 0 for a refusal.
struct vqx_login_answer_t {
    uint8_t rights = 0;
};
int vqx_login_answer_fields(pbuf_t *pb, int mode, vqx_login_answer_t *r, uint32_t *size);
using vqx_login_answer =
    vqx_record_codec<vqx_login_answer_t, vqx_login_answer_fields, VQX_RECORD_BARE>;

// ---- 9: site data ----
// The client's counters of the site's lists (active alarms, alarm actions, warnings, watering
// plan), then per device its number and request bits, up to the end of the request.
#define VQX_SITE_LIST_COUNTERS 4
#define VQX_SITE_DEVICE_ENTRY_BYTES 6
struct vqx_site_device_bits_t {
    uint16_t number = 0;
    uint32_t bits = 0;
};
struct vqx_site_data_request_t {
    uint32_t counters[VQX_SITE_LIST_COUNTERS] = {};
    std::vector<vqx_site_device_bits_t> devices;
};
int vqx_site_data_request_fields(pbuf_t *pb, int mode, vqx_site_data_request_t *r, uint32_t *size);
using vqx_site_data_request =
    vqx_record_codec<vqx_site_data_request_t, vqx_site_data_request_fields, VQX_RECORD_BARE>;

// The head of the site data's answer: its state, and for a running site the server's clock,
// the site's start, its configuration counter, the database flags and the time of the
// database's last change (the lease, the site's lists and the devices' inputs follow, each
// written by its module). A state below VQX_SITE_DATA_FULL is the whole answer: the progress
// of a database update; so is VQX_SITE_DATA_SHUTDOWN (the update ended, or the server is
// shutting down). Every other state is followed by the fields: the engine sends
// VQX_SITE_DATA_RUNNING for a running site and a reader takes any state from VQX_SITE_DATA_FULL
// on as full data.
#define VQX_SITE_DATA_FULL 0x80
#define VQX_SITE_DATA_SHUTDOWN 254
#define VQX_SITE_DATA_RUNNING 255
// True when the head's fields follow its state.
constexpr bool vqx_site_data_is_full(uint8_t state) {
    return state >= VQX_SITE_DATA_FULL && state != VQX_SITE_DATA_SHUTDOWN;
}
struct vqx_site_data_head_t {
    uint8_t state = 0;
    int32_t time = 0;
    int32_t start = 0;
    uint32_t counter = 0;
    uint8_t database = 0;
    uint8_t broken = 0;
    uint8_t exclusive = 0;
    int32_t change_time = 0;
};
int vqx_site_data_head_fields(pbuf_t *pb, int mode, vqx_site_data_head_t *r, uint32_t *size);
using vqx_site_data_head =
    vqx_record_codec<vqx_site_data_head_t, vqx_site_data_head_fields, VQX_RECORD_BARE>;

// A list of the site data without entries: its revision and, for a client that holds another
// revision (the counter it sent), a count of 0 (the alarm actions of a site without an alarm
// manager, the watering plan).
struct vqx_site_empty_list_t {
    uint32_t revision = 0;
    uint32_t held = 0; // the client's revision: the count follows when revision is another
    uint32_t count = 0;
};
int vqx_site_empty_list_fields(pbuf_t *pb, int mode, vqx_site_empty_list_t *r, uint32_t *size);
using vqx_site_empty_list =
    vqx_record_codec<vqx_site_empty_list_t, vqx_site_empty_list_fields, VQX_RECORD_BARE>;

// A watering plan entry as command 68 and the site data carry it (18 bytes).
#define VQX_WATER_PLAN_ENTRY_BYTES 18
struct vqx_water_plan_entry_t {
    uint32_t id = 0; // the server's number of the entry (0: none)
    int32_t t = 0;   // planned start
    uint32_t device_id = 0;
    uint8_t section_nr = 0;
    uint8_t amount_type = 0; // 0 seconds, 1 volume
    uint16_t amount = 0;
    uint8_t status = 0; // 0 planned, 2 running
    uint8_t start_order = 0;
};
int vqx_water_plan_entry_fields(pbuf_t *pb, int mode, vqx_water_plan_entry_t *r, uint32_t *size);
using vqx_water_plan_entry =
    vqx_record_codec<vqx_water_plan_entry_t, vqx_water_plan_entry_fields, VQX_RECORD_BARE>;

// The watering state block (the controllers' 36-byte watering record) as the site data carries
// it.
#define VQX_WATER_STATE_BYTES 36

// The collective watering: its state byte, whether a watering runs (then its entry and its
// state block), then its plan: the revision and, for a client that holds another revision, the
// entries that do not run. Writing sets plan.count from the entries.
struct vqx_site_watering_t {
    uint8_t state = 0;
    uint8_t current = 0;
    vqx_water_plan_entry_t entry;
    uint8_t block[VQX_WATER_STATE_BYTES] = {};
    vqx_site_empty_list_t plan;
    std::vector<vqx_water_plan_entry_t> entries;
};
int vqx_site_watering_fields(pbuf_t *pb, int mode, vqx_site_watering_t *r, uint32_t *size);
using vqx_site_watering =
    vqx_record_codec<vqx_site_watering_t, vqx_site_watering_fields, VQX_RECORD_BARE>;

// ---- 68: watering group ----
// Sub-commands, each a code byte (1 add, 2 change, 3 delete: a plan entry follows; 4 resume,
// 5 pause; any other code is carried and ignored by the server), ended by a 0 byte. A request
// without its end byte or with a short entry does not decode (13).
#define VQX_WATER_ADD 1
#define VQX_WATER_CHANGE 2
#define VQX_WATER_DELETE 3
#define VQX_WATER_RESUME 4
#define VQX_WATER_PAUSE 5
struct vqx_water_command_t {
    uint8_t code = 0;
    vqx_water_plan_entry_t entry; // codes 1..3
};
struct vqx_water_command_request_t {
    std::vector<vqx_water_command_t> commands;
};
int vqx_water_command_request_fields(pbuf_t *pb, int mode, vqx_water_command_request_t *r,
                                     uint32_t *size);
using vqx_water_command_request =
    vqx_record_codec<vqx_water_command_request_t, vqx_water_command_request_fields,
                     VQX_RECORD_BARE>;

// ---- 12: write configuration ----
// Modes: 0 store, 1 store and restart the engine in its process, 2 store and restart the
// service.
struct vqx_config_write_request_t {
    uint8_t mode = 0;
    const char *text = nullptr;
};
int vqx_config_write_request_fields(pbuf_t *pb, int mode, vqx_config_write_request_t *r,
                                    uint32_t *size);
using vqx_config_write_request =
    vqx_record_codec<vqx_config_write_request_t, vqx_config_write_request_fields, VQX_RECORD_BARE>;

// ---- 13: client list ----
// An entry takes at least two empty strings and its time.
#define VQX_SESSION_ENTRY_MIN_BYTES 14
struct vqx_session_entry_t {
    std::string user;
    std::string host;
    int32_t login_time = 0;
};
struct vqx_client_list_answer_t {
    std::vector<vqx_session_entry_t> sessions;
};
int vqx_client_list_answer_fields(pbuf_t *pb, int mode, vqx_client_list_answer_t *r,
                                  uint32_t *size);
using vqx_client_list_answer =
    vqx_record_codec<vqx_client_list_answer_t, vqx_client_list_answer_fields, VQX_RECORD_BARE>;

// ---- 14: cache index ----
// The changed flag (0: the client's counter is the database's write counter, nothing else
// follows), then the write counter, the checksum flag and every table but the index's own with
// its type, name, information, record count, oldest and newest time, id and update id.
#define VQX_CACHE_INDEX_TABLE_MIN_BYTES 34
struct vqx_cache_index_table_t {
    uint32_t type = 0;
    const char *name = nullptr;
    const char *info = nullptr; // NULL written as ""
    uint32_t records = 0;
    uint32_t oldest = 0;
    uint32_t newest = 0;
    uint32_t id = 0;
    uint32_t update_id = 0;
};
struct vqx_cache_index_answer_t {
    uint8_t changed = 0;
    uint32_t writes = 0;
    bool checksums = false;
    std::vector<vqx_cache_index_table_t> tables;
};
int vqx_cache_index_answer_fields(pbuf_t *pb, int mode, vqx_cache_index_answer_t *r,
                                  uint32_t *size);
using vqx_cache_index_answer =
    vqx_record_codec<vqx_cache_index_answer_t, vqx_cache_index_answer_fields, VQX_RECORD_BARE>;
// The answer's head alone (the changed flag and, when set, the write counter), for a reader
// that hands the table list that follows to the database layer (vqxdb_reload).
struct vqx_cache_index_head_t {
    uint8_t changed = 0;
    uint32_t writes = 0;
};
int vqx_cache_index_head_fields(pbuf_t *pb, int mode, vqx_cache_index_head_t *r, uint32_t *size);
using vqx_cache_index_head =
    vqx_record_codec<vqx_cache_index_head_t, vqx_cache_index_head_fields, VQX_RECORD_BARE>;

// ---- 15 and 36: the cache table requests (records/cache_request.h) ----
struct vqx_cache_tables_request_t {
    std::vector<vqx_cache_table_request_t> tables;
};
int vqx_cache_tables_request_fields(pbuf_t *pb, int mode, vqx_cache_tables_request_t *r,
                                    uint32_t *size);
using vqx_cache_tables_request =
    vqx_record_codec<vqx_cache_tables_request_t, vqx_cache_tables_request_fields, VQX_RECORD_BARE>;

// The records of a cache read and its 4-byte values (the days of 15): both counts first, then
// each record and each value with its u32 length. A record is record_size bytes (a shorter one
// read is padded with zeros, a longer one refused); a value is exactly 4. 15 answers one of
// these for each requested table, 47, 64 and 65 one alone, 48 behind its flag.
struct vqx_cache_lists_t {
    uint32_t record_size = 0; // set before reading, or given by the command's codec
    list_t records;           // owning: malloc'ed items of record_size bytes
    list_t values;            // owning: malloc'ed items of 4 bytes
    vqx_cache_lists_t() {
        list_init(&records, true);
        list_init(&values, true);
    }
    ~vqx_cache_lists_t() {
        list_destroy(&records);
        list_destroy(&values);
    }
    vqx_cache_lists_t(const vqx_cache_lists_t &) = delete;
    vqx_cache_lists_t &operator=(const vqx_cache_lists_t &) = delete;
};
int vqx_cache_lists_fields(pbuf_t *pb, int mode, vqx_cache_lists_t *r, uint32_t *size);
using vqx_cache_lists =
    vqx_record_codec<vqx_cache_lists_t, vqx_cache_lists_fields, VQX_RECORD_BARE>;

// 36: the record count of each requested table, in order, up to the end of the answer.
struct vqx_cache_counts_answer_t {
    std::vector<uint32_t> counts;
};
int vqx_cache_counts_answer_fields(pbuf_t *pb, int mode, vqx_cache_counts_answer_t *r,
                                   uint32_t *size);
using vqx_cache_counts_answer =
    vqx_record_codec<vqx_cache_counts_answer_t, vqx_cache_counts_answer_fields, VQX_RECORD_BARE>;

// ---- 17: lists ----
// The block holds the kind's argument (a text with its NUL from the client).
struct vqx_lists_request_t {
    uint8_t kind = 0;
    uint32_t number = 0;
    const void *block = nullptr;
    uint32_t block_size = 0;
};
int vqx_lists_request_fields(pbuf_t *pb, int mode, vqx_lists_request_t *r, uint32_t *size);
using vqx_lists_request =
    vqx_record_codec<vqx_lists_request_t, vqx_lists_request_fields, VQX_RECORD_BARE>;

// The list's lines as one text with its NUL, nothing for an empty list.
struct vqx_lists_answer_t {
    const char *text = nullptr;
    uint32_t length = 0; // read: the characters before the NUL
};
int vqx_lists_answer_fields(pbuf_t *pb, int mode, vqx_lists_answer_t *r, uint32_t *size);
using vqx_lists_answer =
    vqx_record_codec<vqx_lists_answer_t, vqx_lists_answer_fields, VQX_RECORD_BARE>;

// ---- 18: database path, its NUL always sent ----
using vqx_db_path_answer = vqx_rest_text;

// ---- 19: database files of the archive directory ----
// Each file {u32 size, string name}, then a size of 0; a file of size 0 is never listed.
struct vqx_archive_file_t {
    uint32_t size = 0;
    std::string name;
};
struct vqx_archive_files_answer_t {
    std::vector<vqx_archive_file_t> files;
};
int vqx_archive_files_answer_fields(pbuf_t *pb, int mode, vqx_archive_files_answer_t *r,
                                    uint32_t *size);
using vqx_archive_files_answer =
    vqx_record_codec<vqx_archive_files_answer_t, vqx_archive_files_answer_fields, VQX_RECORD_BARE>;

// ---- 20, 71, 72: files of the server's folders ----
// Folder kinds: 0 archive, 1 camera, 2 and 3 the shared screens.
#define VQX_FILE_CHUNK_SIZE 1000000u

struct vqx_file_read_request_t {
    char name[VQX_CMD_STRING_SIZE] = {};
    uint8_t folder = 0;
    uint16_t chunk = 0;
};
int vqx_file_read_request_fields(pbuf_t *pb, int mode, vqx_file_read_request_t *r, uint32_t *size);
using vqx_file_read_request =
    vqx_record_codec<vqx_file_read_request_t, vqx_file_read_request_fields, VQX_RECORD_FRAMED>;

// The file's size, then the chunk's bytes (the file-chunk form of pbuf_load_file_chunk).
struct vqx_file_chunk_answer_t {
    uint32_t total = 0;
    const uint8_t *data = nullptr;
    uint32_t length = 0;
};
int vqx_file_chunk_answer_fields(pbuf_t *pb, int mode, vqx_file_chunk_answer_t *r, uint32_t *size);
using vqx_file_chunk_answer =
    vqx_record_codec<vqx_file_chunk_answer_t, vqx_file_chunk_answer_fields, VQX_RECORD_BARE>;

// 71: one chunk of a file, at most VQX_FILE_CHUNK_SIZE bytes.
struct vqx_file_write_request_t {
    char name[VQX_CMD_STRING_SIZE] = {};
    uint8_t folder = 0;
    uint16_t chunk = 0;
    const void *data = nullptr;
    uint32_t length = 0;
};
int vqx_file_write_request_fields(pbuf_t *pb, int mode, vqx_file_write_request_t *r,
                                  uint32_t *size);
using vqx_file_write_request =
    vqx_record_codec<vqx_file_write_request_t, vqx_file_write_request_fields, VQX_RECORD_FRAMED>;

// 72.
struct vqx_file_delete_request_t {
    char name[VQX_CMD_STRING_SIZE] = {};
    uint8_t folder = 0;
};
int vqx_file_delete_request_fields(pbuf_t *pb, int mode, vqx_file_delete_request_t *r,
                                   uint32_t *size);
using vqx_file_delete_request =
    vqx_record_codec<vqx_file_delete_request_t, vqx_file_delete_request_fields, VQX_RECORD_FRAMED>;

// ---- 21: set a variable ----
#define VQX_VARIABLE_VALUE_SIZE 5
struct vqx_set_variable_request_t {
    char name[VQX_CMD_STRING_SIZE] = {};
    uint8_t value[VQX_VARIABLE_VALUE_SIZE] = {};
    uint32_t value_size = VQX_VARIABLE_VALUE_SIZE; // read: the bytes found (at most 5)
    bool flag = false;
};
int vqx_set_variable_request_fields(pbuf_t *pb, int mode, vqx_set_variable_request_t *r,
                                    uint32_t *size);
using vqx_set_variable_request =
    vqx_record_codec<vqx_set_variable_request_t, vqx_set_variable_request_fields,
                     VQX_RECORD_FRAMED>;

// ---- 22: the server's log (common/log_reader.h) ----
struct vqx_log_request_t {
    log_read_request_t query{};
};
int vqx_log_request_fields(pbuf_t *pb, int mode, vqx_log_request_t *r, uint32_t *size);
using vqx_log_request =
    vqx_record_codec<vqx_log_request_t, vqx_log_request_fields, VQX_RECORD_FRAMED>;

struct vqx_log_answer_t {
    log_list_t lines;
    vqx_log_answer_t() { log_list_init(&lines); }
    ~vqx_log_answer_t() { log_list_free(&lines); }
    vqx_log_answer_t(const vqx_log_answer_t &) = delete;
    vqx_log_answer_t &operator=(const vqx_log_answer_t &) = delete;
};
int vqx_log_answer_fields(pbuf_t *pb, int mode, vqx_log_answer_t *r, uint32_t *size);
using vqx_log_answer = vqx_record_codec<vqx_log_answer_t, vqx_log_answer_fields, VQX_RECORD_FRAMED>;

// ---- 25: delete data ----
// The first and last time, then {type, table name} per table (call_data_pair_list).
struct vqx_delete_data_request_t {
    call_data_pair_list_t tables;
    vqx_delete_data_request_t() { call_data_pair_list_init(&tables); }
    ~vqx_delete_data_request_t() { call_data_pair_list_destroy(&tables); }
    vqx_delete_data_request_t(const vqx_delete_data_request_t &) = delete;
    vqx_delete_data_request_t &operator=(const vqx_delete_data_request_t &) = delete;
};
int vqx_delete_data_request_fields(pbuf_t *pb, int mode, vqx_delete_data_request_t *r,
                                   uint32_t *size);
using vqx_delete_data_request =
    vqx_record_codec<vqx_delete_data_request_t, vqx_delete_data_request_fields, VQX_RECORD_FRAMED>;

// ---- 28: ODBC test ----
// The password travels here: the sender and the handler wipe the record after use.
#define VQX_ODBC_PREFIX_SIZE CALL_DATA_LONG_STRING_SIZE
struct vqx_odbc_test_request_t {
    char data_source[VQX_CMD_STRING_SIZE] = {};
    char user[VQX_CMD_STRING_SIZE] = {};
    char password[VQX_CMD_STRING_SIZE] = {};
    char database[VQX_CMD_STRING_SIZE] = {};
    char workstation[VQX_CMD_STRING_SIZE] = {};
    char prefix[VQX_ODBC_PREFIX_SIZE] = {};
};
int vqx_odbc_test_request_fields(pbuf_t *pb, int mode, vqx_odbc_test_request_t *r, uint32_t *size);
using vqx_odbc_test_request =
    vqx_record_codec<vqx_odbc_test_request_t, vqx_odbc_test_request_fields, VQX_RECORD_FRAMED>;

// ---- 29: ODBC data sources {name, description} (call_data_string_pair_list) ----
struct vqx_odbc_sources_answer_t {
    call_data_string_pair_list_t sources;
    vqx_odbc_sources_answer_t() { call_data_string_pair_list_init(&sources); }
    ~vqx_odbc_sources_answer_t() { call_data_string_pair_list_destroy(&sources); }
    vqx_odbc_sources_answer_t(const vqx_odbc_sources_answer_t &) = delete;
    vqx_odbc_sources_answer_t &operator=(const vqx_odbc_sources_answer_t &) = delete;
};
int vqx_odbc_sources_answer_fields(pbuf_t *pb, int mode, vqx_odbc_sources_answer_t *r,
                                   uint32_t *size);
using vqx_odbc_sources_answer =
    vqx_record_codec<vqx_odbc_sources_answer_t, vqx_odbc_sources_answer_fields, VQX_RECORD_FRAMED>;

// ---- 30, 31, 34: active alarms ----
// A comment of at most 499 characters.
#define VQX_ALARM_COMMENT_SIZE 500
// 30 and 34: the comment and the alarms' numbers.
struct vqx_alarm_list_request_t {
    char comment[VQX_ALARM_COMMENT_SIZE] = {};
    std::vector<uint32_t> numbers;
};
int vqx_alarm_list_request_fields(pbuf_t *pb, int mode, vqx_alarm_list_request_t *r,
                                  uint32_t *size);
using vqx_alarm_list_request =
    vqx_record_codec<vqx_alarm_list_request_t, vqx_alarm_list_request_fields, VQX_RECORD_FRAMED>;

// 31: one alarm postponed by seconds.
struct vqx_alarm_postpone_request_t {
    uint32_t number = 0;
    uint32_t seconds = 0;
    char comment[VQX_ALARM_COMMENT_SIZE] = {};
};
int vqx_alarm_postpone_request_fields(pbuf_t *pb, int mode, vqx_alarm_postpone_request_t *r,
                                      uint32_t *size);
using vqx_alarm_postpone_request =
    vqx_record_codec<vqx_alarm_postpone_request_t, vqx_alarm_postpone_request_fields,
                     VQX_RECORD_FRAMED>;

// ---- 32: client count ----
struct vqx_client_count_answer_t {
    int16_t count = 0;
};
int vqx_client_count_answer_fields(pbuf_t *pb, int mode, vqx_client_count_answer_t *r,
                                   uint32_t *size);
using vqx_client_count_answer =
    vqx_record_codec<vqx_client_count_answer_t, vqx_client_count_answer_fields, VQX_RECORD_BARE>;

// ---- 39: general alarm test ----
struct vqx_general_alarm_test_request_t {
    char name[VQX_CMD_STRING_SIZE] = {};
    bool flag = false;
};
int vqx_general_alarm_test_request_fields(pbuf_t *pb, int mode, vqx_general_alarm_test_request_t *r,
                                          uint32_t *size);
using vqx_general_alarm_test_request =
    vqx_record_codec<vqx_general_alarm_test_request_t, vqx_general_alarm_test_request_fields,
                     VQX_RECORD_FRAMED>;

// ---- 41: copy the database under a name of the archive directory ----
using vqx_db_copy_request = vqx_fixed_text<VQX_CMD_STRING_SIZE, VQX_RECORD_FRAMED>;

// ---- 42: password reuse check (its request is 5's pair: login, password digest) ----
// fresh: the server does not hold this password for the login yet.
struct vqx_password_check_answer_t {
    bool fresh = false;
};
int vqx_password_check_answer_fields(pbuf_t *pb, int mode, vqx_password_check_answer_t *r,
                                     uint32_t *size);
using vqx_password_check_answer =
    vqx_record_codec<vqx_password_check_answer_t, vqx_password_check_answer_fields,
                     VQX_RECORD_BARE>;

// ---- 44: write records ----
// The record size, then the table type, table name (80 characters at most), append, delete
// and the records (call_data_blob_list with item_size the record size).
struct vqx_cache_records_request_t {
    uint32_t record_size = 0;
    call_data_blob_list_t list;
    vqx_cache_records_request_t() { call_data_blob_list_init(&list); }
    ~vqx_cache_records_request_t() { call_data_blob_list_destroy(&list); }
    vqx_cache_records_request_t(const vqx_cache_records_request_t &) = delete;
    vqx_cache_records_request_t &operator=(const vqx_cache_records_request_t &) = delete;
};
int vqx_cache_records_request_fields(pbuf_t *pb, int mode, vqx_cache_records_request_t *r,
                                     uint32_t *size);
using vqx_cache_records_request =
    vqx_record_codec<vqx_cache_records_request_t, vqx_cache_records_request_fields,
                     VQX_RECORD_FRAMED>;

// The head of a 44 request as the engine checks it before reading the records: the framing's
// total, the record size and the table type.
struct vqx_cache_records_head_t {
    uint32_t total = 0;
    uint32_t record_size = 0;
    uint32_t type = 0;
};
int vqx_cache_records_head_fields(pbuf_t *pb, int mode, vqx_cache_records_head_t *r,
                                  uint32_t *size);
using vqx_cache_records_head =
    vqx_record_codec<vqx_cache_records_head_t, vqx_cache_records_head_fields, VQX_RECORD_BARE>;

// ---- 45: calibration lists (records/calibration_lists.h) ----
int vqx_calibration_answer_fields(pbuf_t *pb, int mode, vqx_calibration_lists_t *r, uint32_t *size);
using vqx_calibration_answer =
    vqx_record_codec<vqx_calibration_lists_t, vqx_calibration_answer_fields, VQX_RECORD_FRAMED>;

// ---- 47 and 62: a pack's or a note's entities ----
#define VQX_PACK_KEY_SIZE 65
#define VQX_NOTE_KEY_SIZE 129
#define VQX_PACK_RECORD_SIZE 328
#define VQX_INFO_PACK_RECORD_SIZE 14
#define VQX_NOTE_RECORD_SIZE 644
#define VQX_NOTE_INFO_RECORD_SIZE 160
#define VQX_DEVICE_SN_RECORD_SIZE 152

// The "new" ids of the stored definitions: a report sheet (command 52) or a note type (58) sent
// with it is given its id by the engine, under the configuration's lock; a missing "id" reads
// as it too.
#define VQX_SHEET_NEW_ID 65536u
#define VQX_NOTE_NEW_ID 0u

// The entities of a table's entry: the table, the entry's id and a key of at most KeySize - 1
// characters (64 for a pack, 128 for a note).
template <uint32_t KeySize> struct vqx_entity_request_t {
    char table[VQX_CMD_TABLE_NAME_SIZE] = {};
    uint32_t id = 0;
    char key[KeySize] = {};
};
template <uint32_t KeySize>
int vqx_entity_request_fields(pbuf_t *pb, int mode, vqx_entity_request_t<KeySize> *r,
                              uint32_t *size);
template <uint32_t KeySize>
using vqx_entity_request = vqx_record_codec<vqx_entity_request_t<KeySize>,
                                            vqx_entity_request_fields<KeySize>, VQX_RECORD_BARE>;
using vqx_pack_request = vqx_entity_request<VQX_PACK_KEY_SIZE>;

// 47's answer: records of 328 bytes.
int vqx_pack_answer_fields(pbuf_t *pb, int mode, vqx_cache_lists_t *r, uint32_t *size);
using vqx_pack_answer =
    vqx_record_codec<vqx_cache_lists_t, vqx_pack_answer_fields, VQX_RECORD_BARE>;

using vqx_note_entity_request = vqx_entity_request<VQX_NOTE_KEY_SIZE>;

// A count and the records of one size, each with its u32 length (62 and 67 answer these).
struct vqx_record_list_t {
    uint32_t record_size = 0;
    list_t records; // owning: malloc'ed items of record_size bytes
    vqx_record_list_t() { list_init(&records, true); }
    ~vqx_record_list_t() { list_destroy(&records); }
    vqx_record_list_t(const vqx_record_list_t &) = delete;
    vqx_record_list_t &operator=(const vqx_record_list_t &) = delete;
};

// 62's answer: every matching record sent (complete), then the records of 644 bytes.
struct vqx_note_entity_answer_t {
    bool complete = false;
    vqx_record_list_t entities;
};
int vqx_note_entity_answer_fields(pbuf_t *pb, int mode, vqx_note_entity_answer_t *r,
                                  uint32_t *size);
using vqx_note_entity_answer =
    vqx_record_codec<vqx_note_entity_answer_t, vqx_note_entity_answer_fields, VQX_RECORD_BARE>;

// ---- 48: info packs ----
// A filter is the database's 321-byte record (key 64, value 256, mode 1); a shorter one read is
// padded with zeros.
#define VQX_INFO_PACK_FILTER_SIZE 321
struct vqx_info_pack_filter_block_t {
    uint8_t bytes[VQX_INFO_PACK_FILTER_SIZE] = {};
};
struct vqx_info_pack_request_t {
    char table[VQX_CMD_TABLE_NAME_SIZE] = {};
    uint32_t id = 0;
    int32_t from = 0;
    int32_t to = 0;
    std::vector<vqx_info_pack_filter_block_t> filters;
};
int vqx_info_pack_request_fields(pbuf_t *pb, int mode, vqx_info_pack_request_t *r, uint32_t *size);
using vqx_info_pack_request =
    vqx_record_codec<vqx_info_pack_request_t, vqx_info_pack_request_fields, VQX_RECORD_BARE>;

// more: the server holds more records than it sent; the records are 14 bytes.
struct vqx_info_pack_answer_t {
    bool more = false;
    vqx_cache_lists_t packs;
};
int vqx_info_pack_answer_fields(pbuf_t *pb, int mode, vqx_info_pack_answer_t *r, uint32_t *size);
using vqx_info_pack_answer =
    vqx_record_codec<vqx_info_pack_answer_t, vqx_info_pack_answer_fields, VQX_RECORD_BARE>;

// ---- 50: data directory write test ----
#define VQX_DIR_TEST_SIZE 1033
using vqx_dir_test_answer = vqx_block<VQX_DIR_TEST_SIZE, VQX_RECORD_FRAMED>;

// ---- 54: the images directory's pictures (call_data_string_list) ----
struct vqx_image_list_answer_t {
    call_data_string_list_t names;
    vqx_image_list_answer_t() { call_data_string_list_init(&names); }
    ~vqx_image_list_answer_t() { call_data_string_list_destroy(&names); }
    vqx_image_list_answer_t(const vqx_image_list_answer_t &) = delete;
    vqx_image_list_answer_t &operator=(const vqx_image_list_answer_t &) = delete;
};
int vqx_image_list_answer_fields(pbuf_t *pb, int mode, vqx_image_list_answer_t *r, uint32_t *size);
using vqx_image_list_answer =
    vqx_record_codec<vqx_image_list_answer_t, vqx_image_list_answer_fields, VQX_RECORD_FRAMED>;

// ---- 56: the sheet of an info pack of a table ----
struct vqx_info_pack_sheet_request_t {
    uint32_t pack = 0;
    const char *table = nullptr;
};
int vqx_info_pack_sheet_request_fields(pbuf_t *pb, int mode, vqx_info_pack_sheet_request_t *r,
                                       uint32_t *size);
using vqx_info_pack_sheet_request =
    vqx_record_codec<vqx_info_pack_sheet_request_t, vqx_info_pack_sheet_request_fields,
                     VQX_RECORD_BARE>;

// ---- 57: device counts by device family ----
#define VQX_DEVICE_COUNT_TYPES 9
struct vqx_device_counts_answer_t {
    uint32_t counts[VQX_DEVICE_COUNT_TYPES] = {};
};
int vqx_device_counts_answer_fields(pbuf_t *pb, int mode, vqx_device_counts_answer_t *r,
                                    uint32_t *size);
using vqx_device_counts_answer =
    vqx_record_codec<vqx_device_counts_answer_t, vqx_device_counts_answer_fields,
                     VQX_RECORD_FRAMED>;

// ---- 61, 70: one name by reference ----
// 61: a note record definition's name; 70: a screen's name, refused when longer than 255
// characters (never cut: a cut name would name another screen).
using vqx_note_def_name_request = vqx_string_ref;
int vqx_screen_name_fields(pbuf_t *pb, int mode, vqx_string_ref_t *r, uint32_t *size);
using vqx_screen_name_request =
    vqx_record_codec<vqx_string_ref_t, vqx_screen_name_fields, VQX_RECORD_BARE>;

// ---- 64, 65: notes of a time span ----
struct vqx_notes_by_time_request_t {
    char table[VQX_CMD_TABLE_NAME_SIZE] = {};
    int32_t from = 0;
    int32_t to = 0;
};
int vqx_notes_by_time_request_fields(pbuf_t *pb, int mode, vqx_notes_by_time_request_t *r,
                                     uint32_t *size);
using vqx_notes_by_time_request =
    vqx_record_codec<vqx_notes_by_time_request_t, vqx_notes_by_time_request_fields,
                     VQX_RECORD_BARE>;
// 64: note entities of 644 bytes; 65: note infos of 160.
int vqx_note_entities_by_time_fields(pbuf_t *pb, int mode, vqx_cache_lists_t *r, uint32_t *size);
using vqx_note_entities_by_time_answer =
    vqx_record_codec<vqx_cache_lists_t, vqx_note_entities_by_time_fields, VQX_RECORD_BARE>;
int vqx_note_infos_by_time_fields(pbuf_t *pb, int mode, vqx_cache_lists_t *r, uint32_t *size);
using vqx_note_infos_by_time_answer =
    vqx_record_codec<vqx_cache_lists_t, vqx_note_infos_by_time_fields, VQX_RECORD_BARE>;

// ---- 67: device names and serial numbers of tables with a prefix ----
using vqx_device_sn_request = vqx_fixed_text<VQX_CMD_TABLE_NAME_SIZE, VQX_RECORD_BARE>;
// Entries of 152 bytes (name and lock).
int vqx_device_sn_answer_fields(pbuf_t *pb, int mode, vqx_record_list_t *r, uint32_t *size);
using vqx_device_sn_answer =
    vqx_record_codec<vqx_record_list_t, vqx_device_sn_answer_fields, VQX_RECORD_BARE>;

// ---- 69: save a shared screen (call_data_site_config) ----
// Read, the configuration is parsed into the record's own tree; to send, point site.config at
// the sender's tree.
struct vqx_screen_save_request_t {
    cfg_node_t tree;
    call_data_site_config_t site;
    vqx_screen_save_request_t() {
        cfg_init(&tree);
        call_data_site_config_init(&site);
        site.config = &tree;
    }
    ~vqx_screen_save_request_t() {
        call_data_site_config_destroy(&site);
        cfg_destroy(&tree);
    }
    vqx_screen_save_request_t(const vqx_screen_save_request_t &) = delete;
    vqx_screen_save_request_t &operator=(const vqx_screen_save_request_t &) = delete;
};
int vqx_screen_save_request_fields(pbuf_t *pb, int mode, vqx_screen_save_request_t *r,
                                   uint32_t *size);
using vqx_screen_save_request =
    vqx_record_codec<vqx_screen_save_request_t, vqx_screen_save_request_fields, VQX_RECORD_FRAMED>;

// ---- 73: the cache file's information block ----
#define VQX_CACHE_FILE_INFO_SIZE 300
using vqx_cache_file_info_answer = vqx_block<VQX_CACHE_FILE_INFO_SIZE, VQX_RECORD_BARE>;

// ---- the commands --------------------------------------------------------------------------

#define VQX_CMD_CODEC(c) (&c::codec)

inline constexpr vqx_command_record_t vqx_cmd_end_session{3, 0, "end of session", nullptr, nullptr};
inline constexpr vqx_command_record_t vqx_cmd_identity{4, VQX_RIGHT_READ, "server identity",
                                                       nullptr, VQX_CMD_CODEC(vqx_identity_answer)};
inline constexpr vqx_command_record_t vqx_cmd_login{5, 0, "login", VQX_CMD_CODEC(vqx_login_request),
                                                    VQX_CMD_CODEC(vqx_login_answer)};
inline constexpr vqx_command_record_t vqx_cmd_device_list{7, VQX_RIGHT_READ, "device list", nullptr,
                                                          nullptr};
inline constexpr vqx_command_record_t vqx_cmd_device_command{8, VQX_RIGHT_READ, "device command",
                                                             nullptr, nullptr};
inline constexpr vqx_command_record_t vqx_cmd_site_data{
    9, VQX_RIGHT_READ, "site data", VQX_CMD_CODEC(vqx_site_data_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_variables{10, VQX_RIGHT_READ, "variables",
                                                        VQX_CMD_CODEC(vqx_number_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_config_read{11, VQX_RIGHT_READ, "read configuration",
                                                          nullptr, VQX_CMD_CODEC(vqx_config_text)};
inline constexpr vqx_command_record_t vqx_cmd_config_write{
    12, VQX_RIGHT_ADMIN, "write configuration", VQX_CMD_CODEC(vqx_config_write_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_client_list{
    13, VQX_RIGHT_ADMIN, "client list", nullptr, VQX_CMD_CODEC(vqx_client_list_answer)};
inline constexpr vqx_command_record_t vqx_cmd_cache_index{
    14, VQX_RIGHT_READ, "cache index", VQX_CMD_CODEC(vqx_number_request),
    VQX_CMD_CODEC(vqx_cache_index_answer)};
inline constexpr vqx_command_record_t vqx_cmd_cache_data{15, VQX_RIGHT_READ, "cache data",
                                                         VQX_CMD_CODEC(vqx_cache_tables_request),
                                                         VQX_CMD_CODEC(vqx_cache_lists)};
inline constexpr vqx_command_record_t vqx_cmd_device_alarm_test{
    16, VQX_RIGHT_ADMIN, "device alarm test", VQX_CMD_CODEC(vqx_alarm_test_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_server_lists{
    17, VQX_RIGHT_READ, "lists", VQX_CMD_CODEC(vqx_lists_request), VQX_CMD_CODEC(vqx_lists_answer)};
inline constexpr vqx_command_record_t vqx_cmd_db_path{18, VQX_RIGHT_READ, "database path", nullptr,
                                                      VQX_CMD_CODEC(vqx_db_path_answer)};
inline constexpr vqx_command_record_t vqx_cmd_db_files{
    19, VQX_RIGHT_READ, "database files", nullptr, VQX_CMD_CODEC(vqx_archive_files_answer)};
inline constexpr vqx_command_record_t vqx_cmd_file_read{20, VQX_RIGHT_READ, "read file",
                                                        VQX_CMD_CODEC(vqx_file_read_request),
                                                        VQX_CMD_CODEC(vqx_file_chunk_answer)};
inline constexpr vqx_command_record_t vqx_cmd_set_variable{
    21, VQX_RIGHT_OPERATE, "set variables", VQX_CMD_CODEC(vqx_set_variable_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_log_read{
    22, VQX_RIGHT_READ, "read log", VQX_CMD_CODEC(vqx_log_request), VQX_CMD_CODEC(vqx_log_answer)};
inline constexpr vqx_command_record_t vqx_cmd_messages_clear{
    23, VQX_RIGHT_READ, "clear server messages", nullptr, nullptr};
inline constexpr vqx_command_record_t vqx_cmd_var_alarm_test{
    24, VQX_RIGHT_ADMIN, "variable alarm test", VQX_CMD_CODEC(vqx_alarm_test_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_cache_delete{
    25, VQX_RIGHT_ADMIN, "delete data", VQX_CMD_CODEC(vqx_delete_data_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_odbc_test{
    28, VQX_RIGHT_ADMIN, "ODBC test", VQX_CMD_CODEC(vqx_odbc_test_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_odbc_sources{
    29, VQX_RIGHT_ADMIN, "ODBC sources", nullptr, VQX_CMD_CODEC(vqx_odbc_sources_answer)};
inline constexpr vqx_command_record_t vqx_cmd_alarm_delete{
    30, VQX_RIGHT_OPERATE, "delete alarm", VQX_CMD_CODEC(vqx_alarm_list_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_alarm_postpone{
    31, VQX_RIGHT_OPERATE, "postpone alarm", VQX_CMD_CODEC(vqx_alarm_postpone_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_client_count{
    32, VQX_RIGHT_READ, "client count", nullptr, VQX_CMD_CODEC(vqx_client_count_answer)};
inline constexpr vqx_command_record_t vqx_cmd_db_alarm_test{
    33, VQX_RIGHT_ADMIN, "database alarm test", VQX_CMD_CODEC(vqx_alarm_test_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_alarm_terminate{
    34, VQX_RIGHT_OPERATE, "terminate alarm", VQX_CMD_CODEC(vqx_alarm_list_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_cache_counts{
    36, VQX_RIGHT_READ, "cache record counts", VQX_CMD_CODEC(vqx_cache_tables_request),
    VQX_CMD_CODEC(vqx_cache_counts_answer)};
inline constexpr vqx_command_record_t vqx_cmd_lease_take_long{37, VQX_RIGHT_OPERATE,
                                                              "take edit lease", nullptr, nullptr};
inline constexpr vqx_command_record_t vqx_cmd_lease_release{38, VQX_RIGHT_READ,
                                                            "release edit lease", nullptr, nullptr};
inline constexpr vqx_command_record_t vqx_cmd_general_alarm_test{
    39, VQX_RIGHT_ADMIN, "general alarm test", VQX_CMD_CODEC(vqx_general_alarm_test_request),
    nullptr};
inline constexpr vqx_command_record_t vqx_cmd_diag_archive{40, VQX_RIGHT_READ, "diagnostic archive",
                                                           nullptr, VQX_CMD_CODEC(vqx_file_bytes)};
inline constexpr vqx_command_record_t vqx_cmd_db_copy{41, VQX_RIGHT_ADMIN, "copy database",
                                                      VQX_CMD_CODEC(vqx_db_copy_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_password_check{
    42, 0, "password reuse check", VQX_CMD_CODEC(vqx_login_request),
    VQX_CMD_CODEC(vqx_password_check_answer)};
inline constexpr vqx_command_record_t vqx_cmd_password_set{
    43, 0, "set password", VQX_CMD_CODEC(vqx_login_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_cache_write{
    44, VQX_RIGHT_OPERATE, "write records", VQX_CMD_CODEC(vqx_cache_records_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_calibration_lists{
    45, VQX_RIGHT_READ, "calibration lists", nullptr, VQX_CMD_CODEC(vqx_calibration_answer)};
inline constexpr vqx_command_record_t vqx_cmd_report_alarm_test{
    46, VQX_RIGHT_ADMIN, "report alarm test", VQX_CMD_CODEC(vqx_alarm_test_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_cache_packs{47, VQX_RIGHT_READ, "cache info entities",
                                                          VQX_CMD_CODEC(vqx_pack_request),
                                                          VQX_CMD_CODEC(vqx_pack_answer)};
inline constexpr vqx_command_record_t vqx_cmd_cache_info_packs{
    48, VQX_RIGHT_READ, "cache info packs", VQX_CMD_CODEC(vqx_info_pack_request),
    VQX_CMD_CODEC(vqx_info_pack_answer)};
inline constexpr vqx_command_record_t vqx_cmd_data_dir_test{
    50, VQX_RIGHT_READ, "data directory write test", nullptr, VQX_CMD_CODEC(vqx_dir_test_answer)};
inline constexpr vqx_command_record_t vqx_cmd_sheet_pdf{51, VQX_RIGHT_READ, "report sheet PDF",
                                                        VQX_CMD_CODEC(vqx_definition_text),
                                                        VQX_CMD_CODEC(vqx_file_bytes)};
inline constexpr vqx_command_record_t vqx_cmd_sheet_store{
    52, VQX_RIGHT_OPERATE, "change report sheet", VQX_CMD_CODEC(vqx_definition_text), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_sheet_delete{
    53, VQX_RIGHT_OPERATE, "delete report sheet", VQX_CMD_CODEC(vqx_number_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_cache_images{
    54, VQX_RIGHT_READ, "image list", nullptr, VQX_CMD_CODEC(vqx_image_list_answer)};
inline constexpr vqx_command_record_t vqx_cmd_sheet_get{55, VQX_RIGHT_READ, "report sheet",
                                                        VQX_CMD_CODEC(vqx_number_request),
                                                        VQX_CMD_CODEC(vqx_config_text)};
inline constexpr vqx_command_record_t vqx_cmd_sheet_info_pack{
    56, VQX_RIGHT_READ, "report sheet for info pack", VQX_CMD_CODEC(vqx_info_pack_sheet_request),
    VQX_CMD_CODEC(vqx_config_text)};
inline constexpr vqx_command_record_t vqx_cmd_device_counts{
    57, VQX_RIGHT_READ, "device counts", nullptr, VQX_CMD_CODEC(vqx_device_counts_answer)};
inline constexpr vqx_command_record_t vqx_cmd_note_store{
    58, VQX_RIGHT_OPERATE, "change note", VQX_CMD_CODEC(vqx_definition_text), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_note_delete{
    59, VQX_RIGHT_OPERATE, "delete note", VQX_CMD_CODEC(vqx_number_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_note_def_store{
    60, VQX_RIGHT_OPERATE, "change note definition", VQX_CMD_CODEC(vqx_definition_text), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_note_def_delete{
    61, VQX_RIGHT_OPERATE, "delete note definition", VQX_CMD_CODEC(vqx_note_def_name_request),
    nullptr};
inline constexpr vqx_command_record_t vqx_cmd_cache_note_entities{
    62, VQX_RIGHT_READ, "cache note entities", VQX_CMD_CODEC(vqx_note_entity_request),
    VQX_CMD_CODEC(vqx_note_entity_answer)};
inline constexpr vqx_command_record_t vqx_cmd_log_alarm_test{
    63, VQX_RIGHT_ADMIN, "logger memory alarm test", VQX_CMD_CODEC(vqx_alarm_test_request),
    nullptr};
inline constexpr vqx_command_record_t vqx_cmd_cache_note_entities_by_time{
    64, VQX_RIGHT_READ, "cache notes by time", VQX_CMD_CODEC(vqx_notes_by_time_request),
    VQX_CMD_CODEC(vqx_note_entities_by_time_answer)};
inline constexpr vqx_command_record_t vqx_cmd_cache_notes_by_time{
    65, VQX_RIGHT_READ, "cache note infos by time", VQX_CMD_CODEC(vqx_notes_by_time_request),
    VQX_CMD_CODEC(vqx_note_infos_by_time_answer)};
inline constexpr vqx_command_record_t vqx_cmd_lease_take_short{
    66, VQX_RIGHT_ADMIN, "take short edit lease", nullptr, nullptr};
inline constexpr vqx_command_record_t vqx_cmd_cache_device_sn{
    67, VQX_RIGHT_READ, "cache device names", VQX_CMD_CODEC(vqx_device_sn_request),
    VQX_CMD_CODEC(vqx_device_sn_answer)};
inline constexpr vqx_command_record_t vqx_cmd_watering_group{
    68, VQX_RIGHT_OPERATE, "watering group", VQX_CMD_CODEC(vqx_water_command_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_screen_save{
    69, VQX_RIGHT_OPERATE, "save user screen", VQX_CMD_CODEC(vqx_screen_save_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_screen_delete{
    70, VQX_RIGHT_OPERATE, "delete user screen", VQX_CMD_CODEC(vqx_screen_name_request), nullptr};
inline constexpr vqx_command_record_t vqx_cmd_file_write{
    71, VQX_RIGHT_OPERATE, "write user screen file", VQX_CMD_CODEC(vqx_file_write_request),
    nullptr};
inline constexpr vqx_command_record_t vqx_cmd_file_delete{
    72, VQX_RIGHT_OPERATE, "delete user screen file", VQX_CMD_CODEC(vqx_file_delete_request),
    nullptr};
inline constexpr vqx_command_record_t vqx_cmd_cache_check{
    73, VQX_RIGHT_READ, "cache consistency check", nullptr,
    VQX_CMD_CODEC(vqx_cache_file_info_answer)};

#undef VQX_CMD_CODEC
