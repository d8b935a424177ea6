// The skeleton of the text-display classes DWK, ASC105, MML16R, ZT140 and ZT145 (dwk.cpp,
// asc105.cpp, mml16r.cpp, zt140.cpp, a row each): each shows the variables of its list one
// after the other (label, unit and value text handed to its driver as one item per step) and,
// DWK and ASC105, the messages the alarm outputs send it (query 5, code 1003), which take the
// place of the variables while any is active.
//
// The list comes from the numbered "var" keys of the device's section in their order ("var1",
// "var10", ...: a key counts when it begins with "var", its fourth character is a digit and its
// value is not empty), each with its option keys numbered alike (DWK "font" 3, "effect" 1;
// ASC105 "speed" 195, "color" 178, "font" 162). Command 1001 replaces the list (names and
// options are checked before anything of the configuration is touched), 1002 reads it.
//
// Locks: the configuration lock is taken before the device lock, never inside it; the list and
// the messages are changed under the device lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/device.h"

#define DISPLAY_FUNC_WRITE_LIST 1001
#define DISPLAY_FUNC_READ_LIST 1002
#define DISPLAY_CALL_MESSAGE 1003
#define DISPLAY_NAME_MAX 256

enum display_model_t {
    DISPLAY_DWK = 0,
    DISPLAY_ASC105 = 1,
    DISPLAY_MML16R = 2,
    DISPLAY_ZT140 = 3,
    DISPLAY_ZT145 = 4,
};

// A class's row: its driver, its per-variable option keys with their defaults, and whether it
// shows the alarm outputs' messages.
struct display_row_t {
    display_model_t model;
    const char *keyword;
    const dev_driver_t *driver;
    int option_count;
    const char *option_keys[3];
    uint32_t option_defaults[3];
    bool messages;
    // The driver request that shows the lost-data notice at the communication stop (0: the
    // request most boards share, DISPLAY_NOTICE of display/display.h).
    uint32_t notice = 0;
    // The current-data record counts the list's revisions (every write adds one; else 0).
    bool revision = false;
};

// The skeleton's answer to one query of the class's row.
int display_class_query(const display_row_t &row, vqxs_device_t *device, int32_t code, void *arg);

// One configured variable with its options (DWK: font, effect; ASC105: speed, color, font;
// MML16R: none).
struct display_entry_t {
    std::string name;
    uint32_t options[3] = {};
};

// The list a client sends (1001) or reads (1002): count (16-bit), then per variable its name
// (string) and its options (DWK two bytes; ASC105 three 32-bit values); the ZT145's begins
// with the change period (16-bit, seconds) and the brightness (byte).
struct display_list_t {
    display_model_t model = DISPLAY_DWK;
    const display_row_t *row = nullptr; // the class the command is for (not on the wire)
    std::vector<display_entry_t> entries;
    uint16_t period = 0;    // ZT145
    uint8_t brightness = 0; // ZT145
};

// The ZT145's change period (s) and brightness: their keys, ranges and defaults.
#define ZT145_PERIOD_KEY "change_period"
#define ZT145_BRIGHTNESS_KEY "brightness"
#define ZT145_PERIOD_MIN 5
#define ZT145_PERIOD_MAX 30
#define ZT145_PERIOD_DEFAULT 10
#define ZT145_BRIGHTNESS_MIN 1
#define ZT145_BRIGHTNESS_MAX 49
#define ZT145_BRIGHTNESS_DEFAULT 25
int display_list_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

// The message record of the alarm outputs: active, text (259 characters), id.
struct display_message_t {
    uint8_t active;
    char text[259];
    uint32_t id;
};

// Seconds until the next variable step after showing an item of these lengths (characters)
// with these options.
uint32_t display_step_seconds(display_model_t model, const uint32_t options[3], size_t label,
                              size_t unit, size_t value);
// The unit as shown: at most 7 characters of the UTF-8 unit, a leading degree sign replaced by
// the model's own mark (DWK "'", MML16R a space; the ASC105's driver writes the sign as its
// board's degree character 0xEE, so it stays).
std::string display_unit(display_model_t model, const char *unit);
// The characters of a UTF-8 text (what the step times count).
size_t display_chars(const std::string &text);

int dwk_device_query(vqxs_device_t *device, int32_t code, void *arg);
int asc105_device_query(vqxs_device_t *device, int32_t code, void *arg);
int mml16r_device_query(vqxs_device_t *device, int32_t code, void *arg);
int zt140_device_query(vqxs_device_t *device, int32_t code, void *arg);
int zt145_device_query(vqxs_device_t *device, int32_t code, void *arg);
