"""Touch controls driven by the events file's touch lines: sprite buttons with
their touch animation and events, panels that take what falls on them, two
fingers, far moves measured against the screen's density, and hit tests under
turned parents. Frames are shell ticks counted from the one Start ran in."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402
from hostlib import probe_main  # noqa: E402

# Every handler logs EV <name> <event> <frame> <x> <y>; every Update logs the
# scale each named control had after the frame before. FRAME is the tick being
# handled, counted from Start's tick (START_TICK).
CONTROLS = """
    local driver = FrameDriver.shared()
    local scene = Scene.create()
    driver:replaceScene(scene)
    START_TICK = driver:getTotalFrames() + 1
    WATCH = {}
    function TICK() return driver:getTotalFrames() + 1 - START_TICK end
    function LOGGER(name)
        return function(event, control, point)
            loginfo("EV", name, event, TICK(), string.format("%.1f", point.x), string.format("%.1f", point.y))
            if ON_EVENT then ON_EVENT(name, event, control) end
        end
    end
    function BUTTON(name, parent, x, y)
        local button = CCControlSpriteButton:create(ColorLayer.create(200, 100, 50, 255, 100, 50))
        button:setPosition(x, y)
        parent:addChild(button)
        button:setEventHandler(511, LOGGER(name))
        WATCH[name] = button
        return button
    end
    function PANEL(name, parent, x, y, w, h)
        local panel = CCControlPanel:create()
        panel:setContentSize(w, h)
        panel:setPosition(x, y)
        parent:addChild(panel)
        panel:setEventHandler(511, LOGGER(name))
        return panel
    end
    SCENE = scene
"""
WATCH = """
    if WATCH then
        for name, node in pairs(WATCH) do
            loginfo("SC", name, TICK() - 1, string.format("%.3f", (node:getScale())))
        end
    end
    if REPLACED and TICK() == 30 then
        collectgarbage("collect")
        loginfo("WEAK", tostring(REPLACED[1] == nil))
    end
    if TICK and TICK() == END_TICK then ExitGame() end
"""


def main(setup, end_tick):
    return probe_main(on_start=CONTROLS + setup + "\n    END_TICK = %d" % end_tick, on_update=WATCH)


class ControlsTest(hostlib.HostCase):
    def run_controls(self, setup, events, end_tick, *args):
        world = self.world(main=main(setup, end_tick))
        path = world.write(world.base, "events.txt", events)
        record = world.path("record.txt")
        run = world.run("--events", path, "--record", record, *args)
        self.assertCleanRun(run)
        self.assertEqual(run.lua("START_FAILED"), [])
        events = [(r[1], int(r[2]), int(r[3]), float(r[4]), float(r[5])) for r in run.lua("EV")]
        scales = {(r[1], int(r[2])): float(r[3]) for r in run.lua("SC")}
        return run, events, scales, hostlib.read_record(record)

    def events_of(self, events, name):
        return [(e[1], e[2]) for e in events if e[0] == name]

    def assertEvents(self, events, name, expected):
        """The events in order, each at its frame give or take one."""
        got = self.events_of(events, name)
        self.assertEqual([e for e, _ in got], [e for e, _ in expected], (name, got))
        for (_, frame), (_, want) in zip(got, expected):
            self.assertLessEqual(abs(frame - want), 1, (name, got, expected))

    def test_tap_in_place_animates_then_sends_the_release(self):
        # P = 5, R = 55; a second press at R + 5 hands over the pending 32 at once.
        run, events, scales, _ = self.run_controls(
            'BUTTON("zoom", SCENE, 480, 320)\n'
            'BUTTON("still", SCENE, 200, 100):setZoomOnTouchDown(false)\n'
            'local big = BUTTON("big", SCENE, 700, 500) big:setScale(2)',
            """\
start+5 touch-begin 0 480 320
start+55 touch-end 0 480 320
start+60 touch-begin 0 480 320   # during the release animation
start+70 touch-end 0 480 320
start+5 touch-begin 1 200 540
start+55 touch-end 1 200 540
start+5 touch-begin 2 700 140
start+55 touch-end 2 700 140
""", 110)
        self.assertEvents(events, "zoom", [(1, 5), (32, 60), (1, 60), (32, 90)])
        self.assertEqual(events[0][3:], (480.0, 320.0), "the point is the touch in scene coordinates")
        # The second press shrinks from wherever the release had got to.
        for frame, scale in ((15, 0.9), (70, 0.9), (80, 1.1), (92, 1.0), (100, 1.0)):
            self.assertAlmostEqual(scales[("zoom", frame)], scale, delta=0.021, msg="frame %d" % frame)
        self.assertEvents(events, "still", [(1, 5), (32, 55)])
        self.assertTrue(all(scales[("still", f)] == 1.0 for f in range(5, 100)))
        for frame, scale in ((15, 1.8), (65, 2.2), (77, 2.0), (100, 2.0)):
            self.assertAlmostEqual(scales[("big", frame)], scale, delta=0.041, msg="frame %d" % frame)
        self.assertEvents(events, "big", [(1, 5), (32, 75)])

    def test_drags_and_far_moves_against_the_screen_density(self):
        # No --dpi: 960x640 at 5 inches is 230.75 dots per inch, so 0.175 inch
        # is 40.4 pixels.
        setup = ''.join('BUTTON("%s", SCENE, %d, 320):setZoomOnTouchDown(false)\n' % (n, x)
                        for n, x in (("drag", 150), ("near", 400), ("far", 650), ("excursion", 850)))
        run, events, _, record = self.run_controls(setup, """\
start+2 touch-begin 0 150 320
start+3 touch-move 0 210 320   # 60 pixels right: out of the 100-wide box
start+4 touch-move 0 215 320
start+5 touch-move 0 160 320   # back inside
start+6 touch-move 0 150 320
start+7 touch-end 0 150 320
start+2 touch-begin 1 400 320
start+3 touch-move 1 440 320   # 40 pixels: not far
start+4 touch-end 1 400 320
start+2 touch-begin 2 650 320
start+3 touch-move 2 691 320   # 41 pixels: far
start+4 touch-end 2 650 320
start+2 touch-begin 3 850 320
start+3 touch-move 3 850 300
start+4 touch-end 3 850 320    # 20 pixels away and back: still a tap
""", 20, "--size", "960x640", "--inches", "5")
        self.assertEqual([e for e, _ in self.events_of(events, "drag")], [1, 16, 4, 8, 2, 64])
        self.assertEqual([e for e, _ in self.events_of(events, "near")], [1, 2, 32])
        self.assertEqual([e for e, _ in self.events_of(events, "far")], [1, 2, 64])
        self.assertEqual([e for e, _ in self.events_of(events, "excursion")], [1, 2, 32])
        asks = [r for r in record if r[1] == "shell" and "getDPI" in r[2]]
        self.assertEqual(len(asks), 1, record)

    def test_far_moves_count_window_pixels_under_a_larger_frame(self):
        # 1440x960 at 160 dots per inch: 28 pixels is far; design points are 1.5 pixels.
        setup = ('BUTTON("thirty", SCENE, 300, 320):setZoomOnTouchDown(false)\n'
                 'BUTTON("twentysix", SCENE, 600, 320):setZoomOnTouchDown(false)\n')
        _, events, _, _ = self.run_controls(setup, """\
start+2 touch-begin 0 450 480
start+3 touch-move 0 480 480
start+4 touch-end 0 450 480
start+2 touch-begin 1 900 480
start+3 touch-move 1 926 480
start+4 touch-end 1 900 480
""", 10, "--size", "1440x960", "--dpi", "160")
        self.assertEqual([e for e, _ in self.events_of(events, "thirty")], [1, 2, 64])
        self.assertEqual([e for e, _ in self.events_of(events, "twentysix")], [1, 2, 32])
        self.assertEqual([e[3:] for e in events if e[0] == "thirty"][0], (300.0, 320.0))

    def test_cancel_returns_to_the_base_scale_without_a_release(self):
        _, events, scales, _ = self.run_controls('BUTTON("b", SCENE, 480, 320)', """\
start+5 touch-begin 0 480 320
start+10 touch-cancel 0 480 320
""", 40, "--dpi", "160")
        self.assertEvents(events, "b", [(1, 5), (128, 10)])
        self.assertAlmostEqual(scales[("b", 15)], 1.0, delta=0.001)
        self.assertAlmostEqual(scales[("b", 35)], 1.0, delta=0.001)

    def test_fingers_stacking_and_priorities(self):
        setup = """
    BUTTON("A", SCENE, 200, 320)
    BUTTON("B", SCENE, 500, 320)
    BUTTON("under", SCENE, 800, 320)
    PANEL("over", SCENE, 700, 250, 200, 140)          -- added later: drawn over "under"
    PANEL("back", SCENE, 100, 450, 200, 140)
    BUTTON("front", SCENE, 200, 520)                  -- drawn over "back"
    BUTTON("low", SCENE, 600, 520):setTouchPriority(1)
    PANEL("high", SCENE, 500, 450, 200, 140)
    WATCH = {}
"""
        _, events, _, _ = self.run_controls(setup, """\
start+2 touch-begin 0 200 320
start+3 touch-begin 1 500 320
start+4 touch-begin 2 200 320   # a second finger on A, which holds touch 0
start+5 touch-end 1 500 320
start+6 touch-end 0 200 320
start+6 touch-end 2 200 320
start+10 touch-begin 3 800 320
start+11 touch-end 3 800 320
start+12 touch-begin 3 200 120
start+13 touch-end 3 200 120
start+14 touch-begin 3 600 120  # drawn over the panel but asked after it
start+15 touch-move 3 600 60    # 60 pixels: far at 160 dots per inch
start+16 touch-end 3 600 120
""", 50, "--dpi", "160")
        self.assertEvents(events, "A", [(1, 2), (32, 26)])
        self.assertEvents(events, "B", [(1, 3), (32, 25)])
        self.assertEvents(events, "over", [(32, 11)])
        self.assertEvents(events, "under", [])
        self.assertEvents(events, "front", [(1, 12), (32, 33)])
        self.assertEvents(events, "back", [])
        self.assertEvents(events, "high", [(64, 16)])
        self.assertEvents(events, "low", [])

    def test_hit_tests_follow_turned_and_scaled_parents(self):
        setup = """
    local parent = Node.create()
    parent:setPosition(200, 100)
    parent:setScale(2)
    parent:setRotation(90)
    SCENE:addChild(parent)
    local b = BUTTON("turned", parent, 0, 0)
    b:setZoomOnTouchDown(false)
    local x0, y0 = b:convertToWorldSpace(0, 0)
    local x1, y1 = b:convertToWorldSpace(100, 50)
    loginfo("BOX", string.format("%.1f %.1f %.1f %.1f", x0, y0, x1, y1))
    WATCH = {}
"""
        run, events, _, _ = self.run_controls(setup, """\
start+2 touch-begin 0 290 540   # inside the box only without the turn
start+3 touch-end 0 290 540
start+4 touch-begin 0 200 450   # inside the turned, doubled box
start+5 touch-end 0 200 450
""", 10, "--dpi", "160")
        self.assertEvents(events, "turned", [(1, 4), (32, 5)])
        self.assertEqual(run.lua("BOX")[0][1], "150.0 200.0 250.0 0.0")

    def test_handlers_that_tear_the_tree_down(self):
        setup = """
    local holder = Node.create()
    SCENE:addChild(holder)
    BUTTON("self", SCENE, 200, 320)
    BUTTON("inpanel", holder, 600, 320)
    BUTTON("released", SCENE, 800, 500)
    WATCH = {}
    local weak = setmetatable({}, {__mode = "v"})
    local replaced = function() end
    weak[1] = replaced
    local probe = CCControlPanel:create()
    probe:setEventHandler(32, replaced)
    probe:setEventHandler(32, function() end)
    replaced = nil
    REPLACED = weak
    ON_EVENT = function(name, event, control)
        if name == "self" and event == 1 then control:removeFromParent() end
        if name == "inpanel" and event == 32 then holder:removeFromParent() end
    end
"""
        run, events, _, _ = self.run_controls(setup, """\
start+2 touch-begin 0 200 320
start+3 touch-move 0 210 320
start+4 touch-end 0 200 320
start+2 touch-begin 1 600 320
start+4 touch-end 1 600 320
start+2 touch-begin 2 800 140
start+4 touch-end 2 800 140
start+10 touch-begin 1 600 320   # its pending 32 removes the panel: no 1 follows
start+11 touch-end 1 600 320
start+12 touch-begin 2 800 140
start+13 touch-end 2 800 140
""", 40, "--dpi", "160")
        self.assertEvents(events, "self", [(1, 2)])
        self.assertEvents(events, "inpanel", [(1, 2), (32, 10)])
        self.assertEvents(events, "released", [(1, 2), (32, 12), (1, 12), (32, 33)])
        self.assertEqual(run.lua("WEAK"), [["WEAK", "true"]], "a replaced handler is released")

    def test_edit_box_events_and_typed_text(self):
        setup = """
    WATCH = {}
    local function box(name, x)
        local b = InputBox:create(200, 40)
        b:setPosition(x, 320)
        SCENE:addChild(b)
        b:registerEditBoxScriptHandler(function(event, self)
            loginfo("BOX", name, event, TICK(), self:getText())
        end)
        return b
    end
    box("plain", 200)
    local short = box("short", 700)
    short:setMaxLength(3)
    short:setText("abcdef")
    loginfo("SHORT", short:getText())
    LATER = short
"""
        run, _, _, _ = self.run_controls(setup, """\
start+2 ime-insert lost          # nobody edits yet
start+3 touch-begin 0 200 320
start+4 touch-end 0 200 320
start+5 ime-insert h\u00e9llo
start+7 ime-return
start+8 ime-insert after the return
start+9 touch-begin 0 700 320
start+10 touch-end 0 700 320
start+11 ime-insert x
start+12 touch-begin 0 200 600   # elsewhere: the keyboard closes
start+13 touch-end 0 200 600
""", 20, "--dpi", "160")
        self.assertEqual(run.lua("SHORT"), [["SHORT", "abc"]])
        boxes = [(r[1], int(r[2]), int(r[3]), r[4] if len(r) > 4 else "") for r in run.lua("BOX")]
        self.assertEqual([(n, e, f) for n, e, f, _ in boxes if n == "plain"],
                         [("plain", 1, 3), ("plain", 2, 3), ("plain", 6, 3), ("plain", 8, 5), ("plain", 9, 7),
                          ("plain", 7, 7), ("plain", 3, 7), ("plain", 4, 7)])
        self.assertIn(("plain", 8, 5, "h\u00e9llo"), boxes)
        # The full box takes nothing more, so no 8; a tap elsewhere ends the editing.
        self.assertEqual([e for n, e, _, _ in boxes if n == "short"], [1, 2, 6, 7, 3, 4])

    def test_slider_follows_the_touch_along_its_track(self):
        setup = """
    WATCH = {}
    local slider = SliderBar:create(ColorLayer.create(80, 80, 80, 255, 200, 20),
                                    ColorLayer.create(0, 200, 0, 255, 200, 20),
                                    ColorLayer.create(255, 255, 255, 255, 20, 20))
    slider:setPosition(480, 320)
    SCENE:addChild(slider)
    slider:setEventHandler(256, LOGGER("slider"))
    SLIDER = slider
    ON_EVENT = function() loginfo("VALUE", string.format("%.3f", SLIDER:getValue()), SLIDER:getContentSize()) end
"""
        run, events, _, _ = self.run_controls(setup, """\
start+2 touch-begin 0 530 320   # three quarters along the 200-point track
start+3 touch-end 0 530 320
start+4 touch-begin 0 530 320   # the same value: no event
start+5 touch-move 0 900 320    # past the end: 1
start+6 touch-end 0 900 320
""", 10, "--dpi", "160")
        self.assertEqual(run.lua("VALUE"), [["VALUE", "0.750", "200", "20"], ["VALUE", "1.000", "200", "20"]])
        self.assertEvents(events, "slider", [(256, 2), (256, 5)])

    def test_push_button_sizes_itself_by_its_title_and_taps_like_a_sprite_button(self):
        setup = """
    WATCH = {}
    local button = PushButton:create("Attack", "DejaVuSans", 20)
    button:setPosition(480, 320)
    SCENE:addChild(button)
    button:setEventHandler(511, LOGGER("push"))
    WATCH.push = button
    local tw, th = button:getTitleLabel():getContentSize()
    loginfo("SIZE", tw + 16, th + 4, button:getContentSize())
    local panel = CCScale9SpriteUI:create()
    button:setBackgroundForState(panel, 1)
    button:setPreferredSize(200, 60)
    button:setIsTitleShadow(true)
    button:setTitleStrokeColor(255, 0, 0)
    loginfo("SIZE", 200, 60, button:getContentSize())
    loginfo("SIZE", 200, 60, panel:getContentSize())
    loginfo("BAD", tostring(PushButton:create(1)), tostring(button:setTitleStrokeSize("x")),
            tostring(PushButton.setBackgroundForState(button, nil, 1)))
"""
        run, events, scales, _ = self.run_controls(setup, """\
start+5 touch-begin 0 480 320
start+55 touch-end 0 480 320
""", 90, "--dpi", "160")
        for _, want_w, want_h, w, h in run.lua("SIZE"):
            self.assertEqual((float(w), float(h)), (float(want_w), float(want_h)))
        self.assertEqual(run.lua("BAD"), [["BAD", "nil", "nil", "nil"]])
        bad = [t for t in run.texts() if "PushButton:create" in t or "setTitleStrokeSize" in t]
        self.assertEqual(len(bad), 2, bad)
        self.assertEvents(events, "push", [(1, 5), (32, 75)])
        for frame, scale in ((15, 0.9), (65, 1.1), (77, 1.0)):
            self.assertAlmostEqual(scales[("push", frame)], scale, delta=0.021, msg="frame %d" % frame)

    def test_unregistered_edit_box_handler_is_released(self):
        setup = """
    WATCH = {}
    local b = InputBox:create(200, 40)
    b:setPosition(480, 320)
    SCENE:addChild(b)
    local weak = setmetatable({}, {__mode = "v"})
    local f = function(event) loginfo("BOX", event) end
    weak[1] = f
    b:registerEditBoxScriptHandler(f)
    b:unregisterEditBoxScriptHandler()
    f = nil
    REPLACED = weak
"""
        run, _, _, _ = self.run_controls(setup, """\
start+2 touch-begin 0 480 320
start+3 touch-end 0 480 320
start+4 ime-insert typed
""", 40, "--dpi", "160")
        self.assertEqual(run.lua("BOX"), [])
        self.assertEqual(run.lua("WEAK"), [["WEAK", "true"]])


CLIPPED = """
    local function clipper(parent, x, y, w, h)
        local c = CCControlClipper:create()
        c:setContentSize(w, h)
        c:setPosition(x, y)
        parent:addChild(c)
        return c
    end
    -- A full-screen red layer shown only in 380-579 x 270-369.
    local c = clipper(SCENE, 380, 270, 200, 100)
    c:addChild(ColorLayer.create(255, 0, 0, 255))
    -- Green in the part of a nested clipper that lies inside its outer one:
    -- the outer covers 50-149 x 50-149, the inner 100-199 x 100-199.
    local outer = clipper(SCENE, 50, 50, 100, 100)
    local inner = clipper(outer, 50, 50, 100, 100)
    local layer = ColorLayer.create(0, 255, 0, 255, 960, 640)
    layer:setPosition(-100, -100)
    inner:addChild(layer)
    -- Under a parent of scale 0.5 at (700, 100): the box shrinks with the drawing.
    local half = Node.create()
    half:setPosition(700, 100)
    half:setScale(0.5)
    SCENE:addChild(half)
    local small = clipper(half, 0, 0, 200, 100)
    local blue = ColorLayer.create(0, 0, 255, 255, 960, 640)
    blue:setPosition(-100, -100)
    small:addChild(blue)
    local vx, vy, vw, vh = small:getViewRect()
    loginfo("VIEW", vx, vy, vw, vh)
    -- A button sticking out of the top of a clipper: 100 x 50 centred at (480, 520),
    -- the clipper showing 400-599 x 450-519.
    local shown = clipper(SCENE, 400, 450, 200, 70)
    BUTTON("half-hidden", shown, 80, 70):setZoomOnTouchDown(false)
    WATCH = {}
"""


class ClipperTest(hostlib.HostCase):
    def run_clipped(self, size, scale):
        world = self.world(main=main(CLIPPED, 20))
        path = world.write(world.base, "events.txt", """\
start+2 touch-begin 0 %s %s   # on the hidden half
start+3 touch-end 0 %s %s
start+4 touch-begin 0 %s %s   # on the shown half
start+5 touch-end 0 %s %s
""" % tuple(str(v * scale) for v in (480, 100, 480, 100, 480, 130, 480, 130)))
        png = world.path("clip.png")
        run = world.run("--events", path, "--capture", "start+10:" + png, "--size", size, "--dpi", "160")
        self.assertCleanRun(run)
        return run, hostlib.read_png(png)[2]

    def test_children_draw_and_take_touches_only_inside(self):
        for size, k in (("960x640", 1), ("1440x960", 1.5)):
            with self.subTest(size):
                run, rows = self.run_clipped(size, k)

                def px(x, y):  # scene point (x, y) in window pixels of the capture
                    return rows[int((640 - y) * k)][int(x * k)][:3]
                for x, y, want in ((381, 271, (255, 0, 0)), (578, 368, (255, 0, 0)), (379, 300, (0, 0, 0)),
                                   (580, 300, (0, 0, 0)), (480, 269, (0, 0, 0)), (480, 370.5, (0, 0, 0)),
                                   (101, 101, (0, 255, 0)), (148, 148, (0, 255, 0)), (151, 120, (0, 0, 0)),
                                   (120, 151, (0, 0, 0)), (99, 120, (0, 0, 0)),
                                   (701, 101, (0, 0, 255)), (798, 148, (0, 0, 255)), (801, 120, (0, 0, 0)),
                                   (750, 151, (0, 0, 0))):
                    self.assertEqual(px(x, y), want, "scene (%s, %s)" % (x, y))
                self.assertEqual(run.lua("VIEW")[0][1:], ["700", "100", "100", "50"])
                events = [(r[1], int(r[2])) for r in run.lua("EV")]
                self.assertEqual([e for n, e in events if n == "half-hidden"], [1, 32])


if __name__ == "__main__":
    unittest.main()
