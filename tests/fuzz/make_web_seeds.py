#!/usr/bin/env python3
"""Writes the seeds of exo_seat_fuzz (tests/fuzz/seat-seeds/) and of
exo_server_fuzz (tests/fuzz/server-seeds/): the messages of a seat's socket
both ways, and requests and page frames as a browser sends them. Run it
again after changing a seed below.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def message(kind, payload=b""):
    return bytes([kind]) + struct.pack("<H", len(payload)) + payload


def key(named, modifiers=0):
    return message(0x40, bytes([named, modifiers]))


def character(c, modifiers=0):
    return message(0x41, struct.pack("<I", ord(c)) + bytes([modifiers]))


ENTER, ESCAPE, RIGHT, F1 = 1, 4, 8, 15
REDRAW, LEAVE = message(0x42), message(0x43)

# What the server sends a seat: the page's keys, a redraw, Leave (no seat's).
SEAT = {
    "first-name-and-moves": b"".join(character(c) for c in "Léaœ€") + key(ENTER) + key(RIGHT) * 3 + key(F1) + key(ESCAPE),
    "redraw-between-keys": character("A") + REDRAW + character("b", 4) + REDRAW + key(RIGHT, 2),
    # What a seat sends, as the server reads it back: cells, cursor, border, tone, waiting.
    "seat-to-page": message(0x09, b"\x01") + message(0x01, struct.pack("<HB", 81, 2) + b"A\x1fB\x1f")
    + message(0x02, b"\x05\x03\x00") + message(0x03, b"\x01") + message(0x04, struct.pack("<HH", 198, 500))
    + message(0x07),
}


def masked_frame(payload, opcode=2, mask=b"\x37\xfa\x21\x3d", fin=True):
    head = bytes([(0x80 if fin else 0) | opcode])
    if len(payload) < 126:
        head += bytes([0x80 | len(payload)])
    else:
        head += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
    return head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


def request(target, extra=""):
    return ("GET %s HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n%s\r\n" % (target, extra)).encode()


UPGRADE = ("Origin: http://127.0.0.1:8080\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n")

# Mode byte 0: requests on one connection; 1: a page's frames after the
# upgrade; 2: connections opened and closed (the bytes choose, from the end).
SERVER = {
    "start-and-seat-pages": b"\x00\x00" + request("/?code=K7PMQX") + request("/exo-objet?code=k7pmqx"),
    "upgrade-to-a-seat": b"\x00\x00" + request("/place?code=K7PMQX&programme=exo-sujet&place=" + "0f" * 16, UPGRADE),
    "refused": b"\x00\x00" + request("/../etc/passwd?code=K7PMQX") + request("/exo-pronom2?code=NOPE")
    + b"POST /?code=K7PMQX HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nabcd",
    "page-frames": b"\x01" + masked_frame(character("é") + key(RIGHT)) + masked_frame(LEAVE)
    + masked_frame(key(ENTER), opcode=1) + masked_frame(b"\x09\x01", opcode=9)
    + masked_frame(key(RIGHT)[:2], fin=False) + masked_frame(key(RIGHT)[2:], opcode=0),
    "key-flood": b"\x01" + masked_frame(key(RIGHT) * 300),
    "connections": b"\x02" + bytes((i * 37 + 11) % 256 for i in range(600)),
}

for folder, seeds in (("seat-seeds", SEAT), ("server-seeds", SERVER)):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(HERE, folder, name), "wb") as out:
            out.write(data)
