// Small helpers of the tests that check local times and read what a command-line tool prints.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace vqx_test {

// Seconds since 1970 of a local date and time under the current TZ rules (mktime decides
// whether daylight saving applies).
inline int64_t local_time(int year, int month, int day, int hour = 0, int minute = 0) {
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&tm));
}

// The standard output of a shell command line the test made itself (its arguments quoted by
// the test); *status receives pclose's status when given.
inline std::string command_output(const std::string &command, int *status = nullptr) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int rc = pclose(p);
    if (status != nullptr) *status = rc;
    return out;
}

// The text of a PDF file the test wrote, as pdftotext lays it out; empty without the tool.
inline std::string pdf_text(const std::string &pdf) {
    return command_output("pdftotext -layout '" + pdf + "' - 2>/dev/null");
}

} // namespace vqx_test
