"""Text nodes driven by scripts under gamehost (960 x 640, --fixed-step 10):
the glyph-cache label's effect tags and fallback, and art fonts made with
cspritetool: labels, a batch in one draw, and a rising special-font text."""
import json
import os
import struct
import subprocess
import sys
import unittest
import zlib

sys.path.insert(0, os.path.join(os.environ.get("GAME_SOURCE_DIR", ""), "tests", "host"))
import hostlib  # noqa: E402
from hostlib import START_BY_FRAME, exit_after, probe_main  # noqa: E402

BIN = os.environ.get("GAME_BIN_DIR", "")
HEIGHT = 640
RED, GREEN, BLUE, BLACK = (255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (0, 0, 0, 255)


def write_png(path, width, height, pixel):
    """An RGBA8 PNG whose pixel (x, y) (top row first) is pixel(x, y)."""
    raw = b"".join(b"\x00" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def art_font(world):
    """/res/font.csprite: P1, P2, P3 20 x 20 red, green, blue; PT 20 x 40 white; P4 ... P9 grey."""
    folder = world.path("font")
    os.makedirs(folder)
    colours = {"1": RED, "2": GREEN, "3": BLUE}

    def pixel(x, y):
        cell = x // 20
        if cell < 3:
            return colours[str(cell + 1)] if y < 20 else (0, 0, 0, 0)
        if cell == 3:
            return (255, 255, 255, 255)
        return (120, 120, 120, 255) if y < 20 else (0, 0, 0, 0)
    write_png(os.path.join(folder, "font.png"), 200, 40, pixel)
    animations = [{"name": "P" + str(i + 1), "frames": [{"image": 0, "x": i * 20, "y": 0, "w": 20, "h": 20}]}
                  for i in range(3)]
    animations.append({"name": "PT", "frames": [{"image": 0, "x": 60, "y": 0, "w": 20, "h": 40}]})
    for d in range(4, 10):
        animations.append({"name": "P%d" % d, "frames": [{"image": 0, "x": 80 + (d - 4) * 20, "y": 0, "w": 20,
                                                          "h": 20}]})
    manifest = os.path.join(folder, "manifest.json")
    with open(manifest, "w") as f:
        json.dump({"images": [{"rgba": "font.png", "quality": 100}], "animations": animations}, f)
    os.makedirs(os.path.join(world.root, "res"), exist_ok=True)
    subprocess.run([os.path.join(BIN, "cspritetool"), "build", os.path.join(world.root, "res", "font.csprite"),
                    manifest], check=True, capture_output=True)


def near(pixel, colour, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel[:3], colour[:3]))


class TextScriptsTest(hostlib.HostCase):
    def run_scene(self, on_start, on_update="", captures=(), last=START_BY_FRAME + 20, font=False):
        world = self.world(main=probe_main(on_start=on_start, on_update=on_update + "\n" + exit_after(last)))
        if font:
            art_font(world)
        args = ["--size", "960x640", "--render-stats", world.path("stats.txt")]
        for frame in captures:
            args += ["--capture", "%d:%s" % (frame, world.path("f%d.png" % frame))]
        run = world.run(*args)
        self.assertCleanRun(run)
        frames = {frame: hostlib.read_png(world.path("f%d.png" % frame))[2] for frame in captures}
        with open(world.path("stats.txt")) as f:
            stats = {int(r[0]): [int(v) for v in r[1:]] for r in (line.split("\t") for line in f if line.strip())}
        return run, frames, stats

    def test_label_effects_run_under_their_tags(self):
        start = """
local l = CCLabelFTC:create("Tags", "DejaVuSans", 24)
l:enableShadow(0, 26, 93, 1, 0.5)
local a = l:getActionByTag(16448001)
l:enableShadow(0, 26, 93, 1, 0.5, false)
local same = l:getActionByTag(16448001) == a
l:enableShadow(0, 26, 93, 2, 0.5)
local replaced = l:getActionByTag(16448001) ~= a and l:getActionByTag(16448001) ~= nil
l:disableShadow()
local gone = l:getActionByTag(16448001) == nil
l:enableStroke(0, 26, 93, 1)
local stroke = l:getActionByTag(16448002)
l:enableStroke(0, 26, 93, 1, false)
local strokeSame = l:getActionByTag(16448002) == stroke
l:disableStroke()
local empty = CCLabelFTC:create("", "DejaVuSans", 24)
empty:enableShadow(0, 26, 93, 1, 0.5)
loginfo("TAGS", tostring(a ~= nil), tostring(same), tostring(replaced), tostring(gone), tostring(stroke ~= nil),
        tostring(strokeSame), tostring(l:getActionByTag(16448002)), tostring(empty:getActionByTag(16448001)),
        tostring(empty:isStringEmpty()))
local emoji = CCLabelFTC:create("\\240\\159\\152\\128", "DejaVuSans", 24)
emoji:setFontSize(30)
loginfo("MODES", tostring(l:isInAtlas()), tostring(emoji:isInAtlas()), emoji:getFontSize(), emoji:getFontName(),
        l:getString())
loginfo("BAD", select("#", CCLabelFTC:create(1, 2, 3)), tostring(CCLabelFTC:create("x", "DejaVuSans", -1)))
"""
        run, _, _ = self.run_scene(start, last=START_BY_FRAME + 2)
        self.assertEqual(run.lua("TAGS"), [["TAGS", "true", "true", "true", "true", "true", "true", "nil", "nil",
                                            "true"]], run.describe())
        self.assertEqual(run.lua("MODES"), [["MODES", "true", "false", "30", "DejaVuSans", "Tags"]])
        self.assertEqual(run.lua("BAD"), [["BAD", "1", "nil"]])

    def test_art_font_label_batch_and_special_font(self):
        start = """
local scene = Scene:create()
local label = CCLabelArtFont:createWithSpriteFile("/res/font.csprite")
label:AddContent("123", "P")
label:SetHorzSpace(2)
label:setPosition(480, 500)
scene:addChild(label)
local batch = CCArtFontBatchNode:createWithSpriteFile("/res/font.csprite")
for i = 0, 499 do
    local l = CCLabelArtFont:createWithSpriteFile("/res/font.csprite")
    l:AddContent(i == 0 and "12" or "4567", "P")
    l:setPosition(100 + (i % 10) * 4, 100)
    batch:addChild(l)
end
batch:addChild(nil)
scene:addChild(batch)
TARGET = Node:create()
scene:addChild(TARGET)
local text = CCSpriteSpecialFont:create()
text:AddContent("123", "P")
text:RegisterTo(TARGET, "/res/font.csprite", 480, 320)
local rising = CCSpriteSpecialFont:create()
rising:AddContent("1", "P")
rising:RegisterTo(TARGET, "/res/font.csprite", 200, 200, Actions.moveBy(0.5, 0, 100))
FrameDriver:shared():replaceScene(scene)
loginfo("QUADS", label:getQuadCount())
"""
        update = "if UPDATES == 20 then loginfo('LATER', label and 1 or 0) end"
        first, later = START_BY_FRAME + 8, START_BY_FRAME + 58
        run, frames, stats = self.run_scene(start, update, captures=(first, later), last=later + 2, font=True)
        rows = frames[first]

        def at(x, y):  # capture column x, row y (top first)
            return rows[y][x]
        # The label at (480, 500): glyphs at columns 447-466, 469-488, 491-510, rows 120-139.
        for x0, colour in ((447, RED), (469, GREEN), (491, BLUE)):
            for x, y in ((x0, 120), (x0 + 19, 139), (x0 + 10, 130)):
                self.assertTrue(near(at(x, y), colour), "label pixel %d,%d: %s" % (x, y, at(x, y)))
        self.assertTrue(near(at(467, 130), BLACK) and near(at(468, 130), BLACK))
        # The special-font text: centres at (445, 320), (475, 320), (505, 320) once loaded.
        for x, colour in ((445, RED), (475, GREEN), (505, BLUE)):
            self.assertTrue(near(at(x, 320), colour), "text pixel %d: %s" % (x, at(x, 320)))
        self.assertTrue(near(at(445, 305), BLACK))
        # The rising one, centred on (200, 200) at first, ends 100 higher (its move is done by then).
        self.assertTrue(near(frames[later][640 - 300][200], RED), frames[later][340][200])
        self.assertTrue(near(frames[later][640 - 200][200], BLACK))
        # The label, the batch's 500 labels (one draw) and the text's glyphs.
        self.assertLessEqual(stats[first][0], 3, stats[first])
        self.assertTrue([t for t in run.texts("Error") if "child should not be null" in t])


if __name__ == "__main__":
    unittest.main()
