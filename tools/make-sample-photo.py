#!/usr/bin/env python3
"""Renders data/Sample.jpg, the picture of the Options dialog's sample cell: a mountain lake at dusk,
drawn from fractal noise, so that the program carries a photograph of its own.

    tools/make-sample-photo.py data/Sample.jpg     (needs cjpeg from libjpeg-turbo-progs)
"""
import math
import random
import subprocess
import sys

W, H = 640, 480
HORIZON = int(H * 0.66)
rng = random.Random(20240615)


def ridge(octaves, base_amp, seed):
    """A mountain profile: heights for every column from summed sine-interpolated value noise."""
    r = random.Random(seed)
    heights = [0.0] * W
    amp, period = base_amp, W / 2.0
    for _ in range(octaves):
        knots = [r.uniform(-1, 1) for _ in range(int(W / period) + 3)]
        for x in range(W):
            t = x / period
            i = int(t)
            f = (1 - math.cos((t - i) * math.pi)) / 2
            heights[x] += amp * (knots[i] * (1 - f) + knots[i + 1] * f)
        amp *= 0.5
        period /= 2.0
    return heights


def mix(a, b, t):
    return tuple(a[k] + (b[k] - a[k]) * t for k in range(3))


sky_top, sky_low = (38, 70, 135), (247, 186, 120)
sun = (W * 0.68, HORIZON - 70)
layers = [  # (base line, amplitude, colour, seed): far to near
    (HORIZON - 95, 60, (118, 112, 150), 3),
    (HORIZON - 45, 55, (72, 74, 108), 7),
    (HORIZON - 5, 40, (34, 44, 52), 11),
]
profiles = [[base - h for h in ridge(7, amp, seed)] for base, amp, _, seed in layers]


def scene(x, y):
    """Colour of the landscape above the waterline at (x, y)."""
    t = max(0.0, min(1.0, y / HORIZON))
    c = mix(sky_top, sky_low, t ** 1.6)
    d = math.hypot(x - sun[0], y - sun[1])
    glow = math.exp(-d / 90.0)
    c = mix(c, (255, 236, 190), min(1.0, glow * 0.9))
    if d < 22:
        c = (255, 246, 220)
    for (base, amp, colour, seed), prof in zip(layers, profiles):
        if y >= prof[x]:
            shade = 0.85 + 0.15 * math.sin(x * 0.05 + seed) * math.cos(y * 0.07)
            c = tuple(v * shade for v in colour)
    return c


rows = []
for y in range(H):
    row = bytearray()
    for x in range(W):
        if y < HORIZON:
            c = scene(x, y)
        else:
            # The lake mirrors the scene, darker and rippled.
            depth = y - HORIZON
            ripple = int(3 * math.sin(depth * 0.9 + x * 0.03) * (1 + depth / 60))
            my = max(0, HORIZON - 1 - depth + ripple // 2)
            mx = min(W - 1, max(0, x + ripple))
            c = mix(scene(mx, my), (20, 34, 52), 0.35 + 0.4 * depth / (H - HORIZON))
        grain = rng.uniform(-4, 4)
        row += bytes(max(0, min(255, int(v + grain))) for v in c)
    rows.append(bytes(row))

ppm = b"P6\n%d %d\n255\n" % (W, H) + b"".join(rows)
out = sys.argv[1] if len(sys.argv) > 1 else "data/Sample.jpg"
with open(out, "wb") as f:
    f.write(subprocess.run(["cjpeg", "-quality", "85", "-optimize"], input=ppm, capture_output=True,
                           check=True).stdout)
