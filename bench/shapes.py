"""The tree shapes that stress the listing beyond plain file-heavy trees, each
timed side by side against find and a bare getdents+statx walk (bench/walk.c),
with peak memory per entry (file or folder) above a run over an empty folder.

Trees are made by this script with sparse files under /tmp (or --work) and
kept between runs; nothing here is committed. The default sizes run in
minutes on a small machine; --full gives the sizes of the larger comparison.

Usage: python3 bench/shapes.py --tabulet BUILD/tabulet [--full] [--rounds N]
       [--only chains,deep,long,wide] [--layouts 0,1,2,3] [--reference OTHER/tabulet]
       [--trees DIR]

--reference times a second build side by side in the same rounds (its lines
start with "ref"), so a change is measured against the build before it under
the same load. --trees takes the trees from another folder than --work, so
that several people can share the trees but not the output folders."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def sparse_file(path, size):
    with open(path, "wb") as handle:
        handle.truncate(size)


def make_chains(path, tops, chains, depth):
    """`tops` top folders, each holding `chains` chains `depth` folders deep,
    one file in every folder."""
    for t in range(tops):
        for c in range(chains):
            folder = os.path.join(path, f"top {t:03d}")
            for d in range(depth):
                folder = os.path.join(folder, f"chain {c} level {d}" if d == 0 else f"level {d}")
            os.makedirs(folder, exist_ok=True)
            walk = folder
            for d in range(depth):
                sparse_file(os.path.join(walk, f"file {d}.dat"), 1000 + d)
                walk = os.path.dirname(walk)


def make_deep(path, depth):
    """One chain `depth` folders deep, a file at the bottom. Made relative to
    each parent: the full path is far beyond PATH_MAX."""
    os.makedirs(path, exist_ok=True)
    fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for _ in range(depth):
            os.mkdir("deep", dir_fd=fd)
            child = os.open("deep", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = child
        file_fd = os.open("bottom.txt", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
        os.ftruncate(file_fd, 4096)
        os.close(file_fd)
    finally:
        os.close(fd)


def make_long_names(path, files):
    """`files` files with names of 150 to 200 bytes in one folder."""
    os.makedirs(path, exist_ok=True)
    for i in range(files):
        stem = f"report {i:06d} " + "quarterly figures and notes " * 7
        name = stem[: 150 + i % 51 - 4] + ".txt"
        sparse_file(os.path.join(path, name), i * 37)


def make_wide(path, folders, files):
    """`files` files spread over `folders` folders in two levels."""
    top = max(1, int(folders ** 0.5))
    per_folder = files // folders
    for f in range(folders):
        folder = os.path.join(path, f"Group {f % top:03d}", f"Album {f} of {folders}")
        os.makedirs(folder, exist_ok=True)
        for i in range(per_folder):
            sparse_file(os.path.join(folder, f"photo {i:05d} take {i % 7} v{f}.jpg"),
                        (i * 7919) % 3_000_000)


def ensure(work, name, maker, *args):
    path = os.path.join(work, name)
    marker = path + ".complete"
    if not os.path.exists(marker):
        print(f"making {name} ...", flush=True)
        if os.path.exists(path):
            subprocess.run(["rm", "-rf", path], check=True)
        os.makedirs(path)
        maker(path, *args)
        open(marker, "w").close()
    return path


def write_project(path, source, output, mode):
    lines = ["// Vornat Tavolin", "[OUTPUT]", "TITLE=index", "EXT=.html", f"FOLDER={output}/",
             "[SOURCE]", f"FOLDER={source}/", "SUBFOLDER=Y", "SYSTEM=N",
             "[TABLE]", f"MODE={mode}", "[MISC]", "DATEFORMAT=2"]
    with open(path, "wb") as handle:
        handle.write(b"\xff\xfe" + "\r\n".join(lines + [""]).encode("utf-16-le"))


def timed(command, work):
    """Wall time, processor time (user + system) and peak resident memory
    (KiB), from /usr/bin/time. On a shared machine the wall time includes
    waiting for a core; the processor time does not."""
    peak_file = os.path.join(work, "peak.txt")
    env = dict(os.environ, HOME=os.path.join(work, "home"))
    start = time.perf_counter()
    result = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", peak_file] + command,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"failed: {' '.join(command)}\n{result.stderr.decode(errors='replace')[-2000:]}")
    with open(peak_file) as handle:
        user, system, peak = handle.read().split()[-3:]
    return elapsed, float(user) + float(system), int(peak)


def count_entries(path, walk):
    """Folders and files, from the walk's own count."""
    out = subprocess.run([walk, path], capture_output=True, text=True, check=True).stdout.split()
    return int(out[0]) + int(out[2])


def measure(name, source, layouts, args, walk, baseline_kib):
    """Every command of one shape, alternating, `rounds` times; medians."""
    work = args.work
    commands = {"find": ["find", source, "-printf", "%s %T@ %p\n"], "walk": [walk, source]}
    outputs = {}
    for mode in layouts:
        slug = name.replace(" ", "-")
        out = os.path.join(work, f"out-{slug}-{mode}")
        project = os.path.join(work, f"{slug}-{mode}.kelo")
        write_project(project, source, out, mode)
        outputs[mode] = out
        commands[f"layout {mode} fresh"] = [args.tabulet, "--run", project]
        if args.reference:
            commands[f"ref layout {mode} fresh"] = [args.reference, "--run", project]
        if args.rerun:
            commands[f"layout {mode} again"] = [args.tabulet, "--run", project]
            if args.reference:
                commands[f"ref layout {mode} again"] = [args.reference, "--run", project]
    times = {label: [] for label in commands}
    cpu = {label: [] for label in commands}
    peaks = {label: [] for label in commands}
    for round_number in range(args.rounds + 1):  # round 0 warms the cache
        for label, command in commands.items():
            if label.endswith("fresh"):
                out = outputs[int(label.split()[-2])]
                shutil.rmtree(out, ignore_errors=True)
                os.makedirs(out)
            elapsed, processor, peak = timed(command, work)
            if round_number > 0:
                times[label].append(elapsed)
                cpu[label].append(processor)
                peaks[label].append(peak)
    entries = count_entries(source, walk)
    find = statistics.median(times["find"])
    limit = statistics.median(times["walk"])
    find_cpu = max(statistics.median(cpu["find"]), 0.01)
    limit_cpu = max(statistics.median(cpu["walk"]), 0.01)
    print(f"\n{name}: {entries} entries, {args.rounds} rounds, medians;"
          f" wall time, then processor time (user + system)")
    for label in commands:
        median = statistics.median(times[label])
        processor = statistics.median(cpu[label])
        line = (f"  {label:20s} {median:8.3f} s  x{median / find:6.2f} find"
                f"  x{median / limit:6.2f} walk | {processor:7.2f} s  x{processor / find_cpu:6.2f} find"
                f"  x{processor / limit_cpu:6.2f} walk")
        if "layout" in label:
            base = baseline_kib[label.startswith("ref ")]
            per_entry = max(0, max(peaks[label]) - base) * 1024 / entries
            line += f"  peak {max(peaks[label]) / 1024:7.1f} MiB  {per_entry:6.0f} B/entry"
        print(line, flush=True)
    return {label: statistics.median(times[label]) for label in commands}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tabulet", default=os.path.join(ROOT, "build", "tabulet"))
    parser.add_argument("--work", default="/tmp/tavolin-shapes")
    parser.add_argument("--full", action="store_true", help="the sizes of the full comparison")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--only", default="chains,deep,long,wide")
    parser.add_argument("--layouts", default="0,1,2,3")
    parser.add_argument("--reference", help="another tabulet timed side by side")
    parser.add_argument("--trees", help="where the trees are kept (default: --work)")
    parser.add_argument("--rerun", action="store_true",
                        help="also time a second run over the previous run's pages")
    args = parser.parse_args()
    args.tabulet = os.path.abspath(args.tabulet)
    if args.reference:
        args.reference = os.path.abspath(args.reference)
    trees = args.trees or args.work
    os.makedirs(os.path.join(args.work, "home"), exist_ok=True)
    walk = os.path.join(args.work, "walk")
    subprocess.run(["cc", "-O2", "-o", walk, os.path.join(ROOT, "bench", "walk.c")], check=True)
    layouts = [int(x) for x in args.layouts.split(",")]
    only = set(args.only.split(","))

    empty = os.path.join(args.work, "empty")
    os.makedirs(empty, exist_ok=True)
    empty_project = os.path.join(args.work, "empty.kelo")
    os.makedirs(os.path.join(args.work, "out-empty"), exist_ok=True)
    write_project(empty_project, empty, os.path.join(args.work, "out-empty"), 0)
    # Each build's own empty run: the two may load different libraries.
    baseline_kib = [min(timed([program, "--run", empty_project], args.work)[2] for _ in range(3))
                    for program in (args.tabulet, args.reference or args.tabulet)]
    print(f"empty run: peak {baseline_kib[0] / 1024:.1f} MiB"
          + (f", reference {baseline_kib[1] / 1024:.1f} MiB" if args.reference else ""))

    full = args.full
    if "chains" in only:
        tops = 300 if full else 30
        source = ensure(trees, f"chains-{tops}x10x100", make_chains, tops, 10, 100)
        measure("chains", source, layouts, args, walk, baseline_kib)
    if "deep" in only:
        depths = (10000, 20000) if full else (2500, 5000)
        results = []
        for depth in depths:
            source = ensure(trees, f"deep-{depth}", make_deep, depth)
            results.append(measure(f"deep {depth}", source, layouts, args, walk, baseline_kib))
        print(f"\ndeep: time ratio {depths[1]} / {depths[0]} levels (2.0 is linear):")
        for label in results[0]:
            print(f"  {label:20s} x{results[1][label] / results[0][label]:5.2f}")
    if "long" in only:
        source = ensure(trees, "long-20000", make_long_names, 20000)
        measure("long names", source, layouts, args, walk, baseline_kib)
    if "wide" in only:
        folders, files = (10000, 1_000_000) if full else (1000, 100_000)
        source = ensure(trees, f"wide-{files}", make_wide, folders, files)
        measure("wide", source, layouts, args, walk, baseline_kib)


if __name__ == "__main__":
    main()
