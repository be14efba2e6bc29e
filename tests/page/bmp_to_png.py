#!/usr/bin/env python3
"""Turns the property page's screenshot, a 24-bit BMP file as the page test writes it, into a
PNG file with nothing but Python's own zlib, reading the BMP by its own header."""
import struct
import sys
import zlib


def read_bmp(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:2] != b'BM':
        sys.exit(f'{path}: not a BMP file')
    offset, = struct.unpack_from('<I', data, 10)
    _, width, height, planes, bits, compression = struct.unpack_from('<IiiHHI', data, 14)
    if bits != 24 or compression != 0 or planes != 1:
        sys.exit(f'{path}: {bits}-bit, compression {compression}: only plain 24-bit BMP files are read')
    bottom_up = height > 0
    height = abs(height)
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height):
        start = offset + (height - 1 - y if bottom_up else y) * stride
        bgr = data[start:start + width * 3]
        rgb = bytearray(len(bgr))
        rgb[0::3], rgb[1::3], rgb[2::3] = bgr[2::3], bgr[1::3], bgr[0::3]
        rows.append(bytes(rgb))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    raw = b''.join(b'\0' + row for row in rows)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        f.write(chunk(b'IEND', b''))


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: bmp_to_png.py PAGE.bmp PAGE.png')
    width, height, rows = read_bmp(sys.argv[1])
    colours = {row[i:i + 3] for row in rows for i in range(0, len(row), 3)}
    if len(colours) < 5:
        sys.exit(f'{sys.argv[1]}: {len(colours)} colours: the page was not drawn')
    write_png(sys.argv[2], width, height, rows)
    print(f'{sys.argv[2]}: {width} x {height}, {len(colours)} colours')


if __name__ == '__main__':
    main()
