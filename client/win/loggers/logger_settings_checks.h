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
