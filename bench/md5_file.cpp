// MD5 of a file: this program's digest of a 1 GiB file measured side by side with md5sum's on
// the same file in one run (alternating which goes first, both from the page cache), and the
// digest of bytes in memory.
//
// The 1 GiB file is written to the system's temporary directory when the file benchmark first
// runs and removed when the program ends. Counters: ours_MBps, md5sum_MBps and ratio (our
// throughput over md5sum's).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "registers/md5.h"

namespace {

constexpr std::int64_t kFileSize = std::int64_t(1) << 30;

void Fill(std::vector<char>& buffer, std::uint64_t& x) {
  for (char& c : buffer) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x >> 24);
  }
}

// The test file: written once, removed at exit.
class TBigFile {
 public:
  TBigFile() : FPath(GetTempDir() + "md5-bench-" + std::to_string(getpid()) + ".bin") {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(AnsiToUtf8(FPath).c_str(), "wb"), std::fclose);
    if (!f) return;
    std::vector<char> block(1 << 20);
    std::uint64_t x = 88172645463325252ull;
    for (std::int64_t written = 0; written < kFileSize; written += std::int64_t(block.size())) {
      Fill(block, x);
      if (std::fwrite(block.data(), 1, block.size(), f.get()) != block.size()) return;
    }
    FOk = std::fflush(f.get()) == 0;
  }
  // Plain C removal: the file-system service may be gone when static objects are destroyed.
  ~TBigFile() { std::remove(AnsiToUtf8(FPath).c_str()); }
  const AnsiString& Path() const { return FPath; }
  bool Ok() const { return FOk; }

 private:
  AnsiString FPath;
  bool FOk = false;
};

TBigFile& BigFile() {
  static TBigFile file;
  return file;
}

// md5sum's digest of the file, upper-cased; empty when it did not run.
std::string Md5sum(const AnsiString& path) {
  const std::string command = "md5sum '" + AnsiToUtf8(path) + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  char line[128] = {};
  if (!pipe || !std::fgets(line, sizeof line, pipe.get())) return {};
  std::string digest(line, 32);
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return digest;
}

template <typename F>
double Seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_MD5File_vs_md5sum(benchmark::State& state) {
  TBigFile& file = BigFile();
  if (!file.Ok()) {
    state.SkipWithError("cannot write the 1 GiB test file");
    return;
  }
  // Both read the file once before timing (page cache) and must agree.
  const std::string ours = MD5DigestToStr(MD5File(file.Path()));
  const std::string theirs = Md5sum(file.Path());
  if (theirs.empty()) {
    state.SkipWithError("md5sum did not run");
    return;
  }
  if (ours != theirs) {
    state.SkipWithError("the digests differ");
    return;
  }
  double oursTime = 0, theirsTime = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    double a = 0, b = 0;
    if (oursFirst) {
      a = Seconds([&] { benchmark::DoNotOptimize(MD5File(file.Path())); });
      b = Seconds([&] { benchmark::DoNotOptimize(Md5sum(file.Path())); });
    } else {
      b = Seconds([&] { benchmark::DoNotOptimize(Md5sum(file.Path())); });
      a = Seconds([&] { benchmark::DoNotOptimize(MD5File(file.Path())); });
    }
    oursFirst = !oursFirst;
    oursTime += a;
    theirsTime += b;
    state.SetIterationTime(a);
  }
  const double bytes = double(kFileSize) * double(state.iterations());
  state.SetBytesProcessed(std::int64_t(bytes));
  state.counters["ours_MBps"] = bytes / oursTime / 1e6;
  state.counters["md5sum_MBps"] = bytes / theirsTime / 1e6;
  state.counters["ratio"] = theirsTime / oursTime;
}
BENCHMARK(BM_MD5File_vs_md5sum)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

void BM_MD5Update(benchmark::State& state) {
  std::vector<char> data(static_cast<std::size_t>(state.range(0)));
  std::uint64_t x = 1;
  Fill(data, x);
  for (auto _ : state) {
    TMD5Context c;
    MD5Init(c);
    MD5Update(c, data.data(), data.size());
    benchmark::DoNotOptimize(MD5Final(c));
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MD5Update)->Arg(64)->Arg(4096)->Arg(1 << 20);

}  // namespace
