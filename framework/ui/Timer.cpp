/*
 * Runs TTimer on a Qt timer held by a private QObject. UpdateTimer stops any running timer and
 * starts a new one only when the timer is enabled, the interval is non-zero and the component is
 * not in design mode. Each tick calls Timer through qtui::Guarded and then flushes the drawn
 * surfaces.
 */
#include "framework/ui/Timer.h"

#include <QObject>
#include <QTimerEvent>
#include <algorithm>

#include "framework/ui/QtBackend.h"

struct TTimer::TImpl : QObject {
  explicit TImpl(TTimer* owner) : Owner(owner) {}
  TTimer* Owner;
  int Id = 0;
  void timerEvent(QTimerEvent* e) override {
    // Only the timer this object started is handled.
    if (e->timerId() != Id) return;
    qtui::Guarded([this] { Owner->Timer(); });
    qtui::FlushSurfaces();
  }
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FImpl(std::make_unique<TImpl>(this)) {
  UpdateTimer();
}

TTimer::~TTimer() {
  if (FImpl->Id) FImpl->killTimer(FImpl->Id);
}

void TTimer::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal value) {
  if (value == FInterval) return;
  FInterval = value;
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  if (FImpl->Id) {
    FImpl->killTimer(FImpl->Id);
    FImpl->Id = 0;
  }
  if (!FEnabled || FInterval == 0 || ComponentState().Contains(csDesigning)) return;
  qtui::EnsureApplication();
  // Intervals below 10 ms are raised to 10.
  FImpl->Id = FImpl->startTimer(static_cast<int>(std::max<Cardinal>(FInterval, 10)));
}

void TTimer::Timer() {
  if (OnTimer) OnTimer(this);
}
