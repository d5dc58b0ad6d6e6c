// SPDX-License-Identifier: GPL-2.0-or-later
// The parts the hosts jump between are the ones the shell names, in order.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "shell/program_entry.h"
#include "shell/show_parts.h"
#include "support/test_machine.h"

namespace {

// A machine without a clock of its own: waits pass at once, the dialog gets
// Page Down and Enter ("No sound"), the parts named are kept.
class PartsHost final : public HostBackend {
public:
  std::vector<std::string> parts;
  uint64_t nowNs() override { return now_; }
  void payDebt(uint64_t ns) override { now_ += ns; }
  void wait(bool, int32_t, uint64_t ns) override { now_ += ns; }
  void poll() override {}
  bool waitForKey() override {
    if (keys_ >= 2)
      return false;
    const uint8_t code = keys_++ == 0 ? SCAN_PAGE_DOWN : SCAN_ENTER;
    keyEvent(code, code == SCAN_ENTER ? 0x0D : 0, true);
    keyEvent(code, 0, false);
    return true;
  }
  bool audioAvailable() override { return false; }
  bool audioOpen(int, int, AudioPull, void*) override { return false; }
  void audioStart() override {}
  void audioStop() override {}
  void audioClose() override {}
  void finish(int) override {}
  void partBegins(const char* name) override { parts.emplace_back(name); }

private:
  uint64_t now_ = 0;
  int keys_ = 0;
};

TEST(ShowParts, TheShellNamesThePartsInTheirOrder) {
  if (!showDataPresent())
    GTEST_SKIP() << "the show's data is not in " << ZEBRANIUM_DATA_DIR;
  PartsHost host;
  installHost(&host, Pace::Native, {});
  ChangeFolder data(ZEBRANIUM_DATA_DIR);
  machineSetConsoleQuiet(true);
  EXPECT_EQ(runProgram(), 0);
  machineSetConsoleQuiet(false);
  releaseRunMemory();
  EXPECT_EQ(host.parts, std::vector<std::string>(std::begin(SHOW_PARTS), std::end(SHOW_PARTS)));
  startTestMachine(); // no host left behind that is gone
}

} // namespace
