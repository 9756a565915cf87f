"""Converts a 10 MB SVG (a map-like drawing: 15,000 filled and stroked paths
of lines and cubic curves, a few hundred labels and gradients) with
cgmwriter.svg and prints the times: reading (svgelements), the conversion and
the writing, for the portable and the webcgm-2.1 profiles.

    python3 python/bench/bench_svg.py [MEGABYTES]
"""

import os
import random
import sys
import tempfile
import time
import warnings


def drawing(path, megabytes):
    random.seed(1)
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="1600" height="900" viewBox="0 0 1600 900">',
           '<defs><linearGradient id="g"><stop offset="0" stop-color="#fff"/><stop offset="1" stop-color="#369"/>'
           '</linearGradient></defs>']
    size, n = 0, 0
    while size < megabytes * 1_000_000:
        x, y = random.uniform(0, 1600), random.uniform(0, 900)
        d = ["M%.2f %.2f" % (x, y)]
        for k in range(20):
            if k % 2:
                d.append("C%.2f %.2f %.2f %.2f %.2f %.2f" % tuple(
                    x + random.uniform(-40, 40) if i % 2 == 0 else y + random.uniform(-40, 40) for i in range(6)))
            else:
                d.append("L%.2f %.2f" % (x + random.uniform(-40, 40), y + random.uniform(-40, 40)))
        d.append("Z")
        fill = "url(#g)" if n % 200 == 0 else "#%06x" % random.randrange(1 << 24)
        line = '<path d="%s" fill="%s" stroke="#000" stroke-width="0.5"/>' % (" ".join(d), fill)
        if n % 50 == 0:
            line += '<text x="%.1f" y="%.1f" font-size="9" font-family="sans-serif">Area %d</text>' % (x, y, n)
        out.append(line)
        size += len(line)
        n += 1
    out.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(out))
    return n


def main():
    from cgmwriter import svg
    megabytes = float(sys.argv[1]) if len(sys.argv) > 1 else 10.0
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, "map.svg")
        paths = drawing(src, megabytes)
        print("%s: %.1f MB, %d paths" % (src, os.path.getsize(src) / 1e6, paths))
        for profile in ("portable", "webcgm-2.1"):
            out = os.path.join(d, "map-%s.cgm" % profile)
            start = time.perf_counter()
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                svg.convert(src, out, profile=profile)
            print("%-11s %6.2f s  %8.1f MB written" % (profile, time.perf_counter() - start,
                                                     os.path.getsize(out) / 1e6))


if __name__ == "__main__":
    main()
