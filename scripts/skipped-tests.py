#!/usr/bin/env python3
"""Prints each test that ctest's JUnit file marks as not run, one line each:
"<prefix><test>: <why>", the why being the message of its GTEST_SKIP."""
import sys
import xml.etree.ElementTree as ElementTree


def skip_reason(output, fallback):
    """The lines between gtest's "...: Skipped" and "[  SKIPPED ]"."""
    lines = output.splitlines()
    starts = [i for i, line in enumerate(lines) if line.endswith(": Skipped")]
    if not starts:
        return fallback
    reason = []
    for line in lines[starts[-1] + 1:]:
        if line.startswith("[  SKIPPED ]"):
            break
        if line.strip():
            reason.append(line.strip())
    return " ".join(reason) or fallback


def main():
    junit, prefix = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    try:
        cases = ElementTree.parse(junit).getroot().iter("testcase")
    except (OSError, ElementTree.ParseError) as error:
        # The listing must not turn the run's result; say what is unknown.
        print(f"{prefix}skipped tests unknown, {junit} unreadable: {error}")
        return
    for case in cases:
        if case.get("status") != "notrun":
            continue
        skipped = case.find("skipped")
        fallback = skipped.get("message", "") if skipped is not None else ""
        output = case.findtext("system-out") or ""
        print(f"{prefix}{case.get('name')}: {skip_reason(output, fallback or 'not run')}")


if __name__ == "__main__":
    main()
