#!/usr/bin/env python3
"""Writes the catalogue of the benchmarks' file sets: one product per set,
named after its folder under WWW/files, listing every file with its CRC-32,
and an empty bot manifest beside it.

  sets_catalogue.py WWW SET...
"""
import os, sys, zlib
www, sets = sys.argv[1], sys.argv[2:]
def hash_text(path):
    crc = 0
    with open(path, "rb") as f:
        while chunk := f.read(1 << 20):
            crc = zlib.crc32(chunk, crc)
    return str(crc - (1 << 32) if crc >= 1 << 31 else crc)
products = []
for name in sets:
    files = sorted(os.listdir(f"{www}/files/{name}"), key=lambda n: int(n[1:-4]))
    entries = "".join(f'<File save="Files/{name}/{f}" hash="{hash_text(f"{www}/files/{name}/{f}")}" '
                      f'url="/files/{name}/{f}"/>' for f in files)
    products.append(f'<Product language="en" name="{name}" info="">{entries}</Product>')
with open(f"{www}/updater.xml", "w") as out:
    out.write(f"<Catalogue><Products>{''.join(products)}</Products></Catalogue>")
os.makedirs(f"{www}/update/zoz", exist_ok=True)
with open(f"{www}/update/zoz/updater.xml", "w") as out:
    out.write("<Bot/>")
