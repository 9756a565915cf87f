#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz driver into fuzz/corpus.

An input is a configuration byte (bit 1: start on the clear-text metafile;
192 and above: the allocation hook fails, at the call the next byte names),
then steps: an operation byte, an argument count n, and n argument bytes.
Operations 7..62 are the element exports in the driver's order (all-zero
arguments give a valid call), 63..66 write BEGPIC, BEGPICBODY, ENDPIC and
ENDMF, 0 and 128 open a binary or clear-text metafile, 2 closes, 3 makes a
handle active, 150 and 151 start the library again. Keep every seed within
the fuzzer's -max_len (scripts/fuzz.sh).
"""
import os
import random

ELEMENT_OPS = range(7, 63)
BEGMF, BEGPIC, BEGPICBODY, ENDPIC, ENDMF = 7, 63, 64, 65, 66


def step(op, args=b""):
    return bytes([op, len(args)]) + bytes(args)


def picture(args_for):
    out = step(BEGMF)
    out += step(BEGPIC) + step(BEGPICBODY)
    for op in ELEMENT_OPS:
        if op in (7, 20):  # BEGMF again, BeginMFDefaults (binary: stage the rest)
            continue
        out += step(op, args_for(op))
    return out + step(ENDPIC) + step(ENDMF)


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(here, exist_ok=True)
    rnd = random.Random(8632)
    zeros = lambda op: b""
    ones = lambda op: bytes([1] * 24)
    noise = lambda op: bytes(rnd.randrange(256) for _ in range(32))
    # 240..251 where a count is read and 236..247 where a string length is
    # read ask for a large one (the next byte picks it), within the input's
    # budget for large lists; 230 asks for a middle one.
    large = lambda op: bytes([0, 244, 10, 0, 240, 13, 1, 1, 238, 3, 230, 1] * 2)
    seeds = {
        "picture-binary": b"\x00" + picture(zeros),
        "picture-cleartext": b"\x02" + picture(zeros),
        "picture-binary-ones": b"\x00" + picture(ones),
        "picture-cleartext-ones": b"\x02" + picture(ones),
        "picture-binary-noise": b"\x00" + picture(noise),
        "picture-cleartext-noise": b"\x02" + picture(noise),
        "picture-binary-large": b"\x00" + picture(large),
        "picture-cleartext-large": b"\x02" + picture(large),
        "allocation-fails-at-call-7": b"\xc0\x06" + picture(zeros),
        "allocation-fails-from-call-10": b"\xc3\x09" + picture(zeros),
        # A binary metafile on a stream that stops a little past one buffer.
        "short-stream": b"\x00" + step(0, [0, 227, 1, 40]) + picture(large),
        # Defaults replacement around precision and mode elements.
        "defaults-replacement": b"\x00" + step(BEGMF) + step(20) + step(14, [1]) + step(11, [0, 1])
        + step(15, [1]) + step(38, [0, 0, 0, 0]) + step(21) + step(BEGPIC) + step(BEGPICBODY)
        + step(26, [0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0]) + step(ENDPIC) + step(ENDMF),
        # Several handles: opens, switches, closes, a second start.
        "handles": b"\x02" + step(0) + step(128) + step(3, [3]) + picture(zeros)[:40] + step(2, [1])
        + step(3, [4]) + step(BEGMF) + step(2, [0]) + step(0) + step(0) + step(150) + step(0)
        + step(3, [1]) + step(BEGMF) + step(151) + step(4, [3]) + step(5, [1]),
    }
    for name, data in seeds.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
