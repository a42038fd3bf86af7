#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: a few small valid and broken archives
and option texts. Run from anywhere; the files go to corpus/<target>/ beside this script."""
import os
import struct

KEY = 0xA7  # the format's scramble key (archive/codec/DatFormat.h)
HERE = os.path.dirname(os.path.abspath(__file__))


def record(name: bytes, size: int, offset: int, flag: int) -> bytes:
    return bytes([len(name)]) + name + struct.pack("<II", size & 0xFFFFFFFF, offset & 0xFFFFFFFF) + bytes([flag])


def archive(entries) -> bytes:
    """entries: (name, content, scrambled)"""
    data, records = b"", b""
    for name, content, scrambled in entries:
        offset = 15 + len(data)
        data += bytes(b ^ KEY for b in content) if scrambled else content
        records += record(name, len(content), offset, 1 if scrambled else 0)
    return b"BMA" + b"DAT1" + struct.pack("<q", 15 + len(data)) + data + records


OPTIONS = "name=Игра\r\ndir_install={pfile}{name}\r\n".encode("cp1251")
valid = archive([(b"options.setup.txt", OPTIONS, False), (b"bin\\game.exe", b"MZ\x90\x00" * 8, True)])
scrambled_options = archive([(b"options.setup.txt", OPTIONS, True)])
duplicates = archive([(b"a.txt", b"first", False), (b"", b"", True), (b"a.txt", b"second", False)])

seeds = {
    "fuzz_reader": {
        "valid": valid,
        "scrambled_options": scrambled_options,
        "duplicates_and_empty_name": duplicates,
        "empty_file": b"",
        "bad_signature": b"BMX" + valid[3:],
        "record_cut_short": valid[:-3],
        "dir_offset_at_end": b"BMA" + b"DAT1" + struct.pack("<q", 15),
        "dir_offset_bit31": b"BMA" + b"DAT1" + struct.pack("<q", 0x8000000F) + record(b"a", 0, 15, 0),
        "run_past_end": b"BMA" + b"DAT1" + struct.pack("<q", 15) + record(b"a", 4000, 15, 1),
        "negative_size_and_offset": b"BMA" + b"DAT1" + struct.pack("<q", 15)
        + record(b"a", 0x80000000, 15, 0) + record(b"b", 1, 0xFFFFFFF0, 0),
    },
    "fuzz_resources": {
        "valid": valid,
        "scrambled_options": scrambled_options,
        "options_text": OPTIONS,
        "line_breaks": b"a\r\nb\n\rc\rd\n\nname = x\r\nNAME=y\x00tail",
        "no_options_entry": archive([(b"readme.txt", b"hello", False)]),
    },
}

for target, files in seeds.items():
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, content in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)
