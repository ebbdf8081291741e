/*
 * Builds the persistent fields of the two register layouts on a table and sets the table's
 * version, code page and sharing. Each Add call attaches one field, and the stored fields go in
 * file order, so call order is the file's column order. The recipient and document-and-amount
 * groups are shared helpers, placed differently in each layout. Calculated and lookup fields come
 * last. CreateRegisterFile builds a throwaway table with a layout and writes the empty file from
 * it.
 */
#include "registers/uRegLayout.h"

#include <memory>

#include "registers/uDM.h"
#include "storage/mtdbf.h"
#include "storage/smTable.h"

namespace {

// Makes one field of class F on the table.
template <typename F>
F* Add(TComponent* owner, TDataSet* table, const char* name, int size = 0, const char* origin = "") {
  // The owner owns the field, and its component name gets the "dbMain" prefix: "LNAME" gives
  // "dbMainLNAME". A size of 0 keeps the default, and an empty origin is skipped. The table is
  // attached last, after the field is configured.
  auto* f = new F(owner);
  f->SetName(AnsiString("dbMain") + name);
  f->SetFieldName(name);
  if (size) f->SetSize(size);
  if (*origin) f->SetOrigin(origin);
  f->SetDataSet(table);
  return f;
}

TFloatField* AddMoney(TComponent* owner, TDataSet* table, const char* name, const char* origin) {
  auto* f = Add<TFloatField>(owner, table, name, 0, origin);
  // Money fields always show two decimals.
  f->SetDisplayFormat("0.00");
  return f;
}

TDateField* AddDate(TComponent* owner, TDataSet* table, const char* name) {
  auto* f = Add<TDateField>(owner, table, name);
  f->SetEditMask(kDateEditMask);
  return f;
}

TStringField* AddCalculated(TComponent* owner, TDataSet* table, const char* name, int size) {
  auto* f = new TStringField(owner);
  f->SetName(AnsiString("dbMain") + name);
  f->SetFieldName(name);
  f->SetSize(size);
  // A calculated field stores nothing in the file; its value comes from the table's calculation.
  f->SetFieldKind(fkCalculated);
  f->SetDataSet(table);
  return f;
}

TStringField* AddLookup(TComponent* owner, TDataSet* table, const char* name, int size, const char* key,
                        TDataSet* lookup) {
  auto* f = new TStringField(owner);
  f->SetName(AnsiString("dbMain") + name);
  f->SetFieldName(name);
  f->SetSize(size);
  f->SetFieldKind(fkLookup);
  // The value is the NAME of the lookup row whose ID equals this table's key field, and it is
  // cached.
  f->SetKeyFields(key);
  f->SetLookupDataSet(lookup);
  f->SetLookupKeyFields("ID");
  f->SetLookupResultField("NAME");
  f->SetLookupCache(true);
  f->SetDataSet(table);
  return f;
}

void Configure(TmDbfTable* table, int version) {
  table->SetAutoConvert(false);
  // Version and code page go into the file header that CreateTable writes.
  table->SetVers(Byte(version));
  table->SetCodePage(Byte(kRegisterCodePage));
  table->SetExclusive(false);
}

// The recipient's name and address, in the order both layouts keep them.
void AddRecipient(TComponent* owner, TDataSet* table, TRegFields& f) {
  f.LNAME = Add<TStringField>(owner, table, "LNAME", 40);
  f.FNAME = Add<TStringField>(owner, table, "FNAME", 40);
  f.MNAME = Add<TStringField>(owner, table, "MNAME", 40);
  f.ADDRESS = Add<TStringField>(owner, table, "ADDRESS", 128);
}

// The identity document, the amounts and the register number.
void AddDocumentAndAmounts(TComponent* owner, TDataSet* table, TRegFields& f, bool withCategory,
                           TSmallintField** category) {
  // Only the allowance layout has KATPOL, and it comes before TDOC; category is written only when
  // withCategory is set, so the maternity layout passes nullptr.
  if (withCategory) *category = Add<TSmallintField>(owner, table, "KATPOL", 0, "1.0");
  f.TDOC = Add<TSmallintField>(owner, table, "TDOC", 0, "2.0");
  f.NDOC = Add<TStringField>(owner, table, "NDOC", 10);
  f.NDOC->SetDisplayLabel("Номер паспорта"_a);
  f.SDOC = Add<TStringField>(owner, table, "SDOC", 10);
  f.SDOC->SetDisplayLabel("Серия паспорта"_a);
  f.SUM = AddMoney(owner, table, "SUM", "18.2");
  f.RSUM = AddMoney(owner, table, "RSUM", "18.2");
  f.RCOEF = AddMoney(owner, table, "RCOEF", "4.2");
  f.RCOEF->SetEditFormat("0.00");
  f.RNUM = Add<TSmallintField>(owner, table, "RNUM", 0, "1.0");
}

}  // namespace

TT1Fields CreateT1Fields(TComponent* owner, TmDbfTable* table, TDM& dm) {
  // The child's fields come first, then the recipient, then documents and amounts, then the fields
  // not stored in the file.
  Configure(table, kAllowanceVersion);
  TT1Fields f;
  f.CHLNAME = Add<TStringField>(owner, table, "CHLNAME", 40);
  f.CHFNAME = Add<TStringField>(owner, table, "CHFNAME", 40);
  f.CHMNAME = Add<TStringField>(owner, table, "CHMNAME", 40);
  f.BDATE = AddDate(owner, table, "BDATE");
  f.CHTDOC = Add<TSmallintField>(owner, table, "CHTDOC", 0, "1.0");
  f.CHNDOC = Add<TStringField>(owner, table, "CHNDOC", 10);
  f.CHSDOC = Add<TStringField>(owner, table, "CHSDOC", 10);
  f.CHNUM = Add<TSmallintField>(owner, table, "CHNUM", 0, "2.0");
  f.DBEG = AddDate(owner, table, "DBEG");
  f.DEND = AddDate(owner, table, "DEND");
  AddRecipient(owner, table, f);
  AddDocumentAndAmounts(owner, table, f, true, &f.KATPOL);
  f.FIO = AddCalculated(owner, table, "FIO", 120);
  f.CFIO = AddCalculated(owner, table, "CFIO", 122);
  f.LTDOC = AddLookup(owner, table, "LTDOC", 100, "TDOC", dm.mtUL);
  f.LKATPOL = AddLookup(owner, table, "LKATPOL", 10, "KATPOL", dm.mtCateg);
  return f;
}

TMatFields CreateMatFields(TComponent* owner, TmDbfTable* table, TDM& dm) {
  Configure(table, kMaternityVersion);
  TMatFields f;
  // The maternity layout starts with the recipient and puts its own fields after the amounts.
  AddRecipient(owner, table, f);
  AddDocumentAndAmounts(owner, table, f, false, nullptr);
  f.BNDOC = Add<TStringField>(owner, table, "BNDOC", 12);
  f.BDDOC = AddDate(owner, table, "BDDOC");
  f.DATE = AddDate(owner, table, "DATE");
  f.DAY = Add<TSmallintField>(owner, table, "DAY", 0, "3.0");
  f.RDAY = Add<TSmallintField>(owner, table, "RDAY", 0, "3.0");
  f.QUANTITY = Add<TSmallintField>(owner, table, "QUANTITY", 0, "1.0");
  f.BSDOC = Add<TStringField>(owner, table, "BSDOC", 10);
  f.RTYPE = Add<TSmallintField>(owner, table, "RTYPE", 0, "1.0");
  f.FIO = AddCalculated(owner, table, "FIO", 120);
  f.LTDOC = AddLookup(owner, table, "LTDOC", 100, "TDOC", dm.mtUL);
  return f;
}

void CreateRegisterFile(const AnsiString& fileName, int kind, TDM& dm) {
  // The table and fields live only for this call.
  TComponent owner(nullptr);
  auto* table = new TmDbfTable(&owner);
  // Kind 1 gets the allowance layout; every other kind gets the maternity layout. The returned
  // field pointers are discarded because the fields already sit on the table.
  if (kind == 1)
    CreateT1Fields(&owner, table, dm);
  else
    CreateMatFields(&owner, table, dm);
  // The name is set after the fields because CreateTable writes the file from the attached field
  // definitions.
  table->SetTableName(fileName);
  table->CreateTable();
}
