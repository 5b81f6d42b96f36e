#!/usr/bin/env python3
"""The cover job done with Pillow, for comparison with jz_cover_bench.

usage: pillow_cover.py RUNS FILE...
Prints one line per file: "<file> <job ms> <floor ms>", medians of RUNS runs.
The job: open, resize to fit 300 x 300 with Image.BOX, save as JPEG quality 90.
The floor: open and decode, and save an already resized picture.
"""
import io
import statistics
import sys
import time

from PIL import Image

BOX = getattr(Image, "Resampling", Image).BOX


def fit(width, height, size=300):
    rw, rh = size / width, size / height
    f = rh if rw > rh else rw
    return round(width * f), round(height * f)  # round() rounds halves to even


def job(path):
    with Image.open(path) as im:
        small = im.convert("RGB").resize(fit(*im.size), BOX)
    out = io.BytesIO()
    small.save(out, "JPEG", quality=90)
    return out


def floor(path, small):
    with Image.open(path) as im:
        im.load()
    out = io.BytesIO()
    small.save(out, "JPEG", quality=90)
    return out


def median_ms(fn, runs):
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        fn()
        times.append((time.perf_counter() - t0) * 1000)
    return statistics.median(times)


def main():
    runs = int(sys.argv[1])
    for path in sys.argv[2:]:
        with Image.open(path) as im:
            small = im.convert("RGB").resize(fit(*im.size), BOX)
        job_ms = median_ms(lambda: job(path), runs)
        floor_ms = median_ms(lambda: floor(path, small), runs)
        print(f"{path} {job_ms:.2f} {floor_ms:.2f}")


if __name__ == "__main__":
    main()
