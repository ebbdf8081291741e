// Column descriptions for test and benchmark tables written at the byte level: each column laid
// out after the previous one, behind the record's deletion flag.
#pragma once

#include <vector>

#include "storage/DbfFormat.h"

namespace dbftest {

struct TColDef {
  const char* Name;
  char Type;
  int Length, Decimals;
};

inline std::vector<dbf::TColumn> Layout(const std::vector<TColDef>& defs) {
  std::vector<dbf::TColumn> out;
  int off = 1;
  for (const TColDef& d : defs) {
    dbf::TColumn c;
    c.Name = d.Name;
    c.Type = d.Type;
    c.Length = d.Length;
    c.Decimals = d.Decimals;
    c.Offset = off;
    off += d.Length;
    out.push_back(c);
  }
  return out;
}

}  // namespace dbftest
