#!/usr/bin/env python3
"""Publishes a newer, signed build of the updater and the update helper on
the demo catalogue host, so that the demo offers a self-update at start.

    publish_self_update.py key <bin folder> <key folder>
        Makes the demo key pair once (kept in <key folder>, never committed)
        and prints the public key, for VARNIX_UPDATE_PUBLIC_KEY.
    publish_self_update.py publish <bin folder> <key folder> <catalogue folder>
        Copies the helper and a new build into <catalogue folder>/files/,
        signs both and adds the Updater element to updater.xml.

The new build is the demo's own updater with a few bytes appended: it runs
the same, but its checksum differs from the copy that the demo starts."""
import pathlib
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zlib


def hash_text(data: bytes) -> str:
    """The CRC-32 of the bytes as a signed 32-bit decimal number."""
    crc = zlib.crc32(data)
    return str(crc - (1 << 32) if crc >= 1 << 31 else crc)


def make_key(bin_folder: pathlib.Path, key_folder: pathlib.Path) -> None:
    public, secret = key_folder / "public.key", key_folder / "secret.key"
    if not secret.exists():
        key_folder.mkdir(parents=True, exist_ok=True)
        subprocess.run([str(bin_folder / "varnix-sign"), "keygen", str(public), str(secret)], check=True)
    print(public.read_text().strip())


def sign(bin_folder: pathlib.Path, key_folder: pathlib.Path, path: pathlib.Path) -> str:
    result = subprocess.run([str(bin_folder / "varnix-sign"), "sign", str(key_folder / "secret.key"), str(path)],
                            check=True, capture_output=True, text=True)
    return result.stdout.strip()


def publish(bin_folder: pathlib.Path, key_folder: pathlib.Path, catalogue: pathlib.Path) -> None:
    files = catalogue / "files"
    files.mkdir(parents=True, exist_ok=True)
    published = {
        "updater.exe": (bin_folder / "varnix-update-helper").read_bytes(),
        "Varnix Updater.exe": (bin_folder / "varnix-updater").read_bytes() + b"\0demo build 2\n",
    }
    manifest_path = catalogue / "updater.xml"
    tree = ElementTree.parse(manifest_path)
    root = tree.getroot()
    for old in root.findall("Updater"):
        root.remove(old)
    updater = ElementTree.SubElement(root, "Updater")
    for name, content in published.items():
        (files / name).write_bytes(content)
        ElementTree.SubElement(updater, "file", url="/files/" + name, hash=hash_text(content),
                               signature=sign(bin_folder, key_folder, files / name))
    tree.write(manifest_path, encoding="utf-8", xml_declaration=True)


def main() -> None:
    command, arguments = sys.argv[1], [pathlib.Path(argument) for argument in sys.argv[2:]]
    if command == "key" and len(arguments) == 2:
        make_key(*arguments)
    elif command == "publish" and len(arguments) == 3:
        publish(*arguments)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
