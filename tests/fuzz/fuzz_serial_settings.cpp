// The settings text of a serial line, "baud/data bits/parity/stop bits/flow"
// (serial_parse_settings), as "serial:" and "usb:ftd2xx" paths carry it after the port name.
//
// Input: the text up to a NUL; then, when present, the base settings it applies over (u32
// baud, then one byte each for data bits, parity, stop bits and flow; else 9600/8/n/1/none).
#include <cstdint>
#include <string>

#include "comm_checks.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    std::string text = in.text();
    serial_settings_t base = {9600, SERIAL_DATA_BITS_8, SERIAL_PARITY_NONE, SERIAL_STOP_ONE,
                              SERIAL_FLOW_NONE};
    if (in.left() >= 8) {
        base.baud = in.u32();
        base.data_bits = in.u8();
        base.parity = in.u8();
        base.stop_bits = in.u8();
        base.flow = in.u8();
    }
    fuzz::check_serial_settings(text.c_str(), base);
    return 0;
}
