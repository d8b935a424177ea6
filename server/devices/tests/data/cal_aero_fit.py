#!/usr/bin/python3
# The air-flow stand's multi-point calibration computed on its own, for the class tests.
# Input (stdin): the first line "scale 0|1", then one line per calibration entry, the zero entry
# first: raw (0.001 units), reference (0.01 m/s), temperature (0.1 °C), pressure (Pa).
# Output: factor1 factor2 factor4 factor3 value_b, or "refused".
import math
import statistics
import sys

lines = [l.split() for l in sys.stdin.read().splitlines() if l.strip()]
scale = lines[0][1] == "1"
entries = [tuple(int(v) for v in l) for l in lines[1:]]
x = entries[0][0] / 1000.0 * (0.96 if scale else 1.0)
points = [(math.log10(ref / 100.0), math.log10((raw / 1000.0) ** 2 - x * x))
          for raw, ref, _, _ in entries[1:]]
# Least squares of Y = A + B X by the standard library's regression, not by the normal
# equations the class solves.
if len(points) < 2 or len(set(p[0] for p in points)) < 2:
    print("refused")
    sys.exit(0)
b, a = statistics.linear_regression([p[0] for p in points], [p[1] for p in points])
mean_t = math.fsum(e[2] / 10.0 for e in entries) / len(entries)
mean_p = math.fsum(e[3] / 100.0 for e in entries) / len(entries)
print("%.9g %.9g %.9g %.9g %d" % (x * x, 10 ** a, b, mean_t, math.trunc(mean_p * 10 + 0.5)))
