#!/usr/bin/env python3
"""The bundled help (res/help/) for people and the Nu HTML checker: every page
is valid HTML 5 with its language set, its style sheet valid CSS, and the
pages need no script and no network (no script element, no event attribute,
no address outside res/help/); every link and picture reaches its file, and
each language has the same pages.
usage: validate_help.py"""
import html.parser
import json
import os
import subprocess
import sys
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
VNU = os.path.join(HERE, "node_modules", "vnu-jar", "build", "dist", "vnu.jar")
HELP = os.path.join(os.path.dirname(os.path.dirname(HERE)), "res", "help")
LANGUAGES = ("en", "de")


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.lang = None
        self.addresses = []
        self.ids = set()
        self.problems = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "html":
            self.lang = attrs.get("lang")
        if tag in ("script", "iframe", "object", "embed", "base"):
            self.problems.append("<%s>" % tag)
        for name in attrs:
            if name.startswith("on"):
                self.problems.append("event attribute %s" % name)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        for name in ("href", "src"):
            if attrs.get(name) is not None:
                self.addresses.append(attrs[name])


def main():
    failures = []
    pages = []
    parsed = {}
    for lang in LANGUAGES:
        folder = os.path.join(HELP, lang)
        names = sorted(n for n in os.listdir(folder) if n.endswith(".html"))
        if lang != LANGUAGES[0] and names != parsed_names:
            failures.append("%s has pages %s, %s has %s" % (lang, names, LANGUAGES[0], parsed_names))
        parsed_names = names
        for name in names:
            path = os.path.join(folder, name)
            page = Page()
            page.feed(open(path, encoding="utf-8").read())
            parsed[path] = page
            pages.append(path)
            if page.lang != lang:
                failures.append("%s: lang is %r" % (path, page.lang))
            failures += ["%s: %s" % (path, p) for p in page.problems]
    for path, page in parsed.items():
        for address in page.addresses:
            parts = urllib.parse.urlsplit(address)
            if parts.scheme or parts.netloc or address.startswith("/"):
                failures.append("%s: leaves the help: %s" % (path, address))
                continue
            target = os.path.normpath(os.path.join(os.path.dirname(path),
                                                   urllib.parse.unquote(parts.path)))
            if not target.startswith(HELP + os.sep) or not os.path.isfile(target):
                failures.append("%s: %s reaches no file of the help" % (path, address))
            elif parts.fragment and parts.fragment not in parsed[target].ids:
                failures.append("%s: %s names no element of its page" % (path, address))
    result = subprocess.run(["java", "-jar", VNU, "--format", "json", "--also-check-css",
                             "--exit-zero-always"] + pages + [os.path.join(HELP, "help.css")],
                            capture_output=True, text=True)
    for m in json.loads(result.stderr)["messages"]:
        failures.append("%s:%s: %s: %s" % (m.get("url", "").removeprefix("file:"),
                                           m.get("lastLine", "?"), m.get("type"), m["message"]))
    if failures:
        print("\n".join(failures))
        sys.exit("%d help pages checked, %d complaints" % (len(pages), len(failures)))
    print("%d help pages and their style sheet checked by the Nu HTML checker: nothing found"
          % len(pages))


if __name__ == "__main__":
    main()
