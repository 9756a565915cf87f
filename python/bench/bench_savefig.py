"""savefig of a 10^6-point line plot to CGM against matplotlib's own SVG and
PDF backends: the best of REPEAT runs each, written to memory.

    python3 python/bench/bench_savefig.py [POINTS] [REPEAT]

Two plots: a noisy line (matplotlib's path simplification applies to every
backend alike) and the same line with simplification off, where every point
reaches the file.
"""

import io
import sys
import time

import numpy as np

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import cgmwriter.matplotlib  # noqa: E402,F401

FORMATS = [("cgm", {}), ("cgm", {"encoding": "cleartext"}), ("cgm", {"vdc_type": "real"}), ("svg", None),
           ("pdf", None)]


def figure(points):
    rng = np.random.default_rng(0)
    x = np.linspace(0, 100, points)
    fig, ax = plt.subplots(figsize=(8, 4.5))
    ax.plot(x, np.sin(x) + rng.normal(scale=0.3, size=points), lw=0.5)
    return fig


def best(fig, fmt, metadata, repeat):
    times, size = [], 0
    for _ in range(repeat):
        out = io.BytesIO()
        start = time.perf_counter()
        fig.savefig(out, format=fmt, **({"metadata": metadata} if metadata else {}))
        times.append(time.perf_counter() - start)
        size = len(out.getvalue())
    return min(times), size


def main():
    points = int(sys.argv[1]) if len(sys.argv) > 1 else 10 ** 6
    repeat = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    for simplify in (True, False):
        with matplotlib.rc_context({"path.simplify": simplify}):
            fig = figure(points)
            fig.savefig(io.BytesIO(), format="cgm")  # warm-up: fonts, imports
            results = [(fmt, meta, *best(fig, fmt, meta, repeat)) for fmt, meta in FORMATS]
            plt.close(fig)
        base = results[0][2]
        print("%d points, path.simplify=%s" % (points, simplify))
        for fmt, meta, seconds, size in results:
            label = fmt + (" " + ",".join("%s=%s" % kv for kv in meta.items()) if meta else "")
            print("  %-28s %8.3f s %11d bytes  %5.2f x the time of CGM binary" % (label, seconds, size, seconds / base))


if __name__ == "__main__":
    main()
