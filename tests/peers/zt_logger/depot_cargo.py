#!/usr/bin/python3
"""Storage and shipment logger emulator: DEPOT-LOGGER and CARGO-LOGGER terminals that wake up,
report to a server over UDP and answer the server's requests until it closes the contact; a
CARGO-LOGGER also asks the server for its shipment's comments and settings.

Written from the loggers' protocol alone, with the standard library only; the packet helpers
and contact helpers are those of the Wi-Fi logger emulator beside this file (zt_logger).

A DEPOT-LOGGER (--model depot) has one sensor of two inputs (kinds 1 and 2), a configuration of
493 bytes, a logger text and 15 sensor names, and logs of input 0 given by --logs "ID:COUNT,..."
(records a minute apart); its report carries the newest of them as input 0's current value and
the newest --samples records of input 0 as recent samples. A CARGO-LOGGER (--model cargo) has one running shipment log with --reports records per
input, GPS fixes and comments.

Output, one line each, flushed: "report <serial>", "rx <serial> <type> <first payload number>",
"answer <serial> <type> <payload hex>" (the server's answers to the logger's own requests),
"close <serial>", "timeout <serial>", "done" when every wake-up is over.
"""
import argparse
import importlib.machinery
import importlib.util
import os
import socket
import struct
import time


def _load_helpers():
    here = os.path.dirname(os.path.abspath(__file__))
    for name in ("zt_logger", "zt_logger.py"):
        path = os.path.join(here, name)
        if os.path.exists(path):
            loader = importlib.machinery.SourceFileLoader("zt_logger_helpers", path)
            plan = importlib.util.spec_from_loader(loader.name, loader)
            module = importlib.util.module_from_spec(plan)
            loader.exec_module(module)
            return module
    raise SystemExit("zt_logger not found beside " + here)


zt = _load_helpers()
out, build_packet, parse_packet, items = zt.out, zt.build_packet, zt.parse_packet, zt.items

DEPOT_EPOCH = 1420070400  # 2015-01-01 00:00:00 UTC
CARGO_EPOCH = 1514764800  # 2018-01-01 00:00:00 UTC
MODE_REQUEST, MODE_ANSWER, MODE_NOTIFY = 0, 1, 2


class Depot:
    def __init__(self, serial, logs, samples, config_version, start=0, alarms=0):
        self.serial = serial
        self.session = struct.pack(">I", 0xD0000000 | serial)
        self.config_version = config_version
        self.alarms = alarms
        now = (start or int(time.time())) - DEPOT_EPOCH
        self.clock = now
        self.samples = samples
        # log id -> (version, [(logger time, value)]); the newest record a minute ago
        self.logs = {}
        for log_id, count in logs:
            first = now - 60 * count
            self.logs[log_id] = (1, [(first + 60 * i, 200 + i) for i in range(count)])

    def identity(self):
        return items([(5, b"DL"), (8, struct.pack(">I", self.serial)),
                      (16, bytes([1, 0, 0, 0, 0x07, 0xE9, 1, 1])), (20, b"\x00\x03")])

    def report(self):
        words = [0] * 115
        words[0] = self.alarms  # inputs 0-7: bit 2k below, bit 2k+1 above the thresholds
        newest = max((r for _, rs in self.logs.values() for r in rs), default=None)
        if newest is not None:
            words[18] = newest[1] & 0xFFFF  # input 0's current value: its newest record
        words[109], words[110] = self.clock & 0xFFFF, self.clock >> 16
        words[111], words[112], words[113] = self.config_version, 1, 1
        recent = []
        if self.logs and self.samples:
            recent = sorted(r for _, rs in self.logs.values() for r in rs)[-self.samples:]
        words[114] = len(recent)
        for t, v in recent:
            words += [self.clock - t, 0, v & 0xFFFF]
        payload = struct.pack("<%dH" % len(words), *words)
        return build_packet(MODE_NOTIFY, 128, [(6, self.session), (4, self.identity())], payload)

    def config(self):
        c = bytearray(493)
        c[0] = 3
        c[15:19] = struct.pack(">I", 0x01020304)
        c[75:77] = struct.pack(">H", 0x0021)  # input 0 kind 1, input 1 kind 2
        c[121:125] = struct.pack(">hh", -200, 500)
        c[481] = 0x03
        return bytes(c)

    def answer(self, ptype, payload):
        if ptype == 133:
            return self.config()
        if ptype == 134:
            return b"Depot %d\0" % self.serial
        if ptype == 131:
            return b"Sensor %d  \0" % payload[0]
        if ptype == 129:
            asked = struct.unpack(">I", payload[:4])[0]
            for log_id in sorted(self.logs):
                if log_id >= asked:
                    version, records = self.logs[log_id]
                    return (struct.pack(">I", log_id) + b"Log %d\0" % log_id +
                            bytes([0, 3]) + struct.pack(">I", 0x01020304) + bytes([1]) +
                            struct.pack(">HII", version, records[0][0], records[-1][0]))
            return b"\0"
        if ptype == 130:
            log_id, first, last = struct.unpack(">III", payload[:12])
            window = [r for r in self.logs.get(log_id, (0, []))[1] if first <= r[0] <= last]
            body = b"".join(struct.pack(">Ih", t, v) for t, v in window[:150])
            return bytes([min(len(window), 255)]) + body
        return None

    def handle(self, request):
        mode, ptype, options, payload = request
        first = struct.unpack(">I", payload[:4])[0] if len(payload) >= 4 else (
            payload[0] if payload else 0)
        out("rx %d %d %d" % (self.serial, ptype, first))
        if ptype == 132:
            out("close %d" % self.serial)
            return [], True
        body = self.answer(ptype, payload)
        if body is None:
            return [], False
        # Every datagram names its logger: the server sorts them by these items.
        return [build_packet(MODE_ANSWER, ptype, [(6, self.session), (13, options.get(13, b"")),
                                                  (4, self.identity())], body)], False


class Cargo:
    def __init__(self, serial, reports, ask, ask_serial, start=0):
        self.serial = serial
        self.session = struct.pack(">I", 0xC0000000 | serial)
        now = (start or int(time.time())) - CARGO_EPOCH
        self.clock = now
        # A terminal on a chosen clock has changed its logs since any earlier clock.
        self.changes = 1 + now // 60 if start else 1
        self.start = now - 3600
        self.last_change = now - 60
        self.reports = [[(self.start + 60 * (i + 1), 50 * k + i) for i in range(reports)]
                        for k in range(2)]
        self.fixes = [(self.start + 100, 52.25, 21.0), (self.start + 105, 52.26, 21.01),
                      (self.start + 700, 52.5, 21.5)]
        self.comments = [(self.start + 200, b"Loaded")]
        self.ask = ask
        self.ask_serial = ask_serial or serial
        self.sequence = 0x100

    def identity(self):
        return items([(5, b"CL"), (8, struct.pack(">I", self.serial)),
                      (16, bytes([1, 0, 0, 0, 0x07, 0xEA, 1, 1])), (20, b"\x00\x01")])

    def packet(self, mode, ptype, payload, sequence=None):
        if sequence is None:
            self.sequence += 1
            sequence = struct.pack(">H", self.sequence)
        return build_packet(mode, ptype, [(6, self.session), (13, sequence),
                                          (4, self.identity())], payload)

    def report(self):
        w = [0] * 44
        w[0], w[1] = self.clock & 0xFFFF, self.clock >> 16
        w[2], w[3] = self.changes & 0xFFFF, self.changes >> 16  # log change counter
        w[4] = 1  # newest log id
        lat = struct.unpack("<I", struct.pack("<f", 52.25))[0]
        lon = struct.unpack("<I", struct.pack("<f", 21.0))[0]
        w[6], w[7], w[8], w[9] = lat & 0xFFFF, lat >> 16, lon & 0xFFFF, lon >> 16
        return self.packet(MODE_NOTIFY, 0x80, struct.pack("<44H", *w))

    def requests(self):
        if not self.ask:
            return []
        return [self.packet(MODE_REQUEST, 0x86,
                            struct.pack(">III", self.ask_serial, 0, self.clock + 60)),
                self.packet(MODE_REQUEST, 0x87, struct.pack(">II", self.ask_serial, self.clock))]

    def answer(self, ptype, payload):
        if ptype == 0x81:
            first = struct.unpack(">I", payload[:4])[0]
            if self.last_change < first:
                return b"\0"
            return (struct.pack(">I", 1) + b"Fish\0" + bytes([1]) +
                    struct.pack(">I", self.serial) + bytes([1, 2]) +
                    struct.pack(">HhhhhH", 60, -50, 300, 100, 900, 1) +
                    struct.pack(">III", self.last_change, self.start, 0))
        if ptype == 0x82:
            _, slot, first, last = struct.unpack(">IBII", payload[:13])
            window = [r for r in self.reports[slot % 2] if first <= r[0] <= last]
            return bytes([len(window)]) + b"".join(struct.pack(">Ih", t, v) for t, v in window)
        if ptype == 0x84:
            _, first, last = struct.unpack(">III", payload[:12])
            window = [f for f in self.fixes if first <= f[0] <= last]
            return bytes([len(window), 0]) + b"".join(struct.pack(">Iff", *f) for f in window)
        if ptype == 0x83:
            _, first, last = struct.unpack(">III", payload[:12])
            window = [c for c in self.comments if first <= c[0] <= last]
            return bytes([len(window)]) + b"".join(struct.pack(">I", t) + x + b"\0"
                                                   for t, x in window)
        return None

    def handle(self, request):
        mode, ptype, options, payload = request
        if mode == MODE_ANSWER and ptype in (0x86, 0x87):
            out("answer %d %d %s" % (self.serial, ptype, payload.hex()))
            return [], False
        first = struct.unpack(">I", payload[:4])[0] if len(payload) >= 4 else 0
        out("rx %d %d %d" % (self.serial, ptype, first))
        if ptype == 0x85:
            out("close %d" % self.serial)
            return [], True
        body = self.answer(ptype, payload)
        if body is None:
            return [], False
        # Every datagram names its logger: the server sorts them by these items.
        return [build_packet(MODE_ANSWER, ptype, [(6, self.session), (13, options.get(13, b"")),
                                                  (4, self.identity())], body)], False


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--udp", required=True, help="server HOST:PORT to report to")
    p.add_argument("--model", choices=["depot", "cargo"], required=True)
    p.add_argument("--logger", type=int, action="append", required=True, help="serial number")
    p.add_argument("--wakes", type=int, default=1, help="wake-ups of each logger")
    p.add_argument("--awake", type=float, default=3.0, help="wait for the next request, s")
    p.add_argument("--window", type=float, default=30.0, help="longest contact, s")
    p.add_argument("--logs", default="0:3,5:2", help="DEPOT logs of input 0: ID:COUNT,...")
    p.add_argument("--samples", type=int, default=0, help="DEPOT recent samples in the report")
    p.add_argument("--config-version", type=int, default=7, help="DEPOT configuration version")
    p.add_argument("--start", type=int, default=0, help="clock, Unix seconds (0: now)")
    p.add_argument("--alarms", type=int, default=0, help="DEPOT report word 0 (alarm bits)")
    p.add_argument("--reports", type=int, default=5, help="CARGO records per input")
    p.add_argument("--ask", action="store_true", help="CARGO: ask for comments and settings")
    p.add_argument("--ask-serial", type=int, default=0, help="CARGO: serial named in the asks")
    args = p.parse_args()
    target = zt.udp_target(args.udp)
    if args.model == "depot":
        logs = [tuple(int(x) for x in item.split(":")) for item in args.logs.split(",") if item]
        loggers = [Depot(s, logs, args.samples, args.config_version, args.start, args.alarms)
                   for s in args.logger]
    else:
        loggers = [Cargo(s, args.reports, args.ask, args.ask_serial, args.start)
                   for s in args.logger]
    sockets = zt.udp_sockets(loggers, args.awake)
    for _ in range(args.wakes):
        for lg in loggers:
            s = sockets[lg.serial]
            if args.model == "cargo":
                for request in lg.requests():
                    s.sendto(request, target)
                    try:
                        data, _ = s.recvfrom(2048)
                        answer = parse_packet(data)
                        if answer:
                            lg.handle(answer)
                    except socket.timeout:
                        out("unanswered %d" % lg.serial)
            out("report %d" % lg.serial)
            if not zt.contact(s, target, lg, lg.report(), args.window):
                out("timeout %d" % lg.serial)
    out("done")


if __name__ == "__main__":
    main()
