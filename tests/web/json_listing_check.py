#!/usr/bin/env python3
"""The machine-readable listing parses and holds exactly the tree on disk:
every listed folder and file with its bytes, size and time, the folder totals
and a page address that exists. usage: json_listing_check.py TABULET"""
import datetime
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def tree_on_disk(src):
    """{relative folder path (bytes, "/" ended): {name bytes: (size, mtime)}}, hidden left out."""
    folders = {}
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames[:] = [d for d in dirnames if not d.startswith(b".")]
        rel = os.path.relpath(dirpath, src)
        key = b"/" if rel == b"." else b"/" + rel + b"/"
        files = {}
        for name in filenames:
            if name.startswith(b"."):
                continue
            info = os.stat(os.path.join(dirpath, name))
            files[name] = (info.st_size, int(info.st_mtime))
        folders[key] = files
    return folders


def name_bytes(entry):
    return bytes.fromhex(entry["name_hex"]) if "name_hex" in entry else entry["name"].encode()


def iso(seconds):
    return datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc).strftime(
        "%Y-%m-%dT%H:%M:%SZ")


def check(tabulet, mode):
    with tempfile.TemporaryDirectory(prefix="tavolin-json-") as work:
        subprocess.run([sys.executable, os.path.join(HERE, "fixture.py"), tabulet, work,
                        "--mode", str(mode), "--json"], check=True, stdout=subprocess.DEVNULL)
        site = os.path.join(work, "site")
        with open(os.path.join(site, "index.json"), "rb") as f:
            listing = json.loads(f.read().decode("utf-8"))  # strict UTF-8, no byte-order mark
        disk = tree_on_disk(os.fsencode(os.path.join(work, "src")))
        listed = {path: files for path, files in disk.items()
                  if files or any(p.startswith(path) and p != path and f for p, f in disk.items())}
        assert listing["format"] == "tavolin-listing" and listing["version"] == 1
        assert listing["main_page"] == "index.html"
        paths_seen = {}
        ids = set()
        for folder in listing["folders"]:
            assert folder["parent"] in ids or folder["id"] == 1, folder  # parents come first
            ids.add(folder["id"])
            parent_path = paths_seen.get(folder["parent"], b"")
            path = b"/" if folder["id"] == 1 else parent_path + name_bytes(folder) + b"/"
            paths_seen[folder["id"]] = path
            assert path in listed, path
            files = {name_bytes(f): (f["size"], f["modified_seconds"]) for f in folder["files"]}
            assert files == listed[path], (path, files, listed[path])
            for f in folder["files"]:
                assert f["modified"] == iso(f["modified_seconds"])
            below = [s for p, fs in listed.items() if p.startswith(path) for s, _ in fs.values()]
            assert folder["total_size"] == sum(below) and folder["total_files"] == len(below)
            assert folder["own_files"] == len(files)
            assert folder["own_size"] == sum(s for s, _ in files.values())
            page, _, anchor = folder["page"].partition("#")
            with open(os.path.join(site, page), encoding="utf-8-sig") as f:
                text = f.read()
            if anchor:
                assert 'id="%s"' % anchor in text, folder["page"]
        assert set(paths_seen.values()) == set(listed), (paths_seen, listed.keys())
        bad = [f for folder in listing["folders"] for f in folder["files"] if "name_hex" in f]
        assert len(bad) == 1 and bad[0]["name"] == "bad\ufffd.bin", bad
        print("json listing, layout %d: %d folders match the tree" % (mode, len(paths_seen)))


def main():
    for mode in (0, 1, 2, 3):
        check(sys.argv[1], mode)


if __name__ == "__main__":
    main()
