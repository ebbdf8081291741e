// Adds the records of a maternity-benefit XML document to an open register table.
//
// The document: an XML declaration, the instruction <?MBENEFIT ...?>, the root element
// MATERNITY_BENEFIT, and below it, at any depth, one element BENEFIT1, BENEFIT2 or BENEFIT3 per
// record (kinds 2, 3 and 4 of the field RTYPE) whose attributes are the record's values, named
// after the table's columns. Attributes of other elements inside a record element belong to the
// same record; attributes of a record without a column of their name are skipped, and named once
// (SkippedAttributes) for the caller to say so.
//
// What would lose or mix up a record refuses the document, naming its line and its elements:
//   - a record element inside another record element (each would take the other's values);
//   - an element named as a record of another kind ("BENEFIT4"), or one outside the records that
//     holds none but carries an attribute named after a column: a record the table does not know
//     (of nested such elements, the outermost is named);
//   - an element that groups records but carries a value of its own (an attribute named after a
//     column): no record says it is its value.
// An element that only groups records ("BENEFITS", "PACKET"), with no value of its own, is passed
// over.
//
// Values by the column's type: a date "YYYY-MM-DD" (any other length clears the date); a number
// with ",", "-" or "=" as its decimal separator ("1234-56" is 1234.56), the typeset minus sign
// U+2212 of a UTF-8 document being a minus ("−5" is -5); anything else with its entity references
// decoded.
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
  // "Не найден корневой элемент <MATERNITY_BENEFIT>." (and the reader's errors). A document type
  // declaration, wherever it stands, is refused as not allowed: what it defines is not applied.
  explicit TImpXml(const AnsiString& FileName);
  ~TImpXml() override;

  // Reads the rest of the document into DataSet; returns the number of records posted.
  int Import(TDataSet* DataSet);

  // One record element as read from the document: its kind and its converted values (the
  // table's fields and the texts they are given) in the order of their attributes.
  struct TRecord {
    int Kind = 0;
    std::vector<std::pair<TField*, AnsiString>> Values;
    // Where the record's element begins, and its name: a caller that refuses the record names it.
    int Line = 0;
    AnsiString Element;
  };
  // The two steps of Import, for callers that look at the records before they add them:
  // the rest of the document read, every value converted and checked, nothing added (raises
  // as Import does)...
  std::vector<TRecord> ReadRecords(TDataSet* DataSet);
  // ...and the records posted, each with RTYPE its kind; `count` says how many were posted,
  // also when a failure raises (its message as it is; the data set left browsing).
  void PostRecords(TDataSet* DataSet, const std::vector<TRecord>& records, int& count);

  // The names of the attributes of records that the table has no column for, each once (as
  // first written), in the order first met; filled by ReadRecords.
  const std::vector<AnsiString>& SkippedAttributes() const { return FSkipped; }

  // "YYYY-MM-DD" (the separators may be any character) as "DD.MM.YYYY"; other lengths give "".
  static AnsiString XmlDateToText(const AnsiString& Value);
  // Trimmed, with every ",", "-" and "=" replaced by the decimal separator, except the characters
  // at `MinusSigns` (positions in Value of minus signs U+2212 read as '-'), which stay minuses.
  static AnsiString NormalizeNumber(const AnsiString& Value, const std::vector<std::size_t>& MinusSigns = {});

 private:
  std::unique_ptr<TXmlReader> FReader;
  AnsiString FFileName;
  std::vector<AnsiString> FSkipped;
};
