"""The bundled demo as scripts/demo runs it (resource server, game server, the
update, the game), with this build's programs: what its captured frame and its
client.log show."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402

SOURCE = os.environ.get("GAME_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
GREEN = (90, 200, 120)


class Demo(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        env = dict(os.environ, DEMO_BIN_DIR=os.environ["GAME_BIN_DIR"])
        proc = subprocess.run([os.path.join(SOURCE, "scripts", "demo")], env=env, capture_output=True, text=True,
                              timeout=280)
        cls.proc = proc
        cls.png = proc.stdout.strip().splitlines()[-1] if proc.returncode == 0 and proc.stdout.strip() else None
        cls.root = os.path.dirname(cls.png) if cls.png else None

    @classmethod
    def tearDownClass(cls):
        if cls.root:
            subprocess.run(["rm", "-rf", cls.root])

    def setUp(self):
        self.assertIsNotNone(self.png, "scripts/demo failed\nstdout: %s\nstderr: %s"
                             % (self.proc.stdout, self.proc.stderr[-3000:]))

    def log_texts(self):
        with open(os.path.join(self.root, "client.log"), encoding="utf-8", errors="replace") as f:
            return [line.rstrip("\n") for line in f]

    def test_the_greeting_burst_ends_once_and_shows_the_badge(self):
        lines = self.log_texts()
        self.assertEqual(1, sum(1 for line in lines if line.endswith("demo: burst ended")), lines[-30:])
        started = next(line for line in lines if "demo: started" in line).split("\t")
        width, height = float(started[-2]), float(started[-1])
        frame_w, frame_h, rows = hostlib.read_png(self.png)
        # The badge: (0.85 w, 0.8 h) to (0.975 w, 0.925 h) in design points from the bottom-left.
        sx, sy = frame_w / width, frame_h / height
        for fx, fy in ((0.87, 0.82), (0.9125, 0.8625), (0.955, 0.905)):
            x, y = int(fx * width * sx), int(frame_h - fy * height * sy)
            self.assertEqual(GREEN, rows[y][x][:3], "badge pixel at %d,%d" % (x, y))


if __name__ == "__main__":
    unittest.main()
