"""The server dies in the middle of the required downloads: the update ends in
state 81 with the network tip, and the next launch fetches only what is missing."""
import os
import unittest

import updatelib
import hostlib  # noqa: E402
import resserver  # noqa: E402  (on the path once updatelib is imported)

FILES = {"/res/big/%02d.bin" % i: bytes([i]) * 48 * 1024 for i in range(12)}


class InterruptedTest(updatelib.UpdateCase):
    rate = 32 * 1024  # nginx sends a second's worth at once, then half a second more per file
    slow_prefix = "/res/big/"

    def test_killed_server_then_resume(self):
        self.put(FILES)
        self.publish()
        client = updatelib.Client(self)
        # Frames run back to back while nginx sends in real time, so how many pass
        # before the kill varies with the machine. After it, every file still
        # wanted takes 1 + 6 attempts 5 s apart on the virtual clock: 100 ms
        # steps leave room for all of them within the frame limit on any machine.
        proc = client.launch_async(frames=30000, step_ms=100)
        try:
            arrived = lambda: any(uri.startswith("/res/big/") and status == 200
                                  for uri, status, size in self.server.access_log())
            self.assertTrue(updatelib.wait_for(arrived, timeout=60), "no file arrived")
            port = self.server.port
            self.server.kill()
        finally:
            first = client.finish_async(proc)
        self.assertCleanRun(first)
        self.assertEqual(self.states(first), [81], first.describe())
        self.assertRedText(first, "CHECK_WIFIst(81)")
        self.assertEqual(first.texts().count("[keypath] CCLoadingManager::Stop"), 1, first.describe())
        self.assertFalse(first.lua("START"), "the game was entered without its files")
        stored = client.stored()
        have = {p for p in FILES if p in stored}
        self.assertLess(len(have), len(FILES), "nothing was cut short")
        for vpath in have:
            self.assertEqual(stored[vpath], (1, FILES[vpath]), vpath)
        for vpath in set(FILES) - have:
            self.assertFalse(os.path.exists(os.path.join(client.root, vpath.lstrip("/"))), vpath)
        self.assertEqual(client.local_version(), 0)
        self.assertStoredMatchesServer(client)

        # The server is back (same port, full speed): the next launch completes,
        # asking for each missing file once and for nothing it already has.
        again = resserver.ResServer(self.published)
        again.start(port=port)
        self.addCleanup(again.stop)
        self.server = again
        second = client.launch()
        self.assertCleanRun(second)
        self.assertEqual(self.states(second), [100, 110], second.describe())
        fetched = [p for p in self.paths() if p.startswith("/res/big/")]
        self.assertCountEqual(fetched, set(FILES) - have)
        stored = client.stored()
        for vpath, data in FILES.items():
            self.assertEqual(stored.get(vpath), (1, data), vpath)
        self.assertEqual(client.local_version(), 1)
        self.assertStoredMatchesServer(client)


class ResumeTest(updatelib.UpdateCase):
    def test_resume_after_failure_fetches_the_rest(self):
        # One required file is missing on the server: after the retries the update
        # fails (81). The file is put back; the host's pause and resume run the
        # flow again, which fetches that file alone and enters the game.
        files = {"/res/a.bin": b"a" * 3000, "/res/b.bin": b"b" * 3000, "/assets/media/c.bin": b"c" * 3000}
        self.put(files)
        self.publish()
        missing = os.path.join(self.published, "res/b.bin")
        os.rename(missing, missing + ".away")
        client = updatelib.Client(self)
        events = hostlib.World.write(client.world.base, "events.txt", "5000 pause\n5002 resume\n")
        proc = client.launch_async("--events", events, frames=30000)
        try:
            failed = lambda: any("m_loading_state[81]" in line.text for line in client.world.read_log())
            self.assertTrue(updatelib.wait_for(failed, timeout=60), "the update did not fail")
            os.rename(missing + ".away", missing)
        finally:
            run = client.finish_async(proc)
        self.assertCleanRun(run)
        self.assertEqual(run.exit, "ended", run.describe())
        self.assertEqual(self.states(run), [81, 100, 110], run.describe())
        self.assertTrue(run.lua("START"), run.describe())
        fetched = [p for p in self.paths() if p in files]
        self.assertEqual(sorted(set(fetched)), sorted(files))
        self.assertEqual(fetched.count("/res/a.bin"), 1)
        self.assertEqual(fetched.count("/assets/media/c.bin"), 1)
        self.assertEqual(self.requests()[-1], "/res/b.bin?v1=1")
        self.assertStoredMatchesServer(client)
        self.assertEqual(client.local_version(), 1)


class OptionalFailureTest(updatelib.UpdateCase):
    def test_background_failure_after_entering(self):
        # A background file the server no longer has: the game runs, the update
        # ends in 102 and the overall version stays where it was.
        self.put({"/res/need.bin": b"n" * 3000, "/res/later/gone.bin": b"g" * 3000})
        self.publish("--priority", "/res/later=2")
        os.remove(os.path.join(self.published, "res/later/gone.bin"))
        client = updatelib.Client(self)
        run = client.launch()
        self.assertCleanRun(run)
        self.assertEqual(self.states(run), [100, 102], run.describe())
        self.assertInOrder(run.texts(), ["m_loading_state[100]", "START\t", "m_loading_state[102]",
                                         "[Key-path] m_loading_state [102]   m_load_finish_listner empty  do nothing"])
        self.assertRedText(run, "CHECK_WIFI(102)")
        self.assertGreater(self.paths().count("/res/later/gone.bin"), 1)
        self.assertEqual(client.stored()["/res/need.bin"], (1, b"n" * 3000))
        self.assertNotIn("/res/later/gone.bin", client.stored())
        self.assertEqual(client.local_version(), 0)


if __name__ == "__main__":
    unittest.main()
