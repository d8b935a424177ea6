// Bluetooth LE back end that plays recorded advertisement reports from a text file.
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/comm/ble.h"
#include "common/comm/ble_replay.h"
#include "common/log.h"

namespace {

// Turns a text of recorded reports into a scan back end: the whole text is parsed up front, and a
// start then plays it on a thread of its own. sys_ble_replay_backend fills the reports and hands
// this record out as the back end's state, to be freed by unload. The player thread reads the
// reports without the lock, so they must not change once it runs. The lock and the condition
// variable serve only the stopping flag, which cuts short the wait for the next report.
struct replay_state_t {
    std::vector<sys_ble_replay_entry_t> reports; // offset ms, report
    std::thread player;
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // tolower is undefined for a negative char other than EOF, hence the cast.
    c = char(tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool parse_address(const std::string &text, uint8_t out[6]) {
    if (text.size() != 17) return false;
    for (int i = 0; i < 6; i++) {
        // Each octet takes three characters, so octet 5 sits at 15 and 16 and has no colon after
        // it. The first octet of the text goes to out[0].
        int hi = hex_digit(text[size_t(i) * 3]), lo = hex_digit(text[size_t(i) * 3 + 1]);
        if (hi < 0 || lo < 0 || (i < 5 && text[size_t(i) * 3 + 2] != ':')) return false;
        out[i] = uint8_t(hi << 4 | lo);
    }
    return true;
}

bool parse_line(const std::string &line, uint32_t *offset, sys_ble_report_t *report) {
    std::istringstream in(line);
    // Read as wide signed numbers so that -1 or 4294967296 fails the range check below instead of
    // wrapping into a valid offset.
    long long off = -1, kind = -1, rssi = 0;
    std::string address, hex, extra;
    if (!(in >> off >> address >> kind >> rssi)) return false;
    in >> hex; // may be absent: a report without data
    if (in >> extra) return false;
    uint8_t addr[6];
    if (off < 0 || off > 0xFFFFFFFFLL || kind < 0 || kind > SYS_BLE_KIND_SCAN_RESPONSE ||
        rssi < -128 || rssi > 127 || !parse_address(address, addr) || hex.size() % 2 != 0 ||
        hex.size() / 2 > SYS_BLE_DATA_MAX)
        return false;
    uint8_t data[SYS_BLE_DATA_MAX];
    for (size_t i = 0; i < hex.size() / 2; i++) {
        int hi = hex_digit(hex[2 * i]), lo = hex_digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        data[i] = uint8_t(hi << 4 | lo);
    }
    *offset = uint32_t(off);
    sys_ble_report_make(report, uint32_t(kind), addr, 0, int8_t(rssi), data,
                        uint32_t(hex.size() / 2), uint32_t(off));
    return true;
}

int replay_create(void *) {
    return 0;
}

void replay_stop(void *state) {
    auto *s = static_cast<replay_state_t *>(state);
    {
        std::lock_guard<std::mutex> g(s->lock);
        s->stopping = true;
    }
    s->wake.notify_all();
    // Waits for a report callback in progress, so the callback itself must not stop the back end:
    // the thread would join itself.
    if (s->player.joinable()) s->player.join();
}

void replay_destroy(void *state) {
    replay_stop(state);
}

int replay_start(void *state, int, sys_ble_report_func_t report, void *user) {
    auto *s = static_cast<replay_state_t *>(state);
    // A restart ends the old player first, so no other thread reads stopping when it is reset
    // without the lock.
    replay_stop(state);
    s->stopping = false;
    try {
        s->player = std::thread([s, report, user] {
            auto begin = std::chrono::steady_clock::now();
            for (const auto &[offset, r] : s->reports) {
                std::unique_lock<std::mutex> g(s->lock);
                // The deadline counts from the start of the scan, so slow callbacks add no drift.
                // After offset 100 an offset of 50 is already past and plays at once.
                s->wake.wait_until(g, begin + std::chrono::milliseconds(offset),
                                   [s] { return s->stopping; });
                if (s->stopping) return;
                // Released before the callback, so that a stop can set its flag while the callback
                // runs.
                g.unlock();
                report(&r, user);
            }
        });
    } catch (...) {
        return SYS_E_RESOURCES;
    }
    return 0;
}

void replay_unload(void *state) {
    auto *s = static_cast<replay_state_t *>(state);
    // The player uses the record, and destroying a std::thread that is still joinable ends the
    // process.
    replay_stop(s);
    delete s;
}

} // namespace

int sys_ble_replay_read(std::istream &in, std::vector<sys_ble_replay_entry_t> *out,
                        unsigned *bad_line) {
    std::string line;
    unsigned number = 0;
    while (std::getline(in, line)) {
        // Comment and blank lines count too, so the number matches what an editor shows.
        number++;
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        sys_ble_replay_entry_t entry;
        if (!parse_line(line, &entry.first, &entry.second)) {
            *bad_line = number;
            return SYS_ERROR_INVALID_DATA;
        }
        out->push_back(entry);
    }
    return 0;
}

int sys_ble_replay_backend(sys_ble_backend_t *out, const char *path) {
    // Members not set below stay null, and a failure leaves the whole record zero.
    memset(out, 0, sizeof *out);
    std::ifstream in(path ? path : "");
    if (!in) {
        sys_log_print(NULL, SYS_LOG_ERROR, "ble", "cannot read the recorded reports \"%s\"",
                      path ? path : "");
        return SYS_ERROR_FILE_NOT_FOUND;
    }
    auto *s = new (std::nothrow) replay_state_t;
    if (!s) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    unsigned number = 0;
    if (sys_ble_replay_read(in, &s->reports, &number) != 0) {
        sys_log_print(NULL, SYS_LOG_ERROR, "ble", "recorded reports \"%s\": bad line %u", path,
                      number);
        delete s;
        return SYS_ERROR_INVALID_DATA;
    }
    out->name = "replay";
    out->state = s;
    out->create = replay_create;
    out->destroy = replay_destroy;
    out->start = replay_start;
    out->stop = replay_stop;
    out->unload = replay_unload;
    return 0;
}
