// The rows of the calibration certificates dialog's two lists, made from the lists the server
// sends (command 45): the devices that take certificates and the certificates, each filtered
// by the logged user's device rights, with the texts, icons, colours and sort keys of their
// cells, sorted by their first column. Runs on any thread; the look-ups are the caller's.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "client/commands.h"

// The lists' colour table: 0 white, 1 red, 2 light yellow, 3 black, and for the certificates
// 4 light green and 5 light grey (Windows RGB values, red in the lowest byte).
constexpr uint32_t site_cal_colours[] = {0xFFFFFF, 0x0000FF, 0x80FFFF, 0x000000, 0x80FF80, 0xD8D8D8};
enum : int {
    SITE_CAL_WHITE = 0,
    SITE_CAL_RED = 1,
    SITE_CAL_YELLOW = 2,
    SITE_CAL_BLACK = 3,
    SITE_CAL_GREEN = 4,
    SITE_CAL_GREY = 5,
};
// The lists' icons.
enum : int { SITE_CAL_ICON_NONE = -1, SITE_CAL_ICON_INVALID = 0, SITE_CAL_ICON_EXPIRING = 1 };

struct site_cal_cell_t {
    QString text;
    int icon = SITE_CAL_ICON_NONE;
    int fore = -1; // colour indexes; -1 the list's own
    int back = -1;
    std::optional<int64_t> sort_key; // set: the column sorts by it, not by the text
};

struct site_cal_row_t {
    std::vector<site_cal_cell_t> cells;
    size_t record = 0; // index into the list the row came from
};

struct site_cal_lookup_t {
    std::function<bool(uint32_t device)> allowed;          // the user may see the device
    std::function<QString(uint32_t type)> type_name;       // model name of a device type
    std::function<QString(uint32_t device)> device_name;   // "" when not found
    std::function<QString(int64_t time)> format_date;
};

// Sensors: type, serial, reporting device, next calibration.
std::vector<site_cal_row_t> SiteCalSensorRows(const std::vector<vqxc_calibration_in_use_t> &in_use,
                                              const site_cal_lookup_t &lookup);
// Certificates: type, serial, issue date, next calibration, description. A certificate is
// shown unless the first device of its model and serial is one the user may not see.
std::vector<site_cal_row_t> SiteCalCertificateRows(const std::vector<vqxc_calibration_cert_t> &certificates,
                                                   const std::vector<vqxc_calibration_in_use_t> &in_use,
                                                   const site_cal_lookup_t &lookup);
