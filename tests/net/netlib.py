"""Shared fixtures of the network end-to-end tests.

A World is a fresh resource root, application package and working directory;
World.run starts gamehost on it and returns a Run with the exit code and the
parsed client.log. Peers are the test's side of a connection: small socket
helpers that speak the game server's framing (4-byte little-endian length,
then the payload: a 4-byte type and a body), written independently of the
client's code.
"""
import os
import re
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

GAMEHOST = os.path.join(os.environ.get("GAME_BIN_DIR", ""), "gamehost")
SOURCE_DIR = os.environ.get("GAME_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
GAMESERVER = os.path.join(SOURCE_DIR, "tools", "gameserver", "gameserver.py")

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host"))
from hostlib import expand_repeats  # noqa: E402  (a run of identical log lines comes out once, then counted)

LOG_LINE = re.compile(r"^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] (\S+) \((\w+)\): (.*)$")

# Every main script starts with these handlers: each network event becomes one
# loginfo line, and tests add their own code at the markers.
PRELUDE = r"""
scene = 0
frame = 0
function num(x) return string.format("%.17g", x) end
function OnNetRecv(t, id)
    if on_recv then on_recv(t, id) else loginfo("RECV", t, id, Protocal.MsgToHexString()) end
end
function OnNetDisconnect(id)
    loginfo("DISCONNECT", id)
    if on_disconnect then on_disconnect(id) end
end
function OnNetAsyncConnected(ok, seq, id)
    loginfo("ASYNC", tostring(ok), seq, id)
    if on_async then on_async(ok, seq, id) end
end
function OnHandleSceneChange(key)
    loginfo("SCENE", key)
    local previous = scene
    scene = key
    return previous
end
function Start()
    nm = CCNetManager:sharedNetManager()
    nm:Start()
    --[[start]]
end
function Update(now, elapse)
    frame = frame + 1
    if not skip_network then nm:Update() end
    --[[update]]
end
function Stop() loginfo("STOP") end
"""


def main_script(start="", update="", top=""):
    return top + PRELUDE.replace("--[[start]]", start).replace("--[[update]]", update)


def lua_string(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def le32(value):
    return struct.pack("<I", value & 0xFFFFFFFF)


def frame(payload):
    return le32(len(payload)) + payload


def message(msg_type, body=b""):
    return le32(msg_type) + body


def scene_message(scene_type, key, msg_type, body=b""):
    inner = message(msg_type, body)
    return le32(scene_type) + le32(key) + le32(len(inner)) + inner


POLICY_REQUEST = b"<policy-file-request/>\0"
POLICY_ANSWER = (b'<cross-domain-policy><allow-access-from domain="*" to-ports="*" />'
                 b"</cross-domain-policy>\0")


class Peer:
    """One accepted or connected socket of the test, with a receive buffer."""

    def __init__(self, sock):
        self.sock = sock
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.inbox = b""
        self.received = b""

    def send(self, data):
        self.sock.sendall(data)

    def recv_exact(self, n, timeout=10.0):
        deadline = time.monotonic() + timeout
        while len(self.inbox) < n:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("got %d of %d bytes" % (len(self.inbox), n))
            self.sock.settimeout(left)
            data = self.sock.recv(1 << 20)
            if not data:
                raise ConnectionError("closed after %d of %d bytes" % (len(self.inbox), n))
            self.inbox += data
            self.received += data
        out, self.inbox = self.inbox[:n], self.inbox[n:]
        return out

    def recv_frame(self, timeout=10.0):
        (length,) = struct.unpack("<I", self.recv_exact(4, timeout))
        return self.recv_exact(length, timeout)

    def wait_closed(self, timeout=10.0):
        """True when the other side closes within the time."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.sock.settimeout(max(0.01, deadline - time.monotonic()))
            try:
                data = self.sock.recv(65536)
            except socket.timeout:
                continue
            except ConnectionError:
                return True
            if not data:
                return True
            self.inbox += data
        return False

    def reset(self):
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.sock.close()

    def close(self):
        self.sock.close()


class Server:
    """A listener on 127.0.0.1 with a free port; serve() runs a function per connection in threads."""

    def __init__(self, backlog=8):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(backlog)
        self.port = self.sock.getsockname()[1]
        self.threads = []
        self.errors = []

    def accept(self, timeout=20.0):
        self.sock.settimeout(timeout)
        conn, _ = self.sock.accept()
        return Peer(conn)

    def serve(self, *handlers):
        """Accepts one connection per handler, in order, and runs handler(peer) on its own thread."""
        def run():
            try:
                for handler in handlers:
                    peer = self.accept()
                    worker = threading.Thread(target=self._guard, args=(handler, peer), daemon=True)
                    worker.start()
                    self.threads.append(worker)
            except Exception as error:  # reported by check()
                self.errors.append(error)
        thread = threading.Thread(target=run, daemon=True)
        thread.start()
        self.threads.append(thread)

    def _guard(self, handler, peer):
        try:
            handler(peer)
        except Exception as error:
            self.errors.append(error)

    def join(self, timeout=30.0):
        for thread in list(self.threads):
            thread.join(timeout)

    def close(self):
        self.sock.close()


def stop_process(process):
    """Kills a helper process that is still running and closes its pipes."""
    if process.poll() is None:
        process.kill()
    process.wait()
    if process.stdout:
        process.stdout.close()


def free_port():
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


class LogLine:
    def __init__(self, category, level, text):
        self.category, self.level, self.text = category, level, text

    def __repr__(self):
        return "%s (%s): %s" % (self.category, self.level, self.text)


class Run:
    def __init__(self, world, args, proc):
        self.args = args
        self.code, self.stdout, self.stderr = proc.returncode, proc.stdout, proc.stderr
        self.log = world.read_log()

    def lua(self, tag=None):
        """The script's loginfo lines as lists of tab-separated fields, optionally of one tag."""
        rows = [l.text.split("\t") for l in self.log if l.category == "lua" and l.level == "Info"]
        return [r for r in rows if tag is None or r[0] == tag]

    def errors(self):
        return [l.text for l in self.log if l.level == "Error"]

    def describe(self):
        log = "\n".join(map(repr, self.log[-80:]))
        return ("gamehost %s\nexit code %s\nstdout: %s\nstderr: %s\nclient.log (last lines):\n%s"
                % (" ".join(self.args), self.code, self.stdout.strip(), self.stderr.strip()[-3000:], log))


class World:
    """A fresh resource root, package and working directory."""

    def __init__(self, case, main):
        self._tmp = tempfile.TemporaryDirectory(prefix="net-")
        case.addCleanup(self._tmp.cleanup)
        self.base = self._tmp.name
        self.root = os.path.join(self.base, "root")
        self.assets = os.path.join(self.base, "assets")
        self.cwd = os.path.join(self.base, "cwd")
        for d in (self.root, self.assets, self.cwd):
            os.makedirs(d)
        # The configuration scripts the launch requires; the tests' own settings live in main.lua.
        for rel in ("scriptspak/engineconfig.lua", "platform/platform.lua", "scriptspak/device.lua",
                    "scriptspak/cn.lua"):
            self.write(rel, "-- no settings\n")
        self.write("scripts/systool/systool.lua", "SYSTOOL_LOADED = true\n")
        self.write("scripts/main.lua", main)

    def write(self, rel, text, binary=False):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb" if binary else "w") as f:
            f.write(text)
        return path

    def path(self, rel):
        return os.path.join(self.root, rel)

    def read_log(self):
        path = os.path.join(self.root, "client.log")
        lines = []
        if os.path.exists(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                for raw in f:
                    match = LOG_LINE.match(raw.rstrip("\n"))
                    if match:
                        lines.append(LogLine(*match.groups()))
        return expand_repeats(lines)

    def run(self, frames=20000, step=10, timeout_ms=30000):
        args = [GAMEHOST, "--root", self.root, "--assets", self.assets, "--fixed-step", str(step),
                "--frames", str(frames), "--timeout-ms", str(timeout_ms)]
        env = dict(os.environ, EGL_PLATFORM="surfaceless")
        proc = subprocess.run(args, cwd=self.cwd, env=env, capture_output=True, text=True, timeout=120)
        return Run(self, args, proc)


class NetCase(unittest.TestCase):
    def world(self, main):
        return World(self, main)

    def server(self, backlog=8):
        server = Server(backlog)
        self.addCleanup(server.close)
        return server

    def assertCleanRun(self, run):
        """The game ended by itself through ExitGame: no time-out, no crash, no sanitizer report."""
        self.assertEqual(run.code, 0, run.describe())
        self.assertIn("exit=ended", run.stdout, run.describe())
        for marker in ("AddressSanitizer", "runtime error:", "LeakSanitizer"):
            self.assertNotIn(marker, run.stderr, run.describe())

    def assertServerOk(self, server):
        server.join()
        if server.errors:
            raise server.errors[0]
