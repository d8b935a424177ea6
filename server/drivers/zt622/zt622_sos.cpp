// The ZT622's crash record and its report.
#include "zt622/zt622_sos.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "common/byteorder.h"
#include "common/sys/time.h"
#include "ztdp/ztdp_packet.h"

namespace {

// Checks a 256-byte crash record and turns it into a file name and a readable report. The
// functions read big-endian words at fixed byte offsets and do not check the length. The name and
// the report do not test the record themselves, so zt622_sos_valid is to be asked first.
uint32_t word(const uint8_t *r, uint32_t at) {
    return vqx::get_be32(r + at);
}

// False both for the mark 0xFFFFFFFF and for a time sys_gmtime refuses, so callers need a single
// fallback.
bool crash_time(const uint8_t *r, struct tm *out) {
    const uint32_t t = word(r, 28);
    return t != 0xFFFFFFFFu && sys_gmtime(out, &t) == 0;
}

void add(std::string &out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// One call appends at most 159 characters and cuts the rest; the longest text here, the report's
// head, needs at most 110.
void add(std::string &out, const char *fmt, ...) {
    char line[160];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    out += line;
}

} // namespace

bool zt622_sos_valid(const uint8_t *r) {
    if (word(r, 4) != ZT622_SOS_MARKER) return false;
    // The sum wraps modulo 2^32 and leaves out the marker.
    uint32_t sum = 0;
    for (uint32_t at = 8; at < ZT622_SOS_SIZE; at += 4) sum += word(r, at);
    return sum == word(r, 0);
}

std::string zt622_sos_file_name(const uint8_t *r) {
    struct tm tm {};
    // Stays "0" when the record has no usable time, so the name keeps its form.
    char when[32] = "0";
    if (crash_time(r, &tm))
        std::snprintf(when, sizeof when, "%04u%02u%02u%02u%02u%02u", unsigned(tm.tm_year + 1900),
                      unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday), unsigned(tm.tm_hour),
                      unsigned(tm.tm_min), unsigned(tm.tm_sec));
    char name[96];
    std::snprintf(name, sizeof name, "%s-%u-SOS-%s.log", "ZT-622", unsigned(word(r, 12)), when);
    return name;
}

std::string zt622_sos_report(const uint8_t *r) {
    std::string out;
    ztdp_version_t version{};
    ztdp_version_parse(&version, r + 16);
    char firmware[64];
    ztdp_format_version(firmware, sizeof firmware, &version);
    add(out, "SOS report\ndevice %s #%u\nfirmware %s\n", "ZT-622", unsigned(word(r, 12)), firmware);
    struct tm tm {};
    if (crash_time(r, &tm))
        add(out, "time %04u-%02u-%02u %02u:%02u:%02u UTC\n", unsigned(tm.tm_year + 1900),
            unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday), unsigned(tm.tm_hour),
            unsigned(tm.tm_min), unsigned(tm.tm_sec));
    else
        out += "time ?\n";
    const uint32_t up = word(r, 24);
    const uint32_t exc = word(r, 100);
    // FS is split around the vector number: 0x44102700 gives FMT 4, VN 4, FS 4 (high bits 01, low
    // bits 00) and SR 2700.
    const uint32_t fs = ((exc >> 16) & 3) | (((exc >> 26) & 3) << 2);
    const uint32_t sp = word(r, 32), pc = word(r, 104);
    // An uptime of 93784 prints as 1 d 02 h 03 m 04 s.
    add(out, "uptime %u d %02u h %02u m %02u s\nCPU exception FMT %u VN %u FS %u\nPC %08X SP %08X SR %04X\n",
        unsigned(up / 86400), unsigned(up / 3600 % 24), unsigned(up / 60 % 60), unsigned(up % 60),
        unsigned(exc >> 28), unsigned((exc >> 18) & 0xff), unsigned(fs), unsigned(pc), unsigned(sp),
        unsigned(exc & 0xffff));
    for (uint32_t i = 0; i < 8; ++i) add(out, "D%u %08X\n", unsigned(i), unsigned(word(r, 36 + 4 * i)));
    for (uint32_t i = 0; i < 8; ++i) add(out, "A%u %08X\n", unsigned(i), unsigned(word(r, 68 + 4 * i)));
    // The 37 words from byte 108 fill the record to its end at 256.
    for (uint32_t i = 0; i < 37; ++i) {
        const uint32_t address = sp + 4 * i;
        // Stops at a multiple of 0x8000: from SP 20007FF8 two words are printed.
        if ((address & 0x7fff) == 0) break;
        add(out, "%08X: %08X\n", unsigned(address), unsigned(word(r, 108 + 4 * i)));
    }
    return out;
}
