// The ZT622 controllers' views at the poll: 40 ZT622 controllers on an offline site (the devices
// made by the folder's factory, each current-data record taken by the client library's device as
// the engine sends it; no engine), their 40 data views and the site's ZT622 overview with its 40
// columns open in one MDI area offscreen:
//  - the data-change pass: every controller's record moved (room temperature and humidity, CO2,
//    the phase time a second on, every tenth controller's air-temperature alarm switched), then
//    each data view and the overview told (WM_DATA_CHANGED: every cell's look from the record's
//    presenter, only the cells whose look changed repainted) and the repaints made. Taking the
//    records is the poll thread's work and left out of the time.
//  - beside it, in the same run, the plain Qt peer: a second MDI area of the same size with 40
//    frames of the same size, each a grid of QLabels, one per cell of a data view, and a grid of
//    40 columns of QLabels in a scroll area for the overview; each pass writes every label's
//    text and colours from the texts and colours our cells showed for that state (taken once:
//    the peer neither decodes nor formats), QLabel and the palette skipping what did not change,
//    then the repaints. Goal: at least 0.5x the peer's passes per second.
//  - the write check: a pass over unchanged records repaints no cell, a pass over changed ones
//    only the cells whose look changed.
//  - BM_Zt622ViewsMedians runs both passes interleaved, five rounds of 20 passes each, and gives
//    their medians, the ratio and the goal; and the CPU time of one pass of ours as a share of one
//    core at one poll per second (goal: below 1 %).
// Nothing is timed unless every view and all 40 columns are open and the change reaches their
// cells. Run: --benchmark_filter=Zt622.
// The widgets run offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QScrollArea>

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
#include "climate/site_overview.h"
#include "climate/zt622_site_view.h"
#include "climate/zt622_view_model.h"
#include "climate/zt622_views.h"
#include "common/convert.h"
#include "common/pbuf.h"
#include "controls/client_config.h"
#include "controls/format.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/view_device_data.h"
#include "records/device_records.h"
#include "records/zt622_layout.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"

namespace {

constexpr int kZt622Controllers = 40;
constexpr int kZt622Width = 1600;
constexpr int kZt622Height = 1000;

// What a cell shows: its text and the colours it is painted in.
struct zt622_look {
    QString text;
    uint32_t background = 0;
    uint32_t text_colour = 0;
    bool operator==(const zt622_look &o) const
    {
        return text == o.text && background == o.background && text_colour == o.text_colour;
    }
};
// Every cell of the 40 data views, then every cell of the overview's columns.
using zt622_looks = std::vector<zt622_look>;

QColor zt622_colour(uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Counts the paints of the cells it watches.
class paint_counter : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
    long paints = 0;
};

// One plain label of the peer with the look it shows (colours set only when they change).
struct peer_label {
    QLabel *label = nullptr;
    uint32_t background = 1, text_colour = 1; // none yet
    void show(const zt622_look &look)
    {
        label->setText(look.text); // QLabel skips an unchanged text
        if (look.background != background || look.text_colour != text_colour) {
            background = look.background;
            text_colour = look.text_colour;
            QPalette p = label->palette();
            p.setColor(QPalette::Window, zt622_colour(background));
            p.setColor(QPalette::WindowText, zt622_colour(text_colour));
            label->setPalette(p);
        }
    }
};

struct zt622_bench_world {
    zt622_bench_world()
    {
        SetProgressFrameLink({[this] { return &window; }, [](bool) {}, [] {}});
        site.SetParts(&parts);
        site.Init("Zaklad", "Pieczarkarnia", "local_internal:", "", "", SITE_CONNECT_MANUAL, false);
        auto &map = dynamic_cast<vqxc::table_exchange &>(site.exchange()).device_map();
        for (int n = 1; n <= kZt622Controllers; ++n) {
            const std::string name = "Hala " + std::to_string(n);
            auto d = std::make_unique<vqxc::device>(nullptr, nullptr, nullptr, "x", n, name.c_str(), "ZT622");
            library.push_back(d.get());
            map[n] = std::move(d);
        }
        site.SetId(7);
        site.Menu()->CreateDevices();
        sites = {&site};
        SiteDocumentsSetSites([] { return sites; });
        CClientConfig *cfg = GetClientConfig();
        cfg->SetDecimalSeparator(',');
        format_set_decimal_separator(',');
        pbuf_init(&pb);
        area.resize(kZt622Width, kZt622Height);
        for (const char *view : {"CViewZT622Data", "CViewZT622Site"}) {
            vqxw::doc_template tpl;
            tpl.resource_id = 225;
            tpl.document_class = QStringLiteral("CDocDevice");
            tpl.view_class = QString::fromLatin1(view);
            docs.add(std::move(tpl));
        }
        ClimateRegisterZT622Views(docs, [this] { return &area; });
        Zt622SiteSetTemplates(docs);
        // The overview's frame in the bench's area too.
        vqxw::doc_template *overview_tpl = docs.find_template(QStringLiteral("CViewZT622Site"));
        if (overview_tpl != nullptr) {
            const auto make_view = overview_tpl->make_view;
            DeviceViewSetTemplate(
                *overview_tpl,
                [make_view](CDocDevice &doc) -> CViewDeviceData * {
                    return dynamic_cast<CViewDeviceData *>(make_view(doc));
                },
                [this] { return &area; });
        }
        for (int n = 1; n <= kZt622Controllers; ++n)
            change(n, 0);
        area.show();
        vqxw::doc_template *data_tpl = docs.find_template(QStringLiteral("CViewZT622Data"));
        for (int n = 1; n <= kZt622Controllers && data_tpl != nullptr; ++n) {
            vqxw::document *doc = docs.open_document(data_tpl, QStringLiteral("7:%1").arg(n));
            if (doc != nullptr && !doc->views().empty())
                if (auto *v = dynamic_cast<CViewZT622Data *>(doc->views().front()))
                    views.push_back(v);
        }
        if (overview_tpl != nullptr) {
            vqxw::document *doc = docs.open_document(overview_tpl, QStringLiteral("7:0"));
            if (doc != nullptr && !doc->views().empty())
                overview = dynamic_cast<CViewZT622Site *>(doc->views().front());
        }
        for (int n = 1; n <= kZt622Controllers; ++n)
            devices.push_back(FindDevice(site, n, false));
        if (views.size() != size_t(kZt622Controllers) || overview == nullptr ||
            overview->ColumnCount() != kZt622Controllers)
            return;
        // The frames cascaded as an operator would leave them, the overview on top.
        area.cascadeSubWindows();
        QApplication::processEvents();
        for (CViewZT622Data *v : views)
            for (CStaticTextDisplay *cell : v->findChildren<CStaticTextDisplay *>())
                cells.push_back(cell);
        for (int k = 0; k < overview->ColumnCount(); ++k)
            for (CStaticTextDisplay *cell : overview->Column(k).cells)
                cells.push_back(cell);
        for (CStaticTextDisplay *cell : cells)
            cell->installEventFilter(&counter);
        for (int s = 0; s < 2; ++s) {
            change_all(static_cast<uint8_t>(s));
            refresh();
            states[static_cast<size_t>(s)] = looks();
        }
        build_peer();
        QApplication::processEvents();
        // The write check: an unchanged pass repaints nothing, a changed one its changed cells.
        for (size_t i = 0; i < cells.size(); ++i)
            changed_cells += states[0][i] == states[1][i] ? 0 : 1;
        change_all(1, false);
        counter.paints = 0;
        refresh();
        unchanged_paints = counter.paints;
        change_all(0);
        counter.paints = 0;
        refresh();
        changed_paints = counter.paints;
        int alarms = 0;
        for (const zt622_look &l : states[1])
            alarms += l.background == kValueCellRed ? 1 : 0;
        ready = changed_cells >= 4 * kZt622Controllers && alarms >= kZt622Controllers / 10 &&
                unchanged_paints == 0 && changed_paints > 0;
        std::printf("ZT622 views: %zu data views, an overview of %d columns, %zu cells; %ld cells "
                    "change per pass (%ld repainted, some hidden behind other frames), %ld "
                    "repainted by an unchanged pass, %d alarm cells\n",
                    views.size(), overview->ColumnCount(), cells.size(), changed_cells,
                    changed_paints, unchanged_paints, alarms);
    }
    ~zt622_bench_world()
    {
        docs.close_all_documents(false);
        sites.clear();
        SiteDocumentsSetSites(nullptr);
        parts.Forget(site);
        SetProgressFrameLink({});
        pbuf_free(&pb);
    }

    // The poll's record of controller n in a state; counted on: its phase time.
    void change(int n, uint8_t state, bool count = true)
    {
        uint8_t d[ZT622_D_SIZE];
        std::memset(d, 0, sizeof d);
        zt62x_put_u8(d, ZT622_D_STATUS_PRESENT, 1);
        zt62x_put_u8(d, ZT622_D_LEVEL, 29);
        zt62x_put_u8(d, ZT622_D_PHASE, 3);
        zt62x_put_i16(d, ZT622_D_ROOM_RH_SET, 900);
        zt62x_put_i16(d, ZT622_D_ROOM_T_SET, 175);
        zt62x_put_i16(d, ZT622_D_COMPOST_T_SET, 250);
        zt62x_put_i16(d, ZT622_D_CO2_SET, 1200);
        zt62x_put_i16(d, ZT622_D_ROOM_RH, static_cast<int16_t>(880 + state + n % 5));
        zt62x_put_i16(d, ZT622_D_ROOM_T, static_cast<int16_t>(174 + state + n % 3));
        zt62x_put_i16(d, ZT622_D_COMPOST_T, static_cast<int16_t>(248 + state));
        zt62x_put_i16(d, ZT622_D_CO2, static_cast<int16_t>(1150 + 10 * state + n));
        zt62x_put_i16(d, ZT622_D_HEATER_T, 450);
        zt62x_put_i16(d, ZT622_D_COOLER_T, 80);
        zt62x_put_i16(d, ZT622_D_AUX_EXCH_T, kZt622NoValue);
        zt62x_put_i16(d, ZT622_D_PREHEATER_T, kZt622NoValue);
        zt62x_put_i16(d, ZT622_D_ROOM_O2, kZt622NoValue);
        zt62x_put_i16(d, ZT622_D_OUTSIDE_RH, 650);
        zt62x_put_i16(d, ZT622_D_OUTSIDE_T, -25);
        zt62x_put_i16(d, ZT622_D_OUTSIDE_SENT_RH, 650);
        zt62x_put_i16(d, ZT622_D_OUTSIDE_SENT_T, -25);
        if (count)
            ++phase_time[static_cast<size_t>(n)];
        zt62x_put_u32(d, ZT622_D_PHASE_TIME, 90000 + phase_time[static_cast<size_t>(n)]);
        zt62x_put_u32(d, ZT622_D_CYCLE_TIME, 0xFFFFFFFF);
        // Every tenth controller's air temperature in alarm in the second state.
        zt62x_put_u64(d, ZT622_D_ALARM_BITS, (n % 10 == 0 && state == 1) ? 1ull << 20 : 0);
        for (int i = 0; i < ZT622_D_OUTPUT_LEVELS_COUNT; ++i)
            d[ZT622_D_OUTPUT_LEVELS + i] = static_cast<uint8_t>(10 + i + state);
        const vqxc_device_model_t *row = vqxc_device_model_find("ZT622");
        vqxc::device *lib = library[static_cast<size_t>(n - 1)];
        uint32_t size = 4;
        row->codec(nullptr, PBUF_MODE_SIZE, d, row->version, &size);
        pbuf_reset(&pb, 0);
        pbuf_put_u32(&pb, size);
        row->codec(&pb, PBUF_MODE_ENCODE, d, row->version, nullptr);
        pbuf_rewind(&pb);
        lib->update(row->version, 0, 0, &pb);
    }
    void change_all(uint8_t state, bool count = true)
    {
        for (int n = 1; n <= kZt622Controllers; ++n)
            change(n, state, count);
        for (CDeviceGeneric *d : devices)
            if (d != nullptr)
                d->OnDataChanged();
    }
    // The user-interface thread's pass: every view told, then the repaints of what changed.
    void refresh()
    {
        for (CViewZT622Data *v : views)
            vqxw::send_message(v, vqxw::WM_DATA_CHANGED);
        vqxw::send_message(overview, vqxw::WM_DATA_CHANGED);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
    zt622_looks looks()
    {
        zt622_looks out;
        out.reserve(cells.size());
        for (CStaticTextDisplay *cell : cells) {
            const CStaticTextDisplayState::paint_look p = cell->State().Paint();
            out.push_back({QString::fromStdString(cell->State().Text()), p.background, p.text_color});
        }
        return out;
    }

    // The peer: the data views' frames as label grids of the same sizes and places, the
    // overview's columns as a grid of labels in a scroll area of the overview's size.
    void build_peer()
    {
        peer_area.resize(kZt622Width, kZt622Height);
        peer_area.show();
        size_t at = 0;
        const QList<QMdiSubWindow *> frames = area.subWindowList(QMdiArea::CreationOrder);
        for (CViewZT622Data *v : views) {
            auto *grid = new QWidget;
            auto *layout = new QGridLayout(grid);
            layout->setSpacing(2);
            const int count = static_cast<int>(v->findChildren<CStaticTextDisplay *>().size());
            const int columns = 6;
            for (int i = 0; i < count; ++i)
                layout->addWidget(new_label(), i / columns, i % columns);
            QMdiSubWindow *frame = peer_area.addSubWindow(grid);
            frame->show();
            at += static_cast<size_t>(count);
        }
        auto *columns = new QWidget;
        auto *layout = new QGridLayout(columns);
        layout->setSpacing(2);
        for (int k = 0; k < overview->ColumnCount(); ++k) {
            const int rows = static_cast<int>(overview->Column(k).cells.size());
            for (int r = 0; r < rows; ++r)
                layout->addWidget(new_label(), r, k);
        }
        auto *scroll = new QScrollArea;
        scroll->setWidget(columns);
        QMdiSubWindow *overview_frame = peer_area.addSubWindow(scroll);
        overview_frame->show();
        // The same places and sizes as our frames.
        const QList<QMdiSubWindow *> peers = peer_area.subWindowList(QMdiArea::CreationOrder);
        for (int i = 0; i < frames.size() && i < peers.size(); ++i)
            peers[i]->setGeometry(frames[i]->geometry());
        (void)at;
        peer_write(0);
        QApplication::processEvents();
    }
    QLabel *new_label()
    {
        auto *label = new QLabel;
        label->setAutoFillBackground(true);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        labels.push_back({label});
        return label;
    }
    void peer_write(int state)
    {
        const zt622_looks &l = states[static_cast<size_t>(state)];
        for (size_t i = 0; i < labels.size() && i < l.size(); ++i)
            labels[i].show(l[i]);
    }
    void peer_refresh(int state)
    {
        peer_write(state);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }

    vqx_bench::registered_client_app app_;
    QWidget window;
    CSite site;
    vqx_bench::factory_menu_host ids;
    CSiteMenuParts parts{ids};
    std::vector<vqxc::device *> library;
    std::vector<CDeviceGeneric *> devices;
    static inline std::vector<CSite *> sites;
    QMdiArea area;
    vqxw::doc_template_registry docs;
    std::vector<CViewZT622Data *> views;
    CViewZT622Site *overview = nullptr;
    std::vector<CStaticTextDisplay *> cells;
    std::array<uint32_t, kZt622Controllers + 1> phase_time{};
    pbuf_t pb{};
    paint_counter counter;
    std::array<zt622_looks, 2> states;
    long changed_cells = 0, unchanged_paints = -1, changed_paints = 0;
    QMdiArea peer_area;
    std::vector<peer_label> labels;
    bool ready = false;
};

zt622_bench_world &zt622_world()
{
    static zt622_bench_world *world = new zt622_bench_world;
    return *world;
}

void BM_Zt622ViewsRefresh(benchmark::State &state)
{
    zt622_bench_world &w = zt622_world();
    if (!w.ready) {
        state.SkipWithError("the views did not open or the change did not reach them");
        return;
    }
    uint8_t s = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s ^= 1;
        w.change_all(s);
        state.ResumeTiming();
        w.refresh();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kZt622Controllers);
}
BENCHMARK(BM_Zt622ViewsRefresh)->Unit(benchmark::kMillisecond);

void BM_Zt622ViewsPeerLabels(benchmark::State &state)
{
    zt622_bench_world &w = zt622_world();
    int s = 0;
    for (auto _ : state) {
        s ^= 1;
        w.peer_refresh(s);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kZt622Controllers);
}
BENCHMARK(BM_Zt622ViewsPeerLabels)->Unit(benchmark::kMillisecond);

// Five interleaved rounds of both passes; the medians of the rounds' mean times per pass, the
// ratio of the rates (the peer's time over ours) and our CPU time per pass as a share of one
// core at one poll per second.
void BM_Zt622ViewsMedians(benchmark::State &state)
{
    zt622_bench_world &w = zt622_world();
    if (!w.ready) {
        state.SkipWithError("the views did not open or the change did not reach them");
        return;
    }
    constexpr int kRounds = 5;
    constexpr int kPasses = 20;
    vqx_bench::interleaved_medians m;
    for (auto _ : state)
        m = vqx_bench::interleaved_rounds(
            kRounds, kPasses, [&w](uint8_t s) { w.change_all(s); }, [&w] { w.refresh(); },
            {[&w](int s) { w.peer_refresh(s); }});
    const double m_ours = m.ours_ms, m_peer = m.peers_ms[0], m_cpu = m.ours_cpu_ms;
    state.counters["views_ms"] = m_ours;
    state.counters["labels_ms"] = m_peer;
    state.counters["ratio"] = m_peer / m_ours;
    state.counters["goal"] = 0.5;
    state.counters["cpu_pct_1s"] = m_cpu / 10.0;
    state.counters["cpu_goal_pct"] = 1.0;
    std::printf("ZT622 views, %d controllers (40 data views and a 40-column overview), medians of %d "
                "interleaved rounds of %d passes:\n"
                "  views %.3f ms, plain labels %.3f ms, ratio %.2fx (goal 0.5x)\n"
                "  views CPU %.3f ms per pass: %.3f %% of one core at one poll per second (goal < 1 %%)\n",
                kZt622Controllers, kRounds, kPasses, m_ours, m_peer, m_peer / m_ours, m_cpu, m_cpu / 10.0);
}
BENCHMARK(BM_Zt622ViewsMedians)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
