"""Shared fixtures of the update end-to-end tests.

An UpdateCase has, in fresh temporary folders, a content folder that the test
fills, a published folder written by respublish and served by nginx on a free
loopback port, and client worlds (resource root, application package, working
directory) whose channel settings point config_url at that server. The client
is gamehost with the virtual clock; what it asked for is read from nginx's
access log, what it did from client.log.
"""
import glob
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

SOURCE = os.environ.get("GAME_SOURCE_DIR", "")
BIN = os.environ.get("GAME_BIN_DIR", "")
sys.path.insert(0, os.path.join(SOURCE, "tests", "host"))
sys.path.insert(0, os.path.join(SOURCE, "tools", "respublish"))
import hostlib  # noqa: E402
import resserver  # noqa: E402

RESPUBLISH = os.path.join(BIN, "respublish")
GAMEHOST = os.path.join(BIN, "gamehost")

# Step reports go to this path of the same server; they are not counted.
REPORT_PATH = "/report"

# The tip texts the tests look for on the loading screen.
TIPS = {"loading_tips_6": "CHECK_WIFI", "file_full": "FILE_FULL", "enter_game": "ENTER_GAME",
        "down_fies": "DOWN_FILES"}

FINISH = re.compile(r"Key-Path  \[LoadingFinsh\]  work_module\[(-?\d+)\]   m_loading_state\[(-?\d+)\]")


def engine_config():
    fields = "".join('    %s = "%s",\n' % item for item in TIPS.items())
    return hostlib.engineconfig() + "ConfigTable.LoadingModule = {\n" + fields + "}\n"


# A main script that enters the game, then ends it once the flow has reached a
# final state in the background (or after a cap): it follows client.log.
WATCH_MAIN = """\
local LOG, CAP = %(log)s, %(cap)d
local seen, tail = 0, ""
local function flow_done()
    local f = io.open(LOG, "rb")
    if not f then return false end
    f:seek("set", seen)
    local text = tail .. (f:read("*a") or "")
    seen = f:seek("end")
    f:close()
    tail = text:sub(-64)
    return text:find("m_loading_state%%[110%%]") ~= nil or text:find("m_loading_state%%[102%%]") ~= nil
end
UPDATES = 0
function Start()
    loginfo("START", Status.NowTime)
end
function Update(now, elapse)
    UPDATES = UPDATES + 1
    if UPDATES %% 5 == 0 and flow_done() then ExitGame() end
    if UPDATES == CAP then
        loginfo("CAP", UPDATES)
        ExitGame()
    end
end
function Stop()
    loginfo("STOP", UPDATES)
end
"""


def watch_main(cap_updates=20000):
    """The main script that exits once the flow is done (state 110 or 102)."""
    return lambda log: WATCH_MAIN % {"log": hostlib.lua_value(log), "cap": cap_updates}


class Client:
    """One device: a resource root kept across launches, a package and a cwd."""

    def __init__(self, case, plat=None, main=None):
        self.case = case
        plat = plat if plat is not None else {}
        common = {"config_url": case.server.base_url(), "plat_url_device_static": case.server.base_url() +
                  REPORT_PATH.lstrip("/")}
        common.update(plat)
        self.world = hostlib.World(case, config=hostlib.config_scripts(engine=engine_config(),
                                                                       plat=hostlib.platform(**common)))
        log = os.path.join(self.world.root, "client.log")
        hostlib.World.write(self.world.root, "scripts/main.lua", (main or watch_main())(log))

    @property
    def root(self):
        return self.world.root

    def launch(self, *extra, frames=None, timeout_ms=60000):
        """One gamehost run (virtual clock, 10 ms steps, a small frame); --frames N ends it at frame N."""
        # The failure flows stay on the loading screen, as on a phone.
        args = ["--size", "64x64", "--on-fatal", "wait"] + [str(a) for a in extra]
        if frames:
            args += ["--frames", str(frames)]
        return self.world.run(*args, timeout_ms=timeout_ms)

    def launch_async(self, *extra, frames=None, timeout_ms=60000, step_ms=hostlib.STEP_MS):
        """The same run as a Popen, for tests that act on the server meanwhile."""
        args = [GAMEHOST, "--root", self.world.root, "--assets", self.world.assets, "--fixed-step",
                str(step_ms), "--timeout-ms", str(timeout_ms), "--size", "64x64", "--on-fatal", "wait"] + [str(a) for a in extra]
        if frames:
            args += ["--frames", str(frames)]
        env = dict(os.environ, EGL_PLATFORM="surfaceless")
        return subprocess.Popen(args, cwd=self.world.cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)

    def finish_async(self, proc, timeout=120):
        """Waits for a launch_async run and returns it as a hostlib.Run."""
        out, err = proc.communicate(timeout=timeout)
        proc.stdout, proc.stderr = out, err
        return hostlib.Run(self.world, proc.args, proc)

    def stored(self):
        """{path: (version, bytes or None)} of every version row in the root's packs:
        database packs with their blob, loose-file packs with the file under the root."""
        rows = {}
        for db in sorted(glob.glob(os.path.join(self.root, "pack", "*", "*.tvdb"))):
            loose = os.path.basename(os.path.dirname(db)) == "rawpack"
            connection = sqlite3.connect("file:%s?mode=ro" % db, uri=True)
            try:
                if loose:
                    query = "select file_name, version, null from file_info"
                else:
                    query = ("select i.file_name, i.version, s.content from file_info i left join file_source s"
                             " on i.hash0 = s.hash0 and i.hash1 = s.hash1 and i.hash2 = s.hash2")
                for name, version, content in connection.execute(query):
                    if loose:
                        path = os.path.join(self.root, name.lstrip("/"))
                        content = None
                        if os.path.exists(path):
                            with open(path, "rb") as f:
                                content = f.read()
                    rows[name] = (version, bytes(content) if content is not None else None)
            finally:
                connection.close()
        return rows

    def local_version(self):
        """The overall version the root holds (0 when none is written)."""
        return self.stored().get("/version/remote/version.wvf", (0, None))[0]


class UpdateCase(hostlib.HostCase):
    """A content folder, a published folder behind nginx, and clients."""

    rate = None  # bytes per second per connection, to slow downloads down
    slow_prefix = "/res/"  # the files rate applies to

    def setUp(self):
        if resserver.nginx_binary() is None:
            raise AssertionError("nginx is missing: scripts/setup installs nginx-light")
        tmp = tempfile.mkdtemp(prefix="update-")
        self.addCleanup(shutil.rmtree, tmp, True)
        self.content = os.path.join(tmp, "content")
        self.published = os.path.join(tmp, "published")
        os.makedirs(self.content)
        os.makedirs(self.published)
        self.server = resserver.ResServer(self.published, rate=self.rate, slow_prefix=self.slow_prefix)
        self.server.start()
        self.addCleanup(self.server.stop)

    # ---- publishing -----------------------------------------------------------

    def put(self, files):
        """Writes {virtual path: bytes} into the content folder (None removes a file)."""
        for vpath, data in files.items():
            path = os.path.join(self.content, vpath.lstrip("/"))
            if data is None:
                os.remove(path)
                continue
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)

    def publish(self, *extra):
        done = subprocess.run([RESPUBLISH, self.content, self.published, "--base-url", self.server.base_url()] +
                              [str(a) for a in extra], capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def served(self, relative):
        with open(os.path.join(self.published, relative.lstrip("/")), "rb") as f:
            return f.read()

    def replace_served(self, relative, data):
        path = os.path.join(self.published, relative.lstrip("/"))
        with open(path, "wb") as f:
            f.write(data)

    def published_versions(self):
        """{virtual path: version} of everything published, from respublish's history."""
        versions = {}
        with open(os.path.join(self.published, "respublish.state")) as f:
            for line in f:
                fields = line.rstrip("\n").split("\t")
                if fields[0] == "file":
                    versions[fields[1]] = int(fields[2])
        return versions

    # ---- what the client did ----------------------------------------------------

    def assertStoredMatchesServer(self, client):
        """Every version row of the root names a published file, with its version
        and the server's bytes."""
        published = self.published_versions()
        for vpath, (version, data) in client.stored().items():
            self.assertIn(vpath, published)
            self.assertEqual(version, published[vpath], vpath)
            self.assertEqual(data, self.served(vpath), vpath)

    def requests(self):
        """The URIs nginx answered, step reports left out."""
        return [uri for uri, status, size in self.server.access_log() if not uri.startswith(REPORT_PATH)]

    def paths(self):
        return [uri.split("?")[0] for uri in self.requests()]

    def states(self, run):
        """The states LoadingFinsh ran in, in order."""
        return [int(m.group(2)) for m in (FINISH.search(t) for t in run.texts()) if m]

    def layer_calls(self, run):
        return [t[len("LoadingLayer "):] for t in run.texts() if t.startswith("LoadingLayer ")]

    def assertEndsIn(self, run, state):
        self.assertEqual(self.states(run)[-1:], [state], run.describe())

    def assertRedText(self, run, text):
        """text shown on the loading screen, in red, as the flow's last words."""
        calls = self.layer_calls(run)
        shown = [i for i, c in enumerate(calls) if c == "setString(%s)" % text]
        self.assertTrue(shown, "no setString(%s) in %s" % (text, calls[-20:]))
        self.assertIn("seitipsColor(200, 0, 0)", calls[shown[-1] - 2:shown[-1] + 3], calls[-20:])


def wait_for(predicate, timeout=30, step=0.01):
    """Polls predicate until it is true; False after timeout seconds."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return False
