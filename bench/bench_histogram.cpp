// The histogram pane of 1,000,000 samples of a temperature (one a minute, 20,0 to 45,0 °C, now
// and then a gap of two hours): its classification of the records into classes of 0,1 °C and
// its drawing on a 1,000 x 600 image through the drawing surface, beside a plain binning loop
// over the same records (their times and 16-bit values read in place, the same interval rule
// and cap) and QPainter::fillRect of the same bars on the same image. Both paint offscreen; each iteration classifies and draws once.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "db/infostr.h"
#include "logdata/log_histogram.h"
#include "ui/draw_surface.h"
#include "bench_qt_app.h"

namespace {

constexpr int kHistoBenchSamples = 1000000;
constexpr uint32_t kHistoBenchCap = 3600;
constexpr const char *kHistoBenchInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

QApplication &histo_bench_app() { return vqx_bench::offscreen_app(); }

struct histo_bench_data {
    list_t records;
    vqxdb_info_t info{};

    histo_bench_data() {
        vqxdb_info_parse(&info, kHistoBenchInfo);
        list_init(&records, true);
        int32_t t = 1700000000;
        uint32_t seed = 12345;
        for (int i = 0; i < kHistoBenchSamples; ++i) {
            seed = seed * 1103515245u + 12345u;
            t += (i % 5000 == 4999) ? 7200 : 60;
            const auto v = static_cast<int16_t>(200 + (seed >> 16) % 251);
            auto *r = static_cast<uint8_t *>(std::calloc(1, 9));
            std::memcpy(r, &t, 4);
            std::memcpy(r + 4, &v, 2);
            list_append(&records, r);
        }
    }
    ~histo_bench_data() { list_destroy(&records); }
};

histo_bench_data &histo_bench_samples() {
    static histo_bench_data data;
    return data;
}

void BM_histogram_pane(benchmark::State &state) {
    histo_bench_app();
    histo_bench_data &data = histo_bench_samples();
    histogram_settings_t settings;
    settings.class_min = 0;
    settings.class_max = 1000;
    settings.class_width = 1;
    QImage image(1000, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        CHistogramItem item;
        HistogramClassify(settings, data.info, &data.records, kHistoBenchCap, &item);
        image.fill(Qt::white);
        QPainter painter(&image);
        vqxw::painter_surface surface(painter, image);
        surface.set_mapping(vqxw::MM_HIMETRIC);
        histogram_page_t page;
        const int w = image.width() * 2540 / image.logicalDpiX();
        const int h = image.height() * 2540 / image.logicalDpiY();
        page.client = vqxw::draw_rect{0, h, w, 0};
        page.pixel_x = page.pixel_y = 2540 / image.logicalDpiX();
        benchmark::DoNotOptimize(DrawHistogram(surface, item, histogram_options_t{},
                                               histogram_texts_t{"Piec/T", "Min:20,0 Maks:45,0"}, page, -h));
    }
    if (image.pixel(500, 500) == qRgb(255, 255, 255) && image.pixel(500, 400) == qRgb(255, 255, 255))
        state.SkipWithError("nothing drawn");
}

void BM_histogram_plain(benchmark::State &state) {
    histo_bench_app();
    histo_bench_data &data = histo_bench_samples();
    QImage image(1000, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        // The same records: each one's time and 16-bit value read where they lie.
        std::vector<uint32_t> classes(1000, 0);
        int32_t previous = 0;
        bool first_record = true;
        for (list_node_t *node = list_first(&data.records); node != nullptr;) {
            const auto *r = static_cast<const uint8_t *>(list_next(&data.records, &node));
            int32_t t;
            int16_t v;
            std::memcpy(&t, r, 4);
            std::memcpy(&v, r + 4, 2);
            const uint32_t dt = first_record ? 0 : static_cast<uint32_t>(t - previous);
            previous = t;
            first_record = false;
            if (v == 0x7fff || v < 0 || v >= 1000) continue;
            classes[static_cast<size_t>(v)] += dt > kHistoBenchCap ? kHistoBenchCap : dt;
        }
        uint32_t largest = 1;
        int first = 1000, last = -1;
        for (int c = 0; c < 1000; ++c) {
            if (classes[c] == 0) continue;
            largest = std::max(largest, classes[c]);
            first = std::min(first, c);
            last = c;
        }
        image.fill(Qt::white);
        QPainter painter(&image);
        const double width = 980.0 / std::max(1, last - first + 1);
        for (int c = first; c <= last; ++c) {
            const int h = static_cast<int>(550.0 * classes[c] / largest);
            painter.fillRect(QRectF(10 + (c - first) * width, 580 - h, width, h), QColor(0, 255, 0));
        }
        benchmark::DoNotOptimize(largest);
    }
}

} // namespace

BENCHMARK(BM_histogram_pane)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_histogram_plain)->Unit(benchmark::kMillisecond);
namespace {
// The classification alone (the pane's share that is not drawing).
void BM_histogram_classify(benchmark::State &state) {
    histo_bench_data &data = histo_bench_samples();
    histogram_settings_t settings;
    settings.class_width = 1;
    for (auto _ : state) {
        CHistogramItem item;
        HistogramClassify(settings, data.info, &data.records, kHistoBenchCap, &item);
        benchmark::DoNotOptimize(item.classes[300].time);
    }
}
}
BENCHMARK(BM_histogram_classify)->Unit(benchmark::kMillisecond);
