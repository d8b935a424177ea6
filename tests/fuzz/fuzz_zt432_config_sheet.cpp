// The ZT432 configuration sheet over records from a server, and its coefficient parser: the
// current-data and scaling records decoded by the shared codecs, the form filled as the
// device's configuration routine fills it, the sheet run by a script that makes every page and
// presses OK without an edit (never shown: offscreen platform); the scaling texts parsed and
// stored.
//
// Input: byte 0 the record format (modulo 9, plus 1), byte 1 the scaling record's length, that
// many bytes of it, the rest the current-data record; the whole input also as the texts A and
// B (split at the first '/').
//
// Checked: a sheet that accepts OK gives back every value it shows as read (the Ethernet
// index, the addressing, the four addresses, the Modbus address, the ports, the input modes,
// the logging period and mode) and each scaling entry within half a unit of the last decimal
// the page chose for it; a stored entry has 0..3 decimals and is within half a unit of its
// last decimal of what was typed.
#include <QApplication>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/pbuf.h"
#include "device/zt432_device.h"
#include "fuzz.h"
#include "modules/zt432_config_sheet.h"
#include "records/zt432_record.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

void fuzz_application() {
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_zt432_config_sheet";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

bool decode(int (*codec)(pbuf_t *, int, void *, int32_t, uint32_t *), const uint8_t *bytes,
            size_t n, void *record, int32_t version) {
    pbuf_t in;
    pbuf_init(&in);
    bool ok = pbuf_assign(&in, bytes, uint32_t(n)) == 0;
    pbuf_rewind(&in);
    ok = ok && codec(&in, PBUF_MODE_DECODE, record, version, nullptr) == 0;
    pbuf_free(&in);
    return ok;
}

double value_of(int16_t v, uint8_t decimals) { return v / std::pow(10.0, decimals); }

void fuzz_parser(const uint8_t *data, size_t size) {
    const QString all = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype slash = all.indexOf(QLatin1Char('/'));
    const QString a_text = slash < 0 ? all : all.left(slash);
    const QString b_text = slash < 0 ? QString() : all.mid(slash + 1);
    const auto a = Zt432ParseCoefficient(a_text);
    const auto b = Zt432ParseCoefficient(b_text);
    (void)Zt432CalcNumber(a_text);
    zt432_scale_entry_t e{};
    if (a && b && Zt432ScaleEntry(*a, *b, &e)) {
        FUZZ_CHECK(e.decimals <= 3);
        const double unit = std::pow(10.0, -e.decimals);
        FUZZ_CHECK(std::fabs(value_of(e.coef_a, e.decimals) - *a) <= unit / 2 + 1e-3);
        FUZZ_CHECK(std::fabs(value_of(e.coef_b, e.decimals) - *b) <= unit / 2 + 1e-3);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    fuzz_application();
    fuzz_parser(data, size);
    const int32_t version = int32_t(data[0] % VQXC_ZT432_RECORD_VERSION) + 1;
    const size_t scaling_bytes = std::min<size_t>(data[1], size - 2);
    zt432_scaling_record_t scaling{};
    if (!decode(vqxc_zt432_scaling_serialize, data + 2, scaling_bytes, &scaling, version))
        std::memset(&scaling, 0, sizeof scaling);
    zt432_data_t d{};
    if (!decode(vqxc_zt432_data_serialize, data + 2 + scaling_bytes, size - 2 - scaling_bytes, &d,
                version))
        return 0;

    // As the device's configuration routine fills the form.
    zt432_config_form_t form;
    form.title = QStringLiteral("ZT432");
    form.version = d.head.version;
    form.scaling_page = form.version > 3;
    form.above_1 = form.version > 1;
    form.above_3 = form.version > 3;
    ZtNetNetworkForm(form, d);
    form.address[3] = ZtNetAddress(d.peer);
    form.modbus_address = d.modbus_address;
    form.port[0] = (d.port1_mode & 0x7F) >= 3 && (d.port1_mode & 0x7F) <= 18 ? (d.port1_mode & 0x7F) - 2 : 0;
    form.port[1] = (d.port2_mode & 0x7F) >= 3 && (d.port2_mode & 0x7F) <= 18 ? (d.port2_mode & 0x7F) - 2 : 0;
    form.name = ZtNetText(d.name, sizeof d.name);
    for (unsigned i = 0; i < ZT432_INPUTS; ++i)
        form.input_type[i] = d.inputs[i].kind;
    form.log_period = d.log_period;
    form.log_mode = d.log_mode;
    form.scaling = scaling;
    const zt432_config_form_t read = form;

    bool accepted = false;
    {
        vqxw::message_box_script boxes;
        vqxw::dialog_script::run user;
        // A module with a password asks for one (any: the sheet does not check it).
        user.fill(CDialogZT432ConfigPassword::IDC_PASSWORD, QStringLiteral("x"))
            .look([](vqxw::dialog &dlg) {
                auto &sheet = static_cast<vqxw::property_sheet &>(dlg);
                for (int i = 0; i < sheet.GetPageCount(); ++i)
                    FUZZ_CHECK(sheet.MakePage(i) != nullptr);
            })
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        accepted = RunZT432ConfigSheet(nullptr, form);
    }
    if (!accepted) return 0;
    FUZZ_CHECK(form.ethernet == read.ethernet);
    FUZZ_CHECK(form.ip_config == read.ip_config);
    for (int i = 0; i < 4; ++i)
        FUZZ_CHECK(form.address[i] == read.address[i]);
    FUZZ_CHECK(form.modbus_address == read.modbus_address);
    FUZZ_CHECK(form.port[0] == read.port[0] && form.port[1] == read.port[1]);
    FUZZ_CHECK(std::memcmp(form.input_type, read.input_type, sizeof form.input_type) == 0);
    FUZZ_CHECK(form.log_period == read.log_period);
    FUZZ_CHECK(form.log_mode == read.log_mode);
    // The page chooses the decimals A and B share: an entry comes back within half a unit of
    // the last decimal chosen (entries of more than 3 decimals are not the record's).
    if (form.scaling_page)
        for (unsigned i = 0; i < ZT432_INPUTS; ++i) {
            const zt432_scale_entry_t &was = read.scaling.entry[i], &now = form.scaling.entry[i];
            FUZZ_CHECK(now.decimals <= 3);
            if (was.decimals > 3) continue;
            const double half = std::pow(10.0, -now.decimals) / 2 + 1e-9;
            FUZZ_CHECK(std::fabs(value_of(was.coef_a, was.decimals) - value_of(now.coef_a, now.decimals)) <= half);
            FUZZ_CHECK(std::fabs(value_of(was.coef_b, was.decimals) - value_of(now.coef_b, now.decimals)) <= half);
        }
    return 0;
}
