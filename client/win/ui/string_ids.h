// String ids of the client's string table (ui/strings.cpp). Each module names its own ids
// in its own section; the texts are in strings.cpp.
#pragma once

namespace vqxw {

// ui: dialog data exchange and documents
constexpr unsigned IDS_DDX_NO_VALUE = 1175;
constexpr unsigned IDS_DDX_OUT_OF_RANGE = 5134;
// The layer's own texts (no id of the client's resources uses this range).
constexpr unsigned IDS_DDX_NOT_INTEGER = 61700;
constexpr unsigned IDS_DDX_NOT_NUMBER = 61701;
constexpr unsigned IDS_DDX_TOO_LONG = 61702;
constexpr unsigned IDS_DOC_NO_VIEW = 61703;

// shell: configuration file and warnings
constexpr unsigned IDS_CONFIG_KEY_TOO_LONG = 4725;
constexpr unsigned IDS_CONFIG_VALUE_TOO_LONG = 4728;
constexpr unsigned IDS_CONFIG_READ_ERROR = 5089;
constexpr unsigned IDS_CONFIG_WRITE_ERROR = 5090;
constexpr unsigned IDS_WARN_VERSION = 382;
constexpr unsigned IDS_WARN_VERSION_DESC = 383;
constexpr unsigned IDS_WARN_VERSION_ADVICE = 574;
constexpr unsigned IDS_WARN_VERSION_FINE = 579;
constexpr unsigned IDS_WARN_NEW_ALARM = 160;
constexpr unsigned IDS_WARN_NEW_ALARM_DESC = 175;
constexpr unsigned IDS_WARN_NEW_ALARM_ADVICE = 577;
constexpr unsigned IDS_WARN_NEW_ALARM_FINE = 578;
constexpr unsigned IDS_WARN_ACTIVE_ALARMS = 161;
constexpr unsigned IDS_WARN_ACTIVE_ALARMS_ADVICE = 581;
constexpr unsigned IDS_WARN_ACTIVE_ALARMS_FINE = 580;
constexpr unsigned IDS_WARN_GLOBAL_ALARM = 176;
constexpr unsigned IDS_WARN_GLOBAL_ALARM_ADVICE = 583;
constexpr unsigned IDS_WARN_GLOBAL_ALARM_FINE = 582;
constexpr unsigned IDS_WARN_CHECK_ALARMS = 61204;
constexpr unsigned IDS_WARN_CHECK_ALARMS_DESC = 61206;
constexpr unsigned IDS_WARN_CHECK_ALARMS_ADVICE = 61216;
constexpr unsigned IDS_WARN_CHECK_ALARMS_FINE = 61215;
constexpr unsigned IDS_WARN_DISCONNECT = 61205;
constexpr unsigned IDS_WARN_DISCONNECT_DESC = 61207;
constexpr unsigned IDS_WARN_DISCONNECT_ADVICE = 61218;
constexpr unsigned IDS_WARN_DISCONNECT_FINE = 61217;
constexpr unsigned IDS_WARN_NO_ADMIN_PASSWORD = 41;
constexpr unsigned IDS_WARN_ADMIN_PASSWORD_ADVICE = 585;
constexpr unsigned IDS_WARN_ADMIN_PASSWORD_FINE = 584;
constexpr unsigned IDS_WARN_NO_SERVER = 611;
constexpr unsigned IDS_WARN_NO_SERVER_ADVICE = 613;
constexpr unsigned IDS_WARN_NO_SERVER_FINE = 612;
constexpr unsigned IDS_WARN_NO_SERVICE = 614;
constexpr unsigned IDS_WARN_NO_SERVICE_ADVICE = 616;
constexpr unsigned IDS_WARN_NO_SERVICE_FINE = 615;

} // namespace vqxw
