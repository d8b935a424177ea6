// The ZT514 list view on an offline site: the site's device list made by the factory (the
// folder's class for type 93), the view opened through its template with the folder's
// factory, the record published by the test. Rows in name order (a new logger above the rows
// after it), hidden loggers, the filter, the selection that follows the list, the cells and
// colours of the logging, contact and notes columns, the connected count.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMdiArea>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/list.h"
#include "controls/client_config.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/view_device_data.h"
#include "device/tests/device_test_support.h"
#include "loggers/view_zt514_list.h"
#include "loggers/zt514_device.h"
#include "records/zt514_record.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "zt514_record_support.h"

namespace {

// The baseline of the table tests: a valid logger in contact, with no problems and no notes.
// Everything not set here is zero, so a case that changes one field shows the effect of that field
// alone. A name too long for its field is cut and still terminated.
vqxc_zt514_logger_t zt514v_logger(uint16_t serial, const char *name)
{
    vqxc_zt514_logger_t r;
    std::memset(&r, 0, sizeof r);
    r.serial = serial;
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.kinds[0] = 1;
    r.switches2[4] = 1;
    r.values[0] = 215;
    r.fw_major = 1, r.fw_build = 5, r.fw_valid = 1;
    r.battery_state = 6;
    r.state = 2;
    r.valid = 1;
    r.interval = r.interval2 = 600;
    r.last_contact = 1790000000 - 300;
    // Stored without its sign: 70 shows as "-70 dBm" in the contact cell.
    r.link_level = 70;
    // While this is set the logging cell has no fill percentage to show; the case that expects one
    // clears it.
    r.fill_unknown = 1;
    return r;
}

// Builds what the view needs in order: the site with its devices, the site list, the document
// template, then the view's factory. The factory's callback holds this object's address, so the
// bench has to stay where it was made. The area is declared before the registry and is therefore
// destroyed after it.
struct zt514v_bench {
    zt514v_bench()
    {
        site.site.SetId(7);
        site.site.Menu()->CreateDevices();
        sites = {&site.site};
        // The callback captures nothing, which is why the list is a static member; the destructor
        // empties it so that no pointer to this bench's site is left for the next test.
        SiteDocumentsSetSites([] { return sites; });
        area.resize(1200, 400);
        vqxw::doc_template tpl;
        tpl.resource_id = 225;
        tpl.document_class = QStringLiteral("CDocDevice");
        tpl.view_class = QStringLiteral("CViewZT514Data");
        template_ = docs.add(std::move(tpl));
        LoggersRegisterZT514Views(docs, [this] { return &area; });
        CClientConfig *cfg = GetClientConfig();
        // The client configuration is shared by the whole process, so the old separator is kept
        // and put back at the end.
        saved_separator = cfg->m_decSeparatorOption;
        cfg->SetDecimalSeparator(',');
    }
    ~zt514v_bench()
    {
        // Documents are closed first, while the site, its device and the site list their views
        // work with are still there.
        docs.close_all_documents(false);
        sites.clear();
        SiteDocumentsSetSites(nullptr);
        GetClientConfig()->SetDecimalSeparator(saved_separator);
    }
    // Null when the site has no device 1 or the factory made another class for it, so the tests'
    // null check also covers the factory.
    CDeviceZT514 *device() { return dynamic_cast<CDeviceZT514 *>(FindDevice(site.site, 1, false)); }
    CViewZT514Data *open()
    {
        // The document's name is the site's id and the device's number: site 7, device 1.
        vqxw::document *doc = docs.open_document(template_, QStringLiteral("7:1"));
        if (doc == nullptr || doc->views().empty())
            return nullptr;
        return dynamic_cast<CViewZT514Data *>(doc->views().front());
    }
    // The loggers published at the list revision, the view refreshed.
    void show(CViewZT514Data *view, const std::vector<vqxc_zt514_logger_t> &loggers,
              uint32_t revision, bool direct = false)
    {
        // Repeating a revision tests the update of an existing list, and a higher one the arrival
        // of a new list.
        zt514_test::record_data r(loggers, revision);
        r.data.direct = direct ? 1 : 0;
        device_test::record(site.library[1], r.data);
        // The tests read the rows right after this call, so the refresh has to be finished when it
        // returns.
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    }

    device_test::offline_site<> site{{{1, "ZT514"}}};
    static inline std::vector<CSite *> sites;
    QMdiArea area;
    vqxw::doc_template_registry docs;
    vqxw::doc_template *template_ = nullptr;
    char saved_separator = 0;
};

// Captions of column 0 from the top row down, so a comparison checks the order as well as the
// names.
std::vector<std::string> zt514v_names(const CReportCtrl &list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetItemCount(); ++i)
        out.push_back(list.GetItemText(i, 0));
    return out;
}

} // namespace

TEST(ViewZt514List, RowsHiddenFilterAndSelection)
{
    zt514v_bench bench;
    CViewZT514Data *view = bench.open();
    ASSERT_NE(view, nullptr);
    CDeviceZT514 *device = bench.device();
    ASSERT_NE(device, nullptr);
    CReportCtrl &list = *view->List();
    // Published in the order Delta, Beta, so the sorted rows cannot come from the record's own
    // order.
    const vqxc_zt514_logger_t beta = zt514v_logger(41, "Beta"), delta = zt514v_logger(42, "Delta");
    bench.show(view, {delta, beta}, 1);
    EXPECT_EQ(zt514v_names(list), (std::vector<std::string>{"Beta", "Delta"}));
    // Nothing selected: the first row is.
    EXPECT_EQ(device->GetSelectedLogger(), 41);
    EXPECT_EQ(view->SelectedDisplay()->State().Text(), "Wybrany rejestrator: Beta (nr 41)");
    // A new logger of the same list is placed above the names after its own.
    bench.show(view, {delta, beta, zt514v_logger(43, "Alfa"), zt514v_logger(44, "Ceta")}, 1);
    EXPECT_EQ(zt514v_names(list), (std::vector<std::string>{"Alfa", "Beta", "Ceta", "Delta"}));
    // The row's data is the logger's serial, which ties a row to its logger wherever sorting puts
    // it.
    EXPECT_EQ(list.GetItemData(0), 43);
    // The selection follows the serial and not the position: Beta has moved from row 0 to row 1
    // and is still selected.
    EXPECT_EQ(device->GetSelectedLogger(), 41);
    // The selected logger gone from a new list: the first row becomes the selection.
    bench.show(view, {delta, zt514v_logger(43, "Alfa")}, 2);
    EXPECT_EQ(zt514v_names(list), (std::vector<std::string>{"Alfa", "Delta"}));
    EXPECT_EQ(device->GetSelectedLogger(), 43);
    // A hidden logger's row goes.
    vqxc_zt514_logger_t hidden = delta;
    hidden.hidden = 1;
    bench.show(view, {hidden, zt514v_logger(43, "Alfa")}, 2);
    EXPECT_EQ(zt514v_names(list), std::vector<std::string>{"Alfa"});
    // The hidden logger is left out of both numbers, hence 1 of 1 and not 1 of 2.
    EXPECT_EQ(view->ConnectedDisplay()->State().Text(), "Połączone urządzenia: 1 z 1");

    // The filter in any case; cleared, every row is back.
    bench.show(view, {zt514v_logger(1, "Stacja"), zt514v_logger(2, "Las"), zt514v_logger(3, "post")},
               3);
    // Matches anywhere in the name and in any case: "Stacja" at its start, "post" at its end,
    // while "Las" has no "st".
    view->FilterEdit()->setText(QStringLiteral("st"));
    EXPECT_EQ(zt514v_names(list), (std::vector<std::string>{"Stacja", "post"}));
    view->FilterEdit()->setText(QString());
    EXPECT_EQ(zt514v_names(list).size(), 3u);

    // Every logger hidden: an empty list, 0 of 0 (0 of 1 on a direct link) in alarm colours.
    vqxc_zt514_logger_t a = zt514v_logger(1, "A");
    a.hidden = 1;
    bench.show(view, {a}, 4);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(view->ConnectedDisplay()->State().Text(), "Połączone urządzenia: 0 z 0");
    // Zero of zero keeps the normal look. On a direct link one logger is expected, so the same
    // record gives 0 of 1 and the alarm look.
    EXPECT_FALSE(view->ConnectedDisplay()->State().Alarm());
    bench.show(view, {a}, 5, true);
    EXPECT_EQ(view->ConnectedDisplay()->State().Text(), "Połączone urządzenia: 0 z 1");
    EXPECT_TRUE(view->ConnectedDisplay()->State().Alarm());
}

// One logger per row case: the logging, contact and notes cells and their colours.
TEST(ViewZt514List, CellsAndColours)
{
    zt514v_bench bench;
    CViewZT514Data *view = bench.open();
    ASSERT_NE(view, nullptr);
    CReportCtrl &list = *view->List();
    // Each case changes the baseline logger, then checks one cell: its text and its two colours,
    // where -1 is expected for cells without a colour of their own.
    struct cell_case {
        const char *what;
        std::function<void(vqxc_zt514_logger_t &)> change;
        int column;
        std::string text;
        int fg, bg;
        bool direct = false;
    };
    const cell_case cases[] = {
        {"logging off", [](auto &) {}, 3, "wyłączona", -1, -1},
        {"logging every 5 min, 12.3 % full",
         [](auto &r) {
             // Logging must be switched on for the period to show; 5 gives "5 min", and the fill
             // of 123 is in tenths of a percent, "12,3 %".
             r.switches1[13] = 1;
             r.logging[0] = 5;
             r.fill_unknown = 0;
             r.mem_fill = 123;
         },
         3, "5 min (12,3 %)", -1, -1},
        {"logging ended by an error", [](auto &r) { r.errors[2] = 1; }, 3, "błąd", -1, -1},
        {"contact", [](auto &) {}, 4, "poprz.5 min, nast.4 min (-70 dBm)", -1, -1},
        {"contact on a direct link", [](auto &) {}, 4, "OK", -1, -1, true},
        {"values", [](auto &) {}, 2, "T: 21.5 °C", -1, -1},
        {"no problem, no note", [](auto &) {}, 5, "brak", -1, -1},
        {"one note: black on orange",
         [](auto &r) { r.wake[5] = 1; },
         5, "Na karcie są SMS'y do odczytania.", ZT514_LIST_BLACK, ZT514_LIST_ORANGE},
        {"two problems and a note: white on red",
         [](auto &r) {
             // Two problems and one note are counted together as "3 szt", problems first, and the
             // problems' red wins over the orange of a note alone.
             r.battery_state = 1;
             r.errors[4] = 1;
             r.wake[5] = 1;
         },
         5,
         "3 szt: Słaba bateria. Błąd sprzętowy na magistrali IIC. Na karcie są SMS'y do "
         "odczytania.",
         ZT514_LIST_WHITE, ZT514_LIST_RED},
        {"unsupported: its message, the other cells empty",
         [](auto &r) { r.state = 3; },
         5,
         "Nieobsługiwana wersja oprogramowania urządzenia. Należy sprawdzić nowszą wersję "
         "programu VQX",
         ZT514_LIST_WHITE, ZT514_LIST_RED},
        {"unsupported: no values", [](auto &r) { r.state = 3; }, 2, "", -1, -1},
        {"no contact: grey", [](auto &r) { r.state = 0; }, 1, "ZT-514 nr 41", -1,
         ZT514_LIST_GREY},
        {"data not valid: empty", [](auto &r) { r.valid = 0; }, 2, "", -1, -1},
    };
    // Raised before each case, so every record arrives as a new list and nothing is carried over
    // from the case before.
    uint32_t revision = 10;
    for (const cell_case &c : cases) {
        vqxc_zt514_logger_t r = zt514v_logger(41, "Pole");
        c.change(r);
        bench.show(view, {r}, ++revision, c.direct);
        ASSERT_EQ(list.GetItemCount(), 1) << c.what;
        EXPECT_EQ(list.GetItemText(0, c.column), c.text) << c.what;
        const CReportModel::structITEM *item = list.GetItemStruct(0);
        ASSERT_NE(item, nullptr);
        // Checked before the cells are indexed, because the vector may be shorter than the column
        // asked for.
        ASSERT_GT(item->cells.size(), size_t(c.column)) << c.what;
        EXPECT_EQ(item->cells[size_t(c.column)].textColor, c.fg) << c.what;
        EXPECT_EQ(item->cells[size_t(c.column)].bkColor, c.bg) << c.what;
    }
}
