"""Reads dBase tables with dbfread, strictly, and prints every record as one JSON line.

Run by the storage tests with Debian's own interpreter. For each file given: a first line with
the file's name, its encoding and field names (or the error that stopped the reading), then one
line per record. Values: text as it is, numbers as numbers (a blank number is None), dates as
"yyyy-mm-dd", logicals as true/false/null. The exit code is 1 when any file could not be read.
"""
import json
import sys

import dbfread


def value(v):
    if hasattr(v, "isoformat"):
        return v.isoformat()
    return v


def read(path):
    table = dbfread.DBF(path, char_decode_errors="strict")
    lines = [json.dumps({"file": path, "encoding": table.encoding, "fields": [f.name for f in table.fields]})]
    for record in table:
        lines.append(json.dumps({k: value(v) for k, v in record.items()}, ensure_ascii=True))
    return lines


def main(paths):
    failed = False
    for path in paths:
        try:
            lines = read(path)
        except Exception as e:  # the file's own error, and the next file is read
            lines = [json.dumps({"file": path, "error": repr(e)})]
            failed = True
        print("\n".join(lines))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
