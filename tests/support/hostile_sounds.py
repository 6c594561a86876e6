#!/usr/bin/env python3
"""Writes the sound files of e2e_hostile_sound.sh into a folder: hostile_sounds.py DIR.

Each file is made here, byte by byte, and each hostile one has a well-made twin that plays, so
that a hostile file that rings as beeps does so for its hostile part alone. The large files are
written sparse: their bulk is zeros, skipped over, so they take little of the disk.

  good.wav        8 s of a 440 Hz tone, 16-bit mono 44100 Hz
  list-300m.wav   the same tone after a LIST chunk of 300 MiB
  mmcmp.mod       4 KiB of packed module ("ziRCONia", one 8-bit block at 0 bits a byte) that
                  unpacks to 128 MiB
  near-16m.xm     an XM module of one pattern playing one sample, just under 16 MiB in all
  vorbis-ok.ogg   3 s of Ogg Vorbis (audio by sox) with a small comment packet
  vorbis-200m.ogg the same with a comment packet of 200 MiB
  opus-ok.opus    3 s of Ogg Opus (encoded here through libopus) with a small comment packet
  opus-200m.opus  the same with a comment packet of 200 MiB
  damaged.wav     64 KiB of random bytes
"""
import ctypes
import ctypes.util
import math
import os
import random
import struct
import subprocess
import sys
import tempfile

MiB = 1 << 20


def tone(seconds, rate=44100, hz=440.0, gain=0.3):
    n = int(seconds * rate)
    return b"".join(struct.pack("<h", int(gain * 32767 * math.sin(2 * math.pi * hz * i / rate)))
                    for i in range(n))


def wave(path, samples, rate=44100, before_data=b"", list_bytes=0):
    """A 16-bit mono wave file; a LIST chunk of `list_bytes` (sparse) before the data."""
    fmt = struct.pack("<4sIHHIIHH", b"fmt ", 16, 1, 1, rate, rate * 2, 2, 16)
    chunks_size = len(fmt) + (8 + list_bytes if list_bytes else 0) + 8 + len(samples)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + chunks_size) + b"WAVE" + fmt)
        if list_bytes:
            f.write(b"LIST" + struct.pack("<I", list_bytes) + b"INFO")
            f.seek(list_bytes - 4, os.SEEK_CUR)
        f.write(b"data" + struct.pack("<I", len(samples)) + samples)


def mmcmp(path):
    """One 8-bit packed block whose bits run out at once: every missing bit reads as 0, and at
    0 bits a byte each one unpacks to a byte, so 4 KiB unpack to the 128 MiB its header says."""
    total = 4096
    unpacked = 128 * MiB
    head = b"ziRCONia" + struct.pack("<H", 14)
    # version, blocks, unpacked size, block table at, two compression bytes
    head += struct.pack("<HHIIBB", 0x1310, 1, unpacked, 24, 0, 0)
    block_at = 28
    head += struct.pack("<I", block_at)
    table = bytes([0x40]) + bytes(255)  # byte value 0 unpacks to 0x40: each page is written
    packed = total - block_at - 20 - 8
    # unpacked size, packed size, checksum, sub-blocks, flags (packed, 8-bit), table, bits
    block = struct.pack("<IIIHHHH", unpacked, packed, 0, 1, 0x0001, len(table), 0)
    block += struct.pack("<II", 0, unpacked)  # the sub-block: all of it
    data = head + block + table
    with open(path, "wb") as f:
        f.write(data + bytes(total - len(data)))


def xm(path, total):
    """An XM module: two channels, one pattern of 64 rows whose first row plays C-4 of the one
    instrument, whose one 8-bit sample (a tone, delta-coded) fills the file to `total` bytes."""
    header = b"Extended Module: " + b"hostile near 16 MiB".ljust(20, b" ") + b"\x1a"
    header += b"zephorin tests".ljust(20, b" ") + struct.pack("<H", 0x0104)
    orders = bytes([0]) + bytes(255)
    # header size, song length, restart, channels, patterns, instruments, flags, tempo, BPM
    header += struct.pack("<IHHHHHHHH", 276, 1, 0, 2, 1, 1, 1, 6, 125) + orders
    rows = [bytes([49, 1, 0, 0, 0])] + [bytes([0x80])] * 63  # C-4, instrument 1; then empty
    row_data = b"".join(r + bytes([0x80]) for r in rows)  # channel 2 empty on every row
    pattern = struct.pack("<IBHH", 9, 0, 64, len(row_data)) + row_data
    instrument = struct.pack("<I", 263) + b"tone".ljust(22, b"\0") + b"\0" + struct.pack("<H", 1)
    instrument += struct.pack("<I", 40) + bytes(96) + bytes(48) + bytes(48)
    instrument += bytes(2 + 6 + 2 + 4) + struct.pack("<H", 0) + bytes(22)
    assert len(instrument) == 263
    fixed = len(header) + len(pattern) + len(instrument) + 40
    length = total - fixed
    # length, loop start, loop length, volume, finetune, type, panning, relative note
    sample = struct.pack("<IIIBbBBbB", length, 0, 0, 64, 0, 0, 128, 0, 0) + b"tone".ljust(22, b"\0")
    period = 19  # 8363 Hz / 19: a tone near 440 Hz
    values = [round(100 * math.sin(2 * math.pi * i / period)) for i in range(period)]
    deltas = bytes((values[i] - values[i - 1]) & 0xFF for i in range(period))
    first = bytes([values[0] & 0xFF]) + deltas[1:]
    body = first + deltas * ((length - period) // period + 1)
    with open(path, "wb") as f:
        f.write(header + pattern + instrument + sample + body[:length])
    assert os.path.getsize(path) == total


# ---- Ogg: pages made here, their checksums included

POLY = 0x04C11DB7
CRC_TABLE = []
for n in range(256):
    r = n << 24
    for _ in range(8):
        r = (r << 1) ^ POLY if r & 0x80000000 else r << 1
    CRC_TABLE.append(r & 0xFFFFFFFF)


def crc(data, value=0):
    for b in data:
        value = ((value << 8) & 0xFFFFFFFF) ^ CRC_TABLE[(value >> 24) ^ b]
    return value


def gf_mulmod(a, b):
    """a * b modulo the CRC's polynomial, over GF(2)."""
    product = 0
    while b:
        if b & 1:
            product ^= a
        b >>= 1
        a <<= 1
        if a & (1 << 32):
            a ^= (1 << 32) | POLY
    return product


def zeros_shift(n):
    """x^(8n) modulo the polynomial: what n zero bytes do to a running checksum."""
    result, base, e = 1, 1 << 8, n
    while e:
        if e & 1:
            result = gf_mulmod(result, base)
        base = gf_mulmod(base, base)
        e >>= 1
    return result


class OggWriter:
    """Packets into pages of one logical stream. A packet's run of zeros is skipped over in the
    file (sparse), its pages' checksums taken as zeros would make them."""

    FULL = 255 * 255

    def __init__(self, f, serial):
        self.f, self.serial, self.seq = f, serial, 0
        self.zero_shift = zeros_shift(self.FULL)

    def _page(self, flags, granule, lacing, body, zero_body=0):
        head = b"OggS" + struct.pack("<BBqIII", 0, flags, granule, self.serial, self.seq, 0)
        head += bytes([len(lacing)]) + bytes(lacing)
        if zero_body:
            value = gf_mulmod(crc(head), self.zero_shift) if zero_body == self.FULL else \
                crc(bytes(zero_body), crc(head))
            self.f.write(head[:22] + struct.pack("<I", value) + head[26:])
            self.f.seek(zero_body, os.SEEK_CUR)
        else:
            value = crc(body, crc(head))
            self.f.write(head[:22] + struct.pack("<I", value) + head[26:] + body)
        self.seq += 1

    def packets(self, packets, granule, flags=0):
        """Packets that fit one page together (each under 255 * 255 bytes)."""
        lacing, body = [], b""
        for p in packets:
            lacing += [255] * (len(p) // 255) + [len(p) % 255]
            body += p
        assert len(lacing) <= 255
        self._page(flags, granule, lacing, body)

    def big_packet(self, prefix, zeros, suffix):
        """One packet of `prefix`, `zeros` zero bytes and `suffix`, over as many pages as it
        takes; its pages of zeros alone are skipped over."""
        total = len(prefix) + zeros + len(suffix)
        zero_from, zero_to = len(prefix), len(prefix) + zeros
        at, first = 0, True
        while True:
            n = min(self.FULL, total - at)
            # A packet ends on the page with a lacing value under 255: one of a multiple of
            # 255 bytes ends with a 0, on the next page when this one is full.
            last = at + n == total and not (n == self.FULL)
            lacing = [255] * (n // 255) + ([n % 255] if last else [])
            flags = 0 if first else 0x01
            granule = 0 if last else -1
            if n and at >= zero_from and at + n <= zero_to:
                self._page(flags, granule, lacing, None, zero_body=n)
            else:
                body = bytearray(n)
                for i in range(n):
                    k = at + i
                    if k < zero_from:
                        body[i] = prefix[k]
                    elif k >= zero_to:
                        body[i] = suffix[k - zero_to]
                self._page(flags, granule, lacing, bytes(body))
            at += n
            first = False
            if last:
                return


def ogg_pages(data):
    """The pages of an Ogg file: (flags, granule, lacing, body)."""
    pages, at = [], 0
    while at < len(data):
        assert data[at:at + 4] == b"OggS"
        flags, granule = data[at + 5], struct.unpack_from("<q", data, at + 6)[0]
        count = data[at + 26]
        lacing = list(data[at + 27:at + 27 + count])
        body_at = at + 27 + count
        body = data[body_at:body_at + sum(lacing)]
        pages.append((flags, granule, lacing, body))
        at = body_at + len(body)
    return pages


def ogg_packets(pages):
    """(packet, granule of the page where it ends) of every packet."""
    packets, current = [], b""
    for flags, granule, lacing, body in pages:
        at = 0
        for value in lacing:
            current += body[at:at + value]
            at += value
            if value < 255:
                packets.append((current, granule))
                current = b""
    return packets


def comment_parts(magic, framing, comment_bytes):
    """A comment packet holding one comment of `comment_bytes` bytes, nearly all zeros."""
    vendor = b"zephorin tests"
    prefix = magic + struct.pack("<I", len(vendor)) + vendor + struct.pack("<II", 1, comment_bytes)
    prefix += b"COMMENT="
    zeros = comment_bytes - len(b"COMMENT=")
    return prefix, zeros, framing


def vorbis(path_ok, path_big, comment_bytes):
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "tone.ogg")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", "-C", "3", source,
                        "synth", "3", "sine", "440", "vol", "0.3"], check=True)
        with open(source, "rb") as f:
            packets = ogg_packets(ogg_pages(f.read()))
    ident, setup, audio = packets[0][0], packets[2][0], packets[3:]
    for path, size in ((path_ok, 64), (path_big, comment_bytes)):
        with open(path, "wb") as f:
            w = OggWriter(f, 0x5A455048)
            w.packets([ident], 0, flags=0x02)
            w.big_packet(*comment_parts(b"\x03vorbis", b"\x01", size))
            w.packets([setup], 0)
            write_audio(w, audio)


def write_audio(w, audio):
    """Audio packets with their granules, a page where each source page ended."""
    batch = []
    for i, (packet, granule) in enumerate(audio):
        batch.append(packet)
        last = i == len(audio) - 1
        if last or audio[i + 1][1] != granule:
            w.packets(batch, granule, flags=0x04 if last else 0)
            batch = []


def opus(path_ok, path_big, comment_bytes):
    lib = ctypes.CDLL(ctypes.util.find_library("opus") or "libopus.so.0")
    lib.opus_encoder_create.restype = ctypes.c_void_p
    lib.opus_encoder_create.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_int)]
    lib.opus_encode.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p,
                                ctypes.c_int]
    lib.opus_encoder_destroy.argtypes = [ctypes.c_void_p]
    error = ctypes.c_int(0)
    encoder = lib.opus_encoder_create(48000, 1, 2049, ctypes.byref(error))  # OPUS_APPLICATION_AUDIO
    assert encoder and error.value == 0, "libopus made no encoder"
    pcm = tone(3, rate=48000)
    frame = 960
    pre_skip = 312
    audio, out = [], ctypes.create_string_buffer(4000)
    for i in range(0, len(pcm) // 2 - frame + 1, frame):
        n = lib.opus_encode(encoder, pcm[2 * i:2 * (i + frame)], frame, out, len(out))
        assert n > 0, "libopus encoded nothing"
        audio.append((out.raw[:n], pre_skip + i + frame))
    lib.opus_encoder_destroy(encoder)
    head = b"OpusHead" + struct.pack("<BBHIhB", 1, 1, pre_skip, 48000, 0, 0)
    # One page per packet's granule is not needed: a page per 50 packets, its granule the last.
    grouped = [(p, audio[min((k // 50) * 50 + 49, len(audio) - 1)][1]) for k, (p, _) in
               enumerate(audio)]
    for path, size in ((path_ok, 64), (path_big, comment_bytes)):
        with open(path, "wb") as f:
            w = OggWriter(f, 0x4F505553)
            w.packets([head], 0, flags=0x02)
            w.big_packet(*comment_parts(b"OpusTags", b"", size))
            write_audio(w, grouped)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)
    samples = tone(8)
    wave(p("good.wav"), samples)
    wave(p("list-300m.wav"), samples, list_bytes=300 * MiB)
    mmcmp(p("mmcmp.mod"))
    xm(p("near-16m.xm"), 16 * MiB - 4096)
    vorbis(p("vorbis-ok.ogg"), p("vorbis-200m.ogg"), 200 * MiB)
    opus(p("opus-ok.opus"), p("opus-200m.opus"), 200 * MiB)
    with open(p("damaged.wav"), "wb") as f:
        f.write(random.Random(20261220).randbytes(64 * 1024))


if __name__ == "__main__":
    main()
