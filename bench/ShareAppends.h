// Posting rows one by one to a register, as operators do (each post a row of its own: the
// header's lock, the record, the header, the lock let go): how many posts a second one
// workstation makes, and how long a post takes while several workstations post at once.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/base/tests/ChildProcess.h"
#include "framework/data/DB.h"
#include "storage/mtdbf.h"

namespace share_appends {

// A register-like table at `path`: LNAME C20, FNAME C12, SUMMA N10.2 (shared).
struct TTable {
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  TmDbfTable* T;
  explicit TTable(const AnsiString& path) {
    T = new TmDbfTable(Owner.get());
    T->SetTableName(path);
    T->SetVers(3);
    T->SetCodePage(101);
    T->SetExclusive(false);
    Add(new TStringField(Owner.get()), "LNAME", 20, "");
    Add(new TStringField(Owner.get()), "FNAME", 12, "");
    Add(new TFloatField(Owner.get()), "SUMMA", 0, "10.2");
  }
  void Add(TField* f, const char* name, int size, const char* origin) {
    f->SetFieldName(name);
    if (size) f->SetSize(size);
    f->SetOrigin(origin);
    f->SetDataSet(T);
  }
  void Post(const std::string& name) {
    T->Append();
    T->FieldByName("LNAME")->SetAsString(name);
    T->FieldByName("FNAME")->SetAsString("Maria");
    T->FieldByName("SUMMA")->SetAsFloat(4512.5);
    T->Post();
  }
};

// Posts `count` rows one by one to a new register at `path`; posts a second.
inline double PostsPerSecond(const AnsiString& path, int count) {
  TTable(path).T->CreateTable();
  TTable table(path);
  table.T->Open();
  table.Post("first");  // the open's first look at the share is not counted
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) table.Post("row" + std::to_string(i));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  table.T->Close();
  return count / seconds;
}

// Workstations posting `each` rows at once to one register, the i-th through folders[i] (a
// process each; a post refused is made again, as an operator would, and its time counts from the
// first try): the time a post takes, in milliseconds, at the 50th and the 95th percentile; -1
// where a workstation could not post all its rows.
struct TPostTimes {
  double Median = -1, P95 = -1;
};
inline TPostTimes PostTimesTogether(const std::vector<AnsiString>& folders, const AnsiString& name, int each) {
  TTable(folders.front() + name).T->CreateTable();
  TTempDirectory local("posts");
  std::vector<pid_t> pids;
  for (std::size_t ws = 0; ws < folders.size(); ++ws) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      int code = 0;
      try {
        TTable table(folders[ws] + name);
        table.T->Open();
        std::ofstream times(AnsiToUtf8(local.File(std::to_string(ws))));
        for (int i = 0; i < each; ++i) {
          const auto start = std::chrono::steady_clock::now();
          for (int tries = 0;; ++tries) {
            try {
              table.Post("w" + std::to_string(ws) + "-" + std::to_string(i));
              break;
            } catch (const Exception&) {
              if (table.T->State() != dsBrowse) table.T->Cancel();
              if (tries > 100) throw;
            }
          }
          times << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()
                << "\n";
        }
        table.T->Close();
      } catch (...) {
        code = 1;
      }
      _exit(code);
    }
    pids.push_back(pid);
  }
  bool all = true;
  for (pid_t pid : pids) all = child_process::Wait(pid) == child_process::EndedWith(0) && all;
  std::vector<double> times;
  for (std::size_t ws = 0; ws < folders.size(); ++ws) {
    std::ifstream in(AnsiToUtf8(local.File(std::to_string(ws))));
    for (double t; in >> t;) times.push_back(t);
  }
  TPostTimes result;
  if (!all || times.empty()) return result;
  std::sort(times.begin(), times.end());
  result.Median = times[times.size() / 2];
  result.P95 = times[std::min(times.size() - 1, times.size() * 95 / 100)];
  return result;
}

}  // namespace share_appends
