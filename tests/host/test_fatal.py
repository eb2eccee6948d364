"""A start that cannot go on ends gamehost with exit 3 and one line naming the
cause; with --on-fatal wait the run goes on as on a phone."""
import os
import socket
import sys
import unittest

SOURCE = os.environ.get("GAME_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, "tests", "fixtures", "pak"))
import hostlib  # noqa: E402
import pakwriter  # noqa: E402

GOOD_MAIN = hostlib.probe_main(on_update=hostlib.exit_after(3))


def packaged(main=GOOD_MAIN):
    """A script package with systool and main, main stored last."""
    package, _ = pakwriter.build([("scripts/systool/systool.lua", hostlib.SYSTOOL.encode()),
                                  ("scripts/main.lua", main.encode())])
    return package


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# Each case: how the world is broken, and a pattern the cause must match (file and line where there is one).
#   main / systool: the loose scripts (None: absent); package: bytes of scriptspak/scripts.pak;
#   plat: PlatformTable.common values.
CASES = [
    dict(name="missing main.lua", main=None,
         cause=r"module 'main' not found: .*/root/scripts/main\.lua, .*no script package"),
    dict(name="syntax error in main.lua", main="local x = 1\nfunction Start(\n",
         cause=r"/root/scripts/main\.lua:3: "),
    dict(name="error() while systool loads", systool="local ok = true\nerror('systool refuses')\n",
         cause=r"/root/scripts/systool/systool\.lua:2: systool refuses"),
    dict(name="bytecode for main", main=None, package_main_bytecode=True,
         cause=r"binary chunks are not accepted"),
    dict(name="truncated package", main=None, systool=None, package=packaged()[:40],
         cause=r"Parse Package Failed! .*scriptspak/scripts\.pak: "),
    dict(name="package with a flipped byte", main=None, systool=None, flip=True,
         cause=r"scripts/main\.lua is in a script package but does not decode"),
    dict(name="config_url at a closed port", plat=dict(config_url="http://127.0.0.1:%d/" % closed_port()),
         cause=r"the version update failed in state 22 \(configuration request failed\)"),
]


class FatalStartTest(hostlib.HostCase):
    def make_world(self, case):
        config = hostlib.config_scripts(plat=hostlib.platform(**case.get("plat", {})))
        world = self.world(main=case.get("main", GOOD_MAIN), systool=case.get("systool", hostlib.SYSTOOL),
                           config=config)
        package = case.get("package")
        if case.get("flip"):
            package = bytearray(packaged())
            package[-3] ^= 0x21
        if case.get("package_main_bytecode"):
            # A compiled chunk where the source should be (LuaJIT's dump starts with ESC 'L' 'J').
            package, _ = pakwriter.build([("scripts/main.lua", b"\x1bLJ\x02\x00fake")])
        if package is not None:
            path = os.path.join(world.root, "scriptspak", "scripts.pak")
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(bytes(package))
        return world

    def test_each_failed_start_ends_with_exit_3_and_its_cause(self):
        for case in CASES:
            with self.subTest(case["name"]):
                world = self.make_world(case)
                run = world.run("--frames", 3000, "--capture", "start+1:%s" % world.path("never.png"))
                self.assertCleanRun(run, 3)
                self.assertEqual(run.exit, "fatal", run.describe())
                lines = run.stderr.splitlines()
                self.assertEqual(len(lines), 1, run.describe())
                self.assertRegex(lines[0], r"^gamehost: fatal: .*" + case["cause"])
                cause = lines[0][len("gamehost: fatal: "):]
                self.assertIn("fatal: " + cause, run.texts(level="Error"), "client.log holds the cause")
                self.assertLess(run.frames, 3000, "ended at the failure, not at --frames")
                self.assertFalse(run.lua("START"), "the game never started")
                self.assertNoRepeats(world)

    def test_on_fatal_wait_keeps_the_run_going(self):
        world = self.make_world(dict(main=None))
        run = world.run("--on-fatal", "wait", "--frames", 40)
        self.assertCleanRun(run, 0)
        self.assertEqual((run.exit, run.frames), ("frames", 41), run.describe())
        self.assertEqual(run.stderr.strip(), "", run.describe())
        fatal = [t for t in run.texts(level="Error") if t.startswith("fatal: ")]
        self.assertEqual(len(fatal), 1, run.describe())
        # Every frame calls the missing Update: one line for it, not one per frame.
        missing = [t for t in run.texts(level="Error") if "FuncName:Update is not exist!" in t]
        self.assertEqual(len(missing), 1, run.describe())
        self.assertNoRepeats(world)

    def assertNoRepeats(self, world):
        """No message follows an identical one of its category and level in client.log as written."""
        last = {}
        with open(os.path.join(world.root, "client.log"), encoding="utf-8", errors="replace") as f:
            for raw in f:
                match = hostlib.LOG_LINE.match(raw.rstrip("\n"))
                if not match:
                    continue
                category, level, text = match.groups()
                self.assertNotEqual(last.get(category), (level, text), "repeated line: %r" % raw)
                last[category] = (level, text)


if __name__ == "__main__":
    unittest.main()
