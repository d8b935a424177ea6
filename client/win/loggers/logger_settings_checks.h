// The checks and conversions the Wi-Fi loggers' settings pages share, without any window: the
// typed numbers ("," read as "."), thresholds scaled and rounded half away from zero, the new
// logger name's rules, the loggers chosen on the loggers page and the common settings fields of
// the ZT512 and ZT527 records the logging, name and connection pages edit.
//
// Pure functions; tests drive them with tables of typed texts.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "records/zt512_record.h"

// A typed decimal number: blanks around, an optional sign, digits with one "." or "," (at
// least one digit). nullopt for anything else.
std::optional<double> LoggerParseDecimal(const QString &text);
// A typed integer (blanks around, an optional sign, digits); nullopt for anything else or a
// value beyond 32 bits.
std::optional<int64_t> LoggerParseInteger(const QString &text);
// value × scale rounded half away from zero (as the pages store thresholds).
int64_t LoggerScaleRound(double value, int scale);
// A threshold typed in whole units, stored in tenths: nullopt when the text is no number or the
// stored value lies outside [low, high] (tenths).
std::optional<int16_t> LoggerTenths(const QString &text, int low, int high);
// The text of a value stored in tenths (or another power of ten) with the user's decimal
// separator ("-12.5"; no unit).
QString LoggerFixedText(int32_t value, int decimals);

// Why a new logger name is refused, or none.
enum class logger_name_fault { none, too_long, characters, taken };
// The rules of a new name: the trimmed text shorter than 32 bytes (UTF-8: the records' names),
// none of : ; / \ ` ' " |, and not the name of another visible logger (taken asks).
logger_name_fault LoggerCheckName(const QString &trimmed,
                                  const std::function<bool(const QByteArray &name)> &taken);

// One row of the loggers page: the logger's number and display name.
struct logger_choice_t {
    uint16_t number = 0;
    QString name;
};
// Why the loggers page refuses to be left, or none.
enum class logger_choice_fault { none, nothing_ticked, no_apply_option };
// The rule of the loggers page: at least one ticked; a ticked logger other than the current
// one needs one of the apply options.
logger_choice_fault LoggerCheckChoice(const std::vector<uint16_t> &ticked, uint16_t current,
                                      bool any_option);

// The fields the logging, name and connection pages edit, the same for both models; each model
// moves its record's fields in and out.
struct logger_common_settings_t {
    uint16_t interval = 0;      // s
    uint16_t server_timeout = 0; // 10 ms
    uint8_t router_timeout = 0; // 100 ms
    uint8_t back_off = 0;
    uint8_t rec_period = 0, meas_period = 0, rec_on = 0;
    uint8_t rec_dew_point = 0, rec_moisture = 0, rec_enthalpy = 0;
    uint8_t rename = 0;
    char name[32] = {};
};
logger_common_settings_t LoggerCommonFrom(const vqxc_zt512_settings_t &s);
void LoggerCommonTo(const logger_common_settings_t &c, vqxc_zt512_settings_t &s);
logger_common_settings_t LoggerCommonFrom(const vqxc_zt527_settings_t &s);
void LoggerCommonTo(const logger_common_settings_t &c, vqxc_zt527_settings_t &s);

// The illuminance word of the ZT527's thresholds: M × 2^E × 45 thousandths of a lux, E the
// word's top four bits, M its bits 8..11 (high half) and 0..3 (low half).
uint32_t LoggerIlluminanceDecode(uint16_t word);
// The word nearest to a value in thousandths of a lux (0 when none is nearer than 0).
uint16_t LoggerIlluminanceEncode(uint32_t thousandths);

// A ZT527 input threshold as the alarms page shows it (kind 1..12; other kinds empty).
// rain_scale: the logger's rain scaling of the stored value (kind 9).
QString Zt527ThresholdText(int kind, uint16_t stored, const std::function<uint32_t(uint32_t)> &rain_scale);
// The accepted range of a kind's typed threshold and its message; rain_max: the largest rain
// threshold in tenths of a millimetre. False for a kind without thresholds.
struct zt527_threshold_rule_t {
    double low = 0, high = 0;
    unsigned message = 0;
};
bool Zt527ThresholdRule(int kind, int rain_max, zt527_threshold_rule_t *rule);
// A typed threshold of the kind converted to its stored word; nullopt when it is no number or
// outside the kind's range. rain_unscale: the stored value of a scaled rain value in tenths
// (kind 9: shown as the scaled value / 10, read back × 10, rounded, then un-scaled).
std::optional<uint16_t> Zt527ThresholdValue(int kind, const QString &text, int rain_max,
                                            const std::function<uint32_t(uint32_t)> &rain_unscale);
