"""Packed sprites on screen under gamehost --size 960x640: interface sprites of
the fixture, written by the tables and by cspritetool, and the failures."""
import os
import shutil
import struct
import unittest

import pictures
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
-- A background that changes colour every frame, through a second blender.
local moving = CCSpriteUI:createWithResCSpriteLoader("/res/two.csprite", "two")
scene:addChild(moving)
moving:runAction(CCResSpriteAnimate:create("/res/two.csprite", "two"))
local mask2 = CCSpriteUI:createWithResCSpriteLoader("/res/mask.png", "main")
local blender2 = CCSpritesBlender:create(moving, mask2)
blender2:setPosition(240, 320)
scene:addChild(blender2, 1)
WAIT_FOR = {bg, mask, top, moving, mask2}
""", on_update=WAIT + exit_after(START_BY_FRAME + 45)))
        two = spritelib.png(64, 32, lambda x, y: (0, 0, 255, 255) if x < 32 else (0, 255, 0, 255))
        frames = [{"left": left, "top": 0.0, "w": 32, "h": 32, "image": 0} for left in (0.0, 0.5)]
        self.write_res(world, {
            "bg.png": spritelib.png(32, 32, lambda x, y: (255, 0, 0, 255)),
            "mask.png": spritelib.png(32, 32, lambda x, y: (255, 255, 255, 128 if x < 16 else 255)),
            "top.png": spritelib.png(4, 4, lambda x, y: (0, 255, 0, 255)),
            # Two frames of one step each (the run's fixed step is 10 ms).
            "two.csprite": spritelib.write_csprite(0, [(two, None)], [{"name": "two", "unit": 10, "frames": frames}],
                                                   [], []),
        })
        later = world.path("later.png")
        run, rows = self.captured(world, "--capture", "%d:%s" % (CAPTURE_FRAME + 1, later))
        later_rows = hostlib.read_png(later)[2]
        # Blue and green take turns from one frame to the next, each through the mask.
        colours = []
        for r in (rows, later_rows):
            colour = r[320][249][:3]
            self.assertIn(colour, [(0, 0, 255), (0, 255, 0)])
            self.assertNear(r[320][230], tuple(v // 2 for v in colour), 2, "moving background at alpha 128")
            colours.append(colour)
        self.assertNotEqual(colours[0], colours[1])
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

    def test_pictures_by_content_show_exactly(self):
        cases = pictures.cases()
        files, shown = {}, []
        for i, (name, data, grid) in enumerate(cases):
            plain = "%s.%s" % (name, pictures.other_extension(name))
            files[plain] = data
            files[name + ".csprite"] = spritelib.write_csprite(0, [(data, None)], [{"name": "main", "frames": [
                {"left": 0.0, "top": 0.0, "w": pictures.W, "h": pictures.H, "image": 0}]}], [], [])
            shown += [(plain, 40 + 64 * i, 480, grid), (name + ".csprite", 40 + 64 * i, 240, grid)]
        # Each picture scaled by 8 with nearest filtering: one flat 8 x 8 square per pixel.
        world = self.world(main=probe_main(on_start="""
local scene = Scene.create()
FrameDriver.shared():replaceScene(scene)
WAIT_FOR = {}
for _, spec in ipairs({%s}) do
    local s = CCSpriteUI:createWithResCSpriteLoader("/res/" .. spec[1], "main")
    s:setAliasTexParameters()
    s:setScale(8)
    s:setPosition(spec[2], spec[3])
    scene:addChild(s)
    WAIT_FOR[#WAIT_FOR + 1] = s
end
""" % ", ".join('{"%s", %d, %d}' % (f, x, y) for f, x, y, _ in shown), on_update=WAIT + exit_after(START_BY_FRAME + 45)))
        self.write_res(world, files)
        run, rows = self.captured(world)
        for name, cx, cy, grid in shown:
            with self.subTest(name):
                for py in range(pictures.H):
                    for px in range(pictures.W):
                        r, g, b, a = grid[py][px]
                        got = rows[640 - (cy + 4 * pictures.H - 8 * py - 4)][cx - 4 * pictures.W + 8 * px + 4][:3]
                        # Drawn over the black clear with the picture's alpha.
                        want = tuple(round(v * a / 255) for v in (r, g, b))
                        tolerance = 0 if a == 255 else 1
                        self.assertNear(got, want, tolerance, "%s pixel (%d, %d)" % (name, px, py))

    def test_a_failed_file_leaves_sprites_empty_and_ends_its_action(self):
        folder = os.path.join(os.environ.get("TMPDIR", "/tmp"), "sprite-fail-%d" % os.getpid())
        _, good = spritelib.build_fixture(folder)
        pics = spritelib.fixture_pictures(folder)
        shutil.rmtree(folder)
        jpeg = pics["image1.jpg"]

        def fixture(image0=pics["image0.png"], alpha0=pics["image0_alpha.png"], image1=jpeg):
            return spritelib.fixture_bytes(dict(pics, **{"image0.png": image0, "image0_alpha.png": alpha0,
                                                         "image1.jpg": image1}))
        huge = pictures.png_declaring(100000, 100000)
        refused = "csprite /res/%s.csprite refused: %s"
        undecoded = "Csprite decode is not all suc! name is [/res/%s.csprite]"
        # name: (bytes, the animation its action plays, the one error line)
        cases = {
            "magic": (b"TNEZ" + good[4:], "walk", refused % ("magic", "magic")),
            "version": (good[:4] + struct.pack("<i", 3) + good[8:], "walk", refused % ("version", "version")),
            "truncated": (fixture(image1=jpeg[:len(jpeg) // 2]), "icon", undecoded % "truncated"),
            "corrupt": (fixture(image1=jpeg[:2] + bytes(12) + jpeg[14:]), "icon", undecoded % "corrupt"),
            "sizes": (fixture(alpha0=spritelib.png(8, 8, lambda x, y: 255, grey=True)), "walk", undecoded % "sizes"),
            "huge": (fixture(image1=huge), "icon", undecoded % "huge"),
        }
        world = self.world(main=probe_main(on_start="""
local scene = Scene.create()
FrameDriver.shared():replaceScene(scene)
CASES = {}
for _, spec in ipairs({%s}) do
    local file = "/res/" .. spec[1] .. ".csprite"
    local c = {name = spec[1], whole = CCSpriteUI:createWithResCSpriteLoader(file, "*"),
               named = CCSpriteUI:createWithResCSpriteLoader(file, spec[2]), target = CCSpriteUI:create()}
    scene:addChild(c.whole)
    scene:addChild(c.named)
    scene:addChild(c.target)
    local a = CCResSpriteAnimate:create(file, spec[2])
    a:setAnimEndFuncId(function(name) loginfo("END", spec[1], name) end)
    c.target:runAction(a)
    CASES[#CASES + 1] = c
end
""" % ", ".join('{"%s", "%s"}' % (name, anim) for name, (_, anim, _) in cases.items()), on_update="""
for _, c in ipairs(CASES) do
    local row = {}
    for _, s in ipairs({c.whole, c.named}) do
        local w, h = s:getContentSize()
        local x, y, rw, rh = s:getTextureRect()
        for _, v in ipairs({w, h, x, y, rw, rh}) do row[#row + 1] = v end
    end
    loginfo("FAIL", c.name, UPDATES, c.target:getRunningActionCount(), unpack(row))
end
""" + exit_after(START_BY_FRAME + 12)))
        self.write_res(world, {name + ".csprite": data for name, (data, _, _) in cases.items()})
        run = world.run()
        self.assertCleanRun(run)
        self.assertEqual(run.lua("END"), [])
        errors = run.texts("Error")
        for name, (_, _, line) in cases.items():
            with self.subTest(name):
                rows = [r for r in run.lua("FAIL") if r[1] == name]
                self.assertTrue(rows, run.describe())
                for row in rows:
                    self.assertEqual(row[4:], ["0"] * 12, row)
                self.assertEqual(len([t for t in errors if t == line]), 1, errors)
                self.assertEqual([t for t in errors if "/res/%s.csprite" % name in t], [line])
                # The action leaves its target within 3 frames of the failure being logged.
                failed_at = next(i for i, l in enumerate(run.log) if l.text == line)
                after = [int(l.text.split("\t")[3]) for l in run.log[failed_at:]
                         if l.text.startswith("FAIL\t%s\t" % name)]
                self.assertIn(0, after[:3], after)
                self.assertEqual(set(after[after.index(0):]), {0})


if __name__ == "__main__":
    unittest.main()
