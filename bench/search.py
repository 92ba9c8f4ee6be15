"""The search over the whole listing at 10,000 / 100,000 / 1,000,000 files:
the run with the search on against off (time and peak memory, same tree, same
round), the index on disk, a re-run over the unchanged tree, then the browser
figures (bench/search.mjs: headless Chromium from a local HTTP server and from
file://). Trees are made with empty files under --work and kept between runs.

With --keys only the search's further keystrokes are timed (the listing is
made once if it is not there yet): a quick measure of a change to the page
script.

Usage: python3 bench/search.py --tabulet BUILD/tabulet [--sizes 10000,100000,1000000]
       [--rounds N] [--work DIR] [--keys]"""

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
        times = {True: [], False: []}
        memory = {True: [], False: []}
        for _ in range(args.rounds):
            for search in (False, True):
                out = os.path.join(base, "on" if search else "off")
                os.makedirs(out, exist_ok=True)
                project = os.path.join(base, f"{'on' if search else 'off'}.kelo")
                write_project(project, src, out, search)
                seconds, peak = run(tabulet, project, home)
                times[search].append(seconds)
                memory[search].append(peak)
        on = os.path.join(base, "on")
        # The index made again (its head taken away, so it is not kept as it is).
        os.remove(os.path.join(on, "index.search.js"))
        made_s, made_peak = run(tabulet, os.path.join(base, "on.kelo"), home)
        files = index_files(on)
        before = {f: os.stat(f).st_mtime_ns for f in files}
        run(tabulet, os.path.join(base, "on.kelo"), home)
        rewritten = sum(1 for f in files if os.stat(f).st_mtime_ns != before[f])
        entries = size + size // PER_FOLDER * 2  # files, folders and their parents (about)
        head = open(os.path.join(on, "index.search.js"), encoding="utf-8-sig").read()
        entries = json.loads(head[head.index("(") + 1:head.rindex(")")])["entries"]
        row = {
            "files": size, "entries": entries,
            "run_off_s": statistics.median(times[False]), "run_on_s": statistics.median(times[True]),
            "runs_off_s": [round(t, 2) for t in times[False]],
            "runs_on_s": [round(t, 2) for t in times[True]],
            # Medians: the first round may make the index, the others keep it.
            "peak_off_mb": statistics.median(memory[False]) / 2**20,
            "peak_on_mb": statistics.median(memory[True]) / 2**20,
            "index_files": len(files), "index_bytes": sum(os.path.getsize(f) for f in files),
            "rewritten_on_rerun": rewritten,
            "run_on_index_made_s": made_s, "peak_on_index_made_mb": made_peak / 2**20,
        }
        row["run_ratio_index_made"] = made_s / row["run_off_s"]
        row["memory_bytes_per_entry_index_made"] = (made_peak -
                                                    statistics.median(memory[False])) / entries
        row["run_ratio"] = row["run_on_s"] / row["run_off_s"]
        row["memory_bytes_per_entry"] = (statistics.median(memory[True]) -
                                         statistics.median(memory[False])) / entries
        row["index_bytes_per_entry"] = row["index_bytes"] / entries
        row["load"] = open("/proc/loadavg").read().split()[:3]
        print(json.dumps(row), flush=True)
        browser = subprocess.run(["node", os.path.join(ROOT, "bench", "search.mjs"), base,
                                  str(args.rounds)],
                                 capture_output=True, text=True)
        sys.stdout.write(browser.stdout)
        sys.stderr.write(browser.stderr[-2000:])
        results.append(row)
    print("load average:", open("/proc/loadavg").read().split()[:3])


if __name__ == "__main__":
    main()
