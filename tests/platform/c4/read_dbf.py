"""Prints a table's rows as python3-dbfread reads them, for the layer's tests.

Usage: read_dbf.py TABLE.DBF

One line per row, live rows first, then deleted ones, each in record
order: "L" or "D", then one tab-separated field per column in hex of its
bytes (text without trailing blanks, dates as YYYYMMDD, memos whole).
Exits with 3 when dbfread is not installed.
"""
import sys

try:
    import dbfread
except ImportError:
    sys.exit(3)


def as_bytes(value):
    if value is None:
        return b''
    if hasattr(value, 'strftime'):
        return value.strftime('%Y%m%d').encode('ascii')
    if isinstance(value, bytes):
        return value
    if isinstance(value, str):
        return value.encode('latin-1')
    return str(value).encode('ascii')


def main():
    table = dbfread.DBF(sys.argv[1], encoding='latin-1', load=True)
    for status, rows in (('L', table.records), ('D', table.deleted)):
        for row in rows:
            print('\t'.join([status] + [as_bytes(v).hex() for v in row.values()]))


main()
