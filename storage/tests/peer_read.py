"""Reads dBase tables with dbfread, strictly, and prints every record as one JSON line.

Run by the storage tests with Debian's own interpreter. For each file given: a first line with
the file's name, its encoding and field names (or the error that stopped the reading), then one
line per live record. With --ogr first, GDAL's OGR reads the tables instead (its shapefile
driver, the text's code page taken from the table's language driver byte as OGR knows it),
in the same lines. Values: text as it is, numbers as numbers (a blank number is None), dates as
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


def read_ogr(path):
    from osgeo import gdal, ogr

    gdal.UseExceptions()
    source = ogr.Open(path)
    if source is None:
        raise IOError("OGR cannot open the file")
    layer = source.GetLayer(0)
    definition = layer.GetLayerDefn()
    names = [definition.GetFieldDefn(i).GetName() for i in range(definition.GetFieldCount())]
    lines = [json.dumps({"file": path, "encoding": layer.GetMetadataItem("ENCODING_FROM_LDID", "SHAPEFILE"),
                         "fields": names})]
    dates = {i for i in range(len(names)) if definition.GetFieldDefn(i).GetType() == ogr.OFTDate}
    for feature in layer:
        record = {}
        for i, n in enumerate(names):
            v = feature.GetField(i)
            record[n] = v.replace("/", "-") if i in dates and v is not None else v
        lines.append(json.dumps(record, ensure_ascii=True))
    return lines


def main(paths):
    reader = read
    if paths and paths[0] == "--ogr":
        reader = read_ogr
        paths = paths[1:]
    failed = False
    for path in paths:
        try:
            lines = reader(path)
        except Exception as e:  # the file's own error, and the next file is read
            lines = [json.dumps({"file": path, "error": repr(e)})]
            failed = True
        print("\n".join(lines))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
