// The client's own version: the record the title, the about box and the sites' version check
// read.
#pragma once

#include <QString>

#include <cstdint>

// The client's own version record: {major, minor, build, beta} and the product year of the
// window title.
struct app_version_t {
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    uint32_t beta;
    uint32_t year;
};
extern const app_version_t g_app_version;

// "%u.%u", then ".%u" with a build that is not 0, then " beta %u" with a beta that is not 0.
// Without a record, the client's own.
QString FormatVersion(const app_version_t *version = nullptr);
