// «Добавить из файла» without doubled records: what the register already holds is found before
// anything is added and the operator is asked about it, and the add comes in whole or not at
// all (storage/AddJournal.h), so that a repeat after a failure or a kill does not bring rows in
// twice.
//
// A record of a document or a file is one the register already holds when a live record of the
// register (of any kind) has every value the document or file gives it equal: texts without
// their trailing blanks, numbers as the column stores them (at its decimals), dates as days.
// Twins' records, which differ in the child, are so different records. Each record of the
// register stands for one record added at most: a document holding a record twice that the
// register holds once has one of them new.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/System.h"

class TField;
class TmDbfTable;

// The values a record of an add gives: fields of the register's table and the texts they are
// given (through SetText or AsString), a later one of the same field taking the place of an
// earlier one.
using TGivenValues = std::vector<std::pair<TField*, AnsiString>>;

class TRegisterRecords {
 public:
  // Reads the live records of the file of `table` (every kind, whatever the table's filter),
  // through a table of its own, with the columns `table` has.
  explicit TRegisterRecords(TmDbfTable* table);
  // Whether the register holds a record with the values given that no earlier call took; when
  // it does, that record is taken.
  bool Take(const TGivenValues& values);

 private:
  // A value as its field would store it, for comparing.
  static std::string StoredForm(const TField* field, const AnsiString& text);
  std::vector<TField*> FFields;                 // the data fields of the table, in order
  std::vector<std::vector<std::string>> FRows;  // each record's stored forms, in that order
  // For each set of fields given (by their positions), the records' keys over them and how
  // many records of each are not taken yet.
  std::map<std::vector<int>, std::map<std::string, int>> FLeft;
};

// Asks the operator whether the `twice` records of `total` that the register already holds
// are added again ("Да") or only the others ("Нет", the default button); true for "Да".
bool AskAddAgain(int twice, int total);

// The sentence of the message after an add that names the records left out as held already;
// empty when none were.
AnsiString LeftOutNote(int leftOut);

// Runs `post`, which appends the records of an add to `table`, so that they come in whole: the
// appends are held back and made live together when `post` returns. When `post` or making them
// live fails, none of them is added, and the failure's message says so (or that all come in at
// the next open of the register, when what was begun cannot be taken back).
void AddWhole(TmDbfTable* table, const std::function<void()>& post);
