#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: a few small valid and broken archives
and option texts. Run from anywhere; the files go to corpus/<target>/ beside this script."""
import os
import struct

KEY = 0xA7  # the format's scramble key (archive/codec/DatFormat.h)
HERE = os.path.dirname(os.path.abspath(__file__))


def record(name: bytes, size: int, offset: int, flag: int) -> bytes:
    return bytes([len(name)]) + name + struct.pack("<II", size & 0xFFFFFFFF, offset & 0xFFFFFFFF) + bytes([flag])


def put(buf: bytearray, at: int, data: bytes) -> None:
    if len(buf) < at + len(data):
        buf.extend(b"\0" * (at + len(data) - len(buf)))
    buf[at:at + len(data)] = data


def pe_with_resource(data: bytes, name: bytes = b"PIN", rtype: int = 10) -> bytes:
    """The smallest PE32 file with one section, .rsrc, holding one resource (type, name, one
    language), as tests/tools/SetupCheck_test.cpp lays it out."""
    rsrc = bytearray()
    put(rsrc, 14, struct.pack("<H", 1))
    put(rsrc, 16, struct.pack("<II", rtype, 0x80000000 | 24))
    put(rsrc, 36, struct.pack("<H", 1))
    put(rsrc, 40, struct.pack("<II", 0x80000000 | 88, 0x80000000 | 48))
    put(rsrc, 62, struct.pack("<H", 1))
    put(rsrc, 64, struct.pack("<II", 0, 72))
    utf16 = struct.pack("<H", len(name)) + b"".join(struct.pack("<H", c) for c in name)
    put(rsrc, 88, utf16)
    at = (88 + len(utf16) + 3) & ~3
    put(rsrc, 72, struct.pack("<II", 0x1000 + at, len(data)))
    put(rsrc, at, data)
    rsrc.extend(b"\0" * (-len(rsrc) % 0x200))
    image = bytearray()
    put(image, 0, b"MZ")
    put(image, 0x3C, struct.pack("<I", 64))
    put(image, 64, b"PE\0\0")
    put(image, 68, struct.pack("<HH", 0x14C, 1))
    put(image, 84, struct.pack("<HH", 224, 0x102))
    put(image, 88, struct.pack("<H", 0x10B))
    put(image, 88 + 92, struct.pack("<I", 16))
    put(image, 88 + 112, struct.pack("<II", 0x1000, len(rsrc)))
    put(image, 312, b".rsrc\0\0\0" + struct.pack("<IIII", len(rsrc), 0x1000, len(rsrc), 0x200))
    put(image, 0x200, bytes(rsrc))
    return bytes(image)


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
    "fuzz_pe_resource": {
        "pinned": pe_with_resource(b"0" * 64 + b"\ngame.dat"),
        "other_name": pe_with_resource(b"x", b"VERSION"),
        "other_type": pe_with_resource(b"x", b"PIN", 3),
    },
}

for target, files in seeds.items():
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, content in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)
