// TTimer: a component that calls OnTimer every Interval milliseconds while Enabled.
#pragma once

#include <memory>

#include "framework/base/Classes.h"

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  // Milliseconds between calls (0 stops the timer); the platform fires at most every 10 ms.
  Cardinal Interval() const { return FInterval; }
  void SetInterval(Cardinal value);

  // Runs on the user-interface thread; an exception goes to Application->HandleException.
  TNotifyEvent OnTimer;

 protected:
  virtual void Timer();

 private:
  void UpdateTimer();
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  bool FEnabled = true;
  Cardinal FInterval = 1000;
};
