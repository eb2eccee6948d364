"""Events and captures can count from the frame Start ran in ("start+N"): they
land on the same script frame on a fresh root (whose first launch releases the
package's files first) and on a used one (whose Start comes earlier)."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402

RED, GREEN = (255, 0, 0, 255), (0, 255, 0, 255)
# A full-screen layer, red until the fifth Update, then green.
MAIN = hostlib.probe_main(
    on_start="""
        local scene = Scene.create()
        layer = ColorLayer.create(255, 0, 0, 255)
        scene:addChild(layer)
        FrameDriver.shared():replaceScene(scene)""",
    on_update="""
        if UPDATES == 5 then
            local scene = Scene.create()
            scene:addChild(ColorLayer.create(0, 255, 0, 255))
            FrameDriver.shared():replaceScene(scene)
        end
        if UPDATES == 12 then ExitGame() end""")
EVENTS = """\
start+3 pause   # Deactive sees the Updates of ticks start+1 and start+2
start+3 resume  # one tick holds both, in file order
start+6 memory-warning
"""


class StartFramesTest(hostlib.HostCase):
    def test_start_relative_frames_on_fresh_and_used_roots(self):
        world = self.world(main=MAIN)
        events = world.write(world.base, "events.txt", EVENTS)
        first_updates = []
        for launch in ("fresh", "used"):
            with self.subTest(launch):
                before, after = world.path(launch + "-4.png"), world.path(launch + "-5.png")
                run = world.run("--events", events, "--capture", "start+4:" + before,
                                "--capture", "start+5:" + after, "--size", "64x64")
                self.assertCleanRun(run)
                self.assertEqual(run.lua("DEACTIVE")[0][1], "2", run.describe())
                self.assertEqual(run.lua("BEFOREACTIVE")[0][1], "2", run.describe())
                self.assertEqual(self.centre(before), RED)
                self.assertEqual(self.centre(after), GREEN)
                first_updates.append(hostlib.ms(run.lua("UPDATE")[0][2]))
        self.assertLess(first_updates[1], first_updates[0], "the used root starts its scripts earlier")

    def test_start_relative_frames_past_the_end_fail(self):
        world = self.world(main=MAIN)
        events = world.write(world.base, "late.txt",
                             "start+400 pause\n5000 pause  # plain frames may lie past the end\n")
        run = world.run("--capture", "start+500:" + world.path("late.png"), "--events", events,
                        "--size", "64x64")
        self.assertCleanRun(run, 1)
        self.assertEqual(run.stderr.splitlines(),
                         ["gamehost: capture frame start+500 not reached (%d frames)" % run.frames,
                          "gamehost: event frame start+400 not reached (%d frames)" % run.frames])
        self.assertFalse(os.path.exists(world.path("late.png")))

    @staticmethod
    def centre(path):
        width, height, rows = hostlib.read_png(path)
        return rows[height // 2][width // 2]


if __name__ == "__main__":
    unittest.main()
