/*
 * Packs a certificate answer into the fixed 121-byte record and checks such an answer before it is
 * written. The encoder clips long texts but does not test date or months, so an answer should pass
 * SiteCalCheckAnswer first. The functions keep no state between calls.
 */
#include "sitedlg/calibration_cert.h"

#include <cstring>

#include "sitedlg/sitedlg_string_ids.h"

namespace {

// Copies text into a field of size bytes, at most size - 1 of them, not cutting a UTF-8
// character.
void sitecal_put_text(uint8_t *field, size_t size, const std::string &text)
{
    size_t n = text.size() < size ? text.size() : size - 1;
    // text[n] is the first byte left out. If it is a continuation byte, the cut falls inside a
    // character: with size 32 and a two-byte character at bytes 30 and 31, n goes from 31 to 30.
    while (n > 0 && n < text.size() && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80)
        --n;
    // Writes no NUL itself; the padding comes from the record being zeroed before it is filled.
    std::memcpy(field, text.data(), n);
}

void sitecal_put_i32(uint8_t *at, int32_t value)
{
    const auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(u >> (8 * i));
}

size_t sitecal_characters(const std::string &text)
{
    size_t n = 0;
    for (const char c : text)
        if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace

std::array<uint8_t, SITE_CAL_RECORD_SIZE> SiteCalEncodeRecord(const site_cal_answer_t &cert)
{
    std::array<uint8_t, SITE_CAL_RECORD_SIZE> record{};
    sitecal_put_i32(record.data(), static_cast<int32_t>(cert.date));
    sitecal_put_text(record.data() + 4, 32, cert.type);
    sitecal_put_text(record.data() + 36, 16, cert.serial);
    sitecal_put_text(record.data() + 52, 64, cert.description);
    record[116] = static_cast<uint8_t>(cert.months);
    sitecal_put_i32(record.data() + 117, cert.highlighted ? 1 : 0);
    return record;
}

std::string SiteCalModelText(std::string_view key)
{
    if (key.size() >= 3 && key.substr(0, 2) == "ZT" && key[2] >= '0' && key[2] <= '9')
        return "ZT-" + std::string(key.substr(2));
    return std::string(key);
}

unsigned SiteCalCheckAnswer(const site_cal_answer_t &cert, int64_t now,
                            const std::vector<site_cal_existing_t> &existing)
{
    if (cert.type.empty()) return vqxw::IDS_SITECAL_NO_TYPE;
    if (cert.serial.empty() || sitecal_characters(cert.serial) > SITE_CAL_SERIAL_MAX)
        return vqxw::IDS_SITECAL_BAD_SERIAL;
    // The INT32_MAX bound keeps the narrowing cast in SiteCalEncodeRecord lossless.
    if (cert.date < 0 || cert.date > now + 1 || cert.date > INT32_MAX) return vqxw::IDS_SITECAL_BAD_DATE;
    if (cert.months <= 0 || cert.months > SITE_CAL_MAX_MONTHS) return vqxw::IDS_SITECAL_BAD_MONTHS;
    for (const site_cal_existing_t &e : existing) {
        // Compares whole UTC days: seconds 86399 and 86400 fall on days 0 and 1, so they do not
        // clash.
        if (e.type == cert.type && e.serial == cert.serial && e.date / 86400 == cert.date / 86400)
            return vqxw::IDS_SITECAL_EXISTS;
    }
    return 0;
}
