#!/usr/bin/env python3
"""Makes a small folder tree with awkward names, writes a project for it and
runs `tabulet --run` on it. Shared by the page checks and browser tests.

usage: fixture.py TABULET WORKDIR [--mode N] [--modern] [--filter] [--json] [--search]
                  [--random N] [--seed N] [--title T] [--threads N]
                  [--rows N] [--german] [--css KEY=VALUE]...
Prints the path of the main page. WORKDIR gets src/ (the tree), site/ (the
pages), home/ (a private home) and project.kelo.
"""
import argparse
import os
import subprocess
import sys

BASE_TIME = 1686825000
LONG_NAME = (b"averylongfoldernamewithoutanyspaces" * 6)[:200]

# (relative path as bytes, size, seconds after BASE_TIME)
FILES = [
    (b"a.txt", 1536, 100),
    (b"b c.jpg", 2000000, 50),
    (b"file 9.txt", 9, 300),
    (b"file 10.txt", 10, 200),
    ("Café.txt".encode(), 4000, 400),
    (b"cafe menu.pdf", 30000, 10),
    (b"x<y&z.txt", 77, 20),
    (b"bad\xff.bin", 5, 30),
    (b"Photos/b c.jpg", 123456, 60),
    (b"Photos/2019/a long name that goes on and on and on and on until it is cut.jpeg", 500, 70),
    ("Ünïcode/é.txt".encode(), 3, 80),
    (b".hidden", 1, 90),
    # Characters a page or an address may not hold raw.
    (b"Photos/esc\x1b[1]^{|}.txt", 11, 95),
    # A name without spaces far wider than a phone.
    (b"Photos/" + LONG_NAME + b"/deep.txt", 12, 97),
]

# Names a search index must carry as data: markup, script ends, line
# separators, quotes, backslashes, bytes that are not UTF-8, a line feed.
SEARCH_FILES = [
    (b"</script>.txt", 11, 110),
    (b"<img src=x onerror=alert(1)>.txt", 12, 120),
    ("sep\u2028ar\u2029.txt".encode(), 13, 130),
    (b"quote\"'s \\back.txt", 14, 140),
    (b"line\nfeed.txt", 15, 150),
    (b"half\xc3(.txt", 16, 160),
    (b"#hash?q=%25.txt", 17, 170),
    ("\u00c4rger 2024.txt".encode(), 18, 180),
    (b"Holiday 2024/IMG_0001.JPG", 2048, 190),
    (b"Holiday 2024/IMG_0002.JPG", 4096, 200),
    (b"Holiday 2024/deep/x/y/notes 7.md", 1, 210),
]


def random_files(count, seed):
    """A tree of `count` files with names drawn from a small alphabet, so that
    random queries find something."""
    import random
    rng = random.Random(seed)
    pieces = ["ab", "ba", "c", "é", "É", "ö", "1", "12", "0", " ", "-", "x", "Ab", "ü", "zz"]
    folders = [b""]
    out = []
    for i in range(count):
        if rng.random() < 0.15:
            name = "".join(rng.choice(pieces) for _ in range(rng.randint(1, 4))).strip() or "d"
            folders.append(rng.choice(folders) + name.encode() + b"/")
        name = "".join(rng.choice(pieces) for _ in range(rng.randint(1, 6))).strip() or "f"
        out.append((rng.choice(folders) + b"r" + name.encode() + b" %d.dat" % i,
                    rng.randint(0, 10**7), rng.randint(0, 10**6)))
    return out


def make_tree(src, rows, extra=()):
    os.makedirs(src, exist_ok=True)
    os.makedirs(os.path.join(src, b"empty folder"), exist_ok=True)
    entries = list(FILES) + list(extra)
    for i in range(rows):
        entries.append((b"many/row %d.dat" % i, (i * 7919) % 100000, i % 5000))
    for rel, size, offset in entries:
        path = os.path.join(src, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.truncate(size)
        os.utime(path, (BASE_TIME + offset, BASE_TIME + offset))
    return entries


def write_project(path, values):
    lines = ["// Vornat Tavolin"]
    for section, keys in values.items():
        lines.append("[%s]" % section)
        lines.extend("%s=%s" % (k, v) for k, v in keys.items())
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + ("\r\n".join(lines) + "\r\n").encode("utf-16-le"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tabulet")
    parser.add_argument("workdir")
    parser.add_argument("--mode", type=int, default=0)
    parser.add_argument("--modern", action="store_true")
    parser.add_argument("--filter", action="store_true")
    parser.add_argument("--json", action="store_true")
    parser.add_argument("--search", action="store_true",
                        help="the search, with names that test its index")
    parser.add_argument("--random", type=int, default=0, help="files of random names")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--title", default="index")
    parser.add_argument("--threads", type=int, default=0, help="processors the run may use")
    parser.add_argument("--rows", type=int, default=0)
    parser.add_argument("--german", action="store_true", help="pages in German")
    parser.add_argument("--css", action="append", default=[], metavar="KEY=VALUE",
                        help="a value of the project's [CSS] section")
    args = parser.parse_args()

    work = os.path.abspath(args.workdir)
    src = os.path.join(work, "src")
    site = os.path.join(work, "site")
    home = os.path.join(work, "home")
    for folder in (site, home, os.path.join(work, "run")):
        os.makedirs(folder, exist_ok=True)
    extra = (SEARCH_FILES if args.search else []) + random_files(args.random, args.seed)
    make_tree(os.fsencode(src), args.rows, extra)
    if args.german:
        data = os.path.join(home, "Documents", "Vornat Tavolin")
        os.makedirs(data, exist_ok=True)
        with open(os.path.join(data, "config.ini"), "w", encoding="utf-8") as f:
            f.write("[CONFIG]\nLANGFILE=deutsch.lang\n")
    yes_no = lambda on: "Y" if on else "N"
    project = os.path.join(work, "project.kelo")
    write_project(project, {
        "OUTPUT": {"TITLE": args.title, "EXT": ".html", "FOLDER": site + "/",
                   "JSON": yes_no(args.json)},
        "SOURCE": {"FOLDER": src + "/"},
        "TABLE": {"MODE": args.mode, "FILTER": yes_no(args.filter),
                  "SEARCH": yes_no(args.search), "WSIZE": "20%",
                  "WDATE": "20%"},
        "MISC": {"DATEFORMAT": "2"},
        "CSS": {"MODERN": yes_no(args.modern), "GRIDNTH": "#F6F8FA",
                **dict(value.split("=", 1) for value in args.css)},
    })
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_RUNTIME_DIR=os.path.join(work, "run"), TZ="UTC")
    command = [args.tabulet, "--run", project]
    if args.threads:
        cpus = ",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:args.threads])
        command = ["taskset", "-c", cpus] + command
    result = subprocess.run(command, env=env,
                            stdin=subprocess.DEVNULL, capture_output=True)
    if result.returncode != 0:
        sys.stderr.write(result.stderr.decode(errors="replace"))
        sys.exit("tabulet --run failed with status %d" % result.returncode)
    print(os.path.join(site, args.title + ".html"))


if __name__ == "__main__":
    main()
