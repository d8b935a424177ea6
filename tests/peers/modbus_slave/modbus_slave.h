// A Modbus slave built on libmodbus, for tests and demonstrations of the Modbus master.
//
// modbus_slave serves one register map (1024 coils, holding and input registers) over Modbus
// TCP on a free loopback port, over UDP (the TCP framing in datagrams; libmodbus has no UDP
// backend, so each datagram is handed to modbus_reply on a TCP context whose socket is one end
// of a datagram socket pair, and the answer read from the other end is sent to the request's
// sender), or over RTU on a serial device (one end of a pty pair). Its thread runs between
// start_*() and stop() (or the destructor).
//
// Tests script what the next requests get: an exception code, or silence (no answer). The
// slave answers device identification (function 43/14) and file record reads (function 20)
// itself, which libmodbus does not serve. Every request received is recorded as its whole
// frame (RTU with the CRC, TCP/UDP with the MBAP header). An RTU request ends at the length its
// function gives, as libmodbus's slave reads it; a function of no known length, or a frame whose
// CRC is wrong, ends when the line has been silent for 20 ms.
//
// Locks: one mutex guards the map, the script and the records; the thread takes it around
// each answer, the test thread around each setter and getter.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct _modbus;

namespace vqx_test {

class modbus_slave {
  public:
    // Coils and registers of each kind (the ZT672 keeps its log ring at input registers
    // 1000..1128).
    static constexpr int k_size = 2048;

    explicit modbus_slave(uint8_t unit = 1);
    ~modbus_slave();
    modbus_slave(const modbus_slave &) = delete;
    modbus_slave &operator=(const modbus_slave &) = delete;

    // Start serving; 0 or an errno value (error() says what failed). port 0: a free one.
    int start_tcp(uint16_t port = 0);
    int start_udp(uint16_t port = 0);
    int start_rtu(const std::string &device, int baud = 19200, char parity = 'E');
    void stop();
    uint16_t port() const { return port_; }
    const std::string &error() const { return error_; }

    void set_holding(int address, uint16_t value);
    void set_input(int address, uint16_t value);
    void set_coil(int address, bool on);
    uint16_t holding(int address);
    uint16_t input(int address);
    bool coil(int address);

    // The next `count` requests are answered with this exception code.
    void script_exception(uint8_t code, int count = 1);
    // The next `count` requests get no answer.
    void script_silence(int count = 1);
    // Drops what is still scripted: the next requests are answered again.
    void script_clear();
    // Answers of the basic device identification (objects 0, 1, 2).
    void set_device_id(std::string vendor, std::string product, std::string revision);
    // A file record (function 20, reference type 6) as its registers.
    void set_file_record(uint16_t file, uint16_t record, std::vector<uint16_t> registers);

    // Functions a device of the slave's own answers (under the slave's lock, before the
    // identification, file records and the register map): the function code and the request
    // data after it; true with `answer` holding the answer data after the function code.
    using function_handler =
        std::function<bool(uint8_t function, const uint8_t *data, int length, std::vector<uint8_t> *answer)>;
    void set_function_handler(function_handler handler);
    // Called by a handler (on the slave's thread, inside the handler) that returns false: the
    // request is answered with this exception code instead of going on to the slave's own
    // answers.
    void handler_exception(uint8_t code) { handler_exception_ = code; }
    // Called by a handler only (the slave's lock is held): the map's input registers and the
    // file records, for devices whose writes change what they answer.
    uint16_t &handler_input(int address);
    void handler_set_file_record(uint16_t file, uint16_t record, std::vector<uint16_t> registers);

    // Requests received so far, each as its whole frame.
    std::vector<std::string> requests();
    void clear_requests();

  private:
    enum class kind { none, tcp, udp, rtu };
    void run();
    void serve_tcp();
    void serve_udp();
    void serve_rtu();
    // Answers one request (the frame of the context's kind) on the context's socket.
    void answer(const uint8_t *frame, int length);
    // Sends an answer PDU (unit, function, data) framed for the request.
    void send_pdu(const uint8_t *request, const std::vector<uint8_t> &pdu);
    bool custom_answer(const uint8_t *request, int offset, int length);

    uint8_t unit_;
    kind kind_ = kind::none;
    _modbus *ctx_ = nullptr;
    void *map_ = nullptr; // modbus_mapping_t
    int listen_fd_ = -1;
    int stop_fds_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::string error_;
    std::thread thread_;

    std::mutex m_;
    std::vector<std::pair<int, uint8_t>> script_; // {count, exception code or 0 = silence}
    std::vector<std::string> requests_;
    std::vector<std::string> device_id_;
    std::map<std::pair<uint16_t, uint16_t>, std::vector<uint16_t>> files_;
    function_handler handler_;
    uint8_t handler_exception_ = 0; // set by a handler during its call
};

// What a controller emulator on the slave forwards to it: starting and stopping the serving,
// its port and its "inet:" path.
class modbus_slave_peer {
  public:
    explicit modbus_slave_peer(uint8_t unit) : slave_(unit) {}

    int start_udp() { return slave_.start_udp(0); }
    int start_rtu(const std::string &device) { return slave_.start_rtu(device); }
    void stop() { slave_.stop(); }
    uint16_t port() const { return slave_.port(); }
    modbus_slave &slave() { return slave_; }
    // "inet:127.0.0.1/<port>" of the UDP serving.
    std::string inet_path() const { return "inet:127.0.0.1/" + std::to_string(slave_.port()); }
    // Serves the RTU line `device` when one is named (a driver then opens "serial:" and the
    // line's other end, `peer`), else UDP (a driver opens inet_path()). 0 with that path in
    // *path, or the start's error.
    int start_for_driver(const std::string &device, const std::string &peer, std::string *path) {
        const int rc = device.empty() ? slave_.start_udp(0) : slave_.start_rtu(device);
        if (rc == 0) *path = device.empty() ? inet_path() : "serial:" + peer;
        return rc;
    }

  protected:
    modbus_slave slave_;
};

// The body of an emulator program: blocks SIGINT and SIGTERM (the slave's thread inherits the
// mask), serves UDP on `port` (0: a free one), prints "port <n>" and serves until one of the
// signals arrives. 0, or 1 with "<name>: <error>" on stderr when the serving cannot start.
int modbus_slave_serve_until_signal(modbus_slave &slave, uint16_t port, const char *name);

} // namespace vqx_test
