// Shared by the tests of the engine's windows: scripts that act in a modal window once it shows
// (polled by a framework timer, so that the test needs no platform calls), and reports prepared
// from templates written in code with a page of text per prepared page.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/Processes.h"
#include "framework/base/Registry.h"
#include "framework/base/Text.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Printers.h"
#include "framework/ui/Timer.h"
#include "reports/FR_Class.h"
#include "reports/tests/FrTestSupport.h"
#include "tools/frf/FrfBuilder.h"

namespace frtest {

// Runs scripts in modal windows of the classes named, each once, when such a window shows.
// A script that finds no window within its time fails the test and closes the modal window on
// top (so that nothing hangs).
class ModalScripts {
 public:
  template <class T>
  void When(std::function<void(T*)> script, int timeoutMs = 10000) {
    auto timer = std::make_unique<TTimer>(nullptr);
    TTimer* t = timer.get();
    auto ticks = std::make_shared<int>(0);
    t->SetInterval(10);
    t->OnTimer = [t, script, ticks, timeoutMs](TObject*) {
      for (int i = Screen->FormCount() - 1; i >= 0; --i) {
        auto* form = dynamic_cast<T*>(Screen->Forms(i));
        if (form && form->FormState().Contains(fsModal) && form->Showing()) {
          t->SetEnabled(false);
          script(form);
          return;
        }
      }
      if (++*ticks * 10 > timeoutMs) {
        t->SetEnabled(false);
        ADD_FAILURE() << "no modal window of the class expected showed";
        for (int i = Screen->FormCount() - 1; i >= 0; --i)
          if (Screen->Forms(i)->FormState().Contains(fsModal)) {
            Screen->Forms(i)->SetModalResult(mrCancel);
            break;
          }
      }
    };
    t->SetEnabled(true);
    FTimers.push_back(std::move(timer));
  }

 private:
  std::vector<std::unique_ptr<TTimer>> FTimers;
};

// The text pdftotext reads from a PDF (pages end in a form feed), in 1251; "" when it cannot.
inline AnsiString PdfText(const AnsiString& pdf) {
  const AnsiString txt = pdf + ".txt";
  int code = -1;
  if (!ExecuteProcess("pdftotext", {"-enc", "UTF-8", "-layout", pdf, txt}, "", code) || code != 0) return "";
  AnsiString bytes;
  ReadFileContents(txt, bytes);
  return Utf8ToAnsi(bytes);
}

// What a program writes to its standard output (run through the shell, its output into a file
// beside `scratch`); "" when it cannot run.
inline AnsiString CommandOutput(const AnsiString& command, const AnsiString& scratch) {
  const AnsiString out = scratch + ".out";
  int code = -1;
  if (!ExecuteProcess("sh", {"-c", command + " > '" + out + "' 2>&1"}, "", code)) return "";
  AnsiString bytes;
  ReadFileContents(out, bytes);
  return bytes;
}

// The pages of a PDF's text.
inline std::vector<AnsiString> PdfPages(const AnsiString& pdf) {
  std::vector<AnsiString> pages;
  AnsiString text = PdfText(pdf);
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\f') {
      pages.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  return pages;
}

// A report owned by owner, loaded from the template the builder holds, that prepares without
// the progress window.
inline TfrReport* LoadedReport(TfrTemplateBuilder& b, TComponent* owner) {
  TMemoryStream s;
  b.SaveToStream(s);
  s.SetPosition(0);
  auto* report = new TfrReport(owner);
  report->LoadFromStream(s);
  report->ShowProgress = false;
  return report;
}

// A report of `pages` pages, each holding one text "Page N" (and the page's own text when given)
// on the virtual printer, prepared without the progress window.
class PagedReport {
 public:
  explicit PagedReport(int pages, const AnsiString& extra = AnsiString()) {
    TfrTemplateBuilder b;
    b.Page().Margins(40, 40, 40, 40);
    TfrBandView& data = b.Band(btMasterData, 60, 30, IntToStr(pages));
    data.Flags |= flBandNewPageAfter;
    b.Memo(60, 60, 400, 30, "Page [PAGE#]" + extra).Font.SetName("Arial");
    b.Band(btPageFooter, 300, 20);
    b.Memo(60, 300, 300, 20, "Footer [PAGE#]");
    Report = LoadedReport(b, &Owner);
  }
  TComponent Owner{nullptr};
  TfrReport* Report = nullptr;
};

// A test whose reports print to a PDF file: the program's printer on a scripted print system,
// its output going to `pdf`.
class PdfPrintTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Application->Initialize();
    previous = SetPrinter(&printer);
    printer.SetOutputFileName(pdf);
    frPrinter().DetachPrinter();
  }
  void TearDown() override {
    SetPrinter(nullptr);
    frPrinter().DetachPrinter();
    EngineTest::TearDown();
  }
  TTempDirectory dir;
  AnsiString pdf = dir.File("job.pdf");
  TScriptedPrintSystem system{{"Office", "Hall"}, "Hall"};
  TPrinter printer;
  TPrinter* previous = nullptr;
};

}  // namespace frtest
