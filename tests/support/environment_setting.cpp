// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/environment_setting.h"

#include <cstdlib>

namespace {

// A null value means an absent variable, so the constructor keeps a flag beside the saved text,
// and the destructor can restore an empty variable as empty, not unset.
void setOrUnset(const char* name, const char* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

} // namespace

EnvironmentSetting::EnvironmentSetting(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    // Copied before the change, which may invalidate what getenv returned.
    old_ = old;
    had_ = true;
  }
  setOrUnset(name, value);
}

EnvironmentSetting::~EnvironmentSetting() {
  setOrUnset(name_.c_str(), had_ ? old_.c_str() : nullptr);
}
