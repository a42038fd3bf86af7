#!/usr/bin/env python3
"""Writes a folder of files of pseudo-random bytes for the benchmark's payloads.

    gen_tree.py DIR --files N [--folders F] [--size BYTES] [--seed S]

N files of BYTES bytes each, spread evenly over F sub-folders (none: all at the top).
The same arguments give the same tree, byte for byte."""
import argparse
import os
import random

CHUNK = 1 << 20


def write_file(path, size, rng):
    with open(path, "wb") as out:
        left = size
        while left > 0:
            n = min(left, CHUNK)
            out.write(rng.randbytes(n))
            left -= n


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dir")
    parser.add_argument("--files", type=int, required=True)
    parser.add_argument("--folders", type=int, default=0)
    parser.add_argument("--size", type=int, default=16384)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    os.makedirs(args.dir, exist_ok=True)
    for i in range(args.files):
        folder = args.dir
        if args.folders > 0:
            folder = os.path.join(args.dir, "d%03d" % (i % args.folders))
            os.makedirs(folder, exist_ok=True)
        write_file(os.path.join(folder, "f%06d.bin" % i), args.size, rng)


if __name__ == "__main__":
    main()
