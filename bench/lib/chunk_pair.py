#!/usr/bin/env python3
"""Makes the files of the chunk store benchmark, the same on every run.

  chunk_pair.py pair OLD NEW [MIB]  a data file, its first half random and its
      second half text, and its new version: 20 places of 32 KiB rewritten
      (random where the file is random, text where it is text) and 1 KiB
      inserted in 3 places
  chunk_pair.py scripts FOLDER [COUNT]  COUNT text scripts of 1 to 40 KiB
  chunk_pair.py big FILE MIB  a file of MIB MiB, its first half random and
      its second half text
"""
import random
import sys


def line_pool(rng):
    """Lines of code-like words, Zipf-distributed as the words of scripts are."""
    letters = "abcdefghijklmnopqrstuvwxyz_"
    vocabulary = ["".join(rng.choices(letters, k=rng.randint(2, 10))) for _ in range(4000)]
    weights = [1 / (rank + 1) for rank in range(len(vocabulary))]
    picked = rng.choices(vocabulary, weights, k=6 * 50000)
    return [f"{'    ' * rng.randint(0, 3)}{' '.join(picked[at:at + 6])} = {rng.randint(0, 9999)}\n"
            for at in range(0, len(picked), 6)]


def text(rng, size, pool):
    """Lines drawn from the pool at random, as many as fill `size`."""
    out = []
    length = 0
    while length < size:
        lines = rng.choices(pool, k=4096)
        out += lines
        length += sum(map(len, lines))
    return "".join(out).encode()[:size]


def pair(old_path, new_path, mib):
    rng = random.Random(26)
    pool = line_pool(rng)
    size = mib << 20
    half = size // 2
    old = bytearray(rng.randbytes(half) + text(rng, size - half, pool))
    new = bytearray(old)
    # Rewrites first, at places spread over the file, then the insertions,
    # from the end so that earlier places stay where they were chosen.
    for at in sorted(rng.sample(range(0, size - 32768, 32768), 20)):
        new[at:at + 32768] = rng.randbytes(32768) if at < half else text(rng, 32768, pool)
    for at in sorted(rng.sample(range(size), 3), reverse=True):
        new[at:at] = rng.randbytes(1024) if at < half else text(rng, 1024, pool)
    open(old_path, "wb").write(old)
    open(new_path, "wb").write(new)


def scripts(folder, count):
    rng = random.Random(1000)
    pool = line_pool(rng)
    for number in range(count):
        size = rng.randint(1, 40) << 10
        open(f"{folder}/script{number:04}.lua", "wb").write(text(rng, size, pool))


def big(path, mib):
    rng = random.Random(1024)
    pool = line_pool(rng)
    with open(path, "wb") as out:
        for _ in range(mib // 2):
            out.write(rng.randbytes(1 << 20))
        for _ in range(mib - mib // 2):
            out.write(text(rng, 1 << 20, pool))


if __name__ == "__main__":
    if sys.argv[1] == "big":
        big(sys.argv[2], int(sys.argv[3]))
    elif sys.argv[1] == "pair":
        pair(sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 64)
    else:
        scripts(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 1000)
