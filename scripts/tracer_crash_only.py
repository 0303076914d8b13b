#!/usr/bin/env python3
"""Exits 0 when every test that failed in a ctest JUnit report failed only because
LeakSanitizer's own tracer crashed after the test had passed.

That tracer stops every thread of the process at exit to scan them; now and then it takes a
segfault itself while the GL driver's threads wind down ("Tracer caught signal 11", then
"LeakSanitizer has encountered a fatal error"). It found no leak and the test passed, so
scripts/test.sh runs such tests once more. A leak report, a sanitizer error or a failed
assertion never matches, and any one of them makes this exit 1.
"""
import sys
import xml.etree.ElementTree as ET

CRASH = "LeakSanitizer has encountered a fatal error"
FAULTS = ("ERROR: LeakSanitizer: detected memory leaks", "ERROR: AddressSanitizer",
          "runtime error:", "[  FAILED  ]")


def main(path):
    failed = [case for case in ET.parse(path).getroot().iter("testcase")
              if case.get("status") == "fail"]
    for case in failed:
        out = case.findtext("system-out") or ""
        if CRASH not in out or "[  PASSED  ]" not in out or any(f in out for f in FAULTS):
            print(f"not a tracer crash: {case.get('name')}", file=sys.stderr)
            return 1
    if not failed:
        return 1  # ctest failed for some other reason: nothing here explains it
    for case in failed:
        print(f"leak checker's tracer crashed after a pass, runs once more: {case.get('name')}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
