"""Taps on controls of a game scene land where the controls are drawn: through
the scene camera for world groups, through a group's own camera for the
fixed groups, and the group drawn on top takes a tap first."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402
from test_controls import main  # noqa: E402

# The scene camera at world (1000, 500); group 100 keeps its camera at the origin.
GAME_SCENE = """
    local game = CCGameScene:create()
    driver:replaceScene(game)
    local E = driver:getEyeDistance()
    game:getCamera():setEye(1000, 500, E)
    game:getCamera():setCenter(1000, 500, 0)
    local function GBUTTON(name, group, x, y)
        local button = CCControlSpriteButton:create(ColorLayer.create(200, 100, 50, 255, 100, 50))
        button:setZoomOnTouchDown(false)
        button:setPosition(x, y)
        game:addToRenderGroup(button, group, 0, 0)
        button:setEventHandler(511, LOGGER(name))
        WATCH[name] = button
    end
    GBUTTON("world", 50, 1000, 500)
    GBUTTON("hidden", 50, 1000, 700)
    GBUTTON("fixed", 100, 0, 200)
"""


class GameSceneTouchTest(hostlib.HostCase):
    def test_taps_reach_the_control_drawn_under_them(self):
        world = self.world(main=main(GAME_SCENE, 40))
        path = world.write(world.base, "events.txt", """\
start+5 touch-begin 0 480 320    # the screen centre: world (1000, 500)
start+10 touch-end 0 480 320
start+20 touch-begin 1 480 120   # fixed (0, 200) in group 100, over world (1000, 700)
start+25 touch-end 1 480 120
""")
        run = world.run("--events", path, "--size", "960x640")
        self.assertCleanRun(run)
        self.assertEqual(run.lua("START_FAILED"), [])
        events = [(r[1], int(r[2]), float(r[4]), float(r[5])) for r in run.lua("EV")]
        by_name = {}
        for name, event, x, y in events:
            by_name.setdefault(name, []).append((event, x, y))
        self.assertEqual([e for e, _, _ in by_name.get("world", [])], [1, 32], events)
        self.assertEqual(by_name["world"][0][1:], (1000.0, 500.0), "the touch as a world point")
        self.assertEqual([e for e, _, _ in by_name.get("fixed", [])], [1, 32], events)
        self.assertEqual(by_name["fixed"][0][1:], (0.0, 200.0), "the touch in group 100's camera")
        self.assertNotIn("hidden", by_name, events)


if __name__ == "__main__":
    unittest.main()
