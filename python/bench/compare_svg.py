"""Converts a fixed set of drawings with cgmwriter.svg and keeps the outputs,
to compare the converter's output before and after a change, byte for byte:
every test drawing (python/tests/svg) under every profile and both
encodings where the profile allows them, a matplotlib figure saved as SVG,
and the benchmark's generated map at 2 and 10 MB.

    python3 python/bench/compare_svg.py OLD                 # before the change: write the outputs
    python3 python/bench/compare_svg.py NEW --against OLD   # after it: write them again and compare

The second prints how many files it compared and names those that differ
(exit status 1 then).
"""

import filecmp
import glob
import os
import sys
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)


def sources(work):
    """(name, path of an SVG) of every drawing compared."""
    out = [(os.path.splitext(os.path.basename(p))[0], p)
           for p in sorted(glob.glob(os.path.join(HERE, "..", "tests", "svg", "*.svg")))]
    try:
        import matplotlib
        matplotlib.use("svg")
        import matplotlib.pyplot as plt
        import numpy as np
        fig, ax = plt.subplots(figsize=(6, 4))
        x = np.linspace(0, 10, 200)
        ax.plot(x, np.sin(x), "--", label="sin")
        ax.fill_between(x, np.cos(x), alpha=0.4)
        ax.scatter(x[::10], np.sin(x[::10]), c=x[::10])
        ax.set_title("Figure")
        ax.legend()
        path = os.path.join(work, "figure.svg")
        plt.rcParams["svg.hashsalt"] = "fixed"
        fig.savefig(path, metadata={"Date": None})
        plt.close(fig)
        out.append(("figure", path))
    except ImportError:
        pass
    import bench_svg
    for mb in (2, 10):
        path = os.path.join(work, "map%d.svg" % mb)
        if not os.path.exists(path):
            bench_svg.drawing(path, mb)
        out.append(("map%d" % mb, path))
    return out


def main():
    from cgmwriter import svg
    outdir = os.path.abspath(sys.argv[1])
    against = sys.argv[3] if len(sys.argv) > 3 and sys.argv[2] == "--against" else None
    os.makedirs(outdir, exist_ok=True)
    binary_only = ("webcgm-2.1", "webcgm-2.0", "webcgm-1.0", "s1000d")
    written = []
    for name, path in sources(outdir):
        big = name.startswith("map")
        for profile in svg.PROFILES:
            if big and profile not in ("portable", "webcgm-2.1", "full"):
                continue
            for encoding in ("binary", "text"):
                if encoding == "text" and (profile in binary_only or big):
                    continue
                out = os.path.join(outdir, "%s.%s.%s.cgm" % (name, profile, encoding))
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore")
                    try:
                        icn = "ICN-0AB12-%s-001-01" % (name.upper()[:8] + "0001")[:12]
                        svg.convert(path, out, profile=profile, encoding=encoding,
                                    name=icn if profile == "s1000d" else name)
                    except svg.SvgError as exc:
                        with open(out + ".error", "w") as f:
                            f.write(str(exc))
                        out += ".error"
                written.append(out)
    if against:
        differ = [w for w in written if not filecmp.cmp(w, os.path.join(against, os.path.basename(w)),
                                                          shallow=False)]
        print("%d files compared, %d differ" % (len(written), len(differ)))
        for d in differ:
            print("  differs:", os.path.basename(d))
        return 1 if differ else 0
    print("%d files written to %s" % (len(written), outdir))
    return 0


if __name__ == "__main__":
    sys.exit(main())
