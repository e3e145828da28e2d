#!/usr/bin/env python3
"""Checks every entry of a dead-reckoning log: its check value is the complement of
zlib's CRC-32 over the first line (with its line end), the event position's latitude
and longitude texts, course and speed as "%.1f", the listed lines' first points and,
for "DR cancelled", the sensor position. Prints one line per entry; exit 1 on a fault."""
import re
import sys
import zlib

POS = r"(.{14})"
EVENT = re.compile(r"^(EP|DR)      " + POS + "   " + POS + r"   COG:([0-9.]+)\u00b0   SOG:([0-9.]+)kn$")
LINE = re.compile(r"^(EBL|VRM) \d   " + POS + "   " + POS + "   .*   age: .* min\.$")
GPS = re.compile(r"^GPS     " + POS + "   " + POS + "$")


def main(path):
    text = open(path, encoding="utf-8").read()
    entries = [e for e in text.split("\n\n") if e.strip()]
    bad = 0
    for entry in entries:
        lines = entry.split("\n")
        checked = lines[0] + "\n"
        m = EVENT.match(lines[1])
        if not m:
            print("BAD line 2:", lines[1])
            bad += 1
            continue
        checked += m.group(2) + m.group(3) + "%.1f" % float(m.group(4)) + "%.1f" % float(m.group(5))
        for line in lines[2:-1]:
            lm = LINE.match(line) or GPS.match(line)
            if not lm:
                print("BAD line:", line)
                bad += 1
                continue
            checked += lm.group(lm.lastindex - 1) + lm.group(lm.lastindex)
        expected = (~zlib.crc32(checked.encode("utf-8"))) & 0xFFFFFFFF
        stated = int(lines[-1], 16)
        print("%s %X %X" % ("OK" if stated == expected else "BAD", stated, expected))
        bad += stated != expected
    print("entries", len(entries))
    return 1 if bad or not entries else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
