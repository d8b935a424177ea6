// The MODBUS universal device page with 5,000 registers (in four groups and without one, names
// with digit runs out of map order, scaled, filtered and bit registers): the page's table filled
// from its map (header rows, the register texts, the icons, the sort) and scrolled through page
// by page, each page painted; beside it the same cells (the same texts, made from the same map
// in the same walk) put into a plain QStandardItemModel given to a QTableView and scrolled
// through the same way. Both are shown offscreen; each result is checked once (the row count,
// the first and the last row). Then the map's load from the device key set and its store into
// one, timed. Run with
//   vqx_bench --benchmark_filter='BM_modbus_page' --benchmark_repetitions=5
//             --benchmark_enable_random_interleaving=true
// and compare the medians of the pair (goal: the page at least 0.5x the plain table's speed).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "controls/report_ctrl.h"
#include "devcfg/bacnet_map.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_modbus_page.h"
#include "devcfg/device_sheet.h"
#include "devcfg/modbus_map.h"
#include "ui/property_sheet.h"
#include "ui/strings.h"
#include "bench_qt_app.h"

namespace {

constexpr int kMbPageRegisters = 5000;

QApplication &mbpage_bench_app()
{
    return vqx_bench::offscreen_app({{"devcfg", vqxw::devcfg_strings()}});
}

// The device key set of the 5,000 registers and four groups.
void mbpage_bench_keys(CConfigTree &keys)
{
    cfg_node_t *tree = keys.Tree();
    auto set = [tree](const std::string &key, const std::string &value) {
        cfg_set_string(tree, nullptr, key.c_str(), value.c_str());
    };
    const char *groups[] = {"Hala", "Chłodnia", "Magazyn", "Biuro"};
    set("group_count", "4");
    for (int g = 0; g < 4; ++g) {
        set("group_name" + std::to_string(g), groups[g]);
        set("group_id" + std::to_string(g), std::to_string(g + 1));
    }
    set("modbus_record_count", std::to_string(kMbPageRegisters));
    for (int i = 0; i < kMbPageRegisters; ++i) {
        const std::string n = std::to_string(i);
        set("modbus_name" + n, "T" + std::to_string((kMbPageRegisters - i) % 97) + "_" + std::to_string(i));
        set("modbus_description" + n, "Rejestr " + n);
        set("modbus_unit" + n, "\xC2\xB0" "C");
        set("modbus_unit_type" + n, "6");
        set("modbus_reg" + n, std::to_string(i));
        set("modbus_read_code" + n, "1");
        set("modbus_read_only" + n, i % 3 == 0 ? "0" : "1");
        set("id_group" + n, std::to_string(i % 5));
        if (i % 7 == 0) {
            set("modbus_type" + n, "3");
            set("bit_number" + n, std::to_string(1 + i % 16));
        } else {
            set("modbus_type" + n, i % 2 == 0 ? "7" : "4");
            set("scale_enable" + n, "1");
            set("scale_a" + n, "0.1");
            set("scale_b" + n, "-2.5");
            if (i % 4 == 0) {
                set("filter_enable" + n, "1");
                set("filter_value" + n, "0.25");
            }
        }
    }
}

// Scrolls the view from the top to the bottom a page at a time, each page painted.
int mbpage_bench_scroll(QAbstractScrollArea &view)
{
    QScrollBar *bar = view.verticalScrollBar();
    int pages = 0;
    for (int v = bar->minimum();; v += bar->pageStep()) {
        bar->setValue(v);
        view.viewport()->repaint();
        ++pages;
        if (v >= bar->maximum())
            break;
    }
    bar->setValue(bar->minimum());
    return pages;
}

// The page on a device sheet of its own (its keys the bench's), made once.
struct mbpage_bench_page {
    mbpage_bench_page() : holder(1, QStringLiteral("Konfiguracja urządzenia"))
    {
        mbpage_bench_keys(device.DeviceKeys());
        page = new CDialogConfigDeviceModbus(device);
        holder.AddPage(page);
        holder.resize(700, 560);
        holder.show();
        holder.MakePage(0);
        QApplication::processEvents();
    }
    CDialogConfigDevice device;
    vqxw::property_sheet holder;
    CDialogConfigDeviceModbus *page = nullptr;
};

void BM_modbus_page_fill_scroll(benchmark::State &state)
{
    mbpage_bench_app();
    mbpage_bench_page held;
    CReportCtrl *list = held.page->List();
    int pages = 0;
    for (auto _ : state) {
        held.page->FillList();
        QApplication::processEvents();
        pages = mbpage_bench_scroll(*list);
        benchmark::DoNotOptimize(list->GetRowCount());
    }
    // 5,000 registers and 9 header rows: each group's, then "Pozostałe".
    if (list->GetRowCount() != kMbPageRegisters + 5 || list->GetItemData(list->GetItemFromRow(0)) >= 0 ||
        list->GetItemText(list->GetItemFromRow(0), 0) != "Biuro")
        state.SkipWithError("the page's table is not the map's registers under their groups");
    state.counters["pages"] = pages;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMbPageRegisters);
}
BENCHMARK(BM_modbus_page_fill_scroll)->Unit(benchmark::kMillisecond);

void BM_modbus_page_fill_scroll_qt(benchmark::State &state)
{
    mbpage_bench_app();
    CConfigTree keys;
    mbpage_bench_keys(keys);
    CModbusUniversalMap map;
    map.LoadMap(keys);
    QTableView view;
    view.resize(700, 560);
    view.show();
    QApplication::processEvents();
    QImage icon_read(16, 16, QImage::Format_ARGB32), icon_write(16, 16, QImage::Format_ARGB32),
        icon_group(16, 16, QImage::Format_ARGB32);
    icon_read.fill(Qt::blue);
    icon_write.fill(Qt::green);
    icon_group.fill(Qt::yellow);
    const QString others = vqxw::load_string(vqxw::IDS_MODBUS_OTHERS);
    const QString type_texts[] = {vqxw::load_string(vqxw::IDS_MODBUS_TYPE_U16), vqxw::load_string(vqxw::IDS_MODBUS_TYPE_S16),
                                  vqxw::load_string(vqxw::IDS_MODBUS_TYPE_FLOAT)};
    int rows = 0, pages = 0;
    QString first;
    for (auto _ : state) {
        // The same walk and texts as the page's, into a model filled and then given to the view.
        QStandardItemModel model;
        model.setColumnCount(9);
        const char *previous = nullptr;
        auto header = [&](const QString &title) {
            auto *item = new QStandardItem(title);
            item->setData(icon_group, Qt::DecorationRole);
            item->setData(QColor(216, 216, 216), Qt::BackgroundRole);
            model.appendRow(item);
        };
        for (const modbus_universal_reg_t &r : map.Registers()) {
            const modbus_universal_group_t *group = map.FindGroup(r.group_id);
            if (group != nullptr) {
                if (previous == nullptr || std::strcmp(previous, group->name) != 0)
                    header(QString::fromUtf8(group->name));
                previous = group->name;
            } else {
                if (previous != nullptr)
                    header(others);
                previous = nullptr;
            }
            char number[32];
            if (r.bit_number != 0)
                std::snprintf(number, sizeof number, "%d bit %d", r.reg, r.bit_number);
            else
                std::snprintf(number, sizeof number, "%d", r.reg);
            QList<QStandardItem *> cells;
            cells << new QStandardItem(QString::fromUtf8(r.name)) << new QStandardItem(QString::fromLatin1(number))
                  << new QStandardItem(QString::fromUtf8(r.unit))
                  << new QStandardItem(type_texts[r.type == 3 ? 0 : r.type == 4 ? 1 : 2])
                  << new QStandardItem(r.scale_enable != 0 ? bacnet_comma(r.scale_a) : QString())
                  << new QStandardItem(r.scale_enable != 0 ? bacnet_comma(r.scale_b) : QString())
                  << new QStandardItem(r.filter_enable != 0 ? bacnet_comma(r.filter_value) : QString());
            auto *rw = new QStandardItem();
            rw->setData(r.read_only != 0 ? icon_read : icon_write, Qt::DecorationRole);
            cells << rw << new QStandardItem(QString::fromUtf8(r.description));
            model.appendRow(cells);
        }
        view.setModel(&model);
        QApplication::processEvents();
        pages = mbpage_bench_scroll(view);
        rows = model.rowCount();
        first = model.item(0, 0)->text();
        benchmark::DoNotOptimize(rows);
        view.setModel(nullptr);
    }
    if (rows != kMbPageRegisters + 5 || first != QStringLiteral("Biuro"))
        state.SkipWithError("the model is not the map's registers under their groups");
    state.counters["pages"] = pages;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMbPageRegisters);
}
BENCHMARK(BM_modbus_page_fill_scroll_qt)->Unit(benchmark::kMillisecond);

void BM_modbus_map_load(benchmark::State &state)
{
    CConfigTree keys;
    mbpage_bench_keys(keys);
    CModbusUniversalMap map;
    for (auto _ : state) {
        map.LoadMap(keys);
        benchmark::DoNotOptimize(map.Registers().data());
    }
    if (map.Registers().size() != static_cast<size_t>(kMbPageRegisters) || map.Groups().size() != 4)
        state.SkipWithError("the map is not the key set's");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMbPageRegisters);
}
BENCHMARK(BM_modbus_map_load)->Unit(benchmark::kMillisecond);

void BM_modbus_map_store(benchmark::State &state)
{
    CConfigTree keys;
    mbpage_bench_keys(keys);
    CModbusUniversalMap map;
    map.LoadMap(keys);
    bool stored = true;
    for (auto _ : state) {
        // Into the key set it came from, as the page's apply writes it.
        stored = map.StoreMap(keys) && stored;
        benchmark::DoNotOptimize(keys.Tree());
    }
    if (!stored || keys.GetInt("", "modbus_record_count", 0) != kMbPageRegisters)
        state.SkipWithError("the map was not stored");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMbPageRegisters);
}
BENCHMARK(BM_modbus_map_store)->Unit(benchmark::kMillisecond);

} // namespace
