"""Times a second run of layout 2 over an unchanged tree against the first run
into an empty output folder, alternating, warm cache, and prints the medians and
their ratio. Pages whose bytes have not changed are left untouched, so the
second run should cost well under the first (the aim: at most half)."""

import argparse
import os
import shutil
import statistics

import bench

ROUNDS_DEFAULT = 5


def write_project(path, source, output):
    # Without the creation date in the footer the pages of an unchanged tree
    # are byte for byte the same; with it they change once a minute.
    lines = ["// Vornat Tavolin", "[OUTPUT]", "TITLE=index", "EXT=.html", f"FOLDER={output}/",
             "[SOURCE]", f"FOLDER={source}/", "SUBFOLDER=Y", "SYSTEM=N",
             "[TABLE]", "MODE=2", "[MISC]", "DATEFORMAT=2", "CREATEDATE=N"]
    with open(path, "wb") as handle:
        handle.write(b"\xff\xfe" + "\r\n".join(lines + [""]).encode("utf-16-le"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--files", type=int, default=200_000)
    parser.add_argument("--folders", type=int, default=2_000)
    parser.add_argument("--rounds", type=int, default=ROUNDS_DEFAULT)
    args = parser.parse_args()

    tree_path = os.path.join(bench.WORK, f"tree-{args.files}")
    bench.make_tree(tree_path, args.folders, args.files)
    os.makedirs(os.path.join(bench.WORK, "home"), exist_ok=True)
    out = os.path.join(bench.WORK, "out-rerun")
    project = os.path.join(bench.WORK, "rerun.kelo")
    write_project(project, tree_path, out)
    command = [bench.TABULET, "--run", project]

    def fresh_output():
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)

    fresh_output()
    bench.timed(command)  # warm the cache
    first, second = [], []
    for _ in range(args.rounds):
        fresh_output()
        os.sync()  # the previous round's pages must not be written back during this one
        first.append(bench.timed(command)[0])
        second.append(bench.timed(command)[0])
    pages = sum(len(files) for _, _, files in os.walk(out))

    first_median = statistics.median(first)
    second_median = statistics.median(second)
    print(f"\n{args.files} files in {args.folders} folders, layout 2 ({pages} files written),"
          f" {args.rounds} rounds, medians:")
    print(f"  first run (empty output)      {first_median:7.3f} s")
    print(f"  second run (unchanged tree)   {second_median:7.3f} s"
          f"   x{second_median / first_median:5.2f} of the first run")


if __name__ == "__main__":
    main()
