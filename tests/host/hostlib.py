"""Shared fixtures of the gamehost end-to-end tests.

A World is one fresh resource root, application package (assets) and working
directory under a temporary folder; World.run starts gamehost on it and returns
a Run with the exit code, the summary line and the parsed client.log.
"""
import os
import re
import struct
import subprocess
import tempfile
import unittest
import zlib

GAMEHOST = os.path.join(os.environ.get("GAME_BIN_DIR", ""), "gamehost")

# The login step completes within this many frames of the virtual clock; tests
# that place events or captures after Start count from here.
START_BY_FRAME = 30

# Fixed step of most runs, in milliseconds.
STEP_MS = 10

LOG_LINE = re.compile(r"^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] (\S+) \((\w+)\): (.*)$")
SUMMARY = re.compile(r"^gamehost: frames=(\d+) interval=(\S+) exit=(\w+)$", re.M)


def engineconfig(**values):
    """scriptspak/engineconfig.lua defining ConfigTable; keyword values override the defaults."""
    table = {"fps": 45, "lua_cmd": 0, "error_printer": 0, "http_log": 0, "display_stats": 0}
    table.update(values)
    fields = "".join("    %s = %s,\n" % (k, lua_value(v)) for k, v in table.items())
    return ("ConfigTable = {\n" + fields +
            "    ScriptModule = { gc_stepmul = 200, gc_stepdata = 200,"
            " gc_frame_time = 5000, gc_collect_time = 30 },\n}\n")


def platform(**common):
    """platform/platform.lua defining PlatformTable.common (no film unless overridden)."""
    table = {"no_film": 1, "config_url": "", "ditch_name": "test", "plat_url_device_static": "",
             "login_mode": 0, "token_flag": 1}
    table.update(common)
    fields = "".join("        %s = %s,\n" % (k, lua_value(v)) for k, v in table.items())
    return "PlatformTable = {\n    common = {\n" + fields + "    },\n}\n"


DEVICE = "DeviceInfo = { ANDROID = { ResMem = 60 } }\n"
CN = "LanguageTable = { HELLO = \"hello\" }\n"


def config_scripts(engine=None, plat=None):
    """The four configuration scripts by path relative to the package or root."""
    return {
        "scriptspak/engineconfig.lua": engine if engine is not None else engineconfig(),
        "platform/platform.lua": plat if plat is not None else platform(),
        "scriptspak/device.lua": DEVICE,
        "scriptspak/cn.lua": CN,
    }


def lua_value(value):
    if isinstance(value, str):
        return '"%s"' % value.replace("\\", "\\\\").replace('"', '\\"')
    return str(value)


SYSTOOL = """\
SYSTOOL_LOADED = true
loginfo("SYSTOOL")
"""

# A main script that reports every call it receives. UPDATES counts Update
# calls across reloads (globals survive them), MAIN_LOADS counts loads.
# The markers are replaced by each test's own lines.
PROBE_MAIN = """\
MAIN_LOADS = (MAIN_LOADS or 0) + 1
UPDATES = UPDATES or 0
loginfo("MAIN", MAIN_LOADS, tostring(SYSTOOL_LOADED))
local function num(x) return string.format("%.17g", x) end
--[[on_load]]
function Start()
    loginfo("START", num(Status.NowTime), num(Status.ElapseTime))
    --[[on_start]]
end
function Update(now, elapse)
    UPDATES = UPDATES + 1
    loginfo("UPDATE", UPDATES, num(now), num(elapse), tostring(now == Status.NowTime),
            tostring(elapse == Status.ElapseTime))
    --[[on_update]]
end
function Stop()
    loginfo("STOP", UPDATES)
end
function Deactive()
    loginfo("DEACTIVE", UPDATES, num(Status.NowTime))
end
function BeforeActive()
    loginfo("BEFOREACTIVE", UPDATES, num(Status.NowTime))
end
"""


def probe_main(on_load="", on_start="", on_update=""):
    return (PROBE_MAIN.replace("--[[on_load]]", on_load)
            .replace("--[[on_start]]", on_start)
            .replace("--[[on_update]]", on_update))


def exit_after(updates):
    """on_update lines that end the game after the given number of Update calls."""
    return "if UPDATES == %d then ExitGame() end" % updates


def read_record(path):
    """The --record file as [frame, kind, details] rows."""
    with open(path, encoding="utf-8") as f:
        return [[int(p[0])] + p[1:] for p in (line.rstrip("\n").split("\t", 2) for line in f)]


def ms(seconds_text):
    """A logged time in seconds as whole milliseconds."""
    return round(float(seconds_text) * 1000)


class LogLine:
    def __init__(self, category, level, text):
        self.category, self.level, self.text = category, level, text

    def __repr__(self):
        return "%s (%s): %s" % (self.category, self.level, self.text)


REPEATED = re.compile(r"^\u2026 repeated (\d+) times$")


def expand_repeats(lines):
    """The log writes a run of identical lines once, then "… repeated N times":
    the lines with each run restored (N copies of the category's line before)."""
    expanded, last = [], {}
    for line in lines:
        match = REPEATED.match(line.text)
        if match and line.category in last:
            expanded += [last[line.category]] * int(match.group(1))
            continue
        last[line.category] = line
        expanded.append(line)
    return expanded


def expand_repeats_text(text):
    """expand_repeats on the raw text of a client log."""
    out = []
    for raw in text.splitlines():
        match = LOG_LINE.match(raw)
        out.append((LogLine(*match.groups()), raw) if match else (None, raw))
    expanded, last = [], {}
    for line, raw in out:
        count = REPEATED.match(line.text) if line else None
        if count and line.category in last:
            expanded += [last[line.category]] * int(count.group(1))
            continue
        if line:
            last[line.category] = raw
        expanded.append(raw)
    return "".join(l + "\n" for l in expanded)


class Run:
    """One finished gamehost process."""

    def __init__(self, world, args, proc):
        self.world, self.args = world, args
        self.code, self.stdout, self.stderr = proc.returncode, proc.stdout, proc.stderr
        match = SUMMARY.search(self.stdout)
        self.frames = int(match.group(1)) if match else None
        self.interval = float(match.group(2)) if match else None
        self.exit = match.group(3) if match else None
        self.log = world.read_log()

    def texts(self, level=None, category=None):
        return [l.text for l in self.log
                if (level is None or l.level == level) and (category is None or l.category == category)]

    def lua(self, tag=None):
        """Fields of the script's loginfo lines (tab-separated), optionally of one tag."""
        rows = [t.split("\t") for t in self.texts("Info", "lua")]
        return [r for r in rows if tag is None or r[0] == tag]

    def tags(self):
        return [r[0] for r in self.lua()]

    def describe(self):
        log = "\n".join(map(repr, self.log[-60:]))
        return ("gamehost %s\nexit code %s\nstdout: %s\nstderr: %s\nclient.log (last lines):\n%s"
                % (" ".join(self.args), self.code, self.stdout.strip(), self.stderr.strip()[-3000:], log))


class World:
    """A fresh resource root, package and working directory for one run or more."""

    def __init__(self, case, main=None, systool=SYSTOOL, config=None, config_in_assets=True):
        self._tmp = tempfile.TemporaryDirectory(prefix="gamehost-")
        case.addCleanup(self._tmp.cleanup)
        base = self._tmp.name
        self.root = os.path.join(base, "root")
        self.assets = os.path.join(base, "assets")
        self.cwd = os.path.join(base, "cwd")
        self.base = base
        for d in (self.root, self.assets, self.cwd):
            os.makedirs(d)
        self.cache = os.path.join(self.root, ".cache")
        if config is None:
            config = config_scripts()
        for rel, text in config.items():
            self.write(self.assets if config_in_assets else self.root, rel, text)
        self.write(self.assets, "demo.wvf", "")
        if systool is not None:
            self.write(self.root, "scripts/systool/systool.lua", systool)
        if main is not None:
            self.write(self.root, "scripts/main.lua", main)

    @staticmethod
    def write(top, rel, text):
        path = os.path.join(top, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def path(self, name):
        return os.path.join(self.base, name)

    def read_log(self):
        path = os.path.join(self.root, "client.log")
        if not os.path.exists(path):
            return []
        lines = []
        with open(path, encoding="utf-8", errors="replace") as f:
            for raw in f:
                match = LOG_LINE.match(raw.rstrip("\n"))
                if match:
                    lines.append(LogLine(*match.groups()))
        return expand_repeats(lines)

    def run(self, *extra, step=STEP_MS, timeout_ms=30000, assets=True, root=None):
        args = [GAMEHOST, "--root", root or self.root]
        if assets:
            args += ["--assets", self.assets]
        if step:
            args += ["--fixed-step", str(step)]
        if timeout_ms:
            args += ["--timeout-ms", str(timeout_ms)]
        args += [str(a) for a in extra]
        env = dict(os.environ, EGL_PLATFORM="surfaceless")
        proc = subprocess.run(args, cwd=self.cwd, env=env, capture_output=True, text=True, timeout=240)
        return Run(self, args, proc)


class HostCase(unittest.TestCase):
    """Base of the gamehost tests: worlds, runs and the checks every run shares."""

    def world(self, **kwargs):
        return World(self, **kwargs)

    def assertCleanRun(self, run, code=0):
        """The process ended by itself with the code and printed its summary: no crash, no sanitizer report."""
        self.assertEqual(run.code, code, run.describe())
        self.assertIsNotNone(run.exit, "no summary line\n" + run.describe())
        for marker in ("AddressSanitizer", "runtime error:", "LeakSanitizer"):
            self.assertNotIn(marker, run.stderr, run.describe())

    def assertInOrder(self, texts, needles, msg=""):
        """Each needle is found in a line after the line of the one before."""
        at = -1
        for needle in needles:
            found = next((i for i in range(at + 1, len(texts)) if needle in texts[i]), None)
            self.assertIsNotNone(found, "%r not found after line %d %s" % (needle, at, msg))
            at = found


def read_png(path):
    """(width, height, rows) of an 8-bit RGB or RGBA PNG; rows hold RGBA tuples, top row first."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if depth != 8 or colour not in (2, 6):
        raise ValueError("unsupported PNG depth %d colour %d" % (depth, colour))
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    prev = bytearray(stride)
    rows = []
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        pixels = [tuple(line[i:i + channels]) + ((255,) if channels == 3 else ())
                  for i in range(0, stride, channels)]
        rows.append(pixels)
        prev = line
    return width, height, rows
