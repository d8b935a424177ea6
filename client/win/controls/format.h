// Formatting helpers: the texts every window, report and export of the client shows for times,
// byte counts, network addresses, identifiers and measured values, and the choice of the unit a
// value is shown in. They read the client options of "options/format" (date form, effective
// decimal separator) and "options/units" (preferred units) from the global CClientConfig, so
// that one option changes every window at once.
//
// Two output forms: functions that assign a std::string, and functions that write a caller's
// buffer of exactly FORMAT_BUFFER_SIZE bytes (terminator included; longer output is cut at a
// character boundary). Texts are UTF-8; the degree sign is U+00B0.
//
// Dates in the locale forms come from the user locale: Qt's locale of the process (LC_ALL,
// LC_TIME, LANG), or the one a test puts in place with FormatSetUserLocale. Times are 32-bit
// seconds since 1970 UTC shown in local time; -1 and any time the conversion refuses are no time.
//
// Threads: the user-interface thread (the options are read without a lock).
#pragma once

#include <QLocale>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "db/infostr.h"

class QLineEdit;
namespace vqxc {
struct var_entry;
}
namespace vqxw {
class data_exchange;
}

constexpr size_t FORMAT_BUFFER_SIZE = 256;

// The user locale of the locale date forms; nullopt returns to the process locale.
void FormatSetUserLocale(std::optional<QLocale> locale);
QLocale FormatUserLocale();
// The effective decimal separator of the client options ('.' when none is set).
char FormatDecimalSeparator();

// ---- Time and date ----
// date-format 0/1: locale date (short/long), blank, locale time with seconds; other values
// "YYYY.MM.DD hh:mm:ss". Error text "????.??.?? ??:??:??".
void FormatDateTime(std::string &out, uint32_t time);
// The same texts into a buffer; error text "?".
void FormatDateTimeBuffer(char *buffer, uint32_t time);
// Locale date, blank, locale time without seconds; fixed form "YYYY.MM.DD hh:mm". Error "?".
void FormatDateTimeNoSeconds(std::string &out, uint32_t time);
// The date alone (short or long by the option); fixed form "YYYY.MM.DD". Error "?".
void FormatDate(std::string &out, uint32_t time);
// Always "hh:mm:ss". Error "?".
void FormatTime(std::string &out, uint32_t time);
void FormatUnknown(std::string &out);

// ---- Sizes and addresses (buffer forms) ----
// "n B" below 1024, else "i<sep>t KiB/MiB/GiB" with tenths rounded half up; exact puts the
// byte count first: "n B (i<sep>t unit)".
void FormatByteSize(char *buffer, uint32_t bytes, bool exact);
// Four bytes in network order; all zero gives "-" with dash, else "".
void FormatIPv4Address(char *buffer, const uint8_t *bytes, bool dash);
// Sixteen bytes in network order, eight groups in lower-case hex; the first run of zero groups
// (the first, not the longest) becomes "::". A prefix length up to 128 is appended as "/n".
void FormatIPv6Address(char *buffer, const uint8_t *bytes, unsigned prefix, bool dash);
void FormatMacAddress(char *buffer, const uint8_t *bytes);
// The 16 bytes in stored order (no swapping of the first groups).
void FormatGuid(char *buffer, const uint8_t *bytes);

// ---- Values and units ----
void FormatBuffer(char *buffer, const char *format, ...) __attribute__((format(printf, 2, 3)));
// format_number of the common library into the buffer.
void FormatFixedValue(char *buffer, int32_t value, int decimals, const char *unit, unsigned flags);
// "value unit"; no blank before a unit that is exactly the degree sign; the value alone without
// a unit.
void FormatValueWithUnit(char *buffer, const char *value, const char *unit);
// The type letter and the decimals of the info's type text ("x3.1" gives 'x' and 1; 'f' and
// texts without '.' in third place give 0 decimals). 0 for a missing info or an empty type.
int ParseFormatCode(const vqxdb_info_t *info, char *type, int *decimals);
// The unit code (common/units.h) of the info's unit text; an empty text gives the quantity's
// default unit; a text outside the table gives 0.
uint32_t GetUnitCodeForFormat(const vqxdb_info_t *info);
// The unit option of the info's quantity (0: values stay in their own unit, or no option).
uint32_t GetPreferredUnitForQuantity(const vqxdb_info_t *info);
// 1 when the own and the preferred unit are both known and differ.
int NeedsUnitConversion(const vqxdb_info_t *info);
// The preferred unit's name when a conversion applies, else the info's own unit text.
std::string GetDisplayUnitName(const vqxdb_info_t *info);
// The variable's value as a number scaled by its decimals: 0 when there is none or it is invalid.
int GetVarValueAsDouble(const vqxc::var_entry *var, const vqxdb_info_t *info, double *out);
// The value in the preferred unit and its number of decimals there; 0 when any step fails.
int GetVarValueConverted(const vqxc::var_entry *var, const vqxdb_info_t *info, double *out,
                         int *decimals);

// ---- Dialog data exchange ----
// A 256-byte text field: loading sets the control text; saving reads at most 254 bytes (cut at
// a character boundary) and terminates the buffer.
void DDX_TextBuffer(vqxw::data_exchange &dx, QLineEdit *edit, char *buffer);
