"""Small pictures in every format the decoder reads, written byte by byte from
one reference grid, with the RGBA pixels each must decode to."""
import struct
import zlib

W, H = 5, 3
# The reference: distinct colours, and alphas from 255 down to 215 (0 in one place).
REFERENCE = [[((x * 40) % 256, (y * 60 + 20) % 256, 100 + 30 * y, 0 if (x, y) == (4, 2) else 255 - 10 * x)
              for x in range(W)] for y in range(H)]


def opaque(grid):
    return [[p[:3] + (255,) for p in row] for row in grid]


def grey_value(p):
    """A grey that differs between rows and columns, so a flipped picture shows."""
    return (p[0] + p[1]) % 256


def grey(grid):
    """The grid as an opaque grey picture."""
    return [[(grey_value(p),) * 3 + (255,) for p in row] for row in grid]


def _chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(colour_type, depth=8, grid=REFERENCE):
    """PNG of colour type 0 (grey), 2 (RGB), 3 (palette with transparency) or 6 (RGBA); depth 8 or 16."""
    palette = [p for row in grid for p in row]
    rows = b""
    for y, row in enumerate(grid):
        line = bytearray([0])
        for x, p in enumerate(row):
            if colour_type == 3:
                line.append(y * W + x)
                continue
            samples = {0: p[:1], 2: p[:3], 6: p}[colour_type]
            for v in samples:
                line += bytes([v, v]) if depth == 16 else bytes([v])  # v * 257 on 16 bits
        rows += bytes(line)
    out = b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, depth, colour_type, 0, 0, 0))
    if colour_type == 3:
        out += _chunk(b"PLTE", b"".join(bytes(p[:3]) for p in palette))
        out += _chunk(b"tRNS", bytes(p[3] for p in palette))
    return out + _chunk(b"IDAT", zlib.compress(rows)) + _chunk(b"IEND", b"")


def png_declaring(width, height):
    """A well-formed RGBA PNG header declaring the given size, with one row of data behind it."""
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            _chunk(b"IDAT", zlib.compress(bytes(1 + 4 * min(width, 16)))) + _chunk(b"IEND", b""))


def tiff(alpha, grid=REFERENCE):
    """Uncompressed 8-bit RGB (alpha False) or RGBA with unassociated alpha, little-endian, one strip."""
    samples = 4 if alpha else 3
    pixels = b"".join(bytes(p[:samples]) for row in grid for p in row)
    tags = [(256, 3, 1, W), (257, 3, 1, H), (258, 3, samples, None), (259, 3, 1, 1), (262, 3, 1, 2),
            (273, 4, 1, None), (277, 3, 1, samples), (278, 3, 1, H), (279, 4, 1, len(pixels)), (284, 3, 1, 1)]
    if alpha:
        tags.append((338, 3, 1, 2))
    ifd_at = 8
    bits_at = ifd_at + 2 + 12 * len(tags) + 4
    pixels_at = bits_at + 2 * samples
    out = bytearray(b"II*\x00" + struct.pack("<I", ifd_at) + struct.pack("<H", len(tags)))
    for tag, kind, count, value in tags:
        if tag == 258:
            value = bits_at
        elif tag == 273:
            value = pixels_at
        packed = struct.pack("<HI", value, 0)[:4] if kind == 3 and count == 1 else struct.pack("<I", value)
        out += struct.pack("<HHI", tag, kind, count) + packed
    out += struct.pack("<I", 0) + struct.pack("<" + "H" * samples, *([8] * samples))
    return bytes(out) + pixels


def tga(kind, bits=32, top_first=False, grid=REFERENCE):
    """TGA type 1 (colour-mapped, 32-bit map), 2 (24 or 32 bits), 3 (8-bit grey) or 10 (runs)."""
    mapped = kind == 1
    depth = 8 if kind in (1, 3) else bits
    alpha_bits = 8 if depth == 32 else 0
    header = struct.pack("<BBBHHBHHHHBB", 0, 1 if mapped else 0, kind, 0, W * H if mapped else 0, 32 if mapped else 0,
                         0, 0, W, H, depth, alpha_bits | (0x20 if top_first else 0))
    colour_map = b"".join(bytes([p[2], p[1], p[0], p[3]]) for row in grid for p in row) if mapped else b""

    def pixel(x, y):
        p = grid[y][x]
        if mapped:
            return bytes([y * W + x])
        if kind == 3:
            return bytes([p[0]])
        return bytes([p[2], p[1], p[0]] + ([p[3]] if bits == 32 else []))
    body = bytearray()
    for y in (range(H) if top_first else range(H - 1, -1, -1)):
        stored = [pixel(x, y) for x in range(W)]
        if kind == 10:
            # The first two pixels as a raw packet, the rest as runs of one.
            body += bytes([1]) + stored[0] + stored[1]
            for p in stored[2:]:
                body += bytes([0x80]) + p
        else:
            body += b"".join(stored)
    return header + colour_map + bytes(body)


def cases():
    """[(name, bytes, reference grid of RGBA)] over every format and layout."""
    return [
        ("png-rgba", png(6), REFERENCE),
        ("png-palette-trns", png(3), REFERENCE),
        ("png-grey", png(0, grid=grey(REFERENCE)), grey(REFERENCE)),
        ("png-16bit", png(6, 16), REFERENCE),
        ("tiff-rgb", tiff(False), opaque(REFERENCE)),
        ("tiff-rgba", tiff(True), REFERENCE),
        ("tga1-mapped", tga(1), REFERENCE),
        ("tga2-24-bottom", tga(2, 24, False), opaque(REFERENCE)),
        ("tga2-24-top", tga(2, 24, True), opaque(REFERENCE)),
        ("tga2-32-bottom", tga(2, 32, False), REFERENCE),
        ("tga2-32-top", tga(2, 32, True), REFERENCE),
        ("tga3-grey", tga(3, grid=grey(REFERENCE)), grey(REFERENCE)),
        ("tga10-32-bottom", tga(10, 32, False), REFERENCE),
        ("tga10-24-top", tga(10, 24, True), opaque(REFERENCE)),
    ]


def other_extension(name):
    """An extension of another format than the picture's own."""
    return "png" if not name.startswith("png") else "tga"
