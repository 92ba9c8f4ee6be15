"""A watch (tabulet --watch) over a tree of layout 2 against a full --run of the
same tree, in the same run: the delay from one created file until its page is in
place, the processor time of that update and of a burst of changes against a
full run's, the pages rewritten, an idle watch's processor time, the watch's
memory per listed entry, and at the end that the watched listing is byte for
byte a fresh run's."""

import argparse
import filecmp
import os
import resource
import shutil
import signal
import subprocess
import sys
import time

import bench


def write_project(path, source, output):
    # The footer's date off: a fresh run's pages compare byte for byte.
    lines = ["// Vornat Tavolin", "[OUTPUT]", "TITLE=index", "EXT=.html", f"FOLDER={output}/",
             "[SOURCE]", f"FOLDER={source}/", "SUBFOLDER=Y", "SYSTEM=N",
             "[TABLE]", "MODE=2", "[MISC]", "DATEFORMAT=2", "CREATEDATE=N"]
    with open(path, "wb") as handle:
        handle.write(b"\xff\xfe" + "\r\n".join(lines + [""]).encode("utf-16-le"))


def cpu_of(pid):
    """User and system time of a running process, seconds."""
    with open(f"/proc/{pid}/stat") as handle:
        fields = handle.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def precise_cpu_of(pid):
    """Processor time of the process's living threads, seconds, to the
    nanosecond (/proc/PID/stat counts in clock ticks of 10 ms)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as handle:
                total += int(handle.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total / 1e9


def memory_of(pid):
    values = {}
    with open(f"/proc/{pid}/status") as handle:
        for line in handle:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(value.split()[0]) * 1024
    return values


def wait_idle(pid, quiet=1.0, step=0.05):
    """Until the process has used no processor time for `quiet` seconds."""
    last = cpu_of(pid)
    since = time.monotonic()
    while time.monotonic() - since < quiet:
        time.sleep(step)
        now = cpu_of(pid)
        if now != last:
            last = now
            since = time.monotonic()


def full_run(project, env):
    """Wall and processor time of tabulet --run (children's rusage)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    result = subprocess.run([bench.TABULET, "--run", project], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if result.returncode != 0:
        sys.exit(f"--run failed: {result.stderr.decode(errors='replace')}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def page_times(out):
    times = {}
    for folder, _, files in os.walk(out):
        for name in files:
            path = os.path.join(folder, name)
            times[path] = os.stat(path).st_mtime_ns
    return times


def page_listing(out, *names):
    """The page that lists every one of `names`."""
    for folder, _, files in os.walk(out):
        for name in files:
            path = os.path.join(folder, name)
            with open(path, "rb") as handle:
                text = handle.read()
                if all(n.encode() in text for n in names):
                    return path
    sys.exit(f"no page lists {', '.join(names)}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--files", type=int, default=100_000)
    parser.add_argument("--folders", type=int, default=1_000)
    parser.add_argument("--settle", type=float, default=0.5)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--burst", type=int, default=10_000)
    parser.add_argument("--idle", type=float, default=60)
    args = parser.parse_args()

    tree = os.path.join(bench.WORK, f"tree-{args.files}")
    bench.make_tree(tree, args.folders, args.files)
    home = os.path.join(bench.WORK, "home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, HOME=home)
    out_watch = os.path.join(bench.WORK, "out-watch")
    out_run = os.path.join(bench.WORK, "out-watch-run")
    for out in (out_watch, out_run):
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
    watch_project = os.path.join(bench.WORK, "watch.kelo")
    run_project = os.path.join(bench.WORK, "watch-run.kelo")
    write_project(watch_project, tree, out_watch)
    write_project(run_project, tree, out_run)

    full_run(run_project, env)  # warms the cache
    shutil.rmtree(out_run)
    os.makedirs(out_run)
    run_wall, run_cpu = full_run(run_project, env)
    rerun_wall, rerun_cpu = full_run(run_project, env)

    log = open(os.path.join(bench.WORK, "watch.log"), "wb")
    start = time.perf_counter()
    watch = subprocess.Popen([bench.TABULET, "--watch", watch_project, "--settle",
                              str(args.settle)], env=env, stderr=log)
    while not os.path.exists(os.path.join(out_watch, "index.html")):
        time.sleep(0.05)
    wait_idle(watch.pid)
    first_cpu = cpu_of(watch.pid)
    memory = memory_of(watch.pid)
    entries = args.files + args.folders + args.folders ** 0.5

    # One file created in a folder two levels down, `rounds` times.
    album = os.path.join(tree, "Group 007", f"Album 7 of {args.folders}")
    page = page_listing(out_watch, "v7.jpg")
    delays, cpus, precise, rewritten = [], [], [], []
    created = []
    for k in range(args.rounds):
        before_times = page_times(out_watch)
        before_cpu = cpu_of(watch.pid)
        before_precise = precise_cpu_of(watch.pid)
        name = f"new file {k}.jpg"
        path = os.path.join(album, name)
        created.append(path)
        changed_at = time.perf_counter()
        with open(path, "wb") as handle:
            handle.write(b"x" * (1000 + k))
        while True:
            with open(page, "rb") as handle:
                if name.encode() in handle.read():
                    break
            time.sleep(0.002)
        delays.append(time.perf_counter() - changed_at - args.settle)
        wait_idle(watch.pid, quiet=max(1.0, args.settle * 2))
        cpus.append(cpu_of(watch.pid) - before_cpu)
        precise.append(precise_cpu_of(watch.pid) - before_precise)
        after_times = page_times(out_watch)
        rewritten.append(sorted(os.path.relpath(p, out_watch) for p, t in after_times.items()
                                if before_times.get(p) != t))

    # One folder made, with a file: the tree is made again from the kept
    # entries, and only the changed folders are read from the disk.
    group = os.path.dirname(album)
    made = os.path.join(group, "New album")
    before_precise = precise_cpu_of(watch.pid)
    changed_at = time.perf_counter()
    os.mkdir(made)
    with open(os.path.join(made, "first.jpg"), "wb") as handle:
        handle.write(b"z" * 100)
    top = max(1, int(args.folders ** 0.5))  # the groups of bench.make_tree
    group_page = page_listing(out_watch, f"Album 7 of {args.folders}/<", f"Album {7 + top} of")
    while True:
        with open(group_page, "rb") as handle:
            if b"New album" in handle.read():
                break
        time.sleep(0.002)
    folder_delay = time.perf_counter() - changed_at - args.settle
    wait_idle(watch.pid, quiet=max(1.0, args.settle * 2))
    folder_cpu = precise_cpu_of(watch.pid) - before_precise
    created.append(os.path.join(made, "first.jpg"))

    # Idle.
    before_cpu = cpu_of(watch.pid)
    time.sleep(args.idle)
    idle_cpu = cpu_of(watch.pid) - before_cpu

    # A burst: one byte appended to `burst` files all over the tree.
    targets = []
    for folder, _, files in os.walk(tree):
        targets += [os.path.join(folder, f) for f in files if f.endswith(".jpg")]
        if len(targets) >= args.burst * 3:
            break
    targets = targets[::3][:args.burst]
    sizes = {p: os.path.getsize(p) for p in targets}
    main_page = os.path.join(out_watch, "index.html")
    seen = {os.stat(main_page).st_mtime_ns}
    before_cpu = cpu_of(watch.pid)
    burst_start = time.perf_counter()
    for p in targets:
        with open(p, "ab") as handle:
            handle.write(b"y")
    burst_written = time.perf_counter() - burst_start
    quiet_since = time.monotonic()
    last_cpu = cpu_of(watch.pid)
    while time.monotonic() - quiet_since < max(2.0, args.settle * 3):
        time.sleep(0.01)
        seen.add(os.stat(main_page).st_mtime_ns)
        now = cpu_of(watch.pid)
        if now != last_cpu:
            last_cpu = now
            quiet_since = time.monotonic()
    burst_cpu = cpu_of(watch.pid) - before_cpu
    burst_updates = len(seen) - 1
    peak = memory_of(watch.pid)["VmHWM"]
    settled = memory_of(watch.pid)["VmRSS"]

    # Byte for byte a fresh run's listing.
    shutil.rmtree(out_run)
    os.makedirs(out_run)
    full_run(run_project, env)
    comparison = filecmp.dircmp(out_watch, out_run)
    def differences(cmp):
        found = cmp.left_only + cmp.right_only + cmp.diff_files
        for sub in cmp.subdirs.values():
            found += differences(sub)
        return found
    # filecmp compares by size and time first: compare contents.
    mismatched = []
    for folder, _, files in os.walk(out_watch):
        for name in files:
            left = os.path.join(folder, name)
            right = os.path.join(out_run, os.path.relpath(left, out_watch))
            if not os.path.exists(right) or not filecmp.cmp(left, right, shallow=False):
                mismatched.append(os.path.relpath(left, out_watch))
    mismatched += differences(comparison)

    watch.send_signal(signal.SIGTERM)
    status = watch.wait(timeout=120)
    for p in created:
        os.remove(p)
    os.rmdir(made)
    for p, size in sizes.items():
        os.truncate(p, size)

    limit = int(open("/proc/sys/fs/inotify/max_user_watches").read())
    median = lambda values: sorted(values)[len(values) // 2]
    print(f"\n{args.files} files in {args.folders} folders, layout 2, settle {args.settle} s;"
          f" load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")
    print(f"  full --run (empty output)         {run_wall:7.3f} s wall {run_cpu:7.3f} s processor")
    print(f"  full --run (unchanged tree)       {rerun_wall:7.3f} s wall {rerun_cpu:7.3f} s processor")
    print(f"  watch: first complete run         {first_cpu:7.3f} s processor")
    print(f"  one file created: page in place   {median(delays) * 1000:7.1f} ms beyond the settle"
          f" time (median of {args.rounds}; all: {', '.join(f'{d * 1000:.0f}' for d in delays)})")
    print(f"  one file created: processor       {median(cpus):7.3f} s"
          f" = x{median(cpus) / run_cpu:.3f} of a full run")
    print(f"  one file created: processor, to the ns {median(precise) * 1000:7.2f} ms"
          f" = x{median(precise) / run_cpu:.4f} of a full run (all: "
          f"{', '.join(f'{p * 1000:.2f}' for p in precise)} ms)")
    print(f"  one file created: files rewritten {rewritten[-1]}")
    print(f"  one folder made: page in place    {folder_delay * 1000:7.1f} ms beyond the settle time,"
          f" {folder_cpu:.3f} s processor = x{folder_cpu / run_cpu:.3f} of a full run")
    print(f"  idle {args.idle:.0f} s: processor            {idle_cpu:7.3f} s")
    print(f"  burst of {len(targets)} changes (written in {burst_written:.2f} s): {burst_updates} update(s),"
          f" {burst_cpu:.3f} s processor = x{burst_cpu / run_cpu:.2f} of a full run")
    print(f"  memory after the first run        {memory['VmRSS'] / entries:7.1f} bytes per listed entry"
          f" (resident {memory['VmRSS'] / 2**20:.0f} MiB; peak {peak / 2**20:.0f} MiB ="
          f" {peak / entries:.0f} bytes per entry)")
    print(f"  memory after the updates          {settled / entries:7.1f} bytes per listed entry"
          f" (resident {settled / 2**20:.0f} MiB)")
    print(f"  kernel's watch limit              {limit} (fs.inotify.max_user_watches); folders watched:"
          f" {args.folders + int(args.folders ** 0.5) + 1}")
    print(f"  after SIGTERM: status {status}; listing equal to a fresh run's:"
          f" {'yes' if not mismatched else 'NO: ' + ', '.join(mismatched[:5])}")


if __name__ == "__main__":
    main()
