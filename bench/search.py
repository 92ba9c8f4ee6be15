"""The search over the whole listing at 10,000 / 100,000 / 1,000,000 files:
the run with the search on against off, with the index kept and made again
(time and peak memory, same tree, same round), the index on disk, a re-run over the unchanged tree, then the browser
figures (bench/search.mjs: headless Chromium from a local HTTP server and from
file://). Trees are made with empty files under --work and kept between runs.

With --runs only the runs are measured, not the browser. With --keys only the
search's further keystrokes are timed (the listing is made once if it is not
there yet): a quick measure of a change to the page script.

Usage: python3 bench/search.py --tabulet BUILD/tabulet [--sizes 10000,100000,1000000]
       [--rounds N] [--work DIR] [--runs | --keys]"""

import argparse
import json
import os
import resource
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORDS = ["holiday", "invoice", "report", "photo", "IMG", "draft", "final", "scan", "Café",
         "Übersicht", "notes", "budget", "meeting", "résumé", "plan", "letter"]
EXTS = [".jpg", ".pdf", ".txt", ".docx", ".png", ".md"]
PER_FOLDER = 100


def make_tree(path, files):
    """Folders of PER_FOLDER files, ten folders to a parent; names from a small
    vocabulary with numbers, as photo and office trees have them."""
    done = os.path.join(path, ".sized")
    if os.path.exists(done):
        return
    n = 0
    folder = 0
    while n < files:
        rel = os.path.join(f"{WORDS[folder % len(WORDS)]} {folder // 100:04d}",
                           f"{WORDS[(folder * 7) % len(WORDS)]} {folder:06d}")
        full = os.path.join(path, rel)
        os.makedirs(full, exist_ok=True)
        for i in range(min(PER_FOLDER, files - n)):
            word = WORDS[(n * 31 + i) % len(WORDS)]
            name = f"{word} {n:07d}{EXTS[n % len(EXTS)]}"
            # Sparse files with a size: a folder of empty files is not listed.
            handle = os.open(os.path.join(full, name), os.O_CREAT | os.O_WRONLY, 0o644)
            os.ftruncate(handle, 1 + (n * 7919) % 5000000)
            os.close(handle)
            n += 1
        folder += 1
    open(done, "w").close()


def write_project(path, src, out, search):
    lines = ["// Vornat Tavolin", "[OUTPUT]", "TITLE=index", "EXT=.html", f"FOLDER={out}/",
             "[SOURCE]", f"FOLDER={src}/", "[TABLE]", "MODE=2", f"SEARCH={'Y' if search else 'N'}",
             "FILTER=Y", "[CSS]", "MODERN=Y"]
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + ("\r\n".join(lines) + "\r\n").encode("utf-16-le"))


def run(tabulet, project, home):
    env = dict(os.environ, HOME=home, TZ="UTC")
    start = time.perf_counter()
    pid = subprocess.Popen([tabulet, "--run", project], env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).pid
    _, status, usage = os.wait4(pid, 0)
    if status != 0:
        sys.exit(f"tabulet --run {project} failed")
    return time.perf_counter() - start, usage.ru_maxrss * 1024


def index_files(out):
    return [os.path.join(out, f) for f in os.listdir(out) if ".search" in f]


def keys_only(tabulet, base, src, home, rounds):
    """The page script's further keystrokes over the listing made once with the
    index (the page script is the listing's, so it is made again each time)."""
    out = os.path.join(base, "on")
    os.makedirs(out, exist_ok=True)
    project = os.path.join(base, "on.kelo")
    write_project(project, src, out, True)
    seconds, _ = run(tabulet, project, home)
    print(json.dumps({"listing_s": round(seconds, 2),
                      "load": open("/proc/loadavg").read().split()[:3]}), flush=True)
    browser = subprocess.run(["node", os.path.join(ROOT, "bench", "search.mjs"), base,
                              str(rounds), "keys"], capture_output=True, text=True)
    sys.stdout.write(browser.stdout)
    sys.stderr.write(browser.stderr[-2000:])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tabulet", required=True)
    parser.add_argument("--sizes", default="10000,100000,1000000")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--work", default="/tmp/tavolin-bench-search")
    parser.add_argument("--runs", action="store_true",
                        help="only the runs of the listing, not the browser")
    parser.add_argument("--keys", action="store_true",
                        help="time only the further keystrokes of the search")
    args = parser.parse_args()
    tabulet = os.path.abspath(args.tabulet)
    results = []
    for size in [int(s) for s in args.sizes.split(",")]:
        base = os.path.join(args.work, str(size))
        src = os.path.join(base, "src")
        home = os.path.join(base, "home")
        os.makedirs(home, exist_ok=True)
        make_tree(src, size)
        if args.keys:
            keys_only(tabulet, base, src, home, args.rounds)
            continue
        # Each round: off, on with the index kept, on with the index made again
        # (its head taken away, so it is not kept as it is); medians.
        times = {"off": [], "kept": [], "made": []}
        memory = {"off": [], "kept": [], "made": []}
        on = os.path.join(base, "on")
        for _ in range(args.rounds):
            for kind in ("off", "kept", "made"):
                search = kind != "off"
                out = on if search else os.path.join(base, "off")
                os.makedirs(out, exist_ok=True)
                project = os.path.join(base, f"{'on' if search else 'off'}.kelo")
                write_project(project, src, out, search)
                if kind == "made" and os.path.exists(os.path.join(on, "index.search.js")):
                    os.remove(os.path.join(on, "index.search.js"))
                seconds, peak = run(tabulet, project, home)
                times[kind].append(seconds)
                memory[kind].append(peak)
        files = index_files(on)
        before = {f: os.stat(f).st_mtime_ns for f in files}
        run(tabulet, os.path.join(base, "on.kelo"), home)
        rewritten = sum(1 for f in files if os.stat(f).st_mtime_ns != before[f])
        head = open(os.path.join(on, "index.search.js"), encoding="utf-8-sig").read()
        entries = json.loads(head[head.index("(") + 1:head.rindex(")")])["entries"]
        median = {kind: statistics.median(times[kind]) for kind in times}
        peak = {kind: statistics.median(memory[kind]) for kind in memory}
        row = {
            "files": size, "entries": entries,
            "run_off_s": median["off"], "run_on_s": median["kept"],
            "run_on_index_made_s": median["made"],
            "runs_s": {kind: [round(t, 2) for t in times[kind]] for kind in times},
            "peak_off_mb": peak["off"] / 2**20, "peak_on_mb": peak["kept"] / 2**20,
            "peak_on_index_made_mb": peak["made"] / 2**20,
            "index_files": len(files), "index_bytes": sum(os.path.getsize(f) for f in files),
            "rewritten_on_rerun": rewritten,
        }
        # Also as the median of each round's own ratio: a round's three runs
        # see the same load.
        row["run_ratio"] = median["kept"] / median["off"]
        row["run_ratio_index_made"] = median["made"] / median["off"]
        row["round_ratios_index_made"] = [round(m / o, 3) for m, o in zip(times["made"], times["off"])]
        row["memory_bytes_per_entry"] = (peak["kept"] - peak["off"]) / entries
        row["memory_bytes_per_entry_index_made"] = (peak["made"] - peak["off"]) / entries
        row["index_bytes_per_entry"] = row["index_bytes"] / entries
        row["load"] = open("/proc/loadavg").read().split()[:3]
        print(json.dumps(row), flush=True)
        results.append(row)
        if args.runs:
            continue
        browser = subprocess.run(["node", os.path.join(ROOT, "bench", "search.mjs"), base,
                                  str(args.rounds)],
                                 capture_output=True, text=True)
        sys.stdout.write(browser.stdout)
        sys.stderr.write(browser.stderr[-2000:])
    print("load average:", open("/proc/loadavg").read().split()[:3])


if __name__ == "__main__":
    main()
