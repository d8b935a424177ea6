#!/usr/bin/python3
"""Battery Wi-Fi logger emulator: ZT512 and ZT527 loggers that wake up, report to a server over UDP (or
greet and report on a TCP connection) and answer the server's commands until it closes the
contact.

Written from the loggers' protocol alone, with the standard library only, so that a fault of
the engine's packet code is not mirrored here. Every packet is built and checked by this file.

A ZT512 has 46 registers, a memory of 512 pages of 128 bytes (page 0 holds the relay address
at bytes 64-95, page 1 the name, pages 4-511 a ring of measurement pages) and a session
identifier it sends in its report and expects back; a ZT527 (--model 527) has 73 registers,
channels of their own kinds and 256 pages of 256 bytes. On a serial line (direct mode) a
logger also passes the Wi-Fi module's text commands on once '9' mode 2 opened the way, and the
module (firmware 4.81, or --module-version) answers them: its dumps and tests, the settings
("AOK"), save, reboot, factory reset, the update server's look-up and FTP updates that bring
their firmware.

Output, one line each, flushed: "report <serial>", "rx <serial> <type> <details>",
"close <serial> <clear flags>", "rx <serial> module <command>", "done" when every wake-up is
over.
"""
import argparse
import socket
import struct
import sys
import time

EPOCH = 1325376000  # 2012-01-01 00:00:00 UTC
PAGE = 128
PAGES = 512
MODE_REQUEST, MODE_ANSWER, MODE_NOTIFY = 0, 1, 2
TYPE_NAMES = {129: ">", 130: "<", 131: ";", 132: "9", 133: ":", 134: "@", 135: "=",
              136: "?", 137: "A"}


def out(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def build_packet(mode, ptype, options, payload=b""):
    """options: list of (tag, bytes); a check option {0, 1} is always added last."""
    body = b"".join(bytes([tag, len(v)]) + v for tag, v in options)
    body += bytes([12, 2, 0, 1]) + b"\x00" + payload
    total = 4 + len(body) + 1
    head = bytes([mode * 64 + 1, ptype]) + struct.pack(">H", total)
    packet = head + body
    return packet + bytes([(-sum(packet)) & 0xFF])


def parse_packet(data):
    """(mode, type, options {tag: value}, payload) or None."""
    if len(data) < 5 or (data[0] & 0x3F) != 1:
        return None
    total = struct.unpack(">H", data[2:4])[0]
    if total != len(data):
        return None
    options, i, check = {}, 4, False
    while True:
        if i >= total:
            return None
        tag = data[i]
        if tag == 0:
            i += 1
            break
        if i + 2 > total or i + 2 + data[i + 1] > total:
            return None
        value = data[i + 2:i + 2 + data[i + 1]]
        options.setdefault(tag, value)
        if tag == 12 and value == b"\x00\x01":
            check = True
        i += 2 + data[i + 1]
    end = total
    if check:
        if sum(data) & 0xFF:
            return None
        end -= 1
    return data[0] >> 6, data[1], options, data[i:end]


def items(pairs):
    return b"".join(bytes([k, len(v)]) + v for k, v in pairs)


def udp_target(address):
    """(host, port) of a "HOST:PORT" text."""
    host, port = address.rsplit(":", 1)
    return host, int(port)


def udp_sockets(loggers, awake):
    """A UDP socket for each logger (by serial) on a free loopback port; a receive waits awake
    seconds at the most."""
    sockets = {}
    for lg in loggers:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", 0))
        s.settimeout(awake)
        sockets[lg.serial] = s
    return sockets


def contact(s, target, lg, first, window):
    """Sends the first packet and answers the requests with lg.handle until it closes the
    contact ("set close": True) or the receiver goes silent or window seconds pass (False)."""
    s.sendto(first, target)
    deadline = time.monotonic() + window
    while time.monotonic() < deadline:
        try:
            data, _ = s.recvfrom(2048)
        except socket.timeout:
            return False
        request = parse_packet(data)
        if request is None:
            out("rx %d bad-packet" % lg.serial)
            continue
        answers, closed = lg.handle(request)
        for a in answers:
            s.sendto(a, target)
        if closed:
            return True
    return False


class Logger:
    def __init__(self, serial, pages, interval, name, address, t0):
        self.serial = serial
        self.session = struct.pack(">I", 0x5A000000 + serial)
        self.registers = [0] * 46
        self.memory = bytearray(PAGES * PAGE)
        self.interval = interval
        self.name = name
        self.wake_value = 0
        self.module_open = False
        r = self.registers
        r[0] = 0x0001  # temperature and humidity
        r[3], r[4] = 215, 480
        r[9] = interval
        r[15] = 0
        self.set_address(address)
        self.memory[PAGE:PAGE + 32] = name.encode()[:31].ljust(32, b"\x00")
        # Measurement pages from page 4 on, 30 pairs each, the last one half full.
        minute = (t0 - EPOCH) // 60
        last_minute = minute
        page = 4
        for p in range(pages):
            count = 30 if p < pages - 1 else 15
            base = bytearray(PAGE)
            base[0] = 0x81
            base[1] = interval
            base[2:5] = struct.pack("<I", minute)[:3]
            base[5] = count
            for k in range(count):
                struct.pack_into("<hH", base, 8 + 4 * k, 150 + p * 10 + k, 400 + k)
            base[6:8] = struct.pack("<H", sum(b for i, b in enumerate(base[:8 + 4 * count])
                                              if i not in (6, 7)) & 0xFFFF)
            self.memory[page * PAGE:(page + 1) * PAGE] = base
            last_minute = minute + (count - 1) * interval
            minute += count * interval
            page += 1
        self.pointer = page - 1
        r[18] = self.pointer
        r[19] = 1
        # Two recent pairs: the last sample in memory and one newer.
        newest = last_minute + interval
        r[24] = newest & 0xFFFF
        r[25] = (2 << 8) | ((newest >> 16) & 0xFF)
        r[26], r[27] = 250, 550  # newest first
        r[28], r[29] = 240, 540
        clock = newest * 60 + 30
        r[16], r[17] = clock & 0xFFFF, clock >> 16
        self.recent_times = [EPOCH + newest * 60]

    def door_version(self, closed=False):
        """A temperature logger with a door input as its second channel instead of humidity:
        every sample's second value is the door's state (1 open, every other sample). The
        newest recent pair has the door open 30 s before the logger's clock (closed with
        `closed`); the door alarm is signalled after the door time of 20 s."""
        r = self.registers
        r[0] = 0x8000  # second channel, no humidity
        r[8] |= 1 << 11  # door alarm signalling on
        r[13] = 20  # door time, s
        for n in range(4, PAGES):
            base = self.memory[n * PAGE:(n + 1) * PAGE]
            if not base[0] & 0x80:
                continue
            count = base[5]
            for k in range(count):
                struct.pack_into("<H", base, 8 + 4 * k + 2, k % 2)
            base[6:8] = struct.pack("<H", sum(b for i, b in enumerate(base[:8 + 4 * count])
                                              if i not in (6, 7)) & 0xFFFF)
            self.memory[n * PAGE:(n + 1) * PAGE] = base
        r[27], r[29] = (0 if closed else 1), 0  # the recent pairs' door states, newest first

    def set_address(self, text):
        raw = text.encode()[:31]
        self.memory[64:96] = (bytes([len(raw)]) + raw).ljust(32, b"\x00")

    def report(self):
        payload = bytes([0, 46]) + b"".join(struct.pack("<H", v) for v in self.registers)
        return build_packet(MODE_NOTIFY, 129, [
            (6, self.session),
            (4, items([(5, b"ZT-512"), (8, struct.pack(">H", self.serial)),
                       (16, bytes([1, 2, 3, 0, 0x07, 0xE9, 6, 1])), (20, b"\x00\x02"),
                       (23, self.name.encode()[:31])])),
        ], payload)

    def identity(self):
        return items([(5, b"ZT-512"), (8, struct.pack(">H", self.serial)),
                      (16, bytes([1, 2, 3, 0, 0x07, 0xE9, 6, 1])), (20, b"\x00\x02"),
                      (23, self.name.encode()[:31])])

    def answer(self, request, ptype, payload):
        return build_packet(MODE_ANSWER, ptype, [
            (6, request[2].get(6, b"")), (13, request[2].get(13, b"")), (4, self.identity()),
        ], payload)

    def page_bytes(self, n):
        return bytes(self.memory[n * PAGE:(n + 1) * PAGE])

    def handle(self, request, drop_pages, direct=False):
        """The answers to one request, and whether the contact is closed. On a direct line
        the server has had no report to learn the session from: it adopts the one it is
        answered with."""
        mode, ptype, options, payload = request
        name = TYPE_NAMES.get(ptype, str(ptype))
        if direct:
            self.session = options.get(6, self.session)
        if options.get(6) != self.session:
            out("rx %d %s wrong-session" % (self.serial, name))
            return [], False
        r = self.registers
        if ptype == 129:
            out("rx %d >" % self.serial)
            data = bytes([0, 46]) + b"".join(struct.pack("<H", v) for v in r)
            return [self.answer(request, 129, data)], False
        if ptype == 130:
            value = struct.unpack("<I", payload)[0]
            r[16], r[17] = value & 0xFFFF, value >> 16
            out("rx %d < %d" % (self.serial, value + EPOCH))
            return [self.answer(request, 130, payload)], False
        if ptype == 131:
            out("rx %d ; %d" % (self.serial, payload[0]))
            if payload[0] == 2:
                self.memory[4 * PAGE:] = bytes(len(self.memory) - 4 * PAGE)
            return [self.answer(request, 131, bytes([payload[0], r[1] & 0xFF, 0]))], False
        if ptype == 132:
            out("rx %d 9 %d %d" % (self.serial, payload[0], payload[1]))
            # Mode 2 opens the way to the Wi-Fi module's text commands, mode 1 closes it.
            if payload[0] in (1, 2):
                self.module_open = payload[0] == 2
            answers = [self.answer(request, 132, payload)]
            if payload[0] == 1:
                out("close %d %d" % (self.serial, payload[1]))
                return answers, True
            return answers, False
        if ptype == 133:
            sub = payload[0]
            if sub == 0:
                out("rx %d : config %s" % (self.serial, payload[2:].hex()))
            elif sub == 64:
                text = payload[3:3 + payload[2]].decode(errors="replace")
                out("rx %d : address %s" % (self.serial, text))
                self.set_address(text)
            elif sub == 128:
                self.name = payload[2:].split(b"\x00")[0].decode(errors="replace")
                self.memory[PAGE:PAGE + 32] = self.name.encode()[:31].ljust(32, b"\x00")
                out("rx %d : name %s" % (self.serial, self.name))
            return [self.answer(request, 133, payload)], False
        if ptype == 134:
            self.wake_value = struct.unpack("<H", payload)[0]
            out("rx %d @ %d" % (self.serial, self.wake_value))
            return [self.answer(request, 134, payload)], False
        if ptype == 135:
            n = struct.unpack("<H", payload[:2])[0]
            out("rx %d = %d" % (self.serial, n))
            return [self.answer(request, 135, payload[:2] + self.page_bytes(n))], False
        if ptype == 136:
            out("rx %d ?" % self.serial)
            return [self.answer(request, 136, b"\x01(123) ")], False
        if ptype == 137:
            first, count = struct.unpack("<HH", payload[:4])
            out("rx %d A %d %d" % (self.serial, first, count))
            answers, n = [], first
            for i in range(count):
                last = i == count - 1
                if n not in drop_pages:
                    status = bytes([1, 0]) if last else bytes([2, 1])
                    answers.append(self.answer(request, 137, struct.pack("<H", n) + status +
                                               self.page_bytes(n)))
                n = 4 if n >= PAGES - 1 else n + 1
            return answers, False
        out("rx %d unknown %d" % (self.serial, ptype))
        return [], False


class Logger527(Logger):
    """A ZT527: channel 0 temperature and channel 1 humidity, 73 registers, 256 pages of 256
    bytes (page 0: the relay address at 64, the name at 128; pages 2-255 the ring)."""
    PAGE = 256
    PAGES = 256
    SAMPLES = 60

    def __init__(self, serial, pages, interval, name, address, t0):
        self.serial = serial
        self.session = struct.pack(">I", 0x5B000000 + serial)
        self.registers = [0] * 73
        self.memory = bytearray(self.PAGES * self.PAGE)
        self.interval = interval
        self.name = name
        self.wake_value = 0
        self.module_open = False
        r = self.registers
        r[3] = 0x0031                  # kinds: channel 0 temperature, channel 1 humidity
        r[38] = 0x0300                 # both enabled
        r[7], r[8] = 215, 480          # current values
        r[19] = interval | (interval << 8)
        self.set_address(address)
        self.memory[128:160] = name.encode()[:31].ljust(32, b"\x00")
        minute = (t0 - EPOCH) // 60
        last_minute = minute
        page = 2
        for p in range(pages):
            count = self.SAMPLES if p < pages - 1 else self.SAMPLES // 2
            base = bytearray(self.PAGE)
            base[0] = 0x83  # channels 0 and 1, a used page
            base[1] = interval
            base[2:5] = struct.pack("<I", minute)[:3]
            base[5] = count
            for k in range(count):
                struct.pack_into("<hh", base, 8 + 4 * k, 150 + p * 10 + k % 50, 400 + k)
            base[6:8] = struct.pack("<H", sum(b for i, b in enumerate(base[:8 + 4 * count])
                                              if i not in (6, 7)) & 0xFFFF)
            self.memory[page * self.PAGE:(page + 1) * self.PAGE] = base
            last_minute = minute + (count - 1) * interval
            minute += count * interval
            page += 1
        r[41] = page - 1
        r[42] = 1
        newest = last_minute + interval
        r[47] = newest & 0xFFFF
        r[48] = (2 << 8) | ((newest >> 16) & 0xFF)
        r[49], r[50] = 250, 550   # newest sample: channel 0, channel 1
        r[51], r[52] = 240, 540
        clock = newest * 60 + 30
        r[39], r[40] = clock & 0xFFFF, clock >> 16

    def door_version(self):
        """A temperature logger with a door input as its second channel instead of humidity:
        every sample's second value is the door's state (1 open, every other sample)."""
        r = self.registers
        r[0] = 0x8000  # second channel, no humidity
        for n in range(4, PAGES):
            base = self.memory[n * PAGE:(n + 1) * PAGE]
            if not base[0] & 0x80:
                continue
            count = base[5]
            for k in range(count):
                struct.pack_into("<H", base, 8 + 4 * k + 2, k % 2)
            base[6:8] = struct.pack("<H", sum(b for i, b in enumerate(base[:8 + 4 * count])
                                              if i not in (6, 7)) & 0xFFFF)
            self.memory[n * PAGE:(n + 1) * PAGE] = base
        r[27], r[29] = 1, 0  # the recent pairs' door states, newest first

    def set_address(self, text):
        raw = text.encode()[:31]
        self.memory[64:96] = (bytes([len(raw)]) + raw).ljust(32, b"\x00")

    def identity(self):
        return items([(5, b"ZT-527"), (8, struct.pack(">H", self.serial)),
                      (16, bytes([1, 0, 4, 0, 0x07, 0xE9, 6, 1])), (20, b"\x00\x01"),
                      (23, self.name.encode()[:31])])

    def report(self):
        payload = bytes([0, 73]) + b"".join(struct.pack("<H", v) for v in self.registers)
        return build_packet(MODE_NOTIFY, 129, [(6, self.session), (4, self.identity())], payload)

    def page_bytes(self, n):
        return bytes(self.memory[n * self.PAGE:(n + 1) * self.PAGE])

    def handle(self, request, drop_pages, direct=False):
        mode, ptype, options, payload = request
        if direct:
            self.session = options.get(6, self.session)
        if options.get(6) != self.session:
            out("rx %d %s wrong-session" % (self.serial, TYPE_NAMES.get(ptype, ptype)))
            return [], False
        r = self.registers
        if ptype == 129:
            first, count = payload[0], payload[1]
            out("rx %d >" % self.serial)
            data = bytes([first, count]) + b"".join(
                struct.pack("<H", v) for v in r[first:first + count])
            return [self.answer(request, 129, data)], False
        if ptype == 131:
            out("rx %d ; %d" % (self.serial, payload[0]))
            if payload[0] == 2:
                self.memory[2 * self.PAGE:] = bytes(len(self.memory) - 2 * self.PAGE)
            return [self.answer(request, 131, bytes([payload[0]]) +
                                struct.pack("<H", r[1]))], False
        if ptype == 133 and payload[0] == 0:
            out("rx %d : config %s" % (self.serial, payload[2:].hex()))
            for i in range(23):
                r[16 + i] = payload[2 + 2 * i] | (payload[3 + 2 * i] << 8)
            return [self.answer(request, 133, payload)], False
        if ptype == 133 and payload[0] == 128:
            self.name = payload[2:].split(b"\x00")[0].decode(errors="replace")
            self.memory[128:160] = self.name.encode()[:31].ljust(32, b"\x00")
            out("rx %d : name %s" % (self.serial, self.name))
            return [self.answer(request, 133, payload)], False
        if ptype == 137:
            first, count = struct.unpack("<HH", payload[:4])
            out("rx %d A %d %d" % (self.serial, first, count))
            answers, n = [], first
            for i in range(count):
                last = i == count - 1
                if n not in drop_pages:
                    status = bytes([1, 0]) if last else bytes([2, 1])
                    answers.append(self.answer(request, 137, struct.pack("<H", n) + status +
                                               self.page_bytes(n)))
                n = 2 if n >= self.PAGES - 1 else n + 1
            return answers, False
        return Logger.handle(self, request, drop_pages, direct)


MODULE_PROMPT = "<4.81> "
# The Wi-Fi module's answers to its text commands (firmware 4.81), as the module sends them.
MODULE_ANSWERS = {
    "ver": MODULE_PROMPT,
    "get everything": "wifly Ver\r\nBeacon=100\r\nReboot=0\r\nIF=UP\r\nDHCP=CACHE\r\n"
                      "IP=127.0.0.1:2000\r\nNM=255.255.255.0\r\nGW=192.168.1.1\r\n"
                      "HOST=10.0.0.5:19522\r\nDNS=192.168.1.1\r\nName=\r\nSSID=Store\r\n"
                      "Chan=6\r\nExtAnt=0\r\nMask=0x1fff\r\nRate=12, 24\r\n"
                      "Passphrase=phrase one\r\n" + MODULE_PROMPT,
    "get mac": "Mac Addr=00:06:66:00:00:01\r\n" + MODULE_PROMPT,
    "join": "join\r\nAssociated!\r\n",
    "get ip": "IF=UP\r\nDHCP=ON\r\nIP=127.0.0.1:2000\r\n" + MODULE_PROMPT,
    "get wlan": "SSID=Store\r\nChan=6\r\n" + MODULE_PROMPT,
    "scan": "SCAN:Found 1\r\n01,06,-45,Store\r\n",
    "show net": "Assoc=OK\r\nAuth=OK\r\n" + MODULE_PROMPT,
    "exit": "EXIT",
}


class Module:
    """The logger's Wi-Fi module in its text mode: its firmware version (the prompt shows it),
    the answers to the commands of its configuration, and the firmware an FTP update brings.
    "ftp update" loads an image that the next reboot starts; "ftp cupdate" loads and reboots."""

    IMAGES = {"wifly3-400.img": 400, "wifly3-475-r1955i.img": 475}

    def __init__(self, version):
        self.version = version
        self.loaded = None

    def prompt(self):
        return "<%d.%02d> " % (self.version // 100, self.version % 100)

    def answer(self, command):
        p = self.prompt()
        if command in MODULE_ANSWERS:
            return MODULE_ANSWERS[command].replace(MODULE_PROMPT, p)
        if command.startswith("set "):
            return "AOK\r\n" + p
        if command == "save":
            return "Storing in config\r\n" + p
        if command == "reboot":
            if self.loaded:
                self.version, self.loaded = self.loaded, None
            return "*Reboot*"
        if command.startswith("factory RESET"):
            return "Set Factory Defaults"
        if command.startswith("lookup "):
            return "%s=127.0.0.1\r\n%s" % (command[len("lookup "):], p)
        if command.startswith("ftp update "):
            image = self.IMAGES.get(command[len("ftp update "):])
            if image is None:
                return "FTP failed\r\n" + p
            self.loaded = image
            return "downloading...\r\nFTP OK"
        if command.startswith("ftp cupdate "):
            self.version = 481
            return "UPDATE OK\r\n*Reboot*"
        return "ERR: ?\r\n" + p


def serve_udp(args, loggers):
    target = udp_target(args.udp)
    sockets = udp_sockets(loggers, args.awake)
    for _ in range(args.wakes):
        for lg in loggers:
            s = sockets[lg.serial]
            s.sendto(lg.report(), target)
            out("report %d" % lg.serial)
            closed = False
            deadline = time.monotonic() + args.window
            while not closed and time.monotonic() < deadline:
                try:
                    data, _ = s.recvfrom(2048)
                except socket.timeout:
                    break
                request = parse_packet(data)
                if request is None or request[0] != MODE_REQUEST:
                    out("rx %d bad-packet" % lg.serial)
                    continue
                answers, closed = lg.handle(request, args.drop_pages)
                for a in answers:
                    s.sendto(a, target)
                    if len(answers) > 1:
                        # A logger sends the pages of a multi-page answer one radio frame
                        # after another, not in one burst.
                        time.sleep(0.01)
            if not closed:
                out("timeout %d" % lg.serial)
    out("done")


def read_stream_packet(conn):
    """One packet from a byte stream (header first, then the length it gives), or None."""
    def take(n):
        data = b""
        while len(data) < n:
            chunk = conn.recv(n - len(data))
            if not chunk:
                return None
            data += chunk
        return data
    head = take(4)
    if head is None:
        return None
    total = struct.unpack(">H", head[2:4])[0]
    if total < 5:
        return None
    rest = take(total - 4)
    return None if rest is None else head + rest


def serve_tcp(args, loggers):
    host, port = args.tcp.rsplit(":", 1)
    for _ in range(args.wakes):
        for lg in loggers:
            conn = socket.create_connection((host, int(port)), timeout=args.awake)
            # The greeting and the report in one write: the server must tell them apart.
            greeting = getattr(lg, "greeting", "ZT512#")
            conn.sendall(("%s%d" % (greeting, lg.serial)).encode() + lg.report())
            out("report %d" % lg.serial)
            closed = False
            deadline = time.monotonic() + args.window
            while not closed and time.monotonic() < deadline:
                try:
                    data = read_stream_packet(conn)
                except socket.timeout:
                    break
                if data is None:
                    break
                request = parse_packet(data)
                if request is None or request[0] != MODE_REQUEST:
                    out("rx %d bad-packet" % lg.serial)
                    continue
                answers, closed = lg.handle(request, args.drop_pages)
                for a in answers:
                    conn.sendall(a)
            if not closed:
                out("timeout %d" % lg.serial)
            conn.close()
    out("done")


def serve_serial(args, loggers):
    """One logger on a serial line (a pty at 115200 8N1): it answers until it is stopped."""
    import os
    import termios
    import tty
    fd = os.open(args.serial, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[4] = attrs[5] = termios.B115200
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    lg = loggers[0]
    module = Module(args.module_version)

    class Line:
        def recv(self, n):
            return os.read(fd, n)

    line = Line()
    out("ready %d" % lg.serial)
    # The line carries the logger's packets and, once '9' mode 2 opened the way to the Wi-Fi
    # module, the module's text commands ("$$$" enters its command mode, the others end with
    # CR). A request packet starts with its mode and version byte 1, a text with a printable
    # character; text nobody listens to is dropped, as the logger drops it.
    text = b""
    while True:
        first = os.read(fd, 1)
        if not first:
            break
        if not text and first[0] == MODE_REQUEST * 64 + 1:
            rest = read_stream_packet(PrefixedLine(first, line))
            if rest is None:
                break
            request = parse_packet(rest)
            if request is None or request[0] != MODE_REQUEST:
                out("rx %d bad-packet" % lg.serial)
                continue
            answers, _ = lg.handle(request, args.drop_pages, direct=True)
            for a in answers:
                os.write(fd, a)
            continue
        text += first
        if text == b"$$$":
            text = b""
            if lg.module_open:
                out("rx %d module $$$" % lg.serial)
                os.write(fd, b"CMD\r\n")
            continue
        if not text.endswith(b"\r"):
            continue
        command, text = text[:-1].decode(errors="replace"), b""
        if not lg.module_open:
            out("rx %d text-dropped" % lg.serial)
            continue
        out("rx %d module %s" % (lg.serial, command))
        os.write(fd, module.answer(command).encode())


class PrefixedLine:
    """A line whose first byte was already read."""

    def __init__(self, first, line):
        self.first, self.line = first, line

    def recv(self, n):
        if self.first:
            data, self.first = self.first[:n], self.first[n:]
            return data
        return self.line.recv(n)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--udp", help="server HOST:PORT to report to over UDP")
    p.add_argument("--tcp", help="server HOST:PORT to connect to, greet and report")
    p.add_argument("--serial", help="serial line (pty) of one logger in direct mode")
    p.add_argument("--logger", type=int, action="append", required=True, help="serial number")
    p.add_argument("--model", choices=["512", "527", "514"], default="512", help="logger model")
    p.add_argument("--sms", action="append", default=[],
                   help="ZT514: a message in the modem, SENDER:TEXT (repeatable)")
    p.add_argument("--pages", type=int, default=3, help="measurement pages in memory")
    p.add_argument("--interval", type=int, default=10, help="logging interval, minutes")
    p.add_argument("--wakes", type=int, default=1, help="wake-ups of each logger")
    p.add_argument("--awake", type=float, default=3.0, help="wait for the next command, s")
    p.add_argument("--window", type=float, default=20.0, help="longest contact, s")
    p.add_argument("--drop-pages", default="", help="pages left out of multi-page answers")
    p.add_argument("--address", default="7:secret", help="relay address of page 0")
    p.add_argument("--start", type=int, default=0,
                   help="Unix time of the first sample (0: from now), for the same memory twice")
    p.add_argument("--t-limits", default="",
                   help="LOW,HIGH temperature alarm limits (0.1 degC) with the alarm switched on")
    p.add_argument("--report-every", type=int, default=0,
                   help="server contact interval, s (register 6 of a ZT512)")
    p.add_argument("--contact-interval", type=int, default=0,
                   help="ZT527: server contact interval, s (register 16; 0 leaves none)")
    p.add_argument("--module-version", type=int, default=481,
                   help="Wi-Fi module firmware on a serial line: 232, 400, 441, 475, 481 or 482")
    p.add_argument("--door", action="store_true",
                   help="ZT512 loggers with a door input instead of humidity")
    p.add_argument("--door-closed", action="store_true",
                   help="with --door: the door closed in the newest recent pair")
    args = p.parse_args()
    args.drop_pages = {int(x) for x in args.drop_pages.split(",") if x}
    t0 = args.start or int(time.time()) - args.pages * 30 * args.interval * 60 - 3600
    kind = Logger527 if args.model == "527" else Logger
    if args.model == "527" and not args.start:
        t0 = int(time.time()) - args.pages * Logger527.SAMPLES * args.interval * 60 - 3600
    loggers = [kind(s, args.pages, args.interval, "Logger %d" % s, args.address, t0)
               for s in args.logger]
    if args.model == "514":  # the GSM logger: its own module beside this file
        import zt514_logger
        loggers = zt514_logger.make(args, out, build_packet, items)
    if args.report_every and args.model == "512":
        for logger in loggers:
            logger.registers[6] = args.report_every & 0xFFFF
    if args.contact_interval and args.model == "527":
        for logger in loggers:
            logger.registers[16] = args.contact_interval & 0xFFFF
    if args.door and args.model == "512":
        for logger in loggers:
            logger.door_version(args.door_closed)
    if args.t_limits and args.model == "512":
        low, high = (int(x) for x in args.t_limits.split(","))
        for logger in loggers:
            logger.registers[10], logger.registers[11] = low & 0xFFFF, high & 0xFFFF
            logger.registers[8] |= 1 << 10  # temperature alarm on
    if args.serial:
        serve_serial(args, loggers)
    elif args.tcp:
        serve_tcp(args, loggers)
    elif args.udp:
        serve_udp(args, loggers)
    else:
        p.error("--udp or --tcp is needed")


if __name__ == "__main__":
    main()
