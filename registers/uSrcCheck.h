// What «Добавить из файла» checks of another program's dBase file before it reads a single row
// for the register: that the file's record length is the sum of its columns, and that every
// column the register takes (a column of the name of one of the register's fields) is there
// once and of a type the program reads into that field. A column the table engine cannot read
// (an unknown type letter, a memo) gives no field at all, so its values would silently come in
// empty; a duplicated name would have one of the columns taken without a word; a record length
// that disagrees with the columns would have the rows read shifted or some of them not at all.
#pragma once

#include "framework/base/System.h"

class TDataSet;
class TField;
class TmDbfTable;

// What a column's (or a field's) values are.
enum class TValueKind { Text, Integer, Number, Date, Other };
TValueKind ValueKind(const TField* field);

// Raises Exception "Файл '<FileName>', поле <name>: <why>." (or "Файл '<FileName>': <why>." for
// the record length) with `after` appended, for the first such fault; returns when there is none.
// `Source` is open; `Register` is the table the rows go into.
void CheckSourceColumns(TmDbfTable* Source, TDataSet* Register, const AnsiString& FileName, const AnsiString& after);
