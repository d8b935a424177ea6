// The device-model table.
#include "records/device_records.h"

#include <cstring>

#include "records/bacnet_record.h"
#include "records/cal_aero_record.h"
#include "records/cpower50_record.h"
#include "records/cumulative_record.h"
#include "records/depot_logger_record.h"
#include "records/device_types.h"
#include "records/dov2idi_record.h"
#include "records/flow_records.h"
#include "records/gsm_record.h"
#include "records/instrument_records.h"
#include "records/k480_record.h"
#include "records/meter_records.h"
#include "records/modbus_universal_record.h"
#include "records/panel_records.h"
#include "records/radio_logger_records.h"
#include "records/receiver_record.h"
#include "records/viv2udo_record.h"
#include "records/zt418_record.h"
#include "records/zt426_record.h"
#include "records/zt428_record.h"
#include "records/zt681_record.h"
#include "records/zt684_record.h"
#include "records/zt512_record.h"
#include "records/zt514_record.h"
#include "records/zt620a_record.h"
#include "records/zt620c_record.h"
#include "records/zt620d_record.h"
#include "records/zt620e_record.h"
#include "records/zt622_record.h"
#include "records/zt624_record.h"
#include "records/zt505_record.h"
#include "records/zt821_record.h"
#include "records/zt230_record.h"
#include "records/zt416_record.h"
#include "records/zt420_record.h"
#include "records/zt432_record.h"
#include "records/zt436_record.h"
#include "records/zt826_record.h"
#include "records/zt643_record.h"
#include "records/zt522_record.h"
#include "records/zt647gprs_record.h"
#include "records/zt691_record.h"
#include "records/zt310_record.h"
#include "records/zt667_record.h"
#include "records/zt672_record.h"
#include "records/zt820_record.h"
#include "records/zt952_record.h"
#include "records/ztdm9_record.h"

// A row's type number is its name's in the device-type table; a name the table does not have
// stops the build.
#define MODEL_ROW(name, size, codec, version)                                                      \
    { name, vqx_device_type_of(name), size, codec, version }
#define K480_ROW(name)                                                                             \
    MODEL_ROW(name, VQXS_K480_RECORD_SIZE, vqxs_k480_data_serialize, VQXS_K480_RECORD_VERSION)

constexpr vqxc_device_model_t vqxc_device_models[] = {
    // The K480 sensor family: one record and codec for every member.
    K480_ROW("K480"),
    K480_ROW("ZT318"),
    K480_ROW("ZT412D"),
    K480_ROW("ZT414_K480"),
    K480_ROW("ZT418_K480"),
    K480_ROW("ZT643_K480"),
    K480_ROW("ZT652"),
    K480_ROW("ZT652A"),
    K480_ROW("ZT652AT"),
    K480_ROW("ZT652T"),
    K480_ROW("ZT652E"),
    K480_ROW("ZT654"),
    K480_ROW("ZT656"),
    K480_ROW("ZT658"),
    K480_ROW("ZT658T"),
    K480_ROW("ZT661"),
    K480_ROW("ZT663"),
    K480_ROW("ZT665"),
    K480_ROW("ZT686"),
    // The client builds the ZT663 class for this model, hence ZT663's code.
    {"ZT691-K480", vqx_device_type_of("ZT663"), VQXS_K480_RECORD_SIZE, vqxs_k480_data_serialize,
     VQXS_K480_RECORD_VERSION},
    K480_ROW("ZT695"),
    K480_ROW("ZT698"),
    K480_ROW("ZT702"),
    K480_ROW("ZT704"),
    K480_ROW("ZT820-K480"),
    K480_ROW("ZT824-K480"),
    K480_ROW("ZT940"),
    K480_ROW("ZT941"),
    K480_ROW("ZT944"),
    K480_ROW("ZT946"),
    K480_ROW("ZT948"),
    K480_ROW("ZT949"),
    K480_ROW("ZT952-K480"),
    K480_ROW("ZT633"),
    // The Wi-Fi loggers: a header and the list of the device's loggers.
    MODEL_ROW("ZT512", sizeof(vqxc_zt512_data_t), vqxc_zt512_data_serialize,
              VQXC_ZT512_RECORD_VERSION),
    MODEL_ROW("ZT527", sizeof(vqxc_zt512_data_t), vqxc_zt527_data_serialize,
              VQXC_ZT527_RECORD_VERSION),
    // The GSM logger: a header and the list of the device's loggers.
    MODEL_ROW("ZT514", sizeof(vqxc_zt514_data_t), vqxc_zt514_data_serialize,
              VQXC_ZT514_RECORD_VERSION),
    // The ZT620 climate controllers (the ZT620B's record is never filled).
    MODEL_ROW("ZT620A", sizeof(zt620a_data_t), vqxs_zt620a_data_serialize,
              VQXS_ZT620A_RECORD_VERSION),
    MODEL_ROW("ZT620B", VQXS_ZT620B_DATA_SIZE, nullptr, 0),
    MODEL_ROW("ZT620C", sizeof(zt620c_data_t), vqxs_zt620c_data_serialize,
              VQXS_ZT620C_RECORD_VERSION),
    MODEL_ROW("ZT620D", sizeof(zt620d_data_t), vqxs_zt620d_data_serialize,
              VQXS_ZT620D_RECORD_VERSION),
    MODEL_ROW("ZT620E", sizeof(zt620e_data_t), vqxs_zt620e_data_serialize,
              VQXS_ZT620E_RECORD_VERSION),
    // The ZT622 controller: its driver's current-data record, raw.
    MODEL_ROW("ZT622", VQXS_ZT622_RECORD_SIZE, vqxs_zt622_data_serialize,
              VQXS_ZT622_RECORD_VERSION),
    // The S variant of the ZT622: the same controller record.
    MODEL_ROW("ZT622S", VQXS_ZT622_RECORD_SIZE, vqxs_zt622_data_serialize,
              VQXS_ZT622_RECORD_VERSION),
    // The ZT624 and ZT626 controllers: identity, state and the server's tail, raw.
    MODEL_ROW("ZT624", VQXS_ZT624_RECORD_SIZE, vqxs_zt624_data_serialize,
              VQXS_ZT624_RECORD_VERSION),
    MODEL_ROW("ZT626", VQXS_ZT626_RECORD_SIZE, vqxs_zt626_data_serialize,
              VQXS_ZT624_RECORD_VERSION),
    // The storage logger: its logger record as one block; the shipment terminals: a receiver
    // record of 248-byte units.
    MODEL_ROW("DEPOT-LOGGER", sizeof(vqxc_depot_data_t), vqxc_depot_data_serialize,
              VQXC_DEPOT_RECORD_VERSION),
    MODEL_ROW("CARGO-LOGGER", sizeof(vqxc_receiver_data_t), vqxc_cargo_data_serialize,
              VQXC_CARGO_RECORD_VERSION),
    // Any Modbus instrument from a configured register map: its list of register values.
    MODEL_ROW("MODBUS_UNIVERSAL", sizeof(vqxc_mbu_data_t), vqxc_modbus_universal_data_serialize,
              VQXC_MBU_RECORD_VERSION),
    // Any BACnet device's configured objects: their values, the log period and the counter of
    // changed object texts.
    MODEL_ROW("BACNET", sizeof(vqxc_bacnet_data_t), vqxc_bacnet_data_serialize,
              VQXC_BACNET_RECORD_VERSION),
    // The relay module: identity words and the eight relay states.
    MODEL_ROW("ZT821", VQXC_ZT821_RECORD_SIZE, vqxc_zt821_data_serialize,
              VQXC_ZT821_RECORD_VERSION),
    // The particulate-matter meter: its driver's information, status and configuration, raw.
    MODEL_ROW("ZT952", VQXS_ZT952_RECORD_SIZE, vqxs_zt952_data_serialize,
              VQXS_ZT952_RECORD_VERSION),
    MODEL_ROW("ZT505", VQXS_ZT505_RECORD_SIZE, vqxs_zt505_data_serialize,
              VQXS_ZT505_RECORD_VERSION),
    // The data-acquisition modules: one raw 11812-byte block (records/ztdm9_record.h).
    MODEL_ROW("ZT424", VQXS_ZTDM9_RECORD_SIZE, vqxs_ztdm9_data_serialize,
              VQXS_ZTDM9_RECORD_VERSION),
    MODEL_ROW("ZT438", VQXS_ZTDM9_RECORD_SIZE, vqxs_ztdm9_data_serialize,
              VQXS_ZTDM9_RECORD_VERSION),
    // The recorder that calls the GPRS server: its fields one by one.
    MODEL_ROW("ZT647GPRS", VQXS_ZT647GPRS_RECORD_SIZE, vqxs_zt647gprs_data_serialize,
              VQXS_ZT647GPRS_RECORD_VERSION),
    // The four-channel printing logger: its fields one by one in its own order.
    MODEL_ROW("ZT522", VQXS_ZT522_RECORD_SIZE, vqxs_zt522_data_serialize,
              VQXS_ZT522_RECORD_VERSION),
    // The radio-network logger systems: a header and the list of the system's loggers.
    MODEL_ROW("ZT516", sizeof(vqxc_zt516_data_t), vqxc_zt516_data_serialize,
              VQXC_ZT516_RECORD_VERSION),
    MODEL_ROW("ZT529", sizeof(vqxc_zt529_data_t), vqxc_zt529_data_serialize,
              VQXC_ZT529_RECORD_VERSION),
    MODEL_ROW("VQA", sizeof(vqxc_receiver_data_t), vqxc_vqa_data_serialize,
              VQXC_VQA_RECORD_VERSION),
    MODEL_ROW("VOYAGE-LOGGER-B", sizeof(vqxc_receiver_data_t), vqxc_vgb_data_serialize,
              VQXC_VQA_RECORD_VERSION),
    // Other makers' small instruments: the driver's answer record (a raw block but the
    // WXT520's); the GPS fix goes through the SR50A's block of the same size.
    MODEL_ROW("HERACELL240", VQXS_HERACELL240_DATA_SIZE, vqxs_heracell240_data_serialize,
              VQXS_INSTRUMENT_RECORD_VERSION),
    MODEL_ROW("WXT520", VQXS_WXT520_DATA_SIZE, vqxs_wxt520_data_serialize,
              VQXS_INSTRUMENT_RECORD_VERSION),
    MODEL_ROW("WSH", VQXS_WSH_DATA_SIZE, vqxs_wsh_data_serialize, VQXS_INSTRUMENT_RECORD_VERSION),
    MODEL_ROW("SR50A", VQXS_SR50A_DATA_SIZE, vqxs_sr50a_data_serialize,
              VQXS_INSTRUMENT_RECORD_VERSION),
    MODEL_ROW("GPS", VQXS_GPS_DATA_SIZE, vqxs_sr50a_data_serialize, VQXS_INSTRUMENT_RECORD_VERSION),
    MODEL_ROW("SEMLDA", VQXS_SEMLDA_DATA_SIZE, vqxs_semlda_data_serialize,
              VQXS_INSTRUMENT_RECORD_VERSION),
    MODEL_ROW("CS450", VQXS_CS450_DATA_SIZE, vqxs_cs450_data_serialize,
              VQXS_INSTRUMENT_RECORD_VERSION),
    MODEL_ROW("I7188E", VQXS_I7188E_DATA_SIZE, vqxs_i7188e_data_serialize,
              VQXS_INSTRUMENT_RECORD_VERSION),
    MODEL_ROW("ADAM4017", VQXS_ADAM4017_DATA_SIZE, vqxs_adam4017_data_serialize,
              VQXS_INSTRUMENT_RECORD_VERSION),
    MODEL_ROW("MPP04", VQXS_MPP04_DATA_SIZE, vqxs_mpp04_data_serialize,
              VQXS_INSTRUMENT_RECORD_VERSION),
    MODEL_ROW("FLOW", VQXS_FLOW_DATA_SIZE, vqxs_flow_data_serialize,
              VQXS_INSTRUMENT_RECORD_VERSION),
    // The climate chamber's appliance record travels through the ZT952's raw codec.
    MODEL_ROW("MEMMERT", VQXS_ZT952_RECORD_SIZE, vqxs_zt952_data_serialize,
              VQXS_INSTRUMENT_RECORD_VERSION),
    // Other makers' instruments and cameras.
    MODEL_ROW("CO2A", sizeof(co2a_data_t), vqxs_co2a_data_serialize, VQXS_METER_RECORD_VERSION),
    MODEL_ROW("MA500", sizeof(ma500_data_t), vqxs_ma500_data_serialize, VQXS_METER_RECORD_VERSION),
    MODEL_ROW("ODE2", sizeof(ode2_data_t), ode2_data_serialize, VQXS_METER_RECORD_VERSION),
    // The text displays: a 16-bit value.
    MODEL_ROW("DWK", 2, vqxs_display_data_serialize, VQXS_METER_RECORD_VERSION),
    MODEL_ROW("ASC105", 2, vqxs_display_data_serialize, VQXS_METER_RECORD_VERSION),
    MODEL_ROW("MML16R", 2, vqxs_display_data_serialize, VQXS_METER_RECORD_VERSION),
    // The ZT140 and ZT145 display boards: the revision of their variable lists.
    MODEL_ROW("ZT140", 2, vqxs_display_data_serialize, VQXS_METER_RECORD_VERSION),
    MODEL_ROW("ZT145", 2, vqxs_display_data_serialize, VQXS_METER_RECORD_VERSION),
    MODEL_ROW("CAMERA", sizeof(camera_info_t), vqxs_camera_data_serialize,
              VQXS_METER_RECORD_VERSION),
    MODEL_ROW("PCC50", sizeof(pcc50_data_t), vqxs_pcc50_data_serialize, VQXS_METER_RECORD_VERSION),
    MODEL_ROW("PLANET_ICA102", sizeof(planet_ica102_status_t), vqxs_planet_ica102_data_serialize,
              VQXS_METER_RECORD_VERSION),
    // The air-flow probe and transmitters (the ZT704SER travels as the ZT702SER), and the stand
    // on which they are calibrated.
    MODEL_ROW("ZT548SER", VQXS_ZT548SER_DATA_SIZE, vqxs_zt548ser_data_serialize,
              VQXS_FLOW_RECORD_VERSION),
    MODEL_ROW("ZT702SER", VQXS_ZT702SER_DATA_SIZE, vqxs_zt702ser_data_serialize,
              VQXS_FLOW_RECORD_VERSION),
    MODEL_ROW("ZT704SER", VQXS_ZT702SER_DATA_SIZE, vqxs_zt702ser_data_serialize,
              VQXS_FLOW_RECORD_VERSION),
    MODEL_ROW("CAL_AERO", sizeof(cal_aero_data_t), vqxs_cal_aero_data_serialize,
              VQXS_CAL_AERO_RECORD_VERSION),
    // The switched measurement: the input cycle and one slot per input.
    MODEL_ROW("CUMULATIVE", sizeof(vqxc_cumulative_data_t), vqxc_cumulative_data_serialize,
              VQXC_CUMULATIVE_RECORD_VERSION),
    // The GSM modem: the status word, the modem's answer texts, registration and SMS centre.
    MODEL_ROW("GSM", VQXC_GSM_RECORD_SIZE, vqxc_gsm_data_serialize, VQXC_GSM_RECORD_VERSION),
    // The GPRS gateway: its driver's state record.
    MODEL_ROW("VIV2UDO", VQXC_VIV2UDO_RECORD_SIZE, vqxc_viv2udo_data_serialize,
              VQXC_VIV2UDO_RECORD_VERSION),
    // The serial-to-Ethernet converter: its identification.
    MODEL_ROW("DOV2IDI", VQXC_DOV2IDI_RECORD_SIZE, vqxc_dov2idi_data_serialize,
              VQXC_DOV2IDI_RECORD_VERSION),
    // The road-weather display: the display record as shown.
    MODEL_ROW("CPOWER50", VQXC_CPOWER50_RECORD_SIZE, vqxc_cpower50_data_serialize,
              VQXC_CPOWER50_RECORD_VERSION),
    // The panel recorders: one record for all three models, the ZT647's with the panel's name,
    // the ZT643v3's of its one interface.
    MODEL_ROW("ZT645", VQXS_ZT645_DATA_SIZE, vqxs_zt645_data_serialize,
              VQXS_PANEL_RECORD_VERSION),
    MODEL_ROW("ZT647", VQXS_ZT647_DATA_SIZE, vqxs_zt647_data_serialize,
              VQXS_PANEL_RECORD_VERSION),
    MODEL_ROW("ZT643v3", VQXS_ZT643V3_DATA_SIZE, vqxs_zt643v3_data_serialize,
              VQXS_PANEL_RECORD_VERSION),
    // The letter-command panel recorders: one record for both, the ZT674's with its
    // regulation state.
    MODEL_ROW("ZT643", VQXS_ZT643_DATA_SIZE, vqxs_zt643_data_serialize,
              VQXS_ZT643_RECORD_VERSION),
    MODEL_ROW("ZT674", VQXS_ZT674_DATA_SIZE, vqxs_zt674_data_serialize,
              VQXS_ZT643_RECORD_VERSION),
    // The regulator: its identification, readings, track parameters, drive and PID state.
    MODEL_ROW("ZT418", VQXS_ZT418_DATA_SIZE, vqxs_zt418_data_serialize,
              VQXS_ZT418_RECORD_VERSION),
    // The outside-air module on the controllers' line: its version, sensor reading and serial.
    MODEL_ROW("ZT426", VQXS_ZT426_DATA_SIZE, vqxs_zt426_data_serialize,
              VQXS_ZT426_RECORD_VERSION),
    // The rain-gauge module: identity, clock, the rain gauge and the K480 sensors of its bus.
    MODEL_ROW("ZT428", VQXS_ZT428_DATA_SIZE, vqxs_zt428_data_serialize,
              VQXS_ZT428_RECORD_VERSION),
    // The data concentrator: identification, clock, memory counts and its sixteen channels.
    MODEL_ROW("ZT681", VQXS_ZT681_DATA_SIZE, vqxs_zt681_data_serialize,
              VQXS_ZT681_RECORD_VERSION),
    // The weather station: identification, status, memory use, supply and its nine modules.
    MODEL_ROW("ZT684", VQXS_ZT684_DATA_SIZE, vqxs_zt684_data_serialize,
              VQXS_ZT684_RECORD_VERSION),
    // The maker's Modbus modules.
    MODEL_ROW("ZT432", VQXC_ZT432_RECORD_SIZE, vqxc_zt432_data_serialize,
              VQXC_ZT432_RECORD_VERSION),
    MODEL_ROW("ZT434", VQXC_ZT434_RECORD_SIZE, vqxc_zt434_data_serialize,
              VQXC_ZT434_RECORD_VERSION),
    MODEL_ROW("ZT436", VQXC_ZT436_RECORD_SIZE, vqxc_zt436_data_serialize,
              VQXC_ZT436_RECORD_VERSION),
    MODEL_ROW("ZT416", VQXC_ZT416_RECORD_SIZE, vqxc_zt416_data_serialize,
              VQXC_ZT416_RECORD_VERSION),
    MODEL_ROW("ZT420", VQXC_ZT420_RECORD_SIZE, vqxc_zt420_data_serialize,
              VQXC_ZT420_RECORD_VERSION),
    MODEL_ROW("ZT691", VQXC_ZT691_RECORD_SIZE, vqxc_zt691_data_serialize,
              VQXC_ZT691_RECORD_VERSION),
    MODEL_ROW("ZT230", VQXC_ZT230_RECORD_SIZE, vqxc_zt230_data_serialize,
              VQXC_ZT230_RECORD_VERSION),
    MODEL_ROW("ZT236", VQXC_ZT236_RECORD_SIZE, vqxc_zt236_data_serialize,
              VQXC_ZT230_RECORD_VERSION),
    MODEL_ROW("ZT310", VQXC_ZT310_RECORD_SIZE, vqxc_zt310_data_serialize,
              VQXC_ZT310_RECORD_VERSION),
    MODEL_ROW("ZT667", VQXC_ZT667_RECORD_SIZE, vqxc_zt667_data_serialize,
              VQXC_ZT667_RECORD_VERSION),
    MODEL_ROW("ZT827", VQXC_ZT827_RECORD_SIZE, vqxc_zt827_data_serialize,
              VQXC_ZT827_RECORD_VERSION),
    MODEL_ROW("ZT672", VQXC_ZT672_RECORD_SIZE, vqxc_zt672_data_serialize,
              VQXC_ZT672_RECORD_VERSION),
    MODEL_ROW("ZT820", VQXC_ZT820_RECORD_SIZE, vqxc_zt820_data_serialize,
              VQXC_ZT820_RECORD_VERSION),
    MODEL_ROW("ZT824", VQXC_ZT820_RECORD_SIZE, vqxc_zt824_data_serialize,
              VQXC_ZT820_RECORD_VERSION),
    MODEL_ROW("ZT826", VQXC_ZT826_RECORD_SIZE, vqxc_zt826_data_serialize,
              VQXC_ZT826_RECORD_VERSION),
    {nullptr, 0, 0, nullptr, 0},
};

namespace {

// Whether every row carries its name's type number (a row written out by hand too), but for the
// one row the client maps onto ZT663's class.
constexpr bool device_models_typed() {
    for (const vqxc_device_model_t &row : vqxc_device_models) {
        if (row.name == nullptr) return true;
        const char *as = vqx_device_type_keyword_equal(row.name, "ZT691-K480") ? "ZT663" : row.name;
        if (row.type == 0 || row.type != vqx_device_type_find(as)) return false;
    }
    return false; // no closing row
}

static_assert(device_models_typed(), "a model row's type number is its name's device type");

} // namespace

const vqxc_device_model_t *vqxc_device_model_find(const char *name) {
    if (name == nullptr) return nullptr;
    for (const vqxc_device_model_t *row = vqxc_device_models; row->name != nullptr; ++row)
        if (std::strcmp(row->name, name) == 0) return row;
    return nullptr;
}

void vqxc_device_record_release(vqxc_record_codec_t codec, void *record) {
    if (record == nullptr || codec == nullptr) return;
    if (codec == vqxc_modbus_universal_data_serialize)
        vqxc_modbus_universal_data_free(static_cast<vqxc_mbu_data_t *>(record));
    else if (codec == vqxc_bacnet_data_serialize)
        vqxc_bacnet_data_free(static_cast<vqxc_bacnet_data_t *>(record));
    else if (codec == vqxc_zt512_data_serialize || codec == vqxc_zt527_data_serialize)
        vqxc_zt512_data_free(static_cast<vqxc_zt512_data_t *>(record));
    else if (codec == vqxc_zt514_data_serialize)
        vqxc_zt514_data_free(static_cast<vqxc_zt514_data_t *>(record));
    else if (codec == vqxc_zt516_data_serialize)
        vqxc_zt516_data_free(static_cast<vqxc_zt516_data_t *>(record));
    else if (codec == vqxc_zt529_data_serialize)
        vqxc_zt529_data_free(static_cast<vqxc_zt529_data_t *>(record));
    else if (codec == vqxc_cargo_data_serialize || codec == vqxc_vqa_data_serialize ||
             codec == vqxc_vgb_data_serialize)
        vqxc_receiver_data_free(static_cast<vqxc_receiver_data_t *>(record));
}
