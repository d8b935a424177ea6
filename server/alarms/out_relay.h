// The relay output kinds: relays and digital outputs of the maker's modules, switched through
// the relay order of devices/relay_order.h on the device of "device_id" of the output's type.
//
//   "ZT821"      relay "output" (1..8), on while an alarm using the output is on
//   "ZT432"      "action" r1a/r1b/r2a/r2b with ":on" or ":off"
//   "ZT416"      "action" relay or buzzer with ":on" or ":off" (":on:c" as ":on")
//   "ZT420"      its buzzer and its relay, each when "buzzer" / "relay" is 1 (the default),
//                with "buzzer_postpone" / "relay_postpone" (tens of seconds) handed to the device
//   "ZT424DOUT", "ZT438DOUT"  "action" dout1/dout2 or r1a ... r6b with ":on" or ":off"
//   "ZT681"      its alarm output, on while an alarm is on
// ":on" switches on when an alarm using the output starts and off when none is on any more;
// ":off" the reverse. With "pulse_mode" the output toggles every "pulse_interval" seconds
// (1..120) while on. A test switches it for 10 s. A class whose driver has no request for the
// order answers 0x30000025: logged once per output.
#pragma once

#include <string>

// The parts of a relay action.
struct vqxs_alarm_relay_action_t {
    std::string keyword; // "relay", "buzzer", "r1a" ... "r6b", "dout1", "dout2"
    bool on_when_alarm = true; // ":on" (true) or ":off"
};

// Reads "<keyword>:on", "<keyword>:off" or "<keyword>:on:c". 0; 87 for NULL arguments, an
// unknown keyword or another form.
int vqxs_alarm_relay_action(const char *action, vqxs_alarm_relay_action_t *out);
