"""Without Wi-Fi the flow waits at state 100 for the player's choice; tips_mode 1
enters the game all the same; no config_url means no update server at all."""
import unittest

import updatelib

FILES = {"/res/need.bin": b"n" * 3000, "/res/later/bg.bin": b"b" * 3000}


class WifiTest(updatelib.UpdateCase):
    def setUp(self):
        super().setUp()
        self.put(FILES)
        self.publish("--priority", "/res/later=1")

    def test_mobile_connection_waits_for_the_choice(self):
        client = updatelib.Client(self)
        run = client.launch("--wifi", "0", frames=1500)
        self.assertCleanRun(run)
        self.assertIn("[KeyPath] isWifiConnected [0]", run.texts())
        self.assertEqual(self.states(run), [100], run.describe())
        self.assertIn("Key-path LS_MUST_LOADIN_SUCCESS  m_loading_mode[0]  show buttion", run.texts())
        calls = self.layer_calls(run)
        self.assertIn("ShowEnterGameButtion()", calls)
        self.assertIn("seitipsColor(92, 229, 58)", calls)
        self.assertFalse(run.lua("START"), "entered without the player's choice")
        self.assertEqual(self.paths().count("/res/need.bin"), 1)

    def test_wifi_option_takes_zero_or_one(self):
        run = updatelib.Client(self).launch("--wifi", "yes")
        self.assertEqual(run.code, 2)
        self.assertIn("gamehost: bad value 'yes' for --wifi: expected 0 or 1", run.stderr)

    def test_tips_mode_enters_without_wifi(self):
        client = updatelib.Client(self, plat={"tips_mode": 1})
        run = client.launch("--wifi", "0")
        self.assertCleanRun(run)
        self.assertIn("[KeyPath] isWifiConnected [0]", run.texts())
        self.assertEqual(self.states(run), [100, 110], run.describe())
        self.assertTrue(run.lua("START"), run.describe())

    def test_no_update_server(self):
        client = updatelib.Client(self, plat={"config_url": ""})
        run = client.launch()
        self.assertCleanRun(run)
        self.assertIn("update skipped: no config_url", run.texts(level="Warning"))
        self.assertEqual(self.states(run), [110], run.describe())
        self.assertTrue(run.lua("START"), run.describe())
        self.assertEqual(self.requests(), [])


if __name__ == "__main__":
    unittest.main()
