#!/usr/bin/env python3
"""Checks a distribution's payload digests with b3sum, never with the installer's own code:
every entry's 128 KiB blocks against the archive's digest table, and the pin in Setup.exe
against the header and the pieces of the directory and the table.  Usage: check_digests.py SETUP.EXE ARCHIVE.DAT
Prints one line per problem; exit code 1 when there is any."""
import os
import re
import struct
import subprocess
import sys

BLOCK = 128 * 1024
PIN_PIECE = 256 * 1024
SCRAMBLE_KEY = 0xA7


def b3sum(data):
    out = subprocess.run(["b3sum", "--no-names"], input=data, capture_output=True, check=True)
    return bytes.fromhex(out.stdout.decode().strip())


def main(setup_path, archive_path):
    data = open(archive_path, "rb").read()
    problems = []
    assert data[:3] == b"BMA", "no archive signature"
    table_at = struct.unpack_from("<I", data, 3)[0]
    dir_at = struct.unpack_from("<q", data, 7)[0]
    table = data[table_at:dir_at]
    if table[:4] != b"B3T1":
        return ["no digest table at byte %d" % table_at]
    digests = [table[i:i + 32] for i in range(4, len(table), 32)]
    at, blocks, entries = dir_at, 0, 0
    while at < len(data):
        n = data[at]
        name = data[at + 1:at + 1 + n]
        size, offset, flag = struct.unpack_from("<iiB", data, at + 1 + n)
        at += 10 + n
        entries += 1
        stored = data[offset:offset + size]
        body = bytes(b ^ SCRAMBLE_KEY for b in stored) if flag == 1 else stored
        for i in range(0, size, BLOCK):
            if blocks >= len(digests) or b3sum(body[i:i + BLOCK]) != digests[blocks]:
                problems.append("entry %s: block at byte %d differs from b3sum" % (name, i))
            blocks += 1
    if blocks != len(digests):
        problems.append("the table holds %d digests for %d blocks" % (len(digests), blocks))
    # The pin: b3sum of the header, then of the digest of each 256 KiB piece of the directory,
    # then of the table.
    pieces = [data[dir_at:][i:i + PIN_PIECE] for i in range(0, len(data) - dir_at, PIN_PIECE)]
    pieces += [table[i:i + PIN_PIECE] for i in range(0, len(table), PIN_PIECE)]
    pin = b3sum(data[:15] + b"".join(b3sum(p) for p in pieces)).hex().encode()
    setup = open(setup_path, "rb").read()
    name = os.path.basename(archive_path).encode("cp1251")
    found = re.search(rb"([0-9a-f]{64})\n" + re.escape(name), setup)
    if not found:
        problems.append("no pin for %s in %s" % (name, setup_path))
    elif found.group(1) != pin:
        problems.append("the pin %s is not b3sum's %s" % (found.group(1), pin))
    if entries == 0:
        problems.append("no entries")
    return problems


if __name__ == "__main__":
    found = main(sys.argv[1], sys.argv[2])
    for line in found:
        print("FAIL: " + line, file=sys.stderr)
    sys.exit(1 if found else 0)
