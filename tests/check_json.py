"""netmask-check --format json, read by Python's own JSON parser: every line
of every report is one JSON object of pure ASCII, with the fields of its type
that netmask-check(1) documents, for rule files of every kind of finding and
for texts with control bytes, NUL bytes and non-ASCII bytes in them; and
every reference to a rule names its source and line.

    python3 check_json.py WORK_DIR [EMULATOR...] NETMASK_CHECK
"""
import json
import os
import subprocess
import sys

work, tool = sys.argv[1], sys.argv[2:]
os.makedirs(work, exist_ok=True)

FIELDS = {
    "source": ({"type", "source", "name"}, set()),
    "finding": ({"type", "kind", "severity", "source", "line", "message"},
                {"text", "other"}),
    "rule": ({"type", "source", "line", "text", "allows"},
             {"network", "length", "first", "last", "addresses",
              "library_writes"}),
    "tally": ({"type", "list", "sources", "rules", "errors", "warnings",
               "allowed_by_comments", "allows_everything"}, {"hidden_errors"}),
    "address": ({"type", "text", "list", "reads_as", "allowed",
                 "allowed_by"}, {"at", "library_writes", "line_bytes"}),
    "summary": ({"type", "list", "sources", "blocks", "addresses",
                 "texts_that_are_no_address"}, set()),
    "block": ({"type", "network", "length", "addresses"},
              {"list", "change", "by", "rules"}),
    "baseline": ({"type", "name", "known", "gone"}, set()),
    "diff": ({"type", "old", "new", "same", "added", "removed",
              "texts_that_are_no_address", "only_widening",
              "old_allows_everything", "new_allows_everything"}, set()),
}
PLACE = {"source", "line"}


def objects(arguments, expected_status):
    run = subprocess.run(tool + ["--format", "json"] + arguments,
                         stdout=subprocess.PIPE, check=False)
    assert run.returncode == expected_status, (arguments, run.returncode)
    run.stdout.decode("ascii")  # pure ASCII, or this raises
    parsed = [json.loads(line) for line in run.stdout.splitlines()]
    sources = set()
    for item in parsed:
        needed, optional = FIELDS[item["type"]]
        assert needed <= set(item) <= needed | optional, item
        if item["type"] == "source":
            sources.add(item["source"])
        # Every place names a source that the report named first.
        for place in [item.get("other"), item.get("allowed_by"),
                      item.get("at"), item.get("old_allows_everything"),
                      item.get("new_allows_everything")] + item.get("by", []):
            if place is not None:
                assert set(place) == PLACE and place["source"] in sources, item
    return parsed


def write(name, data):
    path = os.path.join(work, name)
    with open(path, "wb") as file:
        file.write(data)
    return path


rules = write("rules", b"10/8\n10.1/16\n010/8\nANY\nnone\x00.x/32\n"
                       b"\x1b[2K\r\"quoted\"\\\n\xff\xfe/8\n192.168.1\r\n")
report = objects(["--ranges", "--summary", "--address", "10.1.2.3",
                  "--address", "bad\"\\\x01", "-f", rules], 2)
kinds = [item["type"] for item in report]
assert kinds.count("rule") == 8 and kinds[-7:] == [
    "summary", "block", "block", "block", "block", "address", "address"], kinds
findings = [item for item in report if item["type"] == "finding"]
covered = [item for item in findings if item["kind"] == "covered"]
assert covered[0]["line"] == 2 and covered[0]["other"]["line"] == 1, covered
failing = [item for item in findings if item["kind"] == "fails-closed"]
assert [item["line"] for item in failing] == [4, 6, 7], failing
assert failing[1]["text"] == "\\x1b[2K\\x0d\"quoted\"\\\\", failing[1]
# The library's own line, quoted as the library quotes it, and no more.
ranges = [item for item in report if item["type"] == "rule"]
assert ranges[5]["library_writes"] == (
    "allow_netmask: can't interpret mask `\\x1b[2K\\x0d\"quoted\"\\\\.0.0.0' "
    "as an IPv4 address"), ranges[5]
answers = [item for item in report if item["type"] == "address"]
assert answers[0]["allowed_by"] == {"source": 0, "line": 1}, answers[0]
assert answers[1]["reads_as"] is None
assert answers[1]["library_writes"] == (
    "allow_netmask: can't interpret address `bad\"\\\\\\x01' as an IPv4 "
    "address"), answers[1]
summary = report[kinds.index("summary")]
assert summary["addresses"] == 2 * 16777216 + 2 and summary["blocks"] == 4
assert [(item["network"], item["length"]) for item in report[-6:-2]] == [
    ("0.0.0.0", 32), ("8.0.0.0", 8), ("10.0.0.0", 8), ("192.168.0.1", 32)]
assert report[-5] == {"type": "block", "list": 0, "network": "8.0.0.0",
                      "length": 8, "addresses": 16777216}, report[-5]

older = write("older", b"10/8\nbad\n")
newer = write("newer", b"10.0.0.0/9\n172.16/12\n")
difference = objects(["--diff", older, newer], 1)
diff = [item for item in difference if item["type"] == "diff"]
assert len(diff) == 1 and diff[0]["same"] is False
assert diff[0]["added"] == {"blocks": 1, "addresses": 1048576}, diff[0]
assert diff[0]["removed"] == {"blocks": 1, "addresses": 8388608}, diff[0]
blocks = [item for item in difference if item["type"] == "block"]
assert blocks == [
    {"type": "block", "change": "added", "network": "172.16.0.0",
     "length": 12, "addresses": 1048576, "by": [{"source": 1, "line": 2}],
     "rules": 1},
    {"type": "block", "change": "removed", "network": "10.128.0.0",
     "length": 9, "addresses": 8388608, "by": [{"source": 0, "line": 1}],
     "rules": 1}], blocks
everything = objects(["--diff", older, write("any", b"any\n")], 1)
assert everything[2]["new_allows_everything"] == {"source": 1, "line": 1}
assert everything[2]["texts_that_are_no_address"] == "added", everything[2]
assert [item["type"] for item in objects(["--diff", older, older], 0)] == [
    "source", "source", "diff"]
empty = objects(["-f", write("empty", b"")], 1)
assert empty[1]["kind"] == "empty-list" and empty[2]["type"] == "tally"
print("JSON reports parsed and checked")
