// The remote-log receiver's line (vqxs_rlog_format_line) for what a sender put in a datagram,
// and its "allow" reader on the same bytes taken as a text.
//
// Input: the datagram's bytes.
//
// Checked: the line is the time stamp, the text and one line feed, and nothing else in it is a
// control byte (tab excepted) or a byte outside valid UTF-8 without C1 controls and without the
// line and paragraph separators; its length is bounded by four bytes per datagram byte; reading
// the escapes back gives the datagram up to its first NUL, at most 1500 bytes, without the line
// ends at its end. The "allow" reader answers a count no larger than its entries, and an
// unrestricted list takes every sender.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/remote_log.h"
#include "fuzz.h"

namespace {

// The bytes of a valid UTF-8 sequence at p (n left) that is neither a C1 control nor a line or
// paragraph separator, or 0.
size_t fuzz_rlog_utf8(const uint8_t *p, size_t n) {
    uint8_t b = p[0];
    size_t len = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (len == 0 || n < len) return 0;
    uint32_t cp = b & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    static const uint32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp <= 0x9F) return 0;
    if (cp == 0x2028 || cp == 0x2029) return 0; // line and paragraph separators
    return len;
}

int fuzz_rlog_hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    struct tm t {};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 17;
    std::string line;
    vqxs_rlog_format_line(&t, 999, data, size, &line);
    const std::string stamp = "2026.12.17 00:00:00.999 ";
    FUZZ_CHECK(line.compare(0, stamp.size(), stamp) == 0);
    FUZZ_CHECK(!line.empty() && line.back() == '\n');
    const std::string body = line.substr(stamp.size(), line.size() - stamp.size() - 1);

    size_t want = size < VQXS_RLOG_DATAGRAM_MAX ? size : VQXS_RLOG_DATAGRAM_MAX;
    const void *nul = want ? std::memchr(data, 0, want) : nullptr;
    if (nul != nullptr) want = size_t(static_cast<const uint8_t *>(nul) - data);
    while (want > 0 && (data[want - 1] == '\n' || data[want - 1] == '\r'))
        --want;
    FUZZ_CHECK(body.size() <= want * 4);

    // Nothing but printable text, tabs and UTF-8; the escapes read back give the datagram.
    std::string back;
    const auto *b = reinterpret_cast<const uint8_t *>(body.data());
    for (size_t i = 0; i < body.size();) {
        uint8_t c = b[i];
        if (c == '\\') {
            FUZZ_CHECK(i + 1 < body.size());
            if (body[i + 1] == '\\') {
                back.push_back('\\');
                i += 2;
                continue;
            }
            FUZZ_CHECK(i + 3 < body.size() && body[i + 1] == 'x');
            int hi = fuzz_rlog_hex(body[i + 2]), lo = fuzz_rlog_hex(body[i + 3]);
            FUZZ_CHECK(hi >= 0 && lo >= 0);
            back.push_back(static_cast<char>(hi * 16 + lo));
            i += 4;
        } else if (c == '\t' || (c >= 0x20 && c < 0x7F)) {
            back.push_back(static_cast<char>(c));
            ++i;
        } else {
            size_t len = fuzz_rlog_utf8(b + i, body.size() - i);
            FUZZ_CHECK(len != 0);
            back.append(body, i, len);
            i += len;
        }
    }
    FUZZ_CHECK(back == std::string(reinterpret_cast<const char *>(data), want));

    // The same bytes as an "allow" text.
    std::string text(reinterpret_cast<const char *>(data), size);
    vqxs_rlog_allow_t allow;
    int skipped = vqxs_rlog_allow_parse(text.c_str(), &allow);
    FUZZ_CHECK(skipped >= 0 && size_t(skipped) <= text.size());
    sock_addr_t sender{};
    sender.addr.ss_family = AF_INET;
    sender.length = 16;
    bool taken = vqxs_rlog_allow_match(&allow, &sender);
    if (!allow.restricted) FUZZ_CHECK(taken && allow.nets.empty());
    if (allow.restricted && allow.nets.empty()) FUZZ_CHECK(!taken);
    return 0;
}
