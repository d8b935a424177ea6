// The ZT505 reading view: the cells' texts of a record (identifier, MAC, firmware, battery,
// signal, temperature, humidity, time since the reading) and, on an offline site, the view
// opened through its template: enabled cells, the alarm looks, a lost link keeping the texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "controls/value_cell.h"
#include "device/single_view_devices.h"
#include "loggers/view_zt505_data.h"
#include "records/zt505_record.h"
#include "view_bench_support.h"

namespace {

constexpr uint32_t kZt505tArrival = 1800000000;

struct zt505t_record {
    vqxs_zt505_data_t r{};
    zt505t_record()
    {
        u32(36, 255);
        i16(40, 215);
        i16(42, 455);
        i16(44, -71);
        const uint8_t mac[6] = {0xC0, 0x4A, 0x00, 0x1B, 0x2C, 0xFF};
        std::memcpy(r.bytes + 46, mac, 6);
        r.bytes[52] = 0x1F;
        r.bytes[53] = 87;
        r.bytes[54] = 0x03;
        u32(56, kZt505tArrival);
        u32(60, 400000);
    }
    zt505t_record &u32(size_t at, uint32_t v)
    {
        std::memcpy(r.bytes + at, &v, 4);
        return *this;
    }
    zt505t_record &i16(size_t at, int16_t v)
    {
        std::memcpy(r.bytes + at, &v, 2);
        return *this;
    }
    zt505t_record &flags(uint8_t v)
    {
        r.bytes[54] = v;
        return *this;
    }
};

std::string zt505t(const QString &s) { return s.toStdString(); }

} // namespace

TEST(Zt505View, TextsOfAReading)
{
    format_set_decimal_separator('.');
    zt505_view_t v;
    const zt505t_record base;
    ASSERT_TRUE(Zt505ViewOf(base.r.bytes, sizeof base.r.bytes, kZt505tArrival + 209,
                            900000, &v));
    EXPECT_EQ(zt505t(v.id), "000000FF ");
    EXPECT_EQ(zt505t(v.mac), "c0:4a:00:1b:2c:ff");
    EXPECT_EQ(zt505t(v.firmware), "1.15 ");
    EXPECT_EQ(zt505t(v.battery), "87 ");
    EXPECT_EQ(zt505t(v.signal), "-71 ");
    EXPECT_EQ(zt505t(v.temperature), "21.5 ");
    EXPECT_EQ(zt505t(v.humidity), "45.5 ");
    EXPECT_FALSE(v.temperature_alarm || v.humidity_alarm || v.battery_alarm);
    // Short records give nothing.
    EXPECT_FALSE(Zt505ViewOf(base.r.bytes, 63, 0, 0, &v));

    // The time since the reading (it arrived at .400000), rounded to whole seconds.
    struct {
        uint32_t sec, usec;
        const char *elapsed;
    } const times[] = {
        {kZt505tArrival + 209, 900000, "3:30 "}, // 3 min 29.5 s
        {kZt505tArrival + 209, 899999, "3:29 "},
        {kZt505tArrival + 210, 0, "3:30 "},      // 3 min 29.6 s: one second borrowed
        {kZt505tArrival, 400000, "0:00 "},
        {kZt505tArrival + 3600, 400000, "60:00 "},
        {kZt505tArrival - 5, 0, "0:00 "},        // the computer's clock behind the server's
    };
    for (const auto &t : times) {
        SCOPED_TRACE(t.elapsed);
        ASSERT_TRUE(Zt505ViewOf(base.r.bytes, sizeof base.r.bytes, t.sec, t.usec, &v));
        EXPECT_EQ(zt505t(v.elapsed), t.elapsed);
    }

    // Flags and missing values.
    struct {
        uint8_t flags;
        int16_t temperature, humidity;
        const char *t_text, *h_text;
        bool t_alarm, h_alarm, battery_alarm;
    } const cases[] = {
        {0x00, 215, 455, "", "", false, false, false},
        {0x01, -32768, 455, "- ", "", true, false, false},
        {0x0B, 215, -32768, "21.5 ", "- ", true, true, false},
        {0x07, -15, 0, "-1.5 ", "0.0 ", false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.flags));
        zt505t_record r;
        r.flags(c.flags).i16(40, c.temperature).i16(42, c.humidity);
        ASSERT_TRUE(Zt505ViewOf(r.r.bytes, sizeof r.r.bytes, kZt505tArrival, 400000, &v));
        EXPECT_EQ(zt505t(v.temperature), c.t_text);
        EXPECT_EQ(zt505t(v.humidity), c.h_text);
        EXPECT_EQ(v.temperature_alarm, c.t_alarm);
        EXPECT_EQ(v.humidity_alarm, c.h_alarm);
        EXPECT_EQ(v.battery_alarm, c.battery_alarm);
    }
}

namespace {

struct zt505t_bench : view_bench_test::view_bench {
    zt505t_bench()
        : view_bench("ZT505", {"CViewZT505Data"},
                     [](vqxw::doc_template_registry &docs, std::function<QMdiArea *()> area) {
                         LoggersRegisterZT505View(docs, std::move(area));
                     })
    {
    }
    CViewZT505Data *open()
    {
        CViewZT505Data *view = view_bench::open<CViewZT505Data>("CViewZT505Data");
        if (view != nullptr)
            view->clock = [](uint32_t *s, uint32_t *us) {
                *s = kZt505tArrival + 65;
                *us = 400000;
            };
        return view;
    }
    struct registration {
        registration() { DeviceRegisterSingleView(); }
        ~registration() { DeviceUnregisterSingleView(); }
    };
};

} // namespace

// The view through the device's command: cells enabled by the state and the presence flags,
// the texts and alarm looks; with the link lost the cells keep their texts, disabled.
TEST(Zt505View, CellsFollowTheRecordAndTheState)
{
    zt505t_bench::registration factory;
    zt505t_bench bench;
    ASSERT_NE(bench.device(), nullptr);
    CViewZT505Data *view = bench.open();
    ASSERT_NE(view, nullptr);
    zt505t_record r;
    r.flags(0x01 | 0x04 | 0x08);
    bench.show(view, r.r);
    const auto cell = [&](int c) -> const CStaticTextDisplayState & { return view->Cell(c)->State(); };
    EXPECT_EQ(cell(CViewZT505Data::kId).Text(), "000000FF ");
    EXPECT_EQ(cell(CViewZT505Data::kTemperature).Text(), "21,5 ");
    EXPECT_EQ(cell(CViewZT505Data::kElapsed).Text(), "1:05 ");
    EXPECT_TRUE(cell(CViewZT505Data::kTemperature).Alarm());
    EXPECT_TRUE(cell(CViewZT505Data::kBattery).Alarm());
    EXPECT_FALSE(cell(CViewZT505Data::kTemperature).Disabled());
    EXPECT_TRUE(cell(CViewZT505Data::kHumidity).Disabled());
    EXPECT_EQ(cell(CViewZT505Data::kHumidity).Text(), "");

    // Temperature gone from the reading: its cell disabled with its last text.
    r.flags(0x02).i16(42, 500);
    bench.show(view, r.r);
    EXPECT_TRUE(cell(CViewZT505Data::kTemperature).Disabled());
    EXPECT_EQ(cell(CViewZT505Data::kTemperature).Text(), "21,5 ");
    EXPECT_EQ(cell(CViewZT505Data::kHumidity).Text(), "50,0 ");
    EXPECT_FALSE(cell(CViewZT505Data::kBattery).Alarm());

    // No link: every cell disabled, the texts stay.
    r.i16(42, 600).u32(36, 0xABCDEF01);
    bench.show(view, r.r, 3);
    for (int c = 0; c < CViewZT505Data::kCells; ++c)
        EXPECT_TRUE(cell(c).Disabled()) << c;
    EXPECT_EQ(cell(CViewZT505Data::kId).Text(), "000000FF ");
    EXPECT_EQ(cell(CViewZT505Data::kHumidity).Text(), "50,0 ");
}
