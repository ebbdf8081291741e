// The record layouts of the two register files and their fields.
//
//   allowance register (kind 1, "SOBESYYMMN.dbf"): table version 3, 22 columns
//   maternity registers (kinds 2 to 4, "MBENFYYMMN.dbf"): table version 4, 19 columns
//
// Each layout is a list of persistent fields made on a register table: the stored fields in
// file order, then the calculated FIO (and CFIO for kind 1) and the lookups LTDOC (on the data
// module's mtUL) and LKATPOL (kind 1, on mtCateg). The column of each stored field follows from
// its class, its Size and its Origin ("width.decimals"), as the table engine's CreateTable
// reads them. The fields carry their display and edit formats, labels and edit masks; their
// text handlers and the table's events are bound by the rules (uRegRules.h).
#pragma once

#include "framework/base/Classes.h"
#include "framework/data/DB.h"

class TDM;
class TmDbfTable;

// The fields every register has.
struct TRegFields {
  TStringField* LNAME = nullptr;
  TStringField* FNAME = nullptr;
  TStringField* MNAME = nullptr;
  TStringField* ADDRESS = nullptr;
  TSmallintField* TDOC = nullptr;
  TStringField* NDOC = nullptr;
  TStringField* SDOC = nullptr;
  TFloatField* SUM = nullptr;
  TFloatField* RSUM = nullptr;
  TFloatField* RCOEF = nullptr;
  TSmallintField* RNUM = nullptr;
  TStringField* FIO = nullptr;    // calculated: LNAME FNAME MNAME
  TStringField* LTDOC = nullptr;  // lookup: mtUL.NAME by TDOC
};

// The allowance register, table version 3.
struct TT1Fields : TRegFields {
  TStringField* CHLNAME = nullptr;
  TStringField* CHFNAME = nullptr;
  TStringField* CHMNAME = nullptr;
  TDateField* BDATE = nullptr;
  TSmallintField* CHTDOC = nullptr;
  TStringField* CHNDOC = nullptr;  // the certificate's series
  TStringField* CHSDOC = nullptr;  // the certificate's number
  TSmallintField* CHNUM = nullptr;
  TDateField* DBEG = nullptr;
  TDateField* DEND = nullptr;
  TSmallintField* KATPOL = nullptr;
  TStringField* CFIO = nullptr;     // calculated: CHLNAME CHFNAME CHMNAME
  TStringField* LKATPOL = nullptr;  // lookup: mtCateg.NAME by KATPOL
};

// The maternity registers, table version 4.
struct TMatFields : TRegFields {
  TStringField* BNDOC = nullptr;
  TDateField* BDDOC = nullptr;
  TDateField* DATE = nullptr;
  TSmallintField* DAY = nullptr;
  TSmallintField* RDAY = nullptr;
  TSmallintField* QUANTITY = nullptr;
  TStringField* BSDOC = nullptr;
  TSmallintField* RTYPE = nullptr;
};

// Table versions of the two layouts and the code-page byte their files carry.
constexpr int kAllowanceVersion = 3;
constexpr int kMaternityVersion = 4;
constexpr int kRegisterCodePage = 0x65;

// The edit mask of the date fields and the text it shows for an empty date.
constexpr const char* kDateEditMask = "!99/99/9999;1; ";
constexpr const char* kBlankDateText = "  .  .    ";

// Make the layout's fields on `table` (closed), owned by `owner`, named "dbMain" + field name.
// The lookups read `dm`'s reference tables. `table` gets the layout's version and code page,
// AutoConvert off and shared (not exclusive) access.
TT1Fields CreateT1Fields(TComponent* owner, TmDbfTable* table, TDM& dm);
TMatFields CreateMatFields(TComponent* owner, TmDbfTable* table, TDM& dm);

// Writes an empty register file of kind 1 (allowance) or 2 to 4 (maternity) at fileName with
// the kind's layout (the table engine's CreateTable; an existing file is replaced).
void CreateRegisterFile(const AnsiString& fileName, int kind, TDM& dm);
