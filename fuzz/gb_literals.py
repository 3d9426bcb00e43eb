#!/usr/bin/env python3
"""Copies a C++ source with its narrow literals re-encoded from UTF-8 to GB18030.

The product compiles with GCC's -fexec-charset=GB18030, so "中文" in a narrow literal is the
code-page-936 bytes. clang has no such option; the clang fuzz build compiles copies made by this
script instead, so its literals hold the very bytes the product's do. Comments, identifiers and
u"", U"", L"", u8"" literals are copied unchanged.

usage: gb_literals.py INPUT OUTPUT
"""
import os
import sys

WIDE_PREFIXES = {"u", "U", "L", "u8"}


def prefix_before(src: str, i: int) -> str:
    """The identifier characters right before position i (a literal's prefix, if any)."""
    j = i
    while j > 0 and (src[j - 1].isalnum() or src[j - 1] == "_"):
        j -= 1
    return src[j:i]


def transcode(src: str) -> bytes:
    out = bytearray()
    i = 0
    n = len(src)

    def emit(text: str, narrow: bool) -> None:
        out.extend(text.encode("gb18030" if narrow else "utf-8"))

    while i < n:
        c = src[i]
        if src.startswith("//", i):
            end = src.find("\n", i)
            end = n if end == -1 else end
            emit(src[i:end], False)
            i = end
        elif src.startswith("/*", i):
            end = src.find("*/", i + 2)
            end = n if end == -1 else end + 2
            emit(src[i:end], False)
            i = end
        elif c == '"' or c == "'":
            prefix = prefix_before(src, i)
            raw = prefix.endswith("R")
            kind = prefix[:-1] if raw else prefix
            if c == "'" and prefix and kind not in WIDE_PREFIXES:
                # A digit separator (1'000) or an identifier glued to a quote: not a literal.
                emit(c, False)
                i += 1
                continue
            narrow = kind not in WIDE_PREFIXES
            if raw and c == '"':
                open_paren = src.index("(", i)
                delimiter = ")" + src[i + 1 : open_paren] + '"'
                end = src.index(delimiter, open_paren) + len(delimiter)
            else:
                j = i + 1
                while j < n and src[j] != c:
                    j += 2 if src[j] == "\\" else 1
                end = j + 1
            emit(src[i:end], narrow)
            i = end
        else:
            j = i
            while j < n and src[j] not in "\"'/":
                j += 1
            if j == i:
                j = i + 1
            emit(src[i:j], False)
            i = j
    return bytes(out)


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        data = transcode(f.read())
    try:
        with open(sys.argv[2], "rb") as f:
            if f.read() == data:
                return 0  # unchanged: keep the time stamp, so nothing rebuilds
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(sys.argv[2])), exist_ok=True)
    with open(sys.argv[2], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
