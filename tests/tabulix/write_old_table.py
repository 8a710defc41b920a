"""Writes a patient table of an older layout with python3-dbf.

Usage: write_old_table.py middle|oldest TABLE.DBF ROWS.TXT

ROWS.TXT holds one row a line: "L" (live) or "D" (deleted), then one
tab-separated value per field of the layout in hex of its bytes (cp1252
text; the middle layout's DATE as YYYYMMDD or empty). Only the data file
and the memo file are written. Exits with 3 when python3-dbf is not
installed.
"""
import datetime
import sys

try:
    import dbf
except ImportError:
    sys.exit(3)

LAYOUTS = {
    'middle': 'NUMERO C(8); NOM C(40); PRENOM C(30); NOMKJ C(16); PRENOMKJ C(16); DATE D;'
              ' SECU C(31); RUE C(32); CODE C(10); VILLE C(25); TEL1 C(20); TEL2 C(20);'
              ' INFO M; PHOTO C(1)',
    'oldest': 'NUMERO C(8); NOM C(19); PRENOM C(10); DATE C(8); SECU C(31); RUE C(32);'
              ' CODE C(5); VILLE C(25); TEL1 C(15); TEL2 C(15); INFO C(50); MULTI C(8)',
}


def value(layout, index, text):
    if layout == 'middle' and index == 5:
        return datetime.date(int(text[:4]), int(text[4:6]), int(text[6:])) if text else None
    return text


def main():
    layout, path, rows_path = sys.argv[1:4]
    # The oldest layout has no memo field: a plain dBASE III table.
    kind = 'fp' if layout == 'middle' else 'db3'
    table = dbf.Table(path, LAYOUTS[layout], dbf_type=kind, codepage='cp1252')
    table.open(dbf.READ_WRITE)
    with open(rows_path) as rows:
        for line in rows:
            parts = line.rstrip('\n').split('\t')
            texts = [bytes.fromhex(p).decode('cp1252') for p in parts[1:]]
            table.append(tuple(value(layout, i, t) for i, t in enumerate(texts)))
            if parts[0] == 'D':
                dbf.delete(table[-1])
    table.close()


main()
