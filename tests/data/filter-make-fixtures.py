#!/usr/bin/env python3
"""Writes the filter-* rule and blacklist fixtures, byte by byte, without the program."""
import struct

def s(text):
    b = text.encode('latin-1')
    if len(b) < 255:
        return bytes([len(b)]) + b
    return b'\xff' + struct.pack('<H', len(b)) + b

def rule(addr, cond, action, hits, case, value, header, r1, r2, hname):
    return (struct.pack('<iiiii', addr, cond, action, hits, case) + s(value) +
            struct.pack('<iii', header, r1, r2) + s(hname))

def tag_first(name='CFilterElement', schema=1):
    return b'\xff\xff' + struct.pack('<HH', schema, len(name)) + name.encode()

first = rule(0, 1, 2, 7, 0, 'viagra', 0, -1, -1, '')
second = rule(1, 8, 1, 3, 1, '.ru', -1, -1, -1, 'X-Spam-Flag')
two = struct.pack('<i', 2) + tag_first() + first + b'\x01\x80' + second

files = {
    'filter-two-rules.flt': two,
    # Cut inside the second rule's reserved fields.
    'filter-truncated.flt': two[:len(two) - 20],
    'filter-wrong-class.flt': struct.pack('<i', 1) + tag_first('CMessageInfo') + first,
    'filter-schema2.flt': struct.pack('<i', 1) + tag_first(schema=2) + first,
    'filter-huge-count.flt': struct.pack('<i', 0x7fffffff) + tag_first() + first,
    'filter-negative-count.flt': struct.pack('<i', -1) + tag_first() + first,
    'filter-short-count.flt': b'\x02\x00',
    'filter-blacklist-utf16le.lst': b'\xff\xfe' + 'bob@spam.com\r\n@junk.org\r\n'.encode('utf-16-le'),
    'filter-blacklist-utf16be.lst': b'\xfe\xff' + 'bob@spam.com\n@junk.org'.encode('utf-16-be'),
    'filter-blacklist-utf8bom.lst': b'\xef\xbb\xbf' + 'bob@spam.com\r@junk.org\r\n'.encode(),
}
for name, data in files.items():
    with open(name, 'wb') as f:
        f.write(data)
