"""Broken command lines, events files, configuration and scripts: a clear exit, never a crash."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402
from hostlib import config_scripts, engineconfig, platform, probe_main, exit_after  # noqa: E402

RUNS_A_WHILE = probe_main(on_update=exit_after(3))
LONG_URL = "http://" + "x" * 293  # 300 bytes: more than a configuration string holds

# Each case: what to change from a healthy world, then what must come out.
#   root: --root relative to the world's folder; events: events file text; args: extra options;
#   config / main: the world's configuration scripts and main script;
#   code, stderr: expected exit code and a pattern of stderr;
#   errors / warnings: (needle, count) of "(Error):" / "(Warning):" lines; interval: summary interval.
CASES = [
    dict(name="missing resource root", root="nowhere", code=2, stderr=r"^gamehost: .*nowhere"),
    dict(name="bad option value", args=["--size", "12"], code=2, stderr=r"^gamehost: .*--size"),
    dict(name="unknown option", args=["--colour", "red"], code=2, stderr=r"^gamehost: .*--colour"),
    dict(name="unknown option last", args=["--bogus"], code=2, stderr=r"^gamehost: unknown option --bogus "),
    dict(name="unknown option with a value", args=["--bogus=1"], code=2,
         stderr=r"^gamehost: unknown option --bogus "),
    dict(name="a flag given a value", args=["--until-exit=1"], code=2,
         stderr=r"^gamehost: option --until-exit takes no value"),
    dict(name="known option last", args=["--frames"], code=2, stderr=r"^gamehost: option --frames needs a value"),
    dict(name="--frames with --until-exit", args=["--frames", 5, "--until-exit"], code=2,
         stderr=r"^gamehost: --frames and --until-exit contradict each other"),
    dict(name="portrait --size", args=["--size", "640x960"], code=2,
         stderr="^gamehost: bad value '640x960' for --size: the game runs in landscape: give WxH with W \u2265 H"),
    dict(name="resource root is a file", root="file.txt", code=2,
         stderr=r"^gamehost: resource root .*file\.txt is not a folder"),
    dict(name="events file is a folder", events_path="cwd", code=2, stderr=r"^gamehost: events .*cwd: is a folder"),
    dict(name="text after an event", events="10 pause now\n", code=2,
         stderr=r"^gamehost: events .*events\.txt:1: unexpected text after 'pause'"),
    dict(name="a comment needs a blank before it", events="10 pause# x\n", code=2,
         stderr=r"^gamehost: events .*events\.txt:1: unknown event 'pause#"),
    dict(name="--name=value forms and trailing comments", main=RUNS_A_WHILE,
         args=["--frames=400", "--size=640x640", "--screen-report=640x960", "--on-fatal=wait"],
         events="90 key 82   # menu\n91 memory-warning\t# a tab before the comment\n"),
    dict(name="malformed events line", events="# ok\n10 pause\n11 jump\n", code=2,
         stderr=r"^gamehost: events .*events\.txt:3: "),
    dict(name="events key without code", events="4 key\n", code=2, stderr=r"^gamehost: events .*events\.txt:1: "),
    dict(name="no configuration scripts", config={}, args=["--frames", 5], main=RUNS_A_WHILE),
    dict(name="main with a syntax error", main="function Start(\n", args=["--frames", 5], code=3,
         stderr=r"^gamehost: fatal: .*main\.lua:2: .*\n$", errors=[("main.lua", None)]),
    dict(name="300-byte config_url", config=config_scripts(plat=platform(config_url=LONG_URL)),
         main=RUNS_A_WHILE, warnings=[("PlatformTable.common.config_url is longer", 1)]),
    dict(name="fps 0 keeps the default interval", config=config_scripts(engine=engineconfig(fps=0)),
         main=RUNS_A_WHILE, interval=1 / 45),
]


class BadInputTest(hostlib.HostCase):
    def test_help_lists_every_option(self):
        world = self.world()
        for flag in ("-h", "--help"):
            run = world.run(flag)
            self.assertEqual(run.code, 0, run.describe())
            for option in ("-h, --help", "--on-fatal exit|wait", "--no-script-print", "start+N", "--name=value"):
                self.assertIn(option, run.stdout)

    def test_cases(self):
        for case in CASES:
            with self.subTest(case["name"]):
                self.check(case)

    def check(self, case):
        world = self.world(main=case.get("main", RUNS_A_WHILE), config=case.get("config"))
        args = list(case.get("args", []))
        if "events" in case:
            args += ["--events", world.write(world.base, "events.txt", case["events"])]
        if "events_path" in case:
            args += ["--events", os.path.join(world.base, case["events_path"])]
        world.write(world.base, "file.txt", "not a folder\n")
        root = os.path.join(world.base, case["root"]) if "root" in case else None
        run = world.run(*args, root=root)

        code = case.get("code", 0)
        if code == 2:
            self.assertEqual(run.code, 2, run.describe())
            self.assertRegex(run.stderr, case["stderr"])
            self.assertEqual(len(run.stderr.splitlines()), 1, run.describe())
            return
        self.assertCleanRun(run, code)
        if "stderr" in case:
            self.assertRegex(run.stderr, case["stderr"])
        for needle, count in case.get("errors", []):
            found = [t for t in run.texts(level="Error") if needle in t]
            self.assertTrue(found if count is None else len(found) == count, run.describe())
        for needle, count in case.get("warnings", []):
            found = [t for t in run.texts(level="Warning") if needle in t]
            self.assertEqual(len(found), count, run.describe())
        if "interval" in case:
            self.assertAlmostEqual(run.interval, case["interval"], places=6)


if __name__ == "__main__":
    unittest.main()
