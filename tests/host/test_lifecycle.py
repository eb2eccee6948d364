"""Start, Update, pause, resume and Stop of scripts that live only in the resource root."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402
from hostlib import START_BY_FRAME, STEP_MS  # noqa: E402

LAUNCH_ORDER = [
    "applicationDidFinishLaunching srcfile: ",
    "TK_SEQ_NUM: 38319",
    "version_dir",
    "screen adapt: ",
    "Key-Path  [VersionUpdateFinsh]",
    "FirstLoader time",
    "require  time",
    "start timer",
]


class LifecycleTest(hostlib.HostCase):
    def test_scripts_run_start_update_pause_resume_stop_in_order(self):
        pause_at, resume_at = START_BY_FRAME + 10, START_BY_FRAME + 15
        world = self.world(main=hostlib.probe_main(on_update="if UPDATES >= 60 then ExitGame() end"))
        events = world.write(world.base, "events.txt", "\n".join([
            "# pause and resume while the game runs",
            "%d pause" % pause_at,
            "",
            "%d resume" % resume_at,
            "%d memory-warning" % (resume_at + 1),
            # Far past the exit: never reaches a script.
            "5000 pause",
            "5001 resume",
        ]) + "\n")
        run = world.run("--events", events)
        self.assertCleanRun(run)
        self.assertEqual(run.exit, "ended")

        tags = run.tags()
        self.assertEqual(tags[:2], ["SYSTOOL", "MAIN"], run.describe())
        self.assertEqual(run.lua("MAIN"), [["MAIN", "1", "true"]])
        self.assertEqual(run.lua("START"), [["START", "0", "0"]], "Start once, with a zeroed clock")
        self.assertEqual(tags.index("START") + 1, tags.index("UPDATE"))
        self.assertEqual(tags[-1], "STOP", "Stop is the last script call")
        self.assertEqual(run.lua("STOP"), [["STOP", "60"]], "exactly one Stop, right after the 60th Update")

        deactive, active = run.lua("DEACTIVE"), run.lua("BEFOREACTIVE")
        self.assertEqual(len(deactive), 1, run.describe())
        self.assertEqual(len(active), 1, run.describe())

        updates = run.lua("UPDATE")
        self.assertEqual([int(u[1]) for u in updates], list(range(1, 61)))
        # The clock goes on while paused, so the first Update after the resume spans the paused ticks.
        first_after_resume = int(active[0][1])  # index of that Update in the list
        paused_steps = resume_at - pause_at + 1
        step = STEP_MS / 1000
        for i, u in enumerate(updates):
            expected = paused_steps * step if i == first_after_resume else step
            self.assertAlmostEqual(float(u[3]), expected, places=9, msg="elapse: %s" % u)
            self.assertEqual(u[4:], ["true", "true"], "now and elapse match Status: %s" % u)
        now_ms = [hostlib.ms(u[2]) for u in updates]
        steps = [STEP_MS] * 59
        steps[first_after_resume - 1] = paused_steps * STEP_MS
        self.assertEqual([b - a for a, b in zip(now_ms, now_ms[1:])], steps, "one step per frame")
        # The paused ticks still count: the first Update after the resume runs in frame resume_at.
        self.assertEqual(now_ms[first_after_resume], resume_at * STEP_MS, run.describe())
        # While paused the shell renders nothing: no Update in the five paused ticks.
        self.assertEqual(int(active[0][1]), int(deactive[0][1]), run.describe())
        # The frame clock starts with the launch and moves one step per frame, so
        # an event delivered before frame N sees the time of frame N - 1.
        self.assertEqual(hostlib.ms(deactive[0][2]), (pause_at - 1) * STEP_MS, "paused before frame %d" % pause_at)
        # No Update ran while paused, so Status still holds the last time before the pause.
        self.assertEqual(hostlib.ms(active[0][2]), (pause_at - 1) * STEP_MS, "resumed before frame %d" % resume_at)
        self.assertLess(tags.index("DEACTIVE"), tags.index("BEFOREACTIVE"))
        self.assertIn("applicationDidEnterBackground", "\n".join(run.texts()))
        self.assertIn("ClientApp::ReceiveMemoryWarning", "\n".join(run.texts()))

    def test_launch_log_order_and_previous_log_kept_in_cache(self):
        world = self.world(main=hostlib.probe_main(on_start='loginfo("RUN", "first")', on_update=hostlib.exit_after(3)))
        record = world.path("record.txt")
        first = world.run("--record", record)
        self.assertCleanRun(first)
        self.assertInOrder(first.texts(category="engine"), LAUNCH_ORDER, first.describe())

        # Shell calls made while the native init runs are frame 0.
        calls = hostlib.read_record(record)
        self.assertTrue(all(len(c) == 3 for c in calls), calls[:5])
        by_method = {}
        for frame, kind, details in calls:
            for key in ("getSdcardRootPath", "playAnimation"):
                if kind == "shell" and key in details:
                    by_method.setdefault(key, frame)
        self.assertEqual(by_method, {"getSdcardRootPath": 0, "playAnimation": 0}, calls[:20])

        with open(os.path.join(world.root, "client.log"), "rb") as f:
            first_log = f.read()
        world.write(world.root, "scripts/main.lua",
                    hostlib.probe_main(on_start='loginfo("RUN", "second")', on_update=hostlib.exit_after(3)))
        second = world.run()
        self.assertCleanRun(second)
        with open(os.path.join(world.cache, "last_client.log"), "rb") as f:
            self.assertEqual(f.read(), first_log, "the previous client.log is copied byte for byte")
        self.assertEqual(second.lua("RUN"), [["RUN", "second"]], "client.log holds only the new run")


if __name__ == "__main__":
    unittest.main()
