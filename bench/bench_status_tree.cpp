// The ZT527 status tree with 16 loggers (three inputs each) on an offline site (the device made
// by the folder's factory over a record coded with the shared codec and taken by the client
// library's device; no engine), its frame shown offscreen in an MDI area:
//  - the refresh after a data change: every logger's readings, battery and counters moved and
//    every fourth logger's high alarm switched (the list revision kept), then the view's
//    refresh (each group found by its serial, every row of a changed logger written again,
//    the red rows set), then one paint of the frame. The record's decoding is the poll
//    thread's work and left out of the time.
//  - beside it, in the same run, a QTreeView over a plain QStandardItemModel showing the same
//    rows (a top-level item per logger, expanded as the tree's groups are, its rows and
//    subgroups below): every row's value text and colour written from the tree's own rows of
//    the two states (taken once), then one paint of the view of the same size.
//    Goal: at least 0.5x the refreshes per second of the plain tree.
//  - BM_StatusTreeMedians runs both passes interleaved, five rounds of 20 refreshes each, and
//    gives their medians, the ratio and the goal; and the CPU time of one refresh of the status
//    tree as a share of one core at the one-second poll (goal: below 2 %).
// Nothing is timed unless the tree holds the 16 groups, the change reaches their rows and the
// tree and the plain view paint texts. Run: --benchmark_filter=StatusTree.
// The widgets run offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardItemModel>
#include <QTreeView>

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_client_site.h"
#include "bench_view_refresh.h"
#include "client/device.h"
#include "client/site_exchange.h"
#include "common/convert.h"
#include "common/pbuf.h"
#include "controls/client_config.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/view_device_report.h"
#include "loggers/view_zt527_status.h"
#include "loggers/zt527_device.h"
#include "records/device_records.h"
#include "records/zt512_record.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/registration.h"

namespace {

constexpr int kStatusLoggers = 16;
constexpr int kStatusWidth = 700;
constexpr int kStatusHeight = 600;

// One row of the tree: its name, value and value colour (red or not), and its rows below.
struct status_row {
    QString name, value;
    bool red = false;
    std::vector<status_row> children;
};

void status_put16(vqxc_zt527_logger_t &l, int at, uint16_t v)
{
    l.block[at] = static_cast<uint8_t>(v & 0xFF);
    l.block[at + 1] = static_cast<uint8_t>(v >> 8);
}

struct status_bench_world {
    status_bench_world()
    {
        SetProgressFrameLink({[this] { return &window; }, [](bool) {}, [] {}});
        site.SetParts(&parts);
        site.Init("Zaklad", "Hala", "local_internal:", "", "", SITE_CONNECT_MANUAL, false);
        auto &map = dynamic_cast<vqxc::table_exchange &>(site.exchange()).device_map();
        auto d = std::make_unique<vqxc::device>(nullptr, nullptr, nullptr, "x", 1, "PZT527", "ZT527");
        library = d.get();
        map[1] = std::move(d);
        site.SetId(7);
        site.Menu()->CreateDevices();
        sites = {&site};
        SiteDocumentsSetSites([] { return sites; });
        area.resize(kStatusWidth, kStatusHeight);
        vqxw::doc_template tpl;
        tpl.resource_id = 225;
        tpl.document_class = QStringLiteral("CDocDevice");
        tpl.view_class = QStringLiteral("CViewZT527Status");
        template_ = docs.add(std::move(tpl));
        DeviceViewSetTemplate(*template_,
                              [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT527Status(doc); },
                              [this] { return &area; });
        GetClientConfig()->SetDecimalSeparator(',');
        format_set_decimal_separator(',');
        pbuf_init(&pb);
        for (int i = 0; i < kStatusLoggers; ++i) {
            vqxc_zt527_logger_t l{};
            status_put16(l, 0, static_cast<uint16_t>(100 + i));
            const std::string name = "Stacja " + std::to_string(i + 1);
            std::strncpy(reinterpret_cast<char *>(l.block + ZT527_B_NAME), name.c_str(), 32);
            l.block[ZT527_B_STATE] = 2;
            l.block[ZT527_B_BATTERY] = 6;
            l.block[ZT527_B_LOST_VALID] = 1;
            l.block[276] = 1;
            l.block[176] = 10;
            l.block[72] = 3;
            for (int ch = 0; ch < 3; ++ch) {
                l.block[ZT527_B_KIND + ch] = static_cast<uint8_t>(ch == 0 ? 1 : ch == 1 ? 3 : 4);
                l.block[ZT527_B_CH_ON + ch] = 1;
            }
            loggers.push_back(l);
        }
        change(0);
        area.show();
        vqxw::document *doc = docs.open_document(template_, QStringLiteral("7:1"));
        if (doc != nullptr && !doc->views().empty())
            view = dynamic_cast<CViewZT527Status *>(doc->views().front());
        device = dynamic_cast<CDeviceZT527 *>(FindDevice(site, 1, false));
        if (view == nullptr || device == nullptr)
            return;
        for (QMdiSubWindow *frame : area.subWindowList())
            frame->showMaximized();
        QApplication::processEvents();
        for (int s = 0; s < 2; ++s) {
            change(static_cast<uint8_t>(s));
            refresh();
            states[static_cast<size_t>(s)] = rows(nullptr);
        }
        tree.setModel(&model);
        tree.setHeaderHidden(false);
        tree.resize(kStatusWidth, kStatusHeight);
        peer_build(states[0], model.invisibleRootItem(), 0);
        tree.show();
        QApplication::processEvents();
        int groups = 0, differ = 0, red = 0;
        for (size_t g = 0; g < states[0].size() && g < states[1].size(); ++g) {
            ++groups;
            count_changes(states[0][g], states[1][g], &differ, &red);
        }
        QImage image(kStatusWidth, kStatusHeight, QImage::Format_RGB32);
        ready = groups == kStatusLoggers && differ >= kStatusLoggers * 4 && red >= kStatusLoggers / 4 &&
                vqx_bench::painted_texts(view->Report(), image) && vqx_bench::painted_texts(&tree, image);
        std::printf("ZT527 status tree: %d groups, %d rows, %d values changed per refresh, %d red rows\n", groups,
                    view->Report()->GetItemCount(), differ, red);
    }
    ~status_bench_world()
    {
        docs.close_all_documents(false);
        sites.clear();
        SiteDocumentsSetSites(nullptr);
        parts.Forget(site);
        SetProgressFrameLink({});
        pbuf_free(&pb);
    }

    void count_changes(const status_row &a, const status_row &b, int *differ, int *red) const
    {
        *differ += a.value != b.value ? 1 : 0;
        *red += b.red && !a.red ? 1 : 0;
        for (size_t k = 0; k < a.children.size() && k < b.children.size(); ++k)
            count_changes(a.children[k], b.children[k], differ, red);
    }

    // The poll's data change of that state: readings, battery, counters and every fourth
    // logger's alarm; the record coded and taken by the library device, the device told.
    void change(uint8_t state)
    {
        vqxc_zt512_data_t data{};
        list_init(&data.loggers, false);
        for (int i = 0; i < kStatusLoggers; ++i) {
            vqxc_zt527_logger_t &l = loggers[static_cast<size_t>(i)];
            status_put16(l, 128, static_cast<uint16_t>(215 + state + i % 7));
            status_put16(l, 130, static_cast<uint16_t>(450 + state * 3));
            status_put16(l, 132, static_cast<uint16_t>(10130 + state));
            status_put16(l, 158, static_cast<uint16_t>(360 + state));
            status_put16(l, 444, static_cast<uint16_t>(1000 + state));
            l.block[ZT527_B_CH_HI] = (i % 4 == 0) ? state : 0;
            list_append(&data.loggers, &l);
        }
        data.revision = 1;
        data.changes = ++changes;
        data.now = 1800000000;
        data.memory_blocked = 1;
        const vqxc_device_model_t *row = vqxc_device_model_find("ZT527");
        uint32_t size = 4;
        row->codec(nullptr, PBUF_MODE_SIZE, &data, 1, &size);
        pbuf_reset(&pb, 0);
        pbuf_put_u32(&pb, size);
        row->codec(&pb, PBUF_MODE_ENCODE, &data, 1, nullptr);
        pbuf_rewind(&pb);
        library->update(1, 0, 0, &pb);
        list_clear(&data.loggers);
        if (device != nullptr)
            device->OnDataChanged();
    }
    // The user-interface thread's pass: the view's refresh, the paint.
    void refresh()
    {
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        view->Report()->viewport()->repaint();
    }
    std::vector<status_row> rows(report_tree_node *parent) const
    {
        CDataReportCtrl *rc = view->Report();
        std::vector<status_row> out;
        for (report_tree_node *n = rc->GetNextTreeItem(parent != nullptr ? parent : RCTI_ROOT, 4); n != nullptr;
             n = n->nextSibling) {
            CReportModel::structITEMINFO info;
            info.nMask = RCIF_TEXTCOLOR;
            info.iItem = n->item;
            info.iSubItem = 1;
            rc->GetItem(info);
            out.push_back({rc->Name(n), rc->Value(n), info.iTextColor == view->RedIndex(),
                           n->firstChild != nullptr ? rows(n) : std::vector<status_row>{}});
        }
        return out;
    }
    // The plain tree: a name and a value column per row, the top level expanded.
    void peer_build(const std::vector<status_row> &rows, QStandardItem *parent, int depth)
    {
        for (const status_row &r : rows) {
            QList<QStandardItem *> items{new QStandardItem(r.name), new QStandardItem(r.value)};
            parent->appendRow(items);
            peer_build(r.children, items[0], depth + 1);
        }
        if (depth == 0) {
            model.setHorizontalHeaderLabels({QStringLiteral("Parametr"), QStringLiteral("Wartość")});
            for (int g = 0; g < model.rowCount(); ++g)
                tree.expand(model.index(g, 0));
        }
    }
    void peer_write(const std::vector<status_row> &rows, QStandardItem *parent)
    {
        for (size_t k = 0; k < rows.size(); ++k) {
            const status_row &r = rows[k];
            QStandardItem *value = parent->child(static_cast<int>(k), 1);
            value->setText(r.value);
            value->setForeground(r.red ? QColor(255, 0, 0) : QColor(0, 0, 0));
            peer_write(r.children, parent->child(static_cast<int>(k), 0));
        }
    }
    void peer_refresh(int state)
    {
        peer_write(states[static_cast<size_t>(state)], model.invisibleRootItem());
        tree.viewport()->repaint();
    }

    vqx_bench::registered_client_app app_;
    QWidget window;
    CSite site;
    vqx_bench::factory_menu_host ids;
    CSiteMenuParts parts{ids};
    vqxc::device *library = nullptr;
    static inline std::vector<CSite *> sites;
    QMdiArea area;
    vqxw::doc_template_registry docs;
    vqxw::doc_template *template_ = nullptr;
    std::vector<vqxc_zt527_logger_t> loggers;
    uint32_t changes = 0;
    pbuf_t pb{};
    CViewZT527Status *view = nullptr;
    CDeviceZT527 *device = nullptr;
    std::array<std::vector<status_row>, 2> states;
    QStandardItemModel model;
    QTreeView tree;
    bool ready = false;
};

status_bench_world &status_world()
{
    static status_bench_world *world = new status_bench_world;
    return *world;
}

void BM_StatusTreeRefresh(benchmark::State &state)
{
    status_bench_world &w = status_world();
    if (!w.ready) {
        state.SkipWithError("the tree did not fill");
        return;
    }
    uint8_t s = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s ^= 1;
        w.change(s);
        state.ResumeTiming();
        w.refresh();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStatusLoggers);
}
BENCHMARK(BM_StatusTreeRefresh)->Unit(benchmark::kMillisecond);

void BM_StatusTreePeerTree(benchmark::State &state)
{
    status_bench_world &w = status_world();
    int s = 0;
    for (auto _ : state) {
        s ^= 1;
        w.peer_refresh(s);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStatusLoggers);
}
BENCHMARK(BM_StatusTreePeerTree)->Unit(benchmark::kMillisecond);

void BM_StatusTreeMedians(benchmark::State &state)
{
    status_bench_world &w = status_world();
    if (!w.ready) {
        state.SkipWithError("the tree did not fill");
        return;
    }
    constexpr int kRounds = 5;
    constexpr int kPasses = 20;
    vqx_bench::interleaved_medians m;
    for (auto _ : state)
        m = vqx_bench::interleaved_rounds(
            kRounds, kPasses, [&w](uint8_t s) { w.change(s); }, [&w] { w.refresh(); },
            {[&w](int s) { w.peer_refresh(s); }});
    const double m_ours = m.ours_ms, m_peer = m.peers_ms[0], m_cpu = m.ours_cpu_ms;
    state.counters["tree_ms"] = m_ours;
    state.counters["plain_ms"] = m_peer;
    state.counters["ratio"] = m_peer / m_ours;
    state.counters["goal"] = 0.5;
    state.counters["cpu_pct_1s"] = m_cpu / 10.0;
    state.counters["cpu_goal_pct"] = 2.0;
    std::printf("ZT527 status tree, %d loggers, medians of %d interleaved rounds of %d refreshes:\n"
                "  status tree %.3f ms, plain tree %.3f ms, ratio %.2fx (goal 0.5x)\n"
                "  status tree CPU %.3f ms per refresh: %.3f %% of one core at the one-second poll (goal < 2 %%)\n",
                kStatusLoggers, kRounds, kPasses, m_ours, m_peer, m_peer / m_ours, m_cpu, m_cpu / 10.0);
}
BENCHMARK(BM_StatusTreeMedians)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
