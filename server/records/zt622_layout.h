// The places of the ZT622 controller's fields in its two raw records, the one list that engine
// and clients read them through (accessors in zt62x_layout.h):
//  - the current data (1216 bytes, zt622_record.h: the driver's zt622_current_t as it is kept);
//  - the settings record of commands 7 and 8 (1080 bytes: the controller's set-up and
//    configuration images as one record, zt622/zt622_settings.h). A client writes the whole
//    record back as it read it, except for the fields it edits.
// Each offset is checked against its record's size; fields the controller's program version
// does not have keep what the record holds.
//
// Pure: no code.
#pragma once

#include <cstddef>

#include "records/zt62x_layout.h"
#include "zt622/zt622_blocks.h"
#include "zt622/zt622_settings.h"

// The bits of a ZT622, ZT624 or ZT626 in a client's site-data request word (the engine reads
// what they ask for beyond the basic state while a client holds them): the status views (the
// external sensors), the data views, the ZT622 outputs view (its I/O configuration).
enum : unsigned {
    kZt62xRequestStatus = 0,
    kZt62xRequestData = 1,
    kZt62xRequestOutputs = 2,
};

// The current data (1216 bytes).
#define ZT622_D_SIZE 1216
// version: 8-byte version record at byte 22 (8-bit unsigned major, 8-bit unsigned minor, 8-bit
//   unsigned patch, 8-bit unsigned beta, 16-bit unsigned year, 8-bit unsigned month, 8-bit
//   unsigned day)
#define ZT622_D_FIRMWARE_VERSION 22
static_assert(ZT622_D_FIRMWARE_VERSION + 8 <= ZT622_D_SIZE);
// version: 8-byte version record at byte 44 of the LCD panel
#define ZT622_D_LCD_VERSION 44
static_assert(ZT622_D_LCD_VERSION + 8 <= ZT622_D_SIZE);
// version: 8-byte version record at byte 66 of the XIO input/output module
#define ZT622_D_XIO_VERSION 66
static_assert(ZT622_D_XIO_VERSION + 8 <= ZT622_D_SIZE);
// uint32: nonzero when the controller's program does not allow settings operations
#define ZT622_D_PROGRAM_FAULT 80
static_assert(ZT622_D_PROGRAM_FAULT + 4 <= ZT622_D_SIZE);
// uint8: nonzero when an LCD panel reports a version
#define ZT622_D_LCD_PRESENT 84
static_assert(ZT622_D_LCD_PRESENT + 1 <= ZT622_D_SIZE);
// uint8: nonzero when an XIO module reports a version
#define ZT622_D_XIO_PRESENT 85
static_assert(ZT622_D_XIO_PRESENT + 1 <= ZT622_D_SIZE);
// uint8: bit 2 set = the IO extension module is present
#define ZT622_D_HW_OPTIONS 92
static_assert(ZT622_D_HW_OPTIONS + 1 <= ZT622_D_SIZE);
// uint64: active alarm bits
#define ZT622_D_ALARM_BITS 248
static_assert(ZT622_D_ALARM_BITS + 8 <= ZT622_D_SIZE);
// The engine's record carries no CO2 input signal, installed-equipment mask, exception bits or
// actuator positioning errors of the controller: readers take no signal, every output as
// installed and no exceptions or actuator errors. The floor humidification state comes from the
// floor pre-humidification group's record below.
// uint8: nonzero when the server reads the controller's logging memory into its database
#define ZT622_D_LOGMEM_AUTO_READ 1102
static_assert(ZT622_D_LOGMEM_AUTO_READ + 1 <= ZT622_D_SIZE);
// uint8: nonzero when the server keeps the controller clock synchronised with the computer
#define ZT622_D_CLOCK_AUTO_SYNC 1103
static_assert(ZT622_D_CLOCK_AUTO_SYNC + 1 <= ZT622_D_SIZE);
// uint16: logging-memory read progress in 0.1 %; 1000 = all read, 0xFFFF = manual reading
#define ZT622_D_LOGMEM_READ_PROGRESS 1104
static_assert(ZT622_D_LOGMEM_READ_PROGRESS + 2 <= ZT622_D_SIZE);
// uint8: 1 when the controller takes part in the floor pre-humidification group's run; uint8: 1
//   while the group holds the valve open (the last two bytes of the group's 12-byte record)
#define ZT622_D_FLOOR_HUM_REQUEST 1118
#define ZT622_D_FLOOR_HUM_VALVE 1119
static_assert(ZT622_D_FLOOR_HUM_VALVE + 1 <= ZT622_D_SIZE);
// int16 readings of the measuring inputs (-32768: no measurement), for the controller state's
//   list of inputs in alarm. The room readings lie in the status block's value list (room RH,
//   room temperature, heater, cooler, additional heat exchanger, pre-heater, compost, CO2), the
//   room O2 in its O2 list, the extension inputs in block 0x40's values.
#define ZT622_D_ROOM_RH 302
#define ZT622_D_ROOM_T 304
#define ZT622_D_HEATER_T 306
#define ZT622_D_COOLER_T 308
#define ZT622_D_AUX_EXCH_T 310
#define ZT622_D_PREHEATER_T 312
#define ZT622_D_COMPOST_T 314
#define ZT622_D_CO2 316
#define ZT622_D_ROOM_O2 328
// The engine's record keeps the controller's other inputs as numbered values (the status
// block's 15 inputs with their kinds, block 0x40's 16) without saying which probe each one is:
// the inlet RH and temperature, the air speed, the pressure, the psychrometers, the AC, COMP,
// AUX, ANEM, TX thermometers and the anemometers have no place of their own in it.
// 4 blocks of 16 bytes: watering sections 1 to 4; the first byte of a block is nonzero when the
//   section exists
#define ZT622_D_WATER_SECTIONS 1128
#define ZT622_D_WATER_SECTIONS_COUNT 4
static_assert(ZT622_D_WATER_SECTIONS + 64 <= ZT622_D_SIZE);

// The watering and floor humidification group overviews' fields.
// uint8: nonzero when the controller can water (from level 28)
#define ZT622_D_WATER_CAPABLE 1124
static_assert(ZT622_D_WATER_CAPABLE + 1 <= ZT622_D_SIZE);
// uint32: watering phase of this controller's section (0: none runs here, 1 filling, 2
//   watering, 3 paused)
#define ZT622_D_WATER_PHASE 1192
// uint32: nonzero when the watering was started from the plan, 0 by hand
#define ZT622_D_WATER_MODE 1196
// uint8: the watered section, 0-based
#define ZT622_D_WATER_SECTION 1200
// uint32: 0 the amount is a duration in s, 1 water in 0.01 l/m2
#define ZT622_D_WATER_AMOUNT_TYPE 1204
// uint16: the requested amount; uint16: the amount done so far (s or 0.01 l/m2)
#define ZT622_D_WATER_AMOUNT 1208
#define ZT622_D_WATER_DONE 1210
// uint8: progress in %
#define ZT622_D_WATER_PROGRESS 1212
// uint8: nonzero when the controller has the watering (pump) output; uint8: the pump is on
#define ZT622_D_WATER_PUMP_PRESENT 1213
#define ZT622_D_WATER_PUMP_ON 1214
static_assert(ZT622_D_WATER_PUMP_ON + 1 <= ZT622_D_SIZE);
// uint32: s of the current or last open period; uint32: s of the current or last closed period;
//   uint8: % humidification obtained; uint8: % of the needs met (the floor group's record)
#define ZT622_D_FLOOR_HUM_ON_TIME 1108
#define ZT622_D_FLOOR_HUM_OFF_TIME 1112
#define ZT622_D_FLOOR_HUM_SHARE 1116
#define ZT622_D_FLOOR_HUM_FULFILMENT 1117
static_assert(ZT622_D_FLOOR_HUM_FULFILMENT + 1 <= ZT622_D_SIZE);
// uint8: % floor pre-humidification share the controller asks for (its status block)
#define ZT622_D_FLOOR_HUM_SET 336
static_assert(ZT622_D_FLOOR_HUM_SET + 1 <= ZT622_D_SIZE);
static_assert(ZT622_D_WATER_CAPABLE == offsetof(zt622_current_t, watering_capable));
static_assert(ZT622_D_WATER_PHASE == offsetof(zt622_current_t, watering_phase));
static_assert(ZT622_D_WATER_MODE == offsetof(zt622_current_t, watering_mode));
static_assert(ZT622_D_WATER_SECTION == offsetof(zt622_current_t, watering_section));
static_assert(ZT622_D_WATER_AMOUNT_TYPE == offsetof(zt622_current_t, watering_amount_type));
static_assert(ZT622_D_WATER_AMOUNT == offsetof(zt622_current_t, watering_amount));
static_assert(ZT622_D_WATER_DONE == offsetof(zt622_current_t, watering_done));
static_assert(ZT622_D_WATER_PROGRESS == offsetof(zt622_current_t, watering_progress));
static_assert(ZT622_D_WATER_PUMP_PRESENT == offsetof(zt622_current_t, watering_output));
static_assert(ZT622_D_WATER_PUMP_ON == offsetof(zt622_current_t, pump_output));
static_assert(ZT622_D_FLOOR_HUM_ON_TIME == offsetof(zt622_current_t, floor_hum));
static_assert(ZT622_D_FLOOR_HUM_SET == offsetof(zt622_current_t, status.floor_share));

// The current-data views' fields.
// uint8: the protocol level of the controller's program (the main component's sixth byte)
#define ZT622_D_LEVEL 35
static_assert(ZT622_D_LEVEL == offsetof(zt622_current_t, identity.main.b) + 5);
// uint8: nonzero when the record holds a decoded status block (the measured data are valid)
#define ZT622_D_STATUS_PRESENT 88
static_assert(ZT622_D_STATUS_PRESENT == offsetof(zt622_current_t, status_present));
// uint8: current growing phase
#define ZT622_D_PHASE 268
static_assert(ZT622_D_PHASE == offsetof(zt622_current_t, status.phase));
// uint8[9]: output levels in %: pre-heater, additional heat exchanger, heater, cooler,
//   humidifier, drier, steam, main ventilation, outside-air inlet
#define ZT622_D_OUT_PREHEATER 276
#define ZT622_D_OUT_AUX_EXCH 277
#define ZT622_D_OUT_HEATER 278
#define ZT622_D_OUT_COOLER 279
#define ZT622_D_OUT_HUMIDIFIER 280
#define ZT622_D_OUT_DRIER 281
#define ZT622_D_OUT_STEAM 282
#define ZT622_D_OUT_AIR_FLOW 283
#define ZT622_D_OUT_AIR_INLET 284
static_assert(ZT622_D_OUT_PREHEATER == offsetof(zt622_current_t, status.outputs));
static_assert(ZT622_D_OUT_AIR_INLET == offsetof(zt622_current_t, status.outputs) + 8);
// int16 set values (-32768: none): RH (0.1 %), air temperature and substrate temperature
//   (0.1 °C), CO2 (ppm)
#define ZT622_D_ROOM_RH_SET 294
#define ZT622_D_ROOM_T_SET 296
#define ZT622_D_COMPOST_T_SET 298
#define ZT622_D_CO2_SET 300
static_assert(ZT622_D_ROOM_RH_SET == offsetof(zt622_current_t, status.values));
static_assert(ZT622_D_CO2_SET + 2 == ZT622_D_ROOM_RH);
// int32: s the phase has run (-1: none); s the growing cycle has run (-1: none, below level 28)
#define ZT622_D_PHASE_TIME 342
static_assert(ZT622_D_PHASE_TIME == offsetof(zt622_current_t, status.phase_time));
#define ZT622_D_CYCLE_TIME 434
static_assert(ZT622_D_CYCLE_TIME == offsetof(zt622_current_t, status.cycle_time));
// int16: outside RH (0.1 %) and temperature (0.1 °C) as the controller sees them
#define ZT622_D_OUTSIDE_RH 438
#define ZT622_D_OUTSIDE_T 440
static_assert(ZT622_D_OUTSIDE_RH == offsetof(zt622_current_t, status.outside_rh));
static_assert(ZT622_D_OUTSIDE_T == offsetof(zt622_current_t, status.outside_t));
// uint8: nonzero when the record holds a decoded I/O configuration
#define ZT622_D_IO_PRESENT 508
static_assert(ZT622_D_IO_PRESENT == offsetof(zt622_current_t, io_present));
// uint8[8]: function codes of relays 1..8 (the I/O configuration's output types)
#define ZT622_D_RELAY_FUNCTIONS 512
static_assert(ZT622_D_RELAY_FUNCTIONS == offsetof(zt622_current_t, io.output_types));
// 8 channel entries of 5 bytes (I/O configuration: ACT#1..#8; block 0x40: ACT#9..#16), the
//   first byte the function code (the type byte's low 6 bits)
#define ZT622_D_ACT_CHANNELS 546
#define ZT622_D_XIO_ACT_CHANNELS 1000
#define ZT622_D_CHANNEL_STEP 5
static_assert(ZT622_D_ACT_CHANNELS == offsetof(zt622_current_t, io.channels));
static_assert(ZT622_D_XIO_ACT_CHANNELS == offsetof(zt622_current_t, inputs.channels));
static_assert(ZT622_D_CHANNEL_STEP == sizeof(zt622_channel_t));
// int16: outside RH (0.1 %) and temperature (0.1 °C) the server sent to the controller
#define ZT622_D_OUTSIDE_SENT_RH 1096
#define ZT622_D_OUTSIDE_SENT_T 1098
static_assert(ZT622_D_OUTSIDE_SENT_RH == offsetof(zt622_current_t, outside_sent));

// The status report's fields. The controller block (92..223) carries the communication
//   set-up as the ZT624's block 4 does: name, four bytes (language, time zone, Ethernet flags,
//   IPv4 mode), the IPv4 address, mask and gateway, a byte, three 16-byte IPv6 addresses
//   (local, global, router; each kept with a terminating zero), the operating time, the
//   logging period and the memory occupancy. It carries no capacity or record count, no IPv6
//   mode, prefix length or communication restriction addresses, and the external sensors no
//   number (the entry keeps the sensor's first measured value).
// uint32: device type digits in bytes 1..3 ("ZT-%X%x%x" of bytes 3, 2, 1); uint32: serial number
#define ZT622_D_TYPE 0
#define ZT622_D_SERIAL 4
static_assert(ZT622_D_SERIAL == offsetof(zt622_current_t, identity.number2));
// byte[6]: Ethernet MAC address
#define ZT622_D_MAC 8
static_assert(ZT622_D_MAC == offsetof(zt622_current_t, identity.raw8));
// version: bootloader version record; uint8: hardware version (0 = not reported); uint8:
//   protocol version
#define ZT622_D_BOOTLOADER_VERSION 14
#define ZT622_D_HW_VERSION 30
#define ZT622_D_PROTOCOL 35
static_assert(ZT622_D_BOOTLOADER_VERSION == offsetof(zt622_current_t, identity.main.version_a));
static_assert(ZT622_D_FIRMWARE_VERSION == offsetof(zt622_current_t, identity.main.version_b));
static_assert(ZT622_D_HW_VERSION == offsetof(zt622_current_t, identity.main.b));
static_assert(ZT622_D_PROTOCOL == offsetof(zt622_current_t, identity.main.b) + 5);
// 22-byte module blocks of the front panel and of the ZT-622-IO module: bootloader version at
//   +0, firmware version at +8, hardware version at +16, then host maximum, host minimum, module
//   maximum, module minimum and agreed protocol (0 none) at +17..+21
#define ZT622_D_PANEL_BLOCK 36
#define ZT622_D_IO_BLOCK 58
#define ZT622_D_MODULE_BLOCK_SIZE 22
#define ZT622_D_MODULE_FIRMWARE 8
#define ZT622_D_MODULE_HW 16
#define ZT622_D_MODULE_HOST_MAX 17
#define ZT622_D_MODULE_HOST_MIN 18
#define ZT622_D_MODULE_MAX 19
#define ZT622_D_MODULE_MIN 20
#define ZT622_D_MODULE_AGREED 21
static_assert(ZT622_D_PANEL_BLOCK == offsetof(zt622_current_t, identity.fd));
static_assert(ZT622_D_IO_BLOCK == offsetof(zt622_current_t, identity.io));
static_assert(ZT622_D_MODULE_BLOCK_SIZE == sizeof(zt622_component_t));
// uint8: nonzero when the record holds the controller's data
#define ZT622_D_STATUS_PRESENT 88
static_assert(ZT622_D_STATUS_PRESENT == offsetof(zt622_current_t, status_present));
// uint8: RS-485 format (bits 0-4 speed code, bit 5 two stop bits, bits 6-7 parity); uint8: the
//   controller number (bus address); char[17]: the name, zero-terminated within the field
#define ZT622_D_RS485_FORMAT 93
#define ZT622_D_NUMBER 94
#define ZT622_D_NAME 95
#define ZT622_D_NAME_SIZE 17
static_assert(ZT622_D_RS485_FORMAT == offsetof(zt622_current_t, controller.byte1));
static_assert(ZT622_D_NUMBER == offsetof(zt622_current_t, controller.address));
static_assert(ZT622_D_NAME == offsetof(zt622_current_t, controller.name));
static_assert(ZT622_D_NAME_SIZE == sizeof(zt622_controller_t::name));
// uint8: Ethernet flags (bit 7 link up, bit 0 fixed mode, bit 1 100 Mbit/s, bit 2 full duplex,
//   bit 3 flow control); uint8: IPv4 mode (0 static, 1 BOOTP, 2 DHCP)
#define ZT622_D_ETH_FLAGS 114
#define ZT622_D_IPV4_MODE 115
static_assert(ZT622_D_ETH_FLAGS == offsetof(zt622_current_t, controller.bytes19) + 2);
static_assert(ZT622_D_IPV4_MODE == offsetof(zt622_current_t, controller.bytes19) + 3);
// byte[4] each, network order: IPv4 address, subnet mask, gateway
#define ZT622_D_IPV4_ADDRESS 116
#define ZT622_D_IPV4_NETMASK 120
#define ZT622_D_IPV4_GATEWAY 124
static_assert(ZT622_D_IPV4_ADDRESS == offsetof(zt622_current_t, controller.fields23));
// byte[16] each, 17 bytes apart: IPv6 local address, global address, router
#define ZT622_D_IPV6_LOCAL 129
#define ZT622_D_IPV6_STEP 17
static_assert(ZT622_D_IPV6_LOCAL == offsetof(zt622_current_t, controller.texts));
static_assert(ZT622_D_IPV6_STEP == sizeof(zt622_controller_t::texts[0]));
// uint32: operating time in s; uint16: logging period in s; uint16: memory occupancy in 0.1 %
#define ZT622_D_OPERATING_TIME 180
#define ZT622_D_LOG_PERIOD 184
#define ZT622_D_LOG_OCCUPANCY 186
static_assert(ZT622_D_OPERATING_TIME == offsetof(zt622_current_t, controller.value84));
static_assert(ZT622_D_LOG_PERIOD == offsetof(zt622_current_t, controller.value88));
static_assert(ZT622_D_LOG_OCCUPANCY == offsetof(zt622_current_t, controller.per_mille));
// uint32 each: controller clock (0xFFFFFFFF not set), oldest and newest logged data
//   (0xFFFFFFFF none)
#define ZT622_D_CLOCK 224
#define ZT622_D_LOG_OLDEST 228
#define ZT622_D_LOG_NEWEST 232
static_assert(ZT622_D_CLOCK == offsetof(zt622_current_t, status.clock));
static_assert(ZT622_D_LOG_OLDEST == offsetof(zt622_current_t, status.log_first));
static_assert(ZT622_D_LOG_NEWEST == offsetof(zt622_current_t, status.log_last));
// uint8: nonzero when the external sensor list is valid; 4 entries of 8 bytes: kind (uint32)
#define ZT622_D_SENSORS_PRESENT 472
#define ZT622_D_SENSORS 476
#define ZT622_D_SENSOR_STEP 8
#define ZT622_D_SENSOR_COUNT 4
static_assert(ZT622_D_SENSORS_PRESENT == offsetof(zt622_current_t, sensors_present));
static_assert(ZT622_D_SENSORS == offsetof(zt622_current_t, sensors));
static_assert(ZT622_D_SENSOR_STEP == sizeof(zt622_sensor_t));
// uint8: controller number the server configuration expects; uint8: nonzero when another
//   controller uses the same number
#define ZT622_D_CONFIG_NUMBER 1120
#define ZT622_D_NUMBER_CONFLICT 1121
static_assert(ZT622_D_CONFIG_NUMBER == offsetof(zt622_current_t, address));
static_assert(ZT622_D_NUMBER_CONFLICT == offsetof(zt622_current_t, address_conflict));
// The site overviews' fields of the status block: the phase (uint8); the nine output levels in
//   % (uint8 each: pre-heater, additional heat exchanger, heater, cooler, humidifier, drier,
//   steam, main fan, air inlet); the set points (int16: room RH and temperature in tenths,
//   compost temperature in tenths, CO2 in ppm; -32768 none).
#define ZT622_D_PHASE 268
#define ZT622_D_OUTPUT_LEVELS 276
#define ZT622_D_OUTPUT_LEVELS_COUNT 9
#define ZT622_D_RH_SET 294
#define ZT622_D_T_SET 296
#define ZT622_D_COMPOST_T_SET 298
#define ZT622_D_CO2_SET 300
static_assert(ZT622_D_PHASE == offsetof(zt622_current_t, status) + offsetof(zt622_status_t, phase));
static_assert(ZT622_D_OUTPUT_LEVELS ==
              offsetof(zt622_current_t, status) + offsetof(zt622_status_t, outputs));
static_assert(ZT622_D_RH_SET == offsetof(zt622_current_t, status) + offsetof(zt622_status_t, values));
static_assert(ZT622_D_CO2_SET == ZT622_D_RH_SET + 6 && ZT622_D_ROOM_RH == ZT622_D_RH_SET + 8);
// The CO2/O2 overview's fields: the protocol level (uint8, the main component's b5); the gas
//   flags of the status block (uint8: bit 0 measurement request, bit 3 the external valve), the
//   CO2 source's and the external inlet's bus addresses (uint8), the gas measuring time (uint16,
//   s); the gas group's remaining seconds at ZT622_D_GAS_TIME_LEFT (uint16).
#define ZT622_D_LEVEL 35
#define ZT622_D_GAS_FLAGS 269
#define ZT622_D_GAS_SOURCE 270
#define ZT622_D_GAS_EXT_INLET 271
#define ZT622_D_GAS_TIME 272
#define ZT622_D_GAS_TIME_LEFT 1100
static_assert(ZT622_D_LEVEL == offsetof(zt622_current_t, identity) + offsetof(zt622_identity_t, main) +
                                   offsetof(zt622_component_t, b) + 5);
static_assert(ZT622_D_GAS_FLAGS == offsetof(zt622_current_t, status) + offsetof(zt622_status_t, gas_flags));
static_assert(ZT622_D_GAS_TIME == offsetof(zt622_current_t, status) + offsetof(zt622_status_t, gas_time));
static_assert(ZT622_D_GAS_TIME_LEFT == offsetof(zt622_current_t, gas_time));

// The settings record of commands 7 and 8 (1080 bytes).
#define ZT622_S_SIZE 1080
// int32: controller program version that decides which pages, fields and flags apply (read by all
//   ZT622 sheets)
#define ZT622_S_VERSION 0
static_assert(ZT622_S_VERSION + 4 <= ZT622_S_SIZE);
// int32: language of the controller display 0 "PL", 1 "EN"
#define ZT622_S_DISPLAY_LANGUAGE 8
static_assert(ZT622_S_DISPLAY_LANGUAGE + 4 <= ZT622_S_SIZE);
// int32: IPv4 configuration 0 static, 1 BOOTP, 2 DHCP
#define ZT622_S_IPV4_MODE 40
static_assert(ZT622_S_IPV4_MODE + 4 <= ZT622_S_SIZE);
// uint32: IPv4 address in network byte order
#define ZT622_S_IPV4_ADDRESS 44
static_assert(ZT622_S_IPV4_ADDRESS + 4 <= ZT622_S_SIZE);
// uint32: IPv4 net mask in network byte order
#define ZT622_S_IPV4_NETMASK 48
static_assert(ZT622_S_IPV4_NETMASK + 4 <= ZT622_S_SIZE);
// uint32: IPv4 gateway in network byte order
#define ZT622_S_IPV4_GATEWAY 52
static_assert(ZT622_S_IPV4_GATEWAY + 4 <= ZT622_S_SIZE);
// uint32: the only IPv4 address the controller talks to (network byte order), 0 = no restriction
#define ZT622_S_IPV4_ALLOWED_PEER 56
static_assert(ZT622_S_IPV4_ALLOWED_PEER + 4 <= ZT622_S_SIZE);
// byte[16]: static IPv6 address (all zero = none)
#define ZT622_S_IPV6_ADDRESS 60
#define ZT622_S_IPV6_ADDRESS_COUNT 16
static_assert(ZT622_S_IPV6_ADDRESS + 16 <= ZT622_S_SIZE);
// byte[16]: the only IPv6 address the controller talks to, all zero = no restriction
#define ZT622_S_IPV6_ALLOWED_PEER 76
#define ZT622_S_IPV6_ALLOWED_PEER_COUNT 16
static_assert(ZT622_S_IPV6_ALLOWED_PEER + 16 <= ZT622_S_SIZE);
// uint32: bits 0-12 presence of the 13 temperature probes (versions below 21), bit 14
//   thermohygrometer in the hall (K480 bus), bit 15 K480 differential barometer / pressure sensor
#define ZT622_S_PROBE_CONFIG 92
static_assert(ZT622_S_PROBE_CONFIG + 4 <= ZT622_S_SIZE);
// uint16: s (1..3600): logging period
#define ZT622_S_LOG_PERIOD 96
static_assert(ZT622_S_LOG_PERIOD + 2 <= ZT622_S_SIZE);
// uint32: current growing phase (decides the first page of the settings sheet)
#define ZT622_S_PHASE 104
static_assert(ZT622_S_PHASE + 4 <= ZT622_S_SIZE);
// int32: phase entered at phase_change_time (0 when no change is planned)
#define ZT622_S_PHASE_CHANGE 108
static_assert(ZT622_S_PHASE_CHANGE + 4 <= ZT622_S_SIZE);
// int32: s since 1970: time of the planned phase change, -1 none
#define ZT622_S_PHASE_CHANGE_TIME 112
static_assert(ZT622_S_PHASE_CHANGE_TIME + 4 <= ZT622_S_SIZE);
// int32: current subphase 0 none, 1 drying after watering, 2 gassing
#define ZT622_S_SUBPHASE 116
static_assert(ZT622_S_SUBPHASE + 4 <= ZT622_S_SIZE);
// int32: s since 1970: end of the current subphase, -1 none
#define ZT622_S_SUBPHASE_OFF_TIME 120
static_assert(ZT622_S_SUBPHASE_OFF_TIME + 4 <= ZT622_S_SIZE);
// int32[8]: function code of relays 1..8 (index into the 36-entry relay function list)
#define ZT622_S_RELAY_MODE 124
#define ZT622_S_RELAY_MODE_COUNT 8
static_assert(ZT622_S_RELAY_MODE + 32 <= ZT622_S_SIZE);
// int32[10]: analog outputs ACT#1..ACT#8 and 0-10V #1..#2; low byte bits 0-5 function code, bit 6
//   set = no feedback signal, bit 7 set = 2-10 V
#define ZT622_S_VOUT_MODE 156
#define ZT622_S_VOUT_MODE_COUNT 10
static_assert(ZT622_S_VOUT_MODE + 40 <= ZT622_S_SIZE);
// int32[9]: [0] function of the PP-mode actuator (0 = MP mode), [1..8] functions of MP actuators
//   #1..#8
#define ZT622_S_BUS_ACTUATOR_MODE 196
#define ZT622_S_BUS_ACTUATOR_MODE_COUNT 9
static_assert(ZT622_S_BUS_ACTUATOR_MODE + 36 <= ZT622_S_SIZE);
// int32[4]: function code (low 6 bits) of open/close actuators OCACT#1..#4
#define ZT622_S_OC_ACTUATOR_MODE 232
#define ZT622_S_OC_ACTUATOR_MODE_COUNT 4
static_assert(ZT622_S_OC_ACTUATOR_MODE + 16 <= ZT622_S_SIZE);
// uint16[4]: s (0..60000): full opening/closing time of open/close actuators 1..4
#define ZT622_S_OC_ACTUATOR_TIME 248
#define ZT622_S_OC_ACTUATOR_TIME_COUNT 4
static_assert(ZT622_S_OC_ACTUATOR_TIME + 8 <= ZT622_S_SIZE);
// uint8: %: allowed difference between set and actual position of an analog output with feedback
#define ZT622_S_ACTUATOR_TOLERANCE 256
static_assert(ZT622_S_ACTUATOR_TOLERANCE + 1 <= ZT622_S_SIZE);
// uint16: s (0..3600): longest time for the actual position to go from 0 % to 100 %
#define ZT622_S_ACTUATOR_TRAVEL_TIME 258
static_assert(ZT622_S_ACTUATOR_TRAVEL_TIME + 2 <= ZT622_S_SIZE);
// uint8: % working range minimum of the humidification output
#define ZT622_S_HUMID_MIN 260
static_assert(ZT622_S_HUMID_MIN + 1 <= ZT622_S_SIZE);
// uint8: % working range maximum of the humidification output
#define ZT622_S_HUMID_MAX 261
static_assert(ZT622_S_HUMID_MAX + 1 <= ZT622_S_SIZE);
// uint8: % working range minimum of the dehumidification output
#define ZT622_S_DEHUMID_MIN 262
static_assert(ZT622_S_DEHUMID_MIN + 1 <= ZT622_S_SIZE);
// uint8: % working range maximum of the dehumidification output
#define ZT622_S_DEHUMID_MAX 263
static_assert(ZT622_S_DEHUMID_MAX + 1 <= ZT622_S_SIZE);
// uint8: % working range minimum of the heater output
#define ZT622_S_HEATER_MIN 264
static_assert(ZT622_S_HEATER_MIN + 1 <= ZT622_S_SIZE);
// uint8: % working range maximum of the heater output
#define ZT622_S_HEATER_MAX 265
static_assert(ZT622_S_HEATER_MAX + 1 <= ZT622_S_SIZE);
// uint8: % working range minimum of the cooler output
#define ZT622_S_COOLER_MIN 266
static_assert(ZT622_S_COOLER_MIN + 1 <= ZT622_S_SIZE);
// uint8: % working range maximum of the cooler output
#define ZT622_S_COOLER_MAX 267
static_assert(ZT622_S_COOLER_MAX + 1 <= ZT622_S_SIZE);
// uint8: % working range minimum of the steam output
#define ZT622_S_STEAM_MIN 268
static_assert(ZT622_S_STEAM_MIN + 1 <= ZT622_S_SIZE);
// uint8: % working range maximum of the steam output
#define ZT622_S_STEAM_MAX 269
static_assert(ZT622_S_STEAM_MAX + 1 <= ZT622_S_SIZE);
// uint8: % working range minimum of the main ventilation
#define ZT622_S_MAIN_FAN_MIN 270
static_assert(ZT622_S_MAIN_FAN_MIN + 1 <= ZT622_S_SIZE);
// uint8: % working range maximum of the main ventilation
#define ZT622_S_MAIN_FAN_MAX 271
static_assert(ZT622_S_MAIN_FAN_MAX + 1 <= ZT622_S_SIZE);
// uint8: % working range minimum of the outside-air inflow
#define ZT622_S_FRESH_AIR_MIN 272
static_assert(ZT622_S_FRESH_AIR_MIN + 1 <= ZT622_S_SIZE);
// uint8: % working range maximum of the outside-air inflow
#define ZT622_S_FRESH_AIR_MAX 273
static_assert(ZT622_S_FRESH_AIR_MAX + 1 <= ZT622_S_SIZE);
// uint8: % working range minimum of the pre-heater output
#define ZT622_S_PREHEATER_MIN 274
static_assert(ZT622_S_PREHEATER_MIN + 1 <= ZT622_S_SIZE);
// uint8: % working range maximum of the pre-heater output
#define ZT622_S_PREHEATER_MAX 275
static_assert(ZT622_S_PREHEATER_MAX + 1 <= ZT622_S_SIZE);
// uint8: % working range minimum of the additional heat exchanger
#define ZT622_S_AUX_EXCHANGER_MIN 276
static_assert(ZT622_S_AUX_EXCHANGER_MIN + 1 <= ZT622_S_SIZE);
// uint8: % working range maximum of the additional heat exchanger
#define ZT622_S_AUX_EXCHANGER_MAX 277
static_assert(ZT622_S_AUX_EXCHANGER_MAX + 1 <= ZT622_S_SIZE);
// uint8: % manual value of the humidification output
#define ZT622_S_HUMID_MANUAL 278
static_assert(ZT622_S_HUMID_MANUAL + 1 <= ZT622_S_SIZE);
// uint8: % manual value of the dehumidification output
#define ZT622_S_DEHUMID_MANUAL 279
static_assert(ZT622_S_DEHUMID_MANUAL + 1 <= ZT622_S_SIZE);
// uint8: % manual value of the heater output
#define ZT622_S_HEATER_MANUAL 280
static_assert(ZT622_S_HEATER_MANUAL + 1 <= ZT622_S_SIZE);
// uint8: % manual value of the cooler output
#define ZT622_S_COOLER_MANUAL 281
static_assert(ZT622_S_COOLER_MANUAL + 1 <= ZT622_S_SIZE);
// uint8: % manual value of the steam output
#define ZT622_S_STEAM_MANUAL 282
static_assert(ZT622_S_STEAM_MANUAL + 1 <= ZT622_S_SIZE);
// uint8: % manual value of the main ventilation
#define ZT622_S_MAIN_FAN_MANUAL 283
static_assert(ZT622_S_MAIN_FAN_MANUAL + 1 <= ZT622_S_SIZE);
// uint8: % manual value of the outside-air inflow
#define ZT622_S_FRESH_AIR_MANUAL 284
static_assert(ZT622_S_FRESH_AIR_MANUAL + 1 <= ZT622_S_SIZE);
// uint8: % manual value of the pre-heater output
#define ZT622_S_PREHEATER_MANUAL 285
static_assert(ZT622_S_PREHEATER_MANUAL + 1 <= ZT622_S_SIZE);
// uint8: % manual value of the additional heat exchanger
#define ZT622_S_AUX_EXCHANGER_MANUAL 286
static_assert(ZT622_S_AUX_EXCHANGER_MANUAL + 1 <= ZT622_S_SIZE);
// uint16: s (10..60000): duty-cycle period of the humidification relay
#define ZT622_S_PWM_PERIOD_HUMIDIFIER 288
static_assert(ZT622_S_PWM_PERIOD_HUMIDIFIER + 2 <= ZT622_S_SIZE);
// uint16: s (10..60000): duty-cycle period of the dehumidification relay
#define ZT622_S_PWM_PERIOD_DRIER 290
static_assert(ZT622_S_PWM_PERIOD_DRIER + 2 <= ZT622_S_SIZE);
// uint16: s (10..60000): duty-cycle period of the heater relay
#define ZT622_S_PWM_PERIOD_HEATER 292
static_assert(ZT622_S_PWM_PERIOD_HEATER + 2 <= ZT622_S_SIZE);
// uint16: s (10..60000): duty-cycle period of the cooler relay
#define ZT622_S_PWM_PERIOD_COOLER 294
static_assert(ZT622_S_PWM_PERIOD_COOLER + 2 <= ZT622_S_SIZE);
// uint16: s (10..60000): duty-cycle period of the steam relay
#define ZT622_S_PWM_PERIOD_STEAM 296
static_assert(ZT622_S_PWM_PERIOD_STEAM + 2 <= ZT622_S_SIZE);
// uint16: s (10..60000): duty-cycle period of the inlet pre-heating/pre-cooling relay
#define ZT622_S_PWM_PERIOD_PREHEAT 298
static_assert(ZT622_S_PWM_PERIOD_PREHEAT + 2 <= ZT622_S_SIZE);
// uint16: s (10..60000): duty-cycle period of the pre-cooler/additional exchanger relay
#define ZT622_S_PWM_PERIOD_AUX_EXCHANGER 300
static_assert(ZT622_S_PWM_PERIOD_AUX_EXCHANGER + 2 <= ZT622_S_SIZE);
// uint16: s (10..60000): duty-cycle period of the main ventilation relay
#define ZT622_S_PWM_PERIOD_FAN 302
static_assert(ZT622_S_PWM_PERIOD_FAN + 2 <= ZT622_S_SIZE);
// uint16: s (0..255): delay before the next alarm after the previous one was cleared
#define ZT622_S_ALARM_REPEAT_DELAY 304
static_assert(ZT622_S_ALARM_REPEAT_DELAY + 2 <= ZT622_S_SIZE);
// uint16: s (0..60000): minimum duration of an alarm before it is signalled
#define ZT622_S_ALARM_MIN_DURATION 306
static_assert(ZT622_S_ALARM_MIN_DURATION + 2 <= ZT622_S_SIZE);
// int16: 0.1 %: upper RH alarm deviation
#define ZT622_S_ALARM_RH_HI 308
static_assert(ZT622_S_ALARM_RH_HI + 2 <= ZT622_S_SIZE);
// int16: 0.1 %: lower RH alarm deviation
#define ZT622_S_ALARM_RH_LO 310
static_assert(ZT622_S_ALARM_RH_LO + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C: upper air temperature alarm deviation
#define ZT622_S_ALARM_T_AIR_HI 312
static_assert(ZT622_S_ALARM_T_AIR_HI + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C: lower air temperature alarm deviation
#define ZT622_S_ALARM_T_AIR_LO 314
static_assert(ZT622_S_ALARM_T_AIR_LO + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C: upper substrate temperature alarm deviation
#define ZT622_S_ALARM_T_SUBSTRATE_HI 316
static_assert(ZT622_S_ALARM_T_SUBSTRATE_HI + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C: lower substrate temperature alarm deviation
#define ZT622_S_ALARM_T_SUBSTRATE_LO 318
static_assert(ZT622_S_ALARM_T_SUBSTRATE_LO + 2 <= ZT622_S_SIZE);
// int16: ppm: upper CO2 alarm deviation
#define ZT622_S_ALARM_CO2_HI 320
static_assert(ZT622_S_ALARM_CO2_HI + 2 <= ZT622_S_SIZE);
// int16: ppm: lower CO2 alarm deviation
#define ZT622_S_ALARM_CO2_LO 322
static_assert(ZT622_S_ALARM_CO2_LO + 2 <= ZT622_S_SIZE);
// uint8: CO2 measurement 0 none, 1 local, 2 system
#define ZT622_S_CO2_MODE 324
static_assert(ZT622_S_CO2_MODE + 1 <= ZT622_S_SIZE);
// uint8: direction of CO2 control by the air inflow 0 decreasing, 1 increasing
#define ZT622_S_CO2_DIR 325
static_assert(ZT622_S_CO2_DIR + 1 <= ZT622_S_SIZE);
// int32: CO2 meter type and calibration code 0..11
#define ZT622_S_CO2_METER 328
static_assert(ZT622_S_CO2_METER + 4 <= ZT622_S_SIZE);
// uint8: (1..99): number of the controller that measures CO2/O2 in system mode
#define ZT622_S_CO2_SOURCE 332
static_assert(ZT622_S_CO2_SOURCE + 1 <= ZT622_S_SIZE);
// uint8: (0..99): number of the controller with the CO2/O2 meter for which this controller
//   switches the outside-air measuring valve
#define ZT622_S_CO2_EXT_SOURCE 333
static_assert(ZT622_S_CO2_EXT_SOURCE + 1 <= ZT622_S_SIZE);
// uint16: s (0..60000): CO2/O2 measuring time in system mode
#define ZT622_S_CO2_MEASURE_TIME 334
static_assert(ZT622_S_CO2_MEASURE_TIME + 2 <= ZT622_S_SIZE);
// uint16: s: minimum period of CO2 data analysis
#define ZT622_S_CO2_ANALYSIS_PERIOD 336
static_assert(ZT622_S_CO2_ANALYSIS_PERIOD + 2 <= ZT622_S_SIZE);
// uint16: ppm (0..9999): allowed lowering of the CO2 set value to let in more outside air for
//   cooling (common page, versions below 28)
#define ZT622_S_AIR_COOLING_CO2_DELTA 338
static_assert(ZT622_S_AIR_COOLING_CO2_DELTA + 2 <= ZT622_S_SIZE);
// uint16: 0.01: CO2 proportional gain (% output per 100 ppm)
#define ZT622_S_CO2_KP 340
static_assert(ZT622_S_CO2_KP + 2 <= ZT622_S_SIZE);
// int16: first CO2 meter calibration coefficient (own calibration)
#define ZT622_S_CO2_CAL_A 342
static_assert(ZT622_S_CO2_CAL_A + 2 <= ZT622_S_SIZE);
// int16: second CO2 meter calibration coefficient (own calibration)
#define ZT622_S_CO2_CAL_B 344
static_assert(ZT622_S_CO2_CAL_B + 2 <= ZT622_S_SIZE);
// uint8: 0.1 %: humidification direction-change deviation
#define ZT622_S_HUMID_OZK 346
static_assert(ZT622_S_HUMID_OZK + 1 <= ZT622_S_SIZE);
// uint16: 0.01: humidification gain
#define ZT622_S_HUMID_KP 348
static_assert(ZT622_S_HUMID_KP + 2 <= ZT622_S_SIZE);
// uint16: s: humidification integral (doubling) time
#define ZT622_S_HUMID_TI 350
static_assert(ZT622_S_HUMID_TI + 2 <= ZT622_S_SIZE);
// uint16: s: humidification derivative (lead) time
#define ZT622_S_HUMID_TD 352
static_assert(ZT622_S_HUMID_TD + 2 <= ZT622_S_SIZE);
// uint8: 0.1 %: dehumidification direction-change deviation
#define ZT622_S_DEHUMID_OZK 356
static_assert(ZT622_S_DEHUMID_OZK + 1 <= ZT622_S_SIZE);
// uint16: 0.01: dehumidification gain
#define ZT622_S_DEHUMID_KP 358
static_assert(ZT622_S_DEHUMID_KP + 2 <= ZT622_S_SIZE);
// uint16: s: dehumidification integral time
#define ZT622_S_DEHUMID_TI 360
static_assert(ZT622_S_DEHUMID_TI + 2 <= ZT622_S_SIZE);
// uint16: s: dehumidification derivative time
#define ZT622_S_DEHUMID_TD 362
static_assert(ZT622_S_DEHUMID_TD + 2 <= ZT622_S_SIZE);
// uint8: 0.1 %: RH error that forces a direction change after rh_reverse_time
#define ZT622_S_RH_REVERSE_ERROR 366
static_assert(ZT622_S_RH_REVERSE_ERROR + 1 <= ZT622_S_SIZE);
// uint8: 0.1 °C: heating direction-change deviation (one-stage temperature regulation)
#define ZT622_S_HEAT_OZK 367
static_assert(ZT622_S_HEAT_OZK + 1 <= ZT622_S_SIZE);
// uint16: 0.01: heating gain
#define ZT622_S_HEAT_KP 368
static_assert(ZT622_S_HEAT_KP + 2 <= ZT622_S_SIZE);
// uint16: s: heating integral time
#define ZT622_S_HEAT_TI 370
static_assert(ZT622_S_HEAT_TI + 2 <= ZT622_S_SIZE);
// uint16: s: heating derivative time
#define ZT622_S_HEAT_TD 372
static_assert(ZT622_S_HEAT_TD + 2 <= ZT622_S_SIZE);
// uint8: 0.1 °C: cooling direction-change deviation
#define ZT622_S_COOL_OZK 376
static_assert(ZT622_S_COOL_OZK + 1 <= ZT622_S_SIZE);
// uint16: 0.01: cooling gain
#define ZT622_S_COOL_KP 378
static_assert(ZT622_S_COOL_KP + 2 <= ZT622_S_SIZE);
// uint16: s: cooling integral time
#define ZT622_S_COOL_TI 380
static_assert(ZT622_S_COOL_TI + 2 <= ZT622_S_SIZE);
// uint16: s: cooling derivative time
#define ZT622_S_COOL_TD 382
static_assert(ZT622_S_COOL_TD + 2 <= ZT622_S_SIZE);
// uint8: 0.1 °C: temperature error that forces a direction change after t_reverse_time
#define ZT622_S_T_REVERSE_ERROR 386
static_assert(ZT622_S_T_REVERSE_ERROR + 1 <= ZT622_S_SIZE);
// uint8: % (0..100): ventilation set value in phase 0
#define ZT622_S_PHASE_0_FAN_SET 387
static_assert(ZT622_S_PHASE_0_FAN_SET + 1 <= ZT622_S_SIZE);
// uint8: % (0..100): fresh-air inflow opening in phase 0
#define ZT622_S_PHASE_0_AIR_SET 388
static_assert(ZT622_S_PHASE_0_AIR_SET + 1 <= ZT622_S_SIZE);
// uint8: option bits of phase 1 (0 CO2/O2 measurement, 1 drying by cooling, 2 substrate T
//   influences air T, 3 more ventilation at high RH, 4 at high substrate T, 5 less RH at high
//   substrate T, 7 more ventilation at high CO2; bit 6 written 0)
#define ZT622_S_PHASE_1_FLAGS 389
static_assert(ZT622_S_PHASE_1_FLAGS + 1 <= ZT622_S_SIZE);
// uint8: % (0..100): ventilation set value in phase 1
#define ZT622_S_PHASE_1_FAN_SET 390
static_assert(ZT622_S_PHASE_1_FAN_SET + 1 <= ZT622_S_SIZE);
// int16: humidity set value of phase 1, 0.1 % (0..1000) for RH mode, 0.01 g/h or g/kg (0..9999)
//   for the other humidity modes
#define ZT622_S_PHASE_1_RH_SET 392
static_assert(ZT622_S_PHASE_1_RH_SET + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): substrate temperature set value of phase 1
#define ZT622_S_PHASE_1_T_COMPOST_SET 394
static_assert(ZT622_S_PHASE_1_T_COMPOST_SET + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): air temperature set value of phase 1
#define ZT622_S_PHASE_1_T_AIR_SET 396
static_assert(ZT622_S_PHASE_1_T_AIR_SET + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): lowest computed air temperature set value of phase 1
#define ZT622_S_PHASE_1_T_AIR_MIN 398
static_assert(ZT622_S_PHASE_1_T_AIR_MIN + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): highest computed air temperature set value of phase 1
#define ZT622_S_PHASE_1_T_AIR_MAX 400
static_assert(ZT622_S_PHASE_1_T_AIR_MAX + 2 <= ZT622_S_SIZE);
// int16: 0.1 (0..255): coefficient dT of the substrate-temperature influence in phase 1
#define ZT622_S_PHASE_1_T_COEFF 402
static_assert(ZT622_S_PHASE_1_T_COEFF + 2 <= ZT622_S_SIZE);
// uint16: ppm (0..9999): CO2 set value of phase 1
#define ZT622_S_PHASE_1_CO2_SET 404
static_assert(ZT622_S_PHASE_1_CO2_SET + 2 <= ZT622_S_SIZE);
// uint8: option bits of phase 2 (layout of phase_1_flags)
#define ZT622_S_PHASE_2_FLAGS 406
static_assert(ZT622_S_PHASE_2_FLAGS + 1 <= ZT622_S_SIZE);
// uint8: % (0..100): ventilation set value of phase 2
#define ZT622_S_PHASE_2_FAN_SET 407
static_assert(ZT622_S_PHASE_2_FAN_SET + 1 <= ZT622_S_SIZE);
// uint8: % (0..100): ventilation change per day in phase 2
#define ZT622_S_PHASE_2_FAN_STEP 408
static_assert(ZT622_S_PHASE_2_FAN_STEP + 1 <= ZT622_S_SIZE);
// uint8: % (0..100): ventilation end value of phase 2
#define ZT622_S_PHASE_2_FAN_STOP 409
static_assert(ZT622_S_PHASE_2_FAN_STOP + 1 <= ZT622_S_SIZE);
// int16: humidity set value of phase 2 (scale as phase_1_rh_set by phase_2_rh_mode)
#define ZT622_S_PHASE_2_RH_SET 410
static_assert(ZT622_S_PHASE_2_RH_SET + 2 <= ZT622_S_SIZE);
// int16: humidity change per day in phase 2 (scale as phase_2_rh_set)
#define ZT622_S_PHASE_2_RH_STEP 412
static_assert(ZT622_S_PHASE_2_RH_STEP + 2 <= ZT622_S_SIZE);
// int16: humidity end value of phase 2 (scale as phase_2_rh_set)
#define ZT622_S_PHASE_2_RH_STOP 414
static_assert(ZT622_S_PHASE_2_RH_STOP + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): temperature set value of phase 2
#define ZT622_S_PHASE_2_T_SET 416
static_assert(ZT622_S_PHASE_2_T_SET + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): temperature change per day in phase 2
#define ZT622_S_PHASE_2_T_STEP 418
static_assert(ZT622_S_PHASE_2_T_STEP + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): temperature end value of phase 2
#define ZT622_S_PHASE_2_T_STOP 420
static_assert(ZT622_S_PHASE_2_T_STOP + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): air temperature set value of phase 2 used with the compost-temperature
//   influence
#define ZT622_S_PHASE_2_T_AIR_SET 422
static_assert(ZT622_S_PHASE_2_T_AIR_SET + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): lowest computed air temperature set value of phase 2
#define ZT622_S_PHASE_2_T_AIR_MIN 424
static_assert(ZT622_S_PHASE_2_T_AIR_MIN + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): highest computed air temperature set value of phase 2
#define ZT622_S_PHASE_2_T_AIR_MAX 426
static_assert(ZT622_S_PHASE_2_T_AIR_MAX + 2 <= ZT622_S_SIZE);
// int16: 0.1 (0..255): coefficient dT of phase 2
#define ZT622_S_PHASE_2_T_COEFF 428
static_assert(ZT622_S_PHASE_2_T_COEFF + 2 <= ZT622_S_SIZE);
// uint16: ppm (0..9999): CO2 set value of phase 2
#define ZT622_S_PHASE_2_CO2_SET 430
static_assert(ZT622_S_PHASE_2_CO2_SET + 2 <= ZT622_S_SIZE);
// uint16: ppm (0..9999): CO2 change per day in phase 2
#define ZT622_S_PHASE_2_CO2_STEP 432
static_assert(ZT622_S_PHASE_2_CO2_STEP + 2 <= ZT622_S_SIZE);
// uint16: ppm (0..9999): CO2 end value of phase 2
#define ZT622_S_PHASE_2_CO2_STOP 434
static_assert(ZT622_S_PHASE_2_CO2_STOP + 2 <= ZT622_S_SIZE);
// uint8: option bits of phase 3 (0 CO2/O2 measurement, 1 drying by cooling, 2 air T follows
//   substrate T less rT, 3 more ventilation at high RH, 4 at high substrate T, 5 less RH at high
//   substrate T, 7 more ventilation at high CO2; bit 6 written 0)
#define ZT622_S_PHASE_3_FLAGS 436
static_assert(ZT622_S_PHASE_3_FLAGS + 1 <= ZT622_S_SIZE);
// uint8: % (0..100): ventilation set value of phase 3
#define ZT622_S_PHASE_3_FAN_SET 437
static_assert(ZT622_S_PHASE_3_FAN_SET + 1 <= ZT622_S_SIZE);
// int16: humidity set value of phase 3 (scale by phase_3_rh_mode)
#define ZT622_S_PHASE_3_RH_SET 438
static_assert(ZT622_S_PHASE_3_RH_SET + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): air temperature set value of phase 3
#define ZT622_S_PHASE_3_T_SET 440
static_assert(ZT622_S_PHASE_3_T_SET + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): lowest computed air temperature set value of phase 3
#define ZT622_S_PHASE_3_T_MIN 442
static_assert(ZT622_S_PHASE_3_T_MIN + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): highest computed air temperature set value of phase 3
#define ZT622_S_PHASE_3_T_MAX 444
static_assert(ZT622_S_PHASE_3_T_MAX + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..255): difference rT between substrate and air temperature set values in phase
//   3
#define ZT622_S_PHASE_3_T_DIFF 446
static_assert(ZT622_S_PHASE_3_T_DIFF + 2 <= ZT622_S_SIZE);
// uint16: ppm (0..9999): CO2 set value of phase 3
#define ZT622_S_PHASE_3_CO2_SET 448
static_assert(ZT622_S_PHASE_3_CO2_SET + 2 <= ZT622_S_SIZE);
// uint8: bits of phase 4: bit 0 soak held on the air temperature (0 substrate), bit 1 set = no
//   cooling stage; other bits written back unchanged
#define ZT622_S_PHASE_4_FLAGS 450
static_assert(ZT622_S_PHASE_4_FLAGS + 1 <= ZT622_S_SIZE);
// uint8: % (0..100): ventilation set value of the heating-up stage of phase 4
#define ZT622_S_PHASE_4_FAN_SET 451
static_assert(ZT622_S_PHASE_4_FAN_SET + 1 <= ZT622_S_SIZE);
// int16: 0.1 °C/h (0..1000): air temperature rise per hour in the heating-up stage
#define ZT622_S_PHASE_4_T_AIR_STEP_UP 452
static_assert(ZT622_S_PHASE_4_T_AIR_STEP_UP + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): final air temperature of the heating-up stage
#define ZT622_S_PHASE_4_T_AIR_MAX 454
static_assert(ZT622_S_PHASE_4_T_AIR_MAX + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): minimum temperature held during the soak stage
#define ZT622_S_PHASE_4_T_MIN 456
static_assert(ZT622_S_PHASE_4_T_MIN + 2 <= ZT622_S_SIZE);
// uint16: min (0..60000): soak time of phase 4
#define ZT622_S_PHASE_4_SOAK_TIME 458
static_assert(ZT622_S_PHASE_4_SOAK_TIME + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C/h (0..1000): air temperature fall per hour in the cooling stage
#define ZT622_S_PHASE_4_T_AIR_STEP_DOWN 460
static_assert(ZT622_S_PHASE_4_T_AIR_STEP_DOWN + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): final air temperature of the cooling stage
#define ZT622_S_PHASE_4_T_AIR_MIN 462
static_assert(ZT622_S_PHASE_4_T_AIR_MIN + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (-1000..1000): temperature change during drying after watering
#define ZT622_S_WATERING_T_DELTA 464
static_assert(ZT622_S_WATERING_T_DELTA + 2 <= ZT622_S_SIZE);
// int16: 0.1 % (-1000..1000): RH change during drying after watering
#define ZT622_S_WATERING_RH_DELTA 466
static_assert(ZT622_S_WATERING_RH_DELTA + 2 <= ZT622_S_SIZE);
// uint8: % (0..100): ventilation set value during drying after watering
#define ZT622_S_WATERING_FAN 468
static_assert(ZT622_S_WATERING_FAN + 1 <= ZT622_S_SIZE);
// int16: 0.1 °C: outside temperature of full (100 %) pre-heater/pre-cooler output
#define ZT622_S_PREHEAT_T_FULL 470
static_assert(ZT622_S_PREHEAT_T_FULL + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C: outside temperature at which the pre-heater/pre-cooler starts
#define ZT622_S_PREHEAT_T_START 472
static_assert(ZT622_S_PREHEAT_T_START + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C: air-conditioning circuit temperature that stops ventilation
#define ZT622_S_SAFETY_T_FAN_OFF 474
static_assert(ZT622_S_SAFETY_T_FAN_OFF + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C: temperature that opens the outside-air inflow again
#define ZT622_S_SAFETY_T_AIR_OPEN 476
static_assert(ZT622_S_SAFETY_T_AIR_OPEN + 2 <= ZT622_S_SIZE);
// uint8: 0.1 °C: temperature at which switching off the freon cooler starts
#define ZT622_S_FREON_T_OFF_START 478
static_assert(ZT622_S_FREON_T_OFF_START + 1 <= ZT622_S_SIZE);
// uint8: 0.1 °C: temperature of full switch-off of the freon cooler
#define ZT622_S_FREON_T_OFF_FULL 479
static_assert(ZT622_S_FREON_T_OFF_FULL + 1 <= ZT622_S_SIZE);
// int16: 0.1 °C: cooler temperature below which main cooling circulation is forced
#define ZT622_S_FORCED_COOLING_T 480
static_assert(ZT622_S_FORCED_COOLING_T + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C: temperature that closes the outside-air inflow
#define ZT622_S_SAFETY_T_AIR_CLOSE 482
static_assert(ZT622_S_SAFETY_T_AIR_CLOSE + 2 <= ZT622_S_SIZE);
// int16: 0.1 % (0..1000): RH deviation above the set value from which ventilation is increased
#define ZT622_S_RH_MAX_DELTA_FOR_FAN 484
static_assert(ZT622_S_RH_MAX_DELTA_FOR_FAN + 2 <= ZT622_S_SIZE);
// uint8: % (0..100): largest ventilation increase proportional to the RH deviation
#define ZT622_S_FAN_DELTA_FROM_RH 486
static_assert(ZT622_S_FAN_DELTA_FROM_RH + 1 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): substrate temperature threshold for more ventilation
#define ZT622_S_TC_MAX_FOR_FAN 488
static_assert(ZT622_S_TC_MAX_FOR_FAN + 2 <= ZT622_S_SIZE);
// uint8: % (0..100): ventilation increase above the substrate temperature threshold
#define ZT622_S_FAN_DELTA_FROM_TC 490
static_assert(ZT622_S_FAN_DELTA_FROM_TC + 1 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): substrate temperature threshold for lowering RH
#define ZT622_S_TC_MAX_FOR_RH 492
static_assert(ZT622_S_TC_MAX_FOR_RH + 2 <= ZT622_S_SIZE);
// int16: 0.1 (0..100): RH lowering coefficient
#define ZT622_S_RH_COEFF_FROM_TC 494
static_assert(ZT622_S_RH_COEFF_FROM_TC + 2 <= ZT622_S_SIZE);
// uint8: %: hysteresis of deviations and of the outside/inside air comparison threshold
#define ZT622_S_AIR_HYSTERESIS 496
static_assert(ZT622_S_AIR_HYSTERESIS + 1 <= ZT622_S_SIZE);
// uint16: s: time after which dehumidification by air conditioning is switched off when the
//   heater is too weak
#define ZT622_S_DEHUMID_AC_TIMEOUT 498
static_assert(ZT622_S_DEHUMID_AC_TIMEOUT + 2 <= ZT622_S_SIZE);
// uint8: fresh-air control priority 0 CO2/O2, 1 humidity, 2 temperature (versions below 28)
#define ZT622_S_FRESH_AIR_PRIORITY 500
static_assert(ZT622_S_FRESH_AIR_PRIORITY + 1 <= ZT622_S_SIZE);
// uint16: bits 0-14 allowed RH deviation in 0.1 %; bit 15 set = fresh air not limited by the T
//   and RH deviations
#define ZT622_S_FRESH_AIR_RH_DEVIATION 502
static_assert(ZT622_S_FRESH_AIR_RH_DEVIATION + 2 <= ZT622_S_SIZE);
// uint16: bits 0-14 allowed temperature deviation in 0.1 °C; bit 15 as in fresh_air_rh_deviation
#define ZT622_S_FRESH_AIR_T_DEVIATION 504
static_assert(ZT622_S_FRESH_AIR_T_DEVIATION + 2 <= ZT622_S_SIZE);
// uint8: % (0..100): step increase of ventilation above the CO2 set value
#define ZT622_S_FAN_DELTA_FROM_CO2 506
static_assert(ZT622_S_FAN_DELTA_FROM_CO2 + 1 <= ZT622_S_SIZE);
// uint16: s: time of RH error before a direction change
#define ZT622_S_RH_REVERSE_TIME 508
static_assert(ZT622_S_RH_REVERSE_TIME + 2 <= ZT622_S_SIZE);
// uint8: % working range minimum of the additional fresh-air inflow
#define ZT622_S_AUX_FRESH_AIR_MIN 510
static_assert(ZT622_S_AUX_FRESH_AIR_MIN + 1 <= ZT622_S_SIZE);
// uint8: % working range maximum of the additional fresh-air inflow
#define ZT622_S_AUX_FRESH_AIR_MAX 511
static_assert(ZT622_S_AUX_FRESH_AIR_MAX + 1 <= ZT622_S_SIZE);
// uint8: % manual value of the additional fresh-air inflow
#define ZT622_S_AUX_FRESH_AIR_MANUAL 512
static_assert(ZT622_S_AUX_FRESH_AIR_MANUAL + 1 <= ZT622_S_SIZE);
// uint8: % working range minimum of the exhaust ventilation
#define ZT622_S_EXHAUST_FAN_MIN 513
static_assert(ZT622_S_EXHAUST_FAN_MIN + 1 <= ZT622_S_SIZE);
// uint8: % working range maximum of the exhaust ventilation
#define ZT622_S_EXHAUST_FAN_MAX 514
static_assert(ZT622_S_EXHAUST_FAN_MAX + 1 <= ZT622_S_SIZE);
// uint8: % manual value of the exhaust ventilation
#define ZT622_S_EXHAUST_FAN_MANUAL 515
static_assert(ZT622_S_EXHAUST_FAN_MANUAL + 1 <= ZT622_S_SIZE);
// uint8: place of psychrometer 2 (versions below 21) 0 additional in the hall, 1 at the air inlet
#define ZT622_S_PSYCHROMETER2_LOCATION 516
static_assert(ZT622_S_PSYCHROMETER2_LOCATION + 1 <= ZT622_S_SIZE);
// uint8: % (0..100): power up to which the additional heat exchanger is driven, above it the main
//   cooler/heater
#define ZT622_S_AUX_EXCHANGER_POWER 518
static_assert(ZT622_S_AUX_EXCHANGER_POWER + 1 <= ZT622_S_SIZE);
// uint8: function of the additional heat exchanger 0x00 none, 0x05 additional heating, 0x11 pre-
//   cooling, 0x01 main cooling, 0x03 automatic cooling/heating
#define ZT622_S_AUX_EXCHANGER_MODE 519
static_assert(ZT622_S_AUX_EXCHANGER_MODE + 1 <= ZT622_S_SIZE);
// int16: 0.1 Pa: lower pressure that switches the exhaust fan off (threshold regulation)
#define ZT622_S_EXHAUST_P_OFF 520
static_assert(ZT622_S_EXHAUST_P_OFF + 2 <= ZT622_S_SIZE);
// int16: 0.1 Pa: upper pressure that switches the exhaust fan on
#define ZT622_S_EXHAUST_P_ON 522
static_assert(ZT622_S_EXHAUST_P_ON + 2 <= ZT622_S_SIZE);
// uint16: 0.001 m2 (0..10.000): cross-section of the air inlet
#define ZT622_S_AIR_INLET_AREA 524
static_assert(ZT622_S_AIR_INLET_AREA + 2 <= ZT622_S_SIZE);
// uint16[10]: 0.01 m/s (0..100.00): air speed at ventilation 10 %, 20 % .. 100 %
#define ZT622_S_AIR_SPEED 526
#define ZT622_S_AIR_SPEED_COUNT 10
static_assert(ZT622_S_AIR_SPEED + 20 <= ZT622_S_SIZE);
// uint16: % (0..100): evaporation efficiency
#define ZT622_S_EVAPORATION_EFFICIENCY 548
static_assert(ZT622_S_EVAPORATION_EFFICIENCY + 2 <= ZT622_S_SIZE);
// uint16: (0..30000): size of the crop in crop_unit
#define ZT622_S_CROP_SIZE 550
static_assert(ZT622_S_CROP_SIZE + 2 <= ZT622_S_SIZE);
// uint8: unit of crop_size 0 m2, 1 m3, 2 kg
#define ZT622_S_CROP_UNIT 552
static_assert(ZT622_S_CROP_UNIT + 1 <= ZT622_S_SIZE);
// uint8: bits 0-1 heat pump operation 0 none, 1 local, 2 collective; bit 2 heating; bit 3 cooling
#define ZT622_S_HEAT_PUMP_MODE 553
static_assert(ZT622_S_HEAT_PUMP_MODE + 1 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..99.9): temperature deviation that changes the heat pump's working point
#define ZT622_S_HEAT_PUMP_T_DEVIATION 554
static_assert(ZT622_S_HEAT_PUMP_T_DEVIATION + 2 <= ZT622_S_SIZE);
// uint16: s (0..30000): duration of the working-point change
#define ZT622_S_HEAT_PUMP_DURATION 556
static_assert(ZT622_S_HEAT_PUMP_DURATION + 2 <= ZT622_S_SIZE);
// uint8: humidity control of phase 1: 0 relative humidity, 1 evaporation, 2 water deficit, 3
//   absolute humidity
#define ZT622_S_PHASE_1_RH_MODE 558
static_assert(ZT622_S_PHASE_1_RH_MODE + 1 <= ZT622_S_SIZE);
// uint8: humidity control of phase 3 (values as phase_1_rh_mode)
#define ZT622_S_PHASE_3_RH_MODE 559
static_assert(ZT622_S_PHASE_3_RH_MODE + 1 <= ZT622_S_SIZE);
// int16: 0.1 % (0..1000): lowest computed RH set value of phase 1
#define ZT622_S_PHASE_1_RH_MIN 560
static_assert(ZT622_S_PHASE_1_RH_MIN + 2 <= ZT622_S_SIZE);
// int16: 0.1 % (0..1000): highest computed RH set value of phase 1
#define ZT622_S_PHASE_1_RH_MAX 562
static_assert(ZT622_S_PHASE_1_RH_MAX + 2 <= ZT622_S_SIZE);
// int16: 0.1 % (0..1000): lowest computed RH set value of phase 3
#define ZT622_S_PHASE_3_RH_MIN 564
static_assert(ZT622_S_PHASE_3_RH_MIN + 2 <= ZT622_S_SIZE);
// int16: 0.1 % (0..1000): highest computed RH set value of phase 3
#define ZT622_S_PHASE_3_RH_MAX 566
static_assert(ZT622_S_PHASE_3_RH_MAX + 2 <= ZT622_S_SIZE);
// int32: parameter shown on the additional display 0 controller number, 1 air inflow, 2 O2
//   concentration
#define ZT622_S_DISPLAY_EXTRA 568
static_assert(ZT622_S_DISPLAY_EXTRA + 4 <= ZT622_S_SIZE);
// uint8: bit 6 pre-heater control in phase 0; written as 0x40 or 0
#define ZT622_S_PHASE_0_FLAGS 572
static_assert(ZT622_S_PHASE_0_FLAGS + 1 <= ZT622_S_SIZE);
// uint16: 0.01: pre-heater/pre-cooler gain
#define ZT622_S_PREHEAT_KP 574
static_assert(ZT622_S_PREHEAT_KP + 2 <= ZT622_S_SIZE);
// uint16: s: pre-heater/pre-cooler integral time
#define ZT622_S_PREHEAT_TI 576
static_assert(ZT622_S_PREHEAT_TI + 2 <= ZT622_S_SIZE);
// uint16: s: pre-heater/pre-cooler derivative time
#define ZT622_S_PREHEAT_TD 578
static_assert(ZT622_S_PREHEAT_TD + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C: air temperature set after the pre-heater/pre-cooler
#define ZT622_S_PREHEAT_T_SETPOINT 582
static_assert(ZT622_S_PREHEAT_T_SETPOINT + 2 <= ZT622_S_SIZE);
// uint16: ppm (0..9999): allowed CO2 deviation of phase 1 within which the fresh-air inflow is
//   not corrected
#define ZT622_S_PHASE_1_CO2_DEV 584
static_assert(ZT622_S_PHASE_1_CO2_DEV + 2 <= ZT622_S_SIZE);
// uint16: ppm (0..9999): allowed CO2 deviation of phase 2
#define ZT622_S_PHASE_2_CO2_DEV 586
static_assert(ZT622_S_PHASE_2_CO2_DEV + 2 <= ZT622_S_SIZE);
// uint16: ppm (0..9999): allowed CO2 deviation of phase 3
#define ZT622_S_PHASE_3_CO2_DEV 588
static_assert(ZT622_S_PHASE_3_CO2_DEV + 2 <= ZT622_S_SIZE);
// uint8: % (0..100): smooth ventilation increase per 1000 ppm above the CO2 set value
#define ZT622_S_FAN_DELTA_PER_1000PPM 590
static_assert(ZT622_S_FAN_DELTA_PER_1000PPM + 1 <= ZT622_S_SIZE);
// uint8: % (0..100): limit of the smooth ventilation increase
#define ZT622_S_FAN_DELTA_CO2_LIMIT 591
static_assert(ZT622_S_FAN_DELTA_CO2_LIMIT + 1 <= ZT622_S_SIZE);
// uint8: (0..99): number of the controller that drives the collective fan supplying this hall, 0
//   = none
#define ZT622_S_COLLECTIVE_FAN_CONTROLLER 592
static_assert(ZT622_S_COLLECTIVE_FAN_CONTROLLER + 1 <= ZT622_S_SIZE);
// uint8: % working range minimum of the collective ventilation
#define ZT622_S_COLLECTIVE_FAN_MIN 593
static_assert(ZT622_S_COLLECTIVE_FAN_MIN + 1 <= ZT622_S_SIZE);
// uint8: % working range maximum of the collective ventilation
#define ZT622_S_COLLECTIVE_FAN_MAX 594
static_assert(ZT622_S_COLLECTIVE_FAN_MAX + 1 <= ZT622_S_SIZE);
// uint8: % manual value of the collective ventilation
#define ZT622_S_COLLECTIVE_FAN_MANUAL 595
static_assert(ZT622_S_COLLECTIVE_FAN_MANUAL + 1 <= ZT622_S_SIZE);
// uint8: %: position to which the outside-air inflow is closed when a safety function trips
#define ZT622_S_SAFETY_AIR_POSITION 596
static_assert(ZT622_S_SAFETY_AIR_POSITION + 1 <= ZT622_S_SIZE);
// byte[10]: [2] % (0..100): working range minimum and maximum of the 10 analog outputs
#define ZT622_S_VOUT_RANGE 597
#define ZT622_S_VOUT_RANGE_COUNT 10
static_assert(ZT622_S_VOUT_RANGE + 10 <= ZT622_S_SIZE);
// byte[9]: [2] % (0..100): working range minimum and maximum of the PP actuator and MP actuators
//   #1..#8
#define ZT622_S_BUS_ACTUATOR_RANGE 617
#define ZT622_S_BUS_ACTUATOR_RANGE_COUNT 9
static_assert(ZT622_S_BUS_ACTUATOR_RANGE + 9 <= ZT622_S_SIZE);
// uint16: s (0..1200): averaging period of RH, 0 = none
#define ZT622_S_RH_AVERAGING 636
static_assert(ZT622_S_RH_AVERAGING + 2 <= ZT622_S_SIZE);
// uint8: s (0..30): averaging period of temperatures, 0 = none
#define ZT622_S_T_AVERAGING 638
static_assert(ZT622_S_T_AVERAGING + 1 <= ZT622_S_SIZE);
// uint8: manual state of the air-intake selection (0 off, 1 on)
#define ZT622_S_AIR_INTAKE_MANUAL 639
static_assert(ZT622_S_AIR_INTAKE_MANUAL + 1 <= ZT622_S_SIZE);
// uint8: use of the 0-10 V analog input 0 off, 1 analog CO2 meter, 2 heat-pump heating/cooling
//   signal, 3 hall-outside differential barometer
#define ZT622_S_ANALOG_INPUT_MODE 640
static_assert(ZT622_S_ANALOG_INPUT_MODE + 1 <= ZT622_S_SIZE);
// uint8: 0.1 °C (0..10.0): deviation that switches the pre-cooler on
#define ZT622_S_PRECOOLER_ON_DEVIATION 641
static_assert(ZT622_S_PRECOOLER_ON_DEVIATION + 1 <= ZT622_S_SIZE);
// uint8: 0.1 °C (0..10.0): deviation that delays switching on the main cooler
#define ZT622_S_MAIN_COOLER_DELAY_DEVIATION 642
static_assert(ZT622_S_MAIN_COOLER_DELAY_DEVIATION + 1 <= ZT622_S_SIZE);
// uint8: 0.1 %: steam humidification direction-change deviation
#define ZT622_S_STEAM_HUMID_OZK 643
static_assert(ZT622_S_STEAM_HUMID_OZK + 1 <= ZT622_S_SIZE);
// uint16: 0.01: steam humidification gain
#define ZT622_S_STEAM_HUMID_KP 644
static_assert(ZT622_S_STEAM_HUMID_KP + 2 <= ZT622_S_SIZE);
// uint16: s: steam humidification integral time
#define ZT622_S_STEAM_HUMID_TI 646
static_assert(ZT622_S_STEAM_HUMID_TI + 2 <= ZT622_S_SIZE);
// uint16: s: steam humidification derivative time
#define ZT622_S_STEAM_HUMID_TD 648
static_assert(ZT622_S_STEAM_HUMID_TD + 2 <= ZT622_S_SIZE);
// uint8: floor humidification mode 0 off, 1 once, 2 once with chemicals, 3 periodic, 4 by RH
//   deviation
#define ZT622_S_FLOOR_HUM_MODE 652
static_assert(ZT622_S_FLOOR_HUM_MODE + 1 <= ZT622_S_SIZE);
// uint16: humidification time, minutes 0..14400
#define ZT622_S_FLOOR_HUM_TIME 654
static_assert(ZT622_S_FLOOR_HUM_TIME + 2 <= ZT622_S_SIZE);
// uint16: period of periodic humidification, minutes 0..14400
#define ZT622_S_FLOOR_HUM_PERIOD 656
static_assert(ZT622_S_FLOOR_HUM_PERIOD + 2 <= ZT622_S_SIZE);
// int16: RH deviation that starts humidification, 0.1 % (0.0..100.0)
#define ZT622_S_FLOOR_HUM_RH_DEVIATION 658
static_assert(ZT622_S_FLOOR_HUM_RH_DEVIATION + 2 <= ZT622_S_SIZE);
// uint16: how long the RH deviation must last, minutes 0..14400
#define ZT622_S_FLOOR_HUM_EXCEED_TIME 660
static_assert(ZT622_S_FLOOR_HUM_EXCEED_TIME + 2 <= ZT622_S_SIZE);
// uint16: least time between two humidifications by deviation, minutes 0..14400
#define ZT622_S_FLOOR_HUM_MIN_INTERVAL 662
static_assert(ZT622_S_FLOOR_HUM_MIN_INTERVAL + 2 <= ZT622_S_SIZE);
// uint8: % (0..100): ventilation set value of phase 5
#define ZT622_S_PHASE_5_FAN_SET 665
static_assert(ZT622_S_PHASE_5_FAN_SET + 1 <= ZT622_S_SIZE);
// uint8: % (0..100): fresh-air inflow opening of phase 5
#define ZT622_S_PHASE_5_AIR_SET 666
static_assert(ZT622_S_PHASE_5_AIR_SET + 1 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): temperature set value of phase 5
#define ZT622_S_PHASE_5_T_SET 668
static_assert(ZT622_S_PHASE_5_T_SET + 2 <= ZT622_S_SIZE);
// uint8: % working range minimum of the steam humidification output
#define ZT622_S_STEAM_HUMID_MIN 670
static_assert(ZT622_S_STEAM_HUMID_MIN + 1 <= ZT622_S_SIZE);
// uint8: % working range maximum of the steam humidification output
#define ZT622_S_STEAM_HUMID_MAX 671
static_assert(ZT622_S_STEAM_HUMID_MAX + 1 <= ZT622_S_SIZE);
// uint8: % manual value of the steam humidification output
#define ZT622_S_STEAM_HUMID_MANUAL 672
static_assert(ZT622_S_STEAM_HUMID_MANUAL + 1 <= ZT622_S_SIZE);
// uint64: (low 32 bits at offset 680, high 32 bits at 684): mode and option bits of the ZT622
//   settings
#define ZT622_S_FLAGS 680
static_assert(ZT622_S_FLAGS + 8 <= ZT622_S_SIZE);
// uint8: 0.1 °C: air-conditioning heating direction-change deviation (two-stage regulation)
#define ZT622_S_AC_HEAT_OZK 688
static_assert(ZT622_S_AC_HEAT_OZK + 1 <= ZT622_S_SIZE);
// uint16: 0.01: air-conditioning heating gain
#define ZT622_S_AC_HEAT_KP 690
static_assert(ZT622_S_AC_HEAT_KP + 2 <= ZT622_S_SIZE);
// uint16: s: air-conditioning heating integral time
#define ZT622_S_AC_HEAT_TI 692
static_assert(ZT622_S_AC_HEAT_TI + 2 <= ZT622_S_SIZE);
// uint16: s: air-conditioning heating derivative time
#define ZT622_S_AC_HEAT_TD 694
static_assert(ZT622_S_AC_HEAT_TD + 2 <= ZT622_S_SIZE);
// uint8: 0.1 °C: air-conditioning cooling direction-change deviation
#define ZT622_S_AC_COOL_OZK 698
static_assert(ZT622_S_AC_COOL_OZK + 1 <= ZT622_S_SIZE);
// uint16: 0.01: air-conditioning cooling gain
#define ZT622_S_AC_COOL_KP 700
static_assert(ZT622_S_AC_COOL_KP + 2 <= ZT622_S_SIZE);
// uint16: s: air-conditioning cooling integral time
#define ZT622_S_AC_COOL_TI 702
static_assert(ZT622_S_AC_COOL_TI + 2 <= ZT622_S_SIZE);
// uint16: s: air-conditioning cooling derivative time
#define ZT622_S_AC_COOL_TD 704
static_assert(ZT622_S_AC_COOL_TD + 2 <= ZT622_S_SIZE);
// uint8: 0.1 °C: air-conditioning error that forces a direction change
#define ZT622_S_AC_REVERSE_ERROR 708
static_assert(ZT622_S_AC_REVERSE_ERROR + 1 <= ZT622_S_SIZE);
// uint16: s: time of air-conditioning error before a direction change
#define ZT622_S_AC_REVERSE_TIME 710
static_assert(ZT622_S_AC_REVERSE_TIME + 2 <= ZT622_S_SIZE);
// uint16: 0.01: hall (outer loop) gain of two-stage regulation, °C per °C
#define ZT622_S_HALL_KP 712
static_assert(ZT622_S_HALL_KP + 2 <= ZT622_S_SIZE);
// uint16: s: hall integral time
#define ZT622_S_HALL_TI 714
static_assert(ZT622_S_HALL_TI + 2 <= ZT622_S_SIZE);
// uint16: s: hall derivative time
#define ZT622_S_HALL_TD 716
static_assert(ZT622_S_HALL_TD + 2 <= ZT622_S_SIZE);
// uint16: 0.1 °C: largest allowed difference between the air-conditioner outlet temperature and
//   the hall set temperature
#define ZT622_S_AC_MAX_DIFFERENCE 720
static_assert(ZT622_S_AC_MAX_DIFFERENCE + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C: manual air-conditioning set temperature
#define ZT622_S_AC_MANUAL_SETPOINT 722
static_assert(ZT622_S_AC_MANUAL_SETPOINT + 2 <= ZT622_S_SIZE);
// uint16: s: time of temperature error before a direction change (one-stage regulation)
#define ZT622_S_T_REVERSE_TIME 724
static_assert(ZT622_S_T_REVERSE_TIME + 2 <= ZT622_S_SIZE);
// uint8: humidity control of phase 2 (values as phase_1_rh_mode)
#define ZT622_S_PHASE_2_RH_MODE 726
static_assert(ZT622_S_PHASE_2_RH_MODE + 1 <= ZT622_S_SIZE);
// int16: 0.1 % (0..1000): lowest computed RH set value of phase 2
#define ZT622_S_PHASE_2_RH_MIN 728
static_assert(ZT622_S_PHASE_2_RH_MIN + 2 <= ZT622_S_SIZE);
// int16: 0.1 % (0..1000): highest computed RH set value of phase 2
#define ZT622_S_PHASE_2_RH_MAX 730
static_assert(ZT622_S_PHASE_2_RH_MAX + 2 <= ZT622_S_SIZE);
// uint8: O2 measurement 0 none, 1 local, 2 system
#define ZT622_S_O2_MODE 732
static_assert(ZT622_S_O2_MODE + 1 <= ZT622_S_SIZE);
// uint8: direction of O2 control by the air inflow 0 decreasing, 1 increasing
#define ZT622_S_O2_DIR 733
static_assert(ZT622_S_O2_DIR + 1 <= ZT622_S_SIZE);
// uint16: 0.01: O2 gain (% output per % O2)
#define ZT622_S_O2_KP 736
static_assert(ZT622_S_O2_KP + 2 <= ZT622_S_SIZE);
// int16: 0.1: upper O2 alarm deviation
#define ZT622_S_ALARM_O2_HI 738
static_assert(ZT622_S_ALARM_O2_HI + 2 <= ZT622_S_SIZE);
// int16: 0.1: lower O2 alarm deviation
#define ZT622_S_ALARM_O2_LO 740
static_assert(ZT622_S_ALARM_O2_LO + 2 <= ZT622_S_SIZE);
// uint8: gas controlled in phase 1, 0 CO2, 1 O2 (written as 0 or 1)
#define ZT622_S_PHASE_1_GAS 742
static_assert(ZT622_S_PHASE_1_GAS + 1 <= ZT622_S_SIZE);
// uint8: gas controlled in phase 2, 0 CO2, 1 O2
#define ZT622_S_PHASE_2_GAS 743
static_assert(ZT622_S_PHASE_2_GAS + 1 <= ZT622_S_SIZE);
// uint8: gas controlled in phase 3, 0 CO2, 1 O2
#define ZT622_S_PHASE_3_GAS 744
static_assert(ZT622_S_PHASE_3_GAS + 1 <= ZT622_S_SIZE);
// int16: 0.1 % (0..1000): O2 set value of phase 1
#define ZT622_S_PHASE_1_O2_SET 746
static_assert(ZT622_S_PHASE_1_O2_SET + 2 <= ZT622_S_SIZE);
// int16: 0.1 % (0..1000): O2 set value of phase 2
#define ZT622_S_PHASE_2_O2_SET 748
static_assert(ZT622_S_PHASE_2_O2_SET + 2 <= ZT622_S_SIZE);
// int16: 0.1 % (0..1000): O2 set value of phase 3
#define ZT622_S_PHASE_3_O2_SET 754
static_assert(ZT622_S_PHASE_3_O2_SET + 2 <= ZT622_S_SIZE);
// uint32: IPv4 address of the syslog receiver in network byte order, 0 = syslog off
#define ZT622_S_SYSLOG_ADDRESS 756
static_assert(ZT622_S_SYSLOG_ADDRESS + 4 <= ZT622_S_SIZE);
// uint16: UDP port of the syslog receiver, 0 = syslog off
#define ZT622_S_SYSLOG_PORT 760
static_assert(ZT622_S_SYSLOG_PORT + 2 <= ZT622_S_SIZE);
// uint32: probe type per input, bit set = "TK", clear = "TN"; bits 0-14 the 15 base inputs, bits
//   15-30 the 16 IO-module inputs
#define ZT622_S_PROBE_TYPE 764
static_assert(ZT622_S_PROBE_TYPE + 4 <= ZT622_S_SIZE);
// int16: 0.1 °C (-40.0..100.0): lower cooling threshold of the automatic constant-temperature
//   exchanger
#define ZT622_S_COOLING_LOWER_THRESHOLD 768
static_assert(ZT622_S_COOLING_LOWER_THRESHOLD + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (-40.0..100.0): upper heating threshold of the automatic constant-temperature
//   exchanger
#define ZT622_S_HEATING_UPPER_THRESHOLD 770
static_assert(ZT622_S_HEATING_UPPER_THRESHOLD + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C: exchanger temperature below which circulation of the additional heat exchanger
//   is forced
#define ZT622_S_FORCED_EXCHANGER_T 772
static_assert(ZT622_S_FORCED_EXCHANGER_T + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C: heater temperature below which main heating circulation is forced
#define ZT622_S_FORCED_HEATING_T 774
static_assert(ZT622_S_FORCED_HEATING_T + 2 <= ZT622_S_SIZE);
// uint8: % (0..100): power up to which floor humidification (watering) is driven
#define ZT622_S_FLOOR_HUMID_POWER 776
static_assert(ZT622_S_FLOOR_HUMID_POWER + 1 <= ZT622_S_SIZE);
// uint8: % working range minimum of the floor humidification output
#define ZT622_S_FLOOR_HUMID_MIN 777
static_assert(ZT622_S_FLOOR_HUMID_MIN + 1 <= ZT622_S_SIZE);
// uint8: % working range maximum of the floor humidification output
#define ZT622_S_FLOOR_HUMID_MAX 778
static_assert(ZT622_S_FLOOR_HUMID_MAX + 1 <= ZT622_S_SIZE);
// uint8: % manual value of the floor humidification output
#define ZT622_S_FLOOR_HUMID_MANUAL 779
static_assert(ZT622_S_FLOOR_HUMID_MANUAL + 1 <= ZT622_S_SIZE);
// int32[8]: IO-module analog outputs ACT#9..ACT#16, packed like vout_mode
#define ZT622_S_XIO_VOUT_MODE 780
#define ZT622_S_XIO_VOUT_MODE_COUNT 8
static_assert(ZT622_S_XIO_VOUT_MODE + 32 <= ZT622_S_SIZE);
// byte[8]: [2] % (0..100): working range minimum and maximum of the IO-module analog outputs
#define ZT622_S_XIO_VOUT_RANGE 812
#define ZT622_S_XIO_VOUT_RANGE_COUNT 8
static_assert(ZT622_S_XIO_VOUT_RANGE + 8 <= ZT622_S_SIZE);
// byte[15]: function code of each base measuring input (PSYCH #1, its pair, PSYCH #2, its pair,
//   AC #1..#4, COMP #1..#6, AUX #1)
#define ZT622_S_INPUT_MODE 828
#define ZT622_S_INPUT_MODE_COUNT 15
static_assert(ZT622_S_INPUT_MODE + 15 <= ZT622_S_SIZE);
// byte[16]: function code of each IO-module input (PSYCH #3, its pair, PSYCH #4, its pair, ANEM
//   #1..#4, TX #1..#8)
#define ZT622_S_XIO_INPUT_MODE 843
#define ZT622_S_XIO_INPUT_MODE_COUNT 16
static_assert(ZT622_S_XIO_INPUT_MODE + 16 <= ZT622_S_SIZE);
// uint8: bit 0 CO2 measurement, bit 1 cooling by the fresh-air inflow in phase 6 (shiitake);
//   written whole
#define ZT622_S_PHASE_6_FLAGS 859
static_assert(ZT622_S_PHASE_6_FLAGS + 1 <= ZT622_S_SIZE);
// uint8: % per °C (0..255): split of cooling power by the spread of hall temperatures in phase 6
#define ZT622_S_PHASE_6_COOL_SPLIT 860
static_assert(ZT622_S_PHASE_6_COOL_SPLIT + 1 <= ZT622_S_SIZE);
// int16: 0.1 % (0..1000): RH set value of phase 6
#define ZT622_S_PHASE_6_RH_SET 862
static_assert(ZT622_S_PHASE_6_RH_SET + 2 <= ZT622_S_SIZE);
// int16: 0.1 °C (0..1000): temperature set value of phase 6
#define ZT622_S_PHASE_6_T_SET 866
static_assert(ZT622_S_PHASE_6_T_SET + 2 <= ZT622_S_SIZE);
// uint16: ppm (0..9999): CO2 set value of phase 6
#define ZT622_S_PHASE_6_CO2_SET 870
static_assert(ZT622_S_PHASE_6_CO2_SET + 2 <= ZT622_S_SIZE);
// uint16: ppm (0..9999): allowed CO2 deviation of phase 6
#define ZT622_S_PHASE_6_CO2_DEV 872
static_assert(ZT622_S_PHASE_6_CO2_DEV + 2 <= ZT622_S_SIZE);
// uint16: s (1..60000): minimum on and off time of the freon compressor
#define ZT622_S_COMPRESSOR_MIN_TIME 874
static_assert(ZT622_S_COMPRESSOR_MIN_TIME + 2 <= ZT622_S_SIZE);
// uint16: 0.1 (0..6000.0) 1/(kJ/kg): dependence of the air-inflow opening on the outside/inside
//   enthalpy difference
#define ZT622_S_ENTHALPY_FACTOR 876
static_assert(ZT622_S_ENTHALPY_FACTOR + 2 <= ZT622_S_SIZE);
// uint16: s (0..60000): delay of watering after the start
#define ZT622_S_WATERING_START_DELAY 880
static_assert(ZT622_S_WATERING_START_DELAY + 2 <= ZT622_S_SIZE);
// 4 blocks of 16 bytes: 4 sections of 16 bytes: 8-bit unsigned enabled, 3 bytes, 32-bit signed
//   end criterion (0 time, 1 water amount), 16-bit unsigned area m2, 16-bit unsigned time s,
//   16-bit unsigned water amount 0.01 l/m2, 2 bytes
#define ZT622_S_WATERING_SECTION 884
#define ZT622_S_WATERING_SECTION_COUNT 4
static_assert(ZT622_S_WATERING_SECTION + 64 <= ZT622_S_SIZE);
// int32: IPv6 configuration 0 SAC (automatic), 1 static, 2 off
#define ZT622_S_IPV6_MODE 948
static_assert(ZT622_S_IPV6_MODE + 4 <= ZT622_S_SIZE);
// uint8: (0..128): prefix length of the static IPv6 address
#define ZT622_S_IPV6_PREFIX_LENGTH 952
static_assert(ZT622_S_IPV6_PREFIX_LENGTH + 1 <= ZT622_S_SIZE);
// byte[16]: static IPv6 router address
#define ZT622_S_IPV6_ROUTER 954
#define ZT622_S_IPV6_ROUTER_COUNT 16
static_assert(ZT622_S_IPV6_ROUTER + 16 <= ZT622_S_SIZE);
// int16: ppm (-9999..9999): CO2 change during drying after watering
#define ZT622_S_WATERING_CO2_DELTA 970
static_assert(ZT622_S_WATERING_CO2_DELTA + 2 <= ZT622_S_SIZE);
// uint8: (version 28 and later): fresh-air inflow control of phase 1: 0 CO2/O2, 1 humidity, 2
//   temperature, 3 CO2/O2 with drying, 4 CO2/O2 with cooling, 5 CO2/O2 with drying and cooling
#define ZT622_S_PHASE_1_FRESH_AIR_MODE 972
static_assert(ZT622_S_PHASE_1_FRESH_AIR_MODE + 1 <= ZT622_S_SIZE);
// uint8: (version 28 and later): fresh-air inflow control of phase 2 (values as
//   phase_1_fresh_air_mode)
#define ZT622_S_PHASE_2_FRESH_AIR_MODE 973
static_assert(ZT622_S_PHASE_2_FRESH_AIR_MODE + 1 <= ZT622_S_SIZE);
// uint8: (version 28 and later): fresh-air inflow control of phase 3 (values as
//   phase_1_fresh_air_mode)
#define ZT622_S_PHASE_3_FRESH_AIR_MODE 974
static_assert(ZT622_S_PHASE_3_FRESH_AIR_MODE + 1 <= ZT622_S_SIZE);
// uint16: ppm (0..9999): allowed CO2 drop for drying and cooling with outside air in phase 1
#define ZT622_S_PHASE_1_AIR_CO2_DROP 976
static_assert(ZT622_S_PHASE_1_AIR_CO2_DROP + 2 <= ZT622_S_SIZE);
// uint16: ppm (0..9999): allowed CO2 drop for drying and cooling with outside air in phase 2
#define ZT622_S_PHASE_2_AIR_CO2_DROP 978
static_assert(ZT622_S_PHASE_2_AIR_CO2_DROP + 2 <= ZT622_S_SIZE);
// uint16: ppm (0..9999): allowed CO2 drop for drying and cooling with outside air in phase 3
#define ZT622_S_PHASE_3_AIR_CO2_DROP 980
static_assert(ZT622_S_PHASE_3_AIR_CO2_DROP + 2 <= ZT622_S_SIZE);
// uint8: %/h (0..100): ventilation rise per hour in the soak stage
#define ZT622_S_PHASE_4_FAN_STEP_UP 982
static_assert(ZT622_S_PHASE_4_FAN_STEP_UP + 1 <= ZT622_S_SIZE);
// uint8: % (0..100): final ventilation of the soak stage
#define ZT622_S_PHASE_4_FAN_MAX 983
static_assert(ZT622_S_PHASE_4_FAN_MAX + 1 <= ZT622_S_SIZE);
// int32: s: duration of the ventilation change of phase 2 (0 = change per day)
#define ZT622_S_PHASE_2_FAN_TIME 984
static_assert(ZT622_S_PHASE_2_FAN_TIME + 4 <= ZT622_S_SIZE);
// int32: s: duration of the humidity change of phase 2 (0 = change per day)
#define ZT622_S_PHASE_2_RH_TIME 988
static_assert(ZT622_S_PHASE_2_RH_TIME + 4 <= ZT622_S_SIZE);
// int32: s: duration of the temperature change of phase 2 (0 = change per day)
#define ZT622_S_PHASE_2_T_TIME 992
static_assert(ZT622_S_PHASE_2_T_TIME + 4 <= ZT622_S_SIZE);
// int32: s: duration of the CO2 change of phase 2 (0 = change per day)
#define ZT622_S_PHASE_2_CO2_TIME 996
static_assert(ZT622_S_PHASE_2_CO2_TIME + 4 <= ZT622_S_SIZE);
// uint8: bits of the changes started in phase 2: 0 humidity, 1 temperature, 2 ventilation, 3 CO2,
//   4 pressure; bits 5-7 written back unchanged
#define ZT622_S_PHASE_2_CHANGE 1000
static_assert(ZT622_S_PHASE_2_CHANGE + 1 <= ZT622_S_SIZE);
// byte[10]: % (0..100): backlash ("Luz") of the 10 analog outputs
#define ZT622_S_VOUT_BACKLASH 1001
#define ZT622_S_VOUT_BACKLASH_COUNT 10
static_assert(ZT622_S_VOUT_BACKLASH + 10 <= ZT622_S_SIZE);
// byte[8]: % (0..100): backlash of the IO-module analog outputs
#define ZT622_S_XIO_VOUT_BACKLASH 1020
#define ZT622_S_XIO_VOUT_BACKLASH_COUNT 8
static_assert(ZT622_S_XIO_VOUT_BACKLASH + 8 <= ZT622_S_SIZE);
// uint16: 0.01: CO2 PID gain (% output per 100 ppm)
#define ZT622_S_CO2_PID_KP 1028
static_assert(ZT622_S_CO2_PID_KP + 2 <= ZT622_S_SIZE);
// uint16: s: CO2 PID integral time
#define ZT622_S_CO2_PID_TI 1030
static_assert(ZT622_S_CO2_PID_TI + 2 <= ZT622_S_SIZE);
// uint16: s: CO2 PID derivative time
#define ZT622_S_CO2_PID_TD 1032
static_assert(ZT622_S_CO2_PID_TD + 2 <= ZT622_S_SIZE);
// uint8: % (0..100): initial ventilation of the soak stage
#define ZT622_S_PHASE_4_FAN_START 1044
static_assert(ZT622_S_PHASE_4_FAN_START + 1 <= ZT622_S_SIZE);
// uint8: % (0..100): ventilation set value of the cooling stage
#define ZT622_S_PHASE_4_COOL_FAN_SET 1045
static_assert(ZT622_S_PHASE_4_COOL_FAN_SET + 1 <= ZT622_S_SIZE);
// int16: 0.1 Pa (0..1000.0): measuring range of the differential barometer on the analog input
#define ZT622_S_BAROMETER_RANGE 1046
static_assert(ZT622_S_BAROMETER_RANGE + 2 <= ZT622_S_SIZE);
// uint16: 0.01: pressure PID gain (% output per 1 Pa)
#define ZT622_S_PRESSURE_KP 1048
static_assert(ZT622_S_PRESSURE_KP + 2 <= ZT622_S_SIZE);
// uint16: s: pressure PID integral time
#define ZT622_S_PRESSURE_TI 1050
static_assert(ZT622_S_PRESSURE_TI + 2 <= ZT622_S_SIZE);
// uint16: s: pressure PID derivative time
#define ZT622_S_PRESSURE_TD 1052
static_assert(ZT622_S_PRESSURE_TD + 2 <= ZT622_S_SIZE);
// int16: 0.1 Pa: pressure set value (edited here for versions below 34)
#define ZT622_S_PRESSURE_SETPOINT 1056
static_assert(ZT622_S_PRESSURE_SETPOINT + 2 <= ZT622_S_SIZE);
// uint8: %: minimum threshold of the main ventilation in automatic mode
#define ZT622_S_MAIN_FAN_THRESHOLD 1058
static_assert(ZT622_S_MAIN_FAN_THRESHOLD + 1 <= ZT622_S_SIZE);
// int16: 0.1 Pa (0..9999): pressure set value of phase 2 (version 34 and later)
#define ZT622_S_PHASE_2_PRESS_SET 1060
static_assert(ZT622_S_PHASE_2_PRESS_SET + 2 <= ZT622_S_SIZE);
// int16: 0.1 Pa (0..9999): pressure change per day in phase 2
#define ZT622_S_PHASE_2_PRESS_STEP 1062
static_assert(ZT622_S_PHASE_2_PRESS_STEP + 2 <= ZT622_S_SIZE);
// int16: 0.1 Pa (0..9999): pressure end value of phase 2
#define ZT622_S_PHASE_2_PRESS_STOP 1064
static_assert(ZT622_S_PHASE_2_PRESS_STOP + 2 <= ZT622_S_SIZE);
// int32: s: duration of the pressure change of phase 2 (0 = change per day)
#define ZT622_S_PHASE_2_PRESS_TIME 1068
static_assert(ZT622_S_PHASE_2_PRESS_TIME + 4 <= ZT622_S_SIZE);
// int16: 0.1 Pa: upper pressure alarm deviation
#define ZT622_S_ALARM_PRESSURE_HI 1072
static_assert(ZT622_S_ALARM_PRESSURE_HI + 2 <= ZT622_S_SIZE);
// int16: 0.1 Pa: lower pressure alarm deviation
#define ZT622_S_ALARM_PRESSURE_LO 1074
static_assert(ZT622_S_ALARM_PRESSURE_LO + 2 <= ZT622_S_SIZE);
// int16: 0.1 Pa (0..9999): pressure set value of phase 3 (version 34 and later)
#define ZT622_S_PHASE_3_PRESS_SET 1076
static_assert(ZT622_S_PHASE_3_PRESS_SET + 2 <= ZT622_S_SIZE);


static_assert(ZT622_S_SIZE == ZT622_SETTINGS_SIZE);
// The driver's names for the places it reads itself.
static_assert(ZT622_SET_MODE == ZT622_S_PHASE);
// The server's part of the current data, where the driver's record keeps it.
static_assert(ZT622_D_LOGMEM_AUTO_READ == offsetof(zt622_current_t, auto_log_read));
static_assert(ZT622_D_CLOCK_AUTO_SYNC == offsetof(zt622_current_t, auto_sync_clock));
static_assert(ZT622_D_LOGMEM_READ_PROGRESS == offsetof(zt622_current_t, log_progress));
static_assert(ZT622_D_WATER_SECTIONS == offsetof(zt622_current_t, watering_sections));
static_assert(ZT622_D_FLOOR_HUM_REQUEST == offsetof(zt622_current_t, floor_hum) + 10);
// The identity, the controller block and the state words, where the driver's record keeps them.
static_assert(ZT622_D_FIRMWARE_VERSION == offsetof(zt622_current_t, identity.main.version_b));
static_assert(ZT622_D_LCD_VERSION == offsetof(zt622_current_t, identity.fd.version_b));
static_assert(ZT622_D_XIO_VERSION == offsetof(zt622_current_t, identity.io.version_b));
static_assert(ZT622_D_PROGRAM_FAULT == offsetof(zt622_current_t, identity.support));
static_assert(ZT622_D_LCD_PRESENT == offsetof(zt622_current_t, identity.fd_present));
static_assert(ZT622_D_XIO_PRESENT == offsetof(zt622_current_t, identity.io_present));
static_assert(ZT622_D_HW_OPTIONS == offsetof(zt622_current_t, controller.flags));
static_assert(ZT622_D_ALARM_BITS == offsetof(zt622_current_t, status.bits_b));
static_assert(ZT622_D_ROOM_RH == offsetof(zt622_current_t, status.values) + 4 * 2);
static_assert(ZT622_D_CO2 == offsetof(zt622_current_t, status.values) + 11 * 2);
static_assert(ZT622_D_ROOM_O2 == offsetof(zt622_current_t, status.o2) + 2);
