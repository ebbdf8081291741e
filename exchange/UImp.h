// Adds the records of a maternity-benefit XML document to an open register table.
//
// The document: an XML declaration, the instruction <?MBENEFIT ...?>, the root element
// MATERNITY_BENEFIT, and below it, at any depth, one element BENEFIT1, BENEFIT2 or BENEFIT3 per
// record (kinds 2, 3 and 4 of the field RTYPE) whose attributes are the record's values, named
// after the table's columns. Attributes of elements inside a record element belong to the same
// record; attributes without a column of their name are ignored. Other elements outside the
// records may group them; one named as a record of another kind ("BENEFIT4") or carrying an
// attribute named after a column is a record the table does not know, and refuses the document
// (naming its line and name) rather than lose that record.
//
// Values by the column's type: a date "YYYY-MM-DD" (any other length clears the date); a number
// with ",", "-" or "=" as its decimal separator ("1234-56" is 1234.56); anything else with its
// entity references decoded.
//
// Import reads the whole document and converts every value to its column's type and width
// before it adds anything, so that a document that is not well-formed, breaks these rules or
// holds a value its column cannot take (a day "abc", a date "2007-13-45", a text longer than
// its column) adds no record; the message names the line, the element, the attribute and the
// value. If posting still fails half-way (a lock, a check), the records already posted stay and
// the error says how many they are.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "exchange/XXml.h"
#include "framework/base/Classes.h"
#include "framework/base/System.h"

class TDataSet;
class TField;

// Why `text` (the value as it will be assigned to the field through AsString) does not convert
// to the field's type or does not fit its width ("текст длиннее 40 знаков", "не число", ...);
// "" when it does. The checks follow the field's own conversion (an empty text clears the
// field) and the column the field stands for (its Origin "width.decimals"). For importers that
// check every value before they add anything.
AnsiString UnfitFieldText(const TField* field, const AnsiString& text);

class TImpXml : public TObject {
 public:
  // Opens the document and checks its first three nodes; raises Exception with
  // "Не найдена инструкция ?xml?.", "Не найдена инструкция ?MBENEFIT?." or
  // "Не найден корневой элемент <MATERNITY_BENEFIT>." (and the reader's errors).
  explicit TImpXml(const AnsiString& FileName);
  ~TImpXml() override;

  // Reads the rest of the document into DataSet; returns the number of records posted.
  int Import(TDataSet* DataSet);

  // One record element as read from the document: its kind and its converted values (the
  // table's fields and the texts they are given) in the order of their attributes.
  struct TRecord {
    int Kind = 0;
    std::vector<std::pair<TField*, AnsiString>> Values;
  };
  // The two steps of Import, for callers that look at the records before they add them:
  // the rest of the document read, every value converted and checked, nothing added (raises
  // as Import does)...
  std::vector<TRecord> ReadRecords(TDataSet* DataSet);
  // ...and the records posted, each with RTYPE its kind; `count` says how many were posted,
  // also when a failure raises (its message as it is; the data set left browsing).
  void PostRecords(TDataSet* DataSet, const std::vector<TRecord>& records, int& count);

  // "YYYY-MM-DD" (the separators may be any character) as "DD.MM.YYYY"; other lengths give "".
  static AnsiString XmlDateToText(const AnsiString& Value);
  // Trimmed, with every ",", "-" and "=" replaced by the decimal separator.
  static AnsiString NormalizeNumber(const AnsiString& Value);

 private:
  std::unique_ptr<TXmlReader> FReader;
  AnsiString FFileName;
};
