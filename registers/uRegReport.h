// The report interface the register windows print through: a report holding the pages of one
// template, loaded from a file, with pages dropped after loading, prepared and shown with the
// variable handler OnGetValue answering the names the template asks for; a composite report that
// shows several reports together; the adapter that names the data set a band walks.
//
// Until the band-report engine can prepare and preview, every report the windows make is the
// recording report below: it loads a template (a file that exists has the two pages every act
// template carries, or the count a test set for that file), drops pages, and on ShowReport asks
// OnGetValue for the variables of the templates and takes a copy of the rows of its data sets as a
// band would walk them. What it did is appended to the program-wide report log, which the tests
// read. The windows make their reports through CreateRegReport, the one place that changes when
// the engine's report class takes over.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "framework/base/Classes.h"
#include "framework/base/Variant.h"

class TDataSet;

using TRegGetValueEvent = std::function<void(const AnsiString& ParName, Variant& ParValue)>;

// The data set a report band walks (the register table, the error list, the act's table).
class TRegReportDataSet : public TComponent {
 public:
  using TComponent::TComponent;
  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* value) { FDataSet = value; }

 private:
  TDataSet* FDataSet = nullptr;
};

class TRegReportPages {
 public:
  virtual ~TRegReportPages() = default;
  virtual int Count() const = 0;
  // Frees the page at Index (from 0) and takes it off the list.
  virtual void Delete(int Index) = 0;
};

class TRegReport : public TComponent {
 public:
  using TComponent::TComponent;
  // Loads the template when the file exists (its pages replace the held ones): true; false and
  // nothing changed when it does not.
  virtual bool LoadFromFile(const AnsiString& FileName) = 0;
  virtual TRegReportPages& Pages() = 0;
  // Prepares the pages over the report's data sets and shows them.
  virtual void ShowReport() = 0;
  // The data sets the report's bands walk.
  void AddDataSet(TRegReportDataSet* dataSet) { FDataSets.push_back(dataSet); }
  const std::vector<TRegReportDataSet*>& DataSets() const { return FDataSets; }

  TRegGetValueEvent OnGetValue;

 private:
  std::vector<TRegReportDataSet*> FDataSets;
};

// Several reports prepared one after another into one preview.
class TRegCompositeReport : public TComponent {
 public:
  using TComponent::TComponent;
  std::vector<TRegReport*>& Reports() { return FReports; }
  virtual void ShowReport();

 private:
  std::vector<TRegReport*> FReports;
};

// Makes the report object a window prints with (owned by `owner`).
TRegReport* CreateRegReport(TComponent* owner);

// ---- The recording report ------------------------------------------------------------------------------
// One showing of a report: the template, the pages left, the variables answered and the rows of
// each data set (the texts of all fields of every row, in the order a band walks them).
struct TRegReportShow {
  AnsiString Template;
  std::vector<int> DeletedPages;  // in the order deleted
  int PageCount = 0;              // pages left when shown
  bool Composite = false;         // shown as part of a composite report
  std::map<AnsiString, Variant> Values;
  struct TDataSetRows {
    AnsiString Name;  // the data set's component name
    std::vector<std::vector<AnsiString>> Rows;
    std::vector<AnsiString> FieldNames;
  };
  std::vector<TDataSetRows> Data;
  // The rows of the data set of that name (empty when none was recorded).
  const TDataSetRows* DataOf(const AnsiString& name) const;
  // The texts of one field over those rows.
  std::vector<AnsiString> Column(const AnsiString& dataSet, const AnsiString& field) const;
};

struct TRegReportLog {
  std::vector<TRegReportShow> Shows;
  // Templates loaded (whether shown or not) and pages deleted, in order.
  std::vector<AnsiString> Loads;
  // The page count a template file has when loaded (2 for every file not listed).
  std::map<AnsiString, int> PageCounts;
  // The variable names asked at every showing.
  std::vector<AnsiString> Variables;
  void Clear() {
    Shows.clear();
    Loads.clear();
  }
};
TRegReportLog& RegReportLog();

class TRecordingReport : public TRegReport, private TRegReportPages {
 public:
  using TRegReport::TRegReport;
  bool LoadFromFile(const AnsiString& FileName) override;
  TRegReportPages& Pages() override { return *this; }
  void ShowReport() override;
  // What ShowReport records, without appending it to the log (the composite report collects).
  TRegReportShow Prepare();

 private:
  int Count() const override { return static_cast<int>(FPages.size()); }
  void Delete(int Index) override;
  AnsiString FTemplate;
  std::vector<int> FPages;  // the original page numbers still held
  std::vector<int> FDeleted;
};
