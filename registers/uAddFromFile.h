// «Добавить из файла»: the rows of another register's file, or the records of a document of the
// receiving body, brought into an open register whole or not at all, each once unless the
// operator says otherwise. TAddFromFile holds the steps every such add takes, whatever its source:
// its progress window (TAddProgress), its claim on the register so that no other add runs into
// it meanwhile (dbf::TAddClaim: another's is waited for), the comparison of the rows with the
// register (TRegisterRecords) and the questions about the rows it holds already and about words
// mixing Latin and Cyrillic letters, the write of the rows in blocks made live together, and an
// add that does not come in giving its room back (AddWhole). AddRegisterFile is the whole add of
// a register's file, its reading and checking of the source included; the maternity window reads
// its document itself and takes the same steps through the class.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "framework/base/System.h"
#include "registers/uAddOnce.h"
#include "registers/uLookAlikeAsk.h"
#include "registers/uReadProgress.h"

class TField;
class TmDbfTable;
class TRegRules;
namespace dbf {
class TAddClaim;
}

class TAddFromFile {
 public:
  // An add into the open register `table` of the rows of the file `fileName`; its progress
  // window is due from now on.
  TAddFromFile(TmDbfTable* table, const AnsiString& fileName);
  ~TAddFromFile();
  TAddFromFile(const TAddFromFile&) = delete;
  TAddFromFile& operator=(const TAddFromFile&) = delete;

  TAddProgress& Progress() { return FProgress; }
  // From here until the rows are live, or the add ends otherwise, no other add into the register
  // runs, on any workstation: another's is waited for, the progress window saying so, and its
  // rows are then in the register for the comparison. Stopped meanwhile: EAddStopped.
  void Claim();
  // The next row of the source, with the values the add gives the register's fields: compared
  // with the register and the rows before it, its mixed words looked at. Claims first where
  // Claim was not called.
  TTakenAs Check(const TGivenValues& values);
  // After every row is checked (`total` of them): asks whether the rows the register holds
  // already and the repeats come in again (AskAddAgain), then about mixed words in the rows that
  // come in; each question alone, the progress window away. EAbort where the operator adds
  // nothing.
  void Ask(int total);
  // Whether the i-th row checked (from 0) comes in; how many do.
  bool ComesIn(std::size_t i) const;
  int ToAdd() const;
  // The text the add gives `field`, and the same for each of a row's values: with look-alike
  // letters of mixed words replaced where the operator said so.
  AnsiString Given(const TField* field, const AnsiString& text) const;
  void Replace(TGivenValues& values) const;
  // Writes the rows that come in (`post` appends them to the table) in blocks and makes them
  // live together (AddWhole), the progress window counting them; the claim goes once they are
  // live. A failure or a stop gives the add's room back and raises (see AddWhole).
  void Write(const std::function<void()>& post);
  // The sentences naming the rows left out, for the message after the add; empty when none.
  AnsiString LeftOutNote() const;

 private:
  TmDbfTable* FTable;
  TAddProgress FProgress;
  std::unique_ptr<dbf::TAddClaim> FClaim;
  std::unique_ptr<TRegisterRecords> FHeld;
  std::vector<TTakenAs> FTaken;
  TMixedWordsOfAdd FMixed;
  bool FLeaveOut = false;
  int FHeldCount = 0, FRepeated = 0;
};

// «Добавить из файла» of another allowance register's file (a dBase file) into the open
// allowance register `table`: the source is read and every value checked against the register's
// columns before anything is added (a file this program cannot read whole, or a value its column
// cannot take whole, adds nothing and says why, naming the file, the record and the field), its
// code page asked where its header does not tell it, then the rows are compared, asked about and
// written as TAddFromFile does, unchecked by the register's rules and without its defaults (but
// for `rules`' word on which amounts a row must have). Returns the message after the add:
// "Добавлено записей: <n>", the rows left out, the records the file holds past its header's count
// and those it marks deleted; for an add the operator stopped, AddStoppedMessage.
AnsiString AddRegisterFile(TmDbfTable* table, const TRegRules& rules, const AnsiString& fileName);
