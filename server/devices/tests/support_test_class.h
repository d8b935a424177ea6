// Device classes for the framework's tests, registered through the registry's test rows.
//
// "GROUP_TEST": a class without a driver whose polls follow a script per device name: each
// poll takes the next result of the device's script (0 when it is empty), sets the status a
// class would set for it and asks for the script's interval. Polls and comm stops are
// recorded in order.
//
// "GROUP_TEST_SERIAL": a class with a driver on a serial line: every poll writes "PING\n" and
// expects "PONG\n" within 500 ms; the status follows the exchange.
//
// The script table has its own mutex (polls run on group threads).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/device.h"

namespace vqx_test {

// Registers both classes (once per process).
void device_test_classes_register();

struct device_test_script {
    std::vector<int> results; // taken from the front, one per poll
    uint32_t interval_ms = 1000;
    uint8_t poll_after_call = 0;
};

// Replaces the script of a device name, empties the records.
void device_test_set_script(const std::string &name, const device_test_script &script);
void device_test_reset();
// Names of the devices polled, in order; names that got a comm stop, in order.
std::vector<std::string> device_test_polls();
std::vector<std::string> device_test_comm_stops();

// The status a class sets for a poll result (what the services' comm error does).
uint32_t device_test_status_of(int result);

} // namespace vqx_test
