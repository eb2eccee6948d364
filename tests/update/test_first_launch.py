"""A device's first three launches against a resource server: from an empty
resource root, up to date, and after one file changed."""
import random
import unittest

import updatelib
import hostlib  # noqa: E402  (on the path once updatelib is imported)

PACK_LISTS = ["/version/remote/%s.wvf" % p for p in ("bin", "default", "media", "raw_media")]


def blob(seed, size):
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(size))


REQUIRED = {
    "/res/ui/button.png": blob(1, 3000),
    "/res/ui/empty.bin": b"",
    "/assets/ui/panel.layout": b"<layout>" + b"<label/>" * 200 + b"</layout>",
    "/assets/media/stage.xml": b"<stage>" + b"<colour r='1'/>" * 300 + b"</stage>",
    "/map/field.bin": blob(2, 5000),
    "/scriptspak/notes.bin": blob(3, 700),
}
OPTIONAL = {
    "/res/later/one.bin": blob(4, 12000),
    "/res/later/two.bin": blob(5, 12000),
}


class FirstLaunchTest(updatelib.UpdateCase):
    # The background files arrive slowly, after the game was entered.
    rate = 8000  # nginx sends a second's worth at once: half a second more per file
    slow_prefix = "/res/later/"

    def setUp(self):
        super().setUp()
        self.put(dict(REQUIRED, **OPTIONAL))
        self.publish("--priority", "/res/later=3")

    def assertStoredAsServed(self, client, version_of):
        stored = client.stored()
        for vpath, version in version_of.items():
            self.assertIn(vpath, stored)
            self.assertEqual(stored[vpath], (version, self.served(vpath)), vpath)

    def test_three_launches(self):
        client = updatelib.Client(self)

        # First launch: every file once, required ones before the optional ones.
        first = client.launch()
        self.assertCleanRun(first)
        self.assertEqual(self.states(first), [100, 110], first.describe())
        texts = first.texts()
        self.assertInOrder(texts, ["m_loading_state[100]", "START\t", "m_loading_state[110]"], first.describe())
        self.assertEqual(texts.count("Key-Path  [VersionUpdateFinsh]"), 1)
        at_100 = next(i for i, t in enumerate(texts) if "m_loading_state[100]" in t)
        sliders = [(i, float(t[len("LoadingLayer SetSlider("):-1])) for i, t in enumerate(texts)
                   if t.startswith("LoadingLayer SetSlider(")]
        self.assertTrue(sliders)
        for i, position in sliders:
            self.assertTrue(0 <= position <= 1, position)
            if i > at_100:
                self.assertEqual(position, 1, "the bar moved back after state 100")
        paths = self.paths()
        self.assertEqual(paths[0], "/mobile_config.php")
        self.assertEqual(paths[1], "/version/remote/version.wvf")
        self.assertCountEqual(paths[2:6], PACK_LISTS)
        self.assertEqual(paths[6:8], ["/get_diff_name.php", "/version/remote/1_0.zip"])
        files = paths[8:]
        self.assertCountEqual(files, list(REQUIRED) + list(OPTIONAL))
        self.assertCountEqual(files[:len(REQUIRED)], list(REQUIRED), "a background file came before a required one")
        self.assertIn("/get_diff_name.php?file_diff=1_0", self.requests())
        for uri in self.requests()[8:]:
            self.assertTrue(uri.endswith("?v1=1"), uri)
        self.assertStoredAsServed(client, dict({p: 1 for p in list(REQUIRED) + list(OPTIONAL) + PACK_LISTS}))
        self.assertStoredMatchesServer(client)
        self.assertEqual(client.local_version(), 1)

        # Second launch: the configuration and the version list, nothing else.
        self.server.clear_log()
        second = client.launch("--record", client.world.path("second.rec"))
        self.assertCleanRun(second)
        self.assertEqual(self.paths(), ["/mobile_config.php", "/version/remote/version.wvf"])
        self.assertEqual(self.states(second), [110], second.describe())
        self.assertInOrder(second.texts(), ["OnAsyncLoadVersionFinsh  set m_deleay_finsh_flag true",
                                            " CCLoadingManager::update delay_update success ",
                                            "m_loading_state[110]", "START\t"], second.describe())
        self.assertNotIn("Key-Path File release success", second.texts())
        # 121 frames between the version list and the end: nothing reaches the shell
        # from the configuration request until the game is entered.
        record = hostlib.read_record(client.world.path("second.rec"))
        asked = next(r[0] for r in record if r[1] == "http" and "ac=config_file_begin" in r[2])
        entered = next(r[0] for r in record if r[0] > asked)
        self.assertGreaterEqual(entered - asked, 122, record)
        self.assertLess(entered - asked, 122 + 60, record)

        # A version that changes one file: its pack's list, the difference, that file.
        self.put({"/map/field.bin": blob(6, 5000)})
        self.assertIn("changed /map/field.bin 2", self.publish("--priority", "/res/later=3"))
        self.server.clear_log()
        third = client.launch()
        self.assertCleanRun(third)
        self.assertEqual(self.states(third), [100, 110], third.describe())
        self.assertEqual(self.paths()[:2], ["/mobile_config.php", "/version/remote/version.wvf"])
        self.assertEqual(self.requests()[2:], [
            "/version/remote/media.wvf?v1=2",
            "/get_diff_name.php?file_diff=2_1",
            "/version/remote/2_1.zip",
            "/map/field.bin?v1=2",
        ])
        self.assertStoredAsServed(client, {"/map/field.bin": 2, "/version/remote/media.wvf": 2,
                                           "/res/ui/button.png": 1})
        self.assertStoredMatchesServer(client)
        self.assertEqual(client.local_version(), 2)

    def test_package_from_the_same_version_is_up_to_date(self):
        # The application package carries version 1 as published: the first
        # launch releases it and finds nothing to fetch.
        client = updatelib.Client(self)
        self.publish("--priority", "/res/later=3", "--package", client.world.assets)
        self.server.clear_log()
        run = client.launch()
        self.assertCleanRun(run)
        self.assertIn("Key-Path File release success", run.texts())
        self.assertEqual(self.paths(), ["/mobile_config.php", "/version/remote/version.wvf"])
        self.assertEqual(self.states(run), [110], run.describe())
        self.assertTrue(run.lua("START"), run.describe())
        self.assertEqual(client.local_version(), 1)

    def test_layout_two_checks_digests(self):
        # The difference list with MD5s; a file whose bytes do not match is refused.
        tampered = "/res/ui/button.png"
        good = self.served(tampered)
        self.replace_served(tampered, bytes([good[0] ^ 1]) + good[1:])
        client = updatelib.Client(self, plat={"diff_list_version": 2})
        run = client.launch(frames=6000)  # six retries 5 s apart, with room for slow machines
        self.assertCleanRun(run)
        self.assertIn("/version/remote/1_0_v2.zip", self.paths())
        self.assertEqual(self.states(run), [81], run.describe())
        self.assertRedText(run, "CHECK_WIFIst(81)")
        self.assertNotIn(tampered, client.stored())
        self.assertGreater(self.paths().count(tampered), 1, "the mismatch was not retried")
        self.assertEqual(client.local_version(), 0)
        self.assertFalse(run.lua("START"))


if __name__ == "__main__":
    unittest.main()
