/*
 * Serves a channel's reads from bytes queued in memory and notes each read and write as it comes.
 * The callbacks and the test's own functions share one input queue and one list of calls, both
 * guarded by g_mutex, so a channel's thread and the test's may use them at once. Reads take bytes
 * from the front of the queue; written bytes are only noted and never come back as input.
 */
#include "recording_channel.h"

#include <algorithm>
#include <mutex>

namespace vqx_test {

namespace {

std::mutex g_mutex;
std::string g_input;
std::vector<recording_call> g_calls;

int rec_ok(void *, const char *) {
    return 0;
}

// With 3 bytes queued and 5 asked for, the three are handed over, *length becomes 3 and the result
// is SYS_E_CLOSING. The call is noted with least equal to asked, since an exact read accepts no
// fewer.
int rec_read_ex(void *, uint32_t *length, void *buf, uint32_t, comm_param *) {
    std::lock_guard<std::mutex> g(g_mutex);
    uint32_t n = std::min<uint32_t>(*length, static_cast<uint32_t>(g_input.size()));
    // Must be settled here, because *length is overwritten with n below.
    bool whole = n == *length;
    if (buf != nullptr) g_input.copy(static_cast<char *>(buf), n);
    g_calls.push_back({recording_call::read_exact, *length, *length, g_input.substr(0, n)});
    g_input.erase(0, n);
    *length = n;
    return whole ? 0 : SYS_E_CLOSING;
}

int rec_read_some(void *, uint32_t least, uint32_t *length, void *buf, uint32_t) {
    std::lock_guard<std::mutex> g(g_mutex);
    uint32_t n = std::min<uint32_t>(*length, static_cast<uint32_t>(g_input.size()));
    g_input.copy(static_cast<char *>(buf), n);
    g_calls.push_back({recording_call::read_some, *length, least, g_input.substr(0, n)});
    g_input.erase(0, n);
    *length = n;
    // Fewer bytes than asked for is still success when least is met: 10 asked, least 4 and 6
    // queued gives 6 and 0, while 3 queued gives 3 and SYS_E_CLOSING.
    return n >= least ? 0 : SYS_E_CLOSING;
}

int rec_write_ex(void *, uint32_t *length, const void *buf, uint32_t, comm_param *) {
    std::lock_guard<std::mutex> g(g_mutex);
    g_calls.push_back({recording_call::write_one, *length, 0,
                       std::string(static_cast<const char *>(buf), *length)});
    return 0;
}

int rec_write_gather(void *, const comm_piece_t *pieces, uint32_t count, uint32_t *length,
                     uint32_t) {
    std::lock_guard<std::mutex> g(g_mutex);
    recording_call c{recording_call::write_gather, 0, 0, {}};
    for (uint32_t i = 0; i < count; ++i)
        c.bytes.append(static_cast<const char *>(pieces[i].data), pieces[i].length);
    // Pieces of 4 and 10 bytes are noted as one call of 14, so the piece boundaries don't show in
    // the record.
    c.asked = static_cast<uint32_t>(c.bytes.size());
    *length = c.asked;
    g_calls.push_back(std::move(c));
    return 0;
}

std::vector<recording_call> rec_filter(bool reads) {
    std::lock_guard<std::mutex> g(g_mutex);
    std::vector<recording_call> out;
    for (const recording_call &c : g_calls) {
        bool read = c.kind == recording_call::read_exact || c.kind == recording_call::read_some;
        if (read == reads) out.push_back(c);
    }
    return out;
}

} // namespace

const comm_transport_t recording_transport = {
    .prefix = "rec:",
    .open = rec_ok,
    .read_ex = rec_read_ex,
    .write_ex = rec_write_ex,
    .write_gather = rec_write_gather,
    .read_some = rec_read_some,
};

const comm_transport_t recording_transport_plain = {
    .prefix = "recx:",
    .open = rec_ok,
    .read_ex = rec_read_ex,
    .write_ex = rec_write_ex,
};

int recording_register() {
    int rc = comm_device_register_transport(&recording_transport);
    return rc != 0 ? rc : comm_device_register_transport(&recording_transport_plain);
}

void recording_reset() {
    std::lock_guard<std::mutex> g(g_mutex);
    g_input.clear();
    g_calls.clear();
}

void recording_feed(const std::string &bytes) {
    std::lock_guard<std::mutex> g(g_mutex);
    g_input += bytes;
}

std::vector<recording_call> recording_calls() {
    std::lock_guard<std::mutex> g(g_mutex);
    // The copy is made while the lock is still held, so the caller's list doesn't change with
    // later calls.
    return g_calls;
}

std::vector<recording_call> recording_reads() {
    return rec_filter(true);
}

std::vector<recording_call> recording_writes() {
    return rec_filter(false);
}

} // namespace vqx_test
