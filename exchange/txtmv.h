// Writes a text file from a template and a data set: a header once, lines per record, a footer
// after the last record and conditional lines, with holes "@[expression]" filled from the
// record's fields and from values the caller supplies (OnGetVariable). The register export
// writes its XML documents with it.
//
// Template language (each line trimmed of blanks at both ends first):
//   empty line, or a line starting with ";"   skipped, anywhere
//   #header ... #end                            lines written once, in the first record's pass
//   #data ... #end                              lines written for every record
//   #footer ... #end                            lines written in the last record's pass
//   #if @[expression] ... #end                  lines written when the expression gives ".T.";
//                                               may hold text lines and further #if parts
//   any other line                              text written for every record
// A text line is literal text with holes "@[expression]" (expressions as TsParser reads them);
// the hole ends at the first "]". No line breaks are added: the output is the concatenation of
// what the lines write, so an element with its attributes belongs on one line.
//
// Errors: "Syntax error." (an unknown directive, a hole without "]", a directive inside a block,
// a block inside #if, an #if line that is not exactly one hole, #if parts nested more than 256
// deep, #end with nothing open), "Unexpected <EOF>." (a block or #if left open), "Не найден
// шаблон для выгрузки в xml '%s'"; the expression parser's errors pass through.
//
// What the holes write never makes the document ill-formed: a value holding a character below
// 0x20 other than tab, line feed and carriage return (which XML allows, and which the program's
// own reader reads back) stops the run with "Недопустимый символ (код N) в поле F записи R: такой
// символ нельзя выгрузить в XML." naming the variable it came from.
#pragma once

#include <memory>
#include <vector>

#include "exchange/usPars.h"
#include "framework/base/Classes.h"
#include "framework/base/System.h"

class TDataSet;
class TStream;

// One item of the compiled template: its literal text and the expression written after it.
struct TTXTItem {
  enum : Byte { ikText = 0, ikIf = 1, ikData = 2, ikFooter = 3, ikHeader = 4 };
  Byte Kind = ikText;
  int Level = 0;        // number of #if parts around the item
  bool Enabled = true;  // header items turn false once written; footer items follow the record
  int Handle = -1;      // the parser's handle of the expression, -1 for none
  int Line = 0;         // template line, from 1
  AnsiString Literal;
};

class TTXTMov : public TObject {
 public:
  TTXTMov();
  ~TTXTMov() override;

  // Runs the template file over DataSet from its current record to its end into OutputFile
  // (created anew). A missing template raises before the output is created; when the run
  // fails, the unfinished output file is removed.
  void ExecuteFile(const AnsiString& TemplateFile, TDataSet* DataSet, const AnsiString& OutputFile);
  void Execute(TStrings* Lines, TDataSet* DataSet, TStream* Stream);
  void Compile(TStrings* Lines);
  // One pass over the items per record, from the current record until Eof; the data set is
  // opened when closed, and its controls are disabled meanwhile.
  void Run(TDataSet* DataSet, TStream* Stream);
  void Clear();
  // The variable lookup of the expressions: the current record's field of that name, then
  // OnGetVariable (asked for field names too).
  void GetVariable(TObject* Sender, const AnsiString& Name, AnsiString& Value);

  TsGetVariableEvent OnGetVariable;

 private:
  void CompileSection(TStrings* Lines, int& Index, int Level, bool InIf);
  void CompileBlock(TStrings* Lines, int& Index, Byte Kind, int Level);
  void CompileText(const AnsiString& Text, Byte Kind, int Level, int Line);
  void Pass();
  std::size_t RunIf(std::size_t Index);
  std::size_t BodyEnd(std::size_t Index) const;
  void Emit(TTXTItem& Item);
  void CheckValue(const AnsiString& Value) const;
  void Flush();

  // A variable asked for while the current item is evaluated, with the value it gave.
  struct TLookup {
    AnsiString Name;
    AnsiString Value;
  };
  std::vector<TLookup> FLookups;

  std::vector<TTXTItem> FItems;
  std::unique_ptr<TsParser> FParser;
  TDataSet* FDataSet = nullptr;
  TStream* FStream = nullptr;
  AnsiString FOut;  // written text not yet handed to the stream
};
