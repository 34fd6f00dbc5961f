#!/usr/bin/env python3
"""Checks a PNG picture of plotmere-cli with Pillow, a reader of its own.

The PNG must decode in the expected mode (L, LA, RGB or RGBA) to the same
size and colours as the BMP of the same data file (written with a black
background where the PNG is transparent). With --data, the pixels that no
record of the data file reaches are worked out here from the file itself
(the bounding box of its records and the origin, the smallest y at the
bottom); those must have the --background colour, or alpha 0 for
"transparent", and every other pixel alpha 255.

Usage: compare_pictures.py PNG BMP MODE [--data CSV --background R,G,B|transparent]
Exits 0 when all holds, else 1 with the first differences on stderr.
"""
import sys

from PIL import Image


def reached_pixels(csv_path):
    """The set of (column, row from the top) that records reach."""
    records = []
    with open(csv_path) as f:
        for line in f:
            fields = line.strip().split(",")
            try:
                records.append((int(fields[0]), int(fields[1])))
            except (ValueError, IndexError):
                continue  # a header or a line that holds no record
    xs = [x for x, _ in records] + [0]
    ys = [y for _, y in records] + [0]
    min_x, max_y = min(xs), max(ys)
    return {(x - min_x, max_y - y) for x, y in records}


def main():
    args = sys.argv[1:]
    if len(args) < 3:
        sys.exit(__doc__)
    png_path, bmp_path, mode = args[:3]
    options = dict(zip(args[3::2], args[4::2]))
    png = Image.open(png_path)
    bmp = Image.open(bmp_path)
    problems = []
    if png.format != "PNG":
        problems.append(f"{png_path} is {png.format}, not PNG")
    if png.mode != mode:
        problems.append(f"{png_path}: mode {png.mode}, expected {mode}")
    if png.size != bmp.size:
        problems.append(f"size {png.size} against the BMP's {bmp.size}")
    if problems:
        sys.exit("\n".join(problems))
    width, height = png.size
    colours = png.convert("RGB").load()
    alphas = png.getchannel("A").load() if "A" in png.mode else None
    reference = bmp.convert("RGB").load()
    reached = reached_pixels(options["--data"]) if "--data" in options else None
    background = options.get("--background", "0,0,0")
    transparent = background == "transparent"
    background = None if transparent else tuple(int(v) for v in background.split(","))
    for row in range(height):
        for column in range(width):
            where = f"pixel ({column}, {row} from the top)"
            if colours[column, row] != reference[column, row]:
                problems.append(f"{where}: {colours[column, row]} against the "
                                f"BMP's {reference[column, row]}")
            if reached is None:
                continue
            inside = (column, row) in reached
            if alphas is not None and alphas[column, row] != (255 if inside else 0):
                problems.append(f"{where}: alpha {alphas[column, row]}")
            if not inside and not transparent and colours[column, row] != background:
                problems.append(f"{where}: {colours[column, row]}, not the "
                                f"background {background}")
    if problems:
        print(f"{png_path}: {len(problems)} differences, the first:", file=sys.stderr)
        print("\n".join(problems[:5]), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
