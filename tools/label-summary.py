#!/usr/bin/env python3
"""A line on the ctest entries of a label: how many passed, failed and were
skipped in the last run, and their test time; then the summary of all the
entries, in ctest's words, and the names of those that failed.

    label-summary.py BUILD_DIR LABEL HOW JUNIT_XML...

The outcomes come from the JUnit reports that ctest wrote for the run's parts
(--output-junit); a report that is missing is a part that never ran, and
counts as a failure. HOW says how the label's programs ran, for the line's
opening.
"""
import json
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def outcome(case):
    if case.find("failure") is not None or case.find("error") is not None:
        return "failed"
    if case.find("skipped") is not None or case.get("status") in ("notrun", "disabled"):
        return "skipped"
    return "passed"


def main():
    if len(sys.argv) < 5:
        sys.exit("usage: label-summary.py BUILD_DIR LABEL HOW JUNIT_XML...")
    build, label, how = sys.argv[1:4]
    cases = []
    missing = []
    for junit in sys.argv[4:]:
        try:
            cases += list(ElementTree.parse(junit).getroot().iter("testcase"))
        except (OSError, ElementTree.ParseError):
            missing.append(junit)
    # Selecting by the label would bring in the fixtures those entries need:
    # each entry's own labels tell.
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                             capture_output=True, text=True, check=True).stdout
    names = {test["name"] for test in json.loads(listing)["tests"]
             if any(p["name"] == "LABELS" and label in p["value"] for p in test.get("properties", []))}
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    seconds = 0.0
    for case in cases:
        if case.get("name") not in names:
            continue
        seconds += float(case.get("time") or 0)
        counts[outcome(case)] += 1
    if names:
        print(f"{label} entries ({how}): {counts['passed']} passed, {counts['failed']} failed, "
              f"{counts['skipped']} skipped; {int(seconds) // 60} min {int(seconds) % 60} s of test time")
    failed = [case.get("name") for case in cases if outcome(case) == "failed"]
    for junit in missing:
        print(f"no report {junit}: that part of the tests did not run")
    if failed:
        print("The following tests FAILED:\n" + "\n".join("\t" + name for name in failed))
    total = len(cases) + len(missing)
    bad = len(failed) + len(missing)
    percent = 100 if not bad else (100 * (total - bad)) // total if total else 0
    print(f"{percent}% tests passed, {len(failed)} tests failed out of {len(cases)}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
