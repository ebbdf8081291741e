// «Добавить из файла» without doubled records: what the register already holds, and what the file
// or document holds twice, is found before anything is added and the operator is asked about it,
// and the add comes in whole or not at all (storage/AddJournal.h), so that a repeat after a
// failure or a kill does not bring rows in twice.
//
// A record of a document or a file is one the register already holds when a live record of the
// register (of any kind) has every value the document or file gives it equal, each value, the
// register's and the add's alike, taken as the register's rules for typed text make it (the
// series without its blanks, names in their case: the fields' text setters), then texts without
// their trailing blanks and with Latin letters that look like Cyrillic ones read as those
// (uLookAlike.h), numbers as the column stores them (at its decimals), dates as days: a
// value stored before a rule applied to it ("28 04") is the value it stands for. Twins'
// records, which differ in the child, are so different records. Each record of the register
// stands for one record added at most. A record that no record of the register is left for, but
// that an earlier record of the same file or document equals, is a repeat within the file.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/System.h"

class TComponent;
class TField;
class TmDbfTable;

// The values a record of an add gives: fields of the register's table and the texts they are
// given (through SetText or AsString), a later one of the same field taking the place of an
// earlier one.
using TGivenValues = std::vector<std::pair<TField*, AnsiString>>;

// What a record of an add is to the register.
enum TTakenAs {
  taNew,       // neither in the register nor earlier in the file
  taHeld,      // the register holds it
  taRepeated,  // an earlier record of the same file holds its values
};

class TRegisterRecords {
 public:
  // Reads the live records of the file of `table` (every kind, whatever the table's filter),
  // through a table of its own, with the columns `table` has.
  explicit TRegisterRecords(TmDbfTable* table);
  ~TRegisterRecords();
  TRegisterRecords(const TRegisterRecords&) = delete;
  TRegisterRecords& operator=(const TRegisterRecords&) = delete;
  // What the record with the values given is (see TTakenAs); a record of the register it is
  // found held by is taken, so that it holds no later one.
  TTakenAs Take(const TGivenValues& values);

 private:
  // A value as field `index` of the table would store it, for comparing.
  std::string StoredForm(std::size_t index, const AnsiString& text);
  std::vector<TField*> FFields;                 // the data fields of the table, in order
  std::vector<std::vector<std::string>> FRows;  // each record's stored forms, in that order
  // For each set of fields given (by their positions), the records' keys over them and how
  // many records of each are not taken yet.
  std::map<std::vector<int>, std::map<std::string, int>> FLeft;
  // The records of the add so far: the positions given and their key, as one string each.
  std::set<std::string> FSeen;
  // A record of its own with the table's columns, where the fields' text setters convert a value
  // as they would in the register: one field of it for each of FFields.
  std::unique_ptr<TComponent> FScratchOwner;
  std::vector<TField*> FTwins;
};

// Asks the operator whether the records the register already holds (`held`) and the repeats
// within the file (`repeated`) of the `total` records of the file are added again ("Да") or
// only the others, each once ("Нет", the default button); true for "Да".
bool AskAddAgain(int held, int repeated, int total);

// The sentences of the message after an add that name the records left out as held already and
// as repeats within the file; empty when none were.
AnsiString LeftOutNote(int held, int repeated = 0);

// Runs `post`, which appends the records of an add to `table`, so that they come in whole: the
// appends are held back and made live together when `post` returns. When `post` or making them
// live fails, none of them is added, and the failure's message says so (or that all come in at
// the next open of the register, when what was begun cannot be taken back). An add the operator
// stopped (EAbort, EAddStopped) adds none of them either, and passes on silent. An add that did
// not come in gives its room in the file back (TmDbfTable::GiveBackHeldAppends); the records it
// leaves in the file deleted are named in the failure's message (LeftDeletedNote) or, for a
// stop, in EAddStopped::LeftDeleted.
void AddWhole(TmDbfTable* table, const std::function<void()>& post);

// That `left` records of an add stay in the register's file, deleted, until a pack.
AnsiString LeftDeletedNote(int left);

// What the operator is told after stopping an add that left `left` records in the file, deleted.
AnsiString AddStoppedMessage(int left = 0);
