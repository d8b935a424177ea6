// The string ids of the logger devices' folder (its texts in loggers_strings.cpp).
#pragma once

#include <span>

namespace vqxw {

// ---- The SMS module's states (sms_module_state.h): codes 0-10, then any higher code ----
constexpr unsigned IDS_SMS_STATE_QUEUE_EMPTY = 4406;
constexpr unsigned IDS_SMS_STATE_QUEUED = 4407;
constexpr unsigned IDS_SMS_STATE_RETRY = 4408;
constexpr unsigned IDS_SMS_STATE_OK = 4409;
constexpr unsigned IDS_SMS_STATE_SEND_ERROR = 4410;
constexpr unsigned IDS_SMS_STATE_TIMEOUT = 4411;
constexpr unsigned IDS_SMS_STATE_NO_MODEM = 4412;
constexpr unsigned IDS_SMS_STATE_NO_RECIPIENT = 4413;
constexpr unsigned IDS_SMS_STATE_NO_REPORT = 4414;
constexpr unsigned IDS_SMS_STATE_QUEUE_FULL = 4415;
constexpr unsigned IDS_SMS_STATE_SENDING = 4416;
constexpr unsigned IDS_SMS_STATE_UNKNOWN = 4417;

// The folder's rows, for its registration (string_row: ui/strings.h).
struct string_row;
std::span<const string_row> loggers_strings();

} // namespace vqxw
