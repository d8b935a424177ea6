// One row of the cloud's EXTERNAL_ORDER table as the ODBC driver delivers it (every column in
// text form, any of them NULL) read into an order record (vqxdb_odbc_order_from_row), and the
// record's 597-byte layout written and read back.
//
// Input: a byte whose bits 0-8 mark NULL columns (the ninth bit in a second byte), then the nine
// column texts, each up to a NUL.
#include <cstdint>
#include <cstring>
#include <string>

#include "db/odbc/odbc.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    unsigned nulls = in.u8() | (unsigned(in.u8()) << 8);
    std::string texts[9];
    const char *columns[9];
    for (int i = 0; i < 9; i++) {
        texts[i] = in.text();
        columns[i] = (nulls >> i) & 1 ? nullptr : texts[i].c_str();
    }
    vqxdb_external_order_t order;
    FUZZ_CHECK(vqxdb_odbc_order_from_row(columns, 9, &order) == 0);
    FUZZ_CHECK(vqxdb_odbc_order_from_row(columns, 8, &order) != 0);
    FUZZ_CHECK(vqxdb_odbc_order_from_row(columns, 9, &order) == 0);
    FUZZ_CHECK(std::memchr(order.command, 0, sizeof order.command) != nullptr);
    FUZZ_CHECK(std::memchr(order.param_str1, 0, sizeof order.param_str1) != nullptr);
    FUZZ_CHECK(std::memchr(order.param_str2, 0, sizeof order.param_str2) != nullptr);
    FUZZ_CHECK(std::memchr(order.username, 0, sizeof order.username) != nullptr);
    FUZZ_CHECK(order.done == 0 || order.done == 1);
    FUZZ_CHECK(order.t >= 0);
    if (columns[0] == nullptr) FUZZ_CHECK(order.id == 0);
    if (columns[8] == nullptr) FUZZ_CHECK(order.done == 0);

    uint8_t record[VQXDB_EXTERNAL_ORDER_SIZE];
    vqxdb_external_order_encode(&order, record);
    vqxdb_external_order_t back;
    vqxdb_external_order_decode(record, &back);
    FUZZ_CHECK(std::memcmp(&order, &back, sizeof order) == 0);
    return 0;
}
