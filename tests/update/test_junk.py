"""What the server sends that is not what it should be is refused, shown as a
network failure, and never taken for "up to date"."""
import struct
import unittest

import updatelib

FILES = {"/res/a.bin": b"a" * 1000, "/assets/media/b.bin": b"b" * 2000}
FRAMES = 1500  # enough for a refusal that needs no retries


class JunkTest(updatelib.UpdateCase):
    def setUp(self):
        super().setUp()
        self.put(FILES)
        self.publish()

    def assertRefused(self, client, run, state, text, requests=None):
        self.assertCleanRun(run)
        self.assertEqual(self.states(run), [state], run.describe())
        self.assertRedText(run, text)
        self.assertFalse(run.lua("START"), run.describe())
        self.assertNotIn("Key-Path  [VersionUpdateFinsh]", run.texts())
        self.assertNotIn("[KeyPath]  LS_MUST_LOADIN_SUCCESS  UpdateVersionInfo", " ".join(run.texts()))
        if requests is not None:
            self.assertEqual(self.paths(), requests)
        self.assertEqual(client.local_version(), 0)

    def test_configuration_scripts(self):
        cases = {
            "bytecode": b"\x1bLJ\x02\x00" + b"\x00" * 40,
            "syntax": b"MobileTable = {",
            "reads a global": b"MobileTable = { res_root = tostring(1) }",
            "writes a global": b"MobileTable = {} other = 1",
            "raises": b"error('no table today')",
            "endless": b"MobileTable = {} while true do end",
        }
        for name, body in cases.items():
            with self.subTest(name):
                self.replace_served("/mobile_config.php", body)
                self.server.clear_log()
                client = updatelib.Client(self)
                run = client.launch(frames=FRAMES)
                self.assertRefused(client, run, 22, "CHECK_WIFI(22)", ["/mobile_config.php"])

    def test_version_list_keeps_the_previous_one(self):
        client = updatelib.Client(self)
        self.assertEqual(self.states(client.launch()), [100, 110])
        good = self.served("/version/remote/version.wvf")
        self.put({"/res/a.bin": b"c" * 1000})
        self.publish()
        for name, body in {"text": b"<html>not found</html>", "no zero byte": b"WVFX" + good[4:]}.items():
            with self.subTest(name):
                self.replace_served("/version/remote/version.wvf", body)
                self.server.clear_log()
                run = client.launch(frames=FRAMES)
                self.assertCleanRun(run)
                self.assertEqual(self.states(run), [32], run.describe())
                self.assertRedText(run, "CHECK_WIFIstate(32)")
                with open(client.root + "/version/remote/version.wvf", "rb") as kept:
                    self.assertEqual(kept.read(), good)
                self.assertEqual(client.local_version(), 1)
                self.assertEqual(self.paths(), ["/mobile_config.php", "/version/remote/version.wvf"])

    def test_pack_list_ends_the_flow(self):
        self.replace_served("/version/remote/media.wvf", b"junk" * 40)
        client = updatelib.Client(self)
        run = client.launch(frames=4 * FRAMES)  # a pack list is retried 6 times 5 s apart, with room for slow machines
        self.assertRefused(client, run, 41, "CHECK_WIFIst(41)")
        self.assertNotIn("/get_diff_name.php", self.paths())

    def test_difference_lists(self):
        good = self.served("/version/remote/1_0.zip")
        magic, total, count, packed, plain = struct.unpack("<5I", good[:20])
        cases = {
            "cut short": good[:30],
            "body past its end": struct.pack("<5I", magic, total, count, packed + 100, plain) + good[20:],
            "records past the body": struct.pack("<5I", magic, total, count + 50, packed, plain) + good[20:],
            "plain size differs": struct.pack("<5I", magic, total, count, packed, plain + 1) + good[20:],
            "huge plain size": struct.pack("<5I", magic, total, count, packed, 0x7FFFFFF0) + good[20:],
        }
        for name, body in cases.items():
            with self.subTest(name):
                self.replace_served("/version/remote/1_0.zip", body)
                self.server.clear_log()
                client = updatelib.Client(self)
                run = client.launch(frames=FRAMES)
                self.assertRefused(client, run, 71, "CHECK_WIFI(71)")
                self.assertFalse([p for p in self.paths() if p in FILES], "files fetched from a broken list")


if __name__ == "__main__":
    unittest.main()
