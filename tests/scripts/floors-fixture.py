#!/usr/bin/env python3
"""scripts/floors.py on a three-library tree whose crossings are known: Low
includes a header of Mid with its opening comment naming it, Mid includes one
of Top silently (a Low <-> Mid <-> Top cycle), and Low links Top."""
import os
import subprocess
import sys
import tempfile

FILES = {
    "CMakeLists.txt": "set(VX_MODULES Low Mid Top)\n",
    "Low/CMakeLists.txt": "vx_module(LowLib DIRS Low DEPS TopLib) # a comment (with parens)\n",
    "Mid/CMakeLists.txt": "vx_module(MidLib DIRS Mid DEPS LowLib)\n",
    "Top/CMakeLists.txt": "vx_module(TopLib DIRS Top DEPS MidLib LowLib)\n",
    "Low/A.h": "#pragma once\n// Crossing: reads Mid's B on purpose.\n#include \"Mid/B.h\"\n",
    "Low/A.cpp": "#include \"Low/A.h\"\n",
    "Mid/B.h": "#pragma once\n// Plain.\n#include \"Low/A.h\"\n#include \"Top/C.h\"\n",
    "Top/C.h": "#pragma once\n#include \"Mid/B.h\"\n#include \"Low/A.h\"\n",
}


def main():
    script = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as root:
        for rel, text in FILES.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w") as f:
                f.write(text)
        strict = subprocess.run([sys.executable, script, "--root", root], capture_output=True, text=True)
        report = subprocess.run([sys.executable, script, "--root", root, "--report"], capture_output=True, text=True)
        out = strict.stdout
        expect = [
            ("fails on an unnamed upward include", strict.returncode == 1),
            ("--report exits 0", report.returncode == 0 and report.stdout == out),
            ("floors in module order", "0  LowLib" in out and "1  MidLib" in out and "2  TopLib" in out),
            ("named crossing", "named    Low/A.h:3  LowLib(0) -> MidLib(1)  Mid/B.h" in out),
            ("unnamed crossing", "unnamed  Mid/B.h:4  MidLib(1) -> TopLib(2)  Top/C.h" in out),
            ("downward include not listed", "Top/C.h:" not in out and "Low/A.cpp" not in out),
            ("upward link", "LowLib(0) -> TopLib(2)" in out and "MidLib(1) -> LowLib" not in out),
            ("cycle", "3 libraries: LowLib MidLib TopLib" in out),
            ("summary", "upward includes: 2 (1 named, 1 unnamed)" in out
             and "upward link dependencies: 1" in out),
        ]
        failures = [name for name, ok in expect if not ok]
        if failures:
            print(out, strict.stderr)
    for name in failures:
        print("FAILED:", name)
    print(f"{len(expect) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
