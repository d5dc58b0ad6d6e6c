// SPDX-License-Identifier: GPL-2.0-or-later
// An environment variable set (or, with no value, unset) for the lifetime of
// the object, then put back as it was.
#pragma once

#include <string>

class EnvironmentSetting {
public:
  EnvironmentSetting(const char* name, const char* value);
  EnvironmentSetting(const char* name, const std::string& value)
      : EnvironmentSetting(name, value.c_str()) {}
  ~EnvironmentSetting();
  EnvironmentSetting(const EnvironmentSetting&) = delete;
  EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};
