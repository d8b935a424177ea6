#!/usr/bin/python3
"""Mobile-app logger emulator: VQA loggers (type "VQX-ANDROID", 8 inputs and a position) and
VOYAGE-LOGGER-B loggers (type "VGB", 60 wireless inputs and a position) that report to a
receiver over UDP and answer its requests until it sends "set close".

Written from the loggers' protocol alone, with the standard library only; the packet helpers
and contact helpers are those of the Wi-Fi logger emulator beside this file (zt_logger).

Each logger has inputs 1 (kind 1, temperature) and 2 (kind 3, humidity) configured, logs given
by --logs "ID:COUNT,..." (records a minute apart, the last log open and current) with a
position every two minutes, and in its data packet the newest --events records of input 1 and
its newest position as events. With --fresh N the data packet also carries N readings of input
1 taken after the current log's last record (30 s apart) and a position after them, the
logger's clock two minutes past that record: readings the log does not hold yet.

Output, one line each, flushed: "report <serial>", "rx <serial> <type> <first payload number>",
"close <serial>", "timeout <serial>", "done" when every wake-up is over.
"""
import argparse
import importlib.machinery
import importlib.util
import os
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

EPOCH = 1420070400  # 2015-01-01 00:00:00 UTC: the loggers count seconds from it
MODE_ANSWER, MODE_NOTIFY = 1, 2
POSITION = 0xFFFF  # input word of a position event

# What differs between the two models: type item, inputs, data packet words (with the
# optional u32 present), configuration layout, packet types.
MODELS = {
    "vqa": dict(type=b"VQX-ANDROID", inputs=8, level=5, level_extra=5, w_values=2, w_time=11,
                w_log=13, w_records=15, w_config=16, w_reports=17, w_lat=18, w_extra=22,
                w_events=24, cfg_bytes=4, cfg_length=57, kinds_at=20, limits_at=24,
                enabled_at=56, texts=4, enabled=True,
                t=dict(metadata=129, names=None, report=130, sensor=131, close=132,
                       config=138, positions=137, text16=136, texts64=(133, 134, 135))),
    "vgb": dict(type=b"VGB", inputs=60, level=3, level_extra=3, w_values=16, w_time=77,
                w_log=80, w_records=82, w_config=79, w_reports=83, w_lat=84, w_extra=88,
                w_events=90, cfg_bytes=30, cfg_length=420, kinds_at=150, limits_at=180,
                enabled_at=None, texts=0, enabled=False,
                t=dict(metadata=129, names=130, report=131, sensor=132, close=133,
                       config=134, positions=139, text16=135, texts64=(136, 137, 138))),
}


def f32_words(x):
    bits = struct.unpack("<I", struct.pack("<f", x))[0]
    return [bits & 0xFFFF, bits >> 16]


class Voyage:
    def __init__(self, model, serial, logs, events, level, start=0, config_counter=3,
                 report_counter=1, fresh=0, low_alarm=False):
        self.m = MODELS[model]
        self.serial = serial
        self.level = level or self.m["level"]
        self.session = struct.pack(">I", 0x7A000000 | serial)
        self.clock = (start or int(time.time())) - EPOCH
        self.events = events
        self.fresh = fresh
        self.low_alarm = low_alarm
        self.config_counter = config_counter
        self.report_counter = report_counter
        # log id -> {start, end, records: {input: [(time, value)]}, positions: [(t, lat, lon)]}
        self.logs = {}
        ids = sorted(logs)
        for n, (log_id, count) in enumerate(sorted(logs.items())):
            last = self.clock - 60 * 60 * (len(ids) - 1 - n)
            first = last - 60 * (count - 1)
            records = {0: [(first + 60 * i, 200 + i) for i in range(count)],
                       1: [(first + 60 * i, 450 + i) for i in range(count)]}
            positions = [(first + 120 * i, 52.25 + i / 1000, 21.0 + i / 1000)
                         for i in range((count + 1) // 2)]
            self.logs[log_id] = dict(start=first, records=records, positions=positions,
                                     end=0 if n == len(ids) - 1 else last)
        self.current = ids[-1] if ids else 0
        self.last_record = self.clock
        if fresh:
            self.clock += 120

    def identity(self):
        return items([(5, self.m["type"]), (8, struct.pack(">I", self.serial)),
                      (16, bytes([1, 3, 20, 0, 0x07, 0xEA, 1, 1])),
                      (20, struct.pack(">H", self.level))])

    def words(self):
        m = self.m
        w = [0] * m["w_events"]
        if self.low_alarm:
            w[0] = 1  # flag A of input 1: below its lower alarm limit
        log = self.logs.get(self.current)
        if log:
            w[m["w_values"]] = log["records"][0][-1][1]
            w[m["w_values"] + 1] = log["records"][1][-1][1]
        w[m["w_time"]], w[m["w_time"] + 1] = self.clock & 0xFFFF, self.clock >> 16
        w[m["w_log"]], w[m["w_log"] + 1] = self.current & 0xFFFF, self.current >> 16
        w[m["w_records"]] = len(log["records"][0]) if log else 0
        w[m["w_config"]] = self.config_counter
        w[m["w_reports"]] = self.report_counter
        lat, lon = (log["positions"][-1][1:] if log and log["positions"] else (0.0, 0.0))
        w[m["w_lat"]:m["w_lat"] + 4] = f32_words(lat) + f32_words(lon)
        if self.level < m["level_extra"]:
            del w[m["w_extra"]:m["w_extra"] + 2]  # the optional u32 is absent
        events = []  # {age, input, value}, or {age, 0xFFFF, latitude, longitude}
        if log and self.events:
            for t, v in log["records"][0][-self.events:]:
                events.append([self.clock - t, 0, v & 0xFFFF])
            if log["positions"]:
                t, la, lo = log["positions"][-1]
                events.append([self.clock - t, POSITION] + f32_words(la) + f32_words(lo))
        if log and self.fresh:
            for k in range(1, self.fresh + 1):
                events.append([self.clock - (self.last_record + 30 * k), 0, 300 + k])
            t = self.last_record + 30 * self.fresh
            events.append([self.clock - t, POSITION] + f32_words(52.5) + f32_words(21.5))
        return w + [len(events)] + [x for e in events for x in e]

    def report(self):
        w = self.words()
        payload = struct.pack("<%dH" % len(w), *w)
        return build_packet(MODE_NOTIFY, 128, [(6, self.session), (4, self.identity())], payload)

    def config(self):
        m = self.m
        # A VQA logger below level 4 has no enabled byte.
        c = bytearray(m["cfg_length"] - (1 if m["enabled"] and self.level < 4 else 0))
        c[0] = 1
        c[m["kinds_at"] + 1] = 0x31  # input 1 kind 1, input 2 kind 3
        c[m["limits_at"]:m["limits_at"] + 8] = struct.pack(">hhhh", -200, 500, 0, 900)
        if m["enabled_at"] is not None and len(c) > m["enabled_at"]:
            c[m["enabled_at"]] = 0x03
        return bytes(c)

    def metadata(self, asked):
        m = self.m
        for log_id in sorted(self.logs):
            if log_id < asked:
                continue
            log = self.logs[log_id]
            b = struct.pack(">I", log_id) + b"Trip %d\0" % log_id + b"Driver\0"
            b += b"".join(b"t%d\0" % i for i in range(m["texts"]))
            b += bytes(m["cfg_bytes"]) + bytes(4 * m["cfg_bytes"])
            kinds = bytearray(m["inputs"] // 2)
            kinds[1] = 0x31
            b += bytes(kinds) + struct.pack(">hhhh", -200, 500, 0, 900) + bytes(4 * m["inputs"] - 8)
            if m["enabled"] and self.level >= 4:
                b += b"\x03"
            count = len(log["records"][0])
            b += struct.pack(">HII", count if log["end"] else 0, log["start"], log["end"])
            if self.level >= m["level_extra"]:
                b += struct.pack(">I", 0)
            return b
        return b"\0"

    def window(self, entries, first, last, size):
        inside = [e for e in entries if first <= e[0] <= last]
        taken = inside[:1000 // size]
        return bytes([min(len(inside), 255)]), taken

    def answer(self, ptype, payload):
        t = self.m["t"]
        if ptype == t["config"]:
            return self.config()
        if ptype == t["text16"]:
            return b"VQ %d\0" % self.serial
        if ptype in t["texts64"]:
            return b"Text %d\0" % ptype
        if ptype == t["sensor"]:
            return b"Sensor %d\0" % payload[0]
        if ptype == t["metadata"]:
            return self.metadata(struct.unpack(">I", payload[:4])[0])
        if ptype == t["names"]:
            return b"".join(b"name %d\0" % i for i in range(30))
        if ptype == t["report"]:
            log_id, inp, first, last = struct.unpack(">IBII", payload[:13])
            log = self.logs.get(log_id)
            head, taken = self.window(log["records"].get(inp, []) if log else [], first, last, 6)
            return head + b"".join(struct.pack(">Ih", tm, v) for tm, v in taken)
        if ptype == t["positions"]:
            log_id, first, last = struct.unpack(">III", payload[:12])
            log = self.logs.get(log_id)
            head, taken = self.window(log["positions"] if log else [], first, last, 12)
            return head + b"".join(struct.pack(">Iff", *e) for e in taken)
        return None

    def handle(self, request):
        mode, ptype, options, payload = request
        first = struct.unpack(">I", payload[:4])[0] if len(payload) >= 4 else (
            payload[0] if payload else 0)
        out("rx %d %d %d" % (self.serial, ptype, first))
        if ptype == self.m["t"]["close"]:
            out("close %d" % self.serial)
            return [], True
        body = self.answer(ptype, payload)
        if body is None:
            return [], False
        return [build_packet(MODE_ANSWER, ptype, [(6, self.session), (13, options.get(13, b"")),
                                                  (4, self.identity())], body)], False


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--udp", required=True, help="receiver HOST:PORT to report to")
    p.add_argument("--model", choices=sorted(MODELS), required=True)
    p.add_argument("--logger", type=int, action="append", required=True, help="serial number")
    p.add_argument("--level", type=int, default=0, help="feature level (0: the newest)")
    p.add_argument("--logs", default="1:5,2:3", help="logs: ID:COUNT,... (the last is open)")
    p.add_argument("--events", type=int, default=2, help="records of input 1 as events")
    p.add_argument("--wakes", type=int, default=1, help="wake-ups of each logger")
    p.add_argument("--awake", type=float, default=3.0, help="wait for the next request, s")
    p.add_argument("--window", type=float, default=30.0, help="longest contact, s")
    p.add_argument("--start", type=int, default=0, help="clock, Unix seconds (0: now)")
    p.add_argument("--config-counter", type=int, default=3, help="configuration counter")
    p.add_argument("--report-counter", type=int, default=1, help="report counter")
    p.add_argument("--low-alarm", action="store_true", help="input 1 below its lower limit")
    p.add_argument("--fresh", type=int, default=0,
                   help="readings of input 1 after the log's last record, as events")
    args = p.parse_args()
    target = zt.udp_target(args.udp)
    logs = dict(tuple(int(x) for x in item.split(":")) for item in args.logs.split(",") if item)
    loggers = [Voyage(args.model, s, logs, args.events, args.level, args.start,
                      args.config_counter, args.report_counter, args.fresh, args.low_alarm)
               for s in args.logger]
    sockets = zt.udp_sockets(loggers, args.awake)
    for _ in range(args.wakes):
        for lg in loggers:
            out("report %d" % lg.serial)
            if not zt.contact(sockets[lg.serial], target, lg, lg.report(), args.window):
                out("timeout %d" % lg.serial)
    out("done")


if __name__ == "__main__":
    main()
