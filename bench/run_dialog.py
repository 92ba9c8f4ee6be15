"""The run dialog on a large tree: counters, event loop, cancel, and the run's
time in the window against the silent run of the same project, side by side.
The tree is made of sparse files under /tmp, once."""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import make_tree, write_project  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = "/tmp/tavolin-bench-dialog"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--files", type=int, default=200_000)
    parser.add_argument("--folders", type=int, default=2_000)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--cancel-after-ms", default="300,1200,2200",
                        help="comma-separated points of the run at which Cancel is clicked")
    args = parser.parse_args()

    tree = os.path.join(WORK, f"tree-{args.files}")
    make_tree(tree, args.folders, args.files)
    out = os.path.join(WORK, "out")
    home = os.path.join(WORK, "home")
    os.makedirs(out, exist_ok=True)
    os.makedirs(home, exist_ok=True)
    runtime = os.path.join(WORK, "runtime")  # a lock of its own, beside any running Tavolin
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    project = os.path.join(WORK, "layout0.kelo")
    write_project(project, tree, out, 0)

    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime,
               QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
    probe = subprocess.run(
        [os.path.join(args.build, "run_dialog_probe"), project, str(args.rounds),
         args.cancel_after_ms],
        env=env, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    rows = [json.loads(line) for line in probe.stdout.splitlines() if line.startswith("{")]
    runs = [row for row in rows if "window" in row]
    cancels = [row for row in rows if "cancel_latency" in row]

    tabulet_runs = []
    for _ in range(args.rounds):
        start = time.perf_counter()
        subprocess.run([os.path.join(args.build, "tabulet"), "--run", project], env=env, check=True)
        tabulet_runs.append(time.perf_counter() - start)

    def median(key, source):
        return statistics.median(row[key] for row in source)

    silent, window = median("silent", runs), median("window", runs)
    print(f"{args.files} files in {args.folders} folders, layout 0, {args.rounds} rounds, medians:")
    print(f"  silent run (same process, calling thread) {silent:7.3f} s")
    print(f"  window run (dialog, worker thread)        {window:7.3f} s   x{window / silent:.2f}"
          " of the silent run")
    print(f"  tabulet --run (whole process)             {statistics.median(tabulet_runs):7.3f} s")
    print(f"  counters: {median('counter_changes', runs):.0f} changes, longest gap while counting "
          f"{max(row['max_counter_gap'] for row in runs) * 1000:.0f} ms, counting ended at "
          f"{median('counting_until', runs):.3f} s (then sorting and writing)")
    print(f"  event loop: longest gap {max(row['max_event_gap'] for row in runs) * 1000:.0f} ms "
          "(a 10 ms timer on the dialog's thread)")
    for point in sorted({row["cancel_at"] for row in cancels}):
        worst = max(row["cancel_latency"] for row in cancels if row["cancel_at"] == point)
        if worst < 0:
            print(f"  cancel {point} ms into the run: the run had ended before")
        else:
            print(f"  cancel {point} ms into the run: the worker ended {worst * 1000:.0f} ms "
                  "after the click (worst)")

if __name__ == "__main__":
    main()
