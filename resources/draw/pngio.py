"""Deterministic PNG writing: 8-bit, not interlaced, no ancillary chunks (so no timestamps).

Cairo's own writer picks the colour type from the pixel content (an opaque ARGB surface comes out
as RGB), so the pictures are encoded here, with the colour type the program expects.
"""
import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def _chunk(tag, data):
    body = tag + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _byte_sub(a, b, n, high, low, mask):
    """Bytewise (a - b) mod 256 of two n-byte big-endian integers, all bytes at once."""
    return (((a | high) - (b & low)) ^ ((a ^ (~b & mask)) & high)) & mask


def _filtered(rows, bpp):
    """The image data filtered three ways (none, sub, up for every row)."""
    n = len(rows[0])
    mask = (1 << (8 * n)) - 1
    high = int.from_bytes(b"\x80" * n, "big")
    low = mask ^ high
    none, sub, up = bytearray(), bytearray(), bytearray()
    prev = 0
    for row in rows:
        a = int.from_bytes(row, "big")
        none += b"\x00" + row
        sub += b"\x01" + _byte_sub(a, a >> (8 * bpp), n, high, low, mask).to_bytes(n, "big")
        up += b"\x02" + _byte_sub(a, prev, n, high, low, mask).to_bytes(n, "big")
        prev = a
    return none, sub, up


def encode(width, height, rows, alpha):
    """rows: height byte strings of width*4 (RGBA) or width*3 (RGB) straight-alpha bytes."""
    bpp = 4 if alpha else 3
    assert len(rows) == height and all(len(r) == width * bpp for r in rows)
    # One filter for the whole picture: whichever compresses smallest.
    best = min((zlib.compress(bytes(f), 9) for f in _filtered([bytes(r) for r in rows], bpp)), key=len)
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return PNG_SIGNATURE + _chunk(b"IHDR", ihdr) + _chunk(b"IDAT", best) + _chunk(b"IEND", b"")


def rows_from_cairo(surface, alpha):
    """Rows of straight RGBA (or RGB) bytes from a cairo ARGB32 image surface."""
    surface.flush()
    w, h, stride = surface.get_width(), surface.get_height(), surface.get_stride()
    data = bytes(surface.get_data())
    opaque = b"\xff" * w
    rows = []
    for y in range(h):
        px = data[y * stride:y * stride + 4 * w]  # B, G, R, A premultiplied (little-endian ARGB32)
        b, g, r, a = px[0::4], px[1::4], px[2::4], px[3::4]
        if alpha and a != opaque:
            r, g, b = bytearray(r), bytearray(g), bytearray(b)
            for i, av in enumerate(a):
                if av == 255:
                    continue
                if av == 0:
                    r[i] = g[i] = b[i] = 0
                else:
                    r[i] = min(255, (r[i] * 255 + av // 2) // av)
                    g[i] = min(255, (g[i] * 255 + av // 2) // av)
                    b[i] = min(255, (b[i] * 255 + av // 2) // av)
        out = bytearray(w * (4 if alpha else 3))
        step = 4 if alpha else 3
        out[0::step], out[1::step], out[2::step] = r, g, b
        if alpha:
            out[3::4] = a
        rows.append(bytes(out))
    return rows


def header(data):
    """(width, height, bit depth, colour type, interlace) of a PNG stream."""
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        raise ValueError("not a PNG stream")
    w, h, depth, ctype, _c, _f, inter = struct.unpack(">IIBBBBB", data[16:29])
    return w, h, depth, ctype, inter


def decode_rgba(data):
    """Decode a PNG written by encode() (or any 8-bit RGB/RGBA, non-interlaced) to RGBA rows."""
    w, h, depth, ctype, inter = header(data)
    assert depth == 8 and ctype in (2, 6) and inter == 0
    pos, idat = 8, b""
    while pos < len(data):
        ln, tag = struct.unpack(">I4s", data[pos:pos + 8])
        if tag == b"IDAT":
            idat += data[pos + 8:pos + 8 + ln]
        pos += 12 + ln
    raw = zlib.decompress(idat)
    bpp = 4 if ctype == 6 else 3
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = prev[i]
            ul = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + left) & 0xFF
            elif f == 2:
                line[i] = (line[i] + up) & 0xFF
            elif f == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif f == 4:
                p = left + up - ul
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - ul)
                pr = left if pa <= pb and pa <= pc else (up if pb <= pc else ul)
                line[i] = (line[i] + pr) & 0xFF
        rows.append(bytes(line))
        prev = line
    if bpp == 3:
        rows = [bytes(b for j in range(w) for b in (r[3 * j], r[3 * j + 1], r[3 * j + 2], 255)) for r in rows]
    return w, h, rows
