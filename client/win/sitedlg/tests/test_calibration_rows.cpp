// The rows of the calibration lists: what the user may see, the texts and colours of a
// certificate's state, and the order.
#include <gtest/gtest.h>

#include "sitedlg/calibration_rows.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "ui/strings.h"

namespace {

// Devices 1-3 exist; device 3 is hidden from the user. Type 7 is "ZT-652", type 9 "ZT-640".
site_cal_lookup_t sitecal_lookup()
{
    // Only device 3 is forbidden. A device that does not exist, such as 8, is allowed but has an
    // empty name, which keeps "hidden" and "unknown" apart in the tests.
    site_cal_lookup_t l;
    l.allowed = [](uint32_t device) { return device != 3; };
    l.type_name = [](uint32_t type) {
        return type == 7 ? QStringLiteral("ZT-652") : type == 9 ? QStringLiteral("ZT-640") : QString();
    };
    l.device_name = [](uint32_t device) {
        return device >= 1 && device <= 3 ? QStringLiteral("Rejestrator %1").arg(device) : QString();
    };
    // The plain number behind a "d", so an expected text shows directly which date went into it.
    l.format_date = [](int64_t t) { return QStringLiteral("d%1").arg(t); };
    return l;
}

// The expiry doubles as the sign of a certificate: the tests use 0 and -4 for a sensor that has
// none.
vqxc_calibration_in_use_t sitecal_sensor(uint32_t device, uint32_t type, uint32_t serial, int32_t expiry,
                                         bool expiring)
{
    vqxc_calibration_in_use_t s;
    s.device_id = device;
    s.device_type = type;
    s.serial = serial;
    s.expiry = expiry;
    s.expiring = expiring;
    return s;
}

// Date 100 and expiry 200 are fixed and differ, so a test can tell which of them a cell shows.
// Whether the certificate is valid or expiring comes from the two flags alone, not from these
// dates.
vqxc_calibration_cert_t sitecal_cert(const char *type, const char *serial, bool valid, bool expiring,
                                     uint32_t flags)
{
    vqxc_calibration_cert_t c;
    c.valid = valid;
    c.expiring = expiring;
    c.date = 100;
    c.expiry = 200;
    c.type = type;
    c.serial = serial;
    c.description = "opis";
    c.months = 12;
    c.flags = flags;
    return c;
}

// Builds the expected text as "d600 (loaded string)". Both arguments go in with one call, so a
// percent sign in the loaded string is not taken for a place to fill.
QString sitecal_note(unsigned id, const char *date)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(date), vqxw::load_string(id));
}

} // namespace

TEST(SiteCalibrationRows, SensorsShowTheirDueStateAndHideForbiddenDevices)
{
    // One sensor for each state: in order, without a certificate, on the hidden device, expiring
    // soon, and on an unknown device with a negative expiry.
    const std::vector<vqxc_calibration_in_use_t> in_use = {
        sitecal_sensor(1, 9, 11, 500, false), sitecal_sensor(2, 7, 22, 0, false),
        sitecal_sensor(3, 7, 33, 500, false), sitecal_sensor(1, 7, 44, 600, true),
        sitecal_sensor(8, 7, 55, -4, true),
    };
    const auto rows = SiteCalSensorRows(in_use, sitecal_lookup());
    struct row_case {
        size_t record;
        const char *type;
        int icon;
        const char *serial;
        const char *device;
        QString due;
        int fore, back;
        int64_t key;
    };
    const QString none = vqxw::load_string(vqxw::IDS_SITECAL_NO_CERTIFICATE);
    // The record is the place in the input, not the row number: with record 2 hidden, the third
    // row carries 3. A cell without colours of its own has -1 in both. The sort key is the raw
    // expiry even where the text says there is no certificate, so the last row keeps -4 and also
    // its expiring icon.
    const row_case expected[] = {
        {0, "ZT-640", SITE_CAL_ICON_NONE, "11", "Rejestrator 1", "d500", -1, -1, 500},
        {1, "ZT-652", SITE_CAL_ICON_NONE, "22", "Rejestrator 2", none, SITE_CAL_WHITE, SITE_CAL_RED, 0},
        {3, "ZT-652", SITE_CAL_ICON_EXPIRING, "44", "Rejestrator 1", sitecal_note(vqxw::IDS_SITECAL_EXPIRES_SOON, "d600"),
         SITE_CAL_BLACK, SITE_CAL_YELLOW, 600},
        // Not found: no device name; no certificate wins over expiring.
        {4, "ZT-652", SITE_CAL_ICON_EXPIRING, "55", "", none, SITE_CAL_WHITE, SITE_CAL_RED, -4},
    };
    // Stops the test when the counts differ, because the loop below uses the row's index in the
    // expected table too.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const row_case &e = expected[i];
        const auto &c = rows[i].cells;
        ASSERT_EQ(c.size(), 4u);
        EXPECT_EQ(rows[i].record, e.record);
        EXPECT_EQ(c[0].text, QString::fromUtf8(e.type));
        EXPECT_EQ(c[0].icon, e.icon);
        EXPECT_EQ(c[1].text, QString::fromUtf8(e.serial));
        EXPECT_EQ(c[2].text, QString::fromUtf8(e.device));
        EXPECT_EQ(c[3].text, e.due);
        EXPECT_EQ(c[3].fore, e.fore);
        EXPECT_EQ(c[3].back, e.back);
        EXPECT_EQ(c[3].sort_key, e.key);
    }
}

TEST(SiteCalibrationRows, CertificatesFollowTheirDevicesRights)
{
    const std::vector<vqxc_calibration_in_use_t> in_use = {
        sitecal_sensor(3, 7, 33, 500, false), // hidden device
        sitecal_sensor(1, 7, 33, 500, false), // same model and serial, visible: the first wins
        sitecal_sensor(2, 9, 44, 500, false),
    };
    // A certificate finds its sensor by the model together with the number its serial begins with.
    // "33 A" gives 33 and is hidden like "33", while "x33" gives no number. "33" under ZT-640
    // finds nothing, as both sensors 33 are ZT-652. 99999999999 is above 4294967295, the largest
    // 32-bit serial. A certificate without a sensor is shown.
    const std::vector<vqxc_calibration_cert_t> certs = {
        sitecal_cert("ZT-652", "33", true, false, 0),   // hidden: its first device is forbidden
        sitecal_cert("ZT-640", "44", true, true, 1),    // visible device, expiring, highlighted
        sitecal_cert("ZT-640", "33", false, false, 0),  // no such sensor: shown, invalid
        sitecal_cert("ZT-652", "x33", true, false, 0),  // no number: no sensor, shown
        sitecal_cert("ZT-652", "33 A", true, false, 0), // the number it begins with: hidden
        sitecal_cert("AB-1", "99999999999", true, false, 0), // beyond 32 bits: no sensor
    };
    const auto rows = SiteCalCertificateRows(certs, in_use, sitecal_lookup());
    std::vector<size_t> records;
    for (const auto &r : rows) records.push_back(r.record);
    // Ordered by type, AB-1, ZT-640, ZT-652. The two ZT-640 rows stay in input order, 44 before
    // 33, so the serial does not sort them.
    EXPECT_EQ(records, (std::vector<size_t>{5, 1, 2, 3}));
    ASSERT_EQ(rows.size(), 4u);
    for (const auto &r : rows) ASSERT_EQ(r.cells.size(), 5u);

    const auto &expiring = rows[1].cells;
    EXPECT_EQ(expiring[0].icon, SITE_CAL_ICON_EXPIRING);
    EXPECT_EQ(expiring[2].text, QStringLiteral("d100"));
    EXPECT_EQ(expiring[2].sort_key, 100);
    EXPECT_EQ(expiring[3].text, sitecal_note(vqxw::IDS_SITECAL_EXPIRES_SOON, "d200"));
    EXPECT_EQ(expiring[3].back, SITE_CAL_YELLOW);
    // Each colour stays in its own cell: yellow on the expiry for expiring soon, green on the
    // description for the highlight. The type cell has neither.
    EXPECT_EQ(expiring[4].back, SITE_CAL_GREEN);
    EXPECT_EQ(expiring[0].back, -1);

    const auto &invalid = rows[2].cells;
    EXPECT_EQ(invalid[0].icon, SITE_CAL_ICON_INVALID);
    EXPECT_EQ(invalid[3].text, sitecal_note(vqxw::IDS_SITECAL_INVALID, "d200"));
    // An invalid certificate greys the whole row, unlike the single cells coloured above.
    for (const auto &cell : invalid) {
        EXPECT_EQ(cell.fore, SITE_CAL_BLACK);
        EXPECT_EQ(cell.back, SITE_CAL_GREY);
    }
    // The certificate "x33", valid, not expiring and not highlighted: its expiry is the bare date,
    // with no note behind it.
    const auto &plain = rows[3].cells;
    EXPECT_EQ(plain[0].icon, SITE_CAL_ICON_NONE);
    EXPECT_EQ(plain[3].text, QStringLiteral("d200"));
    EXPECT_EQ(plain[3].back, -1);
    EXPECT_EQ(plain[4].text, QStringLiteral("opis"));
}
