// An office of workstations posting to registers on a file server, through what a file server and
// an office's computers do to it: two reach the share through smbnetfs (a Samba server of the
// test's own) and one through sshfs (an SSH server of the test's own serving the same folder),
// all three posting to one register; a fourth, on the sshfs workstation's computer, posts to a
// register of the version before (the office has not converted it yet). Each workstation is a
// process that appends records as fast as it can, retrying a post that was refused as an operator
// would, and writes down every post it was told succeeded and every refusal it met, with the time.
// Round after round:
//   - a workstation is killed (and started again);
//   - one is stopped longer than the still time (a computer suspended) and continued;
//   - the Samba server is killed and started again;
//   - one computer's client of the share is killed and mounted again;
//   - the SSH server's sessions hang longer than the still time and go on (what the sshfs
//     workstation sent meanwhile is carried out late);
//   - the workstations close the register, a computer packs it and stands still (its lid closed)
//     right before it would put the packed file in place, the others open the register again and
//     post, and the packing computer wakes: it must refuse, saying why, and put nothing in place;
//   - the same with a conversion of the older register.
// At the end every acknowledged record is in its file exactly once, as dbfread reads it on the
// server's own disk, the header counts only what the file holds, and every refusal said what was
// true at its time: the words each kind of event may bring are in a table (kWhen) below, and
// some words are true of nothing these rounds do (a register missing, replaced, a full disk, an
// add from a file).
//
// BR_SHARE_ROUNDS sets how many rounds of each kind run (2 by default; the office trials run 60),
// BR_SHARE_SEED the order of the workstations events pick.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <typeinfo>

#include "framework/base/FileRefusal.h"
#include "framework/base/tests/AnyShare.h"
#include "framework/base/tests/ChildProcess.h"
#include "storage/tests/PeerWitness.h"
#include "storage/tests/StopsBeforeTheSwap.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

// The register the office posts to, and one of the version before that a conversion is tried on.
const AnsiString kName = "SOBES08011.dbf";
const AnsiString kOldName = "SOBES08012.dbf";
constexpr int kOldVersion = 2;

// The still time is cut short for the test, but stays longer than a client of the share holds a
// write it could not send (smbnetfs gives up after its time-out, two seconds here; sshfs after
// ServerAliveInterval × ServerAliveCountMax; a minute of stillness in an office is far longer
// than either): a write sent before a server restart or into a hung server and held by the
// holder's client must not land after another workstation took the lock over.
constexpr auto kBeat = std::chrono::milliseconds(100);
constexpr auto kStillFor = std::chrono::milliseconds(7000);
static_assert(std::chrono::seconds(2 * share_test::TSshShare::kAliveInterval * share_test::TSshShare::kAliveCount) <=
                  kStillFor,
              "the sshfs mounts give up on a hung server well within the still time");

// Workstations 0 and 1 through smbnetfs, 2 through sshfs, all posting to kName; 3 on the computer
// of workstation 2 (through its mount), posting to kOldName.
constexpr int kWorkstations = 4;
constexpr int kMounts = share_test::TMixedShare::kWorkstations;
int MountOf(int ws) { return ws < kMounts ? ws : 2; }
bool OnOld(int ws) { return ws == 3; }
const char* MountName(int mount) { return mount < 2 ? "smbnetfs" : "sshfs"; }

int Rounds() {
  const char* text = std::getenv("BR_SHARE_ROUNDS");
  const int rounds = text ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : 2;
}

unsigned Seed() {
  const char* text = std::getenv("BR_SHARE_SEED");
  return text && *text ? unsigned(std::strtoul(text, nullptr, 10)) : 12345u;
}

// Milliseconds on the steady clock, which every process of the test shares.
long long SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A number written in a small file; 0 where there is none.
int NumberIn(const std::string& file) {
  std::ifstream in(file);
  int n = 0;
  in >> n;
  return n;
}

// Writes a refusal down as one line, "<ms> <step> <words in UTF-8>" (the step: what the
// workstation was doing, and the kind of the exception), flushed at once (a kill must not lose it).
void WriteDown(std::ofstream& out, const char* step, const Exception& e) {
  std::string words = AnsiToUtf8(e.Message());
  for (char& c : words)
    if (c == '\n' || c == '\r') c = ' ';
  const char* kind = typeid(e).name();
  while (*kind >= '0' && *kind <= '9') ++kind;
  out << SteadyMs() << " " << step << "/" << kind << " " << words << "\n" << std::flush;
}

// What one workstation process is given.
struct TStation {
  AnsiString Path;     // the register
  int Version = 3;     // the version it opens the register at
  std::string Tag;     // its records are "<tag>-<n>"
  std::string Log;     // each post it was told was made: "<name> <ms>"
  std::string Refused; // each refusal: "<ms> <words>"
  std::string Pause;   // while this file holds a number, the register stays closed
  std::string Idle;    // the number of the pause it has closed the register for
  std::string Stop;    // once this file is there, it closes and ends
};

// One workstation: appends "<tag>-<n>" until the file Stop appears, writing down what it was told.
[[noreturn]] void Workstation(const TStation& s) {
  TFileSystem::SetLockBeat(kBeat, kStillFor);
  std::ofstream acknowledged(s.Log, std::ios::app), refused(s.Refused, std::ios::app);
  std::unique_ptr<TRegister> r;
  const auto close = [&] {
    try {
      if (r && r->T->Active()) r->T->Close();
    } catch (const Exception& e) {
      WriteDown(refused, "close", e);
    }
    r.reset();
  };
  int failures = 0;
  for (int n = 0; access(s.Stop.c_str(), F_OK) != 0;) {
    // A colleague is to pack or convert the register: it is closed here until they are done, as
    // an office's operators close it when told.
    if (const int pause = NumberIn(s.Pause)) {
      if (r) close();
      if (NumberIn(s.Idle) != pause) std::ofstream(s.Idle) << pause << "\n" << std::flush;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    const char* step = r ? "post" : "open";
    try {
      if (!r) {
        auto opened = std::make_unique<TRegister>(s.Path);
        opened->T->SetVers(s.Version);
        opened->T->Open();
        r = std::move(opened);
      }
      const std::string lname = s.Tag + "-" + std::to_string(n);
      r->Add(lname);
      acknowledged << lname << " " << SteadyMs() << "\n" << std::flush;
      ++n;
      failures = 0;
    } catch (const Exception& e) {
      WriteDown(refused, step, e);
      try {
        if (r && r->T->Active() && r->T->State() != dsBrowse) r->T->Cancel();
      } catch (...) {
        r.reset();
      }
      // A workstation whose posts keep failing is closed and opened again, as an operator
      // restarting the program would.
      if (++failures % 20 == 0) r.reset();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  close();
  _exit(0);
}

// A pack of the register (a conversion of the older one) through `path` by a process whose
// computer stands still right before it puts the new file in place (TStopsBeforeTheSwap tells
// the test through `told`). A refusal before that (a workstation's open not let go of yet) is
// written down and the operation asked again. Ends with 0 when it was refused, once woken, with
// the words for a computer that stood still; 2 when with other words, 3 when its file was put in
// place, 5 when it never came to put it.
enum class TSwapping { Pack, Conversion };
[[noreturn]] void StandsStillBeforeTheSwap(const AnsiString& path, TSwapping operation, int told,
                                           const std::string& refusedLog) {
  TFileSystem::SetLockBeat(kBeat, kStillFor);
  TStopsBeforeTheSwap service(told);
  SetFileSystem(&service);
  std::ofstream refused(refusedLog, std::ios::app);
  const auto until = std::chrono::steady_clock::now() + child_process::Deadline(std::chrono::minutes(1));
  for (;;) {
    try {
      TRegister r(path);
      if (operation == TSwapping::Pack) {
        r.T->PackTable();
      } else {
        r.T->OnUserConvert = ConvertByText;
        r.T->Open();
      }
      _exit(3);
    } catch (const Exception& e) {
      WriteDown(refused, service.Stopped() ? "woken" : "start", e);
      if (service.Stopped()) {
        const AnsiString& m = e.Message();
        const bool said = m.find(ClaimLostWords(path)) != AnsiString::npos &&
                          m.find(operation == TSwapping::Pack ? "Упаковка не выполнена"_a : "не преобразована"_a) !=
                              AnsiString::npos;
        _exit(said ? 0 : 2);
      }
      if (std::chrono::steady_clock::now() > until) _exit(5);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

// ---- What happened, and what may be said of it ------------------------------------------------

enum TKind { kKill, kStop, kServerRestart, kClientRestart, kServerHang, kPackStopped, kConversionStopped, kKinds };

const char* KindName(int kind) {
  static const char* const names[kKinds] = {
      "a workstation killed",    "a workstation stopped",   "the Samba server restarted",
      "a client restarted",      "the SSH server hung",     "a pack stood still",
      "a conversion stood still"};
  return kind >= 0 && kind < kKinds ? names[kind] : "nothing";
}

struct TEvent {
  int Kind = -1;
  int Target = -1;  // the workstation killed or stopped; the mount restarted, packing or converting
  long long Start = 0, End = 0;
};

// The workstations an event stood still: the one stopped, or every one on the computer that
// packed or converted (its lid was closed).
bool StoodStill(const TEvent& e, int ws) {
  if (e.Kind == kStop) return e.Target == ws;
  if (e.Kind == kPackStopped || e.Kind == kConversionStopped) return MountOf(ws) == e.Target;
  return false;
}
// Whether an event cut workstation `ws` off from the share for a while: its client restarted,
// the server its client reaches restarted or hung.
bool CutOff(const TEvent& e, int ws) {
  const int mount = MountOf(ws);
  if (e.Kind == kClientRestart) return e.Target == mount;
  if (e.Kind == kServerRestart) return mount < 2;
  if (e.Kind == kServerHang) return mount == 2;
  return false;
}
// Whether an event held the register `ws` posts to alone (a pack of it, a conversion of it).
bool HeldAlone(const TEvent& e, int ws) {
  return (e.Kind == kPackStopped && !OnOld(ws)) || (e.Kind == kConversionStopped && OnOld(ws));
}

// One refusal a workstation (or a packing or converting computer: Ws is then -1) met.
struct TRefusal {
  int Ws = -1;
  int Mount = -1;  // the mount it went through
  std::string Who;
  long long At = 0;
  std::string Step;   // what it was doing, and the exception's kind
  std::string Words;  // UTF-8
};

// A refusal said at `at` may tell of an event that ended up to this long before: the longest a
// post waits before it refuses (the header, 5 s; a share's client that does not answer, 8 s) and
// a moment.
constexpr long long kLingerMs = 10000;

bool Has(const std::string& words, const char* part) { return words.find(part) != std::string::npos; }

// Words that are true of nothing these rounds do: the registers are always there and nobody
// replaces them (a pack or a conversion that stood still puts nothing in place), the disk is far
// from full, the folder is writable, nobody adds records from a file, and no file is torn.
const char* NeverTrue(const std::string& w) {
  if (Has(w, "не найден") || Has(w, "Не найден")) return "the register is there";
  if (Has(w, "заменён или удалён")) return "nobody replaced or removed the register";
  if (Has(w, "Недостаточно места на диске") || Has(w, "на диске нет места")) return "the disk is far from full";
  if (Has(w, "добавляет записи") || Has(w, "Записи добавляет")) return "nobody adds records from a file";
  if (Has(w, "Недостаточно прав") || Has(w, "только для чтения")) return "the folder is writable by all";
  if (Has(w, "повреждён") || Has(w, "не читается")) return "no file is torn";
  return nullptr;
}

// A lock refusal names who holds the record and when it is let go: another computer and the
// seconds, or another window or program of this computer.
bool NamesHolderAndTime(const std::string& w) {
  static const std::regex other("Запись держит компьютер «.+?».*(через [0-9]+ с|не дольше [0-9]+ с)");
  static const std::regex here("Запись держит другое окно или другая программа на этом компьютере \\(«.+?»\\)");
  return std::regex_search(w, other) || std::regex_search(w, here);
}

// The words each kind of event may bring to a workstation it concerns (the table of what may be
// said when), and what "concerns" is:
//   «Запись заблокирована другим пользователем», naming the holder and the time
//       while a workstation stands still, a server restarts or hangs, a client restarts, or a
//       colleague packs or converts: a lock held by a computer still or cut off;
//   «связь с сетевой папкой потеряна»
//       the workstation's own client or server restarted or hung;
//   «не отвечает»
//       the same, and the workstation itself stood still (woken, its own client makes a new
//       connection to a server that gave it up); and through smbnetfs around any event, since that client answers every call
//       through a mount with an input-output error for a few seconds now and then while other
//       workstations change the folder (ShareCoordination's folders are made, taken over and
//       removed all through the events);
//   «пока этот компьютер не отвечал» (another took the file over)
//       the workstation itself stood still, or was cut off;
//   «открыт другой программой или другим пользователем»
//       its register held alone by a pack or a conversion, or a lock of its own taken over while
//       it stood still (the others hold it now);
//   «её упаковывает, преобразует или создаёт заново», «открыта в другом окне или другой программой»
//       its register held alone by a pack or a conversion.
// A pack or a conversion says only that it did not happen because its computer stood still, once
// woken, or, before it came to its swap, that a workstation still had the register open.
std::string Judge(const TRefusal& r, const std::vector<TEvent>& events, std::string& around) {
  const std::string& w = r.Words;
  around.clear();
  bool stoodStill = false, cutOff = false, heldAlone = false, othersStill = false, ownOperation = false;
  for (const TEvent& e : events) {
    if (e.Start > r.At + 1000 || e.End < r.At - kLingerMs) continue;
    around = KindName(e.Kind);
    if (r.Ws < 0) {
      ownOperation = ownOperation || e.Kind == kPackStopped || e.Kind == kConversionStopped;
      continue;
    }
    stoodStill = stoodStill || StoodStill(e, r.Ws);
    cutOff = cutOff || CutOff(e, r.Ws);
    heldAlone = heldAlone || HeldAlone(e, r.Ws);
    othersStill = othersStill || e.Kind != kKill;
  }
  if (const char* why = NeverTrue(w)) return why;
  if (r.Ws < 0) {
    if (!ownOperation) return "no pack or conversion at that time";
    if (r.Step.rfind("woken", 0) == 0)
      return Has(w, "пока этот компьютер не отвечал") &&
                     (Has(w, "Упаковка не выполнена") || Has(w, "не преобразована"))
                 ? std::string()
                 : "woken, a pack or a conversion whose claim was taken over says that its computer stood still";
    if (Has(w, "открыта в другом окне или другой программой")) return std::string();
    if (Has(w, "не отвечает") && r.Mount < 2) return std::string();
    return "words a pack or a conversion never says before it comes to its swap";
  }
  if (Has(w, "Запись заблокирована другим пользователем")) {
    if (!NamesHolderAndTime(w)) return "a lock refusal that names no holder or no time";
    return othersStill ? std::string() : "no computer stood still or was cut off";
  }
  if (Has(w, "пока этот компьютер не отвечал"))
    return stoodStill || cutOff ? std::string() : "this computer did not stand still nor was cut off";
  if (Has(w, "связь с сетевой папкой потеряна"))
    return cutOff ? std::string() : "its client and its server answered all the while";
  if (Has(w, "не отвечает"))
    return cutOff || stoodStill || (r.Mount < 2 && !around.empty()) ? std::string()
                                                                     : "its client and its server answered all the while";
  if (Has(w, "открыт другой программой или другим пользователем"))
    return heldAlone || stoodStill ? std::string() : "nobody packed or converted its register, nor did it stand still";
  if (Has(w, "её упаковывает, преобразует или создаёт заново") ||
      Has(w, "открыта в другом окне или другой программой"))
    return heldAlone ? std::string() : "nobody packed or converted its register";
  return "words these rounds never expect";
}

// The words with what changes from one refusal to the next (file names, numbers, computers) taken
// out, for counting refusals by their words.
std::string Shape(std::string w, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders)
    for (std::size_t at; !folder.empty() && (at = w.find(folder)) != std::string::npos;)
      w.replace(at, folder.size(), "…/");
  w = std::regex_replace(w, std::regex("«.*?»"), "«…»");
  w = std::regex_replace(w, std::regex("[0-9]+"), "N");
  return w.size() > 220 ? w.substr(0, 220) + "…" : w;
}

}  // namespace

TEST(ShareRounds, AnOfficeThroughKillsSuspensionsRestartsHangsAndStillPacksKeepsEveryRecordAndSaysWhatHappened) {
  share_test::TMixedShare share;
  BR_SHARE_UP_OR_SKIP(share);
  TFileSystem::SetLockBeat(kBeat, kStillFor);
  struct TRestore {
    ~TRestore() { TFileSystem::SetLockBeat(std::chrono::seconds(5), std::chrono::seconds(60)); }
  } restore;
  TRegister(share.Folder(0) + kName).T->CreateTable();
  MakeVersion2(share.Folder(0) + kOldName, [](TRegister&) {});
  TTempDirectory local;
  const auto file = [&](const std::string& name) { return AnsiToUtf8(local.File(name)); };
  const std::string stop = file("stop");
  const std::string pause[2] = {file("pause"), file("pause-old")};
  auto logOf = [&](int ws) { return file("ws" + std::to_string(ws)); };
  auto refusedBy = [&](int ws) { return file("ws" + std::to_string(ws) + ".refused"); };
  auto idleOf = [&](int ws) { return file("ws" + std::to_string(ws) + ".idle"); };
  int generation = 0;
  auto start = [&](int ws) {
    TStation s;
    s.Path = share.Folder(MountOf(ws)) + (OnOld(ws) ? kOldName : kName);
    s.Version = OnOld(ws) ? kOldVersion : 3;
    s.Tag = "W" + std::to_string(ws) + "g" + std::to_string(++generation);
    s.Log = logOf(ws);
    s.Refused = refusedBy(ws);
    s.Pause = pause[OnOld(ws) ? 1 : 0];
    s.Idle = idleOf(ws);
    s.Stop = stop;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) Workstation(s);
    return pid;
  };
  pid_t pids[kWorkstations] = {};
  pid_t actorPid = -1;
  // Whatever ends the test early (a server that does not come back), no workstation, pack or
  // conversion of it is left running: each is let go on and killed.
  struct TAtEnd {
    std::function<void()> Do;
    ~TAtEnd() { Do(); }
  } atEnd{[&] {
    for (pid_t pid : pids)
      if (pid > 0) {
        kill(pid, SIGCONT);
        child_process::Kill(pid, SIGKILL);
      }
    if (actorPid > 0) {
      kill(actorPid, SIGCONT);
      child_process::Kill(actorPid, SIGKILL);
    }
  }};
  for (int ws = 0; ws < kWorkstations; ++ws) pids[ws] = start(ws);

  // The latest time a workstation of the register (the older one) was told a post was made.
  auto lastPostTo = [&](bool old) {
    long long last = 0;
    for (int ws = 0; ws < kWorkstations; ++ws) {
      if (OnOld(ws) != old) continue;
      std::ifstream in(logOf(ws));
      std::string lname;
      for (long long at; in >> lname >> at;) last = std::max(last, at);
    }
    return last;
  };

  // A pack (a conversion) whose computer stands still right before it would put its new file in
  // place, while the other workstations open the register again and post; woken, it refuses.
  int actors = 0;
  struct TActor {
    std::string Who, Refused;
    int Mount;
  };
  std::vector<TActor> actorLogs;
  auto standStillWhileOthersPost = [&](TSwapping operation, int mount, TEvent& event) {
    const bool old = operation == TSwapping::Conversion;
    const std::string who = std::string(old ? "conversion" : "pack") + std::to_string(++actors) + " through " +
                            MountName(mount) + " " + std::to_string(mount);
    const std::string refused = file("actor" + std::to_string(actors) + ".refused");
    actorLogs.push_back({who, refused, mount});
    // The workstations of the register close it.
    const int asked = ++generation;
    std::ofstream(pause[old ? 1 : 0]) << asked << "\n" << std::flush;
    for (int ws = 0; ws < kWorkstations; ++ws) {
      if (OnOld(ws) != old) continue;
      ASSERT_TRUE(share_test::WaitFor([&] { return NumberIn(idleOf(ws)) == asked; }))
          << "workstation " << ws << " did not close the register";
    }
    int told[2];
    ASSERT_EQ(pipe(told), 0);
    std::fflush(nullptr);
    const pid_t actor = fork();
    if (actor == 0)
      StandsStillBeforeTheSwap(share.Folder(mount) + (old ? kOldName : kName), operation, told[1], refused);
    ASSERT_GT(actor, 0);
    actorPid = actor;
    char byte = 0;
    const bool came = child_process::ReadWithin(told[0], byte, child_process::Deadline(std::chrono::minutes(2)));
    close(told[0]);
    close(told[1]);
    if (!came) {
      std::ifstream in(refused);
      std::stringstream said;
      said << in.rdbuf();
      ADD_FAILURE() << who << " never came to put its file in place (" << child_process::Wait(actor)
                    << "), refused with:\n" << said.str();
      actorPid = -1;
      std::remove(pause[old ? 1 : 0].c_str());
      return;
    }
    int status = 0;
    ASSERT_EQ(waitpid(actor, &status, WUNTRACED), actor);
    ASSERT_TRUE(WIFSTOPPED(status));
    // Its computer stands still: the workstations on it too. The others open the register again.
    const long long stoodStill = SteadyMs();
    std::vector<int> still;
    for (int ws = 0; ws < kWorkstations; ++ws)
      if (MountOf(ws) == mount) {
        kill(pids[ws], SIGSTOP);
        still.push_back(ws);
      }
    std::remove(pause[old ? 1 : 0].c_str());
    // Past the still time, and until a workstation was told a post to the register was made: it
    // took the register over.
    std::this_thread::sleep_for(kStillFor + std::chrono::milliseconds(500));
    const bool posted = share_test::WaitFor([&] { return lastPostTo(old) > stoodStill; });
    for (int ws : still) kill(pids[ws], SIGCONT);
    kill(actor, SIGCONT);
    const child_process::TEnd end = child_process::Wait(actor);
    actorPid = -1;
    event.End = SteadyMs();
    EXPECT_TRUE(posted) << "no workstation posted to the register while " << who << " stood still";
    EXPECT_EQ(end, child_process::EndedWith(0))
        << who << ": woken, it put its file in place over the others' posts, or did not say why not";
  };

  // What happened when: a lost or doubled record, or a refusal, is reported with the events
  // around it.
  std::vector<TEvent> events;
  std::mt19937 random(Seed());
  const int rounds = Rounds();
  const long long t0 = SteadyMs();
  const auto breathe = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1000)); };
  for (int round = 0; round < rounds; ++round) {
    for (int kind = 0; kind < kKinds; ++kind) {
      breathe();
      TEvent event;
      event.Kind = kind;
      event.Start = SteadyMs();
      switch (kind) {
        case kKill:  // a workstation killed, and started again
          event.Target = int(random() % kWorkstations);
          child_process::Kill(pids[event.Target], SIGKILL);
          pids[event.Target] = start(event.Target);
          break;
        case kStop:  // a computer suspended longer than the still time
          event.Target = int(random() % kWorkstations);
          kill(pids[event.Target], SIGSTOP);
          std::this_thread::sleep_for(kStillFor + std::chrono::milliseconds(800));
          kill(pids[event.Target], SIGCONT);
          break;
        case kServerRestart:  // the file server restarted
          share.Samba().KillServer();
          ASSERT_TRUE(share.Samba().StartServer()) << "smbd did not come back";
          break;
        case kClientRestart:  // a workstation's client of the share restarted
          event.Target = int(random() % kMounts);
          share.KillClient(event.Target);
          ASSERT_TRUE(share.StartClient(event.Target)) << "the client of mount " << event.Target << " did not come back";
          break;
        case kServerHang: {  // the SFTP server hangs longer than the still time, and goes on
          const std::vector<pid_t> hung = share.Ssh().HangSessions(true);
          EXPECT_FALSE(hung.empty()) << "the SSH server had no session to hang";
          std::this_thread::sleep_for(kStillFor + std::chrono::milliseconds(1500));
          share.Ssh().HangSessions(false, hung);
          break;
        }
        case kPackStopped:
          event.Target = int(random() % kMounts);
          standStillWhileOthersPost(TSwapping::Pack, event.Target, event);
          break;
        case kConversionStopped:  // through a mount of a computer other than the older register's poster
          event.Target = int(random() % 2);
          standStillWhileOthersPost(TSwapping::Conversion, event.Target, event);
          break;
      }
      if (HasFatalFailure()) break;
      if (event.End == 0) event.End = SteadyMs();
      events.push_back(event);
    }
    if (HasFatalFailure()) break;
  }
  breathe();
  std::ofstream(stop) << "stop\n";
  for (pid_t& pid : pids) {
    EXPECT_EQ(child_process::Wait(pid), child_process::EndedWith(0));
    pid = -1;
  }
  const auto describe = [&](const TEvent& e) {
    std::string d = KindName(e.Kind);
    if (e.Kind == kKill || e.Kind == kStop) d += " (workstation " + std::to_string(e.Target) + ")";
    if (e.Kind == kClientRestart || e.Kind == kPackStopped || e.Kind == kConversionStopped)
      d += std::string(" (through ") + MountName(e.Target) + " " + std::to_string(e.Target) + ")";
    char span[64];
    std::snprintf(span, sizeof span, " %.3f-%.3f s", double(e.Start - t0) / 1000, double(e.End - t0) / 1000);
    return d + span;
  };

  // ---- Every acknowledged record once, in the file it was posted to --------------------------
  std::map<std::string, int> acknowledged[2];
  std::map<std::string, long long> toldAt;
  for (int ws = 0; ws < kWorkstations; ++ws) {
    std::ifstream in(logOf(ws));
    for (std::string lname; in >> lname >> toldAt[lname];) acknowledged[OnOld(ws)][lname] = 0;
  }
  // The event last before a record's acknowledgement, for the failure's text.
  auto lastEvent = [&](const std::string& lname) {
    std::string before = "none";
    for (const TEvent& e : events)
      if (e.Start <= toldAt[lname]) before = describe(e) + ", " + std::to_string(toldAt[lname] - e.Start) + " ms before";
    return lname + " (after " + before + ")";
  };
  int records[2] = {0, 0};
  for (int old = 0; old < 2; ++old) {
    const AnsiString name = old ? kOldName : kName;
    std::istringstream lines(peer_witness::LiveByDbfread(share.Served() + name, "LNAME"));
    int doubled = 0;
    for (std::string line; std::getline(lines, line); ++records[old]) {
      auto it = acknowledged[old].find(line);
      if (it != acknowledged[old].end() && ++it->second == 2) ++doubled;
    }
    int lost = 0;
    std::string faults;
    for (const auto& [lname, seen] : acknowledged[old]) {
      lost += seen == 0;
      if (seen != 1 && faults.size() < 2000) faults += "\n  " + std::to_string(seen) + "x " + lastEvent(lname);
    }
    if (!faults.empty()) ADD_FAILURE() << "records in " << AnsiToUtf8(name) << " other than once:" << faults;
    EXPECT_GT(acknowledged[old].size(), 0u) << AnsiToUtf8(name);
    EXPECT_EQ(lost, 0) << "acknowledged records lost of " << acknowledged[old].size() << " in " << AnsiToUtf8(name);
    EXPECT_EQ(doubled, 0) << "acknowledged records in " << AnsiToUtf8(name) << " twice";
    // Records not acknowledged may be in the file (a post the kill ended after it was written);
    // none is there twice.
    const std::string bytes = Bytes(share.Served() + name);
    ASSERT_GE(bytes.size(), 32u);
    const auto* b = reinterpret_cast<const Byte*>(bytes.data());
    EXPECT_EQ(int(b[dbf::kOffVersion]), old ? kOldVersion : 3) << AnsiToUtf8(name) << " changed its version";
    EXPECT_LE((b[8] | (b[9] << 8)) + std::int64_t(dbf::GetU32(b + 4)) * (b[10] | (b[11] << 8)),
              std::int64_t(bytes.size()))
        << "the header of " << AnsiToUtf8(name) << " counts records the file does not hold";
  }

  // ---- Every refusal's words true at its time -------------------------------------------------
  std::vector<TRefusal> refusals;
  auto readRefusals = [&](const std::string& path, int ws, int mount, const std::string& who) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      const std::size_t blank = line.find(' '), second = line.find(' ', blank + 1);
      if (second == std::string::npos) continue;
      refusals.push_back({ws, mount, who, std::atoll(line.c_str()), line.substr(blank + 1, second - blank - 1),
                          line.substr(second + 1)});
    }
  };
  for (int ws = 0; ws < kWorkstations; ++ws)
    readRefusals(refusedBy(ws), ws, MountOf(ws),
                 "workstation " + std::to_string(ws) + " (" + MountName(MountOf(ws)) + ")");
  for (const TActor& a : actorLogs) readRefusals(a.Refused, -1, a.Mount, a.Who);
  std::map<std::string, std::map<std::string, int>> byKind;  // event around -> words -> count
  std::map<std::string, int> untrueShapes;                     // told at most three times each
  std::string untrue;
  int untrueCount = 0;
  const std::vector<std::string> folders{AnsiToUtf8(share.Folder(0)), AnsiToUtf8(share.Folder(1)),
                                         AnsiToUtf8(share.Folder(2))};
  for (const TRefusal& r : refusals) {
    std::string around;
    const std::string why = Judge(r, events, around);
    const std::string shape = Shape(r.Words, folders);
    ++byKind[around.empty() ? "nothing" : around][shape];
    if (why.empty()) continue;
    ++untrueCount;
    if (++untrueShapes[shape] > 3 || untrue.size() > 20000) continue;
    std::string near;
    for (const TEvent& e : events)
      if (e.Start <= r.At + 1000 && e.End >= r.At - kLingerMs) near += "\n      around: " + describe(e);
    char at[32];
    std::snprintf(at, sizeof at, "%.3f s", double(r.At - t0) / 1000);
    untrue += "\n  " + r.Who + " at " + at + " (" + r.Step + "): «" + r.Words + "»\n      untrue: " + why +
              (near.empty() ? "\n      around: nothing" : near);
  }
  if (!untrue.empty()) {
    std::string timeline;
    for (const TEvent& e : events) timeline += "\n  " + describe(e);
    ADD_FAILURE() << untrueCount << " refusals whose words were not true at their time (each kind of words told "
                  << "at most three times):" << untrue << "\nthe events:" << timeline;
  }

  // ---- Nothing left beside the registers -------------------------------------------------------
  // Nothing the workstations, the packs or the conversions made beside the registers stays once a
  // workstation has opened them again: a killed workstation's mark and lock folders, folders a
  // taking over moved aside, a pack's or a conversion's new file. What sshfs itself keeps of a
  // file removed while open through it (".fuse_hidden…", which every listing of the program passes
  // over) is counted apart: a client killed or cut off from its server with such a file open never
  // removes it.
  std::vector<AnsiString> left, hidden;
  const std::vector<AnsiString> registers{kName, kOldName};
  const auto until = std::chrono::steady_clock::now() + child_process::Deadline(std::chrono::minutes(1));
  for (;;) {
    for (const AnsiString& name : registers) FileClose(FileOpen(share.Folder(0) + name, fmOpenRead | fmShareExclusive));
    ASSERT_TRUE(FileSystem().ListDirectory(share.Served(), left));
    hidden.clear();
    for (auto it = left.begin(); it != left.end();)
      if (it->rfind(".fuse_hidden", 0) == 0) {
        hidden.push_back(*it);
        it = left.erase(it);
      } else {
        ++it;
      }
    std::sort(left.begin(), left.end());
    if (left == registers || std::chrono::steady_clock::now() > until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(left, registers) << "left beside the registers";

  // BR_SHARE_LOGS names a folder the workstations' logs are copied to, for a look at a failure.
  if (const char* keep = std::getenv("BR_SHARE_LOGS"); keep && *keep) {
    std::vector<AnsiString> logs;
    FileSystem().ListDirectory(local.Path(), logs);
    ForceDirectories(Utf8ToAnsi(keep));
    for (const AnsiString& name : logs) {
      AnsiString bytes;
      if (ReadFileContents(local.File(name), bytes))
        ReplaceFileContents(IncludeTrailingPathDelimiter(Utf8ToAnsi(keep)) + name, bytes);
    }
    for (const AnsiString& name : hidden) {
      AnsiString bytes;
      if (ReadFileContents(share.Served() + name, bytes))
        ReplaceFileContents(IncludeTrailingPathDelimiter(Utf8ToAnsi(keep)) + name, bytes);
    }
    std::ofstream(std::string(keep) + "/events") << [&] {
      std::string timeline = "t0 " + std::to_string(t0) + "\n";
      for (const TEvent& e : events) timeline += describe(e) + "\n";
      return timeline;
    }();
  }
  std::printf("[ rounds ] %d rounds of each kind (seed %u): %zu + %zu acknowledged, %d + %d records in the files\n",
              rounds, Seed(), acknowledged[0].size(), acknowledged[1].size(), records[0], records[1]);
  if (!hidden.empty()) std::printf("[ rounds ] %zu files sshfs hid (.fuse_hidden…) left on the server\n", hidden.size());
  std::printf("[ rounds ] %zu refusals, by the event around them and their words:\n", refusals.size());
  for (const auto& [kind, words] : byKind)
    for (const auto& [w, n] : words) std::printf("[ rounds ]   %4d  %s: %s\n", n, kind.c_str(), w.c_str());
}
