// The calibration lists as the server answers them (command 45) into the rows of the
// client's calibration dialog, and each certificate through the dialog's checks and its
// "calibration" record.
//
// Input: the self-sized answer. A list that decodes gives one sensor row per device the user
// may see (here: the even device ids), each pointing at its record; every certificate row has
// its five cells and points at a distinct certificate; a certificate's record holds its
// fields cut to size with a closing NUL.
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "common/call_data.h"
#include "common/pbuf.h"
#include "fuzz.h"
#include "records/calibration_lists.h"
#include "sitedlg/calibration_cert.h"
#include "sitedlg/calibration_rows.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "ui/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 65536) return 0;
    static const bool strings = (vqxw::add_strings("sitedlg", vqxw::sitedlg_strings()), true);
    (void)strings;
    pbuf_t pb;
    pbuf_init(&pb);
    FUZZ_CHECK(pbuf_assign(&pb, data, uint32_t(size)) == 0);
    pbuf_rewind(&pb);
    vqx_calibration_lists_t lists;
    const int rc = call_data_decode(&pb, vqx_calibration_lists_field, &lists);
    pbuf_free(&pb);
    if (rc != 0) return 0;

    site_cal_lookup_t lookup;
    lookup.allowed = [](uint32_t device) { return device % 2 == 0; };
    lookup.type_name = [](uint32_t type) {
        return type >= 1 && type <= 122 ? QStringLiteral("ZT-%1").arg(type) : QString();
    };
    lookup.device_name = [](uint32_t device) { return QString::number(device); };
    lookup.format_date = [](int64_t t) { return QString::number(t); };

    size_t allowed = 0;
    for (const auto &s : lists.in_use) allowed += lookup.allowed(s.device_id) ? 1 : 0;
    const auto sensors = SiteCalSensorRows(lists.in_use, lookup);
    FUZZ_CHECK(sensors.size() == allowed);
    for (const auto &row : sensors) {
        FUZZ_CHECK(row.record < lists.in_use.size() && row.cells.size() == 4);
        FUZZ_CHECK(lookup.allowed(lists.in_use[row.record].device_id));
    }
    const auto certs = SiteCalCertificateRows(lists.certificates, lists.in_use, lookup);
    FUZZ_CHECK(certs.size() <= lists.certificates.size());
    std::set<size_t> seen;
    for (const auto &row : certs) {
        FUZZ_CHECK(row.record < lists.certificates.size() && row.cells.size() == 5);
        FUZZ_CHECK(seen.insert(row.record).second);
    }

    for (const auto &c : lists.certificates) {
        site_cal_answer_t a;
        a.type = c.type;
        a.serial = c.serial;
        a.date = c.date;
        a.months = c.months;
        a.description = c.description;
        a.highlighted = (c.flags & 1u) != 0;
        (void)SiteCalCheckAnswer(a, 0x7FFFFFFF, {{c.type, c.serial, c.date}});
        const auto record = SiteCalEncodeRecord(a);
        FUZZ_CHECK(record[4 + 31] == 0 && record[36 + 15] == 0 && record[52 + 63] == 0);
        FUZZ_CHECK(std::strlen(reinterpret_cast<const char *>(record.data() + 4)) <= c.type.size());
        FUZZ_CHECK(record[116] == c.months);
    }
    return 0;
}
