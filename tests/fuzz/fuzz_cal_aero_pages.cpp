// The calibration station's tab pages in the desktop client: the correction table's parser
// over pasted text, and the four pages refreshed from station records as the server sends them
// (offscreen platform, never shown).
//
// Input: byte 0 bit 0 picks the part. Parser (bit clear): bit 1 three decimals, byte 1 the row
// count (0..15, so that refused counts come too), the rest the text. Checked: a parse that
// succeeds gives exactly the rows with vm strictly increasing and sets valid; one that fails
// leaves the table as it was. Pages (bit set): bit 1 the device-OK flag, bit 2 pending, bits 3-4
// the record version (4, 3, 1, 2), the rest the record. Checked: the proposed file name keeps
// only [A-Za-z0-9_.-] around its fixed parts, the table page's table is the record's after a
// reset, and nothing is read outside the record (the sanitizers).
#include <QApplication>

#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz.h"
#include "modules/cal_aero_pages.h"
#include "records/cal_aero_record.h"

namespace {

void fuzz_application() {
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_cal_aero_pages";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

void parse(const uint8_t *data, size_t size) {
    const bool three = (data[0] & 2) != 0;
    const int rows = size > 1 ? data[1] % 16 : 0;
    const QString text = size > 2 ? QString::fromUtf8(reinterpret_cast<const char *>(data + 2),
                                                      static_cast<qsizetype>(size - 2))
                                  : QString();
    flow_cal_table_t table{};
    table.x[0] = 5;
    table.count = 3;
    const QByteArray before = CalAeroTableBytes(table);
    if (!CalAeroParseTable(text, rows, three, &table)) {
        FUZZ_CHECK(CalAeroTableBytes(table) == before);
        return;
    }
    FUZZ_CHECK(rows >= 1 && rows <= CAL_AERO_TABLE_POINTS && table.valid == 1);
    for (int i = 1; i < rows; ++i)
        FUZZ_CHECK(static_cast<int32_t>(table.x[i]) > static_cast<int32_t>(table.x[i - 1]));
}

void pages(const uint8_t *data, size_t size) {
    static const int32_t versions[] = {4, 3, 1, 2};
    const bool ok = (data[0] & 2) != 0;
    const int pending = (data[0] & 4) != 0 ? 1 : 0;
    auto record = std::make_unique<cal_aero_data_t>();
    std::memset(record.get(), 0, sizeof *record);
    size_t used = 0;
    if (fuzz::decode(vqxs_cal_aero_data_serialize, data + 1, size - 1, record.get(),
                     versions[(data[0] >> 3) & 3], &used) != 0)
        return;
    const cal_aero_data_t &r = *record;

    const QString name = CalAeroWizardFileName(r);
    for (QChar c : name)
        FUZZ_CHECK((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                   (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                   (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
                   c == QLatin1Char('.') || c == QLatin1Char('-') || name == QStringLiteral("?"));

    CDialogCalAeroCal cal(nullptr, nullptr);
    CDialogCalAeroCalMatrix matrix(nullptr, nullptr);
    CDialogCalAeroWz wizard(nullptr, nullptr);
    CDialogCalAeroCalTable table(nullptr, nullptr);
    for (int round = 0; round < 2; ++round) {
        cal.UpdateData(ok, r, pending);
        matrix.UpdateData(ok, r, pending);
        wizard.UpdateData(ok, r, pending);
        table.UpdateData(ok, r, pending);
    }
    FUZZ_CHECK(table.Rows() >= 1 && table.Rows() <= CAL_AERO_TABLE_POINTS);
    if (ok) {
        table.OnClicked(2435);
        FUZZ_CHECK(CalAeroTableBytes(table.Edited()) == CalAeroTableBytes(r.tx.cal_table));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 16384) return 0;
    fuzz_application();
    if ((data[0] & 1) == 0)
        parse(data, size);
    else
        pages(data, size);
    return 0;
}
