"""Keyframe animations driven by a game script under gamehost --fixed-step 20.

The script creates its animations in its first Update, right after the first
GameAnimationModule ManualUpdate, and from then on calls ManualUpdate once per
Update, so each frame moves every animation by exactly the frame's 20 ms.
Its setters log (tag, value, time since creation).
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host"))
import hostlib  # noqa: E402

STEP_MS = 20

SCRIPT = """\
local module = GameAnimationModule:Instance()
agent = AnimCoreSAgent:New()
agent:Init(module)
anim_time = nil
local function num(x) return string.format("%.17g", x) end
function setter(tag) return function(v) loginfo("VAL", tag, num(v:GetAsNumeric()), num(anim_time)) end end
function ender(tag) return function() loginfo("END", tag, num(anim_time)) end end
function Start() end
function Update(now, elapse)
    if anim_time == nil then
        module:ManualUpdate()
        anim_time = 0
        --[[create]]
    else
        anim_time = anim_time + elapse
        module:ManualUpdate()
    end
    if anim_time >= 3.5 then ExitGame() end
end
function Stop() agent:delete() end
"""


def script(create):
    return SCRIPT.replace("--[[create]]", create)


class KeyframeHost(hostlib.HostCase):
    def run_script(self, create):
        world = self.world(main=script(create))
        run = world.run(step=STEP_MS)
        self.assertCleanRun(run)
        return run

    def values(self, run, tag):
        """[(value, time)] delivered to the setter with this tag."""
        return [(float(r[2]), float(r[3])) for r in run.lua("VAL") if r[1] == tag]

    def at(self, rows, time):
        """The value delivered in the update at this animation time."""
        found = [v for v, t in rows if abs(t - time) < 1e-6]
        self.assertEqual(1, len(found), "no single value at %s: %s" % (time, rows[:5]))
        return found[0]

    def test_a_fast_animation_reaches_its_end_value_once_then_stops(self):
        run = self.run_script(
            "agent:CreateFastAnimNoOther(setter('ramp'), 0, 100, 2) "
            "agent:CreateFastAnimThreeOther(setter('ended'), 0, 100, 2, false, false, ender('ended'))")
        for tag in ("ramp", "ended"):
            rows = self.values(run, tag)
            self.assertAlmostEqual(50, self.at(rows, 1.0), places=9)
            self.assertAlmostEqual(1, self.at(rows, 0.02), places=9)
            last_value, last_time = rows[-1]
            self.assertEqual(100, last_value)
            self.assertGreater(last_time, 2.0)
            self.assertLess(last_time, 2.0 + STEP_MS / 1000.0 + 1e-9)
            # One value per update until the last, then nothing more.
            self.assertEqual(len(rows), len({t for _, t in rows}))
            self.assertTrue(all(abs(v - min(100, 50 * t)) < 1e-9 for v, t in rows), rows)
        ends = run.lua("END")
        self.assertEqual(1, len(ends))
        self.assertAlmostEqual(self.values(run, "ended")[-1][1], float(ends[0][2]), places=9)
        # The end handler comes after the last value.
        tags = [(r[0], r[1]) for r in run.lua() if r[0] in ("VAL", "END") and r[1] == "ended"]
        self.assertEqual(("END", "ended"), tags[-1])

    def test_looping_wraps_and_a_period_of_zero_loops_as_a_hundredth(self):
        run = self.run_script(
            "agent:CreateFastAnimOneOther(setter('loop'), 0, 1, 1, true) "
            "agent:CreateCustomAnim(setter('zero'), function(t) return t end, true, 0) "
            "agent:CreateCustomAnim(setter('tiny'), function(t) return t end, true, 0.005)")
        loop = self.values(run, "loop")
        self.assertAlmostEqual(0.5, self.at(loop, 2.5), places=6)
        self.assertAlmostEqual(0.5, self.at(loop, 0.5), places=6)
        self.assertGreater(loop[-1][1], 3.4)  # still running
        for tag in ("zero", "tiny"):
            rows = self.values(run, tag)
            self.assertGreater(len(rows), 150)
            self.assertTrue(all(0 < v <= 0.01 + 1e-12 for v, _ in rows[1:]), rows[:10])

    def test_keyframes_closer_than_a_millisecond_are_one_instant(self):
        run = self.run_script(
            "local set = KeyFrameSet() set:AddTimeValue(0, 0) set:AddTimeValue(0.9999, 10) "
            "set:AddTimeValue(1.0004, 20) set:AddTimeValue(3, 30) "
            "agent:CreateKeyAnim(setter('close'), set, false, false)")
        rows = self.values(run, "close")
        # Between the two close keys the earlier one holds (a plain blend would give 12).
        self.assertAlmostEqual(10, self.at(rows, 1.0), places=6)
        self.assertAlmostEqual(20 + 10 * (1.5 - 1.0004) / (3 - 1.0004), self.at(rows, 1.5), places=6)

    def test_an_animation_cannot_be_created_from_inside_a_setter(self):
        run = self.run_script(
            "agent:CreateFastAnimNoOther(function(v) "
            "  loginfo('INNER', tostring(agent:CreateFastAnimNoOther(setter('never'), 0, 1, 1))) end, 0, 1, 0.1) "
            "loginfo('OUTER', tostring(agent:CreateFastAnimNoOther(setter('outer'), 0, 1, 0.1)))")
        inner = run.lua("INNER")
        self.assertGreater(len(inner), 0)
        self.assertTrue(all(r[1] == "false" for r in inner), inner)
        self.assertEqual([["OUTER", "true"]], run.lua("OUTER"))
        self.assertEqual([], self.values(run, "never"))


if __name__ == "__main__":
    unittest.main()
