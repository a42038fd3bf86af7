#!/usr/bin/env python3
"""Prints a C++ string literal holding the code page 1251 bytes of each argument.

The sources stay UTF-8 and compiler-neutral (clang has no -fexec-charset), so every
Russian text of the program is written as escaped 1251 bytes with the text beside it."""
import sys


def literal(text: str) -> str:
    out, last_hex = [], False
    for byte in text.encode("cp1251"):
        if byte >= 0x80 or byte < 0x20 or byte in (0x22, 0x5C):
            out.append("\\x%02X" % byte)
            last_hex = True
        else:
            ch = chr(byte)
            if last_hex and ch in "0123456789abcdefABCDEF":
                out.append('" "')  # end the escape before a hex digit
            out.append(ch)
            last_hex = False
    return '"' + "".join(out) + '"'


if __name__ == "__main__":
    for arg in sys.argv[1:]:
        print(f"{literal(arg)}  // {arg}")
