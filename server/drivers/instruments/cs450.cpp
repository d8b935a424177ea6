// dev_cs450_driver: the Campbell Scientific CS450 pressure transducer on a 9600 baud line.
// Five CRs ask for its attention ("CS450" in the answer) when the last exchange is more than
// 10 s old; the command "2" CR asks for a measurement, whose answer holds "SIG" and name = value
// lines (streams.h).
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "instruments/streams.h"

namespace {

sys_debug_category_t g_cs450_debug;
[[maybe_unused]] const int g_cs450_category = sys_debug_trace_register(&g_cs450_debug, "cs450");

#define CS450_DEBUG(...) SYS_LOG_TRACE(g_cs450_debug.number, "cs450", __VA_ARGS__)

constexpr uint32_t cs450_baud = 9600;
constexpr uint32_t cs450_write_ms = 5000;
constexpr uint32_t cs450_first_ms = 5000;
constexpr uint32_t cs450_next_ms = 2000;
constexpr uint32_t cs450_pause_ms = 2000;
constexpr size_t cs450_buffer = 256;
// Rounds within one query. A silent line costs up to 5 x 5 s here, and cs450_read may go through
// its queries twice.
constexpr int cs450_rounds = 5;
constexpr uint64_t cs450_fresh_s = 10;

struct cs450_ctx_t {
    comm_device_t *comm = nullptr;
    // Kept apart from last_ok because 0 is also a possible clock reading: 5 s after the clock's
    // start, a last_ok of 0 alone would look fresh.
    bool exchanged = false;
    uint64_t last_ok = 0; // monotonic seconds
};

// Sends the command and collects the answer byte by byte until expected appears in it. The answer
// ends with that marker, so a caller gets only what the instrument sent before it.
int cs450_query(cs450_ctx_t *c, const char *command, const char *expected, std::string *answer) {
    (void)comm_device_flush(c->comm);
    int r = 0;
    for (int round = 0; round < cs450_rounds; ++round) {
        uint32_t n = uint32_t(strlen(command));
        r = comm_device_write(c->comm, &n, command, cs450_write_ms);
        if (r != 0) return r;
        answer->clear();
        // Stands when the buffer limit is reached without the marker, so a stream of other text
        // counts as invalid data.
        r = SYS_ERROR_INVALID_DATA;
        while (answer->size() < cs450_buffer) {
            char ch = 0;
            n = 1;
            // The first byte may take 5 s, each later one 2 s.
            const int rr = comm_device_read(c->comm, &n, &ch, answer->empty() ? cs450_first_ms : cs450_next_ms);
            if (rr != 0) {
                // Silence keeps the channel's own error; an answer that breaks off becomes invalid
                // data. The two are handled differently after the loop.
                r = answer->empty() ? rr : SYS_ERROR_INVALID_DATA;
                break;
            }
            *answer += ch;
            if (answer->find(expected) != std::string::npos) {
                c->exchanged = true;
                // Any successful query renews the time, the measurement as well as the call for
                // attention, so frequent readings need no new wake-up.
                c->last_ok = sys_tick_sec();
                return 0;
            }
        }
        if (answer->empty()) CS450_DEBUG("rx: <empty>");
        else CS450_DEBUG("rx: %s", answer->c_str());
        // Invalid data is followed by a pause and a flush before the next round. A timeout has
        // already waited and is repeated directly. Any other error ends the query.
        if (r == SYS_ERROR_INVALID_DATA) {
            sys_sleep(cs450_pause_ms);
            const int f = comm_device_flush(c->comm);
            if (f != 0) return f;
        } else if (r != SYS_ERROR_TIMEOUT) {
            return r;
        }
    }
    return r;
}

int cs450_open(void *ctx, const dev_driver_open_t *open) {
    auto *c = static_cast<cs450_ctx_t *>(ctx);
    if (c == nullptr || open == nullptr) return SYS_E_INTERNAL;
    c->comm = open->comm;
    if (c->comm != nullptr) {
        serial_settings_t s{cs450_baud, SERIAL_DATA_BITS_8, SERIAL_PARITY_NONE, SERIAL_STOP_ONE, SERIAL_FLOW_NONE};
        (void)comm_device_control(c->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof s, &s);
    }
    return 0;
}

int cs450_close(void *) { return 0; }

int cs450_read(cs450_ctx_t *c, const int32_t &zero_offset, cs450_values_t &values) {
    const int32_t *offset = &zero_offset;
    cs450_values_t *out = &values;
    if (c->comm == nullptr) return SYS_E_INTERNAL;
    int r = 0;
    std::string answer;
    for (int attempt = 0; attempt < 2; ++attempt) {
        r = 0;
        // Checked again on the second attempt, since a failed measurement can itself take longer
        // than the 10 s. An age of exactly 10 s is still fresh.
        if (!c->exchanged || sys_tick_sec() - c->last_ok > cs450_fresh_s) {
            CS450_DEBUG("set_comm");
            r = cs450_query(c, "\r\r\r\r\r", "CS450", &answer);
        }
        // Skipped when the wake-up failed. cs450_query clears answer before it reads, so the
        // wake-up text does not reach the parser.
        if (r == 0) {
            CS450_DEBUG("get_meausement");
            r = cs450_query(c, "2\r", "SIG", &answer);
        }
        if (r == 0) break;
    }
    if (r != 0) return r;
    // Done only after a successful exchange: on an error the caller's record is left as it was.
    // The zeros also mean "not valid" for each name that the answer lacks.
    memset(out, 0, sizeof *out);
    cs450_parse(answer, *offset, out);
    return 0;
}

using cs450_rows = dev_requests<cs450_ctx_t>;
constexpr dev_request_row_t cs450_request_rows[] = {
    cs450_rows::row<cs450_read_request, cs450_read>(),
};
constexpr dev_request_table_t cs450_requests = dev_request_table("cs450", cs450_request_rows);

int cs450_call(void *ctx, dev_driver_request_t *request) {
    if (ctx == nullptr || request == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&cs450_requests, ctx, request);
}

} // namespace

// A number in the C form whatever the thread's locale (the engine's threads run with one
// whose decimal separator is a comma); 0 when none.
static double cs450_number(const char *text) {
    while (*text == ' ' || *text == '\t') ++text;
    // std::from_chars skips no blanks and accepts no plus sign, so both are removed first. It does
    // accept a minus.
    if (*text == '+') ++text;
    double number = 0;
    // Text after the number is ignored, and without a number the 0 set above stays.
    std::from_chars(text, text + std::strlen(text), number);
    return number;
}

// Writes only the fields whose names it finds, so the caller must clear the record first. If a
// name comes twice, the later line wins.
void cs450_parse(const std::string &answer, int32_t zero_offset, cs450_values_t *v) {
    size_t start = 0;
    // Bounded by the answer: each round moves past one CR.
    while (start <= answer.size()) {
        size_t cr = answer.find('\r', start);
        // The last line may lack its CR; start then passes the end and the loop finishes.
        if (cr == std::string::npos) cr = answer.size();
        std::string line = answer.substr(start, cr - start);
        start = cr + 1;
        // Cuts the line down to its first letter and its last digit. A line feed left over from CR
        // LF goes at the front and a unit at the back: "Pressure = 98.5 kPa" becomes "Pressure =
        // 98.5".
        size_t first = 0;
        while (first < line.size() && !isalpha(uint8_t(line[first]))) ++first;
        size_t last = line.size();
        while (last > first && !isdigit(uint8_t(line[last - 1]))) --last;
        line = line.substr(first, last - first);
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = line.substr(0, eq);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        const char *value = line.c_str() + eq + 1;
        const double number = cs450_number(value);
        // Skips the line without setting a valid flag. The bound also keeps the level within 32
        // bits: 1e6 x 102.19 is about 102 million.
        if (!std::isfinite(number) || std::fabs(number) > 1e6) continue;
        if (name == "SerNum") {
            v->serial = uint32_t(atoi(value));
            v->serial_valid = 1;
        } else if (name == "Pressure") {
            v->pressure = int16_t(std::lround(number * 100));
            v->pressure_valid = 1;
            // A pressure of 98.5 gives 10065.7, rounded to 10066; with a zero_offset of 66,
            // level_zeroed is 10000.
            v->level = int32_t(std::lround(number * 102.19000244140625));
            v->level_zeroed = v->level - zero_offset;
        } else if (name == "Therm") {
            // Stored in tenths: 21.56 becomes 216.
            v->temperature = int32_t(std::lround(number * 10));
            v->temperature_valid = 1;
        }
    }
}

const dev_driver_t dev_cs450_driver = {
    VQX_CONTEXT(cs450_ctx_t),
    .open = cs450_open,
    .close = cs450_close,
    .call = cs450_call,
};
