#include "exchange/txtmv.h"

#include "framework/data/DB.h"
#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/Leftovers.h"
#include "framework/base/Streams.h"
#include "framework/base/Text.h"

namespace {

constexpr std::size_t kFlushSize = 64 * 1024;

[[noreturn]] void SyntaxError() { throw Exception("Syntax error."); }
[[noreturn]] void UnexpectedEof() { throw Exception("Unexpected <EOF>."); }

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Splits a directive line "#word rest" into its word and what follows the first blank.
void SplitDirective(const AnsiString& line, AnsiString& word, AnsiString& rest) {
  std::size_t i = 1;
  while (i < line.size() && !IsBlank(line[i])) ++i;
  word = line.substr(1, i - 1);
  rest = i < line.size() ? line.substr(i + 1) : AnsiString();
}

bool Skipped(const AnsiString& line) { return line.empty() || line[0] == ';'; }

// The deepest nesting of #if parts.
constexpr int kMaxIfNesting = 256;

// A character XML does not allow in a document: below 0x20, other than tab, LF and CR.
bool Forbidden(char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

}  // namespace

TTXTMov::TTXTMov() : FParser(new TsParser) {
  FParser->OnGetVariable = [this](TObject* Sender, const AnsiString& Name, AnsiString& Value) {
    GetVariable(Sender, Name, Value);
  };
}

TTXTMov::~TTXTMov() { Clear(); }

void TTXTMov::Clear() {
  FItems.clear();
  FParser->Clear();
}

// ---- Compiling -----------------------------------------------------------------------------------

void TTXTMov::Compile(TStrings* Lines) {
  Clear();
  int index = 0;
  CompileSection(Lines, index, 0, false);
}

// The top level, or the body of an #if (InIf) up to its #end.
void TTXTMov::CompileSection(TStrings* Lines, int& Index, int Level, bool InIf) {
  while (Index < Lines->Count()) {
    const AnsiString line = Trim(Lines->Get(Index));
    const int lineNo = ++Index;
    if (Skipped(line)) continue;
    if (line[0] != '#') {
      CompileText(line, TTXTItem::ikText, Level, lineNo);
      continue;
    }
    AnsiString word, rest;
    SplitDirective(line, word, rest);
    if (word == "end") {
      if (!InIf) SyntaxError();
      return;
    }
    if (word == "header" || word == "footer" || word == "data") {
      // A block inside #if would run without the condition: refused.
      if (InIf) SyntaxError();
      const Byte kind = word == "header"   ? TTXTItem::ikHeader
                        : word == "footer" ? TTXTItem::ikFooter
                                           : TTXTItem::ikData;
      CompileBlock(Lines, Index, kind, Level);
    } else if (word == "if") {
      if (Level >= kMaxIfNesting) SyntaxError();
      // The condition is exactly one hole.
      const AnsiString cond = Trim(rest);
      if (cond.size() < 3 || cond.compare(0, 2, "@[") != 0 || cond.find(']') != cond.size() - 1)
        SyntaxError();
      CompileText(cond, TTXTItem::ikIf, Level + 1, lineNo);
      CompileSection(Lines, Index, Level + 1, true);
    } else {
      SyntaxError();
    }
  }
  if (InIf) UnexpectedEof();
}

void TTXTMov::CompileBlock(TStrings* Lines, int& Index, Byte Kind, int Level) {
  while (Index < Lines->Count()) {
    const AnsiString line = Trim(Lines->Get(Index));
    const int lineNo = ++Index;
    if (Skipped(line)) continue;
    if (line[0] == '#') {
      AnsiString word, rest;
      SplitDirective(line, word, rest);
      if (word == "end") return;
      SyntaxError();
    }
    CompileText(line, Kind, Level, lineNo);
  }
  UnexpectedEof();
}

// One item per hole (its literal is the text before the hole), plus one for text after the
// last hole.
void TTXTMov::CompileText(const AnsiString& Text, Byte Kind, int Level, int Line) {
  std::size_t pos = 0;
  for (;;) {
    const std::size_t at = Text.find("@[", pos);
    TTXTItem item;
    item.Kind = Kind;
    item.Level = Level;
    item.Line = Line;
    if (at == AnsiString::npos) {
      item.Literal = Text.substr(pos);
      if (!item.Literal.empty()) FItems.push_back(std::move(item));
      return;
    }
    const std::size_t close = Text.find(']', at + 2);
    if (close == AnsiString::npos) SyntaxError();
    item.Literal = Text.substr(pos, at - pos);
    item.Handle = FParser->Compile(Text.substr(at + 2, close - at - 2));
    FItems.push_back(std::move(item));
    pos = close + 1;
  }
}

// ---- Running -------------------------------------------------------------------------------------

void TTXTMov::Execute(TStrings* Lines, TDataSet* DataSet, TStream* Stream) {
  Compile(Lines);
  Run(DataSet, Stream);
}

void TTXTMov::ExecuteFile(const AnsiString& TemplateFile, TDataSet* DataSet, const AnsiString& OutputFile) {
  if (!FileExists(TemplateFile))
    throw Exception(Format("Не найден шаблон для выгрузки в xml '%s'"_sv, TemplateFile));
  TStringList lines;
  lines.LoadFromFile(TemplateFile);
  // The document is written beside its target and takes the target's place only when complete
  // and on disk: a kill never leaves a half-written document under the name. A failed run
  // leaves no document under it at all, as an earlier file of that name is out of date. What a
  // killed run left beside it goes first; the folder is flushed once the document has its name.
  RemoveLeftovers(OutputFile);
  const AnsiString temp = NameBeside(OutputFile);
  std::unique_ptr<TFileStream> out;
  try {
    out = std::make_unique<TFileStream>(temp, fmCreate);
    Execute(&lines, DataSet, out.get());
    if (!FileSystem().Flush(out->Handle())) throw EWriteError(FileRefusal(OutputFile));
    out.reset();
    if (!FileSystem().Rename(temp, OutputFile, true)) throw EWriteError(FileRefusal(OutputFile));
    FileSystem().FlushFolderOf(OutputFile);
  } catch (...) {
    out.reset();
    DeleteFile(temp);
    DeleteFile(OutputFile);
    throw;
  }
}

void TTXTMov::Run(TDataSet* DataSet, TStream* Stream) {
  if (!DataSet || FItems.empty()) return;
  FDataSet = DataSet;
  FStream = Stream;
  FOut.clear();
  try {
    if (!DataSet->Active()) DataSet->Open();
    DataSet->DisableControls();
    try {
      while (!DataSet->Eof()) {
        Pass();
        DataSet->Next();
      }
    } catch (...) {
      DataSet->EnableControls();
      throw;
    }
    DataSet->EnableControls();
  } catch (...) {
    // What was written before the error reaches the stream.
    Flush();
    FDataSet = nullptr;
    FStream = nullptr;
    throw;
  }
  Flush();
  FDataSet = nullptr;
  FStream = nullptr;
}

void TTXTMov::Flush() {
  if (FStream && !FOut.empty()) FStream->WriteBuffer(FOut.data(), static_cast<int>(FOut.size()));
  FOut.clear();
}

void TTXTMov::Emit(TTXTItem& Item) {
  if (!Item.Enabled) return;
  AnsiString value;
  FLookups.clear();
  FParser->Evaluate(Item.Handle, value);
  CheckValue(value);
  FOut += Item.Literal;
  FOut += value;
  if (Item.Kind == TTXTItem::ikFooter || Item.Kind == TTXTItem::ikHeader) Item.Enabled = false;
  if (FOut.size() >= kFlushSize) Flush();
}

// Refuses a value with a character the document cannot hold, naming the variable (normally a
// field of the record) that brought it.
void TTXTMov::CheckValue(const AnsiString& Value) const {
  for (char c : Value) {
    if (!Forbidden(c)) continue;
    AnsiString name = "?";
    for (const TLookup& lookup : FLookups)
      if (lookup.Value.find(c) != AnsiString::npos) {
        name = lookup.Name;
        break;
      }
    throw Exception(Format("Недопустимый символ (код %d) в поле %s записи %d: такой символ нельзя выгрузить в XML."_sv,
                           static_cast<int>(static_cast<unsigned char>(c)), name, FDataSet->RecNo()));
  }
}

void TTXTMov::Pass() {
  std::size_t i = 0;
  while (i < FItems.size()) {
    TTXTItem& item = FItems[i];
    switch (item.Kind) {
      case TTXTItem::ikIf:
        i = RunIf(i);
        continue;
      case TTXTItem::ikFooter:
        item.Enabled = FDataSet->RecNo() == FDataSet->RecordCount();
        break;
      default:
        break;
    }
    Emit(item);
    ++i;
  }
}

// The items after an #if that belong to it: deeper ones, and text at its own level.
std::size_t TTXTMov::BodyEnd(std::size_t Index) const {
  const int level = FItems[Index].Level;
  std::size_t j = Index + 1;
  while (j < FItems.size() &&
         (FItems[j].Level > level || (FItems[j].Level == level && FItems[j].Kind == TTXTItem::ikText)))
    ++j;
  return j;
}

// Runs the #if at Index and returns the index after its body.
std::size_t TTXTMov::RunIf(std::size_t Index) {
  const std::size_t end = BodyEnd(Index);
  AnsiString value;
  FLookups.clear();
  FParser->Evaluate(FItems[Index].Handle, value);
  if (value != ".T.") return end;
  std::size_t j = Index + 1;
  while (j < end) {
    TTXTItem& item = FItems[j];
    if (item.Kind == TTXTItem::ikIf) {
      j = RunIf(j);
      continue;
    }
    if (!item.Enabled) return end;
    Emit(item);
    ++j;
  }
  return end;
}

void TTXTMov::GetVariable(TObject*, const AnsiString& Name, AnsiString& Value) {
  if (FDataSet) {
    Value.clear();
    if (TField* field = FDataSet->FindField(Name)) Value = field->AsString();
  }
  if (OnGetVariable) OnGetVariable(this, Name, Value);
  if (FDataSet) FLookups.push_back({Name, Value});
}
