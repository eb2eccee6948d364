#!/usr/bin/env python3
"""Runs every benchmark of a Release build and writes one table of comparisons.

    bench/results.py --bin BUILD/bin --out bench-results.md [--quick]

Each Google Benchmark program runs once with several repetitions; a row
pairs our benchmark with its baseline from the same program run, and its
figures are ranges over the repetitions (the ratio is taken repetition by
repetition, so both sides of one ratio ran back to back). The whole-process
comparisons (httpfetch and the update against curl on a local nginx) run
their own rounds. Programs that print their own reports are appended as
they printed them. Not run by CI.
"""
import argparse
import datetime
import json
import os
import platform
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# (comparison, program, ours, baseline, kind, target)
#   kind "speed": ratio = baseline time / our time, met when >= target
#   kind "time":  ratio = our time / baseline time, met when <= target
#   kind "max_us": our slowest call in microseconds, met when every repetition < target; the
#                  baseline's slowest call (a bare snprintf in the same run) shows what the
#                  machine's scheduling alone costs a caller
ROWS = [
    ("Log: slowest CCLog call, flood, 200 ms stalled store", "bench_log_latency",
     "BM_CCLogFloodWithSlowTarget/min_time:1.000", "BM_SnprintfIntoBuffer", "max_us", 1000),
    ("Log: slowest CCLog call, 50 lines a frame, stalled store", "bench_log_latency",
     "BM_CCLogPerFrameWithSlowTarget/iterations:2000/manual_time", "BM_SnprintfIntoBuffer", "max_us", 1000),
    ("MemPoolEx LIFO, 64 per chunk, vs malloc", "bench_mempool",
     "BM_Lifo<PoolAllocator>/perChunk:64", "BM_Lifo<MallocAllocator>/0", "speed", 1.0),
    ("MemPoolEx shuffled frees, 64 per chunk, vs malloc", "bench_mempool",
     "BM_Shuffled<PoolAllocator>/perChunk:64", "BM_Shuffled<MallocAllocator>/0", "speed", 2.0),
    ("MemPoolEx random churn, 64 per chunk, vs malloc", "bench_mempool",
     "BM_Churn<PoolAllocator>/perChunk:64", "BM_Churn<MallocAllocator>/0", "speed", 1.0),
    ("MemPoolEx alloc/free ping-pong vs malloc", "bench_mempool",
     "BM_PingPong<PoolAllocator>/perChunk:64", "BM_PingPong<MallocAllocator>/0", "speed", 1.0),
    ("CLMemPool, 1 thread, vs malloc (wall clock)", "bench_mempool",
     "BM_Classes_CLMemPool/threads:1/real_time", "BM_Classes_Malloc/threads:1/real_time", "speed", 1.0),
    ("CLMemPool, 8 threads, vs malloc (wall clock)", "bench_mempool",
     "BM_Classes_CLMemPool/threads:8/real_time", "BM_Classes_Malloc/threads:8/real_time", "speed", 1.0),
    ("Script setter, 1,000 animations, vs bare pcalls of one argument", "bench_keyframe",
     "BM_UpdateScriptSetter/1000", "BM_BarePcalls/1000", "time", 3.0),
    ("Calling protocol \"iid>i\" vs raw lua_pcall", "bench_script_call",
     "BM_HandlerProtocol", "BM_RawPcall", "time", 1.5),
    ("Message to an empty OnNetRecv vs bare pcall", "bench_net_roundtrip",
     "BM_AnalyzerToEmptyOnNetRecv", "BM_BarePcallOfOnNetRecv", "time", 1.5),
    ("require of 500 packaged modules vs the same loose", "bench_package_require",
     "BM_RequirePackaged500", "BM_RequireLoose500", "time", 1.5),
    ("500 stroked sprites, static, vs hand-built copies", "bench_effects",
     "BM_StrokedSprites/animated:0/manual_time", "BM_HandBuiltCopies/animated:0/manual_time", "time", 1.1),
    ("500 stroked sprites, rectangles changed every frame, vs hand-rewritten copies", "bench_effects",
     "BM_StrokedSprites/animated:1/manual_time", "BM_HandBuiltCopies/animated:1/manual_time", "time", 1.3),
    ("Pack reads, small files, vs raw SELECT", "bench_pack_read",
     "BM_PackReadSmall/iterations:40000", "BM_RawSelectSmallBaseline/iterations:40000", "speed", 0.8),
    ("Packed sprites: 50 x four 512x512 pictures through the texture decoder vs direct decoding", "bench_sprite_decode",
     "BM_TexDecoder/real_time", "BM_DirectDecode/real_time", "speed", 0.9),
    ("Texture creation from decoded pixels vs bare glTexImage2D", "bench_sprite_decode",
     "BM_TextureCreate", "BM_BareTexImage2D", "speed", 0.8),
    ("10,000 running sprite-animation actions vs a plain frame loop", "bench_sprite_animate",
     "BM_ActionRunner", "BM_PlainFrameLoop", "time", 2.0),
    ("Loading one animation of four vs the whole file (decoded bytes in its counters)", "bench_sprite_partial_load",
     "BM_LoadOneAnimation/iterations:8/real_time", "BM_LoadWholeFile/iterations:8/real_time", "speed", 1.0),
]
for coherent, workload in ((0, "jumps 5 %"), (1, "coherent, jumps 1 %")):
    for flat in (0, 1):
        for boxes in (1000, 10000):
            args = "boxes:%d/flatz:%d/coherent:%d" % (boxes, flat, coherent)
            shape = "flat z" if flat else "3-D"
            for peer, name, target in (("BM_Frame_BulletDbvt", "dynamic tree", 1.5),
                                       ("BM_Frame_Bullet", "axis sweep", 1.0)):
                ROWS.append(("Sweep and prune vs Bullet %s, %d boxes %s, %s" % (name, boxes, shape, workload),
                             "bench_sweep_and_prune", "BM_Frame_ArraySAP/" + args, peer + "/" + args, "speed",
                             target))

for blocked in (20, 35):
    grid = "size:256/blocked%%:%d" % blocked
    ROWS.append(("A* full searches, 256² grid, %d %% blocked, vs textbook heap" % blocked, "bench_astar",
                 "BM_Reachable_AStarFindPath/" + grid, "BM_Reachable_Textbook/" + grid, "speed", 1.0))
    ROWS.append(("A* repeats of a cached failure, 256² grid, %d %% blocked, vs textbook repeats" % blocked,
                 "bench_astar", "BM_UnreachableRepeat_AStarFindPath/%s/iterations:20/manual_time" % grid,
                 "BM_UnreachableRepeat_Textbook/%s/iterations:20/manual_time" % grid, "speed", 1.0))
ROWS += [
    ("Resource objects: update releasing 1,000 of 10,000 vs multimap walk with unload", "bench_resobj_update",
     "BM_ManagerUpdateWithDueReleases/0/manual_time", "BM_PlainMultimapWalk/0/manual_time", "time", 2.0),
    ("HttpRequester, 4 KiB files on one connection, vs libcurl (wall clock)", "bench_http_client",
     "BM_Requester_Small/min_time:1.000/real_time", "BM_Curl_Small/min_time:1.000/real_time", "speed", 1.0),
]

# The quick form keeps the larger programs to their smaller cases.
QUICK_FILTERS = {
    "bench_astar": "size:256/",
    "bench_net_roundtrip": "OnNetRecv|Burst",
}

# Programs with their own report (no benchmark-library flags).
OWN_REPORT = ["bench_res_download", "bench_res_service_load"]


def run_program(path, quick, repetitions):
    started = time.perf_counter()
    out = tempfile.NamedTemporaryFile(suffix=".json", delete=False)
    out.close()
    args = [path, "--benchmark_repetitions=%d" % repetitions, "--benchmark_out=" + out.name,
            "--benchmark_out_format=json", "--benchmark_format=console"]
    if quick:
        args.append("--benchmark_min_time=0.05")
        name = os.path.basename(path)
        if name in QUICK_FILTERS:
            args.append("--benchmark_filter=" + QUICK_FILTERS[name])
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    print("bench: %s took %.0f s" % (os.path.basename(path), time.perf_counter() - started), flush=True)
    try:
        with open(out.name) as f:
            data = json.load(f)
    except (OSError, ValueError):
        data = {"benchmarks": []}
    os.unlink(out.name)
    return data, done.stdout, done.returncode


def samples(data, name):
    """Per repetition: (real time in ns, counters)."""
    found = []
    for bench in data.get("benchmarks", []):
        if bench.get("run_type") == "aggregate" or bench.get("run_name", bench.get("name")) != name:
            continue
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[bench.get("time_unit", "ns")]
        found.append((bench["real_time"] * scale, bench))
    return found


def span(values, fmt):
    low, high = min(values), max(values)
    return fmt % low if fmt % low == fmt % high else (fmt + "–" + fmt) % (low, high)


def human_time(ns_values):
    top = max(ns_values)
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3), ("ns", 1)):
        if top >= scale or unit == "ns":
            return span([v / scale for v in ns_values], "%.3g") + " " + unit


def row_result(row, data):
    label, program, ours_name, base_name, kind, target = row
    ours, base = samples(data, ours_name), samples(data, base_name)
    if not ours or not base:
        return [label, "not run", "not run", "—", target_text(kind, target), "missed"]
    if kind == "max_us":
        slowest = [b.get("slowest_us", 0) for _, b in ours]
        base_slowest = [b.get("slowest_us", 0) for _, b in base]
        met = all(v < target for v in slowest)
        return [label, span(slowest, "%.0f") + " µs", span(base_slowest, "%.0f") + " µs (bare snprintf)", "—",
                target_text(kind, target), "met" if met else "missed"]
    pairs = list(zip([t for t, _ in ours], [t for t, _ in base]))
    ratios = [(b / o if kind == "speed" else o / b) for o, b in pairs]
    met = all(r >= target for r in ratios) if kind == "speed" else all(r <= target for r in ratios)
    sense = "× speed" if kind == "speed" else "× time"
    return [label, human_time([t for t, _ in ours]), human_time([t for t, _ in base]), span(ratios, "%.2f") + sense,
            target_text(kind, target), "met" if met else "missed"]


def target_text(kind, target):
    if kind == "speed":
        return "≥ %g× speed" % target
    if kind == "time":
        return "≤ %g× time" % target
    return "< %g µs every run" % target


def run_script(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout


def script_rows(bindir, quick):
    """The whole-process comparisons, each reporting its rows as JSON."""
    rows, notes = [], []
    runs = "3" if quick else "5"
    with tempfile.TemporaryDirectory() as work:
        jobs = [
            ("http_fetch.py", [sys.executable, os.path.join(HERE, "http_fetch.py"), os.path.join(bindir, "httpfetch"),
                               "--runs", runs, "--json", os.path.join(work, "fetch.json")]),
            ("update_nginx.py", [sys.executable, os.path.join(HERE, "update_nginx.py"), "--bin", bindir, "--repeat",
                                 "2" if quick else "3", "--json", os.path.join(work, "update.json")]),
        ]
        for name, command in jobs:
            code, output = run_script(command)
            notes.append((name, output))
            path = command[-1]
            if code != 0 or not os.path.exists(path):
                rows.append([name, "failed", "—", "—", "—", "missed"])
                continue
            with open(path) as f:
                for item in json.load(f):
                    ratios = item["ratios"]
                    met = all(r >= item["target"] for r in ratios)
                    rows.append([item["label"], item["ours"], item["baseline"], span(ratios, "%.2f") + "× speed",
                                 "≥ %g× speed" % item["target"], "met" if met else "missed"])
    return rows, notes


def machine():
    cores = os.cpu_count()
    memory = clock = "?"
    try:
        with open("/proc/meminfo") as f:
            kib = int(f.readline().split()[1])
            memory = "%.0f GiB" % (kib / 1024 / 1024)
    except (OSError, ValueError, IndexError):
        pass
    try:
        with open("/proc/cpuinfo") as f:
            mhz = [float(line.split(":")[1]) for line in f if line.startswith("cpu MHz")]
        if mhz:
            clock = "%.2f GHz" % (max(mhz) / 1000)
    except (OSError, ValueError):
        pass
    return "%d cores, %s memory, %s, %s" % (cores, memory, clock, platform.system())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()
    args.bin = os.path.abspath(args.bin)
    repetitions = 3 if args.quick else 5

    load_before = os.getloadavg()[0]
    programs = sorted(p for p in os.listdir(args.bin) if p.startswith("bench_"))
    data, logs = {"benchmarks": []}, []
    for program in programs:
        if program in OWN_REPORT:
            continue
        print("bench: %s" % program, flush=True)
        result, output, code = run_program(os.path.join(args.bin, program), args.quick, repetitions)
        for bench in result.get("benchmarks", []):
            bench["run_name"] = bench.get("run_name", bench.get("name"))
            bench["program"] = program
        data["benchmarks"] += result.get("benchmarks", [])
        logs.append((program, output if code == 0 else output + "\n(exit %d)" % code))

    table = []
    for row in ROWS:
        program_data = {"benchmarks": [b for b in data["benchmarks"] if b["program"] == row[1]]}
        table.append(row_result(row, program_data))
    print("bench: whole-process comparisons", flush=True)
    extra, notes = script_rows(args.bin, args.quick)
    table += extra
    own = []
    if not args.quick:
        for program in OWN_REPORT:
            if os.path.exists(os.path.join(args.bin, program)):
                print("bench: %s" % program, flush=True)
                code, output = run_script([os.path.join(args.bin, program)])
                own.append((program, output))

    with open(args.out, "w") as f:
        f.write("# Benchmark results\n\n")
        f.write("%s run of %s on %s: %s. Ranges are over %d repetitions; each ratio pairs a repetition "
                "with its baseline's from the same program run. Load average %.1f at the start, %.1f at the "
                "end (other work on the machine shows as wider ranges and as scheduling delays in the "
                "slowest-call rows).\n\n" % (
                    "Quick" if args.quick else "Full", datetime.date.today().isoformat(), machine(),
                    "scripts/bench" + (" --quick" if args.quick else ""), repetitions, load_before,
                    os.getloadavg()[0]))
        f.write("| Comparison | Ours | Baseline | Ratio | Target | Result |\n|---|---|---|---|---|---|\n")
        for row in table:
            f.write("| " + " | ".join(str(cell).replace("|", "\\|") for cell in row) + " |\n")
        met = sum(1 for row in table if row[-1] == "met")
        f.write("\n%d of %d targets met.\n" % (met, len(table)))
        f.write("\n## Program output\n")
        for program, output in logs + notes + own:
            f.write("\n### %s\n\n```\n%s\n```\n" % (program, output.strip()))
    print("bench: wrote %s (%d of %d targets met)" % (args.out, sum(1 for r in table if r[-1] == "met"), len(table)))


if __name__ == "__main__":
    main()
