// The ZT620E's status and results views: the places of the record they read, the memory and
// records-read shares, the status cells by phase, source, mode and configuration bits, the
// results with their derived values and missing inputs, the refresh by device and program state,
// and a view filled from a published record and disabled when the device stops answering.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "climate/climate_string_ids.h"
#include "climate/zt620_device.h"
#include "climate/zt620e_views.h"
#include "common/units.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "ui/message.h"
#include "ui/message_box.h"

#include <cerrno>
#include <system_error>
#include "device/tests/device_test_support.h"
#include "zt620e_view_support.h"
#include "site/site_documents.h"
#include "ui/strings.h"

namespace {

// Indexes the cells by control id for lookup. A repeated id is reported as a failure and the later
// cell wins, so the size of the map counts distinct ids.
std::map<int, zt620e_cell_t> by_id(const std::vector<zt620e_cell_t> &cells)
{
    std::map<int, zt620e_cell_t> out;
    for (const zt620e_cell_t &c : cells) {
        EXPECT_EQ(out.count(c.id), 0u) << "cell " << c.id << " given twice";
        out[c.id] = c;
    }
    return out;
}

// A memory that is partly filled and fully read: 453 of 1000 gives 45,3%. Fields not set here keep
// the struct's defaults, and the status rows change only what they test.
zt620e_view_fields_t base_fields()
{
    zt620e_view_fields_t f;
    f.log_capacity = 1000;
    f.log_used = 453;
    f.log_read = 453;
    return f;
}

} // namespace

// The record's places as the state block orders them.
TEST(Zt620EViews, FieldsOfTheRecord)
{
    zt620e_data_t d;
    // Clears the whole record so that a place not written below reads as 0. The values that follow
    // mostly differ from each other, so a field read from the wrong place shows up as a wrong
    // number.
    std::memset(&d, 0, sizeof d);
    d.ident.app_state = 2;
    d.state.clock = 1700000000u;
    // The record's names do not match the view's here: log_first is read as the capacity and
    // log_last as the used count, while the view's own log_first and log_last come from value1 and
    // log_newest.
    d.state.log_first = 1000;
    d.state.log_last = 453;
    d.state.value1 = 11;
    d.state.log_newest = 22;
    d.state.byte1 = 1;
    // Each element carries its index: 100 is element 0, the ZT652 temperature, and 111 is element
    // 11, the psychrometer's outer humidity.
    for (int i = 0; i < 13; ++i)
        d.state.values3_15[i] = static_cast<uint16_t>(100 + i);
    // Has to follow the loop, which wrote 112 here. The predicted humidity must keep the bit
    // pattern 0x8000, which the cells show as dashes.
    d.state.values3_15[12] = 0x8000;
    d.state.bytes2_6[0] = 0x1F;
    d.state.bytes2_6[2] = 2;
    d.state.bytes2_6[3] = 1;
    d.state.bytes2_6[4] = 1;
    d.state.values16_26[0] = 650;
    // Set points are stored unsigned but read as signed: -15 is held as 65521 and must come back
    // as -15.
    d.state.values16_26[3] = static_cast<uint16_t>(-15);
    d.state.values30_31[0] = 215;
    d.state.values30_31[1] = 640;
    // Values 1 to 12 again mark the index: the compressor is 12, so it is read from element 11,
    // and the cooling bypass is 7, from element 6.
    for (int i = 0; i < 12; ++i)
        d.state.bytes7_28[i] = static_cast<uint8_t>(i + 1);
    d.state.values32_34[0] = 60;
    d.state.value66 = 301;
    // A position of -1 must come out as 0xFFFF, the value for which the status cells show a manual
    // read instead of a share.
    d.log_position = -1;
    const zt620e_view_fields_t f = Zt620EViewFieldsOf(d);
    EXPECT_EQ(f.program_state, 2);
    EXPECT_EQ(f.time, 1700000000u);
    EXPECT_EQ(f.log_capacity, 1000);
    EXPECT_EQ(f.log_used, 453);
    EXPECT_EQ(f.log_first, 11u);
    EXPECT_EQ(f.log_last, 22u);
    EXPECT_EQ(f.zt652_temp, 100);
    EXPECT_EQ(f.psych_out_rh, 111);
    EXPECT_EQ(f.rh_predicted, static_cast<int16_t>(0x8000));
    EXPECT_EQ(f.auto_flags, 0x1F);
    EXPECT_EQ(f.run_phase, 2);
    EXPECT_EQ(f.temp_source, 1);
    EXPECT_EQ(f.rh_set_point, 650);
    EXPECT_EQ(f.thermostat_temp_set_point, -15);
    EXPECT_EQ(f.temp_controlled, 215);
    EXPECT_EQ(f.rh_controlled, 640);
    EXPECT_EQ(f.out_cooling_alt, 1);
    EXPECT_EQ(f.out_humidifier_heating, 6);
    EXPECT_EQ(f.cooling_bypass, 7);
    EXPECT_EQ(f.compressor, 12);
    EXPECT_EQ(f.log_period, 60);
    EXPECT_EQ(f.humidifier_temp_set_point, 301);
    EXPECT_EQ(f.log_read, 0xFFFF);
}

// The share has one decimal and is rounded, so 2 of 3 gives 66,7. A whole of 0 never reaches a
// division result: zero_full decides between "100,0%" and a bare "-", which has no trailing space.
TEST(Zt620EViews, ShareTexts)
{
    const struct {
        uint32_t part, whole;
        bool zero_full;
        // Used only between the whole percent and its decimal.
        char separator;
        const char *text;
    } cases[] = {
        {453, 1000, false, ',', "45,3% (453/1000) "},
        {453, 1000, false, '.', "45.3% (453/1000) "},
        {0, 0, false, ',', "-"},        // no capacity: no share
        {0, 0, true, ',', "100,0% (0/0) "}, // nothing to read: all read
        {1, 3, false, ',', "33,3% (1/3) "},
        {2, 3, false, ',', "66,7% (2/3) "},
        {65535, 65535, false, ',', "100,0% (65535/65535) "},
        {65535, 1, false, ',', "6553500,0% (65535/1) "}, // more used than held: not cut to 16 bits
    };
    for (const auto &c : cases)
        EXPECT_EQ(Zt620EShareText(c.part, c.whole, c.zero_full, c.separator).toStdString(), c.text)
            << c.part << "/" << c.whole;
}

TEST(Zt620EViews, StatusCells)
{
    // One change to the base fields and the single cell it is expected to affect. The set
    // functions capture nothing, so they convert to plain function pointers.
    struct status_case {
        const char *what;
        void (*set)(zt620e_view_fields_t &);
        int id;
        const char *text; // null: the cell keeps its text
        bool enabled;
        uint32_t colour;
    };
    // Colours hold red in the lowest byte, so 0x0000FF is red. Plain values are yellow, ON and A
    // green, OFF and R red.
    const uint32_t Y = kValueCellYellow, G = 0x00FF00, R = 0x0000FF;
    // The rows tie auto_flags to loops: bit 0 humidity, bit 1 temperature, bit 2 humidifier, bit 3
    // air, bit 4 exchanger. A clear bit means manual, which disables that loop's set value: 3 has
    // bits 0 and 1 only, so the humidifier's cell 1022 is disabled. Alternative cooling needs
    // config_flags 1 together with bit 1: cell 1023 then shows 40 instead of 9, and 0x12 disables
    // the exchanger's set value although bit 4 is set.
    const status_case cases[] = {
        {"phase off", [](zt620e_view_fields_t &f) { f.run_phase = 0; }, 1047, "WYŁĄCZENIE ", true, Y},
        {"phase work", [](zt620e_view_fields_t &f) { f.run_phase = 2; }, 1047, "PRACA ", true, Y},
        {"phase other", [](zt620e_view_fields_t &f) { f.run_phase = 7; }, 1047, "7 ", true, Y},
        {"fill", [](zt620e_view_fields_t &) {}, 1895, "45,3% (453/1000) ", true, Y},
        {"fill, no capacity", [](zt620e_view_fields_t &f) { f.log_capacity = 0; }, 1895, "-", true, Y},
        {"manual read", [](zt620e_view_fields_t &f) { f.log_read = 0xFFFF; }, 1896, "< odczyt ręczny > ", true, Y},
        {"empty memory: all read", [](zt620e_view_fields_t &f) { f.log_used = 0; f.log_read = 0; }, 1896,
         "100,0% (0/0) ", true, Y},
        {"empty memory: no first", [](zt620e_view_fields_t &f) { f.log_used = 0; }, 1636, "- ", true, Y},
        {"empty memory: no last", [](zt620e_view_fields_t &f) { f.log_used = 0; }, 1637, "- ", true, Y},
        {"period", [](zt620e_view_fields_t &f) { f.log_period = 60; }, 1049, "60 ", true, Y},
        {"T source ZT652", [](zt620e_view_fields_t &f) { f.temp_source = 2; }, 1045, "ZT-652 ", true, Y},
        {"T source 3 keeps", [](zt620e_view_fields_t &f) { f.temp_source = 3; }, 1045, nullptr, true, Y},
        {"RH source psychrometer", [](zt620e_view_fields_t &f) { f.rh_source = 1; }, 1046, "PSYCHROMETR ", true, Y},
        {"RH source 2 keeps", [](zt620e_view_fields_t &f) { f.rh_source = 2; }, 1046, nullptr, true, Y},
        {"no value", [](zt620e_view_fields_t &f) { f.temp_controlled = static_cast<int16_t>(0x8000); }, 1011,
         " ---- ", true, Y},
        {"T set, manual: disabled", [](zt620e_view_fields_t &f) { f.auto_flags = 0; f.temp_set_point = 200; },
         1014, " 20.0 ", false, Y},
        {"T set, automatic", [](zt620e_view_fields_t &f) { f.auto_flags = 2; f.temp_set_point = 200; }, 1014,
         " 20.0 ", true, Y},
        {"RH predicted by bit 0", [](zt620e_view_fields_t &f) { f.auto_flags = 1; }, 1016, " 0.0 ", true, Y},
        {"humidifier set by bit 2", [](zt620e_view_fields_t &f) { f.auto_flags = 3; }, 1022, " 0.0 ", false, Y},
        {"exchanger set: bit 4", [](zt620e_view_fields_t &f) { f.auto_flags = 0x10; }, 1015, " 0.0 ", true, Y},
        {"exchanger set: alternative cooling disables",
         [](zt620e_view_fields_t &f) { f.auto_flags = 0x12; f.config_flags = 1; }, 1015, " 0.0 ", false, Y},
        {"cooling: alternative with bit 1",
         [](zt620e_view_fields_t &f) { f.auto_flags = 2; f.config_flags = 1; f.out_cooling_alt = 40; f.out_cooling = 9; },
         1023, "40 ", true, Y},
        {"cooling: alternative without bit 1",
         [](zt620e_view_fields_t &f) { f.config_flags = 1; f.out_cooling_alt = 40; f.out_cooling = 9; }, 1023, "9 ",
         true, Y},
        {"heating", [](zt620e_view_fields_t &f) { f.out_heating = 100; }, 1021, "100 ", true, Y},
        {"compressor on", [](zt620e_view_fields_t &f) { f.compressor = 5; }, 1042, "ON", true, G},
        {"bypass off", [](zt620e_view_fields_t &f) { f.cooling_bypass = 0; }, 1037, "OFF", true, R},
        {"RH mode automatic", [](zt620e_view_fields_t &f) { f.auto_flags = 1; }, 1065, "A", true, G},
        {"exchanger mode manual", [](zt620e_view_fields_t &f) { f.auto_flags = 0x0F; }, 1068, "R", true, R},
        {"air mode bit 3", [](zt620e_view_fields_t &f) { f.auto_flags = 8; }, 1069, "A", true, G},
    };
    for (const status_case &c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh fields for each row, so that one row's change cannot reach the next.
        zt620e_view_fields_t f = base_fields();
        c.set(f);
        // The comma affects only the share texts; measurements such as " 20.0 " keep their point.
        const auto cells = by_id(Zt620EStatusCells(f, ','));
        // Stops the test here, because at() below would throw for a missing id.
        ASSERT_EQ(cells.count(c.id), 1u);
        const zt620e_cell_t &cell = cells.at(c.id);
        EXPECT_EQ(cell.enabled, c.enabled);
        // A source code without a name must leave the cell's text as it was. The enabled flag is
        // already checked; text and colour have no meaning for KEEP.
        if (c.text == nullptr) {
            EXPECT_EQ(cell.kind, zt620e_cell_t::KEEP);
            continue;
        }
        EXPECT_EQ(cell.kind, zt620e_cell_t::TEXT);
        EXPECT_EQ(cell.text.toStdString(), c.text);
        EXPECT_EQ(cell.colour, c.colour);
    }
    // Every cell of the form is written, the hidden 1020 and 1044 never.
    const auto all = by_id(Zt620EStatusCells(base_fields(), ','));
    // Duplicates were reported by by_id, so 35 is the number of different cells.
    EXPECT_EQ(all.size(), 35u);
    EXPECT_EQ(all.count(1020) + all.count(1044), 0u);
}

// Three pairs of temperature and humidity in tenths. The first is complete at 20.0 and 50.0, the
// second lacks its humidity and the third its temperature, so either gap alone has to suppress the
// derived values.
TEST(Zt620EViews, ResultsCells)
{
    zt620e_view_fields_t f;
    f.zt652_temp = 200;
    f.zt652_rh = 500;
    f.psych_in_dry = 200;
    f.psych_in_rh = static_cast<int16_t>(0x8000);
    f.psych_out_dry = static_cast<int16_t>(0x8000);
    f.psych_out_rh = 500;
    f.aux_temp = -55;
    const auto cells = by_id(Zt620EResultsCells(f));
    EXPECT_EQ(cells.size(), 21u);
    int dew = 0;
    double mixing = 0, enthalpy = 0;
    // The expected numbers come from the shared conversion itself, so this checks which cell gets
    // which value and how it is formatted, not the formulas.
    humidity_derived_values(200, 500, &dew, &mixing, &enthalpy);
    EXPECT_EQ(cells.at(1014).text, CDeviceZT620EDisplay::MeasurementText(static_cast<int16_t>(dew)));
    EXPECT_EQ(cells.at(1013).text, CDeviceZT620EDisplay::DoubleText(enthalpy));
    EXPECT_EQ(cells.at(1015).text, CDeviceZT620EDisplay::DoubleText(mixing));
    EXPECT_EQ(cells.at(1015).text.toStdString().back(), ' ');
    // A column with a missing input derives nothing.
    for (int id : {1017, 1016, 1018, 1020, 1019, 1021})
        EXPECT_EQ(cells.at(id).text.toStdString(), " ---- ") << id;
    EXPECT_EQ(cells.at(1009).text.toStdString(), " ---- ");
    // -55 tenths: the sign must appear once, in front, and not again in the decimal.
    EXPECT_EQ(cells.at(1004).text.toStdString(), " -5.5 ");
    // Derived values are padded to three decimals and end with a space.
    EXPECT_EQ(CDeviceZT620EDisplay::DoubleText(8.5).toStdString(), "8.500 ");
}

TEST(Zt620EViews, RefreshByProgramState)
{
    // The program state counts only when the device works and a record exists. Both failing rows
    // use program 0, which would otherwise fill the cells. State 3 leaves the cells untouched, and
    // a text of 0 means no status message.
    const struct {
        bool ok, record;
        uint8_t program;
        zt620e_refresh_t::action_t action;
        unsigned text;
    } cases[] = {
        {true, true, 0, zt620e_refresh_t::FILL, 0},
        {true, true, 1, zt620e_refresh_t::DISABLE, vqxw::IDS_ZT620E_VIEW_NO_PROGRAM},
        {true, true, 2, zt620e_refresh_t::DISABLE, vqxw::IDS_ZT620E_VIEW_BAD_PROGRAM},
        {true, true, 3, zt620e_refresh_t::LEAVE, 0},
        {false, true, 0, zt620e_refresh_t::DISABLE, 0},
        {true, false, 0, zt620e_refresh_t::DISABLE, 0},
    };
    for (const auto &c : cases) {
        const zt620e_refresh_t r = Zt620ERefreshOf(c.ok, c.record, c.program);
        EXPECT_EQ(r.action, c.action) << int(c.program) << c.ok << c.record;
        EXPECT_EQ(r.status_text, c.text);
    }
    EXPECT_EQ(vqxw::load_string(vqxw::IDS_ZT620E_VIEW_NO_PROGRAM).toStdString(), "Brak programu w regulatorze !");
}

// The views on a published record: the cells filled, then disabled once the device's state is
// an error, and filled again when it works.
TEST(Zt620EViews, ViewsFollowTheRecord)
{
    zt620e_data_t d = zt620e_test::e_record();
    d.state.values3_15[0] = 215; // ZT652 temperature
    d.state.bytes2_6[2] = 2;     // work
    d.state.log_first = 1000;
    d.state.log_last = 453;
    zt620e_test::e_site bench(d);
    CDocDevice doc;
    // Fatal on failure, since everything below uses the device of the opened document.
    ASSERT_TRUE(bench.open(doc));
    ASSERT_NE(doc.Device(), nullptr);
    CViewZT620EDataStatus status(doc);
    CViewZT620EDataResults results(doc);
    // The first fill takes the record that is already published, so no update call is needed
    // before the checks.
    status.OnInitialUpdate();
    results.OnInitialUpdate();
    EXPECT_EQ(status.Cell(1047)->State().Text(), "PRACA ");
    EXPECT_FALSE(status.Cell(1047)->State().Disabled());
    EXPECT_EQ(results.Cell(1011)->State().Text(), " 21.5 ");
    EXPECT_EQ(doc.title(), doc.Device()->GetDisplayName());

    // Publishes the same record with the device in an error state. The views are then refreshed by
    // hand, as each OnUpdate reads the state again.
    bench.record(d, 3);
    status.OnUpdate();
    results.OnUpdate();
    EXPECT_TRUE(status.Cell(1047)->State().Disabled());
    EXPECT_TRUE(results.Cell(1011)->State().Disabled());
    // Disabling a cell does not clear it; the last value stays in its state.
    EXPECT_EQ(results.Cell(1011)->State().Text(), " 21.5 ");

    // A different temperature shows that the cell is really filled again: merely enabling it would
    // leave " 21.5 ".
    d.state.values3_15[0] = 230;
    bench.record(d);
    results.OnUpdate();
    EXPECT_FALSE(results.Cell(1011)->State().Disabled());
    EXPECT_EQ(results.Cell(1011)->State().Text(), " 23.0 ");
}

namespace {
// A ZT620E whose device lock can fail (as a lock the system cannot take).
class zt620e_failing_lock : public CDeviceZT620E {
public:
    using CDeviceZT620E::CDeviceZT620E;
    // Static because the device is created by the factory while the document opens, so the test
    // can switch the failure without holding the object.
    static inline bool fail = false;
    void Lock() override
    {
        // Throws before the base class takes the lock, so no lock is left held after a failure.
        if (fail)
            throw std::system_error(EDEADLK, std::generic_category(), "device lock");
        CDeviceZT620E::Lock();
    }
};
} // namespace

// A refresh whose device lock fails leaves the handler quietly: the cells disabled, the error
// shown once; the next refresh fills them again.
TEST(Zt620EViews, LockFailureDisablesTheCells)
{
    // Replaces the factory for this device type. It has to happen before the document is opened,
    // because that is when the device is created.
    DeviceFactoryRegister(54, [](vqxc::device *d, CSite *s) -> CDeviceGeneric * {
        return new zt620e_failing_lock(d, s);
    });
    // A destructor does the clean-up so that it also runs when an ASSERT leaves the test early.
    // Declared before the bench and the document, it acts after both are destroyed, and later
    // tests get the ordinary device again.
    struct restore {
        ~restore()
        {
            zt620e_failing_lock::fail = false;
            ClimateRegisterZT620();
        }
    } restore_factories;
    zt620e_test::e_site bench(zt620e_test::e_record());
    CDocDevice doc;
    ASSERT_TRUE(bench.open(doc));
    // Shows that the replaced factory was used; with the ordinary device the flag would have no
    // effect and the test would prove nothing.
    ASSERT_NE(dynamic_cast<zt620e_failing_lock *>(doc.Device()), nullptr);
    CViewZT620EDataStatus view(doc);
    view.OnInitialUpdate();
    // The cell must start enabled, otherwise finding it disabled later would say nothing about the
    // failed lock.
    ASSERT_FALSE(view.Cell(1047)->State().Disabled());
    {
        // Answers the error box, and lives only in this block so that the count covers just the
        // failing refresh.
        vqxw::message_box_script boxes({vqxw::IDOK});
        // Set only now, since opening and the first fill must be able to take the lock.
        zt620e_failing_lock::fail = true;
        // Sent as a message and not called directly, so the path through the view's handler is
        // what must keep the exception in.
        EXPECT_NO_THROW(vqxw::send_message(&view, vqxw::WM_DATA_CHANGED));
        zt620e_failing_lock::fail = false;
        EXPECT_TRUE(view.Cell(1047)->State().Disabled());
        // A mode cell besides the phase cell, to show that the failure disables more than one kind
        // of cell.
        EXPECT_TRUE(view.Cell(1065)->State().Disabled());
        EXPECT_EQ(boxes.boxes().size(), 1u);
    }
    // The same message with a working lock is enough to recover; neither the document nor the view
    // is opened again.
    vqxw::send_message(&view, vqxw::WM_DATA_CHANGED);
    EXPECT_FALSE(view.Cell(1047)->State().Disabled());
}
