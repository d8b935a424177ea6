// The CARGO-LOGGER terminals view on an offline site: rows in natural name order as terminals
// come, their cells and colours by the device state and the terminal, hidden terminals, the
// rows of terminals that left the record, and the selection that drives the device's selected
// terminal and the status line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/list.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "loggers/cargo_logger_device.h"
#include "loggers/view_cargo_terminals.h"
#include "records/receiver_record.h"
#include "view_bench_support.h"

namespace {

constexpr uint32_t kTermNow = 1790000000;

struct termt_unit {
    uint8_t u[VQXC_CARGO_UNIT_SIZE] = {};
    explicit termt_unit(uint32_t serial, const char *name)
    {
        put32(VQXC_CARGO_U_SERIAL, serial);
        std::strncpy(reinterpret_cast<char *>(u + VQXC_CARGO_U_NAME), name, 69);
        u[VQXC_CARGO_U_FIRMWARE] = 1;
        u[VQXC_CARGO_U_FIRMWARE + 1] = 3;
        u[VQXC_CARGO_U_FIRMWARE + 2] = 16;
        u[VQXC_CARGO_U_CONTACT_VALID] = 1;
        put32(VQXC_CARGO_U_LAST_CONTACT, kTermNow - 130);
    }
    termt_unit &put32(int at, uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            u[at + k] = static_cast<uint8_t>(v >> (8 * k));
        return *this;
    }
    termt_unit &set(int at, uint8_t v)
    {
        u[at] = v;
        return *this;
    }
};

vqxc_receiver_data_t termt_record(const std::vector<termt_unit> &units, uint32_t revision)
{
    vqxc_receiver_data_t data{};
    list_init(&data.units, true);
    for (const termt_unit &c : units) {
        auto *copy = static_cast<uint8_t *>(std::malloc(VQXC_CARGO_UNIT_SIZE));
        std::memcpy(copy, c.u, VQXC_CARGO_UNIT_SIZE);
        list_append(&data.units, copy);
    }
    data.list_revision = revision;
    data.revision2 = 1;
    data.pack_revision = 1;
    data.now = kTermNow;
    return data;
}

struct termt_factory {
    termt_factory() { LoggersRegisterCargo(); }
};

struct termt_bench : termt_factory, view_bench_test::view_bench {
    termt_bench()
        : view_bench("CARGO-LOGGER", {"CViewCargoLoggerPL"},
                     [](vqxw::doc_template_registry &docs, std::function<QMdiArea *()> area) {
                         LoggersRegisterCargoTerminalsView(docs, std::move(area));
                     })
    {
    }
    CViewCargoLoggerPL *open() { return view_bench::open<CViewCargoLoggerPL>("CViewCargoLoggerPL"); }
    void publish(CViewCargoLoggerPL *view, const std::vector<termt_unit> &units, uint32_t revision,
                 int32_t state = 0)
    {
        vqxc_receiver_data_t data = termt_record(units, revision);
        show(view, data, state);
        vqxc_receiver_data_free(&data);
    }
};

std::vector<std::string> termt_names(const CReportCtrl &list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetItemCount(); ++i)
        out.push_back(list.GetItemText(i, 0));
    return out;
}

int termt_row(const CReportCtrl &list, uint32_t serial)
{
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (uint32_t(list.GetItemData(i)) == serial)
            return i;
    return -1;
}

std::pair<int, int> termt_colours(const CReportCtrl &list, uint32_t serial, int column)
{
    const CReportModel::structITEM *item = list.GetItemStruct(termt_row(list, serial));
    if (item == nullptr || item->cells.size() <= size_t(column))
        return {-2, -2};
    return {item->cells[size_t(column)].textColor, item->cells[size_t(column)].bkColor};
}

} // namespace

TEST(CargoTerminalsView, RowsOrderHiddenAndVanished)
{
    termt_bench bench;
    CDeviceCargoLogger *device = bench.device<CDeviceCargoLogger>();
    ASSERT_NE(device, nullptr);
    CViewCargoLoggerPL *view = bench.open();
    ASSERT_NE(view, nullptr);
    CReportCtrl &list = *view->List();
    const termt_unit t2(2, "T2"), t9(9, "T9"), t10(10, "T10");
    bench.publish(view, {t9, t2}, 1);
    EXPECT_EQ(termt_names(list), (std::vector<std::string>{"T2", "T9"}));
    // Nothing was selected: row 0 became the selection, the device and the status line follow.
    EXPECT_EQ(device->GetSelectedTerminal(), 2u);
    EXPECT_EQ(view->StatusText().toStdString(), "Wybrane urządzenie: T2 (nr 2)");

    // T10 joins after T9 (natural order), its cells in its own row.
    bench.publish(view, {t9, t2, t10}, 1);
    EXPECT_EQ(termt_names(list), (std::vector<std::string>{"T2", "T9", "T10"}));
    EXPECT_EQ(list.GetItemText(termt_row(list, 10), 1), "2 min");
    EXPECT_EQ(list.GetItemText(termt_row(list, 10), 2), "brak");

    // The user picks T9; hidden, it loses its row but stays the device's selection.
    list.SelectItem(termt_row(list, 9), false);
    view->OnSelectionChanged();
    EXPECT_EQ(device->GetSelectedTerminal(), 9u);
    termt_unit hidden9 = t9;
    hidden9.set(VQXC_CARGO_U_HIDDEN, 1);
    bench.publish(view, {hidden9, t2, t10}, 1);
    EXPECT_EQ(termt_names(list), (std::vector<std::string>{"T2", "T10"}));
    EXPECT_EQ(device->GetSelectedTerminal(), 9u);
    EXPECT_LT(list.GetFirstSelectedItem(), 0);

    // T9 leaves the record with a new list revision: the selection is cleared and row 0 taken
    // at the same update.
    bench.publish(view, {t2, t10}, 2);
    EXPECT_EQ(termt_names(list), (std::vector<std::string>{"T2", "T10"}));
    EXPECT_EQ(device->GetSelectedTerminal(), 2u);
    EXPECT_EQ(list.GetFirstSelectedItem(), 0);
    // T10 leaves without a new revision: its row stays until the list revision changes.
    bench.publish(view, {t2}, 2);
    EXPECT_EQ(termt_names(list).size(), 2u);
    bench.publish(view, {t2}, 3);
    EXPECT_EQ(termt_names(list), (std::vector<std::string>{"T2"}));
    // None left: no selection.
    bench.publish(view, {}, 4);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(device->GetSelectedTerminal(), 0u);
    EXPECT_EQ(view->StatusText().toStdString(), "Nie wybrano żadnego urządzenia");
}

TEST(CargoTerminalsView, CellsByStateAndTerminal)
{
    termt_bench bench;
    CViewCargoLoggerPL *view = bench.open();
    ASSERT_NE(view, nullptr);
    CReportCtrl &list = *view->List();
    termt_unit ok(1, "A w porządku");
    termt_unit faulty(2, "B błędy");
    faulty.set(VQXC_CARGO_U_ERROR, 1).set(VQXC_CARGO_U_CLOCK_NOT_SET, 1).set(VQXC_CARGO_U_FIRMWARE, 0);
    termt_unit unsupported(3, "C nowy");
    unsupported.set(VQXC_CARGO_U_UNSUPPORTED, 1);
    termt_unit silent(4, "D cichy");
    silent.set(VQXC_CARGO_U_CONTACT_VALID, 0);
    const std::vector<termt_unit> all{ok, faulty, unsupported, silent};
    bench.publish(view, all, 1);
    ASSERT_EQ(list.GetItemCount(), 4);
    const int kGrey = LOGGER_LIST_GREY, kRed = LOGGER_LIST_RED, kWhite = LOGGER_LIST_WHITE;
    const int kOrange = LOGGER_LIST_ORANGE, kBlack = LOGGER_LIST_BLACK;
    struct {
        uint32_t serial;
        const char *link, *remarks;
        std::pair<int, int> link_colours, remarks_colours;
    } const rows[] = {
        {1, "2 min", "brak", {-1, -1}, {-1, -1}},
        {2, "2 min",
         "3 szt: Błąd odczytu pamięci. Należy zaktualizować oprogramowanie Cargo-Logger. "
         "Należy ustawić zegar w systemie Android.",
         {-1, -1}, {kBlack, kOrange}},
        {3, "",
         "Nieobsługiwana wersja oprogramowania urządzenia. Należy sprawdzić nowszą wersję "
         "programu VQX",
         {-1, -1},
         {kWhite, kRed}},
        {4, "", "", {-1, kGrey}, {-1, -1}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.serial);
        const int row = termt_row(list, r.serial);
        ASSERT_GE(row, 0);
        EXPECT_EQ(list.GetItemText(row, 1), r.link);
        EXPECT_EQ(list.GetItemText(row, 2), r.remarks);
        EXPECT_EQ(termt_colours(list, r.serial, 1), r.link_colours);
        EXPECT_EQ(termt_colours(list, r.serial, 2), r.remarks_colours);
    }
    // The state not OK: every row keeps its place with empty cells and a grey link cell.
    bench.publish(view, all, 1, 3);
    ASSERT_EQ(list.GetItemCount(), 4);
    for (const auto &r : rows) {
        const int row = termt_row(list, r.serial);
        EXPECT_EQ(list.GetItemText(row, 1), "");
        EXPECT_EQ(list.GetItemText(row, 2), "");
        EXPECT_EQ(termt_colours(list, r.serial, 1), (std::pair<int, int>{-1, kGrey}));
    }
}
