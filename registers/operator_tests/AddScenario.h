// What the scenarios of «Добавить из файла» by the keys share: a slow link standing for a share,
// the add's progress window, the keys that start an add, and a look at the X server whether the
// progress window is drawn while the program is busy.
#pragma once

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/ui/Graphics.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "reports/FR_progr.h"

namespace op_test {

// The register as a share over a slow link holds it: every write and every confirmation of writes
// waits a round trip first. A local disk adds 20,000 rows within about the second after which the
// progress window shows; through this, the add takes some seconds, as it does on a share.
class TSlowLink : public TPosixFileSystem {
 public:
  int Write(THandle handle, const void* buffer, int count) override {
    RoundTrip();
    return TPosixFileSystem::Write(handle, buffer, count);
  }
  bool ConfirmWrites(THandle handle) override {
    RoundTrip();
    return TPosixFileSystem::ConfirmWrites(handle);
  }

 private:
  static void RoundTrip() { std::this_thread::sleep_for(std::chrono::milliseconds(25)); }
};

class AddScenarioTest : public OperatorTest {
 protected:
  // The add's progress window showing now, or nullptr.
  static TfrProgressForm* ShownProgress() {
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (auto* f = dynamic_cast<TfrProgressForm*>(Screen->Forms(i));
          f && f->Visible() && f->Caption() == "Добавление записей"_a)
        return f;
    return nullptr;
  }
  // «Файл», «Добавить из файла» by the keys (F10, Down, Enter) and the file's full name typed into
  // the open dialog; `beforeEnter` runs before the last Enter, which goes without waiting for the
  // program to come to rest: it is busy with the add from that key on.
  void StartAddFromFileByKeys(const AnsiString& file, const std::function<void()>& beforeEnter = {}) {
    Key("F10");
    AwaitText([] { return LitMenuItem(); }, "Файл", "F10 lit no «Файл»");
    for (const char* item : {"Создать", "Открыть", "Добавить из файла"}) {
      Key("Down");
      AwaitText([] { return LitMenuItem(); }, item);
    }
    Key("Return");
    WaitForWindow(A("Открыть"));
    TypeFileName(U(file));
    if (beforeEnter) beforeEnter();
    X().Key("Return");
  }
  // Looks at the progress window on the X server until it shows drawn or goes: its face colour
  // over most of it and, with `lines`, its dark lines of text and button too (not the black an
  // unpainted window leaves, nor the list of the window under it); whether it did. What the screen
  // showed there is left beside the scenario's pictures, as `picture`.ppm: the program is busy, and
  // a picture taken when it rests would come too late.
  bool ProgressDrawn(const std::string& picture, bool lines = true) {
    std::vector<unsigned long> shown;
    TRect seen{};
    bool drawn = false;
    const auto face = Ui<unsigned long>([] {
      const TColor c = ColorToRGB(clBtnFace);
      return (unsigned long)(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
    });
    while (!drawn) {
      const TRect r = Ui<TRect>([] {
        TfrProgressForm* f = ShownProgress();
        if (!f) return TRect{};
        const TPoint at = f->ClientToScreen({0, 0});
        return TRect{at.X, at.Y, at.X + f->ClientWidth(), at.Y + f->ClientHeight()};
      });
      if (r.Right <= r.Left) break;  // the add has ended
      seen = r;
      shown = X().ScreenPixels(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
      std::size_t faced = 0, dark = 0;
      for (unsigned long p : shown) {
        faced += p == face;
        dark += (p >> 16 & 0xff) < 96 && (p >> 8 & 0xff) < 96 && (p & 0xff) < 96;
      }
      drawn = !shown.empty() && faced > shown.size() / 2 && (!lines || (dark > 50 && dark < shown.size() / 5));
      if (!drawn) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ForceDirectories(Utf8ToAnsi(BR_BINARY_DIR "/operator"));
    std::ofstream ppm(BR_BINARY_DIR "/operator/" + picture + ".ppm", std::ios::binary);
    ppm << "P6\n" << seen.Right - seen.Left << " " << seen.Bottom - seen.Top << "\n255\n";
    for (unsigned long p : shown) ppm << char(p >> 16 & 0xff) << char(p >> 8 & 0xff) << char(p & 0xff);
    return drawn;
  }
};

}  // namespace op_test
