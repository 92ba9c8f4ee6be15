"""Times a second run of layout 2 over an unchanged tree against the first run
into an empty output folder, alternating, warm cache, and prints the medians and
their ratio. Pages whose bytes have not changed are left untouched, so the
second run should cost well under the first (the aim: at most half). A run of
an unknown layout (scan and sort, nothing written) shows how much of either is
the scan; --reference BINARY times another build's runs beside them."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

import bench

ROUNDS_DEFAULT = 5


def write_project(path, source, output, mode=2):
    # Without the creation date in the footer the pages of an unchanged tree
    # are byte for byte the same; with it they change once a minute.
    lines = ["// Vornat Tavolin", "[OUTPUT]", "TITLE=index", "EXT=.html", f"FOLDER={output}/",
             "[SOURCE]", f"FOLDER={source}/", "SUBFOLDER=Y", "SYSTEM=N",
             "[TABLE]", f"MODE={mode}", "[MISC]", "DATEFORMAT=2", "CREATEDATE=N"]
    with open(path, "wb") as handle:
        handle.write(b"\xff\xfe" + "\r\n".join(lines + [""]).encode("utf-16-le"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--files", type=int, default=200_000)
    parser.add_argument("--folders", type=int, default=2_000)
    parser.add_argument("--rounds", type=int, default=ROUNDS_DEFAULT)
    parser.add_argument("--reference", help="another tabulet to time the same way")
    args = parser.parse_args()

    tree_path = os.path.join(bench.WORK, f"tree-{args.files}")
    bench.make_tree(tree_path, args.folders, args.files)
    os.makedirs(os.path.join(bench.WORK, "home"), exist_ok=True)
    out = os.path.join(bench.WORK, "out-rerun")
    project = os.path.join(bench.WORK, "rerun.kelo")
    write_project(project, tree_path, out)
    scan_project = os.path.join(bench.WORK, "scan-only.kelo")
    write_project(scan_project, tree_path, out, mode=7)
    programs = {"tabulet": bench.TABULET}
    if args.reference:
        programs["reference"] = os.path.abspath(args.reference)

    def fresh_output():
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)

    env = dict(os.environ, HOME=os.path.join(bench.WORK, "home"))

    def run(program, project_file):
        start = time.perf_counter()
        result = subprocess.run([program, "--run", project_file], stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, env=env)
        elapsed = time.perf_counter() - start
        if result.returncode not in (0, 8):  # 8: the unknown layout, by design
            sys.exit(f"failed: {program} {project_file}\n{result.stderr.decode(errors='replace')}")
        return elapsed

    fresh_output()
    run(bench.TABULET, project)  # warm the cache
    times = {(name, kind): [] for name in programs for kind in ("first", "second")}
    scan = []
    for _ in range(args.rounds):
        scan.append(run(bench.TABULET, scan_project))
        for name, program in programs.items():
            fresh_output()
            # Runs of a schedule lie hours apart: every run starts with the
            # pages before it on disk, none is charged with another's write-back.
            os.sync()
            times[(name, "first")].append(run(program, project))
            os.sync()
            times[(name, "second")].append(run(program, project))
    pages = sum(len(files) for _, _, files in os.walk(out))

    scan_median = statistics.median(scan)
    print(f"\n{args.files} files in {args.folders} folders, layout 2 ({pages} files written),"
          f" {args.rounds} rounds, medians:")
    print(f"  scan and sort only                      {scan_median:7.3f} s")
    for name in programs:
        first = statistics.median(times[(name, "first")])
        second = statistics.median(times[(name, "second")])
        print(f"  {name:9s} first run (empty output)      {first:7.3f} s")
        print(f"  {name:9s} second run (unchanged tree)   {second:7.3f} s"
              f"   x{second / first:5.2f} of the first run;"
              f" writing alone x{(second - scan_median) / max(first - scan_median, 1e-9):5.2f}")


if __name__ == "__main__":
    main()
