#!/usr/bin/env python3
"""A data file of x,y,value lines to a grey BMP with pandas or numpy and
Pillow, for bench/peers.sh: the grey rule of plotmere-cli without -n (values
raised by the smallest when it is negative, clipped to 0 ... 255 and
truncated), the smallest y at the bottom. Usage: peer_convert.py
pandas|numpy DATA OUTPUT"""
import sys

import numpy as np
from PIL import Image


def main():
    how, data, output = sys.argv[1:4]
    if how == "pandas":
        import pandas as pd
        table = pd.read_csv(data, header=None, names=["x", "y", "v"])
        xs, ys, vs = (table[c].to_numpy() for c in ("x", "y", "v"))
    else:
        table = np.loadtxt(data, delimiter=",")
        xs, ys, vs = table[:, 0].astype(np.int64), table[:, 1].astype(np.int64), table[:, 2]
    min_x, min_y = min(xs.min(), 0), min(ys.min(), 0)
    width, height = xs.max() + 1 - min_x, ys.max() + 1 - min_y
    low = min(np.trunc(vs.min()), 0)
    grey = np.clip(vs - low, 0, 255).astype(np.uint8)
    picture = np.zeros((height, width), np.uint8)
    picture[height - 1 - (ys - min_y), xs - min_x] = grey
    Image.fromarray(picture).convert("RGB").save(output, "BMP")


if __name__ == "__main__":
    main()
