// The calibration certificates of a site: the "calibration" record the client sends with
// command 44 (table 18) to add, change or delete a certificate, the shown text of a device
// model, and the checks of the certificate dialog's answer. Qt-free; no locks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The record of the "calibration" table (packed, little-endian): issue date i32 at 0, type
// text [32] at 4, serial text [16] at 36, description [64] at 52, months u8 at 116,
// highlighted i32 (0 or 1) at 117. Texts are NUL-padded and cut on a UTF-8 character
// boundary so that a closing NUL always fits.
constexpr uint32_t SITE_CAL_TABLE_TYPE = 18;
constexpr const char *SITE_CAL_TABLE_NAME = "calibration";
constexpr uint32_t SITE_CAL_RECORD_SIZE = 121;
constexpr int SITE_CAL_MAX_MONTHS = 60;
constexpr int SITE_CAL_SERIAL_MAX = 16;

struct site_cal_answer_t {
    std::string type;   // UTF-8, trimmed
    std::string serial; // UTF-8, trimmed
    int64_t date = 0;   // issue date, seconds since 1970
    int months = 0;
    std::string description;
    bool highlighted = false;
};

std::array<uint8_t, SITE_CAL_RECORD_SIZE> SiteCalEncodeRecord(const site_cal_answer_t &cert);

// The shown text of a model key: "ZT-" and the key's rest after its first two characters when
// the key has at least 3 characters, begins with "ZT" and has a digit third; else the key.
std::string SiteCalModelText(std::string_view key);

// An existing certificate as the duplicate check sees it.
struct site_cal_existing_t {
    std::string type;
    std::string serial;
    int64_t date = 0;
};

// The check of an answer, in the dialog's order: 0 when it passes, else the id of the text
// that says why (serial length counted in characters). now: the current second. existing:
// the certificates of the site when adding (empty when changing one).
unsigned SiteCalCheckAnswer(const site_cal_answer_t &cert, int64_t now,
                            const std::vector<site_cal_existing_t> &existing);
