// The recorded-reports text of the Bluetooth LE replay back end (sys_ble_replay_read): the
// file comes from whoever set the engine up, so every field of every line is checked.
//
// Input: the text.
//
// Checked: a text read in whole gives one report per line that is neither blank nor a
// comment; a refused one names a line of the text and keeps only reports of the lines before
// it; every report has a kind of 0 to 4 and at most 32 data bytes; the reports written as
// lines again read back the same.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/comm/ble_replay.h"
#include "fuzz.h"

namespace {

// The line of a report, as the recording tool writes it.
std::string line_of(const sys_ble_replay_entry_t &e) {
    const sys_ble_report_t &r = e.second;
    const uint8_t *a = sys_ble_report_address(&r);
    char head[96];
    std::snprintf(head, sizeof head, "%u %02X:%02X:%02X:%02X:%02X:%02x %u %d ", e.first, a[0], a[1],
                  a[2], a[3], a[4], a[5], sys_ble_report_kind(&r), int(sys_ble_report_rssi(&r)));
    std::string line = head;
    uint32_t n = 0;
    const uint8_t *data = sys_ble_report_data(&r, &n);
    for (uint32_t i = 0; i < n; i++) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", data[i]);
        line += hex;
    }
    return line;
}

// The lines that hold something once the comment is cut off.
size_t report_lines(const std::string &text, size_t *lines) {
    std::istringstream in(text);
    std::string line;
    size_t n = 0;
    *lines = 0;
    while (std::getline(in, line)) {
        ++*lines;
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t\r") != std::string::npos) n++;
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    std::istringstream in(text);
    std::vector<sys_ble_replay_entry_t> reports;
    unsigned bad = 0;
    int rc = sys_ble_replay_read(in, &reports, &bad);
    FUZZ_CHECK(rc == 0 || rc == SYS_ERROR_INVALID_DATA);

    size_t lines = 0;
    size_t wanted = report_lines(text, &lines);
    if (rc == 0)
        FUZZ_CHECK(reports.size() == wanted);
    else
        FUZZ_CHECK(bad >= 1 && bad <= lines && reports.size() < wanted);

    for (const sys_ble_replay_entry_t &e : reports) {
        const sys_ble_report_t &r = e.second;
        FUZZ_CHECK(sys_ble_report_kind(&r) <= SYS_BLE_KIND_SCAN_RESPONSE);
        FUZZ_CHECK(sys_ble_report_data_length(&r) <= SYS_BLE_DATA_MAX);
        uint32_t usable = 0;
        sys_ble_report_data(&r, &usable);
        FUZZ_CHECK(usable == sys_ble_report_data_length(&r));
    }

    // The reports written out again read back the same.
    std::string again;
    for (const sys_ble_replay_entry_t &e : reports)
        again += line_of(e) + (e.first & 1 ? "\r\n" : " # again\n");
    std::istringstream in2(again);
    std::vector<sys_ble_replay_entry_t> back;
    FUZZ_CHECK(sys_ble_replay_read(in2, &back, &bad) == 0);
    FUZZ_CHECK(back.size() == reports.size());
    for (size_t i = 0; i < back.size(); i++) {
        FUZZ_CHECK(back[i].first == reports[i].first);
        FUZZ_CHECK(std::memcmp(&back[i].second, &reports[i].second, sizeof back[i].second) == 0);
    }
    return 0;
}
