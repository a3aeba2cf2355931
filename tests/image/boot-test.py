#!/usr/bin/python3
"""Boots a station's test image in QEMU and drives it as a person would: the screen and the
keyboard through QMP. The test image carries a guest agent (virtio serial), the one channel the
test reads results through; a station image has none. Screens are compared with screens of the
same run, never with a fixed picture. A failing step keeps its screenshots.

    boot-test.py IMAGE WORKDIR [--firmware bios|uefi] [--steps all|boot|STEP,STEP…]
                 [--grub-password-file FILE]

Every run boots into the menu, signs a student in and looks at the system a technician finds:
an IPv4 address from QEMU's user network by DHCP, apt's package lists (a candidate for
cifs-utils), and the root file system grown to the disk, which the test makes 1 GiB larger than
the image. --steps boot does no more (the second firmware needs no more). The further steps, in this order:
  grub      (BIOS) Esc at GRUB shows its menu; editing an entry, GRUB's command line and the
            technician's entry each ask for GRUB's user and password and give nothing without
            them; init=/bin/sh typed into the refused edit does not reach the kernel
  session   the menu's buttons, the trainer's password, the exercises, the escapes, Esc
  consoles  SysRq off, no getty on tty2-6, seven Ctrl+Alt+Del within 2 s on a console change
            nothing
  reboot    a reboot comes back into the menu
all: every one of them. The station's folder is read from the booted system's configuration.
"""
import argparse
import base64
import re
import json
import os
import shutil
import socket
import subprocess
import sys
import struct
import time
import zlib


class Failure(Exception):
    pass


GROWN_BY = 1 << 30  # what the test's disk has beyond the image


class Channel:
    """One JSON-per-line socket: QMP or the guest agent."""

    def __init__(self, path, timeout):
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX)
                self.sock.connect(path)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise Failure(f"no socket {path}")
                time.sleep(0.2)
        self.buffer = b""

    def send(self, message):
        self.sock.sendall(json.dumps(message).encode() + b"\n")

    def receive(self, timeout):
        self.sock.settimeout(timeout)
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Failure("the channel closed")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line.strip(b"\xff") or b"{}")


class Qmp(Channel):
    def __init__(self, path):
        super().__init__(path, 30)
        self.receive(30)  # greeting
        self.execute("qmp_capabilities")

    def execute(self, command, **arguments):
        self.send({"execute": command, "arguments": arguments})
        while True:
            reply = self.receive(60)
            if "return" in reply:
                return reply["return"]
            if "error" in reply:
                raise Failure(f"QMP {command}: {reply['error']}")


class Agent:
    """The guest agent; each call on a fresh connection, as the agent may have restarted."""

    def __init__(self, path):
        self.path = path

    def call(self, command, timeout=10, reply=True, **arguments):
        """reply=False: for a command that answers nothing when it works (guest-shutdown)."""
        channel = Channel(self.path, 5)
        try:
            token = int(time.monotonic() * 1000) % 2**31
            channel.sock.sendall(b"\xff")
            channel.send({"execute": "guest-sync-delimited", "arguments": {"id": token}})
            while channel.receive(timeout).get("return") != token:
                pass
            message = {"execute": command}
            if arguments:
                message["arguments"] = arguments
            channel.send(message)
            if not reply:
                return None
            answer = channel.receive(timeout)
        finally:
            channel.sock.close()
        if "error" in answer:
            raise Failure(f"guest agent {command}: {answer['error']}")
        return answer.get("return")

    def alive(self):
        try:
            self.call("guest-ping", timeout=3)
            return True
        except (Failure, OSError, ValueError):
            return False

    def run(self, *argv):
        pid = self.call("guest-exec", path=argv[0], arg=list(argv[1:]), **{"capture-output": True})["pid"]
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            status = self.call("guest-exec-status", pid=pid)
            if status.get("exited"):
                out = base64.b64decode(status.get("out-data", "")).decode("utf-8", "replace")
                return status.get("exitcode", -1), out
            time.sleep(0.3)
        raise Failure(f"{' '.join(argv)} did not end in the guest")

    def read(self, path):
        code, out = self.run("/usr/bin/base64", "-w0", path)
        return base64.b64decode(out) if code == 0 else None


class Screen:
    """One screendump: its size and its pixels."""

    def __init__(self, ppm):
        fields = ppm.split(None, 4)
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = ppm[len(ppm) - self.width * self.height * 3:]

    def png(self):
        """The screen as PNG, for people to look at."""
        row = self.width * 3
        raw = b"".join(b"\0" + self.pixels[y * row:(y + 1) * row] for y in range(self.height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6))
                + chunk(b"IEND", b""))

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]


class Station:
    def __init__(self, image, work, firmware):
        self.work = work
        self.shots = 0
        overlay = os.path.join(work, "disk.qcow2")
        subprocess.run(["qemu-img", "create", "-q", "-f", "qcow2", "-F", "raw", "-b",
                        os.path.abspath(image), overlay], check=True)
        # A disk larger than the image, as a station's disk is, for the root to grow into.
        subprocess.run(["qemu-img", "resize", "-q", overlay, f"+{GROWN_BY}"], check=True)
        accel = ["-accel", "kvm"] if os.access("/dev/kvm", os.W_OK) else ["-accel", "tcg"]
        firmware_args = []
        if firmware == "uefi":
            vars_copy = os.path.join(work, "OVMF_VARS.fd")
            shutil.copy("/usr/share/OVMF/OVMF_VARS_4M.fd", vars_copy)
            firmware_args = ["-drive", "if=pflash,format=raw,readonly=on,file=/usr/share/OVMF/OVMF_CODE_4M.fd",
                             "-drive", f"if=pflash,format=raw,file={vars_copy}"]
        self.qmp_path = os.path.join(work, "qmp.sock")
        self.agent = Agent(os.path.join(work, "qga.sock"))
        self.console = open(os.path.join(work, "qemu.log"), "wb")
        self.qemu = subprocess.Popen(
            ["qemu-system-x86_64", *accel, "-machine", "q35", "-m", "1024", "-smp", "2",
             *firmware_args,
             "-drive", f"file={overlay},format=qcow2,if=virtio",
             "-vga", "std", "-display", "none", "-device", "virtio-tablet-pci",
             "-qmp", f"unix:{self.qmp_path},server=on,wait=off",
             "-chardev", f"socket,path={self.agent.path},server=on,wait=off,id=qga0",
             "-device", "virtio-serial", "-device", "virtserialport,chardev=qga0,name=org.qemu.guest_agent.0",
             "-serial", "null", "-nic", "user,model=virtio-net-pci"],
            stdout=self.console, stderr=subprocess.STDOUT)
        self.qmp = Qmp(self.qmp_path)

    def stop(self):
        if self.qemu.poll() is None:
            self.qemu.kill()
        self.qemu.wait()

    def screen(self, keep_as=None):
        """The screen now; keep_as also keeps it as WORKDIR/NNN-keep_as.png."""
        path = os.path.join(self.work, "screen.ppm")
        self.qmp.execute("screendump", filename=path)
        with open(path, "rb") as f:
            shot = Screen(f.read())
        os.remove(path)
        if keep_as:
            self.shots += 1
            with open(os.path.join(self.work, f"{self.shots:03d}-{keep_as}.png"), "wb") as f:
                f.write(shot.png())
        return shot

    def keys(self, *chords):
        for chord in chords:
            self.qmp.execute("send-key", keys=[{"type": "qcode", "data": k} for k in chord.split("-")])
            time.sleep(0.15)

    def type(self, text):
        names = {"-": "minus", "/": "slash", "\n": "ret", " ": "spc", "=": "equal", ".": "dot"}
        for c in text:
            self.keys(names.get(c, "shift-" + c.lower() if c.isupper() else c))

    def chord_now(self, *keys):
        """One press and release of a chord, with no hold time: several of them fit in 2 s."""
        events = [{"type": "key", "data": {"down": down, "key": {"type": "qcode", "data": k}}}
                  for down in (True, False) for k in (keys if down else reversed(keys))]
        self.qmp.execute("input-send-event", events=events)

    def text(self):
        """The VGA text screen (GRUB's and the BIOS's): 25 rows of (characters, attributes)."""
        path = os.path.join(self.work, "text.bin")
        self.qmp.execute("pmemsave", val=0xB8000, size=80 * 25 * 2, filename=path)
        with open(path, "rb") as f:
            data = f.read()
        os.remove(path)
        return [(data[r * 160:(r + 1) * 160:2].decode("cp437"), data[r * 160 + 1:(r + 1) * 160:2])
                for r in range(25)]

    def point(self, screen, x, y):
        """The pointer to a pixel of the screen, through the tablet (absolute, 0…32767)."""
        events = [{"type": "abs", "data": {"axis": "x", "value": x * 32767 // (screen.width - 1)}},
                  {"type": "abs", "data": {"axis": "y", "value": y * 32767 // (screen.height - 1)}}]
        self.qmp.execute("input-send-event", events=events)
        time.sleep(0.2)

    def click(self, screen, x, y):
        """A left click; then the pointer rests on the sky, where it lights up no button."""
        self.point(screen, x, y)
        for down in (True, False):
            self.qmp.execute("input-send-event", events=[{"type": "btn", "data": {"down": down, "button": "left"}}])
            time.sleep(0.1)
        self.point(screen, screen.width * 3 // 4, screen.height // 4)

    def menu_pid(self):
        """The menu's process id in the guest; None while there is none (or no agent yet)."""
        if not self.agent.alive():
            return None
        try:
            code, out = self.agent.run(
                "/bin/sh", "-c",
                'for d in /proc/[0-9]*; do [ "$(cat $d/comm 2>/dev/null)" = rulevion-menu ] '
                '&& echo ${d#/proc/}; done; exit 0')
        except (Failure, OSError, ValueError):  # the agent went away (a reboot, say)
            return None
        return out.split()[0] if code == 0 and out.split() else None


def differing(a, b):
    """The share of sampled pixels that differ between two screens; 1 when their sizes differ."""
    if len(a.pixels) != len(b.pixels):
        return 1.0
    samples = range(0, len(a.pixels), 21)
    return sum(1 for i in samples if a.pixels[i:i + 3] != b.pixels[i:i + 3]) / len(samples)


def top_button(screen, index):
    """Where to click the top row's button number index (0…3): the four share the panel's width,
    which is the screen's; the row is the first band of light grey button face down the column."""
    x = screen.width * index // 4 + screen.width // 40
    run = 0
    for y in range(screen.height // 3):
        r, g, b = screen.pixel(x, y)
        if min(r, g, b) > 200 and max(r, g, b) - min(r, g, b) < 24:
            run += 1
            if run == 12:
                return x + screen.width // 16, y
        else:
            run = 0
    raise Failure(f"no button face in the top row at x {x}")


def wait(what, predicate, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(1)
    raise Failure(f"{what}: not within {seconds} s")


def stable_screen(station, seconds):
    """A screen that stays the same between two looks; the caret may blink, nothing else."""
    def look():
        first = station.screen()
        time.sleep(1.5)
        second = station.screen()
        return second if differing(first, second) < 0.002 else None
    return wait("a still screen", look, seconds)


def screen_unlike(station, reference, what, seconds, share=0.005):
    """Waits for a still screen that differs from reference: a window opened or closed."""
    return wait(what, lambda: (lambda s: s if differing(reference, s) > share else None)(
        stable_screen(station, seconds)), seconds)


def text_of(rows):
    return "\n".join(chars.rstrip() for chars, _ in rows)


def grub_entries(rows):
    """GRUB's menu as {entry: highlighted}; empty when no menu is on the screen."""
    header = next((attrs[chars.index("GNU GRUB")] for chars, attrs in rows if "GNU GRUB" in chars), None)
    entries = {}
    for chars, attrs in rows:
        for name in ("Technician console", "Station"):
            at = chars.find(name)
            if at >= 0 and not (name == "Station" and "Technician" in chars):
                entries[name] = header is not None and attrs[at] != header
    return entries if header is not None and len(entries) == 2 else {}


def read_secret(path):
    with open(path, encoding="utf-8") as f:
        return f.readline().rstrip("\r\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("image")
    parser.add_argument("work")
    parser.add_argument("--firmware", choices=["bios", "uefi"], default="bios")
    parser.add_argument("--steps", default="all")
    parser.add_argument("--grub-password-file")
    parser.add_argument("--boot-seconds", type=int, default=600)
    args = parser.parse_args()
    known = ["grub", "session", "consoles", "reboot"]
    steps = {"all": known, "boot": []}.get(args.steps, args.steps.split(","))
    if any(s not in known for s in steps):
        parser.error(f"--steps: all, boot or some of {','.join(known)}")
    if "grub" in steps and args.firmware == "uefi":
        steps.remove("grub")  # Esc held at power-on would open the UEFI firmware's own setup
    if "grub" in steps and not args.grub_password_file:
        parser.error("the grub step needs --grub-password-file")
    os.makedirs(args.work, exist_ok=True)
    # The MBR as grub-bios-setup leaves it on a hard disk: the jump over the boot drive check
    # made two NOPs, for BIOSes that pass a wrong drive number. QEMU's BIOS passes the right one,
    # so only the bytes can show it.
    with open(args.image, "rb") as f:
        f.seek(0x66)
        if f.read(2) != b"\x90\x90":
            print("FAIL: the MBR skips the boot drive check (no NOPs at 0x66)", file=sys.stderr)
            return 1
    station = Station(args.image, args.work, args.firmware)
    agent = station.agent
    step_name = "boot"
    step_started = time.monotonic()

    def step(name):
        nonlocal step_name, step_started
        now = time.monotonic()
        print(f"--- {name}", flush=True)
        step_name, step_started = name, now

    def new_menu(old_pid, seconds=120):
        """Waits for a menu other than old_pid, and for its screen to settle."""
        pid = wait("the menu back", lambda: (lambda p: p if p and p != old_pid else None)(station.menu_pid()),
                   seconds)
        return pid, stable_screen(station, 120)

    folder = None  # the station's folder, as the booted system's configuration names it

    def signed_in(expected_first_line, typing):
        out = f"{folder}/db1.out"
        agent.run("/usr/bin/rm", "-f", out)
        typing()
        data = wait("db1.out", lambda: agent.read(out), 60)
        text = data.decode("cp1251")
        if text.count("\r\n") != 6 or text.split("\r\n")[0] != expected_first_line:
            raise Failure(f"db1.out holds {text!r}")
        return text

    def ran(name):
        code, out = agent.run("/bin/sh", "-c", "cat /var/tmp/station-test-commands 2>/dev/null; exit 0")
        return name in out.split()

    def shell(command):
        """A command's output in the guest, as root; a failure when it fails."""
        code, out = agent.run("/bin/sh", "-c", command)
        if code != 0:
            raise Failure(f"{command!r} in the guest: exit {code}, {out!r}")
        return out

    def grub_screen(predicate, what, seconds=60):
        """Waits for GRUB's text screen to show what predicate sees; keeps it when it never does."""
        def look():
            rows = station.text()
            return rows if predicate(rows) else None
        try:
            return wait(what, look, seconds)
        except Failure:
            print(text_of(station.text()), file=sys.stderr)
            station.screen("grub-" + re.sub(r"\W+", "-", what))
            raise

    def grub_menu_back(seconds=60):
        """Back in GRUB's menu from a refusal: a key for the message that waits for one."""
        def look():
            rows = station.text()
            text = text_of(rows)
            if grub_entries(rows) and "Enter " not in text and "any key" not in text:
                return rows
            if "any key" in text:
                station.keys("esc")
            return None
        return wait("GRUB's menu back", look, seconds)

    def grub_refuses(key, typed_user, shown_when_let_in):
        """key asks for GRUB's user; typed_user with an empty password leads back to the menu.
        GRUB asks for no password after a user it does not know."""
        station.keys(key)
        rows = grub_screen(lambda r: "Enter username:" in text_of(r), f"GRUB asks for a user after {key}")
        if shown_when_let_in in text_of(rows):
            raise Failure(f"{key} showed {shown_when_let_in!r} before any password")
        station.type(typed_user)
        station.keys("ctrl-x", "ret")
        rows = grub_screen(lambda r: "Enter password:" in text_of(r) or "denied" in text_of(r)
                           or (grub_entries(r) and "Enter " not in text_of(r)), "GRUB's answer to the user")
        if "Enter password:" in text_of(rows):
            station.keys("ret")
        grub_menu_back()
        if shown_when_let_in in text_of(station.text()):
            raise Failure(f"{key} showed {shown_when_let_in!r} without the password")

    def select(entry):
        if not grub_entries(station.text()).get(entry):
            station.keys("down" if entry == "Technician console" else "up")
            grub_screen(lambda r: grub_entries(r).get(entry), f"GRUB's entry {entry} chosen", 20)

    def grub():
        step("Esc at power-on: GRUB shows its menu")
        def menu_shown():
            rows = station.text()
            if grub_entries(rows):
                return rows
            station.keys("esc")
            return None
        deadline = time.monotonic() + 120
        while not menu_shown():
            if time.monotonic() > deadline:
                station.screen("no-grub-menu")
                raise Failure("no GRUB menu within 120 s of Esc pressed again and again")
            time.sleep(0.2)
        rows = grub_menu_back(20)
        station.screen("grub-menu")
        if not grub_entries(rows).get("Station"):
            raise Failure("GRUB's menu does not stand on the station's entry")

        step("GRUB: e on the station's entry asks for the user; init=/bin/sh typed there goes nowhere")
        grub_refuses("e", "init=/bin/sh", "root=UUID")

        step("GRUB: c asks for the user, and no command line opens without the password")
        grub_refuses("c", "technician", "grub>")

        step("GRUB: the technician's entry asks for the user and boots nothing without the password")
        select("Technician console")
        grub_refuses("ret", "technician", "Loading Linux")

        step("GRUB: with the technician's password, e opens the editor (the keys reach GRUB)")
        select("Station")
        station.keys("e")
        grub_screen(lambda r: "Enter username:" in text_of(r), "GRUB asks for a user after e")
        station.type("technician\n")
        grub_screen(lambda r: "Enter password:" in text_of(r), "GRUB asks for the password")
        station.type(read_secret(args.grub_password_file) + "\n")
        rows = grub_screen(lambda r: "root=UUID" in text_of(r), "GRUB's editor")
        if "linux /vmlinuz " not in text_of(rows):
            raise Failure("the station's entry boots no /vmlinuz:\n" + text_of(rows))
        station.keys("esc")
        grub_menu_back()
        select("Station")
        station.keys("ret")

    def session(menu, pid):
        step("«В о з в р а т» brings a fresh menu")
        station.click(menu, *top_button(menu, 1))
        pid, screen = new_menu(pid)
        if differing(menu, screen) > 0.01:
            raise Failure("the fresh menu does not look like the first one")

        step("a Cyrillic number typed with Alt+Shift signs in")
        signed_in("Лебедева Екатерина Андреевна",
                  lambda: (station.keys("alt-shift", "shift-p", "shift-r", "alt-shift"),
                           station.type("-2024/5\n")))
        station.click(menu, *top_button(menu, 1))
        pid, screen = new_menu(pid)

        step("the trainer's wrong password is refused")
        station.click(menu, *top_button(menu, 2))
        dialog = screen_unlike(station, menu, "the trainer's dialog", 60)
        station.type("9999\n")
        screen_unlike(station, dialog, "the box of the wrong password", 60, 0.002)
        station.screen("wrong-password")
        station.keys("ret")
        wait("the menu after the box", lambda: differing(menu, stable_screen(station, 60)) < 0.01, 60)
        if station.menu_pid() != pid or ran("trainer"):
            raise Failure("a wrong password let the trainer in")

        step("the trainer's right password runs the trainer's command, and the menu comes back")
        station.click(menu, *top_button(menu, 2))
        screen_unlike(station, menu, "the trainer's dialog", 60)
        station.type("1234\n")
        wait("the trainer's command", lambda: ran("trainer"), 120)
        pid, screen = new_menu(pid)

        step("«Ездовые упражнения» runs the exercises command, and the menu comes back")
        station.keys("tab", "tab", "spc")
        wait("the exercises command", lambda: ran("exercises"), 120)
        pid, screen = new_menu(pid)
        if differing(menu, screen) > 0.01:
            raise Failure("the menu after the exercises does not look like the first one")

        step("the escapes lead nowhere")
        for chord in ["ctrl-alt-f2", "ctrl-alt-backspace", "alt-f4", "alt-tab", "ctrl-alt-delete",
                      "ctrl-alt-f1", "alt-f2"]:
            station.keys(chord)
        time.sleep(2)
        after = stable_screen(station, 60)
        if differing(menu, after) > 0.01:
            station.screen("escaped")
            raise Failure("the screen changed after the escapes")
        if station.menu_pid() != pid:
            raise Failure("the escapes ended the menu")

        step("positive control: a console switch would be seen")
        agent.run("/usr/bin/chvt", "2")
        console = stable_screen(station, 60)
        if differing(menu, console) < 0.05:
            raise Failure("a console switch does not show on the screen, so the escapes prove nothing")
        agent.run("/usr/bin/chvt", "7")
        wait("the menu back on its console", lambda: differing(menu, stable_screen(station, 60)) < 0.01, 60)

        step("Esc ends the session and nodm brings the menu back")
        station.keys("esc")
        pid, screen = new_menu(pid, 240)
        if differing(menu, screen) > 0.01:
            raise Failure("the menu of the new session does not look like the first one")
        return pid

    def gettys():
        return shell("for d in /proc/[0-9]*; do c=$(cat $d/comm 2>/dev/null) || continue; "
                     "case $c in agetty|getty|login) echo \"${d#/proc/} $c\";; esac; done").split("\n")[:-1]

    def consoles(pid):
        front = stable_screen(station, 60)  # the session's screen, to come back to
        step("the SysRq keys are off")
        if shell("cat /proc/sys/kernel/sysrq").strip() != "0":
            raise Failure("kernel.sysrq is not 0")

        step("no getty on tty2-6: logind starts none, none runs, and a switch to each shows no login")
        autovts = shell("busctl get-property org.freedesktop.login1 /org/freedesktop/login1 "
                        "org.freedesktop.login1.Manager NAutoVTs").split()
        if autovts != ["u", "0"]:
            raise Failure(f"logind starts a getty on a switch to a console (NAutoVTs {autovts})")
        for n in range(2, 7):
            agent.run("/usr/bin/chvt", str(n))
            wait(f"tty{n} in front", lambda: shell("cat /sys/class/tty/tty0/active").strip() == f"tty{n}", 30)
            stable_screen(station, 60)
            states = shell(f"systemctl is-active getty@tty{n}.service autovt@tty{n}.service; exit 0").split()
            screen_text = shell(f"cat /dev/vcs{n}")
            if gettys() or any(s in ("active", "activating") for s in states) or "login:" in screen_text:
                station.screen(f"tty{n}")
                raise Failure(f"tty{n} has a getty: {gettys()} {states} {screen_text.strip()[:200]!r}")

        step("seven Ctrl+Alt+Del within 2 s on a console reach systemd and change nothing")
        boot_id = shell("cat /proc/sys/kernel/random/boot_id")
        count = "journalctl -b -o cat --no-pager | grep -c 'ctrl-alt-del.target'; exit 0"
        before = int(shell(count).strip() or 0)
        began = time.monotonic()
        for i in range(7):
            station.chord_now("ctrl", "alt", "delete")
            if i < 6:
                time.sleep(0.15)
        took = time.monotonic() - began
        if took >= 2:
            raise Failure(f"seven Ctrl+Alt+Del took {took:.1f} s to send, not within 2 s")
        wait("systemd to hear Ctrl+Alt+Del", lambda: int(shell(count).strip() or 0) > before, 60)
        jobs = shell("systemctl list-jobs --no-legend; exit 0").strip()
        if jobs or shell("cat /proc/sys/kernel/random/boot_id") != boot_id or station.menu_pid() != pid:
            station.screen("ctrl-alt-del")
            raise Failure(f"seven Ctrl+Alt+Del changed something (jobs: {jobs!r})")
        print(f"sent in {took:.1f} s; {int(shell(count).strip()) - before} new journal lines on "
              "ctrl-alt-del.target, no job, the same boot", flush=True)
        agent.run("/usr/bin/chvt", "7")
        wait("the session back on its console", lambda: differing(front, stable_screen(station, 60)) < 0.01, 60)

    def reboot(menu):
        step("a reboot comes back into the menu")
        agent.call("guest-shutdown", reply=False, mode="reboot")
        wait("the menu to go", lambda: not station.menu_pid(), 120)
        started = time.monotonic()
        wait("the menu after the reboot", station.menu_pid, args.boot_seconds)
        screen = stable_screen(station, 180)
        if differing(menu, screen) > 0.01:
            raise Failure("the menu after the reboot does not look like the first one")
        print(f"menu after the reboot in {time.monotonic() - started:.0f} s", flush=True)
        # On a disk the root fills already, growing it again changes nothing and fails nothing.
        def state():
            return shell("systemctl is-active station-grow-root; exit 0").strip()
        try:
            wait("station-grow-root done", lambda: state() == "active", 60)
        except Failure:
            raise Failure(f"station-grow-root is {state()} after the reboot, with nothing to grow")

    try:
        started = time.monotonic()
        if "grub" in steps:
            grub()
        step(f"boot ({args.firmware}) into the menu")
        pid = wait("the menu", station.menu_pid, args.boot_seconds)
        menu = stable_screen(station, 180)
        boot_time = time.monotonic() - started
        print(f"menu after {boot_time:.0f} s", flush=True)
        station.screen("menu")
        folder = shell("sed -n 's/^folder=//p' /etc/rulevion/station.conf | tail -1").strip()
        if not folder.startswith("/"):
            raise Failure(f"the configuration names no station folder ({folder!r})")
        # The kernel at its fixed name, which a kernel update moves to the new one; nothing typed
        # into GRUB without its password.
        cmdline = shell("cat /proc/cmdline").split()
        if ("BOOT_IMAGE=/vmlinuz" not in cmdline or "init=/bin/sh" in cmdline
                or "systemd.unit=rescue.target" in cmdline):
            raise Failure(f"the kernel was booted with {' '.join(cmdline)}")

        step("12345 signs in and db1.out holds his six lines")
        text = signed_in("Иванов Пётр Сергеевич", lambda: station.type("12345\n"))
        if text.split("\r\n")[1:4] != ["1", "Группа 7А", "12345"]:
            raise Failure(f"db1.out holds {text!r}")

        path = "PATH=/usr/sbin:/usr/bin:/sbin:/bin; "
        step("an IPv4 address by DHCP from QEMU's user network")
        address = wait("an IPv4 address", lambda: re.search(
            r"inet (10\.0\.2\.\d+)/", shell(path + "ip -4 -o addr show scope global")), 90)
        print(f"address {address.group(1)}", flush=True)

        step("apt's package lists are there: cifs-utils has a candidate")
        policy = shell(path + "apt-cache policy cifs-utils")
        candidate = re.search(r"Candidate: (\S+)", policy)
        if not candidate or candidate.group(1) == "(none)":
            raise Failure(f"apt knows no cifs-utils to install: {policy!r}")

        step("the root file system has grown to the disk, beyond the image's size")
        image_size = os.path.getsize(args.image)
        def grown():
            size = int(shell(path + "findmnt -bno SIZE /").strip())
            return size if size > image_size else None
        try:
            size = wait("the root file system grown", grown, 120)
        except Failure:
            raise Failure("the root file system did not grow: " + shell(
                path + "findmnt -bno SIZE /; systemctl status --no-pager station-grow-root; exit 0"))
        print(f"root file system {size >> 20} MiB on a disk of "
              f"{(image_size + GROWN_BY) >> 20} MiB (image {image_size >> 20} MiB)", flush=True)
        if shell(path + "systemctl is-failed station-grow-root; exit 0").strip() == "failed":
            raise Failure("station-grow-root failed")

        if "session" in steps:
            pid = session(menu, pid)
        if "consoles" in steps:
            consoles(pid)
        if "reboot" in steps:
            reboot(menu)
        print(f"PASS: boot into the menu {boot_time:.0f} s ({args.firmware}), "
              f"steps: {','.join(['boot'] + steps)}")
        return 0
    except (Failure, OSError, ValueError) as e:
        try:
            station.screen("failed")
        except Exception:  # the machine may be gone
            pass
        print(f"FAIL: {step_name} (after {time.monotonic() - step_started:.0f} s): {e}; "
              f"screenshots in {args.work}", file=sys.stderr)
        return 1
    finally:
        station.stop()


if __name__ == "__main__":
    sys.exit(main())
