/*
 * Checks how filter strings split into description and mask pairs, how masks match file names, how
 * save and open dialogs turn the user's choice into FileName and Files, and how the clipboard
 * gathers several formats into one write. Scripted dialog and message-box objects queue the
 * answers and record each call, so Execute runs without a user. An in-memory clipboard counts the
 * writes that reach the desktop side and keeps what was written.
 */
#include <gtest/gtest.h>

#include "framework/ui/Clipbrd.h"
#include "framework/ui/Dialogs.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"

// ---- File masks and dialogs ------------------------------------------------------------------------------

TEST(FileMask, RegisterFiltersMatchWithoutRegardToCase) {
  // The string alternates description and mask, so three pairs give three filters; each mask holds
  // five '?'.
  std::vector<TFileFilter> filters = ParseFileFilter(
      "Реестр получателей до 1.5 лет|sobes?????.dbf|"
      "Реестры получателей материнских пособий|MBENF?????.dbf|"
      "Реестры получателей материнских пособий xml|MBENF?????.xml|"_a);
  ASSERT_EQ(filters.size(), 3u);
  EXPECT_EQ(filters[0].Description, "Реестр получателей до 1.5 лет"_a);
  EXPECT_TRUE(MatchesFilter("/home/op/DB/SOBES08030.DBF", filters[0])) << "upper-case name, lower-case mask";
  EXPECT_TRUE(MatchesFilter("SOBES08030.dbf", filters[0]));
  EXPECT_TRUE(MatchesFilter("mbenf08030.dbf", filters[1]));
  // "SOBES0803" has four characters where the mask wants five, and "SOBES080301" has six, so both
  // fail.
  EXPECT_FALSE(MatchesFilter("SOBES0803.dbf", filters[0])) << "'?' stands for exactly one character";
  EXPECT_FALSE(MatchesFilter("SOBES080301.dbf", filters[0]));
  EXPECT_FALSE(MatchesFilter("MBENF08030.dbf", filters[2]));
  // The directory part would fit filters[0], but only "MBENF08030.txt" is tested, and its
  // extension is not ".dbf".
  EXPECT_FALSE(MatchesFilter("/x/sobes08030.dbf/MBENF08030.txt", filters[1])) << "only the name part counts";

  std::vector<TFileFilter> archive =
      ParseFileFilter("Файлы материнских пособий (архив)|MBENF*.rar; MBENF*.zip"_a);
  ASSERT_EQ(archive.size(), 1u);
  // The space after ';' must be trimmed, or the second mask would start with a blank and never
  // match.
  ASSERT_EQ(archive[0].Masks.size(), 2u) << "masks split at ';' and trimmed";
  EXPECT_TRUE(MatchesFilter("mbenf08032.ZIP", archive[0]));
  EXPECT_FALSE(MatchesFilter("mbenf08032.7z", archive[0]));
}

TEST(FileMask, StarsBacktrackAndCyrillicFoldsCase) {
  EXPECT_TRUE(MatchesMask("a.b.c.txt", "*.txt"));
  // If '*' first matches nothing, "ab?" takes "abc" and leaves "abd" over, so the star must take
  // "abc" back to let "ab?" match "abd".
  EXPECT_TRUE(MatchesMask("abcabd", "*ab?"));
  EXPECT_TRUE(MatchesMask("", "*"));
  EXPECT_FALSE(MatchesMask("", "?"));
  EXPECT_TRUE(MatchesMask("ОТЧЁТ.frf"_a, "отчёт*"_a));
  EXPECT_FALSE(MatchesMask("report.frf", "*.frx"));
  EXPECT_TRUE(MatchesMask("x", "**x**"));
  EXPECT_TRUE(ParseFileFilter("").empty());
  // "Lonely" has no mask after it, so only the "All" pair is kept.
  EXPECT_EQ(ParseFileFilter("All|*.*|Lonely").size(), 1u) << "a description without masks is skipped";
}

TEST(FileDialog, ChosenNameGetsTheDefaultExtensionAndTheFilterInUse) {
  TComponent owner(nullptr);
  auto* dlg = new TSaveDialog(&owner);
  dlg->SetDefaultExt("rar");
  dlg->SetInitialDir("/r/OUT");
  dlg->SetFileName("SOBES08012.rar");
  dlg->SetFilter("Архив|SOBES*.rar;SOBES*.zip|Таблица|SOBES*.dbf"_a);
  dlg->SetOptions({ofOverwritePrompt, ofCreatePrompt});
  TScriptedFileDialogs script;
  // The script hands out results in order: this choice with filter 1 answers the first Execute,
  // the Cancel answers the second, and nothing is left for the third.
  script.Choose({"/r/OUT/SOBES08012"}, 1);
  script.Cancel();
  // The archive named does not exist yet: the dialog asks whether to create it, and the user agrees.
  TScriptedMessageBoxes boxes;
  boxes.Answer(mrYes);
  int shown = 0, closed = 0;
  dlg->OnShow = [&](TObject*) { ++shown; };
  dlg->OnClose = [&](TObject*) { ++closed; };

  ASSERT_TRUE(dlg->Execute());
  // The chosen name has no extension, so DefaultExt "rar" is appended.
  EXPECT_EQ(dlg->FileName(), "/r/OUT/SOBES08012.rar");
  EXPECT_EQ(dlg->Files()->Count(), 1);
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_TRUE(script.Shown()[0].IsSave);
  EXPECT_EQ(script.Shown()[0].InitialDir, "/r/OUT");
  EXPECT_EQ(script.Shown()[0].FileName, "SOBES08012.rar") << "the proposed name reaches the dialog";
  EXPECT_TRUE(script.Shown()[0].Options.Contains(ofCreatePrompt));
  ASSERT_EQ(boxes.Calls().size(), 1u) << "one question, for the new file";
  EXPECT_NE(boxes.Calls()[0].Text.find("/r/OUT/SOBES08012"), AnsiString::npos);
  EXPECT_TRUE(boxes.Calls()[0].Buttons.Contains(mbNo));

  // A filter index set by the program survives a cancelled run.
  dlg->SetFilterIndex(2);
  EXPECT_FALSE(dlg->Execute()) << "cancelled";
  EXPECT_EQ(dlg->FileName(), "/r/OUT/SOBES08012.rar") << "a cancel keeps the last choice";
  EXPECT_EQ(dlg->FilterIndex(), 2);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(closed, 2);
  EXPECT_FALSE(dlg->Execute()) << "an empty script cancels";

  auto* open = new TOpenDialog(&owner);
  // A leading dot is stripped when the default extension is stored.
  open->SetDefaultExt(".dbf");
  EXPECT_EQ(open->DefaultExt(), "dbf");
  // Two names come with filter 3. The first keeps its own extension, the second gets ".dbf", and
  // FileName is the first entry of Files.
  script.Choose({"/r/DB/sobes08030.DBF", "/r/DB/x"}, 3);
  ASSERT_TRUE(open->Execute());
  EXPECT_EQ(open->FileName(), "/r/DB/sobes08030.DBF") << "a name with an extension keeps it";
  EXPECT_EQ(open->Files()->Strings(1), "/r/DB/x.dbf");
  EXPECT_EQ(open->FilterIndex(), 3);
}

// ---- Clipboard --------------------------------------------------------------------------------------------

TEST(Clipboard, OneCopyOffersTextAndEveryCustomFormatTogether) {
  TMemoryClipboard memory;
  // Format names are matched without regard to case, and registered formats get numbers from
  // 0xC000 up.
  unsigned vcl = RegisterClipboardFormat("VCLDBIF");
  unsigned csv = RegisterClipboardFormat("Csv");
  unsigned rtf = RegisterClipboardFormat("Rich Text Format");
  EXPECT_EQ(RegisterClipboardFormat("vcldbif"), vcl) << "the same name is the same format";
  EXPECT_GE(vcl, 0xC000u);
  EXPECT_NE(vcl, csv);
  EXPECT_EQ(GetClipboardFormatName(csv), "Csv");
  EXPECT_EQ(ClipboardFormatMimeType(rtf), "text/rtf");
  EXPECT_EQ(ClipboardFormatMimeType(CF_UNICODETEXT), "text/plain");

  // Because the length is given, the zero bytes at the start and in the middle stay in the string,
  // which holds nine bytes.
  std::string binary("\x00\x01\xff\x00VCL\r\n", 9);
  TClipboard* cb = Clipboard();
  // Open starts a bracket. Each Set inside it is held back, and all four formats go out in one
  // write at the matching Close.
  cb->Open();
  cb->SetAsText("Иванов\tИван\r\n"_a);
  cb->SetAsBytes(csv, "a;b\r\n");
  cb->SetBuffer(vcl, binary.data(), binary.size());
  cb->SetAsBytes(rtf, "{\\rtf1 x}");
  EXPECT_EQ(memory.Writes, 0) << "nothing reaches the desktop before the last Close";
  EXPECT_TRUE(cb->HasFormat(vcl)) << "reads inside the bracket see the pending data";
  cb->Close();
  EXPECT_EQ(memory.Writes, 1);
  EXPECT_EQ(cb->FormatCount(), 4);
  EXPECT_EQ(cb->GetAsBytes(vcl), binary) << "bytes round-trip, zeros included";
  EXPECT_EQ(cb->AsText(), "Иванов\tИван\r\n"_a);
  // CF_TEXT is stored with a terminating zero, so its bytes are AsText plus one.
  EXPECT_EQ(cb->GetAsBytes(CF_TEXT), cb->AsText() + '\0') << "clipboard memory ends text with a zero";
  EXPECT_EQ(memory.Read()[0].Data, AnsiToUtf8("Иванов\tИван\r\n"_a)) << "the desktop gets UTF-8 text";

  cb->SetAsText("new");  // a change outside a bracket replaces everything
  EXPECT_FALSE(cb->HasFormat(vcl));
  EXPECT_TRUE(cb->HasFormat(CF_TEXT));
  EXPECT_EQ(cb->Formats(0), CF_TEXT);
  cb->Clear();
  EXPECT_EQ(cb->FormatCount(), 0);
  EXPECT_EQ(cb->GetAsBytes(vcl), "");
  cb->Close();  // an unmatched Close does nothing
  // An unregistered format number throws, and the clipboard is left closed.
  EXPECT_THROW(cb->SetAsBytes(0x7777, "x"), Exception);
  EXPECT_FALSE(cb->IsOpen());
}
