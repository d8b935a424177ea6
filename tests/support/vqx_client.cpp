/*
 * Speaks both halves of the client protocol over one channel: text lines answered by a status line
 * and counted data, and binary packets with a header and data. Both halves go through send_raw()
 * and read_exact(), and connect() must succeed before either is used. Failures come back as codes,
 * with bad_data for a reply that arrived but doesn't fit the protocol.
 */
#include "vqx_client.h"

#include <cstdio>
#include <cstring>

#include "common/comm/tls.h"
#include "common/pbuf.h"

namespace vqx_test {

namespace {

constexpr int bad_data = 13;
// A client keeps at most this many characters of a status line.
constexpr size_t status_line_max = 128;

} // namespace

vqx_client::vqx_client() {
    comm_device_init(&dev_);
}

vqx_client::~vqx_client() {
    // The channel goes first, since its TLS session was started with the context freed next.
    close();
    if (tls_ != nullptr) tls_context_free(tls_);
}

int vqx_client::connect(const std::string &path) {
    close();
    int rc = comm_device_create(&dev_, path.c_str());
    if (rc != 0) return rc;
    // Set before the open, so that a failed open is still closed and destroyed by the next
    // close(). The request number and the TLS context outlive a reconnect.
    created_ = true;
    return comm_device_open(&dev_, path.c_str(), 0);
}

void vqx_client::close() {
    if (!created_) return;
    comm_device_close(&dev_);
    comm_device_destroy(&dev_);
    created_ = false;
}

int vqx_client::read_exact(void *buf, uint32_t n) {
    if (n == 0) return 0;
    uint32_t got = n;
    return comm_device_read(&dev_, &got, buf, timeout_ms);
}

int vqx_client::send_raw(const void *bytes, size_t size) {
    uint32_t n = static_cast<uint32_t>(size);
    return comm_device_write(&dev_, &n, bytes, timeout_ms);
}

// Reading one byte at a time takes nothing beyond the line feed, as the reply's data follows
// directly. Characters over the limit are dropped, but the line is still read to its end.
int vqx_client::read_line(std::string *line) {
    line->clear();
    for (;;) {
        char c;
        int rc = read_exact(&c, 1);
        if (rc != 0) return rc;
        if (c == '\n') return 0;
        if (c != '\r' && line->size() < status_line_max) line->push_back(c);
    }
}

int vqx_client::text(const std::string &line, text_reply *out) {
    std::string sent = line + "\r\n";
    int rc = send_raw(sent.data(), sent.size());
    if (rc != 0) return rc;
    std::string status;
    if ((rc = read_line(&status)) != 0) return rc;
    unsigned code = 0, count = 0;
    char word[16] = "";
    // "0 12 ok" means status 0, word "ok" and 12 bytes of data to follow; the width 15 leaves room
    // in word for the final NUL.
    if (sscanf(status.c_str(), "%u %u %15s", &code, &count, word) != 3) return bad_data;
    out->status = code;
    out->word = word;
    out->data.assign(count, '\0');
    return read_exact(out->data.data(), count);
}

int vqx_client::identify(std::string *banner, std::string *system, std::string *hardware,
                         bool *tls) {
    text_reply r;
    int rc = text("id", &r);
    if (rc != 0) return rc;
    if (r.status != 0) return bad_data;
    std::string *parts[3] = {banner, system, hardware};
    size_t pos = 0;
    for (std::string *p : parts) {
        size_t end = r.data.find("\r\n", pos);
        if (end == std::string::npos) return bad_data;
        *p = r.data.substr(pos, end - pos);
        pos = end + 2;
    }
    // The three lines must fill the data exactly; anything after the third is refused.
    if (pos != r.data.size()) return bad_data;
    unsigned v[5];
    // The first three numbers may be anything, but the last two must be 1 and 111, as in "VQX
    // server V2.0.3 P1.111".
    if (sscanf(banner->c_str(), "VQX server V%u.%u.%u P%u.%u", &v[0], &v[1], &v[2], &v[3],
               &v[4]) != 5 ||
        v[3] != 1 || v[4] != 111)
        return bad_data;
    *tls = banner->find("TLS") != std::string::npos;
    return 0;
}

int vqx_client::start_tls() {
    text_reply r;
    int rc = text("tls", &r);
    if (rc != 0) return rc;
    // Turns the status back into a full code: 5 becomes 0x30000005.
    if (r.status != 0) return static_cast<int>(r.status + 0x30000000u);
    // A later start_tls(), after a reconnect for example, uses the same context again.
    if (tls_ == nullptr) {
        tls_context_record_t made{};
        if ((rc = tls_context_new(&made)) != 0) return rc;
        tls_ = made.context;
    }
    tls_start_record_t rec{};
    rec.context = tls_;
    rec.client = 1;
    rec.handshake_timeout_ms = timeout_ms;
    return comm_device_control(&dev_, COMM_CTL_TLS_START, sizeof rec, &rec);
}

int vqx_client::read_packet(packet *out) {
    uint8_t raw[VQXS_PACKET_HEADER_SIZE];
    int rc = read_exact(raw, sizeof raw);
    if (rc != 0) return rc;
    // The header is checked before its data_size is used to size the buffer; the data can be
    // checked only once it is all there.
    if (vqxs_packet_check_header(raw, &out->header) != VQXS_PACKET_OK) return bad_data;
    out->data.assign(out->header.data_size, '\0');
    if ((rc = read_exact(out->data.data(), out->header.data_size)) != 0) return rc;
    if (vqxs_packet_check_data(&out->header, out->data.data()) != VQXS_PACKET_OK) return bad_data;
    return 0;
}

int vqx_client::request(uint32_t command, uint32_t parameter, const std::string &data,
                        packet *reply, const std::function<void(const packet &)> &progress) {
    // Numbers start at 1 and wrap from 65535 to 0, being 16 bits wide.
    ++request_id_;
    std::string bytes(VQXS_PACKET_HEADER_SIZE, '\0');
    vqxs_packet_build(reinterpret_cast<uint8_t *>(bytes.data()), request_id_, command, parameter,
                      0, data.data(), static_cast<uint32_t>(data.size()));
    bytes += data;
    int rc = send_raw(bytes.data(), bytes.size());
    if (rc != 0) return rc;
    // Progress packets keep the loop going, and the first packet with another command is the final
    // reply. Each packet overwrites *reply, so a progress callback must copy what it wants to
    // keep.
    for (;;) {
        if ((rc = read_packet(reply)) != 0) return rc;
        if (reply->header.request_id != request_id_) return bad_data;
        if (reply->header.command != VQXS_PACKET_PROGRESS) return 0;
        if (progress) progress(*reply);
    }
}

int vqx_client::login(const std::string &user, const std::string &password, packet *reply) {
    pbuf_t pb;
    pbuf_init(&pb);
    int rc = pbuf_put_string(&pb, user.c_str());
    if (rc == 0) rc = pbuf_put_string(&pb, password.c_str());
    // The bytes are copied out before pbuf_free(), and rc is looked at only after it, so a failed
    // put frees the buffer too.
    std::string data(reinterpret_cast<const char *>(pb.data), pb.length);
    pbuf_free(&pb);
    if (rc != 0) return rc;
    return request(5, 0, data, reply);
}

bool vqx_client::peer_closed(uint32_t timeout) {
    char c;
    uint32_t n = 1;
    int rc = comm_device_read(&dev_, &n, &c, timeout);
    // A byte that arrives gives 0 and a quiet line gives COMM_E_TIMEOUT; both mean the peer hasn't
    // closed.
    return rc != 0 && rc != COMM_E_TIMEOUT;
}

} // namespace vqx_test
