#!/usr/bin/env python3
"""Whole-process comparison of httpfetch with curl on the same local nginx, in one run.

  bench/http_fetch.py <build>/bin/httpfetch [--runs N]

Files are served as application/octet-stream, so nginx sends them uncompressed:
  big    one 64 MiB file: bytes per second
  small  1,000 files of 4 KiB, all given to one process: files per second
Each figure is the median of --runs runs (default 5); --json FILE also writes
the big-file pairings run by run for bench/results.py. Two pairings:
  transfer   "httpfetch --no-md5" against "curl -o /dev/null"
  same work  "httpfetch" (which digests every body for the MD5 of its line)
             against "curl | md5sum" (one file only)
Not run by CI.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "httpfetch"))
import localnginx  # noqa: E402

BIG = 64 * 1024 * 1024
SMALL = 4096
SMALL_COUNT = 1000


def timed(command, shell=False):
    started = time.perf_counter()
    done = subprocess.run(command, shell=shell, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - started
    if done.returncode != 0:
        raise RuntimeError("%s failed: %s" % (command if shell else command[0], done.stderr.decode()[:400]))
    return elapsed, done.stdout


RUN_TIMES = {}


def median_time(command, runs, shell=False):
    timed(command, shell)  # warm the page cache and nginx
    times = [timed(command, shell)[0] for _ in range(runs)]
    RUN_TIMES[command if shell else " ".join(command[:2])] = times
    return statistics.median(times)


def rate_span(times, amount):
    rates = sorted(amount / t / 1e6 for t in times)
    return "%.0f–%.0f MB/s" % (rates[0], rates[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("httpfetch")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--json")
    args = parser.parse_args()

    nginx = localnginx.LocalNginx()
    try:
        nginx.add_file("big.bin", os.urandom(BIG))
        for i in range(SMALL_COUNT):
            nginx.add_file("small/%04d.bin" % i, os.urandom(SMALL))
        nginx.start()
        big = nginx.url("/big.bin")
        small = [nginx.url("/small/%04d.bin" % i) for i in range(SMALL_COUNT)]
        curl_small = ["curl", "-s"]
        for url in small:
            curl_small += ["-o", "/dev/null", url]
        # Check that both get the whole file before timing them.
        _, line = timed([args.httpfetch, big])
        if line.split()[:3] != [b"0", b"200", str(BIG).encode()]:
            raise RuntimeError("httpfetch answered %r" % line[:200])

        fetch = [args.httpfetch, "--no-md5"]
        # The two sides of each pairing alternate run by run, so load drifts hit both alike.
        pairings = []
        for ours, base, label in ((fetch + [big], ["curl", "-s", "-o", "/dev/null", big], "httpfetch --no-md5, 64 MiB, vs curl -o /dev/null"),
                                  ([args.httpfetch, big], "curl -s '%s' | md5sum" % big, "httpfetch with MD5, 64 MiB, vs curl | md5sum")):
            shell = isinstance(base, str)
            timed(ours)
            timed(base, shell)
            ours_t, base_t = [], []
            for _ in range(args.runs):
                ours_t.append(timed(ours)[0])
                base_t.append(timed(base, shell)[0])
            pairings.append({"label": label, "ours": rate_span(ours_t, BIG), "baseline": rate_span(base_t, BIG),
                             "ratios": [b / o for o, b in zip(ours_t, base_t)], "target": 0.9})
        if args.json:
            import json
            with open(args.json, "w") as f:
                json.dump(pairings, f)
        rows = [
            ("big", "httpfetch --no-md5", median_time(fetch + [big], args.runs), BIG, "MB/s"),
            ("big", "curl", median_time(["curl", "-s", "-o", "/dev/null", big], args.runs), BIG, "MB/s"),
            ("big", "httpfetch", median_time([args.httpfetch, big], args.runs), BIG, "MB/s"),
            ("big", "curl|md5sum", median_time("curl -s '%s' | md5sum" % big, args.runs, shell=True), BIG, "MB/s"),
            ("small", "httpfetch --no-md5", median_time(fetch + small, args.runs), SMALL_COUNT, "files/s"),
            ("small", "curl", median_time(curl_small, args.runs), SMALL_COUNT, "files/s"),
            ("small", "httpfetch", median_time([args.httpfetch] + small, args.runs), SMALL_COUNT, "files/s"),
        ]
        print("%-6s %-19s %9s %12s" % ("case", "program", "seconds", "rate"))
        rates = {}
        for case, program, seconds, amount, unit in rows:
            rate = amount / seconds / (1e6 if unit == "MB/s" else 1)
            rates[(case, program)] = rate
            print("%-6s %-19s %9.4f %9.1f %s" % (case, program, seconds, rate, unit))
        for case, program, baseline in (("big", "httpfetch --no-md5", "curl"), ("big", "httpfetch", "curl|md5sum"),
                                        ("small", "httpfetch --no-md5", "curl"), ("small", "httpfetch", "curl")):
            print("%-5s %s / %s = %.2f" % (case, program, baseline, rates[(case, program)] / rates[(case, baseline)]))
    finally:
        nginx.stop()


if __name__ == "__main__":
    main()
