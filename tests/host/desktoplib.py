"""A virtual X display for the windowed gamehost tests: Xvfb on a free display
number (its own -displayfd choice), xdotool for input from outside the process,
ImageMagick's import for screenshots. Missing tools fail the test: scripts/setup
installs them."""
import ctypes
import os
import select
import shutil
import subprocess
import time

import hostlib

TOOLS = ("Xvfb", "xdotool", "import", "xlogo")


class VirtualDisplay:
    def __init__(self, case, screen="1600x1000x24"):
        for tool in TOOLS:
            case.assertIsNotNone(shutil.which(tool), "%s is missing: run scripts/setup" % tool)
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
                                      "-nolisten", "tcp", "-noreset"],
                                     pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        case.addCleanup(self.stop)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], 0.5)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        case.assertTrue(number.strip().isdigit(), "Xvfb did not start")
        self.name = ":" + number.strip().decode()
        self.helpers = []

    def env(self):
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "EGL_PLATFORM")}
        env["DISPLAY"] = self.name
        return env

    def stop(self):
        for proc in self.helpers:
            proc.kill()
            proc.wait()
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()

    def xdotool(self, *args):
        done = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env(), capture_output=True,
                              text=True, timeout=30)
        if done.returncode != 0:
            raise AssertionError("xdotool %s: %s" % (" ".join(map(str, args)), done.stderr.strip()))
        return done.stdout.strip()

    def find_window(self, name, timeout=60):
        """The id of the first visible window whose title matches name."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.env(),
                                  capture_output=True, text=True, timeout=30)
            ids = done.stdout.split()
            if ids:
                return ids[0]
            time.sleep(0.1)
        raise AssertionError("no window named %r" % name)

    def other_window(self):
        """Another client's window (xlogo) to take the focus away to."""
        proc = subprocess.Popen(["xlogo", "-name", "otherwindow", "-geometry", "100x100+0+0"], env=self.env(),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.helpers.append(proc)
        return self.find_window("otherwindow")

    def close_window(self, window):
        """What a window manager's close button does: a WM_DELETE_WINDOW message."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 16)]
        display = x11.XOpenDisplay(self.name.encode())
        if not display:
            raise AssertionError("cannot open " + self.name)
        event = ClientMessage(type=33, window=int(window), format=32,
                              message_type=x11.XInternAtom(display, b"WM_PROTOCOLS", 0))
        event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        x11.XCloseDisplay(display)

    def screenshot(self, window, path):
        """The window as an RGB PNG, read from the X server."""
        subprocess.run(["import", "-window", window, "PNG24:" + path], env=self.env(), check=True, timeout=60,
                       capture_output=True)
        return hostlib.read_png(path)


class WindowRun:
    """gamehost --window running in the background on a display."""

    def __init__(self, case, world, display, *extra):
        self.world, self.display = world, display
        self.args = [hostlib.GAMEHOST, "--root", world.root, "--assets", world.assets, "--window",
                     "--timeout-ms", "120000"] + [str(a) for a in extra]
        self.proc = subprocess.Popen(self.args, cwd=world.cwd, env=display.env(), stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        case.addCleanup(self.kill)
        self.done = None

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.communicate()

    def wait_log(self, tag, count=1, timeout=90, ends=None):
        """Waits until the scripts logged tag count times (only rows for which
        ends holds, when given); the rows of the tag's lines."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            rows = [r for r in (t.split("\t") for t in self.log_texts()) if r[0] == tag]
            if len([r for r in rows if ends is None or ends(r)]) >= count:
                return rows
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        raise AssertionError("%d %s lines not logged; stderr: %s" % (count, tag, self.stderr_so_far()))

    def wait_file(self, path, timeout=90):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(path) and os.path.getsize(path) > 0:
                time.sleep(0.2)  # written in one go; let it close
                return
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        raise AssertionError("%s not written" % path)

    def log_texts(self):
        return [l.text for l in self.world.read_log() if l.level == "Info" and l.category == "lua"]

    def stderr_so_far(self):
        return "" if self.proc.poll() is None else self.proc.stderr.read()

    def finish(self, timeout=60):
        """Waits for the process to end; a hostlib.Run of it."""
        stdout, stderr = self.proc.communicate(timeout=timeout)
        return hostlib.Run(self.world, self.args, subprocess.CompletedProcess(self.args, self.proc.returncode,
                                                                                stdout, stderr))
