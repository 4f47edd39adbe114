#!/usr/bin/env python3
"""Writes the demo servers' content, and a starting program folder.

    generate.py CONTENT [PROGRAM]

CONTENT/catalogue/ is served by the catalogue host, CONTENT/bot/ by the bot
update host. PROGRAM, when given, receives the files of an installation that
is partly out of date: some files current, some missing, some different.

The catalogue host serves its files below files/, laid out as a program
folder, with the updater's newest build and its helper at the top. The bot
host serves one such folder per language edition below update/zoz/, beside
the bot manifest, and the catalogue host the editions of the bot's main
program file below quorvatin/. Every manifest is written here as a maker
keeps it, without hashes (but for the "0" of a file never compared), for
varnix-publish to fill in from those folders."""
import pathlib
import random
import sys
from dataclasses import dataclass
from urllib.parse import quote
from xml.sax.saxutils import quoteattr

BOT_FOLDER = "update/zoz"
LANGUAGE = "en"
# The updater's own program file as the manifests name it. The bot
# manifest's entry for it is published, never listed, and never written into
# the program folder, where the real program runs.
UPDATER_FILE = "Varnix Updater.exe"


def write(path: pathlib.Path, data: bytes) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def binary(seed: str, size: int) -> bytes:
    """Reproducible bytes, so the same run gives the same hashes."""
    return random.Random(seed).randbytes(size)


def script(title: str, version: str) -> bytes:
    return (f"-- {title}\n-- version {version}\n\n"
            f"function main()\n  log(\"{title} {version} started\")\nend\n").encode()


@dataclass
class DemoFile:
    """One published file and what the starting program folder holds of it."""
    save: str        # path as the manifest writes it
    local: str       # path below the program folder
    url: str         # request path below the host's root (bot: below BOT_FOLDER), not yet encoded
    content: bytes
    start: str = "current"  # current | missing | different
    hash_zero: bool = False  # published with hash "0": never compared

    def starting_content(self):
        if self.start == "missing" or self.local == UPDATER_FILE:
            return None
        if self.start == "different":
            return self.content[: len(self.content) // 2] + b"(older build)"
        return self.content

    def listed(self) -> bool:
        """Whether a check of the starting program folder lists the file. A
        hash of "0" is never compared, so such a file is listed only when
        missing."""
        if self.local == UPDATER_FILE:
            return False
        return self.start == "missing" or (self.start == "different" and not self.hash_zero)


def attributes(**values: str) -> str:
    return " ".join(f"{name}={quoteattr(value)}" for name, value in values.items())


# ---- Bot update host ------------------------------------------------------

MAIN_PROGRAM = binary("Quorvatin.exe en", 2 * 1024 * 1024)
RUSSIAN_PROGRAM = binary("Quorvatin.exe ru", 2 * 1024 * 1024)

def bot_file(save: str, local: str, content: bytes, start: str = "current", hash_zero=False,
             language: str = LANGUAGE) -> DemoFile:
    """A file of a language edition, served from that edition's folder."""
    return DemoFile(save, local, f"{language}/{local}", content, start, hash_zero)


BOT_FILES = [
    bot_file("{AppDir}/Quorvatin.exe", "Quorvatin.exe", MAIN_PROGRAM, "different"),
    bot_file("{AppDir}/" + UPDATER_FILE, UPDATER_FILE, b"never listed"),
    bot_file("{AppDir}/Data/items.db", "Data/items.db", binary("items", 3 * 1024 * 1024), "different"),
    bot_file("{AppDir}/Data/maps/world.map", "Data/maps/world.map", binary("world", 1536 * 1024), "missing"),
    bot_file("Data\\maps\\dungeons.map", "Data/maps/dungeons.map", binary("dungeons", 512 * 1024)),
    bot_file("{AppDir}/Scripts/Common/movement.lua", "Scripts/Common/movement.lua", script("Movement library", "4.2")),
    bot_file("{AppDir}/Scripts/Common/combat.lua", "Scripts/Common/combat.lua", script("Combat library", "4.2"),
             "missing"),
    bot_file("{AppDir}/Config/defaults.ini", "Config/defaults.ini", b"[Interface]\nScale=100\n", "different",
             hash_zero=True),
    bot_file("{AppDir}/Plugins/radar.dll", "Plugins/radar.dll", binary("radar", 256 * 1024), "missing",
             hash_zero=True),
]
OTHER_EDITION = bot_file("{AppDir}/Quorvatin.exe", "Quorvatin.exe", RUSSIAN_PROGRAM, language="ru")

# Tabs and "|" both end a line of the news text.
BOT_NEWS = ("Vivodarevu Ded 7.4 is out!|"
            "New:\tfaster path finding\tworld map of the northern isles|"
            "Fixed: the combat library no longer stalls after a relog.||"
            "Full change list: https://vivodarevu.example/news/7.4")


def never_compared(f: DemoFile, name: str) -> dict:
    """A file never compared is marked so; varnix-publish adds every other hash."""
    return {name: "0"} if f.hash_zero else {}


def bot_manifest() -> bytes:
    def entry(files):
        return "\n".join(
            f'    <FILE{"" if n == 0 else n} '
            + attributes(SaveName=f.save, UrlName=quote(f.url), **never_compared(f, "Hash")) + " />"
            for n, f in enumerate(files))

    # The news value keeps its literal tabs, as the real manifest has them:
    # the updater escapes them before loading, since an XML reader would
    # turn them into spaces.
    news = '"' + BOT_NEWS.replace("&", "&amp;").replace("<", "&lt;").replace('"', "&quot;") + '"'
    return (f'<?xml version="1.0" encoding="utf-8"?>\n<QuorvatinUpdate>\n'
            f'  <PR0>\n    <PName Value="Quorvatin(ru)" />\n    <PNews Value="Obnovlenie 7.4" />\n'
            f'{entry([OTHER_EDITION])}\n  </PR0>\n'
            f'  <PR1>\n    <PName Value="Quorvatin({LANGUAGE})" />\n    <PNews Value={news} />\n'
            f'{entry(BOT_FILES)}\n  </PR1>\n</QuorvatinUpdate>\n').encode()


# The editions of the bot's main program file on the catalogue host.
EDITIONS = [("ru", RUSSIAN_PROGRAM), (LANGUAGE, MAIN_PROGRAM)]
EDITIONS_FOLDER = "quorvatin"


def supplement() -> bytes:
    lines = [f"    <Edition {attributes(language=l, save='Quorvatin.exe', url=f'/{EDITIONS_FOLDER}/{l}/Quorvatin.exe')} />"
             for l, _ in EDITIONS]
    return ('<?xml version="1.0" encoding="utf-8"?>\n<QuorvatinUpdater>\n  <Quorvatin>\n'
            + "\n".join(lines) + "\n  </Quorvatin>\n</QuorvatinUpdater>\n").encode()


# ---- Catalogue host -------------------------------------------------------

@dataclass
class Product:
    language: str
    name: str
    info: str
    files: list


# The catalogue's release folder, served as the host's /files/.
CATALOGUE_FILES = "files"


def catalogue_file(save: str, content: bytes, start: str = "current", hash_zero=False) -> DemoFile:
    local = save.lstrip("/")
    return DemoFile(save, local, f"/{CATALOGUE_FILES}/{local}", content, start, hash_zero)


PRODUCTS = [
    Product(LANGUAGE, "Harvest Route Planner",
            "Plans gathering routes across every map.|Version 2.3: routes now avoid guarded camps.|"
            "Guide: https://plugins.vivodarevu.example/harvest",
            [catalogue_file("Scripts/Harvest/planner.lua", script("Harvest Route Planner", "2.3"), "different"),
             catalogue_file("Scripts/Harvest/routes/north.route", binary("north", 64 * 1024), "missing"),
             catalogue_file("/Scripts/Harvest/routes/south.route", binary("south", 64 * 1024))]),
    Product(LANGUAGE, "Market Watcher",
            "Watches the auction house and alerts on bargains.|Current version: 1.8",
            [catalogue_file("Plugins/MarketWatcher/MarketWatcher.dll", binary("market", 384 * 1024)),
             catalogue_file("Plugins/MarketWatcher/prices.cfg", b"threshold=0.8\n", "different", hash_zero=True)]),
    Product(LANGUAGE, "Dungeon Runner",
            "Clears dungeons on its own.|New in 3.0: the Crystal Caves.|Needs Vivodarevu Ded 7.4.",
            [catalogue_file("Scripts/Dungeon/runner.lua", script("Dungeon Runner", "3.0"), "missing"),
             catalogue_file("Scripts/Dungeon/caves/crystal.lua", script("Crystal Caves", "3.0"), "missing"),
             catalogue_file("Scripts/Dungeon/readme.txt", b"Start the runner at a dungeon entrance.\n", "missing")]),
    Product("pt", "Planejador de Rotas",
            "Planeja rotas de coleta.|Versao 2.3",
            [catalogue_file("Scripts/Harvest/pt/planner.lua", script("Planejador de Rotas", "2.3"), "missing")]),
]


# The updater's newest build and its helper program, whose files the demo
# puts at the top of the catalogue's release folder once it has built them.
UPDATE_FILES = [UPDATER_FILE, "updater.exe"]


def catalogue_entry(f: DemoFile) -> str:
    return f"      <File {attributes(save=f.save, url=quote(f.url), **never_compared(f, 'hash'))} />"


def catalogue_manifest() -> bytes:
    updater = "".join(f"    <File {attributes(url=f'/{CATALOGUE_FILES}/{name}')} />\n" for name in UPDATE_FILES)
    products = []
    for product in PRODUCTS:
        files = "\n".join(catalogue_entry(f) for f in product.files)
        products.append(f"    <Product {attributes(language=product.language, name=product.name, info=product.info)}>\n"
                        f"{files}\n    </Product>")
    return ('<?xml version="1.0" encoding="utf-8"?>\n<Catalogue>\n'
            f"  <Updater>\n{updater}  </Updater>\n"
            "  <Products>\n" + "\n".join(products) + "\n  </Products>\n</Catalogue>\n").encode()


# ---- Writing --------------------------------------------------------------

def bot_served_path(root: pathlib.Path, f: DemoFile) -> pathlib.Path:
    return root / "bot" / BOT_FOLDER / f.url


def catalogue_served_path(root: pathlib.Path, f: DemoFile) -> pathlib.Path:
    return root / "catalogue" / f.url.lstrip("/")


def write_servers(root: pathlib.Path) -> None:
    catalogue = root / "catalogue"
    bot = root / "bot" / BOT_FOLDER
    write(bot / "updater.xml", bot_manifest())
    for f in BOT_FILES + [OTHER_EDITION]:
        write(bot_served_path(root, f), f.content)
    write(catalogue / "quorvatinUpdater.xml", supplement())
    for language, content in EDITIONS:
        write(catalogue / EDITIONS_FOLDER / language / "Quorvatin.exe", content)
    write(catalogue / "updater.xml", catalogue_manifest())
    for product in PRODUCTS:
        for f in product.files:
            write(catalogue_served_path(root, f), f.content)


def write_program(program: pathlib.Path) -> None:
    for f in BOT_FILES + [f for product in PRODUCTS for f in product.files]:
        content = f.starting_content()
        if content is not None:
            write(program / f.local, content)


def main() -> None:
    write_servers(pathlib.Path(sys.argv[1]))
    if len(sys.argv) > 2:
        write_program(pathlib.Path(sys.argv[2]))


if __name__ == "__main__":
    main()
