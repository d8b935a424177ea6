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
    Modbus paragraph's port a free one;
  - the run command itself is "scripts/run --prepare-only run" plus copying the two programs
    it copies (it would otherwise build again), and the server starts as it starts it;
  - a wrong password is tried with the login block's first command;
  - the web server's port 8080 of the examples is the port the preparation chose.
Everything lives in the scratch folder: the server's folder run/, its runtime folder
(XDG_RUNTIME_DIR), the embedded database engine's lock files, and HOME.

Usage: walk.py --source CHECKOUT --build BUILD_DIR
"""

import argparse
import ctypes
import os
import re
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
START_ATTEMPTS = 3    # starts of the server when a port was taken meanwhile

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
    # The server ends with the walk even when the walk is killed (a ctest time-out).
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_PDEATHSIG = 1
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


class Server:
    """vqxdnt console in the scratch run/ folder, its lines collected as they come."""

    def __init__(self, run_dir, env):
        self.lines = []
        self.cond = threading.Condition()
        self.proc = subprocess.Popen(
            [os.path.join(run_dir, "vqxdnt"), "console"], cwd=run_dir, env=env,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            preexec_fn=kill_with_parent)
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
    script = block.replace(README_BUILD, build + "/")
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
    deadline = time.monotonic() + DEVICE_TIMEOUT
    while True:
        out = run_block("login", blocks["login"], scratch, env, port, build, retried=True)
        if said in out or time.monotonic() > deadline:
            break
        time.sleep(0.5)
    expect_in(out, said, "vqxtc after the loggers reported")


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


def wait_for_variable(blocks, scratch, env, port, build, pattern, what):
    """Logs in (the login block) until a variables table line matches pattern, for a bounded
    time; fails with what when none does."""
    deadline = time.monotonic() + DEVICE_TIMEOUT
    while True:
        out = run_block("login", blocks["login"], scratch, env, port, build, retried=True)
        if re.search(pattern, out, re.M) or time.monotonic() > deadline:
            break
        time.sleep(0.5)
    if not re.search(pattern, out, re.M):
        fail(f"{what}: no variable line /{pattern}/:\n{out}")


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
    readme_says(readme, "kept in `run/vqa_7.dat` and `run/vgb_8.dat`")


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
    exception 2 for a register the section does not map, every address."""
    for said in ("every other function answers exception 1",
                 "a read that covers a register the section does not map answers exception 2",
                 "The slave listens on its port on every IPv4 address of the machine"):
        readme_says(readme, said)
    m = re.search(r"^(\d+):f (\S+)$", block, re.M)
    if not m or m.group(2) != "Formula":
        fail("README block 'modbus' no longer maps the float of Formula")
    address = int(m.group(1))
    if not listens_on_every_address(port):
        fail(f"the Modbus slave does not listen on port {port} of every IPv4 address")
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


# ---- The walk ------------------------------------------------------------------------------

def walk(source, build, scratch):
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    blocks = marked_blocks(readme)
    for name in ("run", "text-commands", "login", "tools", "formula-table", "site-events",
                 "modbus", "web"):
        if name not in blocks:
            fail(f"README: no code block is marked for the walk's step '{name}'")
    if not re.search(r"^\./scripts/run\b", blocks["run"], re.M):
        fail("README block 'run' no longer starts the server with ./scripts/run")

    env = dict(os.environ)
    for sub in ("home", "runtime", "firebird/lock", "firebird/tmp"):
        os.makedirs(os.path.join(scratch, sub), mode=0o700)
    env["HOME"] = os.path.join(scratch, "home")
    env["XDG_RUNTIME_DIR"] = os.path.join(scratch, "runtime")
    env["FIREBIRD_LOCK"] = os.path.join(scratch, "firebird/lock")
    env["FIREBIRD_TMP"] = os.path.join(scratch, "firebird/tmp")
    env["TMPDIR"] = scratch
    # As the run command gives the server: Bluetooth LE from the shipped recording.
    env["VQX_BLE_BACKEND"] = "replay:" + os.path.join(source, "tests/peers/zt505/demo.txt")

    # The run command: its configuration part, then the two programs it copies.
    run_dir = os.path.join(scratch, "run")
    cfg_path = os.path.join(run_dir, "vqxs.cfg")
    prepare(source, run_dir, env)
    shutil.copy2(os.path.join(build, "service/vqxdnt"), run_dir)
    shutil.copy2(os.path.join(build, "server/core/libvqxs.so"), run_dir)

    # The Modbus paragraph's lines go into run/vqxs.cfg while the server is stopped, with a
    # free port in place of the README's.
    mbs_port = free_tcp_port()
    readme_port = re.search(r"^port (\d+)$", blocks["modbus"], re.M)
    if not readme_port:
        fail("README block 'modbus' gives no port")
    with open(cfg_path, "a") as f:
        f.write(blocks["modbus"].replace(readme_port.group(0), f"port {mbs_port}"))

    # A port found free may be taken by another program before the server listens on it: the
    # server then does not start, and the run command, run again, moves it to a free one.
    for attempt in range(1, START_ATTEMPTS + 1):
        with open(cfg_path) as f:
            m = re.search(r"inet:tcp/127\.0\.0\.1/(\d+)", f.read())
        if not m:
            fail("scripts/run --prepare-only wrote no access point")
        port = int(m.group(1))
        server = Server(run_dir, env)
        line = server.wait_line("running, listening on ", START_TIMEOUT)
        if line is not None:
            break
        still_running = server.proc.poll() is None
        code = server.stop()
        if still_running or attempt == START_ATTEMPTS:
            fail(f"the server did not say it listens within {START_TIMEOUT} s:\n{server.text()}")
        print(f"--- the server did not start ({code}), the run command again\n{server.text()}",
              flush=True)
        prepare(source, run_dir, env)

    try:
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

        # The web server: the form login as a browser does it, then the data interface, on the
        # port the run command's preparation chose.
        with open(cfg_path) as f:
            m = re.search(r"^/www2\n(?:[^/\n].*\n)*?port (\d+)$", f.read(), re.M)
        if not m:
            fail("scripts/run --prepare-only wrote no web server port")
        if f"127.0.0.1:{README_WEB_PORT}" not in blocks["web"]:
            fail(f"README block 'web' no longer opens 127.0.0.1:{README_WEB_PORT}")
        web_block = blocks["web"].replace(f"127.0.0.1:{README_WEB_PORT}",
                                          f"127.0.0.1:{m.group(1)}")
        out = run_block("web", web_block, scratch, env, port, build)
        for said in ("Użytkownik: web", "Formula = 47,000"):
            readme_says(readme, f"`{said}`")
            expect_in(out, said, "the web server")
        walk_wifi_loggers(readme, blocks, source, cfg_path, scratch, env, port, build)
        walk_gsm_logger(readme, blocks, source, cfg_path, scratch, env, port, build)
        walk_depot_logger(readme, blocks, source, cfg_path, scratch, env, port, build)
        walk_cargo_logger(readme, blocks, source, cfg_path, scratch, env, port, build)
        walk_mobile_loggers(readme, blocks, source, cfg_path, scratch, env, port, build)
        walk_ble_sensor(readme, blocks, scratch, env, port, build)
    finally:
        code = server.stop()
    print(f"--- server\n{server.text()}", flush=True)
    if code is None:
        fail(f"the server did not stop within {STOP_TIMEOUT} s of Ctrl+C")
    if code != 0:
        fail(f"the server ended with {code} after Ctrl+C")

    # After the stop: the main database through isql-fb.
    # isql-fb may end with 0 after a failed statement: the rows are what counts.
    row = r"^\d{2}-[A-Z]{3}-\d{4} \d{2}:\d{2}:\d{2}\.\d{4} +"
    out = run_block("formula-table", blocks["formula-table"], scratch, env, port, build)
    readme_says(readme, "After a stop, the logged values of `Formula` are in the table")
    if not re.search(row + r"47\.0+ *$", out, re.M):
        fail(f"no logged value 47 of Formula after the stop:\n{out}")
    out = run_block("site-events", blocks["site-events"], scratch, env, port, build)
    readme_says(readme, "the site events (start, stop,")
    if len(re.findall(row + r"\S", out, re.M)) < 2:
        fail(f"the site events show no start and stop:\n{out}")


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
