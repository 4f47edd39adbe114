#!/usr/bin/env python3
"""Checks a demo program folder after products were downloaded into it.

    verify.py CONTENT PROGRAM PRODUCT...

PRODUCT is a catalogue product's name, or "bot". In each named product every
file that a check of the starting folder lists must now be the server's
copy, unless the user unticked it (its name is then on the product's ignore
list in Settings/updaterConfig.xml) and it must be as it started. Every other
file of every product must be as it started, and no part file may be left
over. Prints one line per file; exits with 1 when any file is wrong."""
import pathlib
import sys
import xml.etree.ElementTree as ElementTree

import generate as demo

BOT = "bot"


def ignored_names(program: pathlib.Path, product: str) -> set:
    config = program / "Settings" / "updaterConfig.xml"
    if not config.exists():
        return set()
    return {file.get("name")
            for entry in ElementTree.parse(config).getroot().iter("product")
            if entry.get("name") == product and entry.get("language") == demo.LANGUAGE
            for file in entry.iter("file")}


def products(content: pathlib.Path):
    """(name, [(file, its copy on the server)]) of the bot and every catalogue product."""
    yield BOT, [(f, demo.bot_served_path(content, f)) for f in demo.BOT_FILES]
    for product in demo.PRODUCTS:
        yield product.name, [(f, demo.catalogue_served_path(content, f)) for f in product.files]


def judge(f: demo.DemoFile, served: pathlib.Path, program: pathlib.Path, downloaded: bool, ignored: set):
    """(as expected, what the file should be)"""
    local = program / f.local
    now = local.read_bytes() if local.is_file() else None
    name = pathlib.PurePosixPath(f.local).name
    if downloaded and f.listed() and name not in ignored:
        return now == served.read_bytes(), "downloaded: the server's copy"
    reason = "unticked" if downloaded and f.listed() else "not listed" if downloaded else "not downloaded"
    start = f.starting_content()
    state = "absent" if start is None else "the current copy" if start == f.content else "the older copy"
    return now == start, f"{reason}: still {state}"


def main() -> int:
    content, program = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    chosen = set(sys.argv[3:])
    known = {name for name, _ in products(content)}
    if not chosen <= known:
        sys.exit(f"verify.py: no demo product named {', '.join(sorted(chosen - known))}")
    wrong = 0
    for name, files in products(content):
        ignored = ignored_names(program, name) if name in chosen else set()
        print(f"{name}:")
        for f, served in files:
            ok, expected = judge(f, served, program, name in chosen, ignored)
            wrong += not ok
            print(f"  {'ok   ' if ok else 'WRONG'} {f.local:<42} {expected}")
    for part in program.rglob("*.download-part"):
        wrong += 1
        print(f"  WRONG {part.relative_to(program)} left over")
    print("Every file is as expected." if not wrong else f"{wrong} file(s) are not as expected.")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
