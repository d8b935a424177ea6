/*
 * Turns the records read from the server into display rows for the sensors list and the
 * certificates list. Each builder walks its records, skips those the user may not see, fills the
 * cells through the caller's look-ups and sorts the rows at the end. The record index travels with
 * its row, so the dialog can find the source record after filtering and sorting. The look-ups are
 * called without a test, and an empty std::function throws.
 */
#include "sitedlg/calibration_rows.h"

#include <algorithm>

#include "sitedlg/sitedlg_string_ids.h"
#include "ui/strings.h"

namespace {

void sitecal_sort(std::vector<site_cal_row_t> &rows)
{
    // Stable, so rows with the same model name keep the order in which the server sent them. Every
    // row needs at least one cell.
    std::stable_sort(rows.begin(), rows.end(), [](const site_cal_row_t &a, const site_cal_row_t &b) {
        return QString::localeAwareCompare(a.cells[0].text, b.cells[0].text) < 0;
    });
}

// The number a certificate's serial text begins with (the devices' serials are numbers);
// nullopt without a leading digit or beyond 32 bits.
std::optional<uint32_t> sitecal_serial_number(const std::string &text)
{
    uint64_t value = 0;
    size_t digits = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Tested after each digit, so the 64-bit value cannot wrap however long the text is.
        // "123A" gives 123 and "007" gives 7, while "4294967296" is one too large and gives
        // nullopt.
        if (value > UINT32_MAX) return std::nullopt;
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return static_cast<uint32_t>(value);
}

QString sitecal_with_note(const QString &date, unsigned note)
{
    return vqxw::format_text(QStringLiteral("%s (%s)"), date, vqxw::load_string(note));
}

} // namespace

std::vector<site_cal_row_t> SiteCalSensorRows(const std::vector<vqxc_calibration_in_use_t> &in_use,
                                              const site_cal_lookup_t &lookup)
{
    std::vector<site_cal_row_t> rows;
    for (size_t i = 0; i < in_use.size(); ++i) {
        const vqxc_calibration_in_use_t &s = in_use[i];
        if (!lookup.allowed(s.device_id)) continue;
        site_cal_row_t row;
        row.record = i;
        row.cells.resize(4);
        row.cells[0].text = lookup.type_name(s.device_type);
        if (s.expiring) row.cells[0].icon = SITE_CAL_ICON_EXPIRING;
        row.cells[1].text = QString::number(s.serial);
        row.cells[2].text = lookup.device_name(s.device_id);
        site_cal_cell_t &due = row.cells[3];
        // Set without a certificate too, so such sensors, with 0 or less, sort apart from real
        // dates.
        due.sort_key = s.expiry;
        // Tested before expiring, because without an expiry there is no date to show.
        if (s.expiry <= 0) {
            due.text = vqxw::load_string(vqxw::IDS_SITECAL_NO_CERTIFICATE);
            due.fore = SITE_CAL_WHITE;
            due.back = SITE_CAL_RED;
        } else if (s.expiring) {
            due.text = sitecal_with_note(lookup.format_date(s.expiry), vqxw::IDS_SITECAL_EXPIRES_SOON);
            due.fore = SITE_CAL_BLACK;
            due.back = SITE_CAL_YELLOW;
        } else {
            due.text = lookup.format_date(s.expiry);
        }
        rows.push_back(std::move(row));
    }
    sitecal_sort(rows);
    return rows;
}

std::vector<site_cal_row_t> SiteCalCertificateRows(const std::vector<vqxc_calibration_cert_t> &certificates,
                                                   const std::vector<vqxc_calibration_in_use_t> &in_use,
                                                   const site_cal_lookup_t &lookup)
{
    std::vector<site_cal_row_t> rows;
    for (size_t i = 0; i < certificates.size(); ++i) {
        const vqxc_calibration_cert_t &c = certificates[i];
        const QString type = QString::fromStdString(c.type);
        const std::optional<uint32_t> serial = sitecal_serial_number(c.serial);
        // A certificate names no device, so its device is sought by serial number and model name.
        // The first match decides; with no match, or a serial that does not begin with a digit,
        // the certificate is shown.
        const vqxc_calibration_in_use_t *sensor = nullptr;
        if (serial) {
            for (const vqxc_calibration_in_use_t &s : in_use) {
                if (s.serial == *serial && lookup.type_name(s.device_type) == type) {
                    sensor = &s;
                    break;
                }
            }
        }
        if (sensor != nullptr && !lookup.allowed(sensor->device_id)) continue;
        site_cal_row_t row;
        row.record = i;
        row.cells.resize(5);
        row.cells[0].text = type;
        // Invalid wins over expiring, here as in the texts below.
        row.cells[0].icon = !c.valid ? SITE_CAL_ICON_INVALID : c.expiring ? SITE_CAL_ICON_EXPIRING : SITE_CAL_ICON_NONE;
        row.cells[1].text = QString::fromStdString(c.serial);
        row.cells[2].text = lookup.format_date(c.date);
        row.cells[2].sort_key = c.date;
        site_cal_cell_t &due = row.cells[3];
        due.sort_key = c.expiry;
        if (!c.valid) {
            due.text = sitecal_with_note(lookup.format_date(c.expiry), vqxw::IDS_SITECAL_INVALID);
            for (site_cal_cell_t &cell : row.cells) {
                cell.fore = SITE_CAL_BLACK;
                cell.back = SITE_CAL_GREY;
            }
        } else if (c.expiring) {
            due.text = sitecal_with_note(lookup.format_date(c.expiry), vqxw::IDS_SITECAL_EXPIRES_SOON);
            due.fore = SITE_CAL_BLACK;
            due.back = SITE_CAL_YELLOW;
        } else {
            due.text = lookup.format_date(c.expiry);
        }
        row.cells[4].text = QString::fromStdString(c.description);
        // Has to come after the grey of an invalid certificate: a highlighted invalid one then
        // shows four grey cells and a green description.
        if ((c.flags & 1u) != 0) {
            row.cells[4].fore = SITE_CAL_BLACK;
            row.cells[4].back = SITE_CAL_GREEN;
        }
        rows.push_back(std::move(row));
    }
    sitecal_sort(rows);
    return rows;
}
