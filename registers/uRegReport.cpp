#include "registers/uRegReport.h"

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"

namespace {

// The variables of the register prints and of the act.
std::vector<AnsiString> DefaultVariables() {
  return {"CRNUM", "cNAME",  "cFNAME", "YEAR_NUM", "MONTH_NAME", "TR",   "aFNAME", "aFSIZE",
          "aFIDATE", "aFMD5", "aFERRCNT", "aDDOC", "aNDOC",      "aFCNT", "aMD5",  "K1_1"};
}

// The rows of a data set as a band walks it: from the first to the last, every field's text.
TRegReportShow::TDataSetRows Snapshot(TRegReportDataSet* source) {
  TRegReportShow::TDataSetRows rows;
  rows.Name = source->Name();
  TDataSet* ds = source->DataSet();
  if (!ds) return rows;
  rows.Name = ds->Name();
  if (!ds->Active()) return rows;
  for (int i = 0; i < ds->FieldCount(); ++i) rows.FieldNames.push_back(ds->Fields(i)->FieldName());
  ds->DisableControls();
  try {
    for (ds->First(); !ds->Eof(); ds->Next()) {
      std::vector<AnsiString> row;
      for (int i = 0; i < ds->FieldCount(); ++i) row.push_back(ds->Fields(i)->DisplayText());
      rows.Rows.push_back(std::move(row));
    }
  } catch (...) {
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
  return rows;
}

}  // namespace

TRegReportLog& RegReportLog() {
  static TRegReportLog log = [] {
    TRegReportLog l;
    l.Variables = DefaultVariables();
    return l;
  }();
  return log;
}

const TRegReportShow::TDataSetRows* TRegReportShow::DataOf(const AnsiString& name) const {
  for (const TDataSetRows& d : Data)
    if (SameText(d.Name, name)) return &d;
  return nullptr;
}

std::vector<AnsiString> TRegReportShow::Column(const AnsiString& dataSet, const AnsiString& field) const {
  std::vector<AnsiString> out;
  const TDataSetRows* d = DataOf(dataSet);
  if (!d) return out;
  for (std::size_t i = 0; i < d->FieldNames.size(); ++i)
    if (SameText(d->FieldNames[i], field)) {
      for (const auto& row : d->Rows) out.push_back(row[i]);
      break;
    }
  return out;
}

TRegReport* CreateRegReport(TComponent* owner) { return new TRecordingReport(owner); }

void TRegCompositeReport::ShowReport() {
  std::vector<TRegReportShow> shows;
  for (TRegReport* r : FReports) {
    if (auto* rec = dynamic_cast<TRecordingReport*>(r)) {
      shows.push_back(rec->Prepare());
      shows.back().Composite = true;
    } else {
      r->ShowReport();
    }
  }
  for (TRegReportShow& s : shows) RegReportLog().Shows.push_back(std::move(s));
}

bool TRecordingReport::LoadFromFile(const AnsiString& FileName) {
  if (!FileExists(FileName)) return false;
  TRegReportLog& log = RegReportLog();
  FTemplate = FileName;
  const auto known = log.PageCounts.find(ExtractFileName(FileName));
  const int pages = known == log.PageCounts.end() ? 2 : known->second;
  FPages.clear();
  for (int i = 0; i < pages; ++i) FPages.push_back(i);
  FDeleted.clear();
  log.Loads.push_back(FileName);
  return true;
}

void TRecordingReport::Delete(int Index) {
  if (Index < 0 || Index >= Count())
    throw EListError(Format("List index out of bounds (%d)", Index));
  FDeleted.push_back(FPages[static_cast<std::size_t>(Index)]);
  FPages.erase(FPages.begin() + Index);
}

TRegReportShow TRecordingReport::Prepare() {
  TRegReportShow show;
  show.Template = FTemplate;
  show.DeletedPages = FDeleted;
  show.PageCount = Count();
  for (const AnsiString& name : RegReportLog().Variables) {
    Variant value;
    if (OnGetValue) OnGetValue(name, value);
    show.Values[name] = value;
  }
  for (TRegReportDataSet* d : DataSets()) show.Data.push_back(Snapshot(d));
  return show;
}

void TRecordingReport::ShowReport() { RegReportLog().Shows.push_back(Prepare()); }
