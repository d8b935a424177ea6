// The device-model table.
#include "records/device_records.h"

#include <cstring>

#include "records/bacnet_record.h"
#include "records/cal_aero_record.h"
#include "records/cpower50_record.h"
#include "records/cumulative_record.h"
#include "records/depot_logger_record.h"
#include "records/dov2idi_record.h"
#include "records/flow_records.h"
#include "records/gsm_record.h"
#include "records/instrument_records.h"
#include "records/k480_record.h"
#include "records/meter_records.h"
#include "records/modbus_universal_record.h"
#include "records/receiver_record.h"
#include "records/viv2udo_record.h"
#include "records/zt512_record.h"
#include "records/zt514_record.h"
#include "records/zt620a_record.h"
#include "records/zt620c_record.h"
#include "records/zt620d_record.h"
#include "records/zt620e_record.h"
#include "records/zt505_record.h"
#include "records/zt821_record.h"
#include "records/zt952_record.h"

#define K480_ROW(name, type)                                                                       \
    { name, type, VQXS_K480_RECORD_SIZE, vqxs_k480_data_serialize, VQXS_K480_RECORD_VERSION }

const vqxc_device_model_t vqxc_device_models[] = {
    // The K480 sensor family: one record and codec for every member.
    K480_ROW("K480", 3),
    K480_ROW("ZT318", 118),
    K480_ROW("ZT412D", 7),
    K480_ROW("ZT414_K480", 8),
    K480_ROW("ZT418_K480", 9),
    K480_ROW("ZT643_K480", 12),
    K480_ROW("ZT652", 14),
    K480_ROW("ZT652A", 15),
    K480_ROW("ZT652AT", 16),
    K480_ROW("ZT652T", 17),
    K480_ROW("ZT652E", 18),
    K480_ROW("ZT654", 19),
    K480_ROW("ZT656", 116),
    K480_ROW("ZT658", 20),
    K480_ROW("ZT658T", 21),
    K480_ROW("ZT661", 22),
    K480_ROW("ZT663", 23),
    K480_ROW("ZT665", 109),
    K480_ROW("ZT686", 24),
    // The client builds the ZT663 class for this model, hence ZT663's code.
    K480_ROW("ZT691-K480", 23),
    K480_ROW("ZT695", 26),
    K480_ROW("ZT698", 27),
    K480_ROW("ZT702", 83),
    K480_ROW("ZT704", 101),
    K480_ROW("ZT820-K480", 28),
    K480_ROW("ZT824-K480", 29),
    K480_ROW("ZT940", 30),
    K480_ROW("ZT941", 31),
    K480_ROW("ZT944", 32),
    K480_ROW("ZT946", 33),
    K480_ROW("ZT948", 34),
    K480_ROW("ZT949", 35),
    K480_ROW("ZT952-K480", 36),
    K480_ROW("ZT633", 119),
    // The Wi-Fi loggers: a header and the list of the device's loggers.
    {"ZT512", 90, sizeof(vqxc_zt512_data_t), vqxc_zt512_data_serialize, VQXC_ZT512_RECORD_VERSION},
    {"ZT527", 97, sizeof(vqxc_zt512_data_t), vqxc_zt527_data_serialize, VQXC_ZT527_RECORD_VERSION},
    // The GSM logger: a header and the list of the device's loggers.
    {"ZT514", 93, sizeof(vqxc_zt514_data_t), vqxc_zt514_data_serialize, VQXC_ZT514_RECORD_VERSION},
    // The ZT620 climate controllers (the ZT620B's record is never filled).
    {"ZT620A", 50, sizeof(zt620a_data_t), vqxs_zt620a_data_serialize, VQXS_ZT620A_RECORD_VERSION},
    {"ZT620B", 51, VQXS_ZT620B_DATA_SIZE, nullptr, 0},
    {"ZT620C", 52, sizeof(zt620c_data_t), vqxs_zt620c_data_serialize, VQXS_ZT620C_RECORD_VERSION},
    {"ZT620D", 53, sizeof(zt620d_data_t), vqxs_zt620d_data_serialize, VQXS_ZT620D_RECORD_VERSION},
    {"ZT620E", 54, sizeof(zt620e_data_t), vqxs_zt620e_data_serialize, VQXS_ZT620E_RECORD_VERSION},
    // The storage logger: its logger record as one block; the shipment terminals: a receiver
    // record of 248-byte units.
    {"DEPOT-LOGGER", 98, sizeof(vqxc_depot_data_t), vqxc_depot_data_serialize,
     VQXC_DEPOT_RECORD_VERSION},
    {"CARGO-LOGGER", 111, sizeof(vqxc_receiver_data_t), vqxc_cargo_data_serialize,
     VQXC_CARGO_RECORD_VERSION},
    // Any Modbus instrument from a configured register map: its list of register values.
    {"MODBUS_UNIVERSAL", 60, sizeof(vqxc_mbu_data_t), vqxc_modbus_universal_data_serialize,
     VQXC_MBU_RECORD_VERSION},
    // Any BACnet device's configured objects: their values, the log period and the counter of
    // changed object texts.
    {"BACNET", 120, sizeof(vqxc_bacnet_data_t), vqxc_bacnet_data_serialize,
     VQXC_BACNET_RECORD_VERSION},
    // The relay module: identity words and the eight relay states.
    {"ZT821", 72, VQXC_ZT821_RECORD_SIZE, vqxc_zt821_data_serialize, VQXC_ZT821_RECORD_VERSION},
    // The particulate-matter meter: its driver's information, status and configuration, raw.
    {"ZT952", 112, VQXS_ZT952_RECORD_SIZE, vqxs_zt952_data_serialize, VQXS_ZT952_RECORD_VERSION},
    {"ZT505", 110, VQXS_ZT505_RECORD_SIZE, vqxs_zt505_data_serialize, VQXS_ZT505_RECORD_VERSION},
    {"VQA", 96, sizeof(vqxc_receiver_data_t), vqxc_vqa_data_serialize, VQXC_VQA_RECORD_VERSION},
    {"VOYAGE-LOGGER-B", 102, sizeof(vqxc_receiver_data_t), vqxc_vgb_data_serialize,
     VQXC_VQA_RECORD_VERSION},
    // Other makers' small instruments: the driver's answer record (a raw block but the
    // WXT520's); the GPS fix goes through the SR50A's block of the same size.
    {"HERACELL240", 114, VQXS_HERACELL240_DATA_SIZE, vqxs_heracell240_data_serialize,
     VQXS_INSTRUMENT_RECORD_VERSION},
    {"WXT520", 84, VQXS_WXT520_DATA_SIZE, vqxs_wxt520_data_serialize,
     VQXS_INSTRUMENT_RECORD_VERSION},
    {"WSH", 115, VQXS_WSH_DATA_SIZE, vqxs_wsh_data_serialize, VQXS_INSTRUMENT_RECORD_VERSION},
    {"SR50A", 79, VQXS_SR50A_DATA_SIZE, vqxs_sr50a_data_serialize, VQXS_INSTRUMENT_RECORD_VERSION},
    {"GPS", 75, VQXS_GPS_DATA_SIZE, vqxs_sr50a_data_serialize, VQXS_INSTRUMENT_RECORD_VERSION},
    {"SEMLDA", 68, VQXS_SEMLDA_DATA_SIZE, vqxs_semlda_data_serialize,
     VQXS_INSTRUMENT_RECORD_VERSION},
    {"CS450", 82, VQXS_CS450_DATA_SIZE, vqxs_cs450_data_serialize, VQXS_INSTRUMENT_RECORD_VERSION},
    {"I7188E", 59, VQXS_I7188E_DATA_SIZE, vqxs_i7188e_data_serialize,
     VQXS_INSTRUMENT_RECORD_VERSION},
    {"ADAM4017", 66, VQXS_ADAM4017_DATA_SIZE, vqxs_adam4017_data_serialize,
     VQXS_INSTRUMENT_RECORD_VERSION},
    {"MPP04", 67, VQXS_MPP04_DATA_SIZE, vqxs_mpp04_data_serialize, VQXS_INSTRUMENT_RECORD_VERSION},
    {"FLOW", 117, VQXS_FLOW_DATA_SIZE, vqxs_flow_data_serialize, VQXS_INSTRUMENT_RECORD_VERSION},
    // The climate chamber's appliance record travels through the ZT952's raw codec.
    {"MEMMERT", 103, VQXS_ZT952_RECORD_SIZE, vqxs_zt952_data_serialize,
     VQXS_INSTRUMENT_RECORD_VERSION},
    // Other makers' instruments and cameras.
    {"CO2A", 89, sizeof(co2a_data_t), vqxs_co2a_data_serialize, VQXS_METER_RECORD_VERSION},
    {"MA500", 91, sizeof(ma500_data_t), vqxs_ma500_data_serialize, VQXS_METER_RECORD_VERSION},
    {"ODE2", 85, sizeof(ode2_data_t), ode2_data_serialize, VQXS_METER_RECORD_VERSION},
    // The text displays: a 16-bit value.
    {"DWK", 81, 2, vqxs_display_data_serialize, VQXS_METER_RECORD_VERSION},
    {"ASC105", 76, 2, vqxs_display_data_serialize, VQXS_METER_RECORD_VERSION},
    {"MML16R", 92, 2, vqxs_display_data_serialize, VQXS_METER_RECORD_VERSION},
    {"CAMERA", 113, sizeof(camera_info_t), vqxs_camera_data_serialize,
     VQXS_METER_RECORD_VERSION},
    {"PCC50", 69, sizeof(pcc50_data_t), vqxs_pcc50_data_serialize, VQXS_METER_RECORD_VERSION},
    {"PLANET_ICA102", 61, sizeof(planet_ica102_status_t), vqxs_planet_ica102_data_serialize,
     VQXS_METER_RECORD_VERSION},
    // The air-flow probe and transmitters (the ZT704SER travels as the ZT702SER), and the stand
    // on which they are calibrated.
    {"ZT548SER", 87, VQXS_ZT548SER_DATA_SIZE, vqxs_zt548ser_data_serialize,
     VQXS_FLOW_RECORD_VERSION},
    {"ZT702SER", 70, VQXS_ZT702SER_DATA_SIZE, vqxs_zt702ser_data_serialize,
     VQXS_FLOW_RECORD_VERSION},
    {"ZT704SER", 100, VQXS_ZT702SER_DATA_SIZE, vqxs_zt702ser_data_serialize,
     VQXS_FLOW_RECORD_VERSION},
    {"CAL_AERO", 86, sizeof(cal_aero_data_t), vqxs_cal_aero_data_serialize,
     VQXS_CAL_AERO_RECORD_VERSION},
    // The switched measurement: the input cycle and one slot per input.
    {"CUMULATIVE", 77, sizeof(vqxc_cumulative_data_t), vqxc_cumulative_data_serialize,
     VQXC_CUMULATIVE_RECORD_VERSION},
    // The GSM modem: the status word, the modem's answer texts, registration and SMS centre.
    {"GSM", 2, VQXC_GSM_RECORD_SIZE, vqxc_gsm_data_serialize, VQXC_GSM_RECORD_VERSION},
    // The GPRS gateway: its driver's state record.
    {"VIV2UDO", 78, VQXC_VIV2UDO_RECORD_SIZE, vqxc_viv2udo_data_serialize,
     VQXC_VIV2UDO_RECORD_VERSION},
    // The serial-to-Ethernet converter: its identification.
    {"DOV2IDI", 1, VQXC_DOV2IDI_RECORD_SIZE, vqxc_dov2idi_data_serialize,
     VQXC_DOV2IDI_RECORD_VERSION},
    // The road-weather display: the display record as shown.
    {"CPOWER50", 122, VQXC_CPOWER50_RECORD_SIZE, vqxc_cpower50_data_serialize,
     VQXC_CPOWER50_RECORD_VERSION},
    {nullptr, 0, 0, nullptr, 0},
};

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
    else if (codec == vqxc_cargo_data_serialize || codec == vqxc_vqa_data_serialize ||
             codec == vqxc_vgb_data_serialize)
        vqxc_receiver_data_free(static_cast<vqxc_receiver_data_t *>(record));
}
