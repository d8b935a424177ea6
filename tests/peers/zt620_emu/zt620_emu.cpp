// The ZT620 bus emulator's core (see zt620_emu.h): the line, the handshake, the data modes,
// multi-packet answers, the commands every model shares and both firmware procedures.
#include "zt620_emu.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zt620_emu {

// find_model searches this table in order, so the first entry with a letter wins.
extern const emu_model *const k_models[];
extern const size_t k_model_count;

namespace {

// In the emulator's own packets 0x62 follows the check byte at once. The master holds its 0x62
// back until it has seen the acknowledge, so handshake reads it there, not with the header.
constexpr uint8_t k_start = 0x61, k_footer = 0x62, k_refused = 0x9D, k_ack = 0x63;
constexpr uint8_t k_nak = 0x15;
// Both time-outs limit the silence between reads, not the length of a whole transfer: read_exact
// starts counting afresh after each successful read.
constexpr int k_byte_timeout_ms = 2000;
constexpr int k_flash_timeout_ms = 5000;
constexpr size_t k_half = 32768;

// The decimal address of a BCD byte; -1 when a nibble is not a digit.
int decimal(uint8_t b) {
    // Must come before the digit test, which would turn 0xFF away. Otherwise 0x12 gives 12 and
    // 0x1A gives -1.
    if (b == 0xFF) return 255; // the ZT426 module on the same line (model Z)
    if ((b >> 4) > 9 || (b & 0x0F) > 9) return -1;
    return (b >> 4) * 10 + (b & 0x0F);
}

} // namespace

std::string hex(const std::string &s) {
    std::string out;
    char b[4];
    // Read as unsigned char: a negative char would be sign-extended and 0x9D would print as
    // ffffff9d, cut short by the buffer.
    for (unsigned char c : s) {
        snprintf(b, sizeof b, "%02x", unsigned(c));
        out += b;
    }
    return out;
}

// Builds the seven header bytes, size low byte first. The check byte brings the sum of address,
// command, size and itself to 0 modulo 256. For address 0, command 0x63, size 0 the sum is 0x63
// and the check 0x9D: 61 00 63 00 00 9D 62.
std::string header(uint8_t address, uint8_t command, uint16_t size) {
    const unsigned s = unsigned(address) + command + (size & 0xFF) + (size >> 8);
    std::string h;
    h += char(k_start);
    h += char(address);
    h += char(command);
    h += char(size & 0xFF);
    h += char(size >> 8);
    h += char(uint8_t(0x100 - (s & 0xFF)));
    h += char(k_footer);
    return h;
}

// What the emulator sends carries address 0. The size field has 16 bits, so data must stay within
// 65535 bytes.
std::string packet(uint8_t command, const std::string &data) {
    return header(0, command, uint16_t(data.size())) + data;
}

uint8_t sum8(const std::string &data) {
    unsigned s = 0;
    for (unsigned char c : data) s += c;
    return uint8_t(s);
}

// Keeps the last two decimal digits: 24 gives 0x24, and so does 124.
uint8_t bcd(unsigned value) { return uint8_t((value / 10 % 10) << 4 | value % 10); }

// Returns null for an unknown letter. emu_block and handle both check for that, so such a
// controller still answers the shared commands.
const emu_model *find_model(char letter) {
    for (size_t i = 0; i < k_model_count; i++) {
        if (k_models[i]->letter == letter) return k_models[i];
    }
    return nullptr;
}

// A stored block wins, even an empty one. A made block is not stored, so the default follows a
// later change of the controller's layout until something is kept under that name.
std::string emu_block(const emu_controller &c, const std::string &name) {
    auto it = c.blocks.find(name);
    if (it != c.blocks.end()) return it->second;
    const emu_model *m = find_model(c.model);
    return m != nullptr && m->make_block != nullptr ? m->make_block(c, name) : std::string();
}

namespace {

emu_reply keep(emu_controller &c, const char *name, const std::string &data) {
    c.blocks[name] = data;
    return {};
}

} // namespace

// Command 0 in a reply makes handle use the answer code from the model's command table.
emu_reply emu_send_state(emu_controller &c, const std::string &) { return {false, 0, emu_block(c, "state")}; }
emu_reply emu_send_settings(emu_controller &c, const std::string &) {
    return {false, 0, emu_block(c, "settings")};
}
emu_reply emu_send_memory(emu_controller &c, const std::string &) { return {false, 0, emu_block(c, "memory")}; }
// Kept under the name emu_send_settings reads, so a later settings read returns exactly what the
// master wrote.
emu_reply emu_keep_settings(emu_controller &c, const std::string &d) { return keep(c, "settings", d); }
emu_reply emu_keep_clock(emu_controller &c, const std::string &d) { return keep(c, "clock", d); }
emu_reply emu_keep_gas(emu_controller &c, const std::string &d) { return keep(c, "gas", d); }
emu_reply emu_keep_outside_air(emu_controller &c, const std::string &d) { return keep(c, "outside_air", d); }
// The request is only recorded for the test to look at. It selects nothing: the whole log block is
// returned whatever the master asked for.
emu_reply emu_log_read(emu_controller &c, const std::string &d) {
    c.blocks["log_request"] = d;
    return {false, 0, emu_block(c, "log")};
}
emu_reply emu_log_erase(emu_controller &c, const std::string &) {
    // The old log must go first, or emu_block would find it and hand the same records back. What
    // is stored then is the model's empty log, for model C ten zero bytes.
    c.blocks.erase("log");
    c.blocks["log"] = emu_block(c, "log");
    return {};
}
// Answers without touching any block, so settings and log survive an initialisation.
emu_reply emu_init(emu_controller &, const std::string &) { return {}; }

// The thread works on this object's members, so it has to be joined before they are destroyed.
emu_server::~emu_server() { stop(); }

// The key is the decimal address: address byte 0x12 on the line finds key 12. Adding an address
// again changes only its model; blocks and history stay. The reference stays valid while the entry
// is in the map.
emu_controller &emu_server::add(unsigned address, char model) {
    std::lock_guard<std::mutex> g(m_);
    emu_controller &c = bus_[address];
    c.model = model;
    return c;
}

bool emu_server::start_tty(const std::string &path) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd_ < 0) return false;
    termios t{};
    if (tcgetattr(fd_, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
    }
    // Started last, because serve reads from fd_ at once.
    thread_ = std::thread([this] { serve(); });
    return true;
}

namespace {

// Without raw mode the terminal layer would echo bytes, translate carriage returns and hold input
// back until a line end, which breaks a binary protocol.
void make_raw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
}

} // namespace

bool emu_server::start_pty(const std::string &link) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    char name[128];
    int terminal = -1;
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 &&
        ptsname_r(master, name, sizeof name) == 0)
        terminal = open(name, O_RDWR | O_NOCTTY);
    struct stat st;
    // Only a link is replaced: a file at that path is not the emulator's.
    const bool place_free = lstat(link.c_str(), &st) != 0 ? errno == ENOENT
                            : S_ISLNK(st.st_mode)        ? unlink(link.c_str()) == 0
                                                         : (errno = EEXIST, false);
    // The order of the tests matters: symlink runs only once the terminal is open, and so only
    // when name has been filled in.
    if (terminal < 0 || !place_free || symlink(name, link.c_str()) != 0) {
        // close may change errno, and the caller should see why the start failed.
        const int saved = errno;
        if (terminal >= 0) close(terminal);
        if (master >= 0) close(master);
        errno = saved;
        return false;
    }
    make_raw(terminal);
    make_raw(master);
    fd_ = master;
    // The emulator keeps the terminal end open itself. Otherwise reads on the master end would
    // fail on Linux whenever the last client closes it, and serve could not wait quietly for the
    // next one.
    terminal_fd_ = terminal;
    link_ = link;
    terminal_ = name;
    thread_ = std::thread([this] { serve(); });
    return true;
}

// The thread is joined before the descriptors close, so it never works on a closed or reused one.
// A second call finds nothing left to do: the descriptors are -1 and the link name is empty.
void emu_server::stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (terminal_fd_ >= 0) close(terminal_fd_);
    terminal_fd_ = -1;
    if (!link_.empty()) {
        // The link goes only while it still names this terminal.
        char target[128];
        // readlink adds no terminating zero, so the target is built from the returned length.
        const ssize_t n = readlink(link_.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, size_t(n)) == terminal_) unlink(link_.c_str());
        link_.clear();
    }
}

// Clears only what was recorded. Blocks, faults and announced commands still waiting for data stay
// as they are.
void emu_server::forget_history() {
    std::lock_guard<std::mutex> g(m_);
    headers_.clear();
    for (auto &[address, c] : bus_) {
        c.received.clear();
        c.count.clear();
    }
}

// f runs with m_ held and must not call other methods that lock it, such as headers or set_fault:
// the mutex is not recursive. The call may wait, since serve holds m_ for a whole exchange.
void emu_server::with_bus(const std::function<void(std::map<unsigned, emu_controller> &)> &f) {
    std::lock_guard<std::mutex> g(m_);
    f(bus_);
}

// The count is used up per valid header addressed to the controller, not per command. An announced
// write takes two headers, so a count of 1 hits only its announcement. An unknown address gets a
// new entry.
void emu_server::set_fault(unsigned address, emu_fault fault, int count) {
    std::lock_guard<std::mutex> g(m_);
    emu_controller &c = bus_[address];
    c.fault = fault;
    c.fault_count = count;
}

std::vector<std::string> emu_server::headers() {
    std::lock_guard<std::mutex> g(m_);
    return headers_;
}

// Reads n bytes, each within the time-out (in slices, so that stop ends the wait).
bool emu_server::read_exact(std::string *out, size_t n, int timeout_ms) {
    out->clear();
    int waited = 0;
    while (out->size() < n) {
        if (stop_) return false;
        pollfd p{fd_, POLLIN, 0};
        const int r = poll(&p, 1, 50);
        if (r <= 0) {
            // Time is counted in empty slices: a limit of 2000 ms is reached after 40 of them in a
            // row.
            waited += 50;
            if (waited >= timeout_ms) return false;
            continue;
        }
        char buf[4096];
        // Never asks for more than is missing, so bytes of the next message stay in the descriptor
        // for the next call.
        const size_t want = n - out->size() < sizeof buf ? n - out->size() : sizeof buf;
        const ssize_t got = read(fd_, buf, want);
        if (got <= 0) return false;
        out->append(buf, size_t(got));
        waited = 0;
    }
    return true;
}

bool emu_server::send(const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes; the loop goes on from where it stopped.
        const ssize_t w = write(fd_, bytes.data() + done, bytes.size() - done);
        if (w <= 0) return false;
        done += size_t(w);
    }
    return true;
}

// With a count of 2 the fault is returned twice, and the second call also resets it to none.
emu_fault emu_server::take_fault(emu_controller &c) {
    if (c.fault == emu_fault::none || c.fault_count <= 0) return emu_fault::none;
    const emu_fault f = c.fault;
    if (--c.fault_count == 0) c.fault = emu_fault::none;
    return f;
}

// Runs after a valid header. True means the master confirmed and the data may be read; on false
// the callers give the packet up. Faults other than the two tested here pass through and take
// effect in answer.
bool emu_server::handshake(emu_fault fault) {
    if (fault == emu_fault::no_ack) return false; // the master refuses with 0x9D, skipped
    if (fault == emu_fault::negative_ack) {
        send(packet(k_nak, ""));
        return false;
    }
    send(packet(k_ack, ""));
    std::string f;
    if (!read_exact(&f, 1, k_byte_timeout_ms)) return false;
    return uint8_t(f[0]) == k_footer; // 0x9D: the packet is dropped
}

void emu_server::answer(emu_controller &c, uint8_t command, const std::string &data, int mode,
                        emu_fault fault) {
    // By now the handler has run, so a silent controller has still carried out the command.
    if (fault == emu_fault::silence) return;
    // No sum byte is added in this mode: data that needs a check must bring its own, as model Z's
    // answers do.
    if (mode == ZT620_EMU_MODE_PLAIN) {
        send(packet(command, data));
        return;
    }
    if (mode == ZT620_EMU_MODE_TWICE) {
        std::string second = data;
        // XOR with a nonzero value is sure to change the byte, so the two copies differ.
        if (fault == emu_fault::bad_sum && !second.empty()) second.back() ^= 0x5A;
        send(packet(command, data + second));
        return;
    }
    if (data.size() <= c.multi_packet_above || data.size() > 0xFFFF) {
        std::string body = data;
        // Empty data gets no sum byte, so a bare confirmation is a header with size 0.
        if (!body.empty()) body += char(sum8(data) ^ (fault == emu_fault::bad_sum ? 0x5A : 0));
        send(packet(command, body));
        return;
    }
    // Multi-packet transfer: '#' with the total (high byte first), then chunks of at most 256
    // data bytes, each with its sum byte.
    size_t total = data.size();
    if (fault == emu_fault::chunk_beyond) total--; // the last chunk then overruns the total
    std::string announce;
    announce += char(total >> 8);
    announce += char(total & 0xFF);
    send(packet('#', announce + char(sum8(announce))));
    for (size_t off = 0; off < data.size(); off += 256) {
        const std::string chunk = data.substr(off, 256);
        if (fault == emu_fault::bad_sum && off == 0) {
            // A spoiled copy first: the master drops it and takes the repeat.
            send(packet(command, chunk + char(sum8(chunk) ^ 0x5A)));
        }
        send(packet(command, chunk + char(sum8(chunk))));
    }
    // With 512 bytes the last chunk is full like the one before; an empty packet then marks the
    // end if the controller is set to send one.
    if (data.size() % 256 == 0 && c.close_full_transfer) send(packet(command, ""));
}

// Finds a firmware header, skipping up to 15 stray bytes before the start byte. The address is
// passed on as the raw byte, not decoded from BCD. m_ is already held by serve, so headers_ is
// extended without locking.
bool emu_server::expect_header(uint8_t command, uint16_t size, uint8_t *address) {
    std::string b;
    for (int i = 0; i < 16; i++) {
        if (!read_exact(&b, 1, k_flash_timeout_ms)) return false;
        if (uint8_t(b[0]) == k_start) break;
    }
    if (uint8_t(b[0]) != k_start) return false;
    std::string h;
    if (!read_exact(&h, 5, k_flash_timeout_ms)) return false;
    const uint8_t sum = uint8_t(h[0] + h[1] + h[2] + h[3] + h[4]);
    if (sum != 0 || uint8_t(h[1]) != command || uint16_t(uint8_t(h[2]) | uint8_t(h[3]) << 8) != size) {
        return false;
    }
    *address = uint8_t(h[0]);
    headers_.push_back(hex(h.substr(0, 1)) + "/" + std::to_string(uint8_t(h[1])));
    return handshake(emu_fault::none);
}

// Plays the whole procedure on the serving thread, with m_ held until it ends. Each step is a
// one-letter packet, also written to flash_log. An early return leaves the image as far as it was
// received, and layout and letter unchanged.
void emu_server::firmware(emu_controller &c) {
    c.flash_image.assign(65536, '\0');
    auto say = [&](char command, const std::string &data = "") {
        c.flash_log.push_back(std::string(1, command) + (data.empty() ? "" : ":" + hex(data)));
        send(packet(uint8_t(command), data));
    };
    // Low byte first: 1000 becomes E8 03.
    auto word = [](unsigned v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
    say('m');
    // This failure is reported but the procedure goes on; a failed erase below ends it.
    if (c.flash_outcome == emu_flash_outcome::zero_failed) {
        say('r', word(0x1234) + char(0x56));
    } else {
        say('s');
    }
    if (c.flash_outcome == emu_flash_outcome::erase_failed) {
        say('p', word(77));
        return;
    }
    say('q', word(1000)); // one erase pass left of 1001
    const bool old = c.rom_major <= 3;
    uint8_t address = 0;
    // A run of 256 bytes (a block, or 256 single bytes) of the image at `offset`, then its answer;
    // false when the transfer ends.
    unsigned run = 0;
    // run counts over both halves. Block 128 is therefore offset 0x8000 in the new procedure, but
    // offset 0 in the old one, which sends the upper half first. The bytes are stored before the
    // outcome is looked at, so a failing run is in the image too.
    auto take_run = [&](size_t offset) {
        std::string bytes;
        if (!read_exact(&bytes, 256, k_flash_timeout_ms)) return false;
        c.flash_image.replace(offset, 256, bytes);
        const unsigned this_run = run++;
        if (this_run == c.flash_fail_block && c.flash_outcome == emu_flash_outcome::failed_at) {
            say('v', word(c.flash_fail_address));
            return false;
        }
        if (this_run == c.flash_fail_block && c.flash_outcome == emu_flash_outcome::failed) {
            say('w');
            return false;
        }
        say('x');
        return true;
    };
    // Only here does the new program take effect. Zero for the new layout or letter means that the
    // old one stays.
    auto end = [&](uint8_t second) {
        if (c.flash_outcome == emu_flash_outcome::verify_failed) {
            say('t');
            return;
        }
        say('u', std::string{char(0), char(second)});
        if (c.flash_new_layout != 0) c.layout = c.flash_new_layout;
        if (c.flash_new_letter != 0) c.app_letter = c.flash_new_letter;
        c.application = 1;
    };
    if (!old) {
        // One byte more than the half: a leading 0xFF comes before the 32768 image bytes and is
        // not stored.
        if (!expect_header(110, uint16_t(k_half + 1), &address)) return;
        say('o');
        std::string ff;
        if (!read_exact(&ff, 1, k_flash_timeout_ms) || uint8_t(ff[0]) != 0xFF) return;
        for (size_t off = 0; off < k_half; off += 256) {
            if (!take_run(off)) return;
        }
        say('o');
        if (!expect_header(110, uint16_t(k_half), &address)) return;
        say('o');
        for (size_t off = 0; off < k_half; off += 256) {
            if (!take_run(k_half + off)) return;
        }
        end(0x00);
        return;
    }
    // Old procedure: the upper half first, then the lower half into the bank the controller
    // names.
    if (!expect_header(110, uint16_t(k_half), &address)) return;
    say('o');
    for (size_t off = 0; off < k_half; off += 256) {
        if (!take_run(k_half + off)) return;
    }
    // Sent directly, not through end, because the controller may change only after the second
    // half.
    say('u', std::string{char(0), char(0)});
    say('\0', std::string(1, char(c.flash_bank)));
    // The second header uses command 0 and must carry the bank just named in place of an address.
    if (!expect_header(0, uint16_t(k_half), &address) || address != c.flash_bank) return;
    say('o');
    for (size_t off = 0; off < k_half; off += 256) {
        if (!take_run(off)) return;
    }
    end(0x80);
}

// Each command is recorded before it is looked up, so unknown ones show in the history although
// they get no answer.
void emu_server::handle(emu_controller &c, uint8_t command, const std::string &data, emu_fault fault) {
    c.received.push_back(std::to_string(command) + ":" + hex(data));
    c.count[command]++;
    // A model's own command comes first: the ZT426 module (model Z) gives 104 and 106 meanings
    // of its own; the controllers' models use none of the shared commands.
    const emu_model *m = find_model(c.model);
    for (size_t i = 0; m != nullptr && i < m->count; i++) {
        const emu_command &e = m->commands[i];
        if (e.command != command) continue;
        if (e.announced && data.empty()) {
            // The go-ahead; the data follows under the answer command (and is recorded then).
            c.received.pop_back();
            c.count[command]--;
            // Only the controller is known here, so its address is found by comparing object
            // identity. serve looks the pending command up by that address.
            for (auto &[address, ctl] : bus_) {
                if (&ctl == &c) pending_[address] = command;
            }
            send(packet(e.answer, ""));
            return;
        }
        const emu_reply r = e.handler(c, data);
        if (!r.silent) answer(c, r.command != 0 ? r.command : e.answer, r.data, e.mode, fault);
        return;
    }
    switch (command) {
    case 229: return; // no answer awaited
    case 230: {
        if (!c.boot_banner.empty()) {
            answer(c, 103, c.boot_banner, ZT620_EMU_MODE_PLAIN, fault);
            return;
        }
        std::array<uint8_t, 5> r = c.rom_bytes;
        // All zeros stand for "not set by the test"; the first byte then packs the version, so 3.1
        // gives 0x31.
        if (r == std::array<uint8_t, 5>{}) {
            r = {uint8_t(c.rom_major << 4 | (c.rom_minor & 0x0F)), 0x15, 0x11, 0x96, 0x19};
        }
        const std::string five(r.begin(), r.end());
        std::string twice = five + five;
        // The answer is sent as plain data, so answer would not apply bad_sum; the last byte of
        // the second copy is spoiled here.
        if (fault == emu_fault::bad_sum) twice[9] ^= 0x5A;
        answer(c, 103, twice, ZT620_EMU_MODE_PLAIN, fault);
        return;
    }
    case 104: answer(c, 105, std::string(c.clock.begin(), c.clock.end()), ZT620_EMU_MODE_PLAIN, fault); return;
    case 106:
        // Data of another length leaves the clock alone but is still answered. This clock is
        // separate from the "clock" block of the models' own command.
        if (data.size() == 5) std::copy(data.begin(), data.end(), c.clock.begin());
        answer(c, 107, "", ZT620_EMU_MODE_PLAIN, fault);
        return;
    case 249:
        answer(c, 122, std::string{char(c.application != 0 ? 1 : 0), 0, 0}, ZT620_EMU_MODE_TWICE, fault);
        return;
    case 191: {
        if (c.application == 0 || c.application == 3) return;
        if (c.application == 2) {
            answer(c, '?', "garbage", ZT620_EMU_MODE_TWICE, fault);
            return;
        }
        // Thirteen bytes, or fourteen with the layout. app_letter changes only the letter reported
        // here; the command table is still chosen by the controller's model.
        std::string id{char(bcd(c.rom_major)), char(bcd(c.rom_minor)), char(0x01), char(0x02), char(0x00),
                       char(0x20), char(c.app_letter != 0 ? c.app_letter : c.model), char(bcd(c.flash_major)),
                       char(bcd(c.flash_minor)), char(0x03), char(0x04), char(0x21), char(0x20)};
        if (c.layout_byte) id += char(c.layout);
        answer(c, '?', id, ZT620_EMU_MODE_TWICE, fault);
        return;
    }
    case 108: firmware(c); return;
    default: break;
    }
}

// Handles one exchange per turn. Any failure drops the packet and goes back to hunting for a start
// byte.
void emu_server::serve() {
    while (!stop_) {
        std::string b;
        if (!read_exact(&b, 1, 100) || uint8_t(b[0]) != k_start) continue; // hunting the start
        std::string h;
        if (!read_exact(&h, 5, k_byte_timeout_ms)) continue;
        const uint8_t address = uint8_t(h[0]), command = uint8_t(h[1]);
        const uint16_t size = uint16_t(uint8_t(h[2]) | uint8_t(h[3]) << 8);
        // Taken only once a header is in, so an idle line does not block the test's calls.
        std::lock_guard<std::mutex> g(m_);
        // Recorded before the checks, so a test also sees headers with a bad sum or for an address
        // where nobody is.
        headers_.push_back(hex(h.substr(0, 1)) + "/" + std::to_string(command));
        if (uint8_t(h[0] + h[1] + h[2] + h[3] + h[4]) != 0) continue;
        const int where = decimal(address);
        auto it = where < 0 ? bus_.end() : bus_.find(unsigned(where));
        if (it == bus_.end()) continue; // nobody there: silence
        emu_controller &c = it->second;
        const emu_fault fault = take_fault(c);
        if (!handshake(fault)) continue;
        std::string data;
        if (size > 0 && !read_exact(&data, size, k_byte_timeout_ms)) continue;
        auto pending = pending_.find(unsigned(where));
        if (pending != pending_.end()) {
            const uint8_t original = pending->second;
            // Removed before the sum is checked: after a bad sum the master has to announce the
            // command again. The packet's own command code is not compared. Data 01 02 03 passes,
            // since 01 + 02 = 03, and the handler gets 01 02.
            pending_.erase(pending);
            // The announced data with its sum byte; a bad sum is not answered.
            if (data.empty() || sum8(data.substr(0, data.size() - 1)) != uint8_t(data.back())) continue;
            handle(c, original, data.substr(0, data.size() - 1), fault);
            continue;
        }
        handle(c, command, data, fault);
    }
}

} // namespace zt620_emu
