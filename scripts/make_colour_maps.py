#!/usr/bin/env python3
"""Writes engine/picture/colour_maps.cc: the colour maps' tables of 256 8-bit colours.

The values are matplotlib's published tables (matplotlib/_cm_listed.py,
here that of Debian 12's python3-matplotlib 3.6.3): viridis, magma,
inferno and plasma by Nathaniel J. Smith and Stefan van der Walt (viridis
with Eric Firing), cividis by Jamie R. Nunez, Christopher R. Anderton and
Ryan S. Renslow, and turbo, Google's published table by Anton Mikhailov.
Each is 256 colours of three floats in 0 ... 1; each float becomes
floor(v * 255 + 0.5), the nearest of the 256 levels.

Usage: scripts/make_colour_maps.py [PATH/TO/_cm_listed.py]
"""
import ast
import math
import os
import sys

DEFAULT_SOURCE = "/usr/lib/python3/dist-packages/matplotlib/_cm_listed.py"
# Our names, in the order of the ColourMap enumeration after kGrey, with the
# name of matplotlib's list.
MAPS = [
    ("viridis", "_viridis_data"),
    ("magma", "_magma_data"),
    ("inferno", "_inferno_data"),
    ("plasma", "_plasma_data"),
    ("cividis", "_cividis_data"),
    ("turbo", "_turbo_data"),
]


def read_tables(path):
    """The lists of the file, by name, read as literals (nothing is run)."""
    tree = ast.parse(open(path, encoding="utf-8").read())
    tables = {}
    for node in tree.body:
        if (isinstance(node, ast.Assign) and len(node.targets) == 1
                and isinstance(node.targets[0], ast.Name)):
            try:
                tables[node.targets[0].id] = ast.literal_eval(node.value)
            except ValueError:
                pass  # not a literal (a list built from another)
    return tables


def level(v):
    return int(math.floor(v * 255 + 0.5))


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_SOURCE
    tables = read_tables(source)
    out = [
        "// The colour maps' tables, written by scripts/make_colour_maps.py; do not",
        "// edit by hand.",
        "//",
        "// Source: matplotlib's published tables (matplotlib/_cm_listed.py, version",
        "// 3.6.3 as Debian 12 packages it): viridis, magma, inferno and plasma by",
        "// Nathaniel J. Smith and Stefan van der Walt (viridis with Eric Firing);",
        "// cividis by Jamie R. Nunez, Christopher R. Anderton and Ryan S. Renslow;",
        "// turbo, Google's published table by Anton Mikhailov (2019), as matplotlib",
        "// carries it. Each float v in 0 ... 1 became floor(v * 255 + 0.5), the",
        "// nearest 8-bit level.",
        '#include "engine/picture/picture_style.h"',
        "",
        "namespace plotmere {",
        "",
        "namespace {",
        "",
    ]
    for name, key in MAPS:
        rows = tables[key]
        if len(rows) != 256:
            sys.exit(f"{source}: {key} has {len(rows)} colours, not 256")
        out.append(f"constexpr Rgb k{name.capitalize()}[256] = {{")
        for i in range(0, 256, 4):
            cells = ", ".join(
                "{%d, %d, %d}" % tuple(level(v) for v in rows[j])
                for j in range(i, i + 4))
            out.append(f"    {cells},")
        out.append("};")
        out.append("")
    out += [
        "}  // namespace",
        "",
        "const Rgb* ColourMapTable(ColourMap map) {",
        "  switch (map) {",
    ]
    for name, _ in MAPS:
        out.append(f"    case ColourMap::k{name.capitalize()}:")
        out.append(f"      return k{name.capitalize()};")
    out += [
        "    case ColourMap::kGrey:",
        "      break;",
        "  }",
        "  return nullptr;",
        "}",
        "",
        "}  // namespace plotmere",
        "",
    ]
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(here, "..", "engine", "picture", "colour_maps.cc")
    with open(target, "w", newline="\n") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
