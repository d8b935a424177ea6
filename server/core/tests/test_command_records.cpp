// The command records of the dispatcher's table: every row's request and answer codec writes a
// sample record in the wire form the engine and its clients exchange (spelled out byte by byte
// here), reads it back into a fresh record of the codec and writes the same bytes again; and
// the codecs refuse what their readers must refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/sys/error.h"
#include "core/dispatch.h"
#include "records/command_records.h"

namespace {

// The expected bytes, little-endian.
struct wire {
    std::string b;
    wire &u8(uint8_t v) {
        b.push_back(static_cast<char>(v));
        return *this;
    }
    wire &u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    wire &u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    wire &raw(const std::string &s) {
        b += s;
        return *this;
    }
    // A string: its length with the NUL, the bytes and the NUL.
    wire &str(const std::string &s) {
        return u32(static_cast<uint32_t>(s.size() + 1)).raw(s).u8(0);
    }
    wire &blob(const std::string &s) { return u32(static_cast<uint32_t>(s.size())).raw(s); }
    // The call-record framing: the total size, itself included, in front.
    std::string framed() const { return wire().u32(static_cast<uint32_t>(b.size() + 4)).b + b; }
};

std::string bytes_of(const pbuf_t &pb) {
    return std::string(reinterpret_cast<const char *>(pb.data), pb.length);
}

struct pbuf_scope {
    pbuf_t pb;
    pbuf_scope() { pbuf_init(&pb); }
    explicit pbuf_scope(const std::string &s) {
        pbuf_init(&pb);
        pbuf_assign(&pb, s.data(), static_cast<uint32_t>(s.size()));
    }
    ~pbuf_scope() { pbuf_free(&pb); }
};

// A sample of one codec: its record written (typed), the bytes it must give, and what a fresh
// record needs before it is read (the record size a cache answer is read with).
struct sample {
    std::function<int(pbuf_t *)> write;
    std::string expected;
    std::function<void(void *)> prepare = nullptr;
};

template <class C, class Fill> std::function<int(pbuf_t *)> writer(Fill fill) {
    return [fill](pbuf_t *pb) {
        typename C::record r;
        fill(r);
        return vqx_record_encode<C>(pb, &r);
    };
}

template <class C> const vqx_record_codec_t *codec() {
    return &C::codec;
}

// The samples by codec, one for each command's record: a codec that the records of several
// commands share (one layout for all) writes and reads the sample of each. m[c] = {...} adds
// a sample of c.
struct sample_table {
    std::multimap<const vqx_record_codec_t *, sample> by_codec;
    sample &operator[](const vqx_record_codec_t *c) {
        return by_codec.emplace(c, sample{})->second;
    }
};

void *append_block(list_t *l, const std::string &bytes) {
    void *p = malloc(bytes.size());
    memcpy(p, bytes.data(), bytes.size());
    list_append(l, p);
    return p;
}

sample_table samples() {
    sample_table m;
    const std::string rec4("\x01\x02\x03\x04", 4);
    m[codec<vqx_number_request>()] = {
        writer<vqx_number_request>([](auto &r) { r.number = 0x01020304; }),
        wire().u32(0x01020304).b};
    m[codec<vqx_config_text>()] = {writer<vqx_config_text>([](auto &r) { r.text = "/a\nb 1\n"; }),
                                   wire().str("/a\nb 1\n").b};
    m[codec<vqx_definition_text>()] = {
        writer<vqx_definition_text>([](auto &r) { r.text = "/sheet/1\n"; }),
        wire().raw("/sheet/1\n").u8(0).b};
    m[codec<vqx_file_bytes>()] = {writer<vqx_file_bytes>([](auto &r) {
                                      static const uint8_t d[] = {'P', 'K', 0, 9};
                                      r.data = d;
                                      r.length = sizeof d;
                                  }),
                                  wire().raw(std::string("PK\0\x09", 4)).b};
    m[codec<vqx_alarm_test_request>()] = {
        writer<vqx_alarm_test_request>([](auto &r) { strcpy(r.text, "Alarm 1"); }),
        wire().str("Alarm 1").framed()};
    m[codec<vqx_identity_answer>()] = {writer<vqx_identity_answer>([](auto &r) {
                                           r.banner = "vqxs 1.0";
                                           r.system = "Linux";
                                           r.hardware = "x86_64";
                                       }),
                                       wire().str("vqxs 1.0").str("Linux").str("x86_64").b};
    m[codec<vqx_login_request>()] = {writer<vqx_login_request>([](auto &r) {
                                         r.user = "jan";
                                         r.password = "d1g3st";
                                     }),
                                     wire().str("jan").str("d1g3st").b};
    m[codec<vqx_login_answer>()] = {writer<vqx_login_answer>([](auto &r) { r.rights = 11; }),
                                    wire().u8(11).b};
    // Command 68: add, pause, resume, an unknown code carried, the end byte.
    m[codec<vqx_water_command_request>()] = {
        writer<vqx_water_command_request>([](auto &r) {
            vqx_water_command_t add;
            add.code = VQX_WATER_ADD;
            add.entry = {7, 1700000000, 3, 2, 1, 500, 0, 4};
            r.commands = {add, {VQX_WATER_PAUSE, {}}, {VQX_WATER_RESUME, {}}, {9, {}}};
        }),
        wire().u8(1).u32(7).u32(1700000000).u32(3).u8(2).u8(1).u16(500).u8(0).u8(4).u8(5).u8(4)
            .u8(9).u8(0).b};
    m[codec<vqx_site_data_request>()] = {
        writer<vqx_site_data_request>([](auto &r) {
            r.counters[0] = 1;
            r.counters[3] = 4;
            r.devices = {{7, 1}, {9, 0}};
        }),
        wire().u32(1).u32(0).u32(0).u32(4).u16(7).u32(1).u16(9).u32(0).b};
    m[codec<vqx_cache_index_answer>()] = {
        writer<vqx_cache_index_answer>([](auto &r) {
            r.changed = 1;
            r.writes = 12;
            r.checksums = true;
            r.tables = {{2, "ZT620_7", "info", 40, 1000, 2000, 5, 6},
                        {3, "ZT505_1", nullptr, 0, 0xFFFFFFFF, 0xFFFFFFFF, 8, 0}};
        }),
        wire()
            .u8(1)
            .u32(12)
            .u8(1)
            .u32(2)
            .u32(2)
            .str("ZT620_7")
            .str("info")
            .u32(40)
            .u32(1000)
            .u32(2000)
            .u32(5)
            .u32(6)
            .u32(3)
            .str("ZT505_1")
            .str("")
            .u32(0)
            .u32(0xFFFFFFFF)
            .u32(0xFFFFFFFF)
            .u32(8)
            .u32(0)
            .b};
    m[codec<vqx_config_write_request>()] = {writer<vqx_config_write_request>([](auto &r) {
                                                r.mode = 2;
                                                r.text = "/x\n";
                                            }),
                                            wire().u8(2).str("/x\n").b};
    m[codec<vqx_client_list_answer>()] = {
        writer<vqx_client_list_answer>([](auto &r) {
            r.sessions = {{"adam", "192.0.2.1:5000", 77}, {"<admin>", "local", 0}};
        }),
        wire()
            .u32(2)
            .str("adam")
            .str("192.0.2.1:5000")
            .u32(77)
            .str("<admin>")
            .str("local")
            .u32(0)
            .b};
    m[codec<vqx_cache_tables_request>()] = {
        writer<vqx_cache_tables_request>([](auto &r) {
            vqx_cache_table_request_t t{};
            t.type = 3;
            strcpy(t.name, "site/T1");
            t.from = -1;
            t.to = 100;
            t.only_changed = 1;
            t.known_count = 5;
            r.tables = {t};
        }),
        wire().u32(1).u32(3).str("site/T1").u32(0xFFFFFFFF).u32(100).u8(1).u32(5).b};
    m[codec<vqx_cache_lists>()] = {writer<vqx_cache_lists>([rec4](auto &r) {
                                       r.record_size = 4;
                                       append_block(&r.records, rec4);
                                       append_block(&r.values, "DAY1");
                                   }),
                                   wire().u32(1).u32(1).blob(rec4).blob("DAY1").b, [](void *r) {
                                       static_cast<vqx_cache_lists_t *>(r)->record_size = 4;
                                   }};
    m[codec<vqx_cache_counts_answer>()] = {writer<vqx_cache_counts_answer>([](auto &r) {
                                               r.counts = {3, 0, 9};
                                           }),
                                           wire().u32(3).u32(0).u32(9).b};
    m[codec<vqx_lists_request>()] = {writer<vqx_lists_request>([](auto &r) {
                                         r.kind = 5;
                                         r.number = 0x0403;
                                         r.block = "usb";
                                         r.block_size = 4;
                                     }),
                                     wire().u8(5).u32(0x0403).str("usb").b};
    m[codec<vqx_lists_answer>()] = {writer<vqx_lists_answer>([](auto &r) { r.text = "smtp\n"; }),
                                    wire().raw("smtp\n").u8(0).b};
    m[codec<vqx_db_path_answer>()] = {
        writer<vqx_db_path_answer>([](auto &r) { r.text = "/var/lib/vqx/main.fdb"; }),
        wire().raw("/var/lib/vqx/main.fdb").u8(0).b};
    m[codec<vqx_archive_files_answer>()] = {
        writer<vqx_archive_files_answer>([](auto &r) {
            r.files = {{10, "a.fdb"}, {20, "b.FDB"}};
        }),
        wire().u32(10).str("a.fdb").u32(20).str("b.FDB").u32(0).b};
    m[codec<vqx_file_read_request>()] = {writer<vqx_file_read_request>([](auto &r) {
                                             strcpy(r.name, "plan.png");
                                             r.folder = 2;
                                             r.chunk = 3;
                                         }),
                                         wire().str("plan.png").u8(2).u16(3).framed()};
    m[codec<vqx_file_chunk_answer>()] = {writer<vqx_file_chunk_answer>([](auto &r) {
                                             static const uint8_t d[] = {1, 2, 3};
                                             r.total = 2000003;
                                             r.data = d;
                                             r.length = sizeof d;
                                         }),
                                         wire().u32(2000003).raw("\x01\x02\x03").b};
    m[codec<vqx_file_write_request>()] = {writer<vqx_file_write_request>([](auto &r) {
                                              strcpy(r.name, "s.cfg");
                                              r.folder = 2;
                                              r.chunk = 1;
                                              r.data = "xyz";
                                              r.length = 3;
                                          }),
                                          wire().str("s.cfg").u8(2).u16(1).blob("xyz").framed()};
    m[codec<vqx_file_delete_request>()] = {writer<vqx_file_delete_request>([](auto &r) {
                                               strcpy(r.name, "s.cfg");
                                               r.folder = 2;
                                           }),
                                           wire().str("s.cfg").u8(2).framed()};
    m[codec<vqx_set_variable_request>()] = {
        writer<vqx_set_variable_request>([](auto &r) {
            strcpy(r.name, "licznik");
            memcpy(r.value, "\x01\x00\x00\x80\x3f", 5);
            r.flag = true;
        }),
        wire().str("licznik").blob(std::string("\x01\x00\x00\x80\x3f", 5)).u8(1).framed()};
    m[codec<vqx_log_request>()] = {writer<vqx_log_request>([](auto &r) {
                                       r.query.level = 4;
                                       r.query.start = 1700000000;
                                       r.query.since_start = 1;
                                   }),
                                   wire().u32(4).u32(1700000000).u8(1).framed()};
    m[codec<vqx_log_answer>()] = {writer<vqx_log_answer>([](auto &r) { r.lines.level = 3; }),
                                  wire().u32(3).u32(0).framed()};
    m[codec<vqx_delete_data_request>()] = {
        writer<vqx_delete_data_request>([](auto &r) {
            r.tables.first = 10;
            r.tables.second = 20;
            list_append(&r.tables.items, call_data_pair_item_create(3, "site/T1"));
        }),
        wire().u32(10).u32(20).u32(1).u8(3).str("site/T1").framed()};
    m[codec<vqx_odbc_test_request>()] = {
        writer<vqx_odbc_test_request>([](auto &r) {
            strcpy(r.data_source, "dsn");
            strcpy(r.password, "pw");
            strcpy(r.prefix, "vqx_");
        }),
        wire().str("dsn").str("").str("pw").str("").str("").str("vqx_").framed()};
    m[codec<vqx_odbc_sources_answer>()] = {writer<vqx_odbc_sources_answer>([](auto &r) {
                                               auto *p = static_cast<call_data_string_pair_t *>(
                                                   calloc(1, sizeof(call_data_string_pair_t)));
                                               strcpy(p->first, "dsn");
                                               strcpy(p->second, "PostgreSQL");
                                               list_append(&r.sources.pairs, p);
                                           }),
                                           wire().u32(1).str("dsn").str("PostgreSQL").framed()};
    m[codec<vqx_alarm_list_request>()] = {writer<vqx_alarm_list_request>([](auto &r) {
                                              strcpy(r.comment, "ok");
                                              r.numbers = {10, 12};
                                          }),
                                          wire().str("ok").u32(2).u32(10).u32(12).framed()};
    m[codec<vqx_alarm_postpone_request>()] = {writer<vqx_alarm_postpone_request>([](auto &r) {
                                                  r.number = 10;
                                                  r.seconds = 600;
                                                  strcpy(r.comment, "c");
                                              }),
                                              wire().u32(10).u32(600).str("c").framed()};
    m[codec<vqx_client_count_answer>()] = {
        writer<vqx_client_count_answer>([](auto &r) { r.count = 3; }), wire().u16(3).b};
    m[codec<vqx_general_alarm_test_request>()] = {
        writer<vqx_general_alarm_test_request>([](auto &r) {
            strcpy(r.name, "G");
            r.flag = true;
        }),
        wire().str("G").u8(1).framed()};
    m[codec<vqx_db_copy_request>()] = {
        writer<vqx_db_copy_request>([](auto &r) { strcpy(r.text, "copy.fdb"); }),
        wire().str("copy.fdb").framed()};
    m[codec<vqx_password_check_answer>()] = {
        writer<vqx_password_check_answer>([](auto &r) { r.fresh = true; }), wire().u8(1).b};
    m[codec<vqx_cache_records_request>()] = {
        writer<vqx_cache_records_request>([rec4](auto &r) {
            r.record_size = 4;
            r.list.u32 = 18;
            strcpy(r.list.string, "calibration");
            r.list.flag1 = true;
            append_block(&r.list.blocks, rec4);
        }),
        wire().u32(4).u32(18).str("calibration").u8(1).u8(0).u32(1).blob(rec4).framed()};
    m[codec<vqx_calibration_answer>()] = {
        writer<vqx_calibration_answer>([](auto &r) {
            vqx_calibration_in_use_t u;
            u.device_id = 1;
            r.in_use = {u};
        }),
        wire().u32(0).u32(1).u32(1).u32(0).u32(0).u32(0).u32(0).u8(0).framed()};
    m[codec<vqx_pack_request>()] = {writer<vqx_pack_request>([](auto &r) {
                                        strcpy(r.table, "site/P");
                                        r.id = 4;
                                        strcpy(r.key, "k");
                                    }),
                                    wire().str("site/P").u32(4).str("k").b};
    const std::string pack(VQX_PACK_RECORD_SIZE, 'p');
    m[codec<vqx_pack_answer>()] = {
        writer<vqx_pack_answer>([pack](auto &r) { append_block(&r.records, pack); }),
        wire().u32(1).u32(0).blob(pack).b};
    m[codec<vqx_note_entity_request>()] = {writer<vqx_note_entity_request>([](auto &r) {
                                               strcpy(r.table, "site/N");
                                               r.id = 2;
                                               strcpy(r.key, "kk");
                                           }),
                                           wire().str("site/N").u32(2).str("kk").b};
    const std::string note(VQX_NOTE_RECORD_SIZE, 'n');
    m[codec<vqx_note_entity_answer>()] = {writer<vqx_note_entity_answer>([note](auto &r) {
                                              r.complete = true;
                                              append_block(&r.entities.records, note);
                                          }),
                                          wire().u8(1).u32(1).blob(note).b};
    const std::string filter(VQX_INFO_PACK_FILTER_SIZE, 'f');
    m[codec<vqx_info_pack_request>()] = {
        writer<vqx_info_pack_request>([filter](auto &r) {
            strcpy(r.table, "site/I");
            r.id = 1;
            r.from = 5;
            r.to = -1;
            r.filters.resize(1);
            memcpy(r.filters[0].bytes, filter.data(), filter.size());
        }),
        wire().str("site/I").u32(1).u32(5).u32(0xFFFFFFFF).u32(1).blob(filter).b};
    const std::string info(VQX_INFO_PACK_RECORD_SIZE, 'i');
    m[codec<vqx_info_pack_answer>()] = {writer<vqx_info_pack_answer>([info](auto &r) {
                                            r.more = true;
                                            append_block(&r.packs.records, info);
                                            append_block(&r.packs.values, "ABCD");
                                        }),
                                        wire().u8(1).u32(1).u32(1).blob(info).blob("ABCD").b};
    const std::string dir_test(VQX_DIR_TEST_SIZE, 't');
    m[codec<vqx_dir_test_answer>()] = {writer<vqx_dir_test_answer>([dir_test](auto &r) {
                                           memcpy(r.bytes, dir_test.data(), dir_test.size());
                                       }),
                                       wire().raw(dir_test).framed()};
    m[codec<vqx_image_list_answer>()] = {writer<vqx_image_list_answer>([](auto &r) {
                                             list_append(&r.names.strings, strdup("a.jpg"));
                                         }),
                                         wire().u32(1).str("a.jpg").framed()};
    m[codec<vqx_info_pack_sheet_request>()] = {writer<vqx_info_pack_sheet_request>([](auto &r) {
                                                   r.pack = 8;
                                                   r.table = "site/I";
                                               }),
                                               wire().u32(8).str("site/I").b};
    m[codec<vqx_device_counts_answer>()] = {
        writer<vqx_device_counts_answer>([](auto &r) { r.counts[1] = 2; }),
        wire().u32(0).u32(2).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).framed()};
    m[codec<vqx_note_def_name_request>()] = {
        writer<vqx_note_def_name_request>([](auto &r) { r.text = "Wpis"; }), wire().str("Wpis").b};
    m[codec<vqx_screen_name_request>()] = {
        writer<vqx_screen_name_request>([](auto &r) { r.text = "Hala"; }), wire().str("Hala").b};
    m[codec<vqx_notes_by_time_request>()] = {writer<vqx_notes_by_time_request>([](auto &r) {
                                                 strcpy(r.table, "site/N");
                                                 r.from = 1;
                                                 r.to = 2;
                                             }),
                                             wire().str("site/N").u32(1).u32(2).b};
    m[codec<vqx_note_entities_by_time_answer>()] = {
        writer<vqx_note_entities_by_time_answer>(
            [note](auto &r) { append_block(&r.records, note); }),
        wire().u32(1).u32(0).blob(note).b};
    const std::string note_info(VQX_NOTE_INFO_RECORD_SIZE, 'o');
    m[codec<vqx_note_infos_by_time_answer>()] = {
        writer<vqx_note_infos_by_time_answer>([note_info](auto &r) {
            append_block(&r.records, note_info);
            append_block(&r.values, "WXYZ");
        }),
        wire().u32(1).u32(1).blob(note_info).blob("WXYZ").b};
    m[codec<vqx_device_sn_request>()] = {
        writer<vqx_device_sn_request>([](auto &r) { strcpy(r.text, "site/"); }),
        wire().str("site/").b};
    const std::string sn(VQX_DEVICE_SN_RECORD_SIZE, 's');
    m[codec<vqx_device_sn_answer>()] = {
        writer<vqx_device_sn_answer>([sn](auto &r) { append_block(&r.records, sn); }),
        wire().u32(1).blob(sn).b};
    m[codec<vqx_screen_save_request>()] = {
        writer<vqx_screen_save_request>([](auto &r) {
            strcpy(r.site.name, "Hala");
            list_append(&r.site.ids, strdup("jan"));
            cfg_parse_text(&r.tree, "/options\nversion 1\n");
        }),
        wire().str("Hala").u32(1).str("jan").str("/options\nversion 1\n").framed()};
    const std::string file_info(VQX_CACHE_FILE_INFO_SIZE, 'c');
    m[codec<vqx_cache_file_info_answer>()] = {
        writer<vqx_cache_file_info_answer>(
            [file_info](auto &r) { memcpy(r.bytes, file_info.data(), file_info.size()); }),
        wire().raw(file_info).b};
    return m;
}

// A record of an erased codec, made and ended with it.
struct erased_record {
    const vqx_record_codec_t *codec;
    std::vector<max_align_t> storage;
    explicit erased_record(const vqx_record_codec_t *c)
        : codec(c), storage((c->size + sizeof(max_align_t) - 1) / sizeof(max_align_t)) {
        codec->construct(storage.data());
    }
    ~erased_record() { codec->destruct(storage.data()); }
    void *get() { return storage.data(); }
};

TEST(CommandRecords, EveryRowsCodecsWriteTheWireFormAndReadItBack) {
    const auto table = samples();
    std::set<const vqx_record_codec_t *> walked;
    unsigned rows = 0;
    for (uint32_t command = VQXS_CMD_FIRST; command <= VQXS_CMD_LAST; ++command) {
        const vqxs_command_t *row = vqxs_command_get(command);
        if (row == nullptr) continue;
        ++rows;
        SCOPED_TRACE(testing::Message() << "command " << command << " (" << row->name << ")");
        ASSERT_NE(row->record, nullptr);
        EXPECT_EQ(row->record->command, command);
        EXPECT_EQ(row->rights, row->record->rights);
        EXPECT_STREQ(row->name, row->record->name);
        for (const vqx_record_codec_t *c : {row->record->request, row->record->answer}) {
            if (c == nullptr) continue;
            const auto [first, last] = table.by_codec.equal_range(c);
            ASSERT_NE(first, last) << "a codec without a round-trip sample";
            walked.insert(c);
            for (auto it = first; it != last; ++it) {
                const sample &s = it->second;
                pbuf_scope written;
                ASSERT_EQ(s.write(&written.pb), 0);
                EXPECT_EQ(bytes_of(written.pb), s.expected);

                pbuf_scope in(s.expected);
                erased_record r(c);
                if (s.prepare) s.prepare(r.get());
                ASSERT_EQ(vqx_record_decode_erased(&in.pb, c, r.get()), 0);
                EXPECT_EQ(in.pb.cursor, in.pb.length);
                pbuf_scope again;
                ASSERT_EQ(vqx_record_encode_erased(&again.pb, c, r.get()), 0);
                EXPECT_EQ(bytes_of(again.pb), s.expected);
            }
        }
    }
    EXPECT_EQ(rows, 66u);
    std::set<const vqx_record_codec_t *> sampled;
    for (const auto &[c, s] : table.by_codec)
        sampled.insert(c);
    EXPECT_EQ(walked, sampled) << "a sample of a codec no row names";
}

// What the readers refuse, by the codec's rule: a framed record whose total differs, a string
// or block over its field, a count beyond the bytes, a value that is not 4 bytes, a trailing
// part of an entry.
TEST(CommandRecords, CodecsRefuseWhatDoesNotFitTheirFields) {
    const std::string long_name(256, 'n');
    struct row {
        const char *what;
        const vqx_record_codec_t *codec;
        std::string bytes;
        int rc;
    };
    const row rows[] = {
        {"framed total one too large", codec<vqx_db_copy_request>(),
         wire().u32(4 + 4 + 2 + 1).str("a").b, SYS_E_INTERNAL},
        {"name of 256 characters", codec<vqx_db_copy_request>(), wire().str(long_name).framed(),
         SYS_E_INTERNAL},
        {"screen name of 256 characters", codec<vqx_screen_name_request>(), wire().str(long_name).b,
         SYS_ERROR_INVALID_DATA},
        // The records of one layout keep each command's field sizes.
        {"table prefix of 81 characters", codec<vqx_device_sn_request>(),
         wire().str(std::string(81, 'p')).b, SYS_ERROR_INVALID_DATA},
        {"pack key of 65 characters", codec<vqx_pack_request>(),
         wire().str("T").u32(1).str(std::string(65, 'k')).b, SYS_ERROR_INVALID_DATA},
        {"note key of 128 characters", codec<vqx_note_entity_request>(),
         wire().str("T").u32(1).str(std::string(128, 'k')).b, 0},
        {"note key of 129 characters", codec<vqx_note_entity_request>(),
         wire().str("T").u32(1).str(std::string(129, 'k')).b, SYS_ERROR_INVALID_DATA},
        {"screen name of length 0 reads as empty", codec<vqx_screen_name_request>(),
         wire().u32(0).b, 0},
        {"login of length 0", codec<vqx_login_request>(), wire().u32(0).str("pw").b,
         SYS_ERROR_INVALID_DATA},
        {"string without its NUL", codec<vqx_config_text>(), wire().u32(2).raw("ab").b,
         SYS_ERROR_INVALID_DATA},
        {"sessions beyond the bytes", codec<vqx_client_list_answer>(), wire().u32(2).str("a").b,
         SYS_ERROR_INVALID_DATA},
        {"a value of 3 bytes", codec<vqx_pack_answer>(), wire().u32(0).u32(1).blob("abc").u8(0).b,
         SYS_ERROR_INVALID_DATA},
        {"a record longer than its size", codec<vqx_device_sn_answer>(),
         wire().u32(1).blob(std::string(VQX_DEVICE_SN_RECORD_SIZE + 1, 's')).b,
         SYS_ERROR_INVALID_DATA},
        {"watering sub-commands without their end byte", codec<vqx_water_command_request>(),
         wire().u8(5).u8(4).b, SYS_ERROR_INVALID_DATA},
        {"a watering plan entry cut short", codec<vqx_water_command_request>(),
         wire().u8(1).u32(7).u32(1).b, SYS_ERROR_INVALID_DATA},
        {"half a device entry", codec<vqx_site_data_request>(),
         wire().u32(0).u32(0).u32(0).u32(0).u16(1).b, SYS_ERROR_INVALID_DATA},
        {"cache index tables beyond the bytes", codec<vqx_cache_index_answer>(),
         wire().u8(1).u32(1).u8(0).u32(2).u32(2).str("T").str("").b, SYS_ERROR_INVALID_DATA},
        {"counts with a trailing byte", codec<vqx_cache_counts_answer>(), wire().u32(1).u8(0).b,
         SYS_ERROR_INVALID_DATA},
        {"a chunk over 1000000 bytes", codec<vqx_file_write_request>(),
         wire().str("f").u8(2).u16(0).blob(std::string(VQX_FILE_CHUNK_SIZE + 1, 'x')).framed(),
         SYS_E_INTERNAL},
        {"a comment of 500 characters", codec<vqx_alarm_list_request>(),
         wire().str(std::string(500, 'k')).u32(0).framed(), SYS_E_INTERNAL},
        {"the archive list without its end", codec<vqx_archive_files_answer>(),
         wire().u32(5).str("a.fdb").b, SYS_ERROR_INVALID_DATA},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        pbuf_scope in(r.bytes);
        erased_record rec(r.codec);
        EXPECT_EQ(vqx_record_decode_erased(&in.pb, r.codec, rec.get()), r.rc);
    }
}

// The parts of answers that name no codec in their row (the site data's head, its empty lists
// and watering, the head of a 44 request the engine checks first) write their wire form and
// read it back; what follows a part is not read by it.
TEST(CommandRecords, SiteDataPartsWriteTheirWireFormAndReadItBack) {
    struct row {
        const char *what;
        const vqx_record_codec_t *codec;
        std::function<int(pbuf_t *)> write;
        std::string expected;
        std::function<void(void *)> prepare = nullptr;
    };
    auto counted_list = [](void *r) { static_cast<vqx_site_empty_list_t *>(r)->held = 1; };
    auto counted_plan = [](void *r) { static_cast<vqx_site_watering_t *>(r)->plan.held = 1; };
    const row rows[] = {
        {"running site's head", codec<vqx_site_data_head>(),
         writer<vqx_site_data_head>([](auto &r) {
             r.state = VQX_SITE_DATA_RUNNING;
             r.time = 100;
             r.start = 7;
             r.counter = 3;
             r.database = 1;
             r.exclusive = 1;
             r.change_time = -1;
         }),
         wire().u8(255).u32(100).u32(7).u32(3).u8(1).u8(0).u8(1).u32(0xFFFFFFFF).b},
        {"database update's progress alone", codec<vqx_site_data_head>(),
         writer<vqx_site_data_head>([](auto &r) {
             r.state = 42;
             r.time = 100;
         }),
         wire().u8(42).b},
        // One rule on both sides: from 0x80 on the fields follow, except the shutdown state.
        {"the lowest state of full data", codec<vqx_site_data_head>(),
         writer<vqx_site_data_head>([](auto &r) {
             r.state = VQX_SITE_DATA_FULL;
             r.counter = 5;
         }),
         wire().u8(0x80).u32(0).u32(0).u32(5).u8(0).u8(0).u8(0).u32(0).b},
        {"shutdown alone", codec<vqx_site_data_head>(), writer<vqx_site_data_head>([](auto &r) {
             r.state = VQX_SITE_DATA_SHUTDOWN;
             r.time = 100;
         }),
         wire().u8(254).b},
        {"empty list for a client at 0", codec<vqx_site_empty_list>(),
         writer<vqx_site_empty_list>([](auto &) {}), wire().u32(0).b},
        {"empty list for a client at another revision", codec<vqx_site_empty_list>(),
         writer<vqx_site_empty_list>([](auto &r) { r.held = 1; }), wire().u32(0).u32(0).b,
         counted_list},
        {"watering for a client at 0", codec<vqx_site_watering>(),
         writer<vqx_site_watering>([](auto &) {}), wire().u8(0).u8(0).u32(0).b},
        {"watering with its plan's count", codec<vqx_site_watering>(),
         writer<vqx_site_watering>([](auto &r) {
             r.state = 2;
             r.plan.revision = 9;
             r.plan.held = 1;
         }),
         wire().u8(2).u8(0).u32(9).u32(0).b, counted_plan},
        {"running watering with its entry, state block and plan", codec<vqx_site_watering>(),
         writer<vqx_site_watering>([](auto &r) {
             r.state = 1;
             r.current = 1;
             r.entry = {5, 100, 3, 1, 0, 60, 2, 0};
             r.block[0] = 2;
             r.plan.revision = 4;
             r.plan.held = 1;
             r.entries = {{6, 200, 3, 0, 1, 70, 0, 1}};
         }),
         wire().u8(1).u8(1).u32(5).u32(100).u32(3).u8(1).u8(0).u16(60).u8(2).u8(0).u8(2)
             .raw(std::string(35, '\0')).u32(4).u32(1).u32(6).u32(200).u32(3).u8(0).u8(1).u16(70)
             .u8(0).u8(1).b,
         counted_plan},
        {"head of a 44 request", codec<vqx_cache_records_head>(),
         writer<vqx_cache_records_head>([](auto &r) {
             r.total = 60;
             r.record_size = 32;
             r.type = 2;
         }),
         wire().u32(60).u32(32).u32(2).b},
        // The reader of command 14's head leaves the table list after it to the database layer.
        {"cache index head, unchanged", codec<vqx_cache_index_head>(),
         writer<vqx_cache_index_head>([](auto &) {}), wire().u8(0).b},
        {"cache index head before its table list", codec<vqx_cache_index_head>(),
         writer<vqx_cache_index_head>([](auto &r) {
             r.changed = 1;
             r.writes = 77;
         }),
         wire().u8(1).u32(77).b},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        pbuf_scope written;
        ASSERT_EQ(r.write(&written.pb), 0);
        EXPECT_EQ(bytes_of(written.pb), r.expected);

        pbuf_scope in(r.expected + std::string("\x05\x06\x07\x08", 4));
        erased_record rec(r.codec);
        if (r.prepare) r.prepare(rec.get());
        ASSERT_EQ(vqx_record_decode_erased(&in.pb, r.codec, rec.get()), 0);
        EXPECT_EQ(in.pb.cursor, r.expected.size());
        pbuf_scope again;
        ASSERT_EQ(vqx_record_encode_erased(&again.pb, r.codec, rec.get()), 0);
        EXPECT_EQ(bytes_of(again.pb), r.expected);
    }
}

// A sender writes a text cut to its field, except where a cut would name something else: the
// screen name (70) goes whole and its reader refuses it.
TEST(CommandRecords, TextsAreCutToTheirFieldsWhenWritten) {
    vqx_alarm_postpone_request_t postpone;
    memset(postpone.comment, 'k', sizeof postpone.comment);
    pbuf_scope a;
    ASSERT_EQ(vqx_record_encode<vqx_alarm_postpone_request>(&a.pb, &postpone), 0);
    EXPECT_EQ(bytes_of(a.pb), wire().u32(0).u32(0).str(std::string(499, 'k')).framed());

    const std::string name(300, 'n');
    vqx_screen_name_request::record screen;
    screen.text = name.c_str();
    pbuf_scope b;
    ASSERT_EQ(vqx_record_encode<vqx_screen_name_request>(&b.pb, &screen), 0);
    EXPECT_EQ(bytes_of(b.pb), wire().str(name).b);
}

} // namespace
