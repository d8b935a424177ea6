"""The ZT514 GSM logger for the logger emulator (zt_logger.py --model 514).

Written from the logger's protocol alone. A ZT514 has 72 status words (channel 1 temperature,
channel 2 humidity), a memory of 256 pages of 256 bytes (page 1: server text pair, name and user
data; pages 2-255 the recording ring), a partial page in its status, SMS slots read by its modem,
an operator code answered with a "+CUSD:" text and a GSM modem that is switched on by the
GSM-mode command on a direct line.

Output lines, as the other models': "rx <serial> <command> <details>" for every command taken,
"close <serial> <flags>" when the server ends the contact.
"""
import struct

EPOCH = 1325376000
PAGE = 256
PAGES = 256
NAMES = {0x81: "status", 0x82: "clock", 0x83: "clear", 0x84: "gsm", 0x85: "write",
         0x86: "parameter", 0x87: "page", 0x88: "sms", 0x89: "pairs", 0x8A: "operator"}
SAMPLES = 60  # samples of a full page: 2 channels, 4 bytes each


def checksum(page, n, h):
    return sum(b for i, b in enumerate(page[:8 + 2 * n * h]) if i not in (6, 7)) & 0xFFFF


class Logger514:
    """One ZT514. out writes a line; build_packet and items are the emulator's."""
    greeting = "ZT514#"

    def __init__(self, serial, pages, interval, name, address, t0, out, build_packet, items,
                 sms=(), direct=False):
        self.serial = serial
        self.out = out
        self.build_packet = build_packet
        self.items = items
        self.session = struct.pack(">I", 0x5C000000 + serial)
        self.name = name
        self.interval = interval
        self.words = [0] * 72
        self.memory = bytearray(PAGES * PAGE)
        self.sms = list(sms)
        self.modem_ready = not direct
        self.latched = True
        w = self.words
        w[0] = 0x0031               # channel 1 temperature, channel 2 humidity
        w[2] = 0x0002               # channel 1 above its high threshold
        w[3] = 0x0001               # a latched alarm of channel 1
        w[7], w[8] = 215, 480
        w[16] = 600
        w[18] = 0x0301              # channels 1 and 2 logged, dew point published
        w[19] = interval
        w[41] = (1 << 8) | 20       # configuration counter 1, signal -73 dBm
        w[44] = 0x0002              # a failed GSM connection
        self.page1(address, "1234", ["internet", "user", "apnpw", "10.0.0.1", "5000"])
        minute = (t0 - EPOCH) // 60
        page = 2
        last = minute
        for p in range(pages):
            count = SAMPLES if p < pages - 1 else SAMPLES // 2
            b = bytearray(PAGE)
            b[0] = 0x03
            b[1] = interval
            b[2:5] = struct.pack("<I", minute)[:3]
            b[5] = count
            for k in range(count):
                struct.pack_into("<HH", b, 8 + 4 * k, 150 + p * 10 + k % 50, 400 + k)
            b[6:8] = struct.pack("<H", checksum(b, 2, count))
            self.memory[page * PAGE:(page + 1) * PAGE] = b
            last = minute + (count - 1) * interval
            minute += count * interval
            page += 1
        w[39] = max(page - 1, 2)
        # Two samples in the partial page, the newest first: not yet in a memory page.
        newest = last + 2 * interval
        w[46] = newest & 0xFFFF
        w[47] = (2 << 8) | ((newest >> 16) & 0xFF)
        w[48], w[49] = 250, 550
        w[50], w[51] = 240, 540
        self.set_clock(newest * 60 + 30)
        self.flags()

    def page1(self, server, code, texts):
        p = bytearray(PAGE)
        p[0:32] = server.encode()[:31].ljust(32, b"\x00")
        p[32:64] = self.name.encode()[:31].ljust(32, b"\x00")
        user = bytearray(186)
        user[0:6] = code.encode()[:5].ljust(6, b"\x00")
        user[6:56] = '","'.join(texts[:3]).encode()[:49].ljust(50, b"\x00")
        user[56:106] = '","'.join(texts[3:5]).encode()[:49].ljust(50, b"\x00")
        p[64:250] = user
        self.memory[PAGE:2 * PAGE] = p

    def set_clock(self, seconds):
        self.words[37], self.words[38] = seconds & 0xFFFF, seconds >> 16

    def flags(self):
        w = self.words
        w[5] = (w[5] & ~0x3000) | (0x1000 if self.modem_ready else 0) | \
            (0x2000 if self.sms else 0)
        w[3] = 0x0001 if self.latched else 0

    def identity(self):
        return self.items([(5, b"ZT-514"), (8, struct.pack(">H", self.serial)),
                           (16, bytes([1, 1, 0, 0, 0x07, 0xE9, 6, 1])), (20, b"\x00\x01"),
                           (23, self.name.encode()[:31])])

    def status_words(self, first, count):
        self.flags()
        return bytes([first, count]) + b"".join(
            struct.pack("<H", v) for v in self.words[first:first + count])

    def report(self):
        return self.build_packet(2, 0x81, [(6, self.session), (4, self.identity())],
                                 self.status_words(0, 72))

    def answer(self, request, ptype, payload):
        return self.build_packet(1, ptype, [
            (6, request[2].get(6, b"")), (13, request[2].get(13, b"")), (4, self.identity()),
        ], payload)

    def page_bytes(self, n):
        return bytes(self.memory[n * PAGE:(n + 1) * PAGE])

    def handle(self, request, drop_pages, direct=False):
        mode, ptype, options, payload = request
        s = self.serial
        name = NAMES.get(ptype, str(ptype))
        if direct:
            self.session = options.get(6, self.session)
        if options.get(6) != self.session:
            self.out("rx %d %s wrong-session" % (s, name))
            return [], False
        if ptype == 0x81:
            self.out("rx %d status %d" % (s, payload[1]))
            return [self.answer(request, ptype, self.status_words(payload[0], payload[1]))], False
        if ptype == 0x82:
            value = struct.unpack("<I", payload[:4])[0]
            self.set_clock(value)
            self.out("rx %d clock %d" % (s, value + EPOCH))
            return [self.answer(request, ptype, payload[:4] + b"\x00\x00")], False
        if ptype == 0x83:
            self.out("rx %d clear %d" % (s, payload[0]))
            self.memory[2 * PAGE:] = bytes(len(self.memory) - 2 * PAGE)
            self.words[39], self.words[46], self.words[47] = 2, 0, 0
            data = bytes([payload[0]]) + b"".join(struct.pack("<H", self.words[i])
                                                  for i in range(2, 7))
            return [self.answer(request, ptype, data)], False
        if ptype == 0x84:
            gsm, flags = payload[0], payload[1]
            self.out("rx %d gsm %d %d" % (s, gsm, flags))
            if flags & 2:
                self.latched = False
            if flags & 8:
                self.words[44] = self.words[45] = 0
            if gsm == 2:
                self.modem_ready = True
            answers = [self.answer(request, ptype, payload[:2])]
            if gsm == 1 and not direct:
                self.out("close %d %d" % (s, flags))
                return answers, True
            if gsm == 1:
                self.modem_ready = False
            return answers, False
        if ptype == 0x85:
            address, length = struct.unpack("<H", payload[:2])[0], payload[2]
            data = bytes(payload[3:3 + length])
            if address == 256:
                self.out("rx %d write server %s" % (s, data.split(b"\x00")[0].decode()))
                self.memory[PAGE:PAGE + 32] = data[:32].ljust(32, b"\x00")
            elif address == 288:
                self.name = data.split(b"\x00")[0].decode(errors="replace")
                self.out("rx %d write name %s" % (s, self.name))
                self.memory[PAGE + 32:PAGE + 64] = data[:32].ljust(32, b"\x00")
            elif address == 320:
                self.out("rx %d write user %s %s" % (s, data[:6].split(b"\x00")[0].decode(),
                                                    data[6:56].split(b'"')[0].decode()))
                self.memory[PAGE + 64:PAGE + 250] = data[:186]
            else:
                self.out("rx %d write config %s" % (s, data.hex()))
                for i in range(len(data) // 2):
                    self.words[16 + i] = data[2 * i] | (data[2 * i + 1] << 8)
            return [self.answer(request, ptype, payload)], False
        if ptype == 0x86:
            self.out("rx %d parameter %d" % (s, struct.unpack("<H", payload[:2])[0]))
            return [self.answer(request, ptype, payload[:2])], False
        if ptype == 0x87:
            n = struct.unpack("<H", payload[:2])[0]
            self.out("rx %d page %d" % (s, n))
            return [self.answer(request, ptype, payload[:2] + self.page_bytes(n))], False
        if ptype == 0x88:
            sub, arg = payload[0], payload[1]
            self.out("rx %d sms %d %d" % (s, sub, arg))
            head = bytes([sub, arg])
            if sub == 1:
                if not self.modem_ready:
                    text = "MODEM NOT READY"
                elif 1 <= arg <= len(self.sms):
                    sender, body = self.sms[arg - 1]
                    text = ('+CMGR: "REC UNREAD","%s","","26/12/18,10:20:30+04"\r\n%s\r\n'
                            '\r\nOK\r\n' % (sender, body))
                else:
                    text = "NO SMS"
                return [self.answer(request, ptype, head + text.encode())], False
            if sub == 2:
                self.sms = []
                return [self.answer(request, ptype, head)], False
            if sub == 3:
                return [self.answer(request, ptype, head + b"+48600700800")], False
            if sub == 5:
                text = "SMS:1000" if self.modem_ready else "MODEM NOT READY"
                return [self.answer(request, ptype, head + text.encode())], False
            return [self.answer(request, ptype, head)], False
        if ptype == 0x89:
            first, pairs = struct.unpack("<HH", payload[:4])
            self.out("rx %d pairs %d %d" % (s, first, pairs))
            answers, n = [], first
            for i in range(pairs):
                nxt = 2 if n >= PAGES - 1 else n + 1
                if n not in drop_pages:
                    answers.append(self.answer(request, ptype, struct.pack(
                        "<HH", n, pairs - i) + self.page_bytes(n) + self.page_bytes(nxt)))
                n = 2 if nxt >= PAGES - 1 else nxt + 1
            return answers, False
        if ptype == 0x8A:
            code = bytes(payload).split(b"\x00")[0].decode(errors="replace")
            self.out("rx %d operator %s" % (s, code))
            return [self.answer(request, ptype, b'+CUSD: 0,"Saldo 12,50 zl",15')], False
        self.out("rx %d unknown %d" % (s, ptype))
        return [], False


def make(args, out, build_packet, items):
    """The ZT514 loggers of the emulator's arguments (--sms SENDER:TEXT fills the modem)."""
    t0 = args.start or EPOCH + ((int(__import__("time").time()) - EPOCH) // 60) * 60 - \
        args.pages * SAMPLES * args.interval * 60 - 3600
    sms = [tuple(x.split(":", 1)) for x in args.sms]
    return [Logger514(s, args.pages, args.interval, "Logger %d" % s, args.address, t0, out,
                      build_packet, items, sms, direct=bool(args.serial)) for s in args.logger]
