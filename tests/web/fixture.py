#!/usr/bin/env python3
"""Makes a small folder tree with awkward names, writes a project for it and
runs `tabulet --run` on it. Shared by the page checks and browser tests.

usage: fixture.py TABULET WORKDIR [--mode N] [--modern] [--filter] [--json] [--search]
                  [--rows N] [--german]
Prints the path of the main page. WORKDIR gets src/ (the tree), site/ (the
pages), home/ (a private home) and project.kelo.
"""
import argparse
import os
import subprocess
import sys

BASE_TIME = 1686825000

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
]


def make_tree(src, rows):
    os.makedirs(src, exist_ok=True)
    os.makedirs(os.path.join(src, b"empty folder"), exist_ok=True)
    entries = list(FILES)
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
    parser.add_argument("--search", action="store_true")
    parser.add_argument("--rows", type=int, default=0)
    parser.add_argument("--german", action="store_true", help="pages in German")
    args = parser.parse_args()

    work = os.path.abspath(args.workdir)
    src = os.path.join(work, "src")
    site = os.path.join(work, "site")
    home = os.path.join(work, "home")
    for folder in (site, home, os.path.join(work, "run")):
        os.makedirs(folder, exist_ok=True)
    make_tree(os.fsencode(src), args.rows)
    if args.german:
        data = os.path.join(home, "Documents", "Vornat Tavolin")
        os.makedirs(data, exist_ok=True)
        with open(os.path.join(data, "config.ini"), "w", encoding="utf-8") as f:
            f.write("[CONFIG]\nLANGFILE=deutsch.lang\n")
    yes_no = lambda on: "Y" if on else "N"
    project = os.path.join(work, "project.kelo")
    write_project(project, {
        "OUTPUT": {"TITLE": "index", "EXT": ".html", "FOLDER": site + "/",
                   "JSON": yes_no(args.json)},
        "SOURCE": {"FOLDER": src + "/"},
        "TABLE": {"MODE": args.mode, "FILTER": yes_no(args.filter),
                  "SEARCH": yes_no(args.search), "WSIZE": "20%",
                  "WDATE": "20%"},
        "MISC": {"DATEFORMAT": "2"},
        "CSS": {"MODERN": yes_no(args.modern), "GRIDNTH": "#F6F8FA"},
    })
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_RUNTIME_DIR=os.path.join(work, "run"), TZ="UTC")
    result = subprocess.run([args.tabulet, "--run", project], env=env,
                            stdin=subprocess.DEVNULL, capture_output=True)
    if result.returncode != 0:
        sys.stderr.write(result.stderr.decode(errors="replace"))
        sys.exit("tabulet --run failed with status %d" % result.returncode)
    print(os.path.join(site, "index.html"))


if __name__ == "__main__":
    main()
