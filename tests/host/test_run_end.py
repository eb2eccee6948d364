"""How a run ends: the exit code, the summary line and what the scripts saw last."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402
from hostlib import exit_after  # noqa: E402

# (name, main's on_update, options, fixed step, exit code, summary exit, stderr needle, Stop calls)
CASES = [
    ("ExitGame from a script", exit_after(5), [], 10, 0, "ended", None, 1),
    ("--frames reached", "", ["--frames", 12], 10, 0, "frames", None, 1),
    ("back key", "", ["--events", "events.txt"], 10, 0, "ended", None, None),
    ("real clock, paced frames", exit_after(4), [], None, 0, "ended", None, 1),
    ("capture never reached", exit_after(3), ["--capture", "100000:never.png"], 10, 1, "ended",
     "gamehost: capture frame 100000 not reached", 1),
    ("script never exits", "", ["--timeout-ms", 1500], 10, 1, "timeout", "gamehost: timeout after ", 0),
    ("popScene on the last scene", "if UPDATES == 4 then FrameDriver.shared():popScene() end", [], 10, 0,
     "ended", None, 1),
]
BACK_KEY_FRAME = 20


class RunEndTest(hostlib.HostCase):
    def test_ways_to_end(self):
        for name, on_update, options, step, code, exit_kind, needle, stops in CASES:
            with self.subTest(name):
                world = self.world(main=hostlib.probe_main(on_update=on_update))
                world.write(world.cwd, "events.txt", "%d key 4\n" % BACK_KEY_FRAME)
                run = world.run(*options, step=step)
                self.assertCleanRun(run, code)
                self.assertEqual(run.exit, exit_kind, run.describe())
                if needle:
                    self.assertIn(needle, run.stderr)
                else:
                    self.assertEqual(run.stderr.strip(), "", run.describe())
                if stops is not None:
                    self.assertEqual(len(run.lua("STOP")), stops, run.describe())
                if stops:
                    self.assertEqual(run.tags()[-1], "STOP", "nothing runs after Stop")
                self.assertFalse(os.path.exists(os.path.join(world.cwd, "never.png")))
                self.check(name, run)

    def check(self, name, run):
        updates = run.lua("UPDATE")
        if name == "--frames reached":
            # ExitGame is acted on at the next frame, which then ends the driver.
            self.assertEqual(run.frames, 13)
        elif name == "back key":
            self.assertEqual(run.frames, BACK_KEY_FRAME, "the back key ends the driver at its frame")
        elif name == "real clock, paced frames":
            self.assertTrue(all(float(u[3]) > 0 for u in updates), updates)
            self.assertTrue(all(u[4:] == ["true", "true"] for u in updates), updates)
        elif name == "popScene on the last scene":
            self.assertEqual(run.lua("STOP"), [["STOP", "4"]], "ends through ExitGame: Stop, then the driver")
        elif name == "script never exits":
            self.assertIn("gamehost: timeout after %d frames" % run.frames, run.stderr)
            self.assertTrue(updates, "the scripts ran until the time-out")


if __name__ == "__main__":
    unittest.main()
