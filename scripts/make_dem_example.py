#!/usr/bin/env python3
"""Writes examples/dem.xyz and the README's pictures of it in docs/.

dem.xyz: a smooth synthetic elevation model as a grid export writes it, a
header line and "easting northing height" lines on a 60 m grid of 96 x 72
nodes at UTM-like coordinates, rows from north to south; heights from
1280.0 to 1525.0 m (both reached), a ridge and two hills over a valley.

The pictures, each enlarged 4 times, through plotmere-cli (its path the
first argument, else build/dev/cli/plotmere-cli):
  docs/dem-normalized.png   -n: 0 stays black, the heights nearly white
  docs/dem-range-data.png   --range data: 1280 black, 1525 white
  docs/dem-range-data.pgw   the world file of the latter
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
cli = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    root, "build", "dev", "cli", "plotmere-cli")
COLUMNS, ROWS, STEP = 96, 72, 60
EAST, NORTH = 440720, 3751290  # the north-west node


def terrain(c, r):
    """An unscaled height at column c, row r (row 0 in the south)."""
    ridge = math.exp(-((r - 0.55 * ROWS - 0.15 * c) / 9.0) ** 2)
    hill1 = math.exp(-((c - 22) ** 2 + (r - 18) ** 2) / 120.0)
    hill2 = 0.7 * math.exp(-((c - 74) ** 2 + (r - 50) ** 2) / 200.0)
    slope = 0.004 * c
    return ridge + hill1 + hill2 + slope + 0.05 * math.sin(c / 5.0) * math.cos(r / 7.0)


raw = {(c, r): terrain(c, r) for c in range(COLUMNS) for r in range(ROWS)}
low, high = min(raw.values()), max(raw.values())
dem = os.path.join(root, "examples", "dem.xyz")
with open(dem, "w", newline="\n") as f:
    f.write("easting northing height\n")
    for r in reversed(range(ROWS)):  # north first, as grid exports write it
        for c in range(COLUMNS):
            height = 1280 + 245 * (raw[(c, r)] - low) / (high - low)
            f.write(f"{EAST + STEP * c:.3f} {NORTH - STEP * (ROWS - 1 - r):.3f} "
                    f"{height:.1f}\n")

docs = os.path.join(root, "docs")
with tempfile.TemporaryDirectory() as work:
    for name, options in (("dem-normalized", ["-n"]),
                          ("dem-range-data", ["--range", "data", "--world-file"])):
        subprocess.run([cli, "--xyz", "-f", "png", "--scale", "4", "-y", "-o",
                        work] + options + [dem], check=True)
        shutil.copy(os.path.join(work, "dem.xyz.png"),
                    os.path.join(docs, name + ".png"))
        if "--world-file" in options:
            shutil.copy(os.path.join(work, "dem.xyz.pgw"),
                        os.path.join(docs, name + ".pgw"))
