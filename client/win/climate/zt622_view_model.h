// The logic of the ZT622 current-data windows, without widgets: what the data view, the ZT622S
// data view, the outputs view and the picture view show for one current-data record.
//
// A record is first read into zt622_view_fields (zt622_view_fields_of_record): the fields the
// engine's record carries are taken from their named places (records/zt622_layout.h), every
// other field keeps its "not carried" mark (kZt622Absent, 0x8000 for measurements,
// 0xFFFFFFFF for durations, an empty mask), which the views show as no value. The presenters
// then turn the fields into a zt622_panel: per control id the cell's text, colours, alarm,
// enabled and shown state, the texts of the label cells, and the status line the view writes
// itself. The views only push a panel into their cells.
//
// Pure apart from the string table (vqxw::load_string) and the decimal separator of
// format_number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

constexpr int64_t kZt622Absent = INT64_MIN;
constexpr int16_t kZt622NoValue = int16_t(-32768);
constexpr uint32_t kZt622NoTime = 0xFFFFFFFFu;

// RGB colours of the cells (0x00BBGGRR, as the value cell takes them).
constexpr uint32_t kZt622Green = 0x00FF00;
constexpr uint32_t kZt622Red = 0x0000FF;
constexpr uint32_t kZt622LightBlue = 0xFFC864; // RGB(100,200,255)

// A measurement with the flag that says whether its probe is fitted (empty: the record does not
// say; the probe then counts as fitted while it has a value).
struct zt622_probe {
    int16_t value = kZt622NoValue;
    std::optional<bool> fitted;
};

// The outputs of the data views, in the order of their rows.
enum zt622_output : unsigned {
    zt622_out_humidifier,
    zt622_out_drier,
    zt622_out_heater,
    zt622_out_cooler,
    zt622_out_preheater,
    zt622_out_aux_heat_exch,
    zt622_out_steam,
    zt622_out_air_flow,
    zt622_out_air_inlet,
    zt622_out_fresh_air,
    zt622_out_exhaust_fan,
    zt622_out_collective_fan,
    zt622_out_steam_humidifier,
    zt622_out_floor_humidifier,
    zt622_out_count
};

struct zt622_view_fields {
    uint32_t program_state = 0; // 0 runs, 1 no program, 2 newer than this client
    bool data_valid = false;
    uint32_t generation = 0;
    bool io_valid = false;
    bool xio_present = false;

    int64_t phase = kZt622Absent, next_phase = kZt622Absent, subphase = kZt622Absent;
    uint32_t phase_time = kZt622NoTime, cycle_time = kZt622NoTime;
    uint32_t next_phase_in = kZt622NoTime, subphase_end_in = kZt622NoTime;

    std::optional<uint32_t> status_flags, failure, outputs_present, sensors_present, gas_sensors;
    std::optional<uint64_t> output_auto, output_state;
    uint64_t alarms = 0;
    int64_t air_inlet_control = kZt622Absent, aux_heat_exch_config = kZt622Absent;
    int64_t crop_unit = kZt622Absent, humidity_mode = kZt622Absent, gas_mode = kZt622Absent;

    std::array<int, zt622_out_count> out{}; // %, -1 not carried

    int16_t room_temp = kZt622NoValue, room_temp_set = kZt622NoValue;
    int16_t room_rh = kZt622NoValue, room_rh_set = kZt622NoValue;
    int16_t outdoor_temp = kZt622NoValue, outdoor_rh = kZt622NoValue;
    int16_t outside_sent_temp = kZt622NoValue, outside_sent_rh = kZt622NoValue;
    int16_t inlet_temp = kZt622NoValue, inlet_rh = kZt622NoValue;
    int16_t humidity_set = kZt622NoValue, water_deficit = kZt622NoValue;
    int16_t evaporation = kZt622NoValue, heat_emission = kZt622NoValue;
    int16_t compost_temp = kZt622NoValue, compost_temp_set = kZt622NoValue;
    int16_t preheater_temp = kZt622NoValue, preheater_temp_set = kZt622NoValue;
    int16_t aux_heat_exch_temp = kZt622NoValue, cooler_temp = kZt622NoValue;
    int16_t heater_temp = kZt622NoValue, heater_temp_set = kZt622NoValue;
    int16_t co2 = kZt622NoValue, co2_set = kZt622NoValue, co2_outdoor = kZt622NoValue;
    int16_t co2_emission = kZt622NoValue;
    int16_t o2 = kZt622NoValue, o2_set = kZt622NoValue;
    int16_t air_speed = kZt622NoValue, pressure = kZt622NoValue, pressure_set = kZt622NoValue;

    // Psychrometers 1 to 4: RH, dry, wet.
    std::array<std::array<zt622_probe, 3>, 4> psych{};
    zt622_probe thermohygro_rh, thermohygro_temp;
    std::array<zt622_probe, 6> tc{};
    std::array<zt622_probe, 4> tac{};
    zt622_probe t_aux;
    std::array<zt622_probe, 8> tx{};
    std::array<zt622_probe, 4> tan{}, an{};

    // Outputs view.
    struct relay {
        int64_t function = kZt622Absent;
        int64_t pwm_period = kZt622Absent, level = kZt622Absent, on = kZt622Absent;
    };
    struct actuator {
        int64_t function = kZt622Absent;
        int64_t set = kZt622Absent, actual = kZt622Absent; // actual 255: not reported
    };
    struct serial {
        uint16_t a = 0, b = 0;
        uint8_t c = 0, d = 0;
        bool carried = false;
    };
    std::array<relay, 8> relays{};
    std::array<actuator, 16> act{};
    std::array<actuator, 2> gio{};
    std::array<actuator, 4> oca{};
    std::array<actuator, 9> mp{}; // [0] PP, [1..8] MP #1..#8
    std::array<serial, 9> mp_serial{};

    zt622_view_fields() { out.fill(-1); }
};

// The fields of a current-data record of at least ZT622_D_SIZE bytes (a shorter one: nothing
// valid).
zt622_view_fields zt622_view_fields_of_record(const uint8_t *record, size_t size);

struct zt622_cell {
    bool set_text = false; // false: the cell keeps its text
    std::string text;
    bool enabled = true;
    bool visible = true;
    bool alarm = false;
    bool own_colours = false; // false: yellow on black
    uint32_t text_colour = 0x00FFFF;
    uint32_t background = 0x000000;
};

struct zt622_panel {
    std::map<int, zt622_cell> cells;
    // Texts of label cells and form labels; labels shown or hidden and enabled or disabled with
    // their rows (a label absent from a map is left as it is).
    std::map<int, std::string> labels;
    std::map<int, bool> label_visible, label_enabled;
    // The view writes the status line itself (UpdateView's nonzero answer); base_status: that
    // line is the base view's ordinary text of the device state.
    bool own_status = false;
    bool base_status = false;
    std::string status;
    bool status_error = false;
};

// "%u s ", "%u m %02u s ", "%u h %02u m %02u s ", "%u d %02u h %02u m %02u s ".
std::string zt622_duration_text(uint32_t seconds);
// One value cell's text: "---- " for 0x8000, else the fixed-point number with blanks around.
std::string zt622_value_text(int32_t value, int decimals);

// The outside-air comparison: the RH text and percentage, the T text and percentage. The
// percentages are "---" when the room's mixing ratio or enthalpy is zero or not finite.
struct zt622_effect {
    bool valid = false;
    std::string rh_text, rh_percent, t_text, t_percent;
};
zt622_effect zt622_outside_effect(int16_t room_rh, int16_t room_temp, int16_t outside_rh,
                                  int16_t outside_temp);

// device_ok: the device state is OK.
zt622_panel zt622_data_panel(const zt622_view_fields &f, bool device_ok);
zt622_panel zt622s_data_panel(const zt622_view_fields &f, bool device_ok);
zt622_panel zt622_io_panel(const zt622_view_fields &f, bool device_ok);
zt622_panel zt622_screen_panel(const zt622_view_fields &f, bool device_ok);
