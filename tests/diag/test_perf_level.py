"""The quality level seen by a game script through GetClientSCLevel() under
gamehost's virtual clock, with the clock started at its default, just below
2^32 microseconds and at three days.

Every Update logs (Status.NowTime, level). The module counts its time from the
launch, as Status.NowTime does, so a step of S ms puts frame k at k*S ms.
A step of 41 ms gives samples of exactly 25 frames every 1.025 s.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host"))
import hostlib  # noqa: E402

WRAP = 1 << 32
STARTS = [None, WRAP - 35 * 1000000, 3 * 24 * 3600 * 1000000]

SCRIPT = """\
local function num(x) return string.format("%.17g", x) end
function Start() --[[start]] end
function Update(now, elapse)
    --[[update]]
    loginfo("LEVEL", num(now), GetClientSCLevel())
    if now >= END_AT then ExitGame() end
end
function Stop() end
"""


def script(end_at, start="", update=""):
    return ("END_AT = %r\n" % end_at) + SCRIPT.replace("--[[start]]", start).replace("--[[update]]", update)


class QualityLevelHost(hostlib.HostCase):
    def run_level(self, step, end_at, clock_start=None, start="", update="", events=None):
        world = self.world(main=script(end_at, start, update))
        extra = []
        if clock_start is not None:
            extra += ["--clock-start-us", clock_start]
        if events:
            path = world.path("events.txt")
            with open(path, "w") as f:
                f.write("".join("%d %s\n" % e for e in events))
            extra += ["--events", path]
        run = world.run(*extra, step=step, timeout_ms=120000)
        self.assertCleanRun(run)
        return run

    @staticmethod
    def levels(run):
        return [(float(r[1]), int(r[2])) for r in run.lua("LEVEL")]

    def first_change(self, rows, level):
        """The time of the first Update that sees level; the level before is the first row's."""
        found = next((t for t, l in rows if l == level), None)
        self.assertIsNotNone(found, "level %d never seen; last rows %s" % (level, rows[-3:]))
        return found

    def test_a_steady_25_fps_gives_level_1_at_the_first_sample_after_ten_seconds(self):
        for clock_start in STARTS:
            with self.subTest(clock_start=clock_start):
                rows = self.levels(self.run_level(41, 11.0, clock_start))
                self.assertTrue(all(l == 0 for t, l in rows if t <= 10.25), rows[:3])
                # The sample at 10.25 s is taken after that frame; the next Update sees it.
                self.assertAlmostEqual(10.291, self.first_change(rows, 1), places=6)
                self.assertTrue(all(l == 1 for t, l in rows if t > 10.25))

    def test_the_average_of_ten_samples_chooses_the_level(self):
        for step, fps, level in ((33, 31, 0), (34, 30, 1), (52, 20, 2)):
            with self.subTest(fps=fps):
                rows = self.levels(self.run_level(step, 11.5))
                self.assertEqual(level, rows[-1][1])

    def test_quality_returns_only_120_seconds_after_the_change(self):
        # From level 1 on, the script keeps refilling the history with good samples.
        rows = self.levels(self.run_level(41, 131.5, update="if GetClientSCLevel() == 1 then ResumeSCLevel() end"))
        changed = self.first_change(rows, 1)
        back = next(t for t, l in rows if t > changed and l == 0)
        self.assertGreater(back, 10.25 + 120)
        self.assertLess(back, 10.25 + 120 + 1.1)

    def test_nothing_changes_in_the_background_nor_15_seconds_after_the_return(self):
        # Paused at frame 100 (4.1 s), resumed at frame 700 (28.7 s): frozen until 43.7 s.
        for clock_start in STARTS:
            with self.subTest(clock_start=clock_start):
                run = self.run_level(41, 46.0, clock_start, events=[(100, "pause"), (700, "resume")])
                rows = self.levels(run)
                self.assertTrue(all(l == 0 for t, l in rows if t <= 43.7), [r for r in rows if r[1]][:3])
                changed = self.first_change(rows, 1)
                self.assertGreater(changed, 43.7)
                self.assertLess(changed, 43.7 + 1.1)
                texts = run.texts()
                self.assertInOrder(texts, ["applicationDidEnterBackground", "applicationWillEnterForeground"])

    def test_stopwatches_span_forty_minutes(self):
        for clock_start in STARTS:
            with self.subTest(clock_start=clock_start):
                run = self.run_level(
                    10000, 2520.0, clock_start,
                    start="perf = PerformanceModule:sharePerformance() "
                          "loginfo('UNKNOWN', perf:StopSimpleTimer('never'))",
                    update="if not T0 then T0 = now perf:StartSimpleTimer('span') end "
                           "if now - T0 >= 2400 and not DONE then DONE = true "
                           "loginfo('SPAN', string.format('%d', perf:StopSimpleTimer('span'))) end")
                self.assertEqual([["UNKNOWN", "-1"]], run.lua("UNKNOWN"))
                self.assertEqual([["SPAN", "2400000000"]], run.lua("SPAN"))


if __name__ == "__main__":
    unittest.main()
