// The operator's questions about words that mix Latin and Cyrillic letters (uLookAlike.h), in the
// texts the receiving body reads: asked when a card or a pasted record is posted, and once for
// an add from a file or a document. Each names the words and the Latin letters in them.
// «Да» replaces the Latin letters that look like Cyrillic ones by those, where that is safe
// (the default button: what the operator meant almost always, and the text shows alike);
// «Нет» keeps the text as it is; «Отмена» goes back to the card, or adds nothing. When no word
// can be replaced safely, «ОК» keeps the text and «Отмена» goes back.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "framework/base/System.h"
#include "registers/uLookAlike.h"

class TDataSet;
class TField;

// Before the current record of `table` (in edit or insert) is posted: asks about its mixed
// words, if any. «Да» stores the replaced texts in the record's fields and the post goes on;
// «Нет» («ОК») lets it go on as it is; «Отмена» stops it silently (EAbort), the record staying
// in edit. Whether the texts were replaced. `given`: the operator's answer about this record's
// words before (a merged record checked again after an edit conflict), applied without asking
// again.
bool AskMixedWordsOnPost(TDataSet* table, std::optional<bool> given = std::nullopt);

// The mixed words of the records of one add, looked at record by record before anything is
// added, and the one question about them.
class TMixedWordsOfAdd {
 public:
  using TValues = std::vector<std::pair<TField*, AnsiString>>;
  // What decides which records looked at are added: true for the i-th (from 0) that is.
  using TAdded = std::function<bool(std::size_t)>;

  // Looks at the values of the add's next record, as the add gives them to the fields.
  void Look(const TValues& values);
  // Whether a record that is added (all when `added` is empty) holds a mixed word.
  bool Any(const TAdded& added = {}) const;
  // Asks about the records added that hold mixed words, naming the first few by the
  // recipient's names, out of `total` records of the file. True for «Да» (the look-alikes are
  // replaced); false for «Нет» or «ОК», or when there is nothing to ask; EAbort for «Отмена».
  bool Ask(int total, const TAdded& added = {});
  // The text the add gives `field`: with the look-alikes of its mixed words replaced once the
  // operator said so, as it is otherwise.
  AnsiString Given(const TField* field, const AnsiString& text) const;
  // The same for each of a record's values.
  void Replace(TValues& values) const;

 private:
  // A record looked at that holds mixed words: its place among those looked at, the
  // recipient's names, and its fields with mixed words.
  struct TFound {
    std::size_t Record;
    AnsiString Names;
    std::vector<TMixedField> Fields;
  };
  std::vector<TFound> FFound;
  std::size_t FLooked = 0;
  bool FReplace = false;
};
