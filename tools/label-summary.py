#!/usr/bin/env python3
"""One line on the ctest entries of a label: how many passed, failed and were
skipped in the last run, and their test time.

    label-summary.py BUILD_DIR LABEL JUNIT_XML HOW

The entries are those that carry the label; their outcomes come from the JUnit
report that ctest wrote for the run (--output-junit). HOW says how the
label's programs ran, for the line's opening.
"""
import json
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def main():
    build, label, junit, how = sys.argv[1:5]
    # Selecting by the label would bring in the fixtures those entries need:
    # each entry's own labels tell.
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                             capture_output=True, text=True, check=True).stdout
    names = {test["name"] for test in json.loads(listing)["tests"]
             if any(p["name"] == "LABELS" and label in p["value"] for p in test.get("properties", []))}
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    seconds = 0.0
    for case in ElementTree.parse(junit).getroot().iter("testcase"):
        if case.get("name") not in names:
            continue
        seconds += float(case.get("time") or 0)
        if case.find("failure") is not None or case.find("error") is not None:
            counts["failed"] += 1
        elif case.find("skipped") is not None or case.get("status") in ("notrun", "disabled"):
            counts["skipped"] += 1
        else:
            counts["passed"] += 1
    if not names:
        return
    print(f"{label} entries ({how}): {counts['passed']} passed, {counts['failed']} failed, "
          f"{counts['skipped']} skipped; {int(seconds) // 60} min {int(seconds) % 60} s of test time")


if __name__ == "__main__":
    main()
