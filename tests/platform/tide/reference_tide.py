#!/usr/bin/env python3
"""Independent reference for the tide tests: high and low waters from the harmonic
constants it is given, by the textbook sum

    h(t) = (Z0 + sum f A cos(speed * t + (V0 + u) - kappa + speed * z)) * scale

with t in hours since January 1st 00:00 UTC of t's year, (V0 + u) and f per year as
given, z the epochs' zone meridian (hours east). Extremes are found by sampling every
minute and fitting a parabola through the three samples around each turn.

Input lines:
    range FROM TO          UTC seconds since 1970
    datum Z0               station units
    scale S                metres (or knots) per station unit
    zone Z                 hours east
    c SPEED AMP EPOCH YEAR:EQ:F [YEAR:EQ:F ...]
Output lines: "H seconds value" or "L seconds value" for every extreme in [FROM, TO).
"""
import math
import sys
from datetime import datetime, timezone


def year_start(year):
    return datetime(year, 1, 1, tzinfo=timezone.utc).timestamp()


def main(path):
    waves = []
    lo = hi = 0.0
    datum = 0.0
    scale = 1.0
    zone = 0.0
    with open(path) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "range":
                lo, hi = float(parts[1]), float(parts[2])
            elif parts[0] == "datum":
                datum = float(parts[1])
            elif parts[0] == "scale":
                scale = float(parts[1])
            elif parts[0] == "zone":
                zone = float(parts[1])
            elif parts[0] == "c":
                speed, amp, epoch = float(parts[1]), float(parts[2]), float(parts[3])
                years = {}
                for item in parts[4:]:
                    y, eq, fac = item.split(":")
                    years[int(y)] = (float(eq), float(fac))
                waves.append((speed, amp, epoch, years))

    def height(t):
        year = datetime.fromtimestamp(t, tz=timezone.utc).year
        hours = (t - year_start(year)) / 3600.0
        total = datum
        for speed, amp, epoch, years in waves:
            eq, fac = years[year]
            total += fac * amp * math.cos(math.radians(speed * hours + eq - epoch + speed * zone))
        return total * scale

    step = 60.0
    start = lo - 3600.0
    samples = [height(start + i * step) for i in range(int((hi - lo + 7200.0) / step) + 1)]
    for i in range(1, len(samples) - 1):
        a, b, c = samples[i - 1], samples[i], samples[i + 1]
        is_high = b > a and b >= c
        is_low = b < a and b <= c
        if not (is_high or is_low):
            continue
        denom = a - 2.0 * b + c
        shift = 0.5 * (a - c) / denom if denom != 0.0 else 0.0
        t = start + (i + shift) * step
        if lo <= t < hi:
            print("%s %.1f %.4f" % ("H" if is_high else "L", t, height(t)))


if __name__ == "__main__":
    main(sys.argv[1])
