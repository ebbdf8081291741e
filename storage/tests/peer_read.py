"""Reads a dBase table with dbfread, strictly, and prints every record as one JSON line.

Run by the storage tests with Debian's own interpreter. Values: text as it is, numbers as
numbers (a blank number is None), dates as "yyyy-mm-dd", logicals as true/false/null.
"""
import json
import sys

import dbfread


def value(v):
    if hasattr(v, "isoformat"):
        return v.isoformat()
    return v


def main(path):
    table = dbfread.DBF(path, char_decode_errors="strict")
    print(json.dumps({"encoding": table.encoding, "fields": [f.name for f in table.fields]}))
    for record in table:
        print(json.dumps({k: value(v) for k, v in record.items()}, ensure_ascii=True))


if __name__ == "__main__":
    main(sys.argv[1])
