// What the radio network's dialogs share: the title that names the device and the logger's
// address, the reading of a decimal number the user typed (scaled to tenths or hundredths) and
// its showing with the client's decimal separator, and the description of the two radio models'
// functions for the dialogs that serve both (broadcast search, finder).
//
// The ZT516 system's commands use the ZT516 rows below; the long-range system's class takes the
// ZT529 rows for the same dialogs.
//
// User-interface thread; no state.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "device/device_request.h"

// "<device> adres 12 - <caption>": the device name, one blank, the address text (format id with
// the address), " - " and the dialog's caption.
QString RadioAddressTitle(const QString &device_name, unsigned address_format, int address,
                          const QString &caption);

// A decimal number as typed: a comma read as a point, blanks around allowed, then multiplied by
// scale (10 or 100) and rounded half away from zero. Empty text, text that is not a number and
// values beyond +-1e9 after scaling give nothing.
std::optional<int64_t> RadioReadScaled(const QString &text, int scale);
// A value in tenths (scale 10) or hundredths (scale 100) as "-12,5 ": the sign, the integer
// part, the client's decimal separator, the fraction (one or two digits) and one blank.
QString RadioFormatScaled(int64_t value, int scale);

// The functions of one radio model that the broadcast search uses.
struct radio_search_model_t {
    unsigned template_id;
    int search_function; // no request; the next answer (vqxc_radio_search_reply_t)
    int cancel_function; // no request, no reply
};
extern const radio_search_model_t kZt516SearchModel;
extern const radio_search_model_t kZt529SearchModel;

// The functions of one radio model that the finder uses.
struct radio_finder_model_t {
    unsigned template_id;
    unsigned address_format;           // "adres %d"
    device_request_row_t interface;    // no request; vqxc_radio_interface_settings_t
    device_request_row_t find_channel; // vqxc_radio_address_t; vqxc_radio_channel_found_t
    unsigned find_title;
    device_request_row_t change_channel; // vqxc_radio_channel_request_t; no reply
    unsigned change_title;
};
extern const radio_finder_model_t kZt516FinderModel;
extern const radio_finder_model_t kZt529FinderModel;

// The limit of the broadcast search: answers taken before the client stops asking.
constexpr int kRadioSearchMaxAnswers = 255;

// The ZT516 system's commands of these dialogs (settings, log settings, broadcast search,
// finder) set as its openers (zt516_dialogs_t), and taken back.
void LoggersRegisterRadioSearchDialogs();
void LoggersUnregisterRadioSearchDialogs();
