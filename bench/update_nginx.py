#!/usr/bin/env python3
"""Whole-process comparison: an update of 2,000 required files of 4 KiB from
nginx on loopback, against curl fetching the same files over one kept
connection in the same run (not run by CI).

The files are published with respublish and served by nginx (resserver.py).
gamehost starts from an empty resource root, Wi-Fi on, with frames paced on
the real clock at the configured rate (--fixed-step MS instead: the virtual
clock, frames back to back); the time runs from its launch until the game's Start()
(the required files are all in by then). curl then fetches the same 2,000 URLs
one after the other over one connection. Printed: both times, files per second,
the ratio gamehost/curl and the frames gamehost ran.

    bench/update_nginx.py [--bin BUILD/bin] [--files N] [--size BYTES] [--repeat K]
                          [--fixed-step MS] [--json FILE]

Use a Release build (scripts/demo makes one in build-release/).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools", "respublish"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "host"))
import hostlib  # noqa: E402
import resserver  # noqa: E402

MAIN = """\
function Start()
    local marker = io.open(%s, "w")
    if marker then marker:close() end
    ExitGame()
end
function Update() end
function Stop() end
"""


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def run_gamehost(bindir, base, work, index, fixed_step):
    """Seconds from launch to Start, and the frames run."""
    top = os.path.join(work, "client%d" % index)
    root, assets, cwd = (os.path.join(top, d) for d in ("root", "assets", "cwd"))
    for d in (root, assets, cwd):
        os.makedirs(d)
    scripts = hostlib.config_scripts(plat=hostlib.platform(config_url=base))
    for rel, text in scripts.items():
        write(os.path.join(assets, rel), text.encode())
    write(os.path.join(assets, "demo.wvf"), b"")
    marker = os.path.join(top, "started")
    write(os.path.join(root, "scripts/systool/systool.lua"), hostlib.SYSTOOL.encode())
    write(os.path.join(root, "scripts/main.lua"), (MAIN % hostlib.lua_value(marker)).encode())
    args = [os.path.join(bindir, "gamehost"), "--root", root, "--assets", assets, "--size", "64x64",
            "--timeout-ms", "600000"]
    if fixed_step:
        args += ["--fixed-step", str(fixed_step)]
    env = dict(os.environ, EGL_PLATFORM="surfaceless")
    began = time.perf_counter()
    proc = subprocess.Popen(args, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    started = None
    while proc.poll() is None and started is None:
        if os.path.exists(marker):
            started = time.perf_counter()
        else:
            time.sleep(0.0005)
    out, err = proc.communicate()
    if started is None and os.path.exists(marker):
        started = time.perf_counter()
    match = hostlib.SUMMARY.search(out)
    if started is None or proc.returncode != 0 or not match:
        sys.exit("bench: gamehost did not reach Start (exit %s)\n%s%s" % (proc.returncode, out, err[-2000:]))
    return started - began, int(match.group(1))


def run_curl(base, paths, work):
    config = os.path.join(work, "curl.conf")
    with open(config, "w") as f:
        for path in paths:
            f.write('url = "%s%s?v1=1"\noutput = "/dev/null"\n' % (base.rstrip("/"), path))
    began = time.perf_counter()
    subprocess.run(["curl", "-s", "-f", "--config", config], check=True)
    return time.perf_counter() - began


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", default=os.environ.get("GAME_BIN_DIR", os.path.join(SOURCE, "build-release", "bin")))
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--size", type=int, default=4096)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--fixed-step", type=int, default=0)
    parser.add_argument("--json")
    args = parser.parse_args()
    for tool in ("gamehost", "respublish"):
        if not os.path.exists(os.path.join(args.bin, tool)):
            sys.exit("bench: %s/%s is missing; build it first" % (args.bin, tool))
    if shutil.which("curl") is None or resserver.nginx_binary() is None:
        sys.exit("bench: curl and nginx are needed (scripts/setup installs them)")

    work = tempfile.mkdtemp(prefix="bench-update-")
    server = None
    try:
        content, published = os.path.join(work, "content"), os.path.join(work, "published")
        paths = ["/res/bench/%04d.bin" % i for i in range(args.files)]
        for i, path in enumerate(paths):
            write(os.path.join(content, path.lstrip("/")), (b"%08d" % i) * (args.size // 8) + b"x" * (args.size % 8))
        os.makedirs(published)
        server = resserver.ResServer(published).start()
        base = server.base_url()
        subprocess.run([os.path.join(args.bin, "respublish"), content, published, "--base-url", base], check=True,
                       stdout=subprocess.DEVNULL)

        print("update of %d files of %d bytes from nginx on %s" % (args.files, args.size, base))
        print("%-4s %12s %10s %8s %12s %10s %7s" % ("run", "gamehost s", "files/s", "frames", "curl s", "files/s",
                                                    "ratio"))
        host_times, curl_times = [], []
        for i in range(args.repeat):
            host_s, frames = run_gamehost(args.bin, base, work, i, args.fixed_step)
            fetched = sum(1 for uri, status, size in server.access_log() if uri.startswith("/res/bench/"))
            if fetched != args.files:
                sys.exit("bench: gamehost fetched %d of %d files" % (fetched, args.files))
            server.clear_log()
            curl_s = run_curl(base, paths, work)
            server.clear_log()
            print("%-4d %12.3f %10.0f %8d %12.3f %10.0f %7.2f" % (i + 1, host_s, args.files / host_s, frames, curl_s,
                                                                 args.files / curl_s, host_s / curl_s))
            host_times.append(host_s)
            curl_times.append(curl_s)
        if args.json:
            import json
            pacing = "fixed step %d ms" % args.fixed_step if args.fixed_step else "paced frames, real clock"
            span = lambda ts: "%.2f–%.2f s" % (min(ts), max(ts))
            # Target: at most 2x curl's time, i.e. at least 0.5x its speed.
            with open(args.json, "w") as f:
                json.dump([{"label": "Update of %d x %d B from nginx to Start (%s) vs curl on one connection"
                                     % (args.files, args.size, pacing),
                            "ours": span(host_times), "baseline": span(curl_times),
                            "ratios": [c / h for h, c in zip(host_times, curl_times)], "target": 0.5}], f)
    finally:
        if server:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
