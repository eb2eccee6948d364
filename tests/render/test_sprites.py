"""Sprites drawn by the game's scripts through the render queue, seen in
gamehost's --render-stats lines and --capture frames (960 x 640, design = frame)."""
import os
import struct
import sys
import unittest
import zlib

sys.path.insert(0, os.path.join(os.environ.get("GAME_SOURCE_DIR", ""), "tests", "host"))
import hostlib  # noqa: E402
from hostlib import START_BY_FRAME, exit_after, probe_main  # noqa: E402

HEIGHT = 640
BLACK, RED, GREEN = (0, 0, 0, 255), (255, 0, 0, 255), (0, 255, 0, 255)
CAPTURE_FRAME = START_BY_FRAME + 6
LAST_FRAME = START_BY_FRAME + 8


def write_png(path, width, height, rgba):
    """An RGBA8 PNG of width x height pixels (rows of RGBA tuples, top row first)."""
    raw = b"".join(b"\x00" + bytes(c for pixel in row for c in pixel) for row in rgba)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def solid(path, colour, size=2):
    write_png(path, size, size, [[colour] * size for _ in range(size)])


def read_stats(path):
    """--render-stats rows as (frame, draws, gl_calls, objects)."""
    with open(path) as f:
        return [tuple(int(v) for v in line.split("\t")) for line in f if line.strip()]


class SpritesTest(hostlib.HostCase):
    def run_scene(self, scene_lua, capture=True, expected_errors=()):
        """Runs a game whose Start builds the scene; returns (run, stats rows, frame rows or None)."""
        world = self.world(main=probe_main(on_start=scene_lua, on_update=exit_after(LAST_FRAME)))
        # Relative picture names are found in the application package.
        solid(os.path.join(world.assets, "a.png"), RED)
        solid(os.path.join(world.assets, "b.png"), GREEN)
        stats, png = world.path("stats.txt"), world.path("frame.png")
        args = ["--size", "960x640", "--render-stats", stats]
        if capture:
            args += ["--capture", "%d:%s" % (CAPTURE_FRAME, png)]
        run = world.run(*args)
        self.assertCleanRun(run)
        unexpected = [t for t in run.texts("Error") if not any(e in t for e in expected_errors)]
        self.assertEqual(unexpected, [], run.describe())
        rows = hostlib.read_png(png)[2] if capture else None
        return run, read_stats(stats), rows

    def stats_at(self, stats, frame):
        return next(row for row in stats if row[0] == frame)

    def assertPixels(self, rows, probes):
        for x, y, colour in probes:  # y counted from the bottom, as the design area counts
            self.assertEqual(rows[HEIGHT - 1 - y][x], colour, "pixel %d,%d" % (x, y))

    def test_a_colour_layer_leaves_every_later_frame_of_sprites_and_batches_right(self):
        # Half-opaque pictures (left half red or green, right half see-through)
        # over a blue layer, at the layer's z and above it, as sprites and in a
        # batch, and a sized layer beside them.
        world = self.world(main=probe_main(on_start="""
local scene = Scene:create()
scene:addChild(ColorLayer.create(0, 0, 255, 255), 0)
local function half(path, x, y, parent, z)
    local s = Sprite:create(path)
    s:setAnchorPoint(0, 0)
    s:setScale(8)
    s:setPosition(x, y)
    parent:addChild(s, z or 0)
    return s
end
half("h.png", 100, 100, scene)
half("g.png", 200, 100, scene, 5)
local batch = SpriteBatchNode:create("h.png", 4)
scene:addChild(batch, 1)
half("h.png", 300, 100, batch)
local sized = ColorLayer.create(255, 255, 0, 255, 100, 50)
sized:setPosition(600, 400)
scene:addChild(sized, 2)
FrameDriver:shared():replaceScene(scene)
""", on_update=exit_after(40)))
        half = [[RED, RED, (0, 0, 0, 0), (0, 0, 0, 0)] for _ in range(4)]
        write_png(os.path.join(world.assets, "h.png"), 4, 4, half)
        write_png(os.path.join(world.assets, "g.png"), 4, 4, [[GREEN if c is RED else c for c in row] for row in half])
        frames = (1, 3, 30)
        args = ["--size", "960x640"]
        for n in frames:
            args += ["--capture", "start+%d:%s" % (n, world.path("f%d.png" % n))]
        run = world.run(*args)
        self.assertCleanRun(run)
        blue, yellow = (0, 0, 255, 255), (255, 255, 0, 255)
        for n in frames:
            rows = hostlib.read_png(world.path("f%d.png" % n))[2]
            # Each sprite is 32 x 32 points: its left half opaque, its right half showing the layer.
            self.assertPixels(rows, [(108, 116, RED), (124, 116, blue), (208, 116, GREEN), (224, 116, blue),
                                     (308, 116, RED), (324, 116, blue), (50, 50, blue),
                                     (600, 400, yellow), (699, 449, yellow), (700, 449, blue), (699, 450, blue),
                                     (599, 420, blue)])

    def test_sprites_of_two_textures_in_two_runs_are_two_draws(self):
        # 500 sprites of a.png in a 50 x 10 grid, then 500 of b.png in a grid above it.
        scene = """
local scene = Scene:create()
for i = 0, 999 do
    local s = Sprite:create(i < 500 and "a.png" or "b.png")
    local k = i % 500
    s:setPosition(10 + (k % 50) * 4, 10 + math.floor(k / 50) * 4 + (i < 500 and 0 or 100))
    scene:addChild(s)
end
FrameDriver:shared():replaceScene(scene)
"""
        run, stats, rows = self.run_scene(scene)
        frame, draws, gl_calls, objects = self.stats_at(stats, CAPTURE_FRAME)
        self.assertEqual((draws, objects), (2, 1000))
        self.assertGreater(gl_calls, draws)
        self.assertPixels(rows, [(10, 10, RED), (206, 46, RED), (110, 30, RED), (9 + 4 * 49 + 3, 30, BLACK),
                                 (10, 110, GREEN), (206, 146, GREEN), (110, 130, GREEN), (110, 70, BLACK),
                                 (400, 300, BLACK)])
        # Before Start built the scene nothing was queued.
        self.assertEqual(stats[0][1:], (0, 0, 0))
        self.assertEqual(len(stats), run.frames)

    def test_sprites_under_different_transforms_are_one_draw(self):
        # Three parents (moved, scaled, turned) of one texture, each with a child;
        # the parents are see-through so only the children show.
        scene = """
local scene = Scene:create()
local function parent(x, y)
    local p = Sprite:create("a.png")
    p:setOpacity(0)
    p:setPosition(x, y)
    scene:addChild(p, 0)
    return p
end
local moved = parent(100, 100)
local scaled = parent(300, 100)
scaled:setScale(4)
local turned = parent(500, 100)
turned:setRotation(90)
for _, p in ipairs({moved, scaled, turned}) do
    local child = Sprite:create("a.png")
    child:setPosition(1 + 10, 1)  -- 10 points right of the parent's centre (its origin is 1, 1 below it)
    p:addChild(child, 1)
end
FrameDriver:shared():replaceScene(scene)
"""
        run, stats, rows = self.run_scene(scene)
        self.assertEqual(self.stats_at(stats, CAPTURE_FRAME)[1:4:2], (1, 6))
        self.assertPixels(rows, [(110, 100, RED), (100, 100, BLACK),     # moved: 10 right
                                 (340, 100, RED), (343, 103, RED), (310, 100, BLACK),  # scaled: 40 right, 8 wide
                                 (500, 90, RED), (510, 100, BLACK)])      # turned clockwise: 10 down

    def test_a_batch_node_draws_its_sprites_with_its_texture(self):
        scene = """
local scene = Scene:create()
local batch = SpriteBatchNode:create("b.png", 4)
local texture = batch:getTexture()
loginfo("TEXTURE", texture:getPixelsWide(), texture:getPixelsHigh())
for i = 0, 3 do
    local s = Sprite:createWithTexture(texture, 0, 0, 2, 2)
    s:setPosition(200 + i * 20, 300)
    s:setScale(2)
    batch:addChild(s, i)
end
scene:addChild(batch, 0)
-- Failures give nothing back (no value, not even nil) and raise no error.
loginfo("BAD", select("#", Sprite:create("missing.png")), select("#", Sprite:createWithTexture(nil, 0, 0, 1, 1)),
        select("#", SpriteBatchNode:create("missing.png", 3)))
local s = Sprite:create("a.png")
s:setColor("red")
s:setTextureRect(1, 2)
s:setBlendFunc()
s:setOpacity()
loginfo("ALIVE")
FrameDriver:shared():replaceScene(scene)
"""
        run, stats, rows = self.run_scene(scene, expected_errors=["eng::TextureCache: cannot read"])
        # The engine's own errors reach client.log, not stderr alone.
        self.assertEqual(len([t for t in run.texts("Error") if t.endswith("/missing.png")]), 2, run.describe())
        self.assertEqual(run.lua("TEXTURE"), [["TEXTURE", "2", "2"]])
        self.assertEqual(run.lua("BAD"), [["BAD", "0", "0", "0"]])
        self.assertEqual(run.lua("ALIVE"), [["ALIVE"]])
        self.assertEqual(self.stats_at(stats, CAPTURE_FRAME)[1:4:2], (1, 4))
        self.assertPixels(rows, [(200, 300, GREEN), (261, 301, GREEN), (270, 300, BLACK), (210, 300, BLACK)])


if __name__ == "__main__":
    unittest.main()
