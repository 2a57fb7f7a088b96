#!/usr/bin/env python3
"""Writes samples/sample.mid: a short format 1 song with the redundancy the
rules remove (repeated controllers, sustain pedal, pressure, texts, GS
master volume, note-offs, running status not used)."""
import os
import struct


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def track(events):
    body = b"".join(vlq(delta) + data for delta, data in events) + b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def meta(kind, data):
    return bytes([0xFF, kind]) + vlq(len(data)) + data


conductor = [
    (0, meta(0x03, "サンプル曲".encode("cp932"))),
    (0, meta(0x02, b"(c) 2026 Velmora sample")),
    (0, meta(0x51, b"\x07\xa1\x20")),
    (0, meta(0x58, b"\x04\x02\x18\x08")),
    (0, meta(0x01, b"Made for the Velmora Pro README")),
]

piano = [(0, meta(0x03, "ピアノ".encode("cp932"))),
         (0, bytes([0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x04, 0x64, 0x58, 0xF7])),
         (0, bytes([0xB0, 0x07, 100])), (0, bytes([0xB0, 0x0A, 64]))]
melody = [60, 62, 64, 65, 67, 65, 64, 62, 60, 64, 67, 72, 67, 64, 60, 55]
for bar in range(4):
    piano.append((0, bytes([0xB0, 0x40, 127])))
    for i, key in enumerate(melody):
        piano.append((0 if i == 0 else 20, bytes([0x90, key, 90 + (i % 3) * 5])))
        piano.append((0, bytes([0xB0, 0x07, 100])))
        piano.append((100, bytes([0x80, key, 64])))
        piano.append((0, bytes([0xA0, key, 30])))
    piano.append((0, bytes([0xB0, 0x40, 0])))
    piano.append((0, meta(0x06, ("Bar %d" % (bar + 1)).encode())))

bass = [(0, meta(0x03, "ベース".encode("cp932"))), (0, bytes([0xC1, 33])),
        (0, bytes([0xB1, 0x07, 90])), (0, bytes([0xE1, 0x00, 0x40]))]
for bar in range(16):
    key = [36, 41, 43, 36][bar % 4]
    bass.append((0, bytes([0xE1, 0x00, 0x40])))
    bass.append((0, bytes([0x91, key, 100])))
    for step in range(4):
        bass.append((120, bytes([0xD1, 40 + step * 10])))
    bass.append((0, bytes([0x81, key, 0])))
    bass.append((0, bytes([0xB1, 0x07, 90])))

data = b"MThd" + struct.pack(">IHHH", 6, 1, 3, 480) + track(conductor) + track(piano) + track(bass)
path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sample.mid")
with open(path, "wb") as f:
    f.write(data)
print(path, len(data), "bytes")
