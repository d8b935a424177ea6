// The info packs' report, selection dialog and view: the report of the pack types 1, 2 and 3
// over entity lists with a fake logged data (channel names, numbers and units, the sections, the
// leftovers, the in-progress end, the history grid in the control and in the file, cancels and
// failures), the descriptions and preset ranges of the selection dialog, and, on a data file
// written by the database layer, the dialog's list, filters and choice, the view's control, its
// CSV export read back by Python's csv module, a pack of another type and the PDF command.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolBar>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controls/format.h"
#include "controls/profile_view.h"
#include "controls/report_ctrl.h"
#include "logdata/info_pack_report.h"
#include "logdata/log_info_pack_dialog.h"
#include "logdata/log_pane.h"
#include "logdata/log_time_range.h"
#include "logdata/view_info_pack.h"
#include "logdata_pane_host.h"
#include "logdata_test_files.h"
#include "info_pack_records.h"
#include "ui/command.h"
#include "ui/dialog.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "vqx_test.h"

namespace {

using namespace logdata_test;
using clientwin_test::info_pack_entry_record;
using clientwin_test::info_pack_record;

QString ipt_u(const char *text) { return QString::fromUtf8(text); }

std::vector<info_pack_entity_t> ipt_entities(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    std::vector<info_pack_entity_t> out;
    for (const auto &[key, value] : pairs) out.push_back({0, 1, key, value});
    return out;
}

// The rows of a tree output as "<indent>caption: value" (groups without the colon; a + after an
// expanded group), two blanks per level.
QStringList ipt_tree(const info_pack_output &out)
{
    QStringList lines;
    for (size_t i = 0; i < out.rows.size(); ++i) {
        int depth = 0;
        for (int p = out.rows[i].parent; p >= 0; p = out.rows[static_cast<size_t>(p)].parent) ++depth;
        const info_pack_row_t &r = out.rows[i];
        lines << QString(2 * depth, QLatin1Char(' ')) +
                     (r.group ? r.caption + (r.expanded ? QStringLiteral(" +") : QString())
                              : r.caption + QStringLiteral(": ") + r.value);
    }
    return lines;
}

// A fake logged data: tables by quantity and their units, text tables, and a history grid of
// fixed rows (each a time text and one text per series; "" an empty cell).
struct ipt_data {
    std::map<std::string, int> quantity;
    std::map<std::string, std::string> units;
    std::vector<std::string> texts;
    // The grid of a section by its first series: rows of a time and one text per series.
    std::map<std::string, std::vector<std::vector<std::string>>> grids;
    std::vector<std::vector<log_cache_request_t>> cache_asked;
    std::vector<std::vector<ReportSeries>> grids_asked;
    bool refuse_cache = false;
    int32_t grid_error = 0;
    int cancel_at = -1; // the progress call that cancels
    int progress_calls = 0;

    info_pack_report_env env()
    {
        info_pack_report_env e;
        e.is_history_of = [this](const std::string &n, int q) {
            const auto f = quantity.find(n);
            return f != quantity.end() && f->second == q;
        };
        e.has_text_table = [this](const std::string &n) {
            return std::find(texts.begin(), texts.end(), n) != texts.end();
        };
        e.unit = [this](const std::string &n) { return units.contains(n) ? units[n] : std::string(); };
        e.progress = [this](int, const QString &) { return progress_calls++ == cancel_at; };
        e.update_cache = [this](const std::vector<log_cache_request_t> &r) {
            cache_asked.push_back(r);
            return !refuse_cache;
        };
        e.build_grid = [this](const std::vector<ReportSeries> &series, int32_t, int32_t, report_cells_t &cells,
                              uint32_t *rows) -> int32_t {
            grids_asked.push_back(series);
            if (grid_error != 0) return grid_error;
            const size_t columns = series.size() + 1;
            const auto &grid = grids[series.front().name];
            for (size_t r = 0; r < grid.size(); ++r)
                for (size_t c = 0; c < columns && c < grid[r].size(); ++c)
                    if (!grid[r][c].empty()) SetReportCell(cells, r * columns + c, grid[r][c].c_str(), 0, 0);
            GrowReportCells(cells, grid.size() * columns);
            *rows = static_cast<uint32_t>(grid.size());
            return 0;
        };
        e.now = [] { return int64_t{kT0 + 5000}; };
        e.format_time = [](uint32_t t) { return "czas " + std::to_string(t); };
        return e;
    }
};

// A shipment (type 3): channel 0 a temperature, channel 1 a humidity, no 8-input loggers.
const std::vector<info_pack_entity_t> &ipt_cargo()
{
    static const std::vector<info_pack_entity_t> e = ipt_entities({
        {"input_var0", "Zaklad/t0"},
        {"input_var1", "Zaklad/h1"},
        {"input_var2", "Zaklad/t2"},
        {"cargo_name", "Leki"},
        {"time_from", "1700000000"},
        {"time_to", "1700001200"},
        {"config_id", "3"},
        {"duration", "5400"},
        {"distance", "0"},
        {"input_alarm_lo0", "2"},
        {"input_alarm_hi1", "80"},
        {"battery", "95"},
        {"report_id", "7"},
        {"interval", "60"},
    });
    return e;
}

ipt_data ipt_cargo_data()
{
    ipt_data d;
    d.quantity = {{"Zaklad/t0", 6}, {"Zaklad/h1", 5}, {"Zaklad/t2", 6}};
    d.units = {{"Zaklad/t0", "°C"}, {"Zaklad/h1", "%"}, {"Zaklad/t2", "°C"}};
    d.grids["Zaklad/t0"] = {{"10:00", "2.5", "7"}, {"10:10", "3.1", ""}, {"", "9", "9"}, {"10:30", "x", "y"}};
    d.grids["Zaklad/h1"] = {{"10:00", "40\nok"}, {"10:10", ""}};
    return d;
}

} // namespace

// A shipment in the control: names, numbers, units and headings of its channels, the summary
// with the in-progress end and the minutes, the alarm lines under "Alarmy", the leftovers and
// the history sections (a row without time ends them; an empty cell is a padded dash).
TEST(InfoPackReport, ShipmentInTheControl)
{
    ipt_data d = ipt_cargo_data();
    CInfoPackReport report(d.env());
    const info_pack_t pack{1, 3, kT0, kT0 + 1200};
    info_pack_output out;
    ASSERT_TRUE(report.FormatReport(&pack, ipt_cargo(), out));
    EXPECT_EQ(report.ChannelNames()[0], "T");
    EXPECT_EQ(report.ChannelNames()[1], "RH");
    EXPECT_EQ(report.ChannelNumbers()[0], 1);
    EXPECT_EQ(report.ChannelNumbers()[1], 1);
    EXPECT_TRUE(report.InProgress());
    EXPECT_EQ(ipt_tree(out), (QStringList{
                                 ipt_u("Podstawowe informacje +"),
                                 ipt_u("  Przesyłka: Leki"),
                                 ipt_u("  Początek: czas 1700000000"),
                                 ipt_u("  Koniec: czas 1700001200 (w trakcie)"),
                                 ipt_u("  Czas trwania [min.]: 90"),
                                 ipt_u("Alarmy +"),
                                 ipt_u("  Próg dolny alarmu T: 2 °C"),
                                 ipt_u("  Próg górny alarmu RH: 80 %"),
                                 ipt_u("Inne"),
                                 ipt_u("  battery: 95"),
                                 ipt_u("Zarejestrowana historia temperatury +"),
                                 ipt_u("  Data: T1[°C]    T2[°C]    "),
                                 ipt_u("  10:00: 2.5       7         "),
                                 ipt_u("  10:10: 3.1       -         "),
                                 ipt_u("Zarejestrowana historia wilgotności +"),
                                 ipt_u("  Data: RH1[%]    "),
                                 ipt_u("  10:00: 40   ok     "),
                                 ipt_u("  10:10: -         "),
                             }));
    // One cache request per series over the pack's span, the grids of one series each.
    ASSERT_EQ(d.cache_asked.size(), 2u);
    EXPECT_EQ(d.cache_asked[0][0].name, "Zaklad/t0");
    EXPECT_EQ(d.cache_asked[0][0].from, kT0);
    EXPECT_EQ(d.cache_asked[0][0].to, kT0 + 1200);
    EXPECT_EQ(d.grids_asked[1][0].name, "Zaklad/h1");
}

// The same pack as file lines: the separator between caption and value, no units after the
// values, the headings and cells joined with the separator, "-" for an empty cell.
TEST(InfoPackReport, ShipmentInAFile)
{
    ipt_data d = ipt_cargo_data();
    d.quantity.erase("Zaklad/h1");
    d.texts = {"Zaklad/h1"};
    CInfoPackReport report(d.env());
    const info_pack_t pack{1, 3, kT0, kT0 + 1200};
    info_pack_output out;
    out.file = true;
    out.separator = ',';
    ASSERT_TRUE(report.FormatReport(&pack, ipt_cargo(), out));
    std::string text;
    for (const std::string &l : out.lines) text += l;
    EXPECT_EQ(text, "Podstawowe informacje\r\n"
                    "Przesyłka,Leki\r\n"
                    "Początek,czas 1700000000\r\n"
                    "Koniec,czas 1700001200 (w trakcie)\r\n"
                    "Czas trwania [min.],90\r\n"
                    "Alarmy\r\n"
                    "Próg dolny alarmu T,2\r\n"
                    "Próg górny alarmu Komentarz,80\r\n"
                    "Inne\r\n"
                    "battery,95\r\n"
                    "Zarejestrowana historia temperatury\r\n"
                    "Data,T1[°C],T2[°C]\r\n"
                    "10:00,2.5,7\r\n"
                    "10:10,3.1,-\r\n"
                    "Komentarze\r\n"
                    "Data,Komentarz\r\n"
                    "10:00,40   ok\r\n"
                    "10:10,-\r\n");
}

// The channels of the loggers: numbers of the 8-input model and of the 2-input one, names of
// later temperatures, the door's number, the comments' names, a logger group named by its
// logger or by its index, the lines of the logger's further keys.
TEST(InfoPackReport, LoggersAndTheirChannels)
{
    struct channel_case {
        const char *what;
        uint16_t type;
        const char *model;
        std::vector<std::pair<int, const char *>> inputs; // channel, table
        std::vector<int> numbers;                       // of the channels listed
        std::vector<std::string> names;
    };
    const channel_case cases[] = {
        {"8 inputs", 1, "ZT-527/8", {{0, "t"}, {3, "t"}, {7, "t"}, {4, "d"}}, {1, 4, 8, 1}, {"T", "T4", "T8", "D"}},
        {"2 inputs", 2, "ZT-100", {{0, "t"}, {1, "h"}, {3, "t"}, {5, "d"}, {6, "k"}, {8, "k"}},
         {1, 1, 2, 3, 6, 8}, {"T", "RH", "T2", "D3", "Komentarz", "Komentarz 8"}},
        // A shipment reads only five channels.
        {"shipment", 3, "", {{4, "t"}, {5, "t"}}, {3, 0}, {"T3", ""}},
    };
    for (const channel_case &c : cases) {
        SCOPED_TRACE(c.what);
        ipt_data d;
        d.quantity = {{"t", 6}, {"h", 5}, {"d", 11}};
        d.texts = {"k"};
        std::vector<info_pack_entity_t> e;
        if (*c.model != 0) e.push_back({0, 1, "dev_type9", c.model});
        for (const auto &[channel, table] : c.inputs) e.push_back({0, 1, "input_var" + std::to_string(channel), table});
        CInfoPackReport report(d.env());
        const info_pack_t pack{1, c.type, kT0, kT0 + 60};
        info_pack_output out;
        ASSERT_TRUE(report.FormatReport(&pack, e, out));
        for (size_t i = 0; i < c.inputs.size(); ++i) {
            EXPECT_EQ(report.ChannelNumbers()[c.inputs[i].first], c.numbers[i]) << i;
            EXPECT_EQ(report.ChannelNames()[c.inputs[i].first], c.names[i]) << i;
        }
    }

    ipt_data d;
    d.quantity = {{"t", 6}};
    d.units = {{"t", "°C"}};
    const std::vector<info_pack_entity_t> e = ipt_entities({
        {"input_var0", "t"},
        {"dev_sn0", "111"},
        {"dev_name0", "Chłodnia"},
        {"input_t_max0", "5.5"},
        {"input_t_min1", "1"},
        {"dev_type2", "ZT-527"},
        {"dev_sn2", "333"},
        {"input_alarm_lo16", "-20"},
        {"input_alarm_lo23", "-21"},
        {"input_alarm_lo24", "x"},
        {"dev_name5", "poza zakresem"},
    });
    CInfoPackReport report(d.env());
    const info_pack_t pack{1, 1, kT0, kT0 + 60};
    info_pack_output out;
    ASSERT_TRUE(report.FormatReport(&pack, e, out));
    EXPECT_EQ(ipt_tree(out), (QStringList{
                                 ipt_u("Podstawowe informacje +"),
                                 ipt_u("Rejestratory +"),
                                 ipt_u("  Chłodnia +"),
                                 ipt_u("    Numer seryjny: 111"),
                                 ipt_u("    Temperatura maksymalna T: 5.5 °C"),
                                 ipt_u("    Temperatura minimalna: 1"),
                                 ipt_u("  Wejście 2 +"),
                                 ipt_u("    Numer seryjny: 333"),
                                 ipt_u("    Próg dolny alarmu: -20"),
                                 ipt_u("    Próg dolny alarmu: -21"),
                                 ipt_u("Inne"),
                                 ipt_u("  input_alarm_lo24: x"),
                                 ipt_u("  dev_name5: poza zakresem"),
                                 ipt_u("Zarejestrowana historia temperatury +"),
                                 ipt_u("  Data: T1[°C]    "),
                             }));
}

// The summary's values: times, minutes, the distance, the in-progress mark of a configuration.
TEST(InfoPackReport, SummaryValues)
{
    struct summary_case {
        std::vector<std::pair<const char *, const char *>> entities;
        QStringList lines;
    };
    const summary_case cases[] = {
        {{{"distance", "0"}}, {}},
        {{{"distance", "0.0"}}, {ipt_u("  Przebyta odległość: 0.0")}},
        {{{"time_to", "0"}}, {ipt_u("  Koniec: ")}},
        {{{"time_to", "0"}, {"config_id", "0"}}, {ipt_u("  Koniec: ")}},
        {{{"config_id", "x"}, {"time_to", "100"}}, {ipt_u("  Koniec: czas 100")}},
        {{{"config_id", "3"}, {"time_to", "0"}}, {ipt_u("  Koniec:  (w trakcie)")}},
        {{{"duration", "59"}, {"duration", "120"}}, {ipt_u("  Czas trwania [min.]: 0"), ipt_u("  Czas trwania [min.]: 2")}},
        {{{"dev_sn", "9"}, {"route", "A"}, {"car", "KR7"}},
         {ipt_u("  Samochód: KR7"), ipt_u("  Trasa/firma: A"), ipt_u("  Numer seryjny: 9")}},
    };
    for (const summary_case &c : cases) {
        ipt_data d;
        std::vector<info_pack_entity_t> e;
        for (const auto &[k, v] : c.entities) e.push_back({0, 1, k, v});
        CInfoPackReport report(d.env());
        const info_pack_t pack{1, 3, kT0, kT0 + 60};
        info_pack_output out;
        ASSERT_TRUE(report.FormatReport(&pack, e, out));
        QStringList expected{ipt_u("Podstawowe informacje +")};
        expected << c.lines << ipt_u("Alarmy +");
        EXPECT_EQ(ipt_tree(out), expected) << c.entities.front().first;
    }
}

// A cancel at any progress step and a failed grid fail the report; a refused cache skips the
// section alone; a failed humidity history of a VOYAGE-LOGGER-B does not fail it; a pack of
// another type gets no history; no pack is nothing at all.
TEST(InfoPackReport, CancelsAndFailures)
{
    struct failure_case {
        const char *what;
        uint16_t type;
        int cancel_at;
        int32_t grid_error;
        bool refuse_cache;
        bool ok;
        size_t grids;
    };
    const failure_case cases[] = {
        {"first step", 3, 0, 0, false, false, 0},
        {"second step", 3, 1, 0, false, false, 0},
        {"history start", 3, 2, 0, false, false, 0},
        {"first history row", 3, 3, 0, false, false, 1},
        {"grid failure, shipment", 3, -1, 13, false, false, 1},
        {"cache refused", 3, -1, 0, true, true, 0},
        {"all through", 3, -1, 0, false, true, 2},
        {"other type", 7, -1, 0, false, true, 0},
    };
    for (const failure_case &c : cases) {
        SCOPED_TRACE(c.what);
        ipt_data d = ipt_cargo_data();
        d.cancel_at = c.cancel_at;
        d.grid_error = c.grid_error;
        d.refuse_cache = c.refuse_cache;
        CInfoPackReport report(d.env());
        const info_pack_t pack{1, c.type, kT0, kT0 + 1200};
        info_pack_output out;
        EXPECT_EQ(report.FormatReport(&pack, ipt_cargo(), out), c.ok);
        EXPECT_EQ(d.grids_asked.size(), c.grids);
    }
    // The humidity of type 2 may fail; its temperature may not.
    ipt_data d = ipt_cargo_data();
    d.quantity = {{"Zaklad/h1", 5}};
    d.grid_error = 13;
    CInfoPackReport report(d.env());
    const info_pack_t pack{1, 2, kT0, 0};
    info_pack_output out;
    EXPECT_TRUE(report.FormatReport(&pack, ipt_cargo(), out));
    // An open pack's history reaches up to now.
    ASSERT_EQ(d.cache_asked.size(), 1u);
    EXPECT_EQ(d.cache_asked[0][0].to, kT0 + 5000);
    info_pack_output none;
    EXPECT_TRUE(report.FormatReport(nullptr, ipt_cargo(), none));
    EXPECT_TRUE(none.rows.empty());
}

// The description of the selection list: the car, the route and the device in this order, each
// trimmed, the first entity of a key, nothing of a missing one.
TEST(InfoPackDialog, Descriptions)
{
    const std::pair<std::vector<info_pack_entity_t>, const char *> cases[] = {
        {ipt_entities({{"route", " A "}, {"car", "KR7"}}), "Samochód: KR7, Trasa/firma: A"},
        {ipt_entities({{"device_name", "D1"}}), "Urządzenie: D1"},
        {ipt_entities({{"device_name", "D1"}, {"device_name", "D2"}, {"cargo_name", "x"}}), "Urządzenie: D1"},
        {ipt_entities({{"car", ""}, {"route", "R"}}), "Samochód: , Trasa/firma: R"},
        {{}, ""},
    };
    for (const auto &[entities, text] : cases) EXPECT_EQ(InfoPackDescription(entities), ipt_u(text)) << text;
}

// The presets' ranges: the chosen ends for 1-3, the table's newest time as the end of the
// relative presets, the calendar ranges of today and yesterday.
TEST(InfoPackDialog, PresetRanges)
{
    const int64_t oldest = kT0, newest = kT0 + 86400, from = kT0 + 100, to = kT0 + 200, now = kT0 + 30 * 86400;
    const int64_t midnight = LocalMidnight(now);
    struct preset_case {
        int preset;
        time_range_t range;
    };
    const preset_case cases[] = {
        {0, {oldest, newest}},
        {14, {oldest, newest}},
        {-1, {oldest, newest}},
        {1, {from, to}},
        {2, {oldest, to}},
        {3, {from, newest}},
        {4, {now - 3600, newest}},
        {7, {now - 86400, newest}},
        {8, {now - 7 * 86400, newest}},
        {10, {now - 28 * 86400, newest}},
        {12, {midnight, LocalMidnight(midnight + 129600)}},
        {13, {LocalMidnight(midnight - 43200), midnight}},
    };
    for (const preset_case &c : cases)
        EXPECT_EQ(InfoPackPresetRange(c.preset, oldest, newest, from, to, now), c.range) << c.preset;
}

namespace {

constexpr const char *kIptTable = "Zaklad/kursy";
constexpr const char *kIptHumidityInfo = "x3.1|%|888.8|5|4|f830|157c|7fff|7fff|7";

// A data file with a temperature and a humidity table and four packs: 1 a closed shipment, 2 an
// open transport report, 3 a VOYAGE-LOGGER-B report, 4 of an unknown type.
class InfoPackPane : public pane_file_test {
protected:
    InfoPackPane() : pane_file_test("info-pack-view-") {}

    void SetUp() override
    {
        vqxdb_t db;
        ASSERT_TRUE(open_file(&db, file));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_DATA, "Zaklad/t0", kTempInfo,
                           {history_record(kT0, 25), history_record(kT0 + 600, 31), history_record(kT0 + 1200, 40)}));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_DATA, "Zaklad/h1", kIptHumidityInfo,
                           {history_record(kT0, 400), history_record(kT0 + 1200, 410)}));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_INFO_PACK, kIptTable, nullptr,
                           {info_pack_record(1, 3, kT0, kT0 + 1200), info_pack_record(2, 1, kT0 + 100, 0),
                            info_pack_record(3, 2, kT0 + 200, kT0 + 300), info_pack_record(4, 7, kT0 + 300, kT0 + 400)}));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_PACK, kIptTable, nullptr,
                           {info_pack_entry_record(kT0, 1, "input_var0", "Zaklad/t0"),
                            info_pack_entry_record(kT0, 1, "input_var1", "Zaklad/h1"),
                            info_pack_entry_record(kT0, 1, "car", "KR7"),
                            info_pack_entry_record(kT0, 1, "route", "A"),
                            info_pack_entry_record(kT0, 1, "input_alarm_lo0", "2"),
                            info_pack_entry_record(kT0, 1, "battery", "95; \"pełna\""),
                            info_pack_entry_record(kT0 + 100, 2, "device_name", "D1"),
                            info_pack_entry_record(kT0 + 100, 2, "config_id", "5"),
                            info_pack_entry_record(kT0 + 100, 2, "time_to", "0"),
                            info_pack_entry_record(kT0 + 200, 3, "dev_name1", "Rej B"),
                            info_pack_entry_record(kT0 + 300, 4, "x", "1"),
                            info_pack_entry_record(kT0 + 300, 4, "y", "2")}));
        ASSERT_EQ(vqxdb_close(&db), 0);
        install_pane_templates(area, docs, CViewLogDataInfoPack::kViewClass, LogDataSetInfoPackTemplate);
        ASSERT_NE(open_file_document(), nullptr);
    }

    CViewLogDataInfoPack *open(uint32_t pack)
    {
        if (!doc->OpenInfoPackList(kIptTable, pack)) return nullptr;
        return qobject_cast<CViewLogDataInfoPack *>(doc->views().back());
    }

    static QStringList rows(const CReportCtrl &list)
    {
        QStringList out;
        for (int row = 0; row < list.GetRowCount(); ++row) {
            const int item = list.GetItemFromRow(row);
            out << QString::fromStdString(list.GetItemText(item, 0) + "|" + list.GetItemText(item, 1) + "|" +
                                          list.GetItemText(item, 2));
        }
        return out;
    }
};

std::string ipt_time(int32_t t)
{
    std::string out;
    FormatDateTime(out, static_cast<uint32_t>(t));
    return out;
}

} // namespace

// The dialog on the whole table: the packs by start, an open pack's empty "Do", the
// descriptions, a filter row with a kind and no value ignored, a filter of a device, a choice
// by OK; no selection keeps the dialog open.
TEST_F(InfoPackPane, SelectionDialogListsFiltersAndChooses)
{
    vqxw::message_box_script boxes;
    QStringList all, filtered;
    std::vector<int> presets;
    const auto set_filter = [](unsigned row, int kind, const char *value) {
        return [row, kind, value](vqxw::dialog &d) {
            d.findChild<QComboBox *>(QStringLiteral("id%1").arg(CDialogLogDataInfoPackSettings::kFilterKind[row]))
                ->setCurrentIndex(kind);
            d.findChild<QLineEdit *>(QStringLiteral("id%1").arg(CDialogLogDataInfoPackSettings::kFilterValue[row]))
                ->setText(QString::fromUtf8(value));
        };
    };
    vqxw::dialog_script script{
        vqxw::dialog_script::run()
            .look([&](vqxw::dialog &d) {
                auto &dialog = static_cast<CDialogLogDataInfoPackSettings &>(d);
                presets.push_back(dialog.m_preset);
                all = rows(dialog.List());
            })
            .look(set_filter(1, 2, "   "))
            .press(CDialogLogDataInfoPackSettings::IDC_FILL)
            .look([&](vqxw::dialog &d) {
                EXPECT_EQ(static_cast<CDialogLogDataInfoPackSettings &>(d).Filters().size(), 0u);
                EXPECT_EQ(rows(static_cast<CDialogLogDataInfoPackSettings &>(d).List()).size(), 4);
            })
            .look(set_filter(0, 0, " D1 "))
            .press(CDialogLogDataInfoPackSettings::IDC_FILL)
            .look([&](vqxw::dialog &d) {
                auto &dialog = static_cast<CDialogLogDataInfoPackSettings &>(d);
                filtered = rows(dialog.List());
                dialog.List().ClearSelection();
            })
            .press(vqxw::IDOK)
            .look([](vqxw::dialog &d) {
                auto &dialog = static_cast<CDialogLogDataInfoPackSettings &>(d);
                dialog.List().SelectItem(0, false);
            })
            .press(vqxw::IDOK)};
    CDialogLogDataInfoPackSettings dialog;
    dialog.m_database = doc->GetDatabase();
    dialog.m_table = kIptTable;
    dialog.m_pack = 3;
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_EQ(dialog.m_pack, 2u);
    // An old table of one span: everything.
    EXPECT_EQ(presets, std::vector<int>{0});
    EXPECT_EQ(all, (QStringList{QString::fromStdString(ipt_time(kT0) + "|" + ipt_time(kT0 + 1200) + "|") +
                                    ipt_u("Samochód: KR7, Trasa/firma: A"),
                                QString::fromStdString(ipt_time(kT0 + 100) + "||") + ipt_u("Urządzenie: D1"),
                                QString::fromStdString(ipt_time(kT0 + 200) + "|" + ipt_time(kT0 + 300) + "|"),
                                QString::fromStdString(ipt_time(kT0 + 300) + "|" + ipt_time(kT0 + 400) + "|")}));
    EXPECT_EQ(filtered, QStringList{QString::fromStdString(ipt_time(kT0 + 100) + "||") + ipt_u("Urządzenie: D1")});
    ASSERT_EQ(script.dialogs().size(), 1u);
    // The two fills and the OK without a selection leave it open.
    EXPECT_EQ(script.dialogs()[0].refused, 3);
    EXPECT_TRUE(boxes.boxes().empty());

    // A missing table cancels before the dialog shows.
    CDialogLogDataInfoPackSettings missing;
    missing.m_database = doc->GetDatabase();
    missing.m_table = "Zaklad/brak";
    EXPECT_EQ(missing.DoModal(), vqxw::IDCANCEL);
}

// The view of each type in its control (the rows shown) and in its CSV file (read back by Python's csv module):
// the shipment with its history, the open transport report with "(w trakcie)", the VOYAGE-
// LOGGER-B's logger, and a pack of another type as raw rows with an empty file.
TEST_F(InfoPackPane, ShowsAndExportsEachPackType)
{
    vqxw::message_box_script boxes;
    const std::string t0 = ipt_time(kT0), t1 = ipt_time(kT0 + 600), t2 = ipt_time(kT0 + 1200);
    struct view_case {
        uint32_t pack;
        QStringList control;
        std::string csv; // Python's rows
    };
    const view_case cases[] = {
        {1,
         {ipt_u("Podstawowe informacje\t"), ipt_u("  Samochód:\tKR7"), ipt_u("  Trasa/firma:\tA"), ipt_u("Alarmy\t"),
          // "Inne" stays collapsed: its row is in the file only.
          ipt_u("  Próg dolny alarmu T:\t2 °C"), ipt_u("Inne\t"),
          ipt_u("Zarejestrowana historia temperatury\t"), ipt_u("  Data:\tT1[°C]    "),
          QString::fromStdString("  " + t0 + ":\t2.5       "), QString::fromStdString("  " + t1 + ":\t3.1       "),
          QString::fromStdString("  " + t2 + ":\t4.0       "), ipt_u("Zarejestrowana historia wilgotności\t"),
          ipt_u("  Data:\tRH1[%]    "), QString::fromStdString("  " + t0 + ":\t40.0      "),
          QString::fromStdString("  " + t2 + ":\t41.0      ")},
         "[['Podstawowe informacje'], ['Samochód', 'KR7'], ['Trasa/firma', 'A'], ['Alarmy'], "
         "['Próg dolny alarmu T', '2'], ['Inne'], ['battery', '95', ' \"pełna\"'], "
         "['Zarejestrowana historia temperatury'], ['Data', 'T1[°C]'], ['" + t0 + "', '2.5'], ['" + t1 +
             "', '3.1'], ['" + t2 + "', '4.0'], ['Zarejestrowana historia wilgotności'], ['Data', 'RH1[%]'], ['" +
             t0 + "', '40.0'], ['" + t2 + "', '41.0']]"},
        {2,
         {ipt_u("Podstawowe informacje\t"), ipt_u("  Urządzenie:\tD1"), ipt_u("  Koniec:\t (w trakcie)"),
          ipt_u("Rejestratory\t")},
         "[['Podstawowe informacje'], ['Urządzenie', 'D1'], ['Koniec', ' (w trakcie)'], ['Rejestratory']]"},
        {3,
         {ipt_u("Podstawowe informacje\t"), ipt_u("Rejestratory\t"), ipt_u("  Rej B\t")},
         "[['Podstawowe informacje'], ['Rejestratory'], ['Rej B']]"},
        {4, {ipt_u("Dane\t"), ipt_u("  x:\t1"), ipt_u("  y:\t2")}, "[]"},
    };
    for (const view_case &c : cases) {
        SCOPED_TRACE(c.pack);
        CViewLogDataInfoPack *view = open(c.pack);
        ASSERT_NE(view, nullptr);
        log_info_pack_key_t key;
        ASSERT_TRUE(view->GetInfoPackKey(&key));
        EXPECT_EQ(key.table, kIptTable);
        EXPECT_EQ(key.pack, c.pack);
        EXPECT_EQ(view->ReportLines().join(QLatin1Char('\n')).toStdString(),
                  c.control.join(QLatin1Char('\n')).toStdString());
        const std::string csv = (dir.path() / ("pack" + std::to_string(c.pack) + ".csv")).string();
        view->exportPath = [&csv] { return QString::fromStdString(csv); };
        ASSERT_EQ(view->OnExport(), 0);
        QProcess read;
        read.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"),
                    QStringLiteral("import csv, sys; print(list(csv.reader(open(sys.argv[1], encoding='cp1250', "
                                   "newline=''), delimiter=';')))"),
                    QString::fromStdString(csv)});
        ASSERT_TRUE(read.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(read.readAllStandardOutput()).trimmed().toStdString(), c.csv);
    }
    // The tool bar 234 and the frame's title.
    CViewLogDataInfoPack *view = qobject_cast<CViewLogDataInfoPack *>(doc->views().back());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), ipt_u("Zestaw / Przesyłka"));
    auto *frame = dynamic_cast<QWidget *>(LogDataPaneFrame(view));
    ASSERT_NE(frame, nullptr);
    QStringList tips;
    for (QToolBar *bar : frame->findChildren<QToolBar *>())
        for (QAction *action : bar->actions())
            if (!action->isSeparator()) tips << action->toolTip();
    EXPECT_EQ(tips, (QStringList{ipt_u("Ustawienia raportu"), ipt_u("Pokaż mapę"), ipt_u("Pokaż wykres"),
                                 ipt_u("Eksport danych do pliku CSV"), ipt_u("Raport PDF")}));
    EXPECT_TRUE(boxes.boxes().empty());
}

// The export into a folder that cannot take the file: the box and no file; the PDF of a data
// file: its box; the PDF command disabled while nobody gave the sheet dialog; the view-profile
// record of a data file is not kept; the settings command chooses another pack.
TEST_F(InfoPackPane, ExportFailurePdfAndSettings)
{
    vqxw::message_box_script boxes{vqxw::IDOK, vqxw::IDOK};
    CViewLogDataInfoPack *view = open(1);
    ASSERT_NE(view, nullptr);
    const std::string bad = (dir.path() / "brak" / "x.csv").string();
    EXPECT_NE(view->ExportTo(QString::fromStdString(bad)), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "brak"));
    EXPECT_FALSE(view->CanMakePdf());
    view->OnPdf();
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, ipt_u("Błąd otwarcia pliku do zapisu"));
    EXPECT_EQ(shown[1].text, ipt_u("Raport musi być tworzony z głównej bazy danych"));
    CProfileView::ProfileWnd record;
    vqxw::send_message(view, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record));
    EXPECT_EQ(record.keep, 0);
    // The PDF through the sheet dialog someone gave.
    logdata_info_pack_sheet.set([](QWidget *, CSite &, const std::string &, uint32_t) { return true; });
    EXPECT_TRUE(view->CanMakePdf());
    logdata_info_pack_sheet.clear();
    // "Ustawienia raportu": the dialog on the view's table and pack; OK loads the chosen one.
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([](vqxw::dialog &d) {
                                       auto &dialog = static_cast<CDialogLogDataInfoPackSettings &>(d);
                                       EXPECT_EQ(dialog.m_pack, 1u);
                                       EXPECT_EQ(dialog.m_table, kIptTable);
                                       for (int item = 0; item < dialog.List().GetItemCount(); ++item)
                                           if (dialog.List().GetItemData(item) == 4) dialog.List().SelectItem(item, false);
                                   })
                                   .press(vqxw::IDOK)};
    view->OnSettings();
    EXPECT_EQ(view->Key().pack, 4u);
    EXPECT_EQ(view->ReportLines().front(), ipt_u("Dane\t"));
    // An opener without a pack asks the dialog first; Cancel opens nothing.
    const size_t views = doc->views().size();
    vqxw::dialog_script cancel{vqxw::dialog_script::run().press(vqxw::IDCANCEL)};
    EXPECT_FALSE(doc->OpenInfoPackList(kIptTable, 0));
    EXPECT_EQ(doc->views().size(), views);
}

// A view-profile record of kind 13 being applied gives the view its table and pack; a load
// cancelled in its progress dialog shows its box and leaves the view empty.
TEST_F(InfoPackPane, RestoredRecordAndCancelledLoad)
{
    vqxw::message_box_script boxes{vqxw::IDOK};
    CProfileView::ProfileWnd record;
    record.kind = CProfileView::kInfoPack;
    record.infoPackTableName = kIptTable;
    record.infoPackId = 2;
    logdata_pane_host_t pane;
    pane.applying_record = [&record] { return &record; };
    LogDataSetPaneHost(pane);
    CViewLogDataInfoPack *restored = open(4);
    LogDataSetPaneHost({});
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->Key().pack, 2u);
    EXPECT_EQ(restored->ReportLines().value(1), ipt_u("  Urządzenie:\tD1"));

    logdata_host_t host;
    host.documents = [this] { return &docs; };
    host.run_progress = [](CSite *, QWidget *, unsigned, const log_progress_body_t &body) {
        return body([](int) { return VQXDB_E_CANCELLED; });
    };
    LogDataSetHost(host);
    EXPECT_FALSE(restored->LoadPack({kIptTable, 1}));
    EXPECT_TRUE(restored->ReportLines().isEmpty());
    EXPECT_TRUE(restored->Packs().empty());
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, ipt_u("Błąd w trakcie aktualizacji danych"));
}
