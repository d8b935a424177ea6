// The SMS output kinds: "GSM" (an SMS through the GSM modem device of "device_id", its request
// 13 per number), "ZT424SMS" and "ZT438SMS" (through the ZT424 or ZT438 module of "device_id",
// its class's call 1003 with vqxs_ztdm9_sms_t per number, state 255 and the 60 s time-out; the
// class follows the message until its state is final, at most twice the time-out, and answers
// ztdm9_sms_reply_t; only state 3 is a sent message, every other final state a failure named by
// it, and a message still pending at the bound the class's failure).
//
// Keys: "device_id", "default_action" ("sms:" and the numbers, split at blanks), "repeat",
// "send_max_count" (at most that many messages per 2 minutes from this output, 1..20; missing
// or 0: no limit). Per-alarm keys: "action" (replaces "default_action"), "text" (replaces the
// generated description; with "add_default_text" 1 the description follows it on a new line),
// "repeat". The text is cut to 160 bytes on a character boundary.
//
// Numbers hold only digits, "+", "#" and "*" (what the dialogs allow), at most 20 of them; any
// other number is refused and logged before the device is asked.
#pragma once

#include <string>
#include <vector>

#define VQXS_ALARM_SMS_NUMBER_MAX 20
#define VQXS_ALARM_SMS_TEXT_MAX 160
// The window of "send_max_count", milliseconds.
#define VQXS_ALARM_SMS_WINDOW_MS 120000u
// The ZT424/ZT438 modules' SMS: the class's call and the state of a sent message.
#define VQXS_ALARM_ZTDM9_SMS_CALL 1003
#define VQXS_ALARM_ZTDM9_SENT 3

// True when the number may reach a modem: 1 to 20 characters, each a digit, '+', '#' or '*'.
bool vqxs_alarm_sms_number_valid(const std::string &number);

// Reads an "sms:" action: *numbers the numbers that may be sent to, *refused the others (either
// may be NULL). 0; 87 for a NULL action or one that does not begin with "sms:".
int vqxs_alarm_sms_numbers(const char *action, std::vector<std::string> *numbers,
                           std::vector<std::string> *refused);
