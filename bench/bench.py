"""Times tabulet against find (the floor: listing and stat-ing every entry) and
tree -H (a peer that writes an HTML listing), alternating, warm cache, and
prints medians, ratios and tabulet's peak memory per listed file."""

import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.path.join(ROOT, "bench", "work")
TABULET = os.path.join(ROOT, "build", "tabulet")


def make_tree(path, folders, files):
    """Folders in two levels, files spread evenly, names with spaces and digits."""
    marker = os.path.join(path, ".complete")
    if os.path.exists(marker):
        return
    print(f"building {files} files in {folders} folders under {path} ...", flush=True)
    subprocess.run(["rm", "-rf", path], check=True)
    top = max(1, int(folders ** 0.5))
    per_folder = files // folders
    made = 0
    for f in range(folders):
        folder = os.path.join(path, f"Group {f % top:03d}", f"Album {f} of {folders}")
        os.makedirs(folder, exist_ok=True)
        count = per_folder if f < folders - 1 else files - made
        for i in range(count):
            name = os.path.join(folder, f"photo {i:05d} take {i % 7} v{f}.jpg")
            with open(name, "wb") as handle:
                handle.truncate((i * 7919) % 3_000_000)
            made += 1
    open(marker, "w").close()


def write_project(path, source, output, mode):
    lines = ["// Vornat Tavolin", "[OUTPUT]", "TITLE=index", "EXT=.html", f"FOLDER={output}/",
             "[SOURCE]", f"FOLDER={source}/", "SUBFOLDER=Y", "SYSTEM=N",
             "[TABLE]", f"MODE={mode}", "[MISC]", "DATEFORMAT=2"]
    with open(path, "wb") as handle:
        handle.write(b"\xff\xfe" + "\r\n".join(lines + [""]).encode("utf-16-le"))


def timed(command, stdout=subprocess.DEVNULL):
    """Wall time and peak resident memory (KiB) of one run. The peak comes from
    /usr/bin/time: a child forked straight from this Python process would count
    Python's own memory, which the kernel carries across exec."""
    env = dict(os.environ, HOME=os.path.join(WORK, "home"))
    peak_file = os.path.join(WORK, "peak.txt")
    start = time.perf_counter()
    result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file] + command,
                            stdout=stdout, stderr=subprocess.PIPE, env=env)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"failed: {' '.join(command)}\n{result.stderr.decode(errors='replace')}")
    with open(peak_file) as handle:
        return elapsed, int(handle.read().split()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--files", type=int, default=200_000)
    parser.add_argument("--folders", type=int, default=2_000)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()

    tree_path = os.path.join(WORK, f"tree-{args.files}")
    make_tree(tree_path, args.folders, args.files)
    os.makedirs(os.path.join(WORK, "home"), exist_ok=True)
    empty = os.path.join(WORK, "empty")
    os.makedirs(empty, exist_ok=True)

    commands = {}
    for mode in (0, 2):
        out = os.path.join(WORK, f"out-{mode}")
        os.makedirs(out, exist_ok=True)
        project = os.path.join(WORK, f"layout{mode}.kelo")
        write_project(project, tree_path, out, mode)
        commands[f"tabulet layout {mode}"] = [TABULET, "--run", project]
    commands["find -printf"] = ["find", tree_path, "-printf", "%s %T@ %p\n"]
    commands["tree -H"] = ["tree", "-H", ".", "-s", "-D", "-o",
                           os.path.join(WORK, "tree.html"), tree_path]

    baseline_project = os.path.join(WORK, "empty.kelo")
    write_project(baseline_project, empty, os.path.join(WORK, "out-empty"), 0)
    os.makedirs(os.path.join(WORK, "out-empty"), exist_ok=True)

    for command in commands.values():  # warm the cache
        timed(command)
    times = {name: [] for name in commands}
    peaks = {name: [] for name in commands}
    for _ in range(args.rounds):
        for name, command in commands.items():
            elapsed, peak = timed(command)
            times[name].append(elapsed)
            peaks[name].append(peak)
    _, baseline_kib = timed([TABULET, "--run", baseline_project])

    floor = statistics.median(times["find -printf"])
    peer = statistics.median(times["tree -H"])
    print(f"\n{args.files} files in {args.folders} folders, {args.rounds} rounds, medians:")
    for name in commands:
        median = statistics.median(times[name])
        print(f"  {name:18s} {median:7.3f} s   x{median / floor:5.2f} of find"
              f"   x{median / peer:5.2f} of tree -H   peak {max(peaks[name]) / 1024:7.1f} MiB")
    for mode in (0, 2):
        name = f"tabulet layout {mode}"
        per_file = (max(peaks[name]) - baseline_kib) * 1024 / args.files
        print(f"  {name}: {per_file:.0f} bytes of peak memory per file above the baseline"
              f" of {baseline_kib / 1024:.1f} MiB;"
              f" {statistics.median(times[name]) / args.files * 1e6:.2f} us per file")


if __name__ == "__main__":
    main()
