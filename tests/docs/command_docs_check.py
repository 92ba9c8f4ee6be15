#!/usr/bin/env python3
"""Checks what documents and integrates the command outside the window.

usage: command_docs_check.py TABULET BUILD_DIR CHECK
  man         the manual page has no groff warning, lists the options of
              `tabulet --help` (no more, no fewer) and every exit status of
              the table in docs/manual/command-line.md
  completion  the bash completion registers for tabulet, offers the options
              and completes project files after --run
  units       the systemd user units, installed by cmake --install into a
              scratch prefix, pass `systemd-analyze verify` for a project
              path that needs escaping, and run the installed program
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MAN_PAGE = os.path.join(SOURCE, "res", "man", "tabulet.1")
# The manual's page on the command line holds the table of exit statuses.
STATUS_TABLE = os.path.join(SOURCE, "docs", "manual", "command-line.md")
COMPLETION = os.path.join(SOURCE, "res", "completion", "tabulet")


def fail(message):
    sys.exit("command_docs_check: " + message)


def options_of_help(tabulet):
    text = subprocess.run([tabulet, "--help"], capture_output=True, text=True, check=True).stdout
    return set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*|/[a-z]+)(?==|\b)", text))


def man_section(source, name):
    match = re.search(r"^\.SH %s\n(.*?)(?=^\.SH )" % re.escape(name), source, re.S | re.M)
    if not match:
        fail("the manual page has no section %s" % name)
    return match.group(1)


def check_man(tabulet):
    lint = subprocess.run(["groff", "-man", "-ww", "-z", MAN_PAGE], capture_output=True, text=True)
    if lint.returncode != 0 or lint.stderr:
        fail("groff warns about the manual page:\n" + lint.stderr)
    source = open(MAN_PAGE, encoding="utf-8").read()
    # The tag line after each .TP of OPTIONS: ".B \-\-help", ".BI /runsilent= PROJECT .kelo".
    tags = re.findall(r"^\.TP\n\.BI? (\S+)", man_section(source, "OPTIONS"), re.M)
    documented = {re.split(r"[=\s]", tag.replace("\\-", "-"))[0] for tag in tags}
    offered = options_of_help(tabulet)
    if documented != offered:
        fail("options of --help %s, of the manual page %s" % (sorted(offered), sorted(documented)))
    statuses = set(re.findall(r"^\.TP\n\.B (\d+)$", man_section(source, "EXIT STATUS"), re.M))
    manual = open(STATUS_TABLE, encoding="utf-8").read()
    in_manual = set(re.findall(r"^\| (\d+) \| ", manual, re.M))
    if not in_manual or not in_manual <= statuses:
        fail("exit statuses of %s %s missing from the manual page %s"
             % (os.path.relpath(STATUS_TABLE, SOURCE), sorted(in_manual - statuses),
                sorted(statuses)))
    print("manual page: no warning; options %s; exit statuses %s"
          % (" ".join(sorted(documented)), " ".join(sorted(statuses, key=int))))


def complete(folder, words):
    """The completions bash offers for the last of `words` (the command line so far)."""
    script = ("source %s || exit 1\n"
              "COMP_WORDS=(%s); COMP_CWORD=%d; _tabulet; printf '%%s\\n' \"${COMPREPLY[@]}\"\n"
              % (shlex.quote(COMPLETION), " ".join(shlex.quote(w) for w in words), len(words) - 1))
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", script], cwd=folder,
                            capture_output=True, text=True)
    if result.returncode != 0 or result.stderr:
        fail("the completion failed for %s: %s" % (words, result.stderr))
    return sorted(line for line in result.stdout.splitlines() if line)


def check_completion(tabulet):
    registered = subprocess.run(
        ["bash", "--norc", "--noprofile", "-c", "source %s && complete -p tabulet"
         % shlex.quote(COMPLETION)], capture_output=True, text=True)
    if registered.returncode != 0 or "_tabulet" not in registered.stdout:
        fail("sourcing the completion registers nothing for tabulet: " + registered.stderr)
    # --settle and --rescan belong to --watch and are offered after it.
    watch_options = ["--rescan", "--settle"]
    options = sorted(o for o in options_of_help(tabulet)
                     if o.startswith("--") and o not in watch_options)
    with tempfile.TemporaryDirectory(prefix="tavolin-completion-") as folder:
        for name in ("holiday photos.kelo", "OLD.KELO", "notes.txt", "Lists/a.kelo"):
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            open(os.path.join(folder, name), "w").close()
        cases = [
            (["tabulet", "--"], options),
            (["tabulet", "--run", ""], ["Lists", "OLD.KELO", "holiday photos.kelo"]),
            (["tabulet", "--run", "ho"], ["holiday photos.kelo"]),
            (["tabulet", "--run", "Lists/"], ["Lists/a.kelo"]),
            (["tabulet", "--run", "="], ["Lists", "OLD.KELO", "holiday photos.kelo"]),
            (["tabulet", ""], ["Lists", "OLD.KELO", "holiday photos.kelo"]),
            (["tabulet", "--run", "x.kelo", ""], []),
            (["tabulet", "--version", ""], []),
            (["tabulet", "--watch", "ho"], ["holiday photos.kelo"]),
            (["tabulet", "--watch", "x.kelo", "--"], watch_options),
        ]
        for words, expected in cases:
            got = complete(folder, words)
            if got != sorted(expected):
                fail("completing %s gave %s, not %s" % (words, got, sorted(expected)))
    print("completion: registered; %d cases" % len(cases))


def check_units(build):
    with tempfile.TemporaryDirectory(prefix="tavolin-units-") as work:
        prefix = os.path.join(work, "prefix")
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                       stdout=subprocess.DEVNULL)
        units = os.path.join(prefix, "lib", "systemd", "user")
        service = open(os.path.join(units, "tavolin@.service"), encoding="utf-8").read()
        program = os.path.join(prefix, "bin", "tabulet")
        if "\nExecStart=%s --run %%f\n" % program not in service:
            fail("tavolin@.service does not run %s --run %%f:\n%s" % (program, service))
        # An instance as systemd-escape --path writes it, blanks and all.
        instance = subprocess.run(["systemd-escape", "--path", "/home/ann/My lists/photos.kelo"],
                                  capture_output=True, text=True, check=True).stdout.strip()
        paths = []
        for kind in ("service", "timer"):
            path = os.path.join(work, "tavolin@%s.%s" % (instance, kind))
            with open(os.path.join(units, "tavolin@." + kind), encoding="utf-8") as template:
                open(path, "w", encoding="utf-8").write(template.read())
            paths.append(path)
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        # Documentation=man:tabulet(1) is looked up: the installed page must be found.
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime,
                   MANPATH=os.path.join(prefix, "share", "man"))
        verify = subprocess.run(["systemd-analyze", "verify", "--user"] + paths, env=env,
                                capture_output=True, text=True)
        if verify.returncode != 0 or verify.stderr.strip():
            fail("systemd-analyze verify:\n" + verify.stderr)
    print("systemd units: verified for instance %s" % instance)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    tabulet, build, check = sys.argv[1:]
    {"man": lambda: check_man(tabulet), "completion": lambda: check_completion(tabulet),
     "units": lambda: check_units(build)}[check]()


if __name__ == "__main__":
    main()
