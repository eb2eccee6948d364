"""Packed sprites on screen under gamehost --size 960x640: interface sprites of
the fixture, written by the tables and by cspritetool, and the failures."""
import os
import shutil
import unittest

import spritelib
import hostlib
from hostlib import START_BY_FRAME, exit_after, probe_main

# Interface sprites of the fixture at known places; each logs its content
# size and texture rectangle from a few frames after the start on.
SHOW = """
local scene = Scene.create()
FrameDriver.shared():replaceScene(scene)
SPRITES = {}
for _, spec in ipairs({{"walk", 100, 100}, {"walk_m", 300, 100}, {"run", 500, 100}, {"cell3", 700, 100},
                       {"icon", 200, 300}, {"nothing", 400, 300}}) do
    local s = CCSpriteUI:createWithResCSpriteLoader("/res/a.csprite", spec[1])
    s:setPosition(spec[2], spec[3])
    scene:addChild(s)
    SPRITES[spec[1]] = s
end
WAIT_FOR = {SPRITES.walk, SPRITES.walk_m, SPRITES.run, SPRITES.cell3, SPRITES.icon}
"""

# Frames run on a virtual clock while pictures decode in real time: until the
# named sprites have their size, each Update spins 10 ms, so the capture frame
# comes long after the pictures did (the test checks LOADED came early enough).
WAIT = """
if not LOADED then
    local t = os.clock() + 0.01
    while os.clock() < t do end
    LOADED = true
    for _, s in ipairs(WAIT_FOR) do
        local w = s:getContentSize()
        if w == 0 then LOADED = false end
    end
    if LOADED then loginfo("LOADED", UPDATES) end
end
"""
CAPTURE_FRAME = START_BY_FRAME + 40
LOADED_BY_UPDATE = 38

REPORT = """
if UPDATES == %d then
    for name, s in pairs(SPRITES) do
        local w, h = s:getContentSize()
        local x, y, rw, rh = s:getTextureRect()
        loginfo("SIZE", name, w, h, x, y, rw, rh)
    end
end
"""


class ScreenTest(hostlib.HostCase):
    def assertLoadedBeforeCapture(self, run):
        loaded = run.lua("LOADED")
        self.assertTrue(loaded and int(loaded[0][1]) <= LOADED_BY_UPDATE, run.describe())

    @staticmethod
    def write_res(world, files):
        """Writes {name: bytes} under the world's <root>/res/."""
        os.makedirs(os.path.join(world.root, "res"), exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(world.root, "res", name), "wb") as f:
                f.write(data)

    def captured(self, world, *extra):
        """Runs the world at 960 x 640, capturing CAPTURE_FRAME; (run, rows)."""
        png = world.path("frame.png")
        run = world.run("--size", "960x640", "--capture", "%d:%s" % (CAPTURE_FRAME, png), *extra)
        self.assertCleanRun(run)
        self.assertLoadedBeforeCapture(run)
        return run, hostlib.read_png(png)[2]

    def run_fixture(self, data):
        world = self.world(main=probe_main(on_start=SHOW, on_update=WAIT + (REPORT % (START_BY_FRAME + 8)) +
                                           exit_after(START_BY_FRAME + 45)))
        self.write_res(world, {"a.csprite": data})
        return self.captured(world)

    def assertNear(self, got, want, tolerance, what):
        for c in range(3):
            self.assertLessEqual(abs(got[c] - want[c]), tolerance, "%s: %r != %r" % (what, got, want))

    def test_fixture_shows_its_frames_from_both_writers(self):
        folder = os.path.join(os.environ.get("TMPDIR", "/tmp"), "sprite-screen-%d" % os.getpid())
        built, table_bytes = spritelib.build_fixture(folder)
        with open(built, "rb") as f:
            tool_bytes = f.read()
        for label, data in (("tables", table_bytes), ("cspritetool", tool_bytes)):
            with self.subTest(label):
                run, rows = self.run_fixture(data)
                sizes = {r[1]: r[2:] for r in run.lua("SIZE")}
                self.assertEqual(sizes["walk"][:2], ["16", "16"], run.describe())
                self.assertEqual(sizes["icon"][:2], ["32", "32"])
                self.assertEqual(sizes["nothing"], ["0", "0", "0", "0", "0", "0"])
                self.assertIn("!! no Animation found with name: nothing", run.texts("Error"))
                # walk at (100, 100): columns 92-107, rows 532-547.
                self.assertEqual(rows[540][95][:3], spritelib.RED)
                self.assertEqual(rows[540][104][:3], spritelib.BLUE)
                self.assertEqual(rows[532][92][:3], spritelib.RED)
                self.assertEqual(rows[547][107][:3], spritelib.BLUE)
                self.assertEqual(rows[540][91][:3], (0, 0, 0))
                self.assertEqual(rows[540][108][:3], (0, 0, 0))
                # walk_m at (300, 100) is mirrored; run at (500, 100) shows walk's frame.
                self.assertEqual(rows[540][295][:3], spritelib.BLUE)
                self.assertEqual(rows[540][304][:3], spritelib.RED)
                self.assertEqual(rows[540][495][:3], spritelib.RED)
                self.assertEqual(rows[540][504][:3], spritelib.BLUE)
                # cell 3: white at alpha 128 over the black clear.
                self.assertNear(rows[540][700], (128, 128, 128), 2, "cell3")
                self.assertNear(rows[340][200], spritelib.ICON, 3, "icon")
        shutil.rmtree(folder)

    def test_plain_pictures_show_whole(self):
        world = self.world(main=probe_main(on_start="""
local scene = Scene.create()
FrameDriver.shared():replaceScene(scene)
P = {}
for i, spec in ipairs({{"/res/p.png", "main"}, {"/res/q.jpg", "*"}, {"/res/r.tga", "default"}}) do
    local s = CCSpriteUI:createWithResCSpriteLoader(spec[1], spec[2])
    s:setPosition(200 * i, 320)
    scene:addChild(s)
    P[i] = s
end
WAIT_FOR = P
""", on_update=WAIT + """
if UPDATES == %d then
    for i, s in ipairs(P) do loginfo("PSIZE", i, s:getContentSize()) end
end
""" % (START_BY_FRAME + 8) + exit_after(START_BY_FRAME + 45)))
        green = spritelib.png(20, 10, lambda x, y: (0, 200, 0, 255))
        tga = bytes([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 4, 0, 24, 0x20]) + bytes([0, 0, 200] * 24)
        self.write_res(world, {"p.png": green, "q.jpg": green, "r.tga": tga})
        run, rows = self.captured(world)
        sizes = {r[1]: r[2:] for r in run.lua("PSIZE")}
        self.assertEqual(sizes, {"1": ["20", "10"], "2": ["20", "10"], "3": ["6", "4"]}, run.describe())
        self.assertEqual(rows[320][200][:3], (0, 200, 0))
        self.assertEqual(rows[320][400][:3], (0, 200, 0))
        self.assertEqual(rows[320][600][:3], (200, 0, 0))

    def test_blender_draws_the_background_through_the_mask(self):
        world = self.world(main=probe_main(on_start="""
local scene = Scene.create()
FrameDriver.shared():replaceScene(scene)
local bg = CCSpriteUI:createWithResCSpriteLoader("/res/bg.png", "main")
local mask = CCSpriteUI:createWithResCSpriteLoader("/res/mask.png", "main")
local top = CCSpriteUI:createWithResCSpriteLoader("/res/top.png", "main")
scene:addChild(bg)
local blender = CCSpritesBlender:create(bg, mask)
blender:setPosition(480, 320)
scene:addChild(blender, 1)
top:setPosition(489, 320)
scene:addChild(top, 2)
loginfo("NOBLENDER", tostring(CCSpritesBlender:create(nil, mask)))
WAIT_FOR = {bg, mask, top}
""", on_update=WAIT + exit_after(START_BY_FRAME + 45)))
        self.write_res(world, {
            "bg.png": spritelib.png(32, 32, lambda x, y: (255, 0, 0, 255)),
            "mask.png": spritelib.png(32, 32, lambda x, y: (255, 255, 255, 128 if x < 16 else 255)),
            "top.png": spritelib.png(4, 4, lambda x, y: (0, 255, 0, 255)),
        })
        run, rows = self.captured(world)
        self.assertNear(rows[320][470], (128, 0, 0), 2, "mask alpha 128")
        self.assertEqual(rows[325][489][:3], (255, 0, 0))
        self.assertEqual(rows[319][489][:3], (0, 255, 0))  # the sprite above it draws over it
        self.assertEqual(run.lua("NOBLENDER"), [["NOBLENDER", "nil"]])
        self.assertIn("assertion failed:(bg && mask) sprite_bg and sprite_mask must both be valid for "
                      "CCSpriteBlender::create", run.texts("Error"))

    def test_alias_parameters_give_flat_squares(self):
        world = self.world(main=probe_main(on_start="""
local scene = Scene.create()
FrameDriver.shared():replaceScene(scene)
local sharp = CCSpriteUI:createWithResCSpriteLoader("/res/checker.png", "main")
sharp:setAliasTexParameters()
sharp:setScale(8)
sharp:setPosition(480, 320)
scene:addChild(sharp)
local soft = CCSpriteUI:createWithResCSpriteLoader("/res/checker2.png", "main")
soft:setScale(8)
soft:setPosition(240, 320)
scene:addChild(soft)
WAIT_FOR = {sharp, soft}
""", on_update=WAIT + exit_after(START_BY_FRAME + 45)))
        colours = [[(255, 0, 0), (0, 0, 255)], [(0, 255, 0), (255, 255, 255)]]
        checker = spritelib.png(2, 2, lambda x, y: colours[y][x] + (255,))
        self.write_res(world, {"checker.png": checker, "checker2.png": checker})
        run, rows = self.captured(world)
        for (x0, y0), colour in (((472, 312), colours[0][0]), ((480, 312), colours[0][1]),
                                 ((472, 320), colours[1][0]), ((480, 320), colours[1][1])):
            for y in range(y0, y0 + 8):
                for x in range(x0, x0 + 8):
                    self.assertEqual(rows[y][x][:3], colour, (x, y))
        # Linear filtering blends the squares' edges.
        self.assertNotIn(rows[315][239][:3], (colours[0][0], colours[0][1]))

    def test_batch_node_children_draw_in_one_draw(self):
        world = self.world(main=probe_main(on_start="""
local scene = Scene.create()
FrameDriver.shared():replaceScene(scene)
BATCH = CCSpriteBatchNodeUI:createWithResCSpriteLoader("/res/a.csprite", 16)
scene:addChild(BATCH)
""", on_update="""
if not FILLED and BATCH:getTexture() then
    FILLED = true
    for i = 0, 99 do
        local s = Sprite:createWithTexture(BATCH:getTexture(), 16 * (i % 4), 0, 16, 16)
        s:setPosition(40 + 80 * (i % 10), 40 + 50 * math.floor(i / 10))
        BATCH:addChild(s)
    end
    loginfo("FILLED", UPDATES)
end
if not FILLED then local t = os.clock() + 0.01 while os.clock() < t do end end
""" + exit_after(START_BY_FRAME + 45)))
        _, good = spritelib.build_fixture(os.path.join(world.base, "fixture"))
        self.write_res(world, {"a.csprite": good})
        stats = world.path("stats.txt")
        run = world.run("--size", "960x640", "--render-stats", stats)
        self.assertCleanRun(run)
        filled = run.lua("FILLED")
        self.assertTrue(filled and int(filled[0][1]) <= LOADED_BY_UPDATE, run.describe())
        with open(stats) as f:
            rows = [line.split("\t") for line in f.read().splitlines()]
        draws = {int(r[0]): int(r[1]) for r in rows if r and r[0].isdigit()}
        self.assertEqual(draws[CAPTURE_FRAME], 1, rows[-5:])

    def test_a_failed_file_leaves_sprites_empty_and_ends_its_action(self):
        folder = os.path.join(os.environ.get("TMPDIR", "/tmp"), "sprite-fail-%d" % os.getpid())
        _, good = spritelib.build_fixture(folder)
        shutil.rmtree(folder)
        bad = b"TNEZ" + good[4:]
        world = self.world(main=probe_main(on_start="""
local scene = Scene.create()
FrameDriver.shared():replaceScene(scene)
S = CCSpriteUI:createWithResCSpriteLoader("/res/a.csprite", "walk")
scene:addChild(S)
T = CCSpriteUI:create()
scene:addChild(T)
A = CCResSpriteAnimate:create("/res/a.csprite", "walk")
A:setAnimEndFuncId(function(name) loginfo("END", name) end)
T:runAction(A)
""", on_update="""
if UPDATES >= %d and UPDATES <= %d then
    local w, h = S:getContentSize()
    local x, y, rw, rh = S:getTextureRect()
    loginfo("FAIL", UPDATES, w, h, x, y, rw, rh, T:getRunningActionCount())
end
""" % (START_BY_FRAME, START_BY_FRAME + 6) + exit_after(START_BY_FRAME + 8)))
        self.write_res(world, {"a.csprite": bad})
        run = world.run()
        self.assertCleanRun(run)
        rows = run.lua("FAIL")
        self.assertTrue(rows, run.describe())
        for row in rows:
            self.assertEqual(row[2:8], ["0", "0", "0", "0", "0", "0"], row)
        self.assertEqual(rows[-1][8], "0")
        self.assertEqual(run.lua("END"), [])
        self.assertEqual(len([t for t in run.texts("Error") if t == "csprite /res/a.csprite refused: magic"]), 1)


if __name__ == "__main__":
    unittest.main()
