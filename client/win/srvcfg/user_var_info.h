// The info string that the user-variable wizard's value settings step writes: ten fields joined
// by '|' ("u5.1|°C|88888.8|6|4|0000000a|000003e8|000003e9|00000064|15"), built from the texts
// of the step's fields, with the step's number reading (whole numbers with a fixed number of
// decimals, cut and not rounded) and its refusals as string ids of the folder's table.
//
// No Qt and no state: any thread.
#pragma once

#include <cstdint>
#include <string>

// ---- The info string of the value settings step -----------------------------------------------

// The value types of "Typ wartości:" in list order.
enum : int { SRVCFG_VALUE_BOOL = 0, SRVCFG_VALUE_UNSIGNED = 1, SRVCFG_VALUE_SIGNED = 2, SRVCFG_VALUE_FLOAT = 3 };

struct srvcfg_unit_row_t {
    const char *code;
    const char *text;
};
// The 23 rows of "Jednostka:" in list order.
extern const srvcfg_unit_row_t srvcfg_unit_rows[23];

// A whole number as the step reads it: leading blanks, one sign, digits up to the first other
// character; no digit gives 0; beyond 64 bits the nearest limit.
int64_t SrvCfgReadWhole64(const std::string &text);
// The same held within 32 signed bits.
int32_t SrvCfgReadWhole(const std::string &text);
// A decimal fraction with '.' as the point, up to the first character that does not fit, in
// single precision; no number gives 0.
float SrvCfgReadFloat(const std::string &text);
// The text with d fixed decimals as a whole number ("10,5" with d = 2 gives 1050; further
// digits are cut, not rounded), read by SrvCfgReadWhole64.
int64_t SrvCfgScaledValue(const std::string &text, int decimals);
// A bound of the range message with d decimals ("0" and 2 give "0.00").
std::string SrvCfgBoundText(const std::string &bound, int decimals);

struct srvcfg_var_info_input_t {
    int value_type = -1; // SRVCFG_VALUE_*, -1 none chosen
    int unit_row = -1;   // row of srvcfg_unit_rows, -1 none chosen (row 0)
    bool fixed_decimals = false;
    std::string decimals, minimum, maximum, initial;
    int def_type = 0; // the definition's type; 1 writes the initial value
};

// The step's controls with a refusal.
enum : unsigned {
    SRVCFG_VAR_FOCUS_NONE = 0,
    SRVCFG_VAR_FOCUS_TYPE,
    SRVCFG_VAR_FOCUS_DECIMALS,
    SRVCFG_VAR_FOCUS_INITIAL,
};

struct srvcfg_var_info_result_t {
    unsigned message = 0; // 0: built; else the string id of the refusal's box
    unsigned focus = SRVCFG_VAR_FOCUS_NONE;
    std::string info;          // when built
    std::string low, high;     // the bounds of the range message
};

// Builds the info string from the step's fields (the first refusal decides). Unsigned values are
// taken as unsigned 32-bit numbers: anything outside 0-4294967294 is refused with the range
// message that promises that range.
srvcfg_var_info_result_t SrvCfgBuildVarInfo(const srvcfg_var_info_input_t &in);
