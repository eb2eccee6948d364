"""gamehost --window under a virtual X server: the window shows the frame the
scripts draw, input from outside the process (xdotool) reaches the scripts
through the shell's entry points, focus pauses and resumes, --resizable makes
the frame follow the window, and closing the window ends the game cleanly."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktoplib  # noqa: E402
import hostlib  # noqa: E402
from hostlib import probe_main  # noqa: E402

# The capture test's scene (red stage, green upper right quarter) under a
# full-screen, transparent sprite button that logs every control event with its
# point (a button reports presses and drags; a panel only releases).
SCENE = """
    local driver = FrameDriver.shared()
    local scene = Scene.create()
    scene:addChild(ColorLayer.create(200, 30, 30, 255), 0)
    local corner = Node.create()
    corner:addChild(ColorLayer.create(30, 200, 30, 255), 0)
    corner:setPosition(480, 320)
    scene:addChild(corner, 1)
    local w, h = driver:winSize()
    local button = CCControlSpriteButton:create(ColorLayer.create(0, 0, 0, 0, w, h))
    button:setZoomOnTouchDown(false)
    button:setPreferredSize(w, h)
    button:setPosition(w / 2, h / 2)
    scene:addChild(button, 2)
    button:setEventHandler(511, function(event, control, point)
        loginfo("CTRL", event, string.format("%.2f", point.x), string.format("%.2f", point.y))
    end)
    driver:replaceScene(scene)
    loginfo("DESIGN", w, h)
"""
MAIN = probe_main(on_start=SCENE)

TOUCH_DOWN, DRAG_INSIDE, UP_INSIDE, UP_OUTSIDE, CANCEL = 1, 2, 32, 64, 128


def design_point(window, frame, design):
    """Where a window pixel lands in design points under the fill policy
    (scaled to cover the frame, centred, y up): the engine's own mapping."""
    (wx, wy), (fw, fh), (dw, dh) = window, frame, design
    scale = max(fw / dw, fh / dh)
    vx, vy = int((fw - dw * scale) / 2), int((fh - dh * scale) / 2)
    return (wx - vx) / scale, (fh - wy - vy) / scale


class WindowTest(hostlib.HostCase):
    def setUp(self):
        self.display = desktoplib.VirtualDisplay(self)

    def start(self, *args, main=MAIN):
        world = self.world(main=main)
        run = desktoplib.WindowRun(self, world, self.display, *args)
        run.wait_log("START")
        window = self.display.find_window("^gamehost")
        return world, run, window

    def assertEnded(self, run):
        done = run.finish()
        self.assertCleanRun(done)
        self.assertEqual(len(done.lua("STOP")), 1, done.describe())
        return done

    def gestures(self, run, count):
        """The control events of the first count gestures (each ends in a release), split by gesture."""
        run.wait_log("CTRL", count, ends=lambda r: int(r[1]) in (UP_INSIDE, UP_OUTSIDE, CANCEL))
        split, current = [], []
        for r in run.wait_log("CTRL"):
            current.append((int(r[1]), float(r[2]), float(r[3])))
            if current[-1][0] in (UP_INSIDE, UP_OUTSIDE, CANCEL):
                split.append(current)
                current = []
        return split

    def assertNear(self, got, want, msg):
        self.assertLessEqual(abs(got[0] - want[0]), 1, "%s: %s for %s" % (msg, got, want))
        self.assertLessEqual(abs(got[1] - want[1]), 1, "%s: %s for %s" % (msg, got, want))

    def test_window_shows_the_captured_frame_and_closing_ends_the_game(self):
        world, run, window = self.start("--size", "960x640", "--capture", "start+5:" + os.path.join("..", "cap.png"))
        capture = world.path("cap.png")
        run.wait_file(capture)
        width, height, shot = self.display.screenshot(window, world.path("shot.png"))
        self.assertEqual((width, height), (960, 640))
        _, _, frame = hostlib.read_png(capture)
        for fx, fy in [(0.1, 0.1), (0.75, 0.25), (0.25, 0.75), (0.9, 0.9), (0.49, 0.51), (0.51, 0.49)]:
            x, y = int(fx * width), int(fy * height)
            for channel in range(3):
                self.assertLessEqual(abs(shot[y][x][channel] - frame[y][x][channel]), 2, (x, y, shot[y][x], frame[y][x]))

        self.display.close_window(window)
        done = self.assertEnded(run)
        with open(os.path.join(world.root, "client.log"), encoding="utf-8") as f:
            last = f.read().splitlines()[-1]
        # The same last line as a headless run of the scene that ends: shutdown's own.
        headless = self.world(main=MAIN).run("--frames", 40)
        self.assertCleanRun(headless)
        with open(os.path.join(headless.world.root, "client.log"), encoding="utf-8") as f:
            headless_last = f.read().splitlines()[-1]
        self.assertEqual(last.split("] ", 1)[1], headless_last.split("] ", 1)[1], done.describe())

    def test_mouse_and_keys_reach_the_scripts_and_the_frame_follows_a_resized_window(self):
        world, run, window = self.start("--size", "960x640", "--resizable", "--record",
                                        os.path.join("..", "record.txt"),
                                        "--capture", "start+400:" + os.path.join("..", "resized.png"))
        self.assertEqual(run.wait_log("DESIGN")[0][1:], ["960", "640"])
        x = self.display.xdotool
        x("mousemove", "--window", window, 300, 200, "mousedown", 1)
        x("mousemove", "--window", window, 310, 200, "mousemove", "--window", window, 320, 210,
          "mousemove", "--window", window, 340, 230)
        x("mouseup", 1)
        events = self.gestures(run, 1)[0]
        self.assertEqual(events[0][0], TOUCH_DOWN)
        self.assertNear(events[0][1:], design_point((300, 200), (960, 640), (960, 640)), "press at 960x640")
        drags = [e for e in events[1:-1]]
        self.assertTrue(drags and all(e[0] == DRAG_INSIDE for e in drags), events)
        self.assertEqual([e[1:] for e in drags], sorted(e[1:] for e in drags), "drags in order")
        self.assertNear(drags[-1][1:], design_point((340, 230), (960, 640), (960, 640)), "last drag")
        self.assertIn(events[-1][0], (UP_INSIDE, UP_OUTSIDE))

        x("windowsize", "--sync", window, 1280, 720)
        x("mousemove", "--window", window, 1000, 100, "click", 1)
        events = self.gestures(run, 2)[1]
        self.assertEqual(events[0][0], TOUCH_DOWN)
        self.assertNear(events[0][1:], design_point((1000, 100), (1280, 720), (960, 640)), "press at 1280x720")

        # A portrait size is not passed on: the game runs in landscape.
        run.wait_file(world.path("resized.png"))
        x("windowsize", "--sync", window, 600, 800)
        x("key", "F1")
        x("key", "Escape")
        done = self.assertEnded(run)
        width, height, rows = hostlib.read_png(world.path("resized.png"))
        self.assertEqual((width, height), (1280, 720))
        # The design area covers the frame, cropped top and bottom: the green
        # quarter starts at the middle column and runs to the top row.
        self.assertEqual(rows[0][1279][:3], (30, 200, 30))
        self.assertEqual(rows[0][639][:3], (200, 30, 30))
        self.assertEqual(rows[361][1000][:3], (200, 30, 30))
        record = hostlib.read_record(world.path("record.txt"))
        inputs = [(r[0], r[2]) for r in record if r[1] == "input"]
        kinds = [d.split()[0] for _, d in inputs]
        self.assertIn("resize 1280 720", [d for _, d in inputs])
        self.assertNotIn("resize 600 800", [d for _, d in inputs])
        self.assertEqual([d for _, d in inputs if d.startswith("key")], ["key 82", "key 4"])
        self.assertEqual(kinds.count("touch-begin"), 2)
        self.assertEqual(kinds.index("touch-begin"), kinds.index("touch-move") - 1)

    def test_a_wider_launch_adapts_the_design_and_presses_map_onto_it(self):
        world, run, window = self.start("--size", "1280x720")
        design = tuple(int(v) for v in run.wait_log("DESIGN")[0][1:])
        self.assertEqual(design, (1138, 640))
        self.display.xdotool("mousemove", "--window", window, 200, 600, "click", 1)
        events = self.gestures(run, 1)[0]
        self.assertNear(events[0][1:], design_point((200, 600), (1280, 720), (1137.78, 640)), "press at 1280x720")
        # Sliding off the window while pressed is a finger leaving the screen:
        # a cancel, and nothing of the release that follows outside.
        self.display.xdotool("mousemove", "--window", window, 300, 300, "mousedown", 1)
        self.display.xdotool("mousemove", "--window", window, 310, 300)
        self.display.xdotool("mousemove", "--window", window, 1400, 300)
        self.display.xdotool("mousemove", "--window", window, 320, 300, "mouseup", 1)
        cancelled = self.gestures(run, 2)[1]
        self.assertEqual([e[0] for e in cancelled], [TOUCH_DOWN, DRAG_INSIDE, CANCEL])
        self.display.xdotool("key", "Escape")
        done = self.assertEnded(run)
        self.assertEqual(len(done.lua("CTRL")), 2 + 3, done.lua("CTRL"))

    def test_focus_pauses_and_resumes_once(self):
        # A scripted pause mixes with the window's: the focus loss that comes
        # while paused calls nothing, the gain after it resumes.
        events = os.path.join(self.display_dir(), "events.txt")
        with open(events, "w", encoding="utf-8") as f:
            f.write("start+20 pause\n")
        world, run, window = self.start("--size", "480x320", "--events", events)
        other = self.display.other_window()
        x = self.display.xdotool
        run.wait_log("DEACTIVE", 1)  # the scripted pause
        x("windowfocus", "--sync", other)
        x("windowfocus", "--sync", window)
        run.wait_log("BEFOREACTIVE", 1)
        x("windowfocus", "--sync", other)
        run.wait_log("DEACTIVE", 2)
        x("windowfocus", "--sync", window)
        run.wait_log("BEFOREACTIVE", 2)
        x("key", "Escape")
        done = self.assertEnded(run)
        self.assertEqual([t for t in done.tags() if t in ("DEACTIVE", "BEFOREACTIVE")],
                         ["DEACTIVE", "BEFOREACTIVE", "DEACTIVE", "BEFOREACTIVE"])

    def display_dir(self):
        folder = self.world().base
        return folder


class NoWindowTest(hostlib.HostCase):
    def test_without_a_display_the_host_cannot_start(self):
        world = self.world(main=MAIN)
        before = sorted(os.listdir(world.root))
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        proc = subprocess.run([hostlib.GAMEHOST, "--root", world.root, "--assets", world.assets, "--window"],
                              cwd=world.cwd, env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(proc.returncode, 2, proc.stderr)
        self.assertRegex(proc.stderr, r"^gamehost: no display for --window: \S+")
        self.assertEqual([n for n in sorted(os.listdir(world.root)) if n != "client.log"], before)

    def test_resizable_needs_a_window(self):
        world = self.world(main=MAIN)
        run = world.run("--resizable")
        self.assertEqual(run.code, 2)
        self.assertEqual(run.stderr, "gamehost: --resizable needs --window (see --help)\n")

    def test_the_libraries_stay_free_of_sdl(self):
        lib = os.path.join(os.path.dirname(hostlib.GAMEHOST), "..", "lib")
        for name in ("libgame.so", "libengine.so"):
            ldd = subprocess.run(["ldd", os.path.join(lib, name)], capture_output=True, text=True, check=True)
            self.assertNotIn("SDL", ldd.stdout.upper().replace("LIBSDL", "SDL"), name)
            self.assertIn("=>", ldd.stdout)
        ldd = subprocess.run(["ldd", hostlib.GAMEHOST], capture_output=True, text=True, check=True)
        self.assertIn("libSDL2", ldd.stdout)


if __name__ == "__main__":
    unittest.main()
