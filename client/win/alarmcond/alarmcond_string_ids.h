// The string ids of the alarmcond folder's texts. The rows are in alarmcond_strings.cpp, which the
// folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

namespace vqxw {

// The alarm condition records.
constexpr unsigned IDS_ALARM_NO_COMMUNICATION = 2165;

// The alarm output definitions and their dialogs.
constexpr unsigned IDS_ALARMOUT_REPEAT_INTERVAL = 244;
constexpr unsigned IDS_ALARMOUT_DEFAULT_SUBJECT = 92;
constexpr unsigned IDS_ALARMOUT_NO_SMTP_HOST = 1207;
constexpr unsigned IDS_ALARMOUT_BAD_SMTP_PORT = 2737;
constexpr unsigned IDS_ALARMOUT_NO_SMTP_USER = 1208;
constexpr unsigned IDS_ALARMOUT_NO_SMTP_PASSWORD = 1209;
constexpr unsigned IDS_ALARMOUT_NO_SENDER = 1210;
constexpr unsigned IDS_ALARMOUT_NO_RECIPIENT = 1211;
constexpr unsigned IDS_ALARMOUT_NO_SUBJECT = 1212;
constexpr unsigned IDS_ALARMOUT_NO_TRANSPORT = 2618;
constexpr unsigned IDS_ALARMOUT_NO_GSM_MODEM = 1213;
constexpr unsigned IDS_ALARMOUT_CHOOSE_MODEM = 1214;
constexpr unsigned IDS_ALARMOUT_NO_SMS_NUMBER = 1215;
constexpr unsigned IDS_ALARMOUT_SMS_BAD_CHAR = 4857;
constexpr unsigned IDS_ALARMOUT_SMS_ODD_LENGTH = 4856;
constexpr unsigned IDS_ALARMOUT_SMS_LIMIT = 387;
constexpr unsigned IDS_ALARMOUT_NO_MODEMS = 1206;
constexpr unsigned IDS_ALARMOUT_PHONE_NAME = 1662;
constexpr unsigned IDS_ALARMOUT_CHOOSE_PHONE = 1218;
constexpr unsigned IDS_ALARMOUT_NO_PHONE_NUMBER = 1219;
constexpr unsigned IDS_ALARMOUT_NO_PLAY_DELAY = 1220;
constexpr unsigned IDS_ALARMOUT_NO_PLAY_TIME = 1221;
constexpr unsigned IDS_ALARMOUT_NO_AUDIO = 1222;
constexpr unsigned IDS_ALARMOUT_SOUND_NAME = 1663;
constexpr unsigned IDS_ALARMOUT_CHOOSE_AUDIO = 1223;
constexpr unsigned IDS_ALARMOUT_EXEC_NAME = 1661;
constexpr unsigned IDS_ALARMOUT_NO_ZT681 = 2454;
constexpr unsigned IDS_ALARMOUT_NO_ASC105 = 2614;
constexpr unsigned IDS_ALARMOUT_NO_DWK = 2790;
constexpr unsigned IDS_ALARMOUT_NO_ZT416 = 1216;
constexpr unsigned IDS_ALARMOUT_NO_ZT420 = 2460;
constexpr unsigned IDS_ALARMOUT_NO_ZT432 = 2467;
constexpr unsigned IDS_ALARMOUT_NO_ZT821 = 2488;
constexpr unsigned IDS_ALARMOUT_CHOOSE_ZT681 = 2455;
constexpr unsigned IDS_ALARMOUT_CHOOSE_ASC105 = 2615;
constexpr unsigned IDS_ALARMOUT_CHOOSE_DWK = 2791;
constexpr unsigned IDS_ALARMOUT_CHOOSE_ZT416 = 1217;
constexpr unsigned IDS_ALARMOUT_CHOOSE_ZT420 = 2461;
constexpr unsigned IDS_ALARMOUT_CHOOSE_ZT432 = 2468;
constexpr unsigned IDS_ALARMOUT_CHOOSE_ZT821 = 2489;
constexpr unsigned IDS_ALARMOUT_CHOOSE_ACTION = 1195;
constexpr unsigned IDS_ALARMOUT_CHOOSE_RELAY = 2490;
constexpr unsigned IDS_ALARMOUT_POSTPONE_RANGE = 295;
constexpr unsigned IDS_ALARMOUT_PULSE_RANGE = 1674;
constexpr unsigned IDS_ALARMOUT_RELAY_ENTRY = 2487;
constexpr unsigned IDS_ALARMOUT_COLUMN_NAME = 4849;
constexpr unsigned IDS_ALARMOUT_COLUMN_INFO = 4855;
constexpr unsigned IDS_ALARMOUT_PAGE_LABEL = 2027;
constexpr unsigned IDS_ALARMOUT_DELETE_USED = 1555;
constexpr unsigned IDS_ALARMOUT_DELETE = 1545;
// Texts of these windows that have no number of their own (the e-mail dialog's notice of a
// server without transports, the digital-output dialog's notices and caption).
constexpr unsigned IDS_ALARMOUT_NO_TRANSPORTS = 61890;
constexpr unsigned IDS_ALARMOUT_NO_DOUT_DEVICE = 61891;
constexpr unsigned IDS_ALARMOUT_CHOOSE_DOUT_DEVICE = 61892;
constexpr unsigned IDS_ALARMOUT_DOUT_CAPTION = 61893;

// The folder's rows, for its registration (string_row: ui/strings.h; this header stays plain
// constants, without Qt).
struct string_row;
std::span<const string_row> alarmcond_strings();

} // namespace vqxw
