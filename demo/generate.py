#!/usr/bin/env python3
"""Writes the demo servers' content into the folder given as argument:
catalogue/ for the catalogue host and bot/ for the bot update host.
Hashes are computed here, so they always match the files."""
import pathlib
import sys
import zlib


def hash_text(data: bytes) -> str:
    """The CRC-32 of the bytes as a signed 32-bit decimal number."""
    crc = zlib.crc32(data)
    return str(crc - (1 << 32) if crc >= 1 << 31 else crc)


def write(path: pathlib.Path, data: bytes) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def main() -> None:
    root = pathlib.Path(sys.argv[1])
    write(root / "catalogue" / "updater.xml",
          b'<?xml version="1.0" encoding="utf-8"?>\n<catalogue>\n  <Products>\n  </Products>\n</catalogue>\n')
    write(root / "bot" / "update" / "zoz" / "updater.xml",
          b'<?xml version="1.0" encoding="utf-8"?>\n<bot>\n</bot>\n')


if __name__ == "__main__":
    main()
