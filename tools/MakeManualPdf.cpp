// Turns the operator's manual (a UTF-8 text: "# " a title, "## " a section, blank lines between
// paragraphs) into the PDF the program's Help opens, through the program's own PDF printer.
//
//   MakeManualPdf <manual.txt> <output.pdf>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/Printers.h"

namespace {

// One title, section or paragraph of the manual, kept in file order.
struct TBlock {
  int Level;  // 1 title, 2 section, 0 paragraph
  AnsiString Text;
};

// Reads the text line by line, trimming each line, and joins runs of other lines into one
// paragraph with single spaces; a blank line or a heading ends the paragraph. For example, "#
// A\nb\nc\n\n## D" gives {1,"A"}, {0,"b c"}, {2,"D"}.
std::vector<TBlock> ReadBlocks(const AnsiString& text) {
  std::vector<TBlock> blocks;
  AnsiString paragraph;
  const auto flush = [&] {
    if (!paragraph.empty()) blocks.push_back({0, paragraph});
    paragraph.clear();
  };
  std::size_t start = 0;
  // The loop runs while start <= size so that a last line without a newline is still read. The
  // break stops after the line that reaches the end; empty text gives no blocks.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == AnsiString::npos) end = text.size();
    AnsiString line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) {
      flush();
    } else if (line.rfind("## ", 0) == 0) {
      flush();
      blocks.push_back({2, line.substr(3)});
    } else if (line.rfind("# ", 0) == 0) {
      flush();
      blocks.push_back({1, line.substr(2)});
    } else {
      paragraph += paragraph.empty() ? line : " " + line;
    }
    if (end == text.size()) break;
  }
  flush();
  return blocks;
}

// The words of the text in lines no wider than `width`.
std::vector<AnsiString> Wrap(TCanvas* canvas, const AnsiString& text, int width) {
  std::vector<AnsiString> lines;
  AnsiString line;
  std::size_t i = 0;
  // Words are split on single spaces and empty ones are skipped, so runs of spaces collapse. A
  // word wider than width still gets a line of its own, because a break happens only when the line
  // already holds a word.
  while (i < text.size()) {
    std::size_t j = text.find(' ', i);
    if (j == AnsiString::npos) j = text.size();
    const AnsiString word = text.substr(i, j - i);
    i = j + 1;
    if (word.empty()) continue;
    const AnsiString candidate = line.empty() ? word : line + " " + word;
    if (!line.empty() && canvas->TextWidth(candidate) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: MakeManualPdf <manual.txt> <output.pdf>\n");
    return 2;
  }
  AnsiString source;
  if (!ReadFileContents(argv[1], source)) {
    std::fprintf(stderr, "MakeManualPdf: cannot read %s\n", argv[1]);
    return 1;
  }
  // The manual is read as UTF-8 and converted before parsing, so the canvas draws the converted
  // text.
  const std::vector<TBlock> blocks = ReadBlocks(Utf8ToAnsi(source));
  try {
    Application->Initialize();
    TPrinter* printer = Printer();
    // Output goes to the PDF printer, written to the second argument. The document title is the
    // first block's text, or the fixed name when the manual is empty.
    printer->SetPrinterIndex(printer->PdfPrinterIndex());
    printer->SetOutputFileName(argv[2]);
    printer->SetTitle(blocks.empty() ? AnsiString("dorvik") : blocks.front().Text);
    printer->BeginDoc();
    TCanvas* c = printer->Canvas();
    const int dpi = printer->XDpi();
    // For example, at 600 dpi the margin is 400 units.
    const int margin = dpi * 2 / 3;  // about 17 mm inside the printable area
    const int width = printer->PageWidth() - 2 * margin;
    const int bottom = printer->PageHeight() - margin;
    int y = margin;
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetName("Arial");
    for (const TBlock& b : blocks) {
      c->Font()->SetSize(b.Level == 1 ? 16 : b.Level == 2 ? 13 : 11);
      c->Font()->SetStyle(b.Level ? TFontStyles{fsBold} : TFontStyles{});
      // Line height is the height of a sample with tall and descending letters plus a fifth; for
      // example, 50 becomes 60. It is measured after the font is set, so it follows each block's
      // size.
      const int lineHeight = c->TextHeight("Жy") * 6 / 5;
      // Sections get an extra half line above them.
      if (b.Level == 2) y += lineHeight / 2;
      // A section title does not stay alone at the foot of a page.
      if (b.Level && y + 3 * lineHeight > bottom) {
        printer->NewPage();
        y = margin;
      }
      for (const AnsiString& line : Wrap(c, b.Text, width)) {
        // Each wrapped line starts a new page when it would cross the bottom margin.
        if (y + lineHeight > bottom) {
          printer->NewPage();
          y = margin;
        }
        c->TextOut(margin, y, line);
        y += lineHeight;
      }
      // Half a line of space follows every block.
      y += lineHeight / 2;
    }
    printer->EndDoc();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "MakeManualPdf: %s\n", AnsiToUtf8(e.what()).c_str());
    return 1;
  }
  DoneApplication();
  return 0;
}
