#!/usr/bin/python3
"""Follows README.md as a new user would, in a scratch folder, and fails when a command fails or
prints something other than what the README says it prints.

The README's code blocks that the walk runs are marked by a line "<!-- readme-walk: NAME -->"
just above them; the walk takes the commands from there, so that it follows the README when
the README changes. What the README says a command prints is written here once, and each such
text must still be in the README word for word (a changed README then fails here, not silently).

The only differences from what a user types:
  - "./build-run/" (the run command's build) is the build folder given with --build (the test
    command's build-test/, which has the same layout), README_BUILD below;
  - the port 9060 of the examples is the port the run command's preparation chose, and the
    Modbus paragraphs' 1502 the slave port the preparation chose;
  - the run command itself is "scripts/run --prepare-only run" plus copying the two programs
    it copies (it would otherwise build again), and the server starts as it starts it;
  - vqxtc waits up to VQXTC_WAIT_MS for each answer ("-t") instead of its 5 s: a login hashes
    the password, which takes seconds for a server under the sanitizers on a loaded machine;
  - a wrong password is tried with the login block's first command;
  - the web server's port 8080 of the examples is the port the preparation chose;
  - the ZT620 bus emulator, which a user starts in a second terminal, runs in the background,
    and the alarm lines the README has the user type into it are written to its input.
Everything lives in the scratch folder: the server's folder run/, its runtime folder
(XDG_RUNTIME_DIR), the embedded database engine's lock files, and HOME.

Usage: walk.py --source CHECKOUT --build BUILD_DIR
"""

import argparse
import ctypes
import os
import re
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

# The run command's build folder as the README names it; the walk reads it as --build.
README_BUILD = "./build-run/"
# The access point's port of the README's examples.
README_PORT = "9060"
# The web server's port of the README's examples.
README_WEB_PORT = "8080"

# Bounds (seconds).
START_TIMEOUT = 120   # the server under the sanitizers opens its database and access points
COMMAND_TIMEOUT = 60  # one block of the README
STOP_TIMEOUT = 60
DEVICE_TIMEOUT = 20   # the demo device's first reading
BUS_TIMEOUT = 90      # a ZT620 controller whose poll failed (an answer late on a loaded
                      # machine) is polled again 60 s later
START_ATTEMPTS = 6    # starts of the server when a port was taken meanwhile (walks beside
                      # each other choose the same free ports and take turns at them)
VQXTC_WAIT_MS = 25000  # vqxtc's wait for each answer (two calls fit in COMMAND_TIMEOUT)
LOG_TAIL_LINES = 80   # of the server's log, shown when the walk fails while it runs

STARTED = time.monotonic()


class WalkFailure(Exception):
    pass


def fail(message):
    raise WalkFailure(message)


# ---- The README's marked blocks ------------------------------------------------------------

MARK = re.compile(r"^(\s*)<!-- readme-walk: ([a-z0-9-]+) -->\s*$")
FENCE = re.compile(r"^(\s*)```")


def marked_blocks(readme):
    """NAME -> the text of the fenced block under the marker, without the block's indent."""
    lines = readme.split("\n")
    blocks = {}
    i = 0
    while i < len(lines):
        m = MARK.match(lines[i])
        i += 1
        if not m:
            continue
        name = m.group(2)
        if name in blocks:
            fail(f"README: the walk's mark '{name}' is given twice")
        if i >= len(lines) or not FENCE.match(lines[i]):
            fail(f"README: the walk's mark '{name}' is not followed by a code block")
        indent = FENCE.match(lines[i]).group(1)
        i += 1
        body = []
        while i < len(lines) and not (FENCE.match(lines[i]) and
                                      lines[i].strip() == "```"):
            line = lines[i]
            if line.strip() and not line.startswith(indent):
                fail(f"README: the block '{name}' is not indented as its fence")
            body.append(line[len(indent):])
            i += 1
        if i >= len(lines):
            fail(f"README: the block '{name}' has no closing fence")
        i += 1
        blocks[name] = "\n".join(body) + "\n"
    return blocks


def readme_says(readme, text):
    """A text the walk expects must be the README's own, word for word (wherever its lines
    break)."""
    if " ".join(text.split()) not in " ".join(readme.split()):
        fail(f"README no longer says {text!r}: the walk's expectation needs updating")


def expect_in(output, text, what):
    if text not in output:
        fail(f"{what}: the README says it prints {text!r}; it printed:\n{output}")


# ---- The scratch folder and the server -----------------------------------------------------

def kill_with_parent():
    # A program ends with the walk even when the walk is killed (a ctest time-out).
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_PDEATHSIG = 1
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


class Program:
    """A program running beside the walk, its lines collected as they come."""

    def __init__(self, args, cwd, env, stdin=subprocess.DEVNULL):
        self.lines = []
        self.cond = threading.Condition()
        self.proc = subprocess.Popen(
            args, cwd=cwd, env=env, stdin=stdin, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, preexec_fn=kill_with_parent)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.proc.stdout:
            with self.cond:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self.cond.notify_all()
        with self.cond:
            self.lines.append(None)  # the end of the output
            self.cond.notify_all()

    def text(self):
        with self.cond:
            return "\n".join(l for l in self.lines if l is not None)

    def output_ended(self):
        with self.cond:
            return bool(self.lines) and self.lines[-1] is None

    def wait_line(self, needle, timeout):
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                for line in self.lines:
                    if line is None:
                        return None
                    if needle in line:
                        return line
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)

    def stop(self):
        """Ctrl+C as in the terminal; the exit code, or None when it had to be killed."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGINT)
        try:
            code = self.proc.wait(STOP_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            code = None
        self.reader.join(10)
        return code


class Server(Program):
    """vqxdnt console in the scratch run/ folder."""

    def __init__(self, run_dir, env):
        super().__init__([os.path.join(run_dir, "vqxdnt"), "console"], run_dir, env)


def free_tcp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("0.0.0.0", 0))
        return s.getsockname()[1]


def listens_on_every_address(port):
    """The kernel's tables: a listening socket on port with the wildcard address."""
    wanted = f":{port:04X}"
    for table, any_addr in (("/proc/net/tcp", "00000000"), ("/proc/net/tcp6", "0" * 32)):
        try:
            with open(table) as f:
                next(f)
                for row in f:
                    cols = row.split()
                    if cols[3] == "0A" and cols[1] == any_addr + wanted:
                        return True
        except OSError:
            pass
    return False


def udp_socket_inodes(port):
    """The kernel's tables: the inodes of the UDP sockets bound to port (any address)."""
    wanted = f":{port:04X}"
    inodes = set()
    for table in ("/proc/net/udp", "/proc/net/udp6"):
        try:
            with open(table) as f:
                next(f)
                for row in f:
                    cols = row.split()
                    if cols[1].endswith(wanted):
                        inodes.add(cols[9])
        except (OSError, IndexError):
            pass
    return inodes


def process_socket_inodes(pid):
    """The inodes of the sockets the process holds open."""
    inodes = set()
    fd_dir = f"/proc/{pid}/fd"
    try:
        names = os.listdir(fd_dir)
    except OSError:
        return inodes
    for name in names:
        try:
            target = os.readlink(os.path.join(fd_dir, name))
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[len("socket:["):-1])
    return inodes


def udp_ports_taken(server, ports, timeout):
    """Waits (bounded) until the server holds a UDP socket on each of the ports, or another
    program holds one of them (it took the port between the preparation and the start, and
    the server's device cannot bind it); the ports the server does not hold then."""
    deadline = time.monotonic() + timeout
    while True:
        mine = process_socket_inodes(server.proc.pid)
        held = {p: udp_socket_inodes(p) for p in ports}
        missing = [p for p in ports if not (held[p] & mine)]
        others = [p for p in missing if held[p]]
        if (not missing or others or time.monotonic() > deadline or
                server.proc.poll() is not None):
            return missing
        time.sleep(0.2)


def move_udp_ports(cfg_path, ports):
    """Gives the devices' "udps:" paths on the ports each a free port the system chooses."""
    with open(cfg_path) as f:
        text = f.read()
    for port in ports:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.bind(("127.0.0.1", 0))
            free = s.getsockname()[1]
        text = re.sub(rf"udps:127\.0\.0\.1/{port}\b", f"udps:127.0.0.1/{free}", text)
    with open(cfg_path, "w") as f:
        f.write(text)


def web_port(cfg_path):
    """The web server's port of the configuration the run command wrote (a text), or None."""
    with open(cfg_path) as f:
        m = re.search(r"^/www2\n(?:[^/\n].*\n)*?port (\d+)$", f.read(), re.M)
    return m.group(1) if m else None


def config_section(cfg_path, name):
    """The lines of the section /NAME of the configuration file (empty when there is none)."""
    with open(cfg_path) as f:
        sections = re.split(r"^/", f.read(), flags=re.M)
    for section in sections:
        head, _, body = section.partition("\n")
        if head.strip() == name:
            return body
    return ""


def scratch_env(scratch, recording):
    """The environment of the programs a walk starts: everything of theirs in the scratch
    folder (HOME, the runtime folder, the embedded database engine's lock and temporary
    files), Bluetooth LE from the recording."""
    env = dict(os.environ)
    for sub in ("home", "runtime", "firebird/lock", "firebird/tmp"):
        os.makedirs(os.path.join(scratch, sub), mode=0o700)
    env["HOME"] = os.path.join(scratch, "home")
    env["XDG_RUNTIME_DIR"] = os.path.join(scratch, "runtime")
    env["FIREBIRD_LOCK"] = os.path.join(scratch, "firebird/lock")
    env["FIREBIRD_TMP"] = os.path.join(scratch, "firebird/tmp")
    env["TMPDIR"] = scratch
    env["VQX_BLE_BACKEND"] = "replay:" + recording
    return env


def prepare(source, run_dir, env):
    """The run command's configuration part for the folder run_dir."""
    done = subprocess.run([os.path.join(source, "scripts/run"), "--prepare-only", run_dir],
                          env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=COMMAND_TIMEOUT)
    if done.returncode != 0:
        fail(f"scripts/run --prepare-only failed:\n{done.stdout.decode()}")


def run_block(name, block, cwd, env, port, build, expect_failure=False, retried=False):
    """Runs a README block as bash runs it for the user (stopping at the first failing
    command); returns what it printed. A retried block (one a loop runs again until its output
    shows what it waits for) may fail: a login that timed out on a loaded machine is tried
    again."""
    script = block.replace(README_BUILD + "tools/vqxtc ",
                           f"{build}/tools/vqxtc -t {VQXTC_WAIT_MS} ")
    script = script.replace(README_BUILD, build + "/")
    script = re.sub(r"(127\.0\.0\.1[:/ ])" + README_PORT + r"\b", r"\g<1>" + str(port), script)
    try:
        done = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", script], cwd=cwd, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=COMMAND_TIMEOUT)
    except subprocess.TimeoutExpired as e:
        out = (e.output or b"").decode("utf-8", "replace")
        fail(f"README block '{name}' did not end within {COMMAND_TIMEOUT} s:\n{script}\n{out}")
    out = done.stdout.decode("utf-8", "replace")
    if not retried and expect_failure == (done.returncode == 0):
        fail(f"README block '{name}' ended with {done.returncode}:\n{script}\n{out}")
    print(f"--- {name} ({time.monotonic() - STARTED:.1f} s)\n{script}{out}", flush=True)
    return out


# ---- Wi-Fi loggers -------------------------------------------------------------------------

def walk_wifi_loggers(readme, blocks, source, cfg_path, scratch, env, port, build):
    """The logger emulator reports to the demo's two Wi-Fi devices (at the ports the run
    command chose in place of the README's 19600 and 19601); their loggers' values are then in
    the variables table."""
    with open(cfg_path) as f:
        chosen = re.findall(r"udps:127\.0\.0\.1/(\d+)", f.read())
    if len(chosen) < 2:
        fail(f"scripts/run --prepare-only wrote {len(chosen)} udps: paths, the README names two")
    script = blocks["wifi-loggers"]
    for said, real in zip(("19600", "19601"), chosen):
        script = script.replace(f"127.0.0.1:{said} ", f"127.0.0.1:{real} ")
    emulator = "tests/peers/zt_logger/zt_logger.py"
    script = script.replace(emulator, os.path.join(source, emulator))
    out = run_block("wifi-loggers", script, scratch, env, port, build)
    expect_in(out, "close 21 1", "the logger emulator")
    expect_in(out, "close 31 1", "the logger emulator")
    said = "Wifi/Logger 21/T = 21.5 °C"
    readme_says(readme, f"`{said}`")
    wait_for_variable(blocks, scratch, env, port, build, re.escape(said),
                      "vqxtc after the loggers reported")


def logger_block(blocks, step, device_type, said_port, source, cfg_path):
    """The README block of a logger emulator step, reporting to the port the run command chose
    for the demo's device of device_type in place of the README's said_port."""
    with open(cfg_path) as f:
        # The configuration's sections begin with "/"; the device's holds its path.
        sections = re.split(r"^/", f.read(), flags=re.M)
    m = None
    for section in sections:
        if re.search(r"^type\s+\"?" + re.escape(device_type) + r"\"?\s*$", section, re.M):
            m = re.search(r"udps:127\.0\.0\.1/(\d+)", section)
    if not m:
        fail(f"scripts/run --prepare-only wrote no udps: path of the {device_type} device")
    script = blocks.get(step)
    if script is None:
        fail(f"README: no code block is marked for the walk's step '{step}'")
    if f"127.0.0.1:{said_port} " not in script:
        fail(f"README block '{step}' no longer reports to 127.0.0.1:{said_port}")
    script = script.replace(f"127.0.0.1:{said_port} ", f"127.0.0.1:{m.group(1)} ")
    for emulator in ("tests/peers/zt_logger/zt_logger.py", "tests/peers/zt_logger/depot_cargo.py",
                     "tests/peers/zt_logger/voyage.py"):
        script = script.replace(emulator, os.path.join(source, emulator))
    return script


def wait_for_variable(blocks, scratch, env, port, build, pattern, what, timeout=DEVICE_TIMEOUT):
    """Logs in (the login block) until a variables table line matches pattern, for a bounded
    time; fails with what when none does."""
    deadline = time.monotonic() + timeout
    while True:
        out = run_block("login", blocks["login"], scratch, env, port, build, retried=True)
        if re.search(pattern, out, re.M) or time.monotonic() > deadline:
            break
        time.sleep(0.5)
    if not re.search(pattern, out, re.M):
        fail(f"{what}: no variable line /{pattern}/:\n{out}")


def wait_for_table(blocks, scratch, env, port, build, name, timeout=DEVICE_TIMEOUT):
    """Logs in (the login block, asking the table index instead of the variables) until the
    index names the table, for a bounded time; fails when it does not."""
    block = blocks["login"]
    if " 10 00000000" not in block:
        fail("README block 'login' no longer asks the variables with `10 00000000`")
    block = block.replace(" 10 00000000", " 14 00000000")
    wanted = name.encode("utf-8").hex()
    deadline = time.monotonic() + timeout
    while True:
        out = run_block("table index", block, scratch, env, port, build, retried=True)
        if wanted in "".join(out.split()) or time.monotonic() > deadline:
            break
        time.sleep(0.5)
    if wanted not in "".join(out.split()):
        fail(f"the table index names no {name} within {timeout} s:\n{out}")


def walk_gsm_logger(readme, blocks, source, cfg_path, scratch, env, port, build):
    """The logger emulator's GSM logger reports to the demo's ZT514 device (at the port the run
    command chose in place of the README's 19602); its input is then in the variables table."""
    script = logger_block(blocks, "gsm-logger", "ZT514", "19602", source, cfg_path)
    out = run_block("gsm-logger", script, scratch, env, port, build)
    expect_in(out, "close 41", "the logger emulator")
    said = "Gsm/Logger 41/T = 21.5 °C"
    readme_says(readme, f"`{said}`")
    wait_for_variable(blocks, scratch, env, port, build, "^" + re.escape(said) + "$",
                      "vqxtc after the GSM logger reported")


def walk_depot_logger(readme, blocks, source, cfg_path, scratch, env, port, build):
    """The emulator's storage logger reports to the demo's DEPOT-LOGGER device (at the port the
    run command chose in place of the README's 19603) and its logs are read; its input is then
    in the variables table."""
    script = logger_block(blocks, "depot-logger", "DEPOT-LOGGER", "19603", source, cfg_path)
    out = run_block("depot-logger", script, scratch, env, port, build)
    expect_in(out, "close 77", "the storage logger emulator")
    said = "Depot/Depot 77/Sensor 0/T1 = 20.2 °C"
    readme_says(readme, f"`{said}`")
    wait_for_variable(blocks, scratch, env, port, build, "^" + re.escape(said) + "$",
                      "vqxtc after the storage logger reported")


def walk_cargo_logger(readme, blocks, source, cfg_path, scratch, env, port, build):
    """The emulator's two shipment terminals report to the demo's CARGO-LOGGER device (at the
    port the run command chose in place of the README's 19604); then the first one asks for its
    shipment's comments and settings and gets the comment it reported back. The block's two
    commands run one at a time: the ask is repeated (for a bounded time) until the device has
    stored the first contact's comment."""
    script = logger_block(blocks, "cargo-logger", "CARGO-LOGGER", "19604", source, cfg_path)
    commands = [c for c in script.replace("\\\n", " ").split("\n") if c.strip()]
    if len(commands) != 2 or "--ask" in commands[0] or "--ask" not in commands[1]:
        fail("README block 'cargo-logger' no longer reports, then asks")
    out = run_block("cargo-logger", commands[0] + "\n", scratch, env, port, build)
    expect_in(out, "close 31", "the shipment terminal emulator")
    expect_in(out, "close 32", "the shipment terminal emulator")
    said = "Cargo/31/RH = 5.4 %"
    readme_says(readme, f"`{said}`")
    wait_for_variable(blocks, scratch, env, port, build, "^" + re.escape(said) + "$",
                      "vqxtc after the shipment terminals reported")
    readme_says(readme, "gets its comment \"Loaded\"")
    comment = "answer 31 134 01"
    loaded = b"Loaded".hex()
    deadline = time.monotonic() + DEVICE_TIMEOUT
    while True:
        out = run_block("cargo-logger ask", commands[1] + "\n", scratch, env, port, build)
        answered = [l for l in out.split("\n") if l.startswith(comment)]
        if (answered and loaded in answered[0]) or time.monotonic() > deadline:
            break
        time.sleep(0.5)
    if not answered or loaded not in answered[0]:
        fail(f"the terminal's comment request got no comment \"Loaded\":\n{out}")
    # The settings: input types 1 and 2, then the limits of the device's keys.
    expect_in(out, "answer 31 135 0102", "the terminal's settings request")


# ---- ZT620 controllers ---------------------------------------------------------------------

# The demo's controllers on the bus emulator's terminal: device, name, type.
ZT620_DEVICES = ((8, "KlimatA", "ZT620A"), (9, "KlimatC", "ZT620C"), (10, "KlimatD", "ZT620D"),
                 (11, "KlimatE", "ZT620E"))


def start_zt620_bus(readme, blocks, scratch, env, build):
    """The README's bus emulator command, in the background as in a second terminal, once it
    serves."""
    script = blocks["zt620-bus"].replace(README_BUILD, build + "/").strip()
    if "\n" in script:
        fail("README block 'zt620-bus' is no longer one command")
    emulator = Program(shlex.split(script), scratch, env, stdin=subprocess.PIPE)
    said = "zt620_emu: ZT620A at 1, ZT620C at 2, ZT620D at 3, ZT620E at 4 on run/zt620-bus"
    readme_says(readme, f"`{said}`")
    if emulator.wait_line(said, COMMAND_TIMEOUT) is None:
        emulator.stop()
        fail(f"the bus emulator did not say it serves:\n{emulator.text()}")
    print(f"--- zt620-bus ({time.monotonic() - STARTED:.1f} s)\n{script}\n{said}", flush=True)
    return emulator


def type_into(emulator, line):
    emulator.proc.stdin.write((line + "\n").encode())
    emulator.proc.stdin.flush()


def wait_file_line(path, pattern, what):
    """Waits (for a bounded time) until a line of the file matches pattern."""
    deadline = time.monotonic() + BUS_TIMEOUT
    while True:
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            text = ""
        if re.search(pattern, text, re.M):
            return
        if time.monotonic() > deadline:
            fail(f"{what}: no line /{pattern}/ in {path}")
        time.sleep(0.5)


def walk_zt620(readme, blocks, emulator, run_dir, scratch, env, port, build):
    """With the bus emulator serving: "list" after the login shows the four controllers
    running, their values are variables, outside air and the gas order reach the emulator, and
    the alarm bits typed into it raise and clear the demo's alarm action."""
    readme_says(readme, "`8;0 (communication OK);KlimatA;ZT620A;serial:/.../run/zt620-bus`")
    wanted = [f"{i};0 (communication OK);{name};{kind};serial:{run_dir}/zt620-bus"
              for i, name, kind in ZT620_DEVICES]
    deadline = time.monotonic() + BUS_TIMEOUT
    while True:
        out = run_block("zt620-list", blocks["zt620-list"], scratch, env, port, build,
                        retried=True)
        lines = out.split("\n")
        if all(w in lines for w in wanted) or time.monotonic() > deadline:
            break
        time.sleep(0.5)
    for w in wanted:
        if w not in lines:
            fail(f"vqxtc list with the bus emulator serving: no line {w!r}:\n{out}")
    for said in ("KlimatA/RH = 65.5 %", "KlimatC/O2 = 18.7 %", "KlimatD/RH = 51.2 %"):
        readme_says(readme, f"`{said}`")
        wait_for_variable(blocks, scratch, env, port, build, "^" + re.escape(said) + "$",
                          "vqxtc with the bus emulator serving", BUS_TIMEOUT)

    readme_says(readme, "`1 outside air: RH 57.5 %, T 21.3 °C`")
    for address in (1, 2):
        line = emulator.wait_line(f"{address} outside air: ", BUS_TIMEOUT)
        shown = rf"{address} outside air: RH \d+\.\d %, T -?\d+\.\d °C"
        if line is None or not re.fullmatch(shown, line):
            fail(f"no outside air reached the controller at {address}:\n{emulator.text()}")
    readme_says(readme, "`1 gas order: 01...`")
    if emulator.wait_line("1 gas order: 01", BUS_TIMEOUT) is None:
        fail(f"the ZT620A got no gas order opening its internal valve:\n{emulator.text()}")
    said = "set: KlimatA | int ON for 120 sec | ext OFF | OK"
    readme_says(readme, f"`{said}`")
    wait_file_line(os.path.join(run_dir, "ctl.log"), re.escape(said), "the gas exchange")

    log = os.path.join(run_dir, "vqxs.log")
    for typed, state in (("alarm 1 0401", "on"), ("alarm 1 0400", "off")):
        readme_says(readme, f"`{typed}`")
        type_into(emulator, typed)
        wait_file_line(log, rf"alarm \d+ <KlimatA alarm 1> {state}$", f"the emulator's {typed}")
    out = run_block("zt620-alarms", blocks["zt620-alarms"], scratch, env, port, build)
    readme_says(readme, "`alarm <number> <KlimatA alarm 1> on` and `... off`, and none of")
    for state in ("on", "off"):
        if not re.search(rf"^\S+ \S+ \w+ alarm \d+ <KlimatA alarm 1> {state}$", out, re.M):
            fail(f"the alarm action KlimatA alarm 1 did not go {state}:\n{out}")
    if "KlimatA alarm 1024" in out:
        fail(f"the bit on before the first poll raised its alarm:\n{out}")


def walk_zt620_stored(readme, blocks, scratch, env, port, build, row):
    """After the stop: the downloaded logs' series with their counts and info strings, the
    ZT620A's values, and its boil file."""
    out = run_block("zt620-series", blocks["zt620-series"], scratch, env, port, build)
    info = "w3.1|%|888.8|5|4|0000|03e8|8000|8000|7"
    readme_says(readme, f"`{info}`")
    for series, count, with_info in (("Demo/KlimatA/RH", 4, info), ("Demo/KlimatA/faza", 4, None),
                                     ("Demo/KlimatC/O2", 1, None), ("Demo/KlimatD/RH", 1, info),
                                     ("Demo/KlimatE/T ZT652", 1, None)):
        readme_says(readme, f"`{series}`")
        pattern = (rf"^{re.escape(series)} +{count} " +
                   (re.escape(with_info) if with_info else r"\S"))
        if not re.search(pattern, out, re.M):
            fail(f"the ZT620 series show no /{pattern}/ after the stop:\n{out}")
    out = run_block("formula-table Demo/KlimatA/RH",
                    blocks["formula-table"].replace("'Demo/Formula'", "'Demo/KlimatA/RH'"),
                    scratch, env, port, build)
    readme_says(readme, "shows the values 600, 610, 620 and 630")
    values = re.findall(row + r"(\d+)\.0+ *$", out, re.M)
    if values != ["600", "610", "620", "630"]:
        fail(f"Demo/KlimatA/RH holds {values} after the stop, the README says 600 to 630:\n{out}")
    out = run_block("zt620-boil", blocks["zt620-boil"], scratch, env, port, build)
    if not re.search(r"^run/gotowanie - KlimatA - \d{14}\.fdb$", out, re.M):
        fail(f"no boil file of KlimatA after the stop:\n{out}")
    for series in ("Demo/KlimatA/RH", "Demo/KlimatA/T podłoża", "Demo/KlimatA/T powietrza"):
        readme_says(readme, f"`{series}`")
        if not re.search(rf"^{re.escape(series)} +2 *$", out, re.M):
            fail(f"the boil file has no table {series}:\n{out}")


def walk_mobile_loggers(readme, blocks, source, cfg_path, scratch, env, port, build):
    """The emulator's mobile-app loggers report to the demo's VQA and VOYAGE-LOGGER-B devices
    (at the ports the run command chose in place of the README's 19605 and 19606)."""
    # The VOYAGE-LOGGER-B's port first, in the block as the README has it; then the VQA's with
    # the emulator's path.
    vgb = logger_block(blocks, "mobile-loggers", "VOYAGE-LOGGER-B", "19606", source, cfg_path)
    chosen = re.search(r"--udp 127\.0\.0\.1:(\d+) --model vgb", vgb)
    if not chosen:
        fail("README block 'mobile-loggers' no longer reports a vgb logger")
    block = blocks["mobile-loggers"].replace("127.0.0.1:19606 ", f"127.0.0.1:{chosen.group(1)} ")
    script = logger_block(dict(blocks, **{"mobile-loggers": block}), "mobile-loggers", "VQA",
                          "19605", source, cfg_path)
    out = run_block("mobile-loggers", script, scratch, env, port, build)
    for serial in ("31", "32", "41", "42"):
        expect_in(out, "close " + serial, "the mobile-app logger emulator")
    # A device stores the reports its driver read at its next poll (once a second); a server
    # stopped before that poll reads the logs again at the units' next contact, which the
    # emulator, ended, never makes. The walk stops the server once the table index (command 14)
    # names the newest report's last series (its pack and samples are written as one job).
    wait_for_table(blocks, scratch, env, port, build, "Demo/Vqa/31/LON")
    readme_says(readme, "kept in `run/vqa_12.dat` and `run/vgb_13.dat`")


def walk_ble_sensor(readme, blocks, scratch, env, port, build):
    """The demo's ZT505 device reads its sensor from the shipped recording: its temperature is
    then in the variables table."""
    readme_says(readme, "`Chlodnia/T = 4.2 °C` at first")
    wait_for_variable(blocks, scratch, env, port, build, r"^Chlodnia/T = -?\d+\.\d °C$",
                      "vqxtc with the ZT505 device reading the recording")


# ---- Modbus/TCP ----------------------------------------------------------------------------

def modbus_request(sock, transaction, function, data):
    sock.sendall(struct.pack(">HHHB", transaction, 0, len(data) + 2, 1) + bytes([function]) +
                 data)
    header = b""
    while len(header) < 7:
        chunk = sock.recv(7 - len(header))
        if not chunk:
            fail("the Modbus slave closed the connection instead of answering")
        header += chunk
    t, _, length, _ = struct.unpack(">HHHB", header)
    if t != transaction:
        fail(f"the Modbus slave answered transaction {t} to {transaction}")
    rest = b""
    while len(rest) < length - 1:
        chunk = sock.recv(length - 1 - len(rest))
        if not chunk:
            fail("the Modbus slave closed the connection in an answer")
        rest += chunk
    return rest


def walk_modbus(readme, block, port):
    """The README's Modbus paragraph: the float at 100, exception 1 for another function,
    exception 2 for a register the section does not map, loopback only."""
    for said in ("every other function answers exception 1",
                 "a read that covers a register the section does not map answers exception 2",
                 "The demo's slave listens on 127.0.0.1 only."):
        readme_says(readme, said)
    m = re.search(r"^(\d+):f (\S+)$", block, re.M)
    if not m or m.group(2) != "Formula":
        fail("README block 'modbus' no longer maps the float of Formula")
    address = int(m.group(1))
    if listens_on_every_address(port):
        fail(f"the demo's Modbus slave listens on port {port} of every IPv4 address")
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.settimeout(10)
        answer = modbus_request(s, 1, 4, struct.pack(">HH", address, 2))
        if answer[:2] != b"\x04\x04":
            fail(f"function 4 at {address}: {answer.hex()}")
        low, high = struct.unpack(">HH", answer[2:6])
        value = struct.unpack("<f", struct.pack("<HH", low, high))[0]
        if value != 47.0:
            fail(f"the float at {address} reads {value}, Formula is 47")
        answer = modbus_request(s, 2, 3, struct.pack(">HH", address, 2))
        if answer != b"\x83\x01":
            fail(f"function 3 answers {answer.hex()}, the README says exception 1")
        answer = modbus_request(s, 3, 4, struct.pack(">HH", address + 100, 1))
        if answer != b"\x84\x02":
            fail(f"an unmapped register answers {answer.hex()}, the README says exception 2")
    print(f"--- modbus: the float at {address} is 47, exceptions 1 and 2 as the README says",
          flush=True)


def walk_modbus_device(readme, blocks, vqxcl_out, mbs_port, scratch, env, port, build):
    """The demo's MODBUS_UNIVERSAL device reads the engine's own slave on loopback: vqxcl lists
    it with the slave's port in its path, and its register is a variable with Formula's value
    (a reading is there only while the device's state is 0)."""
    said = "device 7: Modbus MODBUS_UNIVERSAL inet:tcp/127.0.0.1/1502"
    readme_says(readme, f"`{said}`")
    expect_in(vqxcl_out, said.replace("/1502", f"/{mbs_port}"), "vqxcl")
    # vqxcl prints a device's state when it is not 0 or changes: the last it printed is 0.
    states = re.findall(r"^device 7 Modbus: state (\d+)$", vqxcl_out, re.M)
    if states and states[-1] != "0":
        fail(f"vqxcl: the demo's Modbus device ends in state {states[-1]}, not 0:\n{vqxcl_out}")
    said = "Modbus/Formula = 47.000"
    readme_says(readme, f"`{said}`")
    wait_for_variable(blocks, scratch, env, port, build, "^" + re.escape(said) + "$",
                      "vqxtc with the demo's Modbus device running")
    print("--- modbus-device: listed, its register a variable of value 47", flush=True)


def walk_web_data(readme, blocks, web_port, scratch, env, port, build):
    """The logged values of the demo's Modbus device through the data interface, once it has
    logged one; a device named by its number gets the error that says what the address
    takes."""
    block = blocks["web-data"]
    if f"127.0.0.1:{README_WEB_PORT}" not in block:
        fail(f"README block 'web-data' no longer opens 127.0.0.1:{README_WEB_PORT}")
    block = block.replace(f"127.0.0.1:{README_WEB_PORT}", f"127.0.0.1:{web_port}")
    readme_says(readme, "`Modbus/Formula 2026-12-28 06:30:00 47,000`")
    said = 'no stored measurements of device "7"; db_data takes device='
    readme_says(readme, f"`{said}`")
    logged = r"^Modbus/Formula \d{4}-\d\d-\d\d \d\d:\d\d:\d\d 47,000$"
    deadline = time.monotonic() + BUS_TIMEOUT
    while True:
        out = run_block("web-data", block, scratch, env, port, build, retried=True)
        if re.search(logged, out, re.M) or time.monotonic() > deadline:
            break
        time.sleep(1)
    if not re.search(logged, out, re.M):
        fail(f"the data interface gave no logged value of Modbus/Formula:\n{out}")
    expect_in(out, said, "the data interface asked for a device number")


# ---- The walk ------------------------------------------------------------------------------

def walk(source, build, scratch):
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    blocks = marked_blocks(readme)
    for name in ("run", "text-commands", "login", "tools", "formula-table", "site-events",
                 "cargo-packs", "modbus", "web", "web-data", "zt620-bus", "zt620-list",
                 "zt620-alarms", "zt620-series", "zt620-boil", "vqa-tables"):
        if name not in blocks:
            fail(f"README: no code block is marked for the walk's step '{name}'")
    if not re.search(r"^\./scripts/run\b", blocks["run"], re.M):
        fail("README block 'run' no longer starts the server with ./scripts/run")

    # As the run command gives the server: Bluetooth LE from the shipped recording.
    env = scratch_env(scratch, os.path.join(source, "tests/peers/zt505/demo.txt"))

    # The run command: its configuration part, then the two programs it copies.
    run_dir = os.path.join(scratch, "run")
    cfg_path = os.path.join(run_dir, "vqxs.cfg")
    prepare(source, run_dir, env)
    shutil.copy2(os.path.join(build, "service/vqxdnt"), run_dir)
    shutil.copy2(os.path.join(build, "server/core/libvqxs.so"), run_dir)

    # A port found free may be taken by another program before the server listens on it: the
    # server then does not start, and the run command, run again, moves it to a free one.
    for attempt in range(1, START_ATTEMPTS + 1):
        m = re.search(r"inet:tcp/127\.0\.0\.1/(\d+)", config_section(cfg_path, "server"))
        if not m:
            fail("scripts/run --prepare-only wrote no access point")
        port = int(m.group(1))
        server = Server(run_dir, env)
        line = server.wait_line("running, listening on ", START_TIMEOUT)
        if line is not None:
            # The demo's logger devices listen on UDP ports the preparation found free too; a
            # device whose port another program took meanwhile stays without communication
            # (and that program gets the reports). The run command, run again, would choose the
            # same ports as a walk beside this one that met the same: each taken port moves to
            # one the system chooses.
            with open(cfg_path) as f:
                udp_ports = sorted({int(p) for p in
                                    re.findall(r"udps:127\.0\.0\.1/(\d+)", f.read())})
            taken = udp_ports_taken(server, udp_ports, START_TIMEOUT)
            # The web server's port likewise: a server that could not bind it runs without
            # the web server and leaves it out of the ports it names.
            web = web_port(cfg_path)
            if not taken and (web is None or f"127.0.0.1:{web}" in line):
                break
            if not taken:
                server.stop()
                if attempt == START_ATTEMPTS:
                    fail(f"the server does not listen on its web port {web}:\n{server.text()}")
                print(f"--- the web port {web} was taken before the server bound it, the run "
                      "command again", flush=True)
                prepare(source, run_dir, env)
                continue
            server.stop()
            if attempt == START_ATTEMPTS:
                fail(f"the server does not hold the UDP ports {taken} of its devices:\n"
                     f"{server.text()}")
            print(f"--- UDP ports {taken} were taken before the server bound them, moved",
                  flush=True)
            move_udp_ports(cfg_path, taken)
            continue
        # The output ends as the server ends, a moment before its exit status is there.
        still_running = not server.output_ended()
        code = server.stop()
        if still_running or attempt == START_ATTEMPTS:
            fail(f"the server did not say it listens within {START_TIMEOUT} s:\n{server.text()}")
        print(f"--- the server did not start ({code}), the run command again\n{server.text()}",
              flush=True)
        prepare(source, run_dir, env)

    emulator = None
    emulator_code = 0
    try:
        # The Modbus paragraph's lines are the demo site's section /mbs, with the port the run
        # command chose in place of the README's (read after the start: the run command, run
        # again for a taken port, moves the slave's port too).
        readme_port = re.search(r"^port (\d+)$", blocks["modbus"], re.M)
        if not readme_port:
            fail("README block 'modbus' gives no port")
        mbs = config_section(cfg_path, "mbs")
        m = re.search(r"^port (\d+)$", mbs, re.M)
        if not m:
            fail("scripts/run --prepare-only wrote no Modbus/TCP slave port")
        mbs_port = int(m.group(1))
        said_lines = blocks["modbus"].replace(readme_port.group(0), f"port {mbs_port}")
        for said in said_lines.split("\n")[1:]:
            if said and not re.search("^" + re.escape(said) + "$", mbs, re.M):
                fail(f"README block 'modbus': the demo's section /mbs has no line {said!r}:\n{mbs}")

        if f"127.0.0.1:{port}" not in line:
            fail(f"the server does not name its access point 127.0.0.1:{port}: {line}")

        # The text commands: a status line for each, "bye" for quit.
        out = run_block("text-commands", blocks["text-commands"], scratch, env, port, build)
        readme_says(readme, "`0 <length> ok`")
        readme_says(readme, "`quit` answers `0 0 bye`")
        sent = re.search(r"printf '([^']*)'", blocks["text-commands"])
        commands = [c for c in sent.group(1).split("\\r\\n") if c] if sent else []
        status = re.findall(r"^0 \d+ (?:ok|bye)\r?$", out, re.M)
        wanted = ["0 0 bye" if c == "quit" else "ok" for c in commands]
        if not commands or len(status) != len(wanted) or any(
                not s.rstrip("\r").endswith(w) for s, w in zip(status, wanted)):
            fail(f"text commands {commands}: the README says each answers `0 <length> ok`"
                 f" (quit `0 0 bye`):\n{out}")

        # Logging in, and the variables table with its readings and units.
        # The demo device's variables are in the table from its first reading on, a moment
        # after the start (as the README says): asked again until then, for a bounded time.
        deadline = time.monotonic() + DEVICE_TIMEOUT
        while True:
            out = run_block("login", blocks["login"], scratch, env, port, build)
            if "Czujnik/RH" in out or time.monotonic() > deadline:
                break
            time.sleep(0.5)
        for said in ("login: ok, user 'demo', rights 3", "Formula = 47.000"):
            readme_says(readme, f"`{said}`")
            expect_in(out, said, "vqxtc")
        readme_says(readme, "`Czujnik/RH = 57.5 %`")
        if not re.search(r"^Czujnik/RH = \d+\.\d %$", out, re.M):
            fail(f"vqxtc: the README says a reading prints as `Czujnik/RH = 57.5 %`:\n{out}")

        # A wrong password is refused with the code and its text.
        first = blocks["login"].split("\n")[0]
        wrong = first.replace('"$(cat run/demo-password)"', "not-the-password")
        if wrong == first:
            fail("README block 'login' no longer takes the password from run/demo-password")
        out = run_block("wrong password", wrong + "\n", scratch, env, port, build,
                        expect_failure=True)
        said = "login: login failure (#805306410/0x3000002A)"
        readme_says(readme, f"`{said}`")
        expect_in(out, said, "vqxtc with a wrong password")

        # The tools: the client library's tool, the channel tool and drvprobe on the demo
        # path, one line of the block each.
        tools = {}
        for line in blocks["tools"].split("\n"):
            m = re.search(re.escape(README_BUILD) + r"tools/(\w+)", line)
            if m:
                tools[m.group(1)] = run_block(m.group(1), line + "\n", scratch, env, port, build)
        for tool in ("vqxcl", "vqxchan", "drvprobe"):
            if tool not in tools:
                fail(f"README block 'tools' no longer runs {tool}")
        readme_says(readme, "`variable Czujnik/RH = 57.5 %`")
        if not re.search(r"^variable Czujnik/RH = \d+\.\d %$", tools["vqxcl"], re.M):
            fail("vqxcl: the README says it prints `variable Czujnik/RH = 57.5 %`:\n" +
                 tools["vqxcl"])
        if not re.search(r"^VQX server V\S+ P\S+", tools["vqxchan"], re.M):
            fail(f"vqxchan: no answer to id from the access point:\n{tools['vqxchan']}")
        # drvprobe names the model it was given and shows each reading with its unit.
        model = re.search(r"type=(\w+)", blocks["tools"])
        if model and not re.search(r"^kind \d+: " + model.group(1) + r"\b",
                                   tools["drvprobe"].replace("-", ""), re.M):
            fail(f"drvprobe: not the model {model.group(1)}:\n{tools['drvprobe']}")
        readme_says(readme, "the number with its decimals and unit (`57.5 %`)")
        if not re.search(r": -?\d+\.\d %$", tools["drvprobe"], re.M):
            fail(f"drvprobe: no reading with its unit (`57.5 %`):\n{tools['drvprobe']}")

        walk_modbus(readme, blocks["modbus"], mbs_port)
        walk_modbus_device(readme, blocks, tools["vqxcl"], mbs_port, scratch, env, port, build)

        # The web server: the form login as a browser does it, then the data interface, on the
        # port the run command's preparation chose.
        web = web_port(cfg_path)
        if web is None:
            fail("scripts/run --prepare-only wrote no web server port")
        if f"127.0.0.1:{README_WEB_PORT}" not in blocks["web"]:
            fail(f"README block 'web' no longer opens 127.0.0.1:{README_WEB_PORT}")
        web_block = blocks["web"].replace(f"127.0.0.1:{README_WEB_PORT}",
                                          f"127.0.0.1:{web}")
        out = run_block("web", web_block, scratch, env, port, build)
        for said in ("Użytkownik: web", "Formula = 47,000"):
            readme_says(readme, f"`{said}`")
            expect_in(out, said, "the web server")
        walk_web_data(readme, blocks, web, scratch, env, port, build)
        walk_wifi_loggers(readme, blocks, source, cfg_path, scratch, env, port, build)
        walk_gsm_logger(readme, blocks, source, cfg_path, scratch, env, port, build)
        walk_depot_logger(readme, blocks, source, cfg_path, scratch, env, port, build)
        walk_cargo_logger(readme, blocks, source, cfg_path, scratch, env, port, build)
        emulator = start_zt620_bus(readme, blocks, scratch, env, build)
        walk_zt620(readme, blocks, emulator, run_dir, scratch, env, port, build)
        walk_mobile_loggers(readme, blocks, source, cfg_path, scratch, env, port, build)
        walk_ble_sensor(readme, blocks, scratch, env, port, build)
    except WalkFailure as e:
        # The server's side of a failure (a slow answer, a device's errors) is in its log.
        try:
            with open(os.path.join(run_dir, "vqxs.log"), encoding="utf-8",
                      errors="replace") as f:
                tail = f.read().split("\n")[-LOG_TAIL_LINES:]
        except OSError:
            tail = ["(no log)"]
        raise WalkFailure(f"{e}\n--- the server's log, its last lines\n" +
                          "\n".join(tail)) from None
    finally:
        code = server.stop()
        if emulator is not None:
            # The end of its input ends only its commands; Ctrl+C stops it.
            emulator.proc.stdin.close()
            emulator_code = emulator.stop()
    print(f"--- server\n{server.text()}", flush=True)
    if code is None:
        fail(f"the server did not stop within {STOP_TIMEOUT} s of Ctrl+C")
    if code != 0:
        fail(f"the server ended with {code} after Ctrl+C")
    if emulator_code != 0 or os.path.lexists(os.path.join(run_dir, "zt620-bus")):
        fail(f"the bus emulator did not end cleanly ({emulator_code}, its link removed):\n"
             f"{emulator.text()}")

    # After the stop: the main database through isql-fb.
    # isql-fb may end with 0 after a failed statement: the rows are what counts.
    row = r"^\d{2}-[A-Z]{3}-\d{4} \d{2}:\d{2}:\d{2}\.\d{4} +"
    out = run_block("formula-table", blocks["formula-table"], scratch, env, port, build)
    readme_says(readme, "After a stop, the logged values of `Formula` are in the table")
    if not re.search(row + r"47\.0+ *$", out, re.M):
        fail(f"no logged value 47 of Formula after the stop:\n{out}")
    # The loggers' series with the same query, and the shipments' keys.
    for name in ("Demo/Gsm/Logger 41/T", "Demo/Depot/Sensor 0/T1"):
        readme_says(readme, f"`{name}`")
        out = run_block("formula-table " + name,
                        blocks["formula-table"].replace("'Demo/Formula'", f"'{name}'"),
                        scratch, env, port, build)
        if not re.search(row + r"-?\d", out, re.M):
            fail(f"no logged value of {name} after the stop:\n{out}")
    out = run_block("cargo-packs", blocks["cargo-packs"], scratch, env, port, build)
    for key in (r"device_id +31", r"device_id +32", r"cargo_name +\S"):
        if not re.search(r"^" + key, out, re.M):
            fail(f"the shipments' keys show no /{key}/ after the stop:\n{out}")
    out = run_block("formula-table Demo/Modbus/Formula",
                    blocks["formula-table"].replace("'Demo/Formula'", "'Demo/Modbus/Formula'"),
                    scratch, env, port, build)
    readme_says(readme, "with the name `Demo/Modbus/Formula`")
    readme_says(readme, "shows the series `Demo/Modbus/Formula` with the value 47 read over Modbus")
    if not re.search(row + r"47\.0+ *$", out, re.M):
        fail(f"no logged value 47 of Modbus/Formula after the stop:\n{out}")
    walk_zt620_stored(readme, blocks, scratch, env, port, build, row)
    out = run_block("site-events", blocks["site-events"], scratch, env, port, build)
    readme_says(readme, "the site events (start, stop,")
    if len(re.findall(row + r"\S", out, re.M)) < 2:
        fail(f"the site events show no start and stop:\n{out}")
    # The mobile-app logger's report: its info pack (types 23 and 24) and its series.
    out = run_block("vqa-tables", blocks["vqa-tables"], scratch, env, port, build)
    for kind, name in (("23", "Demo/Vqa/31"), ("24", "Demo/Vqa/31"), ("2", "Demo/Vqa/31/T"),
                       ("2", "Demo/Vqa/31/RH"), ("2", "Demo/Vqa/31/LAT"),
                       ("2", "Demo/Vqa/31/LON")):
        if not re.search(rf"^ *{kind} +{re.escape(name)} *$", out, re.M):
            fail(f"the unit's tables show no {name} of type {kind} after the stop:\n{out}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    source = os.path.abspath(args.source)
    build = os.path.abspath(args.build)
    # A time-out's SIGTERM still stops the server and removes the scratch folder.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    scratch = tempfile.mkdtemp(prefix="readme-walk.")
    try:
        walk(source, build, scratch)
    except WalkFailure as e:
        print(f"readme walk: {e}", file=sys.stderr, flush=True)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("readme walk: every step did what the README says", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
