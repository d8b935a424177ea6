// What the ZT622, ZT624 and ZT626 status and data views show, computed from the controllers'
// raw current-data records (server/records/zt622_layout.h, zt624_layout.h) without a window:
//  - the ZT622's status report: its rows in the order the view makes them (group rows and name
//    rows), and for one record the value and colour of every row, with the part of the record
//    each row's value comes from (a row is written again only when that part changed);
//  - the ZT624 and ZT626 data and status forms: the texts, colours, alarm and enabled states of
//    their cells by control id, and what the status line says.
// The views push these results into their report rows and cells.
//
// A record shorter than its model's size is no record: every cell is disabled and the status
// line is the device state's.
//
// Threads: user-interface thread (the texts come from the string table and the client
// options).
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// ---- Texts shared by the three models ----------------------------------------------------

// "%u.%u.%u / %04u-%02u-%02u" (or with "-b%u") of the 8-byte version record at `at`.
QString Zt62xVersionText(const uint8_t *rec, uint32_t at);
// "ZT-%X%x%x" of bytes 3, 2, 1 of the word at `at`.
QString Zt62xTypeText(const uint8_t *rec, uint32_t at);
// The name of a field of `size` bytes: up to its first zero byte, never beyond the field.
QString Zt62xNameText(const uint8_t *rec, uint32_t at, uint32_t size);
// "%u bps 8%c%c": speed code 1..5 as 9600..115200 (any other code printed as it is), parity
// (bits 6-7: 01 'E', 10 'O', 11 'N', 00 '?'), stop bits ('2' with bit 5).
QString Zt62xSerialModeText(uint8_t format);
// With bit 0 or bit 7: speed, " FDX", " FC", and " [auto]" unless bit 0; otherwise `auto_text`.
QString Zt62xEthernetModeText(uint8_t flags, const QString &auto_text);
// "%u d %u h %02u m %02u s".
QString Zt62xDurationText(uint32_t seconds);
// "%u%c%u%% (%u/%u) ": the fill in tenths of a percent, (stored × 10000 / capacity + 5) / 10,
// computed in 64 bits, with the client's decimal separator; "-" for a capacity of 0.
QString Zt62xMemoryFillText(uint32_t stored, uint32_t capacity);
// FormatDateTime of a time, "-" for 0xFFFFFFFF.
QString Zt62xDateOrDash(uint32_t time);
// The logging-memory read: 0xFFFF "odczyt ręczny", 1000 "pamięć odczytana", else one decimal
// and "%".
QString Zt62xReadProgressText(uint16_t per_mille);
// A K480 input of the ZT624 and ZT626: kind 0 "brak", 255 "?", 1-11 "%s SN %u" with the
// model, 12-254 "[%u] SN %u" with the kind.
QString Zt62xInputText(uint8_t kind, uint16_t serial);

// ---- ZT622 status report -------------------------------------------------------------------

// The rows of the report, in the order they are made.
enum zt622_status_row : int {
    ZT622ST_G_GENERAL,
    ZT622ST_TYPE,
    ZT622ST_SERIAL,
    ZT622ST_HARDWARE,
    ZT622ST_BOOTLOADER,
    ZT622ST_FIRMWARE,
    ZT622ST_PROTOCOL,
    ZT622ST_NAME,
    ZT622ST_NUMBER,
    ZT622ST_G_CLOCK,
    ZT622ST_BATTERY,
    ZT622ST_OPERATING,
    ZT622ST_CLOCK,
    ZT622ST_G_MEMORY,
    ZT622ST_LOG_PERIOD,
    ZT622ST_LOG_RECORDS,
    ZT622ST_LOG_OCCUPANCY,
    ZT622ST_LOG_OLDEST,
    ZT622ST_LOG_NEWEST,
    ZT622ST_LOG_READ,
    ZT622ST_G_RS485,
    ZT622ST_RS485_ADDRESS,
    ZT622ST_RS485_MODE,
    ZT622ST_G_ETHERNET,
    ZT622ST_MAC,
    ZT622ST_LINK,
    ZT622ST_ETH_MODE,
    ZT622ST_G_NETWORK,
    ZT622ST_G_IPV4,
    ZT622ST_IPV4_MODE,
    ZT622ST_IPV4_ADDRESS,
    ZT622ST_IPV4_NETMASK,
    ZT622ST_IPV4_GATEWAY,
    ZT622ST_IPV4_RESTRICT,
    ZT622ST_G_IPV6,
    ZT622ST_IPV6_MODE,
    ZT622ST_IPV6_GLOBAL,
    ZT622ST_IPV6_LOCAL,
    ZT622ST_IPV6_ROUTER,
    ZT622ST_IPV6_RESTRICT,
    ZT622ST_G_PANEL,
    ZT622ST_PANEL_TYPE,
    ZT622ST_PANEL_HARDWARE,
    ZT622ST_PANEL_BOOTLOADER,
    ZT622ST_PANEL_FIRMWARE,
    ZT622ST_PANEL_PROTOCOL,
    ZT622ST_G_IO,
    ZT622ST_IO_HARDWARE,
    ZT622ST_IO_BOOTLOADER,
    ZT622ST_IO_FIRMWARE,
    ZT622ST_IO_PROTOCOL,
    ZT622ST_G_K480,
    ZT622ST_K480_1,
    ZT622ST_K480_2,
    ZT622ST_K480_3,
    ZT622ST_K480_4,
    ZT622ST_ROWS
};

// One row's shape: its caption, whether it is a group row, and its parent (-1: top level).
struct zt622_status_shape_t {
    QString caption;
    bool group = false;
    int parent = -1;
};
std::vector<zt622_status_shape_t> Zt622StatusShape();

// One row's value for a record.
struct zt622_status_value_t {
    bool write = false; // the row is written (else it keeps its text)
    QString text;
    bool red = false;
};

// The result of one refresh of the report.
struct zt622_status_pass_t {
    bool clear = false;  // the rows are removed (device state lost, program state changed)
    bool build = false;  // the rows are made (they did not exist)
    std::vector<zt622_status_value_t> values; // ZT622ST_ROWS entries when built or filled
    bool own_status = false; // the view wrote the status line (UpdateView's result)
    QString status;
    bool status_error = false;
};

// The report's memory between refreshes: whether its rows exist, the program state last seen
// (3 at first and after a loss) and the copy of the last record shown.
class CZT622StatusReport {
public:
    static constexpr uint32_t kProgramUnknown = 3;

    // One refresh: device_ok is the device state; rec the record (null or short: none).
    zt622_status_pass_t Update(bool device_ok, const uint8_t *rec, size_t size);

    bool RowsExist() const { return rows_; }
    uint32_t ProgramState() const { return program_; }

private:
    bool rows_ = false;
    bool filled_ = false;
    uint32_t program_ = kProgramUnknown;
    std::vector<uint8_t> copy_;
};

// ---- ZT624 and ZT626 forms -------------------------------------------------------------------

// One cell of a form: its control id and what it is to show.
struct zt62x_cell_t {
    unsigned id = 0;
    bool enabled = true;
    bool set_text = false; // else the cell keeps its text
    QString text;
    bool set_alarm = false;
    bool alarm = false;
    bool coloured = false; // text and background colours (0x00BBGGRR)
    uint32_t text_colour = 0;
    uint32_t back_colour = 0;
};

// One refresh of a form.
struct zt62x_form_pass_t {
    std::vector<zt62x_cell_t> cells;
    bool own_status = false;
    QString status;
    bool status_error = false;

    const zt62x_cell_t *Find(unsigned id) const;
};

// The forms' cells (for their lists and for the tests), and the refresh of each view.
std::vector<unsigned> Zt624DataCellIds();
std::vector<unsigned> Zt624StatusCellIds();
std::vector<unsigned> Zt626DataCellIds();
std::vector<unsigned> Zt626StatusCellIds();
zt62x_form_pass_t Zt624DataPass(bool device_ok, const uint8_t *rec, size_t size);
zt62x_form_pass_t Zt624StatusPass(bool device_ok, const uint8_t *rec, size_t size);
zt62x_form_pass_t Zt626DataPass(bool device_ok, const uint8_t *rec, size_t size);
zt62x_form_pass_t Zt626StatusPass(bool device_ok, const uint8_t *rec, size_t size);
