#!/usr/bin/python3
"""The demo site's limit alarm end to end, as the README's recipe has an operator try it: the
configuration the run command writes, the e-mail catcher it starts with --mail
(scripts/mail-catcher), and the server replaying the cold room's recording with its door left
open (tests/peers/zt505/warm.txt): the alarm "Chlodnia za ciepla" goes on once the cold room is
above 8 °C and its e-mail arrives at the catcher, once.

Usage: demo_alarm.py --source CHECKOUT --build BUILD_DIR
"""

import argparse
import email
import email.header
import email.policy
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import walk  # noqa: E402  (the walk's programs, preparation and failure)

MAIL_TIMEOUT = 120  # the server's start under the sanitizers, the sensor's first readings


def mails(folder):
    new = os.path.join(folder, "new")
    if not os.path.isdir(new):
        return []
    found = []
    for name in sorted(os.listdir(new)):
        with open(os.path.join(new, name), "rb") as f:
            found.append(email.message_from_binary_file(f, policy=email.policy.default))
    return found


def said_sections(block, cfg_path, smtp_port):
    """The README's sections of the limit alarm are the demo configuration's: each of its lines
    is a line of the section above it (the SMTP port the one the run command chose)."""
    section = None
    for line in block.split("\n"):
        if not line:
            continue
        if line.startswith("/"):
            section = walk.config_section(cfg_path, line[1:])
            if not section:
                walk.fail(f"README block 'limit-alarm': the demo configuration has no {line}")
            continue
        if section is None:
            walk.fail(f"README block 'limit-alarm' does not start with a section: {line!r}")
        line = re.sub(r"^smtp_port \d+$", f"smtp_port {smtp_port}", line)
        if not re.search("^" + re.escape(line) + "$", section, re.M):
            walk.fail(f"README block 'limit-alarm': the demo configuration's section has no "
                      f"line {line!r}:\n{section}")


def run(source, build, scratch):
    env = walk.scratch_env(scratch, os.path.join(source, "tests/peers/zt505/warm.txt"))

    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    walk.readme_says(readme, "tests/peers/zt505/warm.txt")
    walk.readme_says(readme, "./scripts/run --mail")
    blocks = walk.marked_blocks(readme)
    for name in ("limit-alarm", "mail"):
        if name not in blocks:
            walk.fail(f"README: no code block is marked for the alarm's step '{name}'")
    # The recipe's command is the one run here: the recording of the warm cold room and the
    # catcher (started below as the run command starts it).
    said = blocks["mail"].strip()
    if said != "VQX_BLE_BACKEND=replay:tests/peers/zt505/warm.txt ./scripts/run --mail":
        walk.fail(f"README block 'mail' is no longer the run command with the warm recording "
                  f"and the catcher: {said!r}")

    run_dir = os.path.join(scratch, "run")
    cfg_path = os.path.join(run_dir, "vqxs.cfg")
    walk.prepare(source, run_dir, env)
    shutil.copy2(os.path.join(build, "service/vqxdnt"), run_dir)
    shutil.copy2(os.path.join(build, "server/core/libvqxs.so"), run_dir)
    m = re.search(r"^smtp_port (\d+)$", walk.config_section(cfg_path, "alarm/out/1"), re.M)
    if not m:
        walk.fail("the demo configuration has no e-mail output alarm/out/1 with a port")
    said_sections(blocks["limit-alarm"], cfg_path, m.group(1))
    mail_dir = os.path.join(run_dir, "mail")
    catcher = walk.Program([os.path.join(source, "scripts/mail-catcher"), mail_dir, m.group(1)],
                           run_dir, env)
    server = None
    try:
        # A port found free may be taken by another program before the server listens on it:
        # the run command, run again, moves it to a free one (as the walk does).
        for attempt in range(1, walk.START_ATTEMPTS + 1):
            server = walk.Server(run_dir, env)
            if server.wait_line("running, listening on ", walk.START_TIMEOUT) is not None:
                break
            still_running = not server.output_ended()
            server.stop()
            if still_running or attempt == walk.START_ATTEMPTS:
                walk.fail(f"the server did not start:\n{server.text()}")
            server = None
            walk.prepare(source, run_dir, env)
        deadline = time.monotonic() + MAIL_TIMEOUT
        while not mails(mail_dir) and time.monotonic() < deadline:
            time.sleep(0.2)
        got = mails(mail_dir)
        if len(got) != 1:
            log = open(os.path.join(run_dir, "vqxs.log"), encoding="utf-8",
                       errors="replace").read()
            walk.fail(f"{len(got)} alarm e-mails at the catcher, one expected:\n{log[-6000:]}"
                      f"\n--- the catcher\n{catcher.text()}")
        subject = str(got[0]["Subject"])
        if "Chłodnia: temperatura powyżej 8 °C" not in subject:
            walk.fail(f"the alarm e-mail's subject is {subject!r}:\n" +
                      got[0].get_body(preferencelist=("plain",)).get_content())
        if "operator@localhost" not in str(got[0]["To"]):
            walk.fail(f"the alarm e-mail's recipient: {got[0]['To']!r}")
        with open(os.path.join(run_dir, "vqxs.log"), encoding="utf-8", errors="replace") as f:
            log = f.read()
        if not re.search(r"alarm \d+ <Chlodnia za ciepla> on", log):
            walk.fail(f"the log does not say the alarm went on:\n{log[-4000:]}")
    finally:
        if server is not None:
            server.stop()
        catcher.stop()
    # The alarm stayed on while the cold room was warm: one e-mail for its one start.
    if len(mails(mail_dir)) != 1:
        walk.fail(f"{len(mails(mail_dir))} alarm e-mails by the server's stop, one expected")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    if subprocess.run(["/usr/bin/python3", "-c", "import aiosmtpd"],
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        print("python3-aiosmtpd is missing (scripts/install-deps installs it)")
        return 1
    scratch = tempfile.mkdtemp(prefix="vqx-demo-alarm-")
    try:
        run(os.path.abspath(args.source), os.path.abspath(args.build), scratch)
    except walk.WalkFailure as e:
        print(f"demo alarm: {e}", flush=True)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("demo alarm: the limit alarm's e-mail arrived once", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
