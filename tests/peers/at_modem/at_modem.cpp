// AT modem responder: answers a GSM modem's AT commands on a terminal (one end of a pty pair)
// as the test script on standard input sets it up.
//
//   at_modem <terminal>
//
// Prints "ready" once the terminal is open. One script command a line, each answered on
// standard output with one line ("ok", or the report it asks for):
//   pin <digits>          the SIM needs this PIN: "AT+CPIN?" answers "SIM PIN" until it is
//                         entered; a wrong one gets "+CME ERROR: 16"
//   cpin <state text>     "AT+CPIN?" answers "+CPIN: <state text>" from now on
//   identity <maker>|<model>|<revision>|<serial>
//   reply <command>=<line>|<line>...   the next time <command> arrives, these lines are the
//                         answer (once; "OK" is not added)
//   refuse <command>      <command> is answered "ERROR" from now on (a modem not ready yet)
//   accept <command>      ends the refusal of <command>
//   commands              reports "cmd <text>" for each command received so far, then "end"
//   pdu                   reports "pdu <hex>" of the last SMS PDU received, or "pdu none"
//   text                  reports "text <septets> <text>": the user data length of the last
//                         SMS PDU and its text as a handset shows it (the GSM default alphabet
//                         and its extension table decoded to UTF-8; a line feed or carriage
//                         return as \n or \r), or "text none" (no PDU, 8-bit data, too short)
//   texts                 reports "text <septets> <text>" for every SMS taken ("+CMGS"
//                         answered) so far, oldest first, then "end"
//   hangup                the host's line dropped: a PDU under way is thrown away
//   quit                  ends the program
// The modem echoes commands until "ATE0" (and again after "ATZ"), knows AT, ATZ, ATV1, ATE0/1,
// AT+CMEE, AT+CGMI/CGMM/CGMR/CGSN, AT+CPIN?/=, AT+CMGF, AT+CSCA?/=, AT+CREG?, AT+CSQ, AT+COPS?,
// AT+CIMI and AT+CMGS (prompt "> ", then the PDU up to Ctrl-Z, answered with "+CMGS: <ref>";
// a PDU whose length is not the announced octet count gets "+CMS ERROR: 304"). Anything else
// gets "ERROR". A Wavecom or Sierra maker answers "AT+CPIN?" without the final OK.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct at_modem_state {
    int fd = -1;
    bool echo = true;
    std::string pin;
    bool pin_entered = false;
    std::string cpin_state;
    std::string maker = "Generic", model = "GM100", revision = "1.0", serial = "351234567890123";
    std::string smsc = "+48601000310";
    std::map<std::string, std::vector<std::string>> replies;
    std::set<std::string> refused;
    std::vector<std::string> commands;
    std::string last_pdu;
    std::vector<std::string> taken; // every PDU answered "+CMGS", in order
    bool in_pdu = false;
    unsigned pdu_octets = 0;
    unsigned reference = 1;
    std::string input;
};

void at_write(at_modem_state &m, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m.fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void at_lines(at_modem_state &m, const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines) out += "\r\n" + l + "\r\n";
    at_write(m, out);
}

std::vector<std::string> at_split(const std::string &text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(sep, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

bool at_starts(const std::string &s, const char *p) {
    return s.compare(0, std::strlen(p), p) == 0;
}

void at_finish_pdu(at_modem_state &m) {
    m.last_pdu = m.input;
    m.input.clear();
    m.in_pdu = false;
    // The octets after the SMS-centre part: its length octet says how many follow it.
    unsigned smsc_octets = 0;
    if (m.last_pdu.size() >= 2) smsc_octets = 1 + std::strtoul(m.last_pdu.substr(0, 2).c_str(), nullptr, 16);
    const unsigned total = static_cast<unsigned>(m.last_pdu.size() / 2);
    if (m.last_pdu.size() % 2 != 0 || total < smsc_octets || total - smsc_octets != m.pdu_octets) {
        at_lines(m, {"+CMS ERROR: 304"});
        return;
    }
    m.taken.push_back(m.last_pdu);
    at_lines(m, {"+CMGS: " + std::to_string(m.reference++), "OK"});
}

// The default alphabet as a handset decodes it, by septet (Unicode code points; 0x1B is the
// escape to the extension table).
const uint16_t at_alphabet[128] = {
    0x0040, 0x00A3, 0x0024, 0x00A5, 0x00E8, 0x00E9, 0x00F9, 0x00EC, 0x00F2, 0x00C7, 0x000A,
    0x00D8, 0x00F8, 0x000D, 0x00C5, 0x00E5, 0x0394, 0x005F, 0x03A6, 0x0393, 0x039B, 0x03A9,
    0x03A0, 0x03A8, 0x03A3, 0x0398, 0x039E, 0x001B, 0x00C6, 0x00E6, 0x00DF, 0x00C9, 0x0020,
    0x0021, 0x0022, 0x0023, 0x00A4, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B,
    0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036,
    0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x00A1, 0x0041,
    0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C,
    0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x00C4, 0x00D6, 0x00D1, 0x00DC, 0x00A7, 0x00BF, 0x0061, 0x0062,
    0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D,
    0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078,
    0x0079, 0x007A, 0x00E4, 0x00F6, 0x00F1, 0x00FC, 0x00E0,
};

// The extension table: a septet after the escape, 0 for one it lacks (a handset then shows
// the septet's character of the default alphabet).
uint16_t at_extension(unsigned septet) {
    switch (septet) {
    case 0x0A: return 0x000C;
    case 0x14: return '^';
    case 0x28: return '{';
    case 0x29: return '}';
    case 0x2F: return '\\';
    case 0x3C: return '[';
    case 0x3D: return '~';
    case 0x3E: return ']';
    case 0x40: return '|';
    case 0x65: return 0x20AC;
    default: return 0;
    }
}

void at_put_utf8(std::string &out, uint16_t cp) {
    if (cp == '\n') {
        out += "\\n";
    } else if (cp == '\r') {
        out += "\\r";
    } else if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// "<septets> <text>" of the SMS-SUBMIT PDU (hexadecimal, beginning with the SMS-centre part),
// or "none".
std::string at_pdu_text(const std::string &hex) {
    std::vector<unsigned> o;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        o.push_back(unsigned(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    size_t at = o.empty() ? 0 : 1 + o[0]; // past the SMS-centre part
    if (at + 4 > o.size()) return "none";
    const unsigned first = o[at];
    at += 2;                           // first octet, message reference
    at += 2 + (o[at] + 1) / 2;         // recipient: digits, type, swapped digit pairs
    if (at + 2 > o.size()) return "none";
    const unsigned coding = o[at + 1]; // after the protocol identifier
    at += 2;
    const unsigned validity = first & 0x18;
    at += validity == 0x10 ? 1 : validity != 0 ? 7 : 0;
    if (at >= o.size() || (coding & 0x0C) != 0) return "none";
    const unsigned septets = o[at++];
    if (o.size() - at < (septets * 7 + 7) / 8) return "none";
    std::vector<unsigned> s;
    for (unsigned i = 0; i < septets; ++i) {
        const unsigned bit = i * 7;
        unsigned v = o[at + bit / 8] >> (bit % 8);
        if (bit % 8 > 1) v |= o[at + bit / 8 + 1] << (8 - bit % 8);
        s.push_back(v & 0x7F);
    }
    std::string text;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != 0x1B) {
            at_put_utf8(text, at_alphabet[s[i]]);
        } else if (i + 1 < s.size()) {
            ++i;
            const uint16_t cp = at_extension(s[i]);
            at_put_utf8(text, cp != 0 ? cp : at_alphabet[s[i]]);
        }
    }
    return std::to_string(septets) + " " + text;
}

void at_command(at_modem_state &m, const std::string &cmd) {
    m.commands.push_back(cmd);
    if (m.echo) at_write(m, cmd + "\r");
    auto reply = m.replies.find(cmd);
    if (reply != m.replies.end()) {
        const std::vector<std::string> lines = reply->second;
        m.replies.erase(reply);
        at_lines(m, lines);
        return;
    }
    const bool sim_locked = !m.pin.empty() && !m.pin_entered;
    if (m.refused.count(cmd) != 0) {
        at_lines(m, {"ERROR"});
    } else if (cmd == "AT" || cmd == "ATV1" || at_starts(cmd, "AT+CMEE=") || at_starts(cmd, "AT+CMGF=") ||
        at_starts(cmd, "AT+COPS=")) {
        at_lines(m, {"OK"});
    } else if (cmd == "ATZ" || cmd == "ATE1") {
        m.echo = true;
        at_lines(m, {"OK"});
    } else if (cmd == "ATE0") {
        m.echo = false;
        at_lines(m, {"OK"});
    } else if (cmd == "AT+CGMI") {
        at_lines(m, {m.maker, "OK"});
    } else if (cmd == "AT+CGMM") {
        at_lines(m, {m.model, "OK"});
    } else if (cmd == "AT+CGMR") {
        at_lines(m, {m.revision, "OK"});
    } else if (cmd == "AT+CGSN") {
        at_lines(m, {m.serial, "OK"});
    } else if (cmd == "AT+CPIN?") {
        const std::string state = !m.cpin_state.empty() ? m.cpin_state
                                  : sim_locked          ? "SIM PIN"
                                                        : "READY";
        // These modems send no final OK after the PIN state.
        if (at_starts(m.maker, "WAVECOM") || m.maker == "Sierra Wireless")
            at_lines(m, {"+CPIN: " + state});
        else
            at_lines(m, {"+CPIN: " + state, "OK"});
    } else if (at_starts(cmd, "AT+CPIN=\"")) {
        const std::string given = cmd.substr(9, cmd.size() > 10 ? cmd.size() - 10 : 0);
        if (!sim_locked) {
            at_lines(m, {"+CME ERROR: 3"});
        } else if (given == m.pin && cmd.back() == '"') {
            m.pin_entered = true;
            at_lines(m, {"OK"});
        } else {
            at_lines(m, {"+CME ERROR: 16"});
        }
    } else if (sim_locked && (at_starts(cmd, "AT+CSCA") || at_starts(cmd, "AT+CMGS") ||
                              at_starts(cmd, "AT+CIMI"))) {
        at_lines(m, {at_starts(cmd, "AT+CIMI") ? "+CME ERROR: 11" : "+CMS ERROR: 311"});
    } else if (cmd == "AT+CSCA?") {
        at_lines(m, {"+CSCA: \"" + m.smsc + "\",145", "OK"});
    } else if (at_starts(cmd, "AT+CSCA=\"") && cmd.back() == '"') {
        m.smsc = cmd.substr(9, cmd.size() - 10);
        at_lines(m, {"OK"});
    } else if (cmd == "AT+CREG?") {
        at_lines(m, {"+CREG: 0,1", "OK"});
    } else if (cmd == "AT+CSQ") {
        at_lines(m, {"+CSQ: 20,0", "OK"});
    } else if (cmd == "AT+COPS?") {
        at_lines(m, {"+COPS: 0,0,\"Test Net\"", "OK"});
    } else if (cmd == "AT+CIMI") {
        at_lines(m, {"260011234567890", "OK"});
    } else if (at_starts(cmd, "AT+CMGS=")) {
        m.pdu_octets = static_cast<unsigned>(std::strtoul(cmd.c_str() + 8, nullptr, 10));
        m.in_pdu = true;
        at_write(m, "\r\n> ");
    } else {
        at_lines(m, {"ERROR"});
    }
}

void at_modem_byte(at_modem_state &m, char b) {
    if (m.in_pdu) {
        if (b == 0x1A) {
            at_finish_pdu(m);
        } else if (b == 0x1B) {
            m.in_pdu = false;
            m.input.clear();
            at_lines(m, {"OK"});
        } else if (b != '\r' && b != '\n') {
            m.input += b;
        }
        return;
    }
    if (b == '\n') return;
    if (b != '\r') {
        if (m.input.size() < 4096) m.input += b;
        return;
    }
    const std::string cmd = m.input;
    m.input.clear();
    if (!cmd.empty()) at_command(m, cmd);
}

void at_script(at_modem_state &m, const std::string &line) {
    const size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (verb == "pin") {
        m.pin = rest;
        m.pin_entered = false;
    } else if (verb == "cpin") {
        m.cpin_state = rest;
    } else if (verb == "identity") {
        const auto parts = at_split(rest, '|');
        if (parts.size() != 4) {
            std::cout << "error identity needs four parts" << std::endl;
            return;
        }
        m.maker = parts[0];
        m.model = parts[1];
        m.revision = parts[2];
        m.serial = parts[3];
    } else if (verb == "reply") {
        const size_t eq = rest.find('=');
        if (eq == std::string::npos) {
            std::cout << "error reply needs <command>=<lines>" << std::endl;
            return;
        }
        m.replies[rest.substr(0, eq)] = at_split(rest.substr(eq + 1), '|');
    } else if (verb == "refuse") {
        m.refused.insert(rest);
    } else if (verb == "accept") {
        m.refused.erase(rest);
    } else if (verb == "commands") {
        for (const std::string &c : m.commands) std::cout << "cmd " << c << "\n";
        std::cout << "end" << std::endl;
        return;
    } else if (verb == "texts") {
        for (const std::string &pdu : m.taken) std::cout << "text " << at_pdu_text(pdu) << "\n";
        std::cout << "end" << std::endl;
        return;
    } else if (verb == "hangup") {
        m.in_pdu = false;
        m.input.clear();
    } else if (verb == "text") {
        std::cout << "text " << at_pdu_text(m.last_pdu) << std::endl;
        return;
    } else if (verb == "pdu") {
        std::cout << "pdu " << (m.last_pdu.empty() ? "none" : m.last_pdu) << std::endl;
        return;
    } else {
        std::cout << "error unknown command " << verb << std::endl;
        return;
    }
    std::cout << "ok" << std::endl;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: at_modem <terminal>\n");
        return 2;
    }
    at_modem_state m;
    m.fd = ::open(argv[1], O_RDWR | O_NOCTTY);
    if (m.fd < 0) {
        std::fprintf(stderr, "at_modem: cannot open %s\n", argv[1]);
        return 1;
    }
    termios t{};
    if (tcgetattr(m.fd, &t) == 0) {
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        tcsetattr(m.fd, TCSANOW, &t);
    }
    std::cout << "ready" << std::endl;
    std::string script;
    for (;;) {
        pollfd fds[2] = {{0, POLLIN, 0}, {m.fd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents & POLLIN) {
            char buf[256];
            const ssize_t n = ::read(m.fd, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) at_modem_byte(m, buf[i]);
        } else if (fds[1].revents & (POLLHUP | POLLERR)) {
            ::usleep(10000); // the other end is closed for now; it may be opened again
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buf[256];
            const ssize_t n = ::read(0, buf, sizeof buf);
            if (n <= 0) return 0;
            script.append(buf, static_cast<size_t>(n));
            size_t end;
            while ((end = script.find('\n')) != std::string::npos) {
                const std::string line = script.substr(0, end);
                script.erase(0, end + 1);
                if (line == "quit") return 0;
                at_script(m, line);
            }
        }
    }
}
