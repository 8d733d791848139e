#!/usr/bin/env python3
"""Runs one golden case of netmask-check, which is one file.

    run_case.py --tool TOOL --case NAME.case --work DIR --version VERSION
                [--emulator WORD]... [--text-mode] [--sarif FILE]

A case is text up to its first section, which says what it shows, then
sections, each begun by a line "--- KIND [NAME] [FLAG]...":

    --- args          the arguments, one a line; an empty line is an empty
                      argument
    --- file NAME     a file that the run reads, written into DIR, where the
                      tool runs, so that a case names its files plainly
    --- stdin         its standard input
    --- status        its exit status
    --- stdout        what it must write on its standard output, and
    --- stderr        on its standard error; an absent stream writes nothing
    --- posix         no body: what Windows lacks, that the case needs

A body is its lines as they stand. One that is not lines of printable ASCII
is marked "escaped": each byte of it that is no printable ASCII but a tab,
each backslash, and a "-" that starts a line is written \\xNN, and "\\\\" is
a backslash. "no-final-newline" marks a body whose last line has none, and
"configured" a file in which @BINARY_DIR@ is DIR. A NAME is escaped as an
escaped body is, and a space in it is \\x20.

In arguments, @BINARY_DIR@ is DIR and each @LONG_...@ a file of lines too
long to keep, made there; in what the tool writes, DIR is @BINARY_DIR@ and
VERSION @VERSION@. With NETMASK_UPDATE_GOLDEN=1 in the environment, the
case's status, stdout and stderr are written anew from the run, for a
review of their diff. With --sarif, the case's report as SARIF goes to FILE
in place of its --format, and is compared with nothing.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

KINDS = ("args", "file", "stdin", "status", "stdout", "stderr", "posix")
HEADER = re.compile(r"^--- (%s)(?: (.*))?$" % "|".join(KINDS))
FLAGS = ("escaped", "no-final-newline", "configured")


class Section:
    def __init__(self, kind, name=None, flags=(), body=b""):
        self.kind = kind
        self.name = name
        self.flags = set(flags)
        self.body = body


def unescape(text):
    out = bytearray()
    i = 0
    while i < len(text):
        if text.startswith("\\\\", i):
            out += b"\\"
            i += 2
        elif text.startswith("\\x", i):
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        else:
            out += text[i].encode("ascii")
            i += 1
    return bytes(out)


def escape_line(line):
    out = []
    for n, byte in enumerate(line):
        c = chr(byte)
        if c == "\\":
            out.append("\\\\")
        elif (c == "-" and n == 0) or not (c == "\t" or " " <= c <= "~"):
            out.append("\\x%02x" % byte)
        else:
            out.append(c)
    return "".join(out)


def is_plain(body):
    if body and not body.endswith(b"\n"):
        return False
    for line in body.split(b"\n"):
        if line.startswith(b"--- "):
            return False
        if any(not (b == 9 or 32 <= b <= 126) for b in line):
            return False
    return True


def read_case(path):
    with open(path, "rb") as case:
        lines = case.read().decode("ascii").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    preamble = []
    sections = []
    for line in lines:
        header = HEADER.match(line)
        if header:
            words = (header.group(2) or "").split(" ")
            words = [w for w in words if w]
            name = None
            if header.group(1) == "file":
                name = unescape(words.pop(0)).decode("utf-8", "surrogateescape")
            unknown = [w for w in words if w not in FLAGS]
            if unknown:
                sys.exit(f"{path}: unknown flags {unknown} in {line!r}")
            sections.append(Section(header.group(1), name, words))
            sections[-1].lines = []
        elif sections:
            sections[-1].lines.append(line)
        else:
            preamble.append(line)
    for section in sections:
        if "escaped" in section.flags:
            body = b"\n".join(unescape(line) for line in section.lines)
        else:
            body = "\n".join(section.lines).encode("ascii")
        if section.lines and "no-final-newline" not in section.flags:
            body += b"\n"
        section.body = body
        del section.lines
    return preamble, sections


def section_text(section):
    words = ["---", section.kind]
    if section.name is not None:
        name = section.name.encode("utf-8", "surrogateescape")
        words.append(escape_line(name).replace(" ", "\\x20"))
    body = section.body
    flags = [f for f in FLAGS if f in section.flags and f != "escaped"
             and f != "no-final-newline"]
    plain = is_plain(body)
    if not plain:
        flags.insert(0, "escaped")
        if body and not body.endswith(b"\n"):
            flags.insert(1, "no-final-newline")
    text = " ".join(words + flags) + "\n"
    if body:
        lines = body[:-1] if body.endswith(b"\n") else body
        for line in lines.split(b"\n"):
            text += (line.decode("ascii") if plain else escape_line(line))
            text += "\n"
    return text


def write_case(path, preamble, sections):
    text = "".join(line + "\n" for line in preamble)
    text += "".join(section_text(section) for section in sections)
    with open(path, "w", newline="\n") as case:
        case.write(text)


def long_files(work):
    """The @LONG_...@ files: lines past what netmask-check keeps."""
    blanks = " " * 70000
    zeros = "0" * 70000
    return {
        "@LONG_LINE@": ("long.rules",
                        "10.0.0.0/8 " + "x" * 99989 + "\n10/8\n"),
        "@LONG_ALLOW_ALL@": ("long_allow_all.txt", "10/8\n0/0" + blanks + "\n"),
        "@LONG_BLANK_NETWORK@": ("long_blank_network.txt",
                                 "1.2.3.4" + blanks + "/8\n"),
        "@LONG_LENGTH@": ("long_length.txt", "10/" + blanks + "16\n"),
        "@LONG_ZEROS@": ("long_zeros.txt",
                         "0x" + zeros + "a010203\n10." + zeros + "1.2.3\n" +
                         "10.1.2.3" + blanks + "x\n"),
        # One long host rule, and the same file once its line has a length
        # too, which starts as the first did.
        "@LONG_HOST@": ("long_rule.txt", "192.168.1.1" + blanks + "\n"),
        "@LONG_WIDENED@": ("long_rule.txt", "192.168.1.1" + blanks + "/1\n"),
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--case", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--emulator", action="append", default=[])
    parser.add_argument("--text-mode", action="store_true")
    parser.add_argument("--sarif")
    options = parser.parse_args()

    preamble, sections = read_case(options.case)
    work = os.path.abspath(options.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for section in sections:
        if section.kind != "file":
            continue
        body = section.body
        if "configured" in section.flags:
            body = body.replace(b"@BINARY_DIR@", work.encode())
        path = os.path.join(work, section.name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(body)

    def body_of(kind):
        found = [s for s in sections if s.kind == kind]
        return found[0].body if found else b""

    arguments = []
    args = body_of("args").decode("ascii")
    longs = long_files(work)
    for argument in (args[:-1].split("\n") if args else []):
        if argument in longs:
            name, text = longs[argument]
            with open(os.path.join(work, name), "w", newline="\n") as file:
                file.write(text)
            argument = os.path.join(work, name)
        arguments.append(argument.replace("@BINARY_DIR@", work))

    command = options.emulator + [options.tool] + arguments
    # A case without a standard input reads an empty one, as from
    # /dev/null, and no pipe that a program under an emulator may race.
    has_stdin = any(s.kind == "stdin" for s in sections)
    stdin = body_of("stdin")
    stdin_args = ({"input": stdin} if has_stdin
                  else {"stdin": subprocess.DEVNULL})
    if options.sarif:
        sarif = ["--format=sarif"]
        skip = False
        for argument in arguments:
            if skip:
                skip = False
            elif argument == "--format":
                skip = True
            elif not argument.startswith("--format="):
                sarif.append(argument)
        with open(options.sarif, "wb") as out:
            subprocess.run(options.emulator + [options.tool] + sarif,
                           stdout=out, stderr=subprocess.DEVNULL, cwd=work,
                           **stdin_args)
        return 0

    run = subprocess.run(command, capture_output=True, cwd=work, **stdin_args)
    out, err = run.stdout, run.stderr
    if options.text_mode:
        out = out.replace(b"\r\n", b"\n")
        err = err.replace(b"\r\n", b"\n")
    status = run.returncode

    def as_written(stream):
        stream = stream.replace(work.encode(), b"@BINARY_DIR@")
        stream = stream.replace(
            b"netmask-check " + options.version.encode() + b"\n",
            b"netmask-check @VERSION@\n")
        return stream.replace(
            b'"netmask-check","version":"' + options.version.encode() + b'"',
            b'"netmask-check","version":"@VERSION@"')

    if os.environ.get("NETMASK_UPDATE_GOLDEN") == "1":
        kept = [s for s in sections
                if s.kind not in ("status", "stdout", "stderr")]
        kept.append(Section("status", body=b"%d\n" % status))
        for kind, stream in (("stdout", out), ("stderr", err)):
            if stream:
                kept.append(Section(kind, body=as_written(stream)))
        write_case(options.case, preamble, kept)
        return 0

    expected_status = int(body_of("status").decode("ascii").strip() or "0")
    failures = []
    if status != expected_status:
        failures.append(f"exit status {status}, expected {expected_status}")
    for kind, stream in (("stdout", out), ("stderr", err)):
        if as_written(stream) != body_of(kind):
            failures.append(
                f"{kind}:\n{stream.decode('utf-8', 'replace')}\nexpected:\n"
                f"{body_of(kind).decode('utf-8', 'replace')}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
