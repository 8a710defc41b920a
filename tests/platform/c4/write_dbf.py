"""Writes a table of the patient table's middle layout with python3-dbf.

Usage: write_dbf.py TABLE.DBF MEMO_BLOCK_SIZE

python3-dbf writes the FoxPro layout with a 263-byte backlink area after
the field list and uses the memo block size it is given, both unlike the
layer's own tables. Prints the rows it wrote as read_dbf.py prints them,
live rows first. Exits with 3 when python3-dbf is not installed.
"""
import datetime
import sys

try:
    import dbf
except ImportError:
    sys.exit(3)

LAYOUT = ('NUMERO C(8); NOM C(40); PRENOM C(30); NOMKJ C(16); PRENOMKJ C(16); DATE D;'
          ' SECU C(31); RUE C(32); CODE C(10); VILLE C(25); TEL1 C(20); TEL2 C(20);'
          ' INFO M; PHOTO C(1)')

LONG_INFO = ''.join('line %d of a long comment\r\n' % i for i in range(120))

ROWS = [
    ('M0000001', 'M\u00fcller', 'J\u00e9r\u00f4me', '', '', datetime.date(1931, 12, 24),
     '1 31 12 75 000 000 00', '12 rue de la Paix', '75002', 'Paris', '0102030405', '',
     LONG_INFO, '1'),
    ('D0000001', 'Durand', 'Eve', '', '', None, '', '', '', '', '', '', '', ''),
    ('B0000001', 'Bernard', 'Luc', '', '', datetime.date(2001, 2, 3), '', '', '', '', '', '',
     'short note', ''),
]
DELETED = 'D0000001'


def as_bytes(value):
    if value is None:
        return b''
    if isinstance(value, datetime.date):
        return value.strftime('%Y%m%d').encode('ascii')
    return value.encode('cp1252')


def main():
    path, block_size = sys.argv[1], int(sys.argv[2])
    table = dbf.Table(path, LAYOUT, dbf_type='fp', codepage='cp1252', memo_size=block_size)
    table.open(dbf.READ_WRITE)
    for row in ROWS:
        table.append(row)
    for record in table:
        if record.numero.strip() == DELETED:
            dbf.delete(record)
    table.close()
    live = [r for r in ROWS if r[0] != DELETED]
    dead = [r for r in ROWS if r[0] == DELETED]
    for status, rows in (('L', live), ('D', dead)):
        for row in rows:
            print('\t'.join([status] + [as_bytes(v).rstrip(b' ').hex() for v in row]))


main()
