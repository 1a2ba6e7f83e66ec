#!/usr/bin/env python3
"""Writes the damaged data files that tests/records/DamagedDataTest.cpp loads.

Each file starts from a sound layout and breaks it in one way; the comment at
each file says what a load must keep. Run from this folder to rebuild them.
"""
import struct


def i32(v):
    return struct.pack('<i', v)


def u16(v):
    return struct.pack('<H', v)


def s(text):
    b = text.encode()
    assert len(b) < 255
    return bytes([len(b)]) + b


def new_class(name, schema=1):
    return u16(0xFFFF) + u16(schema) + u16(len(name)) + name.encode()


def account(name):
    return (s(name) + s('pop.example.org') + s('user') + s('') + i32(110) + i32(30000) +
            i32(0) + s('') + i32(1) + i32(0))


def message(subject):
    return (s('to@example.org') + s('from@example.org') + s('Mon, 1 Jan 2024') + s(subject) +
            s('') + i32(100) + i32(0) + s('text') + s('') + s('') + s('') + i32(0))


ACC = new_class('CPopAccounts')
MSG = new_class('CMessageInfo')

sound = (i32(2) + ACC + account('a') + i32(2) + MSG + message('m1') + u16(0x8003) +
         message('m2') + u16(0x8001) + account('b') + i32(1) + u16(0x8003) + message('m3'))

files = {
    # Cut inside the last record: both accounts, "a" with its two records.
    'records-truncated.bin': sound[:-10],
    # The first record names another class: account "a" without records.
    'records-wrong-class.bin': i32(1) + ACC + account('a') + i32(1) + new_class('CMessageInfX') +
    message('m1'),
    # The first account is of schema 2: nothing is kept.
    'records-schema2.bin': i32(1) + new_class('CPopAccounts', 2) + account('a') + i32(0),
    # An account count far beyond what the bytes can hold: nothing is kept.
    'records-huge-account-count.bin': i32(0x7FFFFFFF) + ACC + account('a') + i32(0),
    # A record count far beyond the bytes: account "a" without records.
    'records-huge-message-count.bin': i32(1) + ACC + account('a') + i32(0x40000000) + MSG +
    message('m1'),
    # A 32-bit string length of almost 4 GB in a tiny file: nothing is kept.
    'records-huge-string.bin': i32(1) + ACC + b'\xff\xff\xff\xf0\xff\xff\xff' + b'abc',
    # The second account refers to class number 5, which does not exist: "a" is kept.
    'records-unknown-class.bin': i32(2) + ACC + account('a') + i32(0) + u16(0x8005) +
    account('b') + i32(0),
    # An empty file: nothing is kept.
    'records-empty.bin': b'',
}

if __name__ == '__main__':
    for name, data in files.items():
        with open(name, 'wb') as f:
            f.write(data)
