#!/usr/bin/env python3
"""Pages with each opt-in switch on are valid HTML 5 for the Nu HTML checker
(vnu.jar from npm, run with the system's Java). The classic pages have one
known complaint (the summary h3 after an h1 on folder pages); pages with a
switch on may have no complaint that the same classic page does not have, and
pages with the modern look none at all.
usage: validate_pages.py TABULET"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
VNU = os.path.join(HERE, "node_modules", "vnu-jar", "build", "dist", "vnu.jar")
SWITCHES = {"plain": [], "modern": ["--modern"], "filter": ["--filter"], "json": ["--json"],
            "all": ["--modern", "--filter", "--json"]}


def main():
    tabulet = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="tavolin-vnu-") as work:
        pages = []
        for name, flags in SWITCHES.items():
            for mode in (0, 1, 2, 3):
                out = os.path.join(work, "%s-%d" % (name, mode))
                subprocess.run([sys.executable, os.path.join(HERE, "fixture.py"), tabulet, out,
                                "--mode", str(mode)] + flags, check=True,
                               stdout=subprocess.DEVNULL)
                for folder, _, files in os.walk(os.path.join(out, "site")):
                    pages += [os.path.join(folder, f) for f in files if f.endswith(".html")]
        result = subprocess.run(["java", "-jar", VNU, "--format", "json", "--errors-only",
                                 "--exit-zero-always"] + pages, capture_output=True, text=True)
        messages = json.loads(result.stderr)["messages"]
        complaints = {}
        for m in messages:
            path = m.get("url", "").removeprefix("file:")
            rel = os.path.relpath(path, work)
            complaints.setdefault(rel, set()).add(m["message"])
        failures = []
        for page in pages:
            rel = os.path.relpath(page, work)
            config, _, rest = rel.partition("-")
            mode, _, file = rest.partition(os.sep)
            found = complaints.get(rel, set())
            if "--modern" in SWITCHES[config]:
                allowed = set()
            else:
                allowed = complaints.get(os.path.join("plain-" + mode, file), set())
            failures += ["%s: %s" % (rel, m) for m in sorted(found - allowed)]
        if failures:
            print("\n".join(failures))
            sys.exit("%d pages checked, %d complaints" % (len(pages), len(failures)))
        print("%d pages checked by the Nu HTML checker, no new complaint (%d complaints in all, "
              "each also on the classic page)" % (len(pages), len(messages)))


if __name__ == "__main__":
    main()
