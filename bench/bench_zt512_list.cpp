// The ZT512 logger list with 500 loggers on an offline site (the device made by the folder's
// factory over a record coded with the shared codec and taken by the client library's device;
// no engine), its frame shown offscreen in an MDI area:
//  - the refresh after a data change: every logger's temperature moved and every tenth logger's
//    high-temperature alarm switched (the change counter moved, the list revision kept), then
//    the device's alarm table built anew and the view's refresh (every row found by its number,
//    its cells and colours written), then one paint of the frame. The record's decoding is the
//    poll thread's work and left out of the time.
//  - beside it, in the same run, a QTableView over a plain QStandardItemModel showing the same
//    500 rows: every cell's text and its text and background colours written from the list's
//    own cells of the two states (taken once), then one paint of the table of the same size.
//    Goal: at least 0.5x the refreshes per second of the plain table.
//  - the floor: the same visible change done the plainest way, a table model that only swaps
//    between the two states' cells and says every cell changed, then the paint.
//  - BM_Zt512ListMedians runs the three passes interleaved, five rounds of 20 refreshes each,
//    and gives their medians, the ratio and the goal; and the CPU time of one refresh of the
//    list as a share of one core at the one-second poll (goal: below 2 %).
// Nothing is timed unless the list holds the 500 rows, the change reaches its cells and the
// list and both tables paint texts. Run: --benchmark_filter=Zt512.
// The widgets run offscreen.
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardItemModel>
#include <QTableView>

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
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
#include "controls/report_ctrl.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/view_device_data.h"
#include "loggers/view_wifi_logger_list.h"
#include "loggers/zt512_device.h"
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

constexpr int kZt512Loggers = 500;
constexpr int kZt512Width = 1100;
constexpr int kZt512Height = 400;

// The cells of one state of the list: text and colour indexes, rows by columns.
struct zt512_cell {
    QString text;
    int text_colour = -1;
    int bk_colour = -1;
};
using zt512_cells = std::vector<std::vector<zt512_cell>>;

QColor zt512_colour(int index, bool background)
{
    switch (index) {
    case ZT512_VIEW_ALARM_BK: return QColor(255, 0, 0);
    case ZT512_VIEW_ALARM_TEXT: return QColor(255, 255, 255);
    case ZT512_VIEW_NOTICE_BK: return QColor(255, 165, 0);
    case ZT512_VIEW_NOTICE_TEXT: return QColor(0, 0, 0);
    case ZT512_VIEW_GREY_BK: return QColor(220, 220, 220);
    default: return background ? QColor(255, 255, 255) : QColor(0, 0, 0);
    }
}

struct zt512_bench_world {
    zt512_bench_world()
    {
        SetProgressFrameLink({[this] { return &window; }, [](bool) {}, [] {}});
        site.SetParts(&parts);
        site.Init("Zaklad", "Hala", "local_internal:", "", "", SITE_CONNECT_MANUAL, false);
        auto &map = dynamic_cast<vqxc::table_exchange &>(site.exchange()).device_map();
        auto d = std::make_unique<vqxc::device>(nullptr, nullptr, nullptr, "x", 1, "PZT512", "ZT512");
        library = d.get();
        map[1] = std::move(d);
        site.SetId(7);
        site.Menu()->CreateDevices();
        sites = {&site};
        SiteDocumentsSetSites([] { return sites; });
        area.resize(kZt512Width, kZt512Height);
        vqxw::doc_template tpl;
        tpl.resource_id = 225;
        tpl.document_class = QStringLiteral("CDocDevice");
        tpl.view_class = QStringLiteral("CViewZT512Data");
        template_ = docs.add(std::move(tpl));
        Zt512RegisterViews(docs);
        DeviceViewSetTemplate(*template_,
                              [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT512Data(doc); },
                              [this] { return &area; });
        GetClientConfig()->SetDecimalSeparator(',');
        format_set_decimal_separator(',');
        pbuf_init(&pb);
        for (int i = 0; i < kZt512Loggers; ++i) {
            vqxc_zt512_logger_t l{};
            l.serial = static_cast<uint16_t>(1000 + i);
            const std::string name = "Chłodnia " + std::to_string(i + 1);
            std::strncpy(l.name, name.c_str(), sizeof l.name - 1);
            l.link_state = 2;
            l.battery_state = 6;
            l.valid = 1;
            l.rec_on = 1;
            l.rec_period = 5;
            l.temperature = 215;
            l.server_interval = 300;
            l.mem_fill = 125;
            l.t_alarm_on = 1;
            loggers.push_back(l);
        }
        change(0);
        area.show();
        vqxw::document *doc = docs.open_document(template_, QStringLiteral("7:1"));
        if (doc != nullptr && !doc->views().empty())
            view = dynamic_cast<CViewZT512Data *>(doc->views().front());
        device = dynamic_cast<CDeviceZT512 *>(FindDevice(site, 1, false));
        if (view == nullptr || device == nullptr)
            return;
        // The frame takes the whole area: the list as large as the plain table.
        for (QMdiSubWindow *frame : area.subWindowList())
            frame->showMaximized();
        QApplication::processEvents();
        for (int s = 0; s < 2; ++s) {
            change(static_cast<uint8_t>(s));
            refresh();
            states[static_cast<size_t>(s)] = cells();
        }
        table.setModel(&model);
        table.resize(kZt512Width, kZt512Height);
        table.verticalHeader()->setDefaultSectionSize(view->List()->fontMetrics().height() + 4);
        const zt512_cells &c = states[0];
        model.setRowCount(static_cast<int>(c.size()));
        model.setColumnCount(c.empty() ? 0 : static_cast<int>(c[0].size()));
        peer_write(0);
        table.show();
        floor_model.states = &states;
        floor_table.setModel(&floor_model);
        floor_table.resize(kZt512Width, kZt512Height);
        floor_table.verticalHeader()->setDefaultSectionSize(table.verticalHeader()->defaultSectionSize());
        floor_table.show();
        QApplication::processEvents();
        // Timed only when the list holds every logger, the change reaches its cells (the two
        // states differ, the second with alarm cells) and the list and both tables paint texts.
        int differ = 0, alarms = 0;
        for (size_t r = 0; r < states[0].size() && r < states[1].size(); ++r)
            for (size_t k = 0; k < states[0][r].size() && k < states[1][r].size(); ++k) {
                differ += states[0][r][k].text != states[1][r][k].text ? 1 : 0;
                alarms += states[1][r][k].bk_colour == ZT512_VIEW_ALARM_BK ? 1 : 0;
            }
        QImage image(kZt512Width, kZt512Height, QImage::Format_RGB32);
        ready = view->List()->GetItemCount() == kZt512Loggers && differ >= kZt512Loggers &&
                alarms >= kZt512Loggers / 10 && vqx_bench::painted_texts(view->List(), image) &&
                vqx_bench::painted_texts(&table, image) && vqx_bench::painted_texts(&floor_table, image);
        std::printf("ZT512 list: %d rows, %d cells changed per refresh, %d alarm cells\n",
                    view->List()->GetItemCount(), differ, alarms);
    }
    ~zt512_bench_world()
    {
        docs.close_all_documents(false);
        sites.clear();
        SiteDocumentsSetSites(nullptr);
        parts.Forget(site);
        SetProgressFrameLink({});
        pbuf_free(&pb);
    }

    // The poll's data change of that state: the temperatures, every tenth logger's alarm and the
    // change counter; the record coded and taken by the library device, the device told.
    void change(uint8_t state)
    {
        vqxc_zt512_data_t data{};
        list_init(&data.loggers, false);
        for (int i = 0; i < kZt512Loggers; ++i) {
            vqxc_zt512_logger_t &l = loggers[static_cast<size_t>(i)];
            l.temperature = static_cast<int16_t>(215 + state + i % 7);
            l.alarm_t_hi = (i % 10 == 0) ? state : 0;
            list_append(&data.loggers, &l);
        }
        data.revision = 1;
        data.changes = ++changes;
        data.now = 1800000000;
        data.memory_blocked = 1;
        const vqxc_device_model_t *row = vqxc_device_model_find("ZT512");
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
    // The user-interface thread's pass: the alarm table, the view's refresh, the paint.
    void refresh()
    {
        benchmark::DoNotOptimize(device->GetAlarmTable());
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        view->List()->viewport()->repaint();
    }
    zt512_cells cells() const
    {
        CReportCtrl *list = view->List();
        zt512_cells out(static_cast<size_t>(list->GetItemCount()));
        const int columns = list->GetActiveColumnCount();
        for (int item = 0; item < list->GetItemCount(); ++item)
            for (int position = 0; position < columns; ++position) {
                CReportModel::structITEMINFO info;
                info.iItem = item;
                info.iSubItem = list->GetColumnFromPosition(position);
                info.nMask = RCIF_TEXTCOLOR | RCIF_BKCOLOR;
                list->GetItem(info);
                out[static_cast<size_t>(item)].push_back(
                    {QString::fromStdString(list->GetItemText(item, info.iSubItem)), info.iTextColor,
                     info.iBkColor});
            }
        return out;
    }
    // The plain table's refresh: every cell written from the state's cells, then the paint.
    void peer_write(int state)
    {
        const zt512_cells &c = states[static_cast<size_t>(state)];
        for (size_t r = 0; r < c.size(); ++r)
            for (size_t k = 0; k < c[r].size(); ++k) {
                const QModelIndex index = model.index(static_cast<int>(r), static_cast<int>(k));
                const zt512_cell &cell = c[r][k];
                model.setData(index, cell.text, Qt::DisplayRole);
                model.setData(index, zt512_colour(cell.text_colour, false), Qt::ForegroundRole);
                model.setData(index, zt512_colour(cell.bk_colour, true), Qt::BackgroundRole);
            }
    }
    void peer_refresh(int state)
    {
        peer_write(state);
        table.viewport()->repaint();
    }
    void floor_refresh(int state)
    {
        floor_model.swap(state);
        floor_table.viewport()->repaint();
    }

    // The plainest model: the two states' cells, one of them shown.
    class floor_table_model : public QAbstractTableModel {
    public:
        int rowCount(const QModelIndex &) const override { return static_cast<int>((*states)[0].size()); }
        int columnCount(const QModelIndex &) const override
        {
            return (*states)[0].empty() ? 0 : static_cast<int>((*states)[0][0].size());
        }
        QVariant data(const QModelIndex &index, int role) const override
        {
            const zt512_cell &cell =
                (*states)[static_cast<size_t>(shown)][static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
            switch (role) {
            case Qt::DisplayRole: return cell.text;
            case Qt::ForegroundRole: return zt512_colour(cell.text_colour, false);
            case Qt::BackgroundRole: return zt512_colour(cell.bk_colour, true);
            default: return {};
            }
        }
        void swap(int state)
        {
            shown = state;
            emit dataChanged(index(0, 0), index(rowCount({}) - 1, columnCount({}) - 1));
        }
        const std::array<zt512_cells, 2> *states = nullptr;
        int shown = 0;
    };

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
    std::vector<vqxc_zt512_logger_t> loggers;
    uint32_t changes = 0;
    pbuf_t pb{};
    CViewZT512Data *view = nullptr;
    CDeviceZT512 *device = nullptr;
    std::array<zt512_cells, 2> states;
    QStandardItemModel model;
    QTableView table;
    floor_table_model floor_model;
    QTableView floor_table;
    bool ready = false;
};

zt512_bench_world &zt512_world()
{
    static zt512_bench_world *world = new zt512_bench_world;
    return *world;
}

void BM_Zt512ListRefresh(benchmark::State &state)
{
    zt512_bench_world &w = zt512_world();
    if (!w.ready) {
        state.SkipWithError("the list did not fill");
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
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kZt512Loggers);
}
BENCHMARK(BM_Zt512ListRefresh)->Unit(benchmark::kMillisecond);

void BM_Zt512ListPeerTable(benchmark::State &state)
{
    zt512_bench_world &w = zt512_world();
    int s = 0;
    for (auto _ : state) {
        s ^= 1;
        w.peer_refresh(s);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kZt512Loggers);
}
BENCHMARK(BM_Zt512ListPeerTable)->Unit(benchmark::kMillisecond);

void BM_Zt512ListFloor(benchmark::State &state)
{
    zt512_bench_world &w = zt512_world();
    int s = 0;
    for (auto _ : state) {
        s ^= 1;
        w.floor_refresh(s);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kZt512Loggers);
}
BENCHMARK(BM_Zt512ListFloor)->Unit(benchmark::kMillisecond);

// Five interleaved rounds of the three passes; the medians of the rounds' mean times per
// refresh, the ratio of the rates (the plain table's time over the list's) and the list's CPU
// time per refresh as a share of one core at the one-second poll.
void BM_Zt512ListMedians(benchmark::State &state)
{
    zt512_bench_world &w = zt512_world();
    if (!w.ready) {
        state.SkipWithError("the list did not fill");
        return;
    }
    constexpr int kRounds = 5;
    constexpr int kPasses = 20;
    vqx_bench::interleaved_medians m;
    for (auto _ : state)
        m = vqx_bench::interleaved_rounds(
            kRounds, kPasses, [&w](uint8_t s) { w.change(s); }, [&w] { w.refresh(); },
            {[&w](int s) { w.peer_refresh(s); }, [&w](int s) { w.floor_refresh(s); }});
    const double m_ours = m.ours_ms, m_peer = m.peers_ms[0], m_floor = m.peers_ms[1], m_cpu = m.ours_cpu_ms;
    state.counters["list_ms"] = m_ours;
    state.counters["table_ms"] = m_peer;
    state.counters["floor_ms"] = m_floor;
    state.counters["ratio"] = m_peer / m_ours;
    state.counters["goal"] = 0.5;
    state.counters["floor_ratio"] = m_floor / m_ours;
    state.counters["cpu_pct_1s"] = m_cpu / 10.0;
    state.counters["cpu_goal_pct"] = 2.0;
    std::printf("ZT512 list, %d loggers, medians of %d interleaved rounds of %d refreshes:\n"
                "  list %.3f ms, plain table %.3f ms, ratio %.2fx (goal 0.5x); floor %.3f ms (%.2fx)\n"
                "  list CPU %.3f ms per refresh: %.3f %% of one core at the one-second poll (goal < 2 %%)\n",
                kZt512Loggers, kRounds, kPasses, m_ours, m_peer, m_peer / m_ours, m_floor, m_floor / m_ours,
                m_cpu, m_cpu / 10.0);
}
BENCHMARK(BM_Zt512ListMedians)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
