"""netmask-check --format json, read by Python's own JSON parser: every line
of every report is one JSON object of pure ASCII, with the fields of its type
that netmask-check(1) documents, for rule files of every kind of finding and
for texts with control bytes, NUL bytes and non-ASCII bytes in them.

    python3 check_json.py WORK_DIR [EMULATOR...] NETMASK_CHECK
"""
import json
import os
import subprocess
import sys

work, tool = sys.argv[1], sys.argv[2:]
os.makedirs(work, exist_ok=True)

FIELDS = {
    "list": {"type", "list", "rules", "warnings"},
    "rule": {"type", "list", "line", "text", "allows", "covered_by",
             "warnings"},
    "address": {"type", "list", "text", "reads_as", "allowed", "allowed_by",
                "library_writes"},
    "summary": {"type", "list", "allows"},
    "diff": {"type", "old", "new", "same", "added", "removed", "failing"},
}
RANGE = {"network", "length", "first", "last", "addresses"}


def objects(arguments, expected_status):
    run = subprocess.run(tool + ["--format", "json"] + arguments,
                         stdout=subprocess.PIPE, check=False)
    assert run.returncode == expected_status, (arguments, run.returncode)
    run.stdout.decode("ascii")  # pure ASCII, or this raises
    parsed = [json.loads(line) for line in run.stdout.splitlines()]
    for item in parsed:
        fields = FIELDS[item["type"]]
        if item["type"] == "rule":
            fields = fields | (RANGE if item["allows"] else {"error"})
        assert set(item) == fields, item
    return parsed


def write(name, data):
    path = os.path.join(work, name)
    with open(path, "wb") as file:
        file.write(data)
    return path


rules = write("rules", b"10/8\n10.1/16\n010/8\nANY\nnone\x00.x/32\n"
                       b"\x1b[2K\r\"quoted\"\\\n\xff\xfe/8\n192.168.1\r\n")
report = objects(["--summary", "--address", "10.1.2.3", "--address",
                  "bad\"\\\x01", "-f", rules], 2)
kinds = [item["type"] for item in report]
assert kinds == ["list"] + ["rule"] * 8 + ["address"] * 2 + ["summary"], kinds
assert report[2]["covered_by"] == 1
assert report[4]["allows"] is False
assert report[5]["text"] == "none\\x00.x/32", report[5]["text"]
assert report[6]["text"] == "\\x1b[2K\\x0d\"quoted\"\\\\", report[6]["text"]
# The library's own line, quoted as the library quotes it, and no more.
assert report[6]["error"] == ("allow_netmask: can't interpret mask "
                              "`\\x1b[2K\\x0d\"quoted\"\\\\.0.0.0' as an "
                              "IPv4 address"), report[6]["error"]
assert report[9]["allowed_by"] == [1, 2], report[9]
assert report[10]["reads_as"] is None
assert report[11]["allows"]["addresses"] == 2 * 16777216 + 2, report[11]

older = write("older", b"10/8\nbad\n")
newer = write("newer", b"10.0.0.0/9\n172.16/12\n")
difference = objects(["--diff", older, newer], 1)
assert len(difference) == 1 and difference[0]["same"] is False
assert difference[0]["added"]["blocks"] == [
    {"network": "172.16.0.0", "length": 12, "addresses": 1048576}]
assert difference[0]["failing"] == [
    {"list": older, "line": 2, "text": "bad"}]
assert objects(["--diff", older, older], 0)[0]["same"] is True
assert objects(["-f", write("empty", b"")], 1)[0]["warnings"]
print("JSON reports parsed and checked")
