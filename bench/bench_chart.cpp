// A 30-day chart of four 1-minute series (43,200 values each, two temperatures, a humidity and
// a pressure) rendered into a 700 x 400 PNG through the chart module (axes, grid, time labels,
// legend with statistics and MKT, the file written aside and renamed), beside plain libgd
// drawing the same four polylines point to point into an image of the same size and writing
// the PNG. Goal: the chart module at least half the rate of the plain drawing.
#include "alarms/chart.h"

#include <benchmark/benchmark.h>
#include <gd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t kTo = 1800000000;
constexpr int32_t kFrom = kTo - 30 * 86400;
constexpr int kPoints = 30 * 1440;

struct bench_series {
    const char *name, *info;
    std::vector<vqxs_chart_point_t> points;
};

const std::vector<bench_series> &bench_chart_data() {
    static const std::vector<bench_series> data = [] {
        std::vector<bench_series> out = {
            {"Hala/T1", "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7", {}},
            {"Hala/T2", "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7", {}},
            {"Hala/RH", "x3.1|%|888.8|5|4|0|3e8|7fff|7fff|7", {}},
            {"Hala/P", "x5.1|hPa|8888.8|7|4|0|2710|7fff|7fff|7", {}},
        };
        for (size_t s = 0; s < out.size(); s++) {
            for (int i = 0; i < kPoints; i++) {
                vqxs_chart_point_t p{};
                p.time = kFrom + 60 * i;
                const double base[] = {200, 150, 450, 10130};
                const int16_t v = static_cast<int16_t>(
                    base[s] + 40 * std::sin(i / (200.0 + 50 * s)) + (i * 7 + s * 13) % 9);
                std::memcpy(p.cell, &v, sizeof v);
                out[s].points.push_back(p);
            }
        }
        return out;
    }();
    return data;
}

std::string bench_chart_dir() {
    static const std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / "vqx_bench_chart";
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

void BM_ChartModule(benchmark::State &state) {
    const std::string file = bench_chart_dir() + "/ours.png";
    for (auto _ : state) {
        vqxs_chart_t c;
        vqxs_chart_init(&c, 700, 400, kFrom, kTo);
        for (const auto &s : bench_chart_data())
            vqxs_chart_add(&c, s.name, s.info, s.points.data(), s.points.size(),
                           vqxs_chart_next_color(&c, 1, 0));
        if (vqxs_chart_save(&c, nullptr, VQXS_CHART_PNG, file.c_str()) != 0)
            state.SkipWithError("chart not saved");
        vqxs_chart_destroy(&c);
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}

// The same lines with plain libgd: each series scaled to its own range, drawn point to point.
void BM_PlainLibgd(benchmark::State &state) {
    const std::string file = bench_chart_dir() + "/plain.png";
    const uint32_t colors[] = {0x1F4FD8, 0xD62728, 0x2CA02C, 0xFF7F0E};
    for (auto _ : state) {
        gdImagePtr im = gdImageCreateTrueColor(700, 400);
        gdImageFilledRectangle(im, 0, 0, 699, 399, gdTrueColor(255, 255, 255));
        size_t k = 0;
        for (const auto &s : bench_chart_data()) {
            int16_t lo = INT16_MAX, hi = INT16_MIN;
            for (const auto &p : s.points) {
                int16_t v;
                std::memcpy(&v, p.cell, sizeof v);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            const int color = gdTrueColor((colors[k] >> 16) & 0xff, (colors[k] >> 8) & 0xff,
                                          colors[k] & 0xff);
            k++;
            int px = -1, py = 0;
            for (const auto &p : s.points) {
                int16_t v;
                std::memcpy(&v, p.cell, sizeof v);
                const int x = static_cast<int>(int64_t(p.time - kFrom) * 699 / (kTo - kFrom));
                const int y = 399 - (v - lo) * 399 / std::max(1, hi - lo);
                if (px >= 0) gdImageLine(im, px, py, x, y, color);
                px = x;
                py = y;
            }
        }
        int size = 0;
        void *png = gdImagePngPtr(im, &size);
        FILE *f = std::fopen(file.c_str(), "wb");
        if (f != nullptr) {
            std::fwrite(png, 1, static_cast<size_t>(size), f);
            std::fclose(f);
        }
        gdFree(png);
        gdImageDestroy(im);
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}

BENCHMARK(BM_ChartModule)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibgd)->Unit(benchmark::kMillisecond);

} // namespace
