// The desktop client's texts of the calibration station's view over a station record as the
// server sends it: the reference elements' pressure differences (the variables' info strings
// and raw values of the record, parsed and converted by the client) and the calibrated
// transmitter's text.
//
// Input: byte 0 picks the record version (0: 4, 1: 3, 2: 1, 3: 2), the rest is the record. A
// record that decodes gives every text: a pressure text is empty or starts with a blank and
// ends in its unit, and says alarm whenever that unit is not "Pa"; the transmitter's text is
// "?" or names one of the three models.
#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>

#include "device/view_cal_aero.h"
#include "fuzz.h"
#include "records/cal_aero_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 16384) return 0;
    static const int32_t versions[] = {4, 3, 1, 2};
    const int32_t version = versions[data[0] % 4];
    auto record = std::make_unique<cal_aero_data_t>();
    std::memset(record.get(), 0, sizeof *record);
    size_t used = 0;
    if (fuzz::decode(vqxs_cal_aero_data_serialize, data + 1, size - 1, record.get(), version,
                     &used) != 0)
        return 0;
    const cal_aero_data_t &r = *record;
    const struct {
        const cal_aero_var_t &input;
        const cal_aero_var_t *reference;
    } pressures[] = {{r.pitot, &r.pitot_zero},
                     {r.orifice, &r.orifice_zero},
                     {r.nozzle, &r.nozzle_zero},
                     {r.nozzle_static, nullptr},
                     {r.pitot_zero, &r.pitot}};
    for (const auto &p : pressures) {
        bool alarm = false;
        const QString text = CalAeroPressureText(p.input, p.reference, &alarm);
        if (text.isEmpty()) {
            FUZZ_CHECK(!alarm);
            continue;
        }
        FUZZ_CHECK(text.startsWith(QLatin1Char(' ')));
        if (!text.endsWith(QStringLiteral(" Pa"))) FUZZ_CHECK(alarm);
    }
    const QString device = CalAeroDeviceText(r);
    FUZZ_CHECK(device == QStringLiteral("?") || device.startsWith(QStringLiteral("ZT-548")) ||
               device.startsWith(QStringLiteral("ZT-702")) ||
               device.startsWith(QStringLiteral("ZT-704")));
    return 0;
}
