// The record cache and the block-stored order at sizes past one block: every walk (forward,
// backward, sorted) reads what the file holds; other tables' and other processes' changes show
// where they must; the order survives many inserts and removals as a plain list would.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "framework/base/tests/ChildProcess.h"
#include "storage/DbfCodec.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

// LNAME of every record as the file holds it, by record number.
std::vector<std::string> FileNames(const AnsiString& path) {
  // Reads the raw bytes, without the table code, so the walks below are checked against the file
  // itself. The header length and the record size are the 16-bit values at offsets 8 and 10.
  const std::string bytes = Bytes(path);
  const auto* b = reinterpret_cast<const Byte*>(bytes.data());
  const int header = dbf::GetU16(b + 8), size = dbf::GetU16(b + 10);
  std::vector<std::string> names;
  // Record n starts at header + n * size. Its first byte is the flag byte, and the 20 bytes after
  // it are LNAME.
  for (std::uint32_t n = 0; n < CountOf(bytes); ++n) {
    std::string name = bytes.substr(std::size_t(header + n * size + 1), 20);
    // Trailing blanks are cut. An all-blank name gives npos, and npos + 1 wraps to 0, so the whole
    // name is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    // Only records whose flag byte is a blank are kept, so the list holds live records in
    // record-number order.
    if (bytes[std::size_t(header + n * size)] == ' ') names.push_back(name);
  }
  return names;
}

}  // namespace

TEST(DbfRecordCache, WalksOverManyBlocksReadTheFile) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  const int n = 3000;  // 52-byte records: about two and a half 64 KB blocks
  {
    TRegister r(path, true);
    r.T->Open();
    // 7919 shares no factor with 3000, so i * 7919 % 3000 is a permutation. The names are unique
    // and unsorted; for example, i = 1 gives "N1919".
    for (int i = 0; i < n; ++i) r.Add("N" + std::to_string((i * 7919) % n));
    r.T->First();
    for (int i = 0; i < n; i += 3) {  // every third record deleted, one by one
      r.T->Delete();
      r.T->MoveBy(2);
    }
  }
  const std::vector<std::string> expected = FileNames(path);
  // (n + 2) / 3 counts the deleted records. For n = 3000 that is 1000, so 2000 live names must be
  // left.
  ASSERT_EQ(expected.size(), std::size_t(n - (n + 2) / 3));
  TRegister r(path);
  r.T->Open();
  EXPECT_EQ(r.Names(), expected);
  std::vector<std::string> backward;
  // Walks from Last back to Bof. The list is then reversed so it can be compared with the forward
  // order.
  for (r.T->Last(); !r.T->Bof(); r.T->Prior()) backward.push_back(r.F("LNAME")->AsString());
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, expected);
  // Sorted, the walk jumps between blocks.
  r.T->SortByField(r.F("LNAME"), true);
  std::vector<std::string> sorted = expected;
  // The test expects SortByField with true to match this descending order.
  std::sort(sorted.begin(), sorted.end(), std::greater<>());
  EXPECT_EQ(r.Names(), sorted);
  EXPECT_EQ(r.T->RecordCount(), int(expected.size()));
}

TEST(DbfRecordCache, AnotherProcessesChangesShowWhenMovingOver) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  {
    TRegister r(path);
    r.T->Open();
    for (const char* name : {"A", "B", "C"}) r.Add(name);
  }
  TRegister r(path);
  r.T->Open();
  r.T->First();
  EXPECT_EQ(r.F("LNAME")->AsString(), "A");

  // The child writes one byte on this pipe when its changes are done. Its exit status is 0, or 1
  // if the table raised, or 2 if the write failed, as the message at the Wait explains.
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int status = 0;
    try {
      // The child opens its own table on the same file. It deletes B, the second record, and edits
      // FNAME of the last record, C.
      TRegister c(path);
      c.T->Open();
      c.T->Next();
      c.T->Delete();  // B
      c.T->Last();
      c.T->Edit();
      c.F("FNAME")->SetAsString("edited");
      c.T->Post();
    } catch (...) {
      status = 1;
    }
    if (write(done[1], "x", 1) != 1) status = 2;
    // _exit ends the child without running atexit handlers or flushing the stdio buffers it
    // inherited from the parent.
    _exit(status);
  }
  char x;
  // Blocks until the child has written. Wait then checks that it ended with 0.
  ASSERT_EQ(read(done[0], &x, 1), 1);
  ASSERT_EQ(child_process::Wait(pid), child_process::EndedWith(0))
      << "1: the other copy raised; 2: a pipe broke";
  close(done[0]);
  close(done[1]);

  // The parent's cursor sat on A before the child ran. Without a refresh, Next must skip the
  // deleted B and show C with the child's edit.
  r.T->Next();  // B, deleted meanwhile, is passed over
  EXPECT_EQ(r.F("LNAME")->AsString(), "C");
  EXPECT_EQ(r.F("FNAME")->AsString(), "edited");
  r.T->Refresh();
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"A", "C"}));
}

TEST(DbfOrderBlocks, ManyInsertsAndRemovalsAgreeWithAPlainList) {
  std::mt19937 rng(5);
  for (bool sorted : {false, true}) {
    dbf::TDbfOrder o;
    std::vector<dbf::TEntry> plain;  // kept in the same order by brute force
    // Sorted orders compare by key first and break ties by RecNo. Unsorted orders use RecNo alone.
    auto before = [sorted](const dbf::TEntry& a, const dbf::TEntry& b) {
      if (sorted && a.Key != b.Key) return dbf::TDbfOrder::CompareKeys(a.Key, b.Key) < 0;
      return a.RecNo < b.RecNo;
    };
    o.Assign({}, sorted, false);
    std::int32_t next = 0;
    for (int step = 0; step < 12000; ++step) {
      // The first 3000 steps always insert. After that, rng() % 5 < 3 inserts three times in five,
      // and removal happens only when there is something to remove.
      const bool insert = plain.empty() || rng() % 5 < 3 || step < 3000;
      if (insert) {
        // Keys are two random letters, 676 in all, so equal keys are common. RecNo always grows,
        // so upper_bound puts a new entry after every entry with the same key.
        dbf::TEntry e{next++, sorted ? std::string(1, char('a' + rng() % 26)) + char('a' + rng() % 26) : ""};
        o.Insert(e);
        plain.insert(std::upper_bound(plain.begin(), plain.end(), e, before), e);
      } else {
        const int i = int(rng() % plain.size());
        o.RemoveAt(i);
        plain.erase(plain.begin() + i);
      }
      // Every 1000 steps, both the order of entries and IndexOf are checked against the plain
      // list, 12 times per mode.
      if (step % 1000 == 999) {
        ASSERT_EQ(o.Count(), int(plain.size()));
        for (int i = 0; i < o.Count(); ++i) {
          ASSERT_EQ(o.Entry(i).RecNo, plain[std::size_t(i)].RecNo) << i;
          ASSERT_EQ(o.IndexOf(plain[std::size_t(i)].RecNo), i);
        }
      }
    }
    // Removing everything leaves an empty order that takes entries again.
    while (o.Count() > 0) o.RemoveAt(o.Count() / 2);
    // An emptied order has position -1 and finds nothing. An insert then lands at index 0.
    EXPECT_EQ(o.Position(), -1);
    EXPECT_EQ(o.IndexOf(0), -1);
    EXPECT_EQ(o.Insert({7, "x"}), 0);
    EXPECT_EQ(o.IndexOf(7), 0);
  }
}

TEST(DbfCodecNumbers, FixedPointTextReadsAsTheGeneralParserReadsIt) {
  dbf::TColumn c;
  c.Name = "SUM";
  c.Type = 'N';
  c.Length = 20;
  c.Decimals = 2;
  std::mt19937_64 rng(3);
  std::vector<std::string> texts = {"0.00", "-0.00", "123.45", "-123.45", ".5", "5.", "-.25", "0.1",
                                    "999999999999999", "1234567890123456.78", "99999999999999.99",
                                    "1e5", "00012.50", "12.3.4", "-", ".", "abc", "+7.25"};
  for (int i = 0; i < 5000; ++i) {
    char text[40];
    // Texts have 0 to 5 decimals. The values are a whole number below 2e12, divided by 1 to 10000,
    // minus 1e6, so both signs and many magnitudes occur.
    std::snprintf(text, sizeof text, "%.*f", int(rng() % 6),
                  double(std::int64_t(rng() % 2000000000000)) / double(1 + rng() % 10000) - 1e6);
    texts.push_back(text);
  }
  for (const std::string& t : texts) {
    std::string column(20, ' ');
    // Each text is right-aligned in the 20-byte column, with blanks on its left.
    column.replace(20 - std::min<std::size_t>(t.size(), 20), std::min<std::size_t>(t.size(), 20), t);
    double got = -1;
    ASSERT_TRUE(dbf::DecodeColumn(c, dbf::TNative::Float, 0, reinterpret_cast<const Byte*>(column.data()), &got));
    char* end = nullptr;
    // A leading '+' is dropped before strtod. For example, "+7.25" is expected as 7.25.
    const std::string body = t[0] == '+' ? t.substr(1) : t;
    double want = std::strtod(body.c_str(), &end);
    // strtod stops early on "12.3.4" and reads nothing of "-" or ".", so those expect 0. "1e5" is
    // read whole, so the decoder must give 100000.
    if (body.empty() || *end != 0) want = 0;  // not a number reads as 0
    EXPECT_EQ(got, want) << t;
    // Signs are compared too, so "-0.00" must decode as negative zero, while "-" decodes as a
    // positive 0.
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << t;
  }
}

TEST(DbfRecordCache, AFileCutShortUnderTheTableIsAnErrorNotACrash) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  {
    TRegister r(path, true);
    r.T->Open();
    for (int i = 0; i < 3000; ++i) r.Add("N" + std::to_string(i));
  }
  TRegister r(path);
  r.T->Open();
  r.T->First();
  // Another program (not this one: it never cuts a file another table holds) cuts the file to
  // its first records.
  ASSERT_EQ(truncate(path.c_str(), 193 + 100 * 52), 0);
  // Starts at 1 for the record First reached. Each Next that lands before Eof or an error adds
  // one.
  int rows = 1;
  bool failed = false;
  try {
    for (r.T->Next(); !r.T->Eof(); r.T->Next()) ++rows;
  } catch (const EDBFError& e) {
    failed = true;
    EXPECT_TRUE(SpeaksRussianNaming(e.Message(), path)) << AnsiToUtf8(e.Message());
  }
  EXPECT_TRUE(failed);
  EXPECT_GE(rows, 100);
  EXPECT_LT(rows, 3000);
  r.T->Close();
  // The header counts more than the file holds: said so, with what to do.
  try {
    // The header now counts more records than the file holds. The message must name the file and
    // tell the user to restore it from a backup.
    r.T->Open();
    ADD_FAILURE() << "a file cut short opened";
  } catch (const EDBFError& e) {
    EXPECT_TRUE(SpeaksRussianNaming(e.Message(), path)) << AnsiToUtf8(e.Message());
    EXPECT_NE(e.Message().find("восстановите файл из резервной копии"_a), AnsiString::npos)
        << AnsiToUtf8(e.Message());
  }
}

TEST(DbfCodecText, TrailingBlanksAndControlBytesGoAtEveryWidth) {
  std::mt19937 rng(9);
  // Blanks are weighted three times, and bytes at and below 0x20 sit among printable and high
  // bytes. Runs of them therefore end the text or fall inside it.
  const Byte alphabet[] = {' ', ' ', ' ', 0x00, 0x14, 0x1F, 0x20, 0x21, 'A', 0x7F, 0x80, 0xA0, 0xE0, 0xFF};
  for (int width = 1; width <= 130; ++width) {
    dbf::TColumn c;
    c.Name = "T";
    c.Type = 'C';
    c.Length = width;
    for (int round = 0; round < 40; ++round) {
      std::string column(std::size_t(width), ' ');
      const int text = int(rng() % std::uint32_t(width + 1));  // the rest stays blank
      for (int i = 0; i < text; ++i) column[std::size_t(i)] = char(alphabet[rng() % sizeof alphabet]);
      std::string expected = column;
      while (!expected.empty() && Byte(expected.back()) <= ' ') expected.pop_back();
      // 0x55 fills the buffer, so a missing terminator or a byte written past it shows up in the
      // checks below.
      std::string out(std::size_t(width) + 1, '\x55');
      ASSERT_TRUE(dbf::DecodeColumn(c, dbf::TNative::String, width, reinterpret_cast<const Byte*>(column.data()),
                                    out.data()));
      ASSERT_EQ(out.substr(0, expected.size()), expected) << width;
      ASSERT_EQ(out[expected.size()], '\0') << width;
    }
  }
}
