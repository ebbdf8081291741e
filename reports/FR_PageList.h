// The pages a print job's page list selects.
//
// Blanks are left out; a list that ends with "-" runs to the last page; items are separated by
// ",": a number selects that page, "a-b" the pages a to b. An empty list selects every page.
// Anything else selects nothing: an item that is not a number or a range ("a", "1--3", "2-" in
// the middle), and a range that runs backwards ("5-3").
#pragma once

#include <string_view>
#include <utility>
#include <vector>

class TfrPageList {
 public:
  TfrPageList(std::string_view Text, int PageCount);
  bool All() const { return FAll; }
  // Whether the page (1-based) is selected.
  bool Contains(int Page) const;

 private:
  bool FAll = true;
  std::vector<std::pair<int, int>> FRanges;
};
