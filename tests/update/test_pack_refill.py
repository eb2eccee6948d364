"""Files of a database pack as the game's scripts see them (IsFileExist,
ReadFile, RequestAsyncLoad, a sprite drawn from a virtual path), and a pack
whose database was damaged: said at a launch without a server, fetched whole
again by the next update from a server that still publishes the same version."""
import os
import struct
import subprocess
import unittest
import zlib

import updatelib
import hostlib  # noqa: E402  (on the path once updatelib is imported)

PACKTOOL = os.path.join(updatelib.BIN, "packtool")
HELLO = "/assets/default/ui/hello.txt"
PICTURE = "/assets/default/ui/p.png"
HELLO_BYTES = b"hello from the pack"
RED, BLACK = (255, 0, 0, 255), (0, 0, 0, 255)
WIDTH, HEIGHT = 960, 640
CAPTURE_FRAME = hostlib.START_BY_FRAME + 4

# Start reports what the packs give and shows the picture at (16, 16), 8 x 8 points.
ON_START = """
local svc = ResService:sharedResService()
loginfo("EXISTS", tostring(svc:IsFileExist("%(hello)s")), tostring(svc:IsFileExist("/assets/default/ui/none.txt")))
loginfo("READ", tostring(svc:ReadFile("%(hello)s")))
CCEngineScriptHelp:RequestAsyncLoad("%(hello)s", function(result, path) loginfo("LOADED", result, path) end, 1)
local scene = Scene:create()
local picture = Sprite:create("%(picture)s")
loginfo("SPRITE", tostring(picture ~= nil))
if picture then
    picture:setPosition(16, 16)
    scene:addChild(picture)
end
FrameDriver:shared():replaceScene(scene)
STARTED = UPDATES
""" % {"hello": HELLO, "picture": PICTURE}
ON_UPDATE = "if STARTED and UPDATES == STARTED + 40 then ExitGame() end"
MAIN = hostlib.probe_main(on_start=ON_START, on_update=ON_UPDATE)


def picture_png():
    raw = b"".join(b"\x00" + bytes(RED) * 8 for _ in range(8))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


CONTENT = {HELLO: HELLO_BYTES, PICTURE: picture_png()}


def truncate_pack(root):
    db = os.path.join(root, "pack", "dbpack", "default.tvdb")
    with open(db, "r+b") as f:
        f.truncate(os.path.getsize(db) // 2)


class PackRefillTest(updatelib.UpdateCase):
    def assertScriptSaw(self, run, present):
        lua = {row[0]: row[1:] for row in run.lua()}
        self.assertEqual(lua.get("EXISTS"), ["true" if present else "false", "false"], run.describe())
        self.assertEqual(lua.get("READ"), [HELLO_BYTES.decode() if present else "nil"], run.describe())
        self.assertEqual(lua.get("LOADED"), ["0" if present else "1", HELLO], run.describe())
        self.assertEqual(lua.get("SPRITE"), ["true" if present else "false"], run.describe())

    def build_pack(self, base, root):
        """The "default" database pack of CONTENT at version 1, built by packtool into root."""
        content = os.path.join(base, "pack-content")
        for vpath, data in CONTENT.items():
            path = os.path.join(content, vpath.lstrip("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        built = subprocess.run([PACKTOOL, "build-db", "default", content, root, "--prefix", "/", "--version", "1"],
                               capture_output=True, text=True)
        self.assertEqual(built.returncode, 0, built.stderr)

    def test_a_packtool_pack_without_a_server(self):
        world = self.world(main=MAIN)
        self.build_pack(world.base, world.root)

        png = world.path("frame.png")
        run = world.run("--size", "%dx%d" % (WIDTH, HEIGHT), "--capture", "%d:%s" % (CAPTURE_FRAME, png))
        self.assertCleanRun(run)
        self.assertScriptSaw(run, True)
        rows = hostlib.read_png(png)[2]
        for x, y, colour in [(16, 16, RED), (13, 13, RED), (19, 19, RED), (11, 16, BLACK), (21, 16, BLACK),
                             (40, 40, BLACK)]:
            self.assertEqual(rows[HEIGHT - 1 - y][x], colour, "pixel %d,%d" % (x, y))
        self.assertEqual([t for t in run.texts("Maintance") if "missing" in t], [])

        truncate_pack(world.root)
        for launch in range(2):  # said at every launch until an update brings the files
            run = world.run("--size", "%dx%d" % (WIDTH, HEIGHT))
            self.assertCleanRun(run)
            self.assertScriptSaw(run, False)
            said = [t for t in run.texts("Maintance") if "missing" in t]
            self.assertEqual(len(said), 1, run.describe())
            self.assertIn("pack default", said[0])

    def test_a_damaged_pack_is_fetched_again_from_the_same_version(self):
        self.put(CONTENT)
        self.publish()
        client = updatelib.Client(self, main=lambda log: MAIN)
        self.build_pack(client.world.base, client.root)
        first = client.launch()
        self.assertCleanRun(first)
        self.assertScriptSaw(first, True)
        self.assertEqual(client.local_version(), 1)
        self.assertEqual([p for p in self.paths() if p.startswith("/assets/")], [], "the pack had them already")

        truncate_pack(client.root)
        self.server.clear_log()
        second = client.launch()
        self.assertCleanRun(second)
        self.assertScriptSaw(second, True)
        self.assertIn("/get_diff_name.php?file_diff=1_0", self.requests())
        self.assertCountEqual([p for p in self.paths() if p.startswith("/assets/")], list(CONTENT))
        self.assertStoredMatchesServer(client)
        self.assertTrue(os.path.exists(os.path.join(client.root, "pack", "dbpack", "default.tvdb.old")))
        self.assertFalse(os.path.exists(os.path.join(client.root, "pack", "dbpack", "default.tvdb.refill")))

        # Whole again: the next launch is up to date and fetches nothing.
        self.server.clear_log()
        third = client.launch()
        self.assertCleanRun(third)
        self.assertScriptSaw(third, True)
        self.assertNotIn("/get_diff_name.php", self.paths())


if __name__ == "__main__":
    unittest.main()
