// The device list page of the basic server sheet filled with 2,000 devices (kinds of the kind
// table, network, serial and tunnel paths, names in no order): the page's fill (its rows read
// from the configuration, the address texts, the report list filled and sorted by name),
// beside the same cells put into a plain QStandardItemModel, sorted by the model on the name
// column and given to a QTableView. Both are shown offscreen and the events the fill posted
// are run inside the timed step; each result is checked once (2,000 rows, the smallest name
// first).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/report_ctrl.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_list_page.h"
#include "site/site_texts.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/property_sheet.h"
#include "ui/strings.h"
#include "bench_qt_app.h"

namespace {

constexpr int kDevListBenchRows = 2000;

QApplication &devlist_bench_app()
{
    return vqx_bench::offscreen_app({{"devcfg", vqxw::devcfg_strings()}, {"srvcfg", vqxw::srvcfg_strings()}});
}

// The name of device i: a number that is a permutation of i (the sort has work), of five
// digits, so that a natural and a plain text order agree.
std::string devlist_bench_name(int i)
{
    char number[8];
    std::snprintf(number, sizeof number, "%05d", (i * 7919) % 10007);
    return std::string("Urządzenie ") + number;
}

// The smallest name, which both lists show first.
std::string devlist_bench_first()
{
    std::string first = devlist_bench_name(1);
    for (int i = 2; i <= kDevListBenchRows; ++i)
        first = std::min(first, devlist_bench_name(i));
    return first;
}

// Device i: its name, a kind of the table, and a path of one of the three kinds of connection.
void devlist_bench_load(CSiteConfig &config)
{
    static const char *const kinds[] = {"K480", "ZT424", "GSM", "I7188E", "SR50A", "ZT620A", "WXT520"};
    cfg_node_t *tree = config.Tree();
    for (int i = 1; i <= kDevListBenchRows; ++i) {
        const std::string section = "device/" + std::to_string(i);
        std::string path;
        switch (i % 4) {
        case 0: path = "tcp:10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ":4001"; break;
        case 1: path = "inet:192.168.1." + std::to_string(i % 250); break;
        case 2: path = "serial:/dev/ttyUSB" + std::to_string(i % 8) + ":9600/8/N/1/N"; break;
        default: path = "device:Brama " + std::to_string(i % 50) + "/COM" + std::to_string(1 + i % 4); break;
        }
        cfg_set_string_at(tree, section.c_str(), "name", devlist_bench_name(i).c_str());
        cfg_set_string_at(tree, section.c_str(), "type", kinds[i % 7]);
        cfg_set_string_at(tree, section.c_str(), "path", path.c_str());
        cfg_set_string_at(tree, section.c_str(), "id", std::to_string(i).c_str());
    }
    config.LoadCachedValues();
}

void BM_device_list_fill(benchmark::State &state)
{
    devlist_bench_app();
    CSiteConfig config;
    devlist_bench_load(config);
    vqxw::property_sheet sheet(1, QStringLiteral("Konfiguracja serwera"));
    auto *page = new CDialogConfigSiteDevices(&config, nullptr);
    sheet.AddPage(page);
    sheet.resize(700, 500);
    sheet.show();
    sheet.MakePage(0); // its list made and filled once
    QApplication::processEvents();
    for (auto _ : state) {
        page->FillList();
        QApplication::processEvents();
        benchmark::DoNotOptimize(page->List()->GetRowCount());
    }
    CReportCtrl *list = page->List();
    if (list->GetRowCount() != kDevListBenchRows ||
        list->GetItemText(list->GetItemFromRow(0), 0) != devlist_bench_first())
        state.SkipWithError("the page's list is not the configuration's devices by name");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDevListBenchRows);
}
BENCHMARK(BM_device_list_fill)->Unit(benchmark::kMillisecond);

void BM_device_list_fill_qt(benchmark::State &state)
{
    devlist_bench_app();
    CSiteConfig config;
    devlist_bench_load(config);
    QTableView view;
    view.resize(700, 500);
    view.show();
    QApplication::processEvents();
    QString first;
    int rows = 0;
    for (auto _ : state) {
        // The same rows and texts as the page's, into a model filled and then given to the view
        // (a view watching the fill is slower).
        const std::vector<device_list_row_t> cells = DeviceListRows(config);
        QStandardItemModel model;
        model.setColumnCount(3);
        model.setRowCount(static_cast<int>(cells.size()));
        for (size_t r = 0; r < cells.size(); ++r) {
            const int row = static_cast<int>(r);
            model.setItem(row, 0, new QStandardItem(QString::fromStdString(cells[r].name)));
            model.setItem(row, 1, new QStandardItem(QString::fromStdString(cells[r].kind)));
            model.setItem(row, 2, new QStandardItem(GetAddressText(cells[r].path.c_str())));
        }
        model.sort(0);
        view.setModel(&model);
        QApplication::processEvents();
        rows = model.rowCount();
        first = model.item(0, 0)->text();
        benchmark::DoNotOptimize(rows);
        view.setModel(nullptr);
    }
    if (rows != kDevListBenchRows || first.toStdString() != devlist_bench_first())
        state.SkipWithError("the model is not the configuration's devices by name");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDevListBenchRows);
}
BENCHMARK(BM_device_list_fill_qt)->Unit(benchmark::kMillisecond);

} // namespace
