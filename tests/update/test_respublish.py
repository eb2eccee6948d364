"""respublish on its own: what it writes for each version, what it refuses, and
that the client reads lists under the key both sides were given."""
import os
import subprocess
import tempfile
import unittest
import zlib

import updatelib
import hostlib  # noqa: E402  (on the path once updatelib is imported)

PACKTOOL = os.path.join(updatelib.BIN, "packtool")


def listing(path):
    out = subprocess.run([PACKTOOL, "list", path], capture_output=True, text=True, check=True).stdout
    return {fields[0]: int(fields[1]) for fields in (line.split("\t") for line in out.splitlines())}


class RespublishTest(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory(prefix="respublish-")
        self.addCleanup(tmp.cleanup)
        self.content = os.path.join(tmp.name, "content")
        self.published = os.path.join(tmp.name, "published")
        os.makedirs(self.content)

    def put(self, vpath, data):
        path = os.path.join(self.content, vpath.lstrip("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def run_tool(self, *args):
        return subprocess.run([updatelib.RESPUBLISH] + list(args), capture_output=True, text=True, timeout=60)

    def publish(self, *extra):
        done = self.run_tool(self.content, self.published, "--base-url", "http://127.0.0.1:1/", *extra)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def served(self, rel):
        with open(os.path.join(self.published, rel.lstrip("/")), "rb") as f:
            return f.read()

    def test_help_and_usage(self):
        done = self.run_tool("--help")
        self.assertEqual(done.returncode, 0)
        self.assertIn("usage: respublish CONTENT_DIR PUBLISHED_DIR", done.stdout)
        for args in ([], [self.content], [self.content, self.published, "--diff-key", "nope"],
                     [self.content, self.published, "--priority", "/res"], [self.content, self.published, "--bad"]):
            with self.subTest(args=args):
                self.assertEqual(self.run_tool(*args).returncode, 2)

    def test_careless_arguments(self):
        """Each refusal is one line naming respublish, and leaves no folder behind."""
        self.put("/res/a.txt", b"a")
        inside = os.path.join(self.content, "published")
        missing = os.path.join(os.path.dirname(self.content), "no-content")
        cases = [
            ([self.content, self.published, "--base-url", "127.0.0.1:8080/"], 2, "--base-url 127.0.0.1:8080/ has no scheme"),
            ([self.content, inside, "--base-url", "http://h/"], 2, "PUBLISHED_DIR %s is inside CONTENT_DIR" % inside),
            ([self.content, self.content, "--base-url", "http://h/"], 2, "is inside CONTENT_DIR"),
            ([missing, self.published, "--base-url", "http://h/"], 1, "%s is not a directory" % missing),
        ]
        for args, code, line in cases:
            with self.subTest(args=args):
                done = self.run_tool(*args)
                self.assertEqual(done.returncode, code, done.stderr)
                first = done.stderr.splitlines()[0]
                self.assertTrue(first.startswith("respublish: "), done.stderr)
                self.assertIn(line, first)
                self.assertNotIn("packtool", done.stderr)
                self.assertFalse(os.path.exists(self.published))
                self.assertFalse(os.path.exists(inside))
        self.assertEqual(sorted(os.listdir(self.content)), ["res"])

        # Without --base-url it publishes, and says what the configuration then names.
        done = self.run_tool(self.content, self.published)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("respublish: warning: no --base-url", done.stderr)
        self.assertIn("@BASE_URL@", self.served("/mobile_config.php").decode())

    def test_refuses_paths_the_client_cannot_use(self):
        for vpath in ("/docs/readme.txt", "/res/with space.bin", "/version/remote/media.wvf",
                      "/version/remote/3_1.zip"):
            with self.subTest(vpath):
                path = os.path.join(self.content, vpath.lstrip("/"))
                self.put(vpath, b"x")
                done = self.run_tool(self.content, self.published)
                os.remove(path)
                self.assertEqual(done.returncode, 1)
                self.assertIn(vpath, done.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.published, "respublish.state")))

    def test_versions_accumulate(self):
        self.put("/res/a.bin", b"a")
        self.put("/assets/ui/panel.xml", b"<panel/>" * 50)
        self.put("/scriptspak/game.pak", b"pak")
        self.put("/version/remote/min_demo.wvf", b"WVF\0")
        self.assertIn("version 1: 4 changed", self.publish())
        self.assertEqual(zlib.decompress(self.served("/assets/ui/panel.xml")), b"<panel/>" * 50)
        self.assertEqual(self.served("/res/a.bin"), b"a")

        self.assertIn("nothing changed since version 1", self.publish())
        self.assertFalse(os.path.exists(os.path.join(self.published, "version/remote/2_0.zip")))

        self.put("/res/a.bin", b"A")
        out = self.publish("--set", "android_is_tip=1", "--set", "android_update_url=http://x/app")
        self.assertIn("version 2: 1 changed", out)
        self.assertIn("changed /res/a.bin 2", out)
        overall = listing(os.path.join(self.published, "version/remote/version.wvf"))
        self.assertEqual(overall, {"/version/remote/version.wvf": 2, "/version/remote/raw_media.wvf": 2,
                                   "/version/remote/bin.wvf": 1, "/version/remote/default.wvf": 1,
                                   "/version/remote/media.wvf": 1, "/version/remote/min_demo.wvf": 1})
        self.assertEqual(listing(os.path.join(self.published, "version/remote/raw_media.wvf")), {"/res/a.bin": 2})
        self.assertEqual(listing(os.path.join(self.published, "version/remote/default.wvf")),
                         {"/assets/ui/panel.xml": 1})
        for name in ("1_0", "2_0", "2_1"):
            self.assertEqual(self.served("/diffname/" + name), b'{"code":0,"msg":"%s.zip"}' % name.encode())
            self.assertEqual(self.served("/version/remote/%s_v2.zip" % name)[:4], b"AAKT")
        config = self.served("/mobile_config.php").decode()
        self.assertIn('res_root = "http://127.0.0.1:1/"', config)
        self.assertIn('diff_cgi = "http://127.0.0.1:1",', config)
        self.assertIn('update_cgi_url = "http://127.0.0.1:1/get_diff_name.php"', config)
        self.assertIn("android_is_tip = 1,", config)
        self.assertIn('android_update_url = "http://x/app"', config)

        # A file that goes away leaves the lists; the next version says so.
        os.remove(os.path.join(self.content, "scriptspak/game.pak"))
        self.assertIn("version 3: 0 changed, 1 removed", self.publish())
        self.assertEqual(listing(os.path.join(self.published, "version/remote/bin.wvf")), {})

    def test_package_holds_the_published_version(self):
        self.put("/res/a.bin", b"a")
        self.put("/assets/media/m.bin", b"m")
        package = os.path.join(self.published, "..", "package")
        self.publish("--package", package)
        self.assertEqual(listing(os.path.join(package, "pack/rawpack/version.tvdb"))["/version/remote/version.wvf"], 1)
        self.assertEqual(listing(os.path.join(package, "pack/dbpack/media.tvdb")), {"/assets/media/m.bin": 1})
        self.assertEqual(listing(os.path.join(package, "pack/rawpack/raw_media.tvdb")), {"/res/a.bin": 1})
        with open(os.path.join(package, "res/a.bin"), "rb") as f:
            self.assertEqual(f.read(), b"a")


class DiffKeyTest(updatelib.UpdateCase):
    def test_both_sides_share_the_key(self):
        self.put({"/res/a.bin": b"a" * 100})
        self.publish("--diff-key", "0x12345678")
        client = updatelib.Client(self)
        run = client.launch(frames=1500)
        self.assertCleanRun(run)
        self.assertEqual(self.states(run), [71], run.describe())

        keyed = updatelib.Client(self)
        hostlib.World.write(keyed.world.assets, "scriptspak/engineconfig.lua",
                            updatelib.engine_config() + "ConfigTable.Keys = { diff_list = 0x12345678 }\n")
        run = keyed.launch()
        self.assertCleanRun(run)
        self.assertEqual(self.states(run), [100, 110], run.describe())
        self.assertEqual(keyed.stored()["/res/a.bin"], (1, b"a" * 100))


if __name__ == "__main__":
    unittest.main()
