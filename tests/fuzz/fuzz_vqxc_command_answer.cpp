// The client's command senders reading a server's answer: every sender of client/commands.h
// whose answer carries data, run against an engine in this process that answers with the
// input's bytes, so each answer reader meets any bytes exactly as it would from a server.
//
// Input: one byte choosing the command (modulo the table below), then the answer.
//
// Checked: every answer is either taken or refused with one of the senders' codes; a refused
// answer leaves the caller's results as they were; what was taken is consistent (cache results
// hold count records of the record size, archive entries have a size and a terminated name, a
// list text is never empty, a chunked download stops when the host cancels).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client/commands.h"
#include "client/last_error.h"
#include "client/server_channel.h"
#include "common/cfg.h"
#include "common/log_reader.h"
#include "db/vqxdb.h"
#include "fuzz.h"

namespace {

// The answer every call of the engine gets.
const uint8_t *fuzz_cmd_answer = nullptr;
uint32_t fuzz_cmd_answer_size = 0;
uint32_t fuzz_cmd_calls = 0;

int fuzz_cmd_engine_call(vqxs_handle_t, const vqxs_host_sink_t *, vqxs_call_t *c) {
    ++fuzz_cmd_calls;
    if (c->reply != nullptr && fuzz_cmd_answer_size > 0)
        return pbuf_assign(c->reply, fuzz_cmd_answer, fuzz_cmd_answer_size);
    return 0;
}

// Cancels a chunked transfer at its third progress report.
int fuzz_cmd_host(void *user, int kind, int, uint32_t, const void *) {
    if (kind != VQXC_HOST_PROGRESS) return VQXC_ANSWER_YES;
    int *reports = static_cast<int *>(user);
    return ++*reports >= 3 ? VQXC_ANSWER_NO : VQXC_ANSWER_YES;
}

bool fuzz_cmd_code(int rc) {
    return rc == 0 || rc == VQXC_E_INVALID_DATA || rc == VQXC_E_SYSTEM ||
           rc == VQXC_E_COPY_MEMORY || rc == VQXC_E_CANCELLED;
}

void fuzz_cmd_check_cache(int rc, const vqxc_cache_result_t &r, uint32_t record_size) {
    if (rc != 0) {
        FUZZ_CHECK(r.count == 0 && r.records.empty() && r.values.empty());
        return;
    }
    FUZZ_CHECK(r.record_size == record_size);
    FUZZ_CHECK(r.records.size() == size_t{r.count} * record_size);
}

struct fuzz_cmd_cfg {
    cfg_node_t tree;
    fuzz_cmd_cfg() { cfg_init(&tree); }
    ~fuzz_cmd_cfg() { cfg_destroy(&tree); }
};

int fuzz_cmd_run(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint8_t which) {
    switch (which) {
    case 0: {
        fuzz_cmd_cfg c;
        return vqxc_cmd_get_config(ch, host, &c.tree, true);
    }
    case 1: {
        std::vector<vqxc_session_entry_t> out(1);
        int rc = vqxc_cmd_get_sessions(ch, host, &out);
        if (rc != 0) FUZZ_CHECK(out.size() == 1);
        return rc;
    }
    case 2: {
        char *text = nullptr;
        int rc = vqxc_cmd_get_list(ch, host, 1, 2, "x", &text);
        if (text != nullptr) {
            FUZZ_CHECK(rc == 0 && std::strlen(text) > 0);
            std::free(text);
        }
        return rc;
    }
    case 3: {
        std::vector<vqxc_archive_file_t> out;
        int rc = vqxc_cmd_list_archive_files(ch, host, &out);
        if (rc != 0) FUZZ_CHECK(out.empty());
        for (const vqxc_archive_file_t &f : out) {
            FUZZ_CHECK(f.size != 0);
            FUZZ_CHECK(strnlen(f.name, sizeof f.name) <= VQXC_FILE_NAME_MAX);
        }
        return rc;
    }
    case 4: {
        log_list_t list;
        log_list_init(&list);
        int rc = vqxc_cmd_get_messages(ch, host, 0, 0, true, &list);
        log_list_free(&list);
        return rc;
    }
    case 5: {
        std::vector<std::pair<std::string, std::string>> out;
        int rc = vqxc_cmd_get_odbc_info(ch, host, &out);
        if (rc != 0) FUZZ_CHECK(out.empty());
        return rc;
    }
    case 6: {
        uint16_t count = 0;
        return vqxc_cmd_get_session_count(ch, host, &count);
    }
    case 7: {
        bool reused = false;
        return vqxc_cmd_change_password(ch, host, "jan", "haslo", &reused);
    }
    case 8: {
        uint8_t result[VQXC_TEST_FOLDER_SIZE];
        return vqxc_cmd_test_folder(ch, host, result);
    }
    case 9: {
        std::vector<std::string> out;
        int rc = vqxc_cmd_list_images(ch, host, &out);
        if (rc != 0) FUZZ_CHECK(out.empty());
        return rc;
    }
    case 10: {
        fuzz_cmd_cfg c;
        return vqxc_cmd_get_sheet_report(ch, host, 1, &c.tree);
    }
    case 11: {
        fuzz_cmd_cfg c;
        return vqxc_cmd_download_file(ch, host, 1, "t", &c.tree);
    }
    case 12: {
        int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (fd < 0) return 0;
        uint32_t before = fuzz_cmd_calls;
        int rc = vqxc_cmd_read_file(ch, host, "plik.bin", 0, fd);
        ::close(fd);
        // The host cancels at the third chunk's report.
        FUZZ_CHECK(fuzz_cmd_calls - before <= 3);
        return rc;
    }
    case 13: {
        vqxc_cache_result_t r;
        int rc = vqxc_cmd_get_cache_info_entity(ch, host, "t", 1, "k", &r);
        fuzz_cmd_check_cache(rc, r, VQXC_ENTITY_RECORD_SIZE);
        return rc;
    }
    case 14: {
        vqxc_cache_result_t r;
        bool more = false;
        int rc = vqxc_cmd_get_cache_info_pack(ch, host, "t", 1, 0, 10, nullptr, 0, &more, &r);
        fuzz_cmd_check_cache(rc, r, VQXC_INFO_PACK_RECORD_SIZE);
        if (rc != 0) FUZZ_CHECK(!more);
        return rc;
    }
    case 15: {
        vqxc_cache_result_t r;
        bool complete = false;
        int rc = vqxc_cmd_get_cache_note(ch, host, "t", 1, "k", &complete, &r);
        fuzz_cmd_check_cache(rc, r, VQXC_NOTE_RECORD_SIZE);
        if (rc != 0) FUZZ_CHECK(!complete);
        return rc;
    }
    case 16: {
        vqxc_cache_result_t r;
        int rc = vqxc_cmd_get_cache_note_by_time(ch, host, "t", 0, 10, &r);
        fuzz_cmd_check_cache(rc, r, VQXC_NOTE_RECORD_SIZE);
        return rc;
    }
    case 17: {
        vqxc_cache_result_t r;
        int rc = vqxc_cmd_get_cache_note_info_by_time(ch, host, "t", 0, 10, &r);
        fuzz_cmd_check_cache(rc, r, VQXC_NOTE_INFO_RECORD_SIZE);
        return rc;
    }
    case 18: {
        vqxc_cache_result_t r;
        int rc = vqxc_cmd_get_device_sn_list(ch, host, "t", &r);
        fuzz_cmd_check_cache(rc, r, VQXC_DEVICE_SN_RECORD_SIZE);
        return rc;
    }
    case 19: {
        uint8_t info[VQXC_TABLE_INFO_SIZE];
        int rc = vqxc_cmd_get_cache_table_info(ch, host, info);
        if (rc != 0) {
            for (uint8_t b : info)
                FUZZ_CHECK(b == 0);
        }
        return rc;
    }
    case 20: {
        std::vector<vqxc_calibration_cert_t> certs(1);
        std::vector<vqxc_calibration_in_use_t> used(2);
        int rc = vqxc_cmd_calibration(ch, host, &certs, &used);
        if (rc != 0) FUZZ_CHECK(certs.size() == 1 && used.size() == 2);
        for (const vqxc_calibration_cert_t &c : certs) {
            FUZZ_CHECK(c.type.size() < VQX_CALIBRATION_TYPE_FIELD);
            FUZZ_CHECK(c.serial.size() < VQX_CALIBRATION_SERIAL_FIELD);
            FUZZ_CHECK(c.description.size() < VQX_CALIBRATION_DESCRIPTION_FIELD);
        }
        return rc;
    }
    case 21: {
        vqxc_cache_result_t r;
        int rc = vqxc_cmd_get_cache_data(ch, host, 1, "t", 0, 10, 36, &r);
        fuzz_cmd_check_cache(rc, r, 36);
        return rc;
    }
    case 22: {
        std::vector<vqx_cache_table_request_t> tables(3);
        std::vector<uint32_t> counts;
        int rc = vqxc_cmd_get_cache_size(ch, host, tables, &counts);
        FUZZ_CHECK(rc != 0 ? counts.empty() : counts.size() == tables.size());
        return rc;
    }
    case 24: {
        // A table range of a type read in pieces, with a piece small enough that the counts
        // of the answer decide how it is split.
        ch->cache_piece_max = 4096;
        vqxc_cache_result_t r;
        int rc = vqxc_cmd_get_cache_data(ch, host, VQXDB_TYPE_TEXT, "t", 0, 0, 259, &r);
        fuzz_cmd_check_cache(rc, r, 259);
        return rc;
    }
    default: {
        // The archive's bytes go to a file as they are.
        FILE *f = std::tmpfile();
        if (f == nullptr) return 0;
        int rc = vqxc_cmd_get_diagnostic_files(ch, host, fileno(f));
        if (rc == 0) {
            FUZZ_CHECK(lseek(fileno(f), 0, SEEK_END) == off_t{fuzz_cmd_answer_size});
            std::string back(fuzz_cmd_answer_size, '\0');
            FUZZ_CHECK(pread(fileno(f), back.data(), back.size(), 0) ==
                       static_cast<ssize_t>(back.size()));
            FUZZ_CHECK(back.empty() || std::memcmp(back.data(), fuzz_cmd_answer, back.size()) == 0);
        }
        std::fclose(f);
        return rc;
    }
    }
}

constexpr uint8_t fuzz_cmd_count = 25;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > 1000000) return 0;
    fuzz_cmd_answer = data + 1;
    fuzz_cmd_answer_size = static_cast<uint32_t>(size - 1);
    vqxc_server_t ch;
    vqxc_server_init(&ch, nullptr);
    if (vqxc_server_prepare(&ch) != 0) return 0;
    ch.in_process = 1;
    ch.open.store(1);
    ch.engine.call = fuzz_cmd_engine_call;
    ch.engine_handle = reinterpret_cast<vqxs_handle_t>(&ch);
    ch.rights = 0xff;
    int reports = 0;
    vqxs_host_sink_t host{fuzz_cmd_host, &reports};
    int rc = fuzz_cmd_run(&ch, &host, static_cast<uint8_t>(data[0] % fuzz_cmd_count));
    FUZZ_CHECK(fuzz_cmd_code(rc));
    ch.engine.call = nullptr;
    vqxc_server_destroy(&ch, nullptr);
    return 0;
}
