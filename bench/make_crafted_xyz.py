#!/usr/bin/env python3
"""Writes grid text whose coordinates all share one slot of a hash table
indexed by the low bits of the splitmix64 finaliser, or ordinary
coordinates of the same shape, to time the grid text reader on both.

    bench/make_crafted_xyz.py crafted COUNT FILE
    bench/make_crafted_xyz.py ordinary COUNT FILE

Each of the COUNT lines is "x y 1" with x and y alike. Crafted: the
finaliser's inverse applied to multiples of 2^20, which keeps the low 20
bits of the slot at 0 (kept where the bits are a finite double). Ordinary:
integers 1 ... COUNT. A fixed slot function makes the crafted file take
time with the square of COUNT; a seeded one takes the same time for both.
"""
import random
import struct
import sys

MASK = (1 << 64) - 1
C1 = 0xBF58476D1CE4E5B9
C2 = 0x94D049BB133111EB


def undo_xorshift(value, shift):
    result = value
    for _ in range(64 // shift + 1):
        result = value ^ (result >> shift)
    return result & MASK


def inverse_finaliser(h):
    h = undo_xorshift(h, 31)
    h = (h * pow(C2, -1, 1 << 64)) & MASK
    h = undo_xorshift(h, 27)
    h = (h * pow(C1, -1, 1 << 64)) & MASK
    return undo_xorshift(h, 30)


def finaliser(x):
    x ^= x >> 30
    x = (x * C1) & MASK
    x ^= x >> 27
    x = (x * C2) & MASK
    return x ^ (x >> 31)


def crafted(count):
    i = 0
    while count > 0:
        i += 1
        bits = inverse_finaliser((i << 20) & MASK)
        assert finaliser(bits) == (i << 20) & MASK
        value = struct.unpack("<d", struct.pack("<Q", bits))[0]
        if value != value or value in (float("inf"), float("-inf"), 0.0):
            continue
        count -= 1
        yield repr(value)


def main():
    kind, count, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    stream = random.Random(16)
    values = crafted(count) if kind == "crafted" else (
        repr(struct.unpack("<d", struct.pack("<Q", stream.getrandbits(62)))[0])
        for _ in range(count))
    with open(path, "w") as out:
        for v in values:
            out.write(f"{v} {v} 1\n")


if __name__ == "__main__":
    main()
