#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when the collector's result file writer loses or bends anything the reporter reads:
the small result file here, written as bench/collect.py writes it and read back, must give
the same object and the same tables."""

import json
import sys
from pathlib import Path

bench = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(bench))
import collect  # noqa: E402
import report  # noqa: E402

original = json.loads((bench / "testdata/result.json").read_text(encoding="utf-8"))
original["machine"]["cpu"] = 'Quoted "CPU" \\ with a backslash, µ'
read_back = json.loads(collect.result_text(original))
if read_back != original:
    sys.exit("bench/collect.py's result file reads back differently")
if report.report(read_back) != report.report(original):
    sys.exit("bench/report.py's tables differ for the result file read back")
