// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/setup_dialog.h"

#include "platform/pc/pc.h"

namespace {

// The next list after `from` that the chosen device uses, or SETTING_COUNT.
int nextSettingList(int device, int from) {
  int setting = from + 1;
  while (setting < SETTING_COUNT && !deviceUsesSetting(device, setting))
    ++setting;
  return setting;
}

// Running past the last list closes the dialog as chosen, so a device that uses no settings is
// accepted straight from the device list.
void enterList(SetupDialog& dialog, int setting) {
  if (setting >= SETTING_COUNT) {
    dialog.status = DIALOG_CHOSEN;
    return;
  }
  dialog.list = setting;
  const int at =
      settingChoiceIndex(dialog.setup.device, setting, setupValue(dialog.setup, setting));
  // A value absent from the device's choices gives a negative index; row 0 then keeps the
  // highlight inside the list.
  dialog.highlight = at >= 0 ? at : 0;
}

void chooseDevice(SetupDialog& dialog) {
  dialog.deviceHighlight = dialog.highlight;
  if (dialog.highlight == DEVICE_AUTODETECT) {
    // Autodetect takes the found device with its starting settings and skips the settings lists.
    dialog.setup = setupForDevice(dialog.probe, firstFoundDevice(dialog.probe));
    dialog.status = DIALOG_CHOSEN;
    return;
  }
  dialog.setup = setupForDevice(dialog.probe, dialog.highlight);
  // Starting from -1 makes the search begin at setting 0.
  enterList(dialog, nextSettingList(dialog.setup.device, -1));
}

} // namespace

void openSetupDialog(SetupDialog& dialog, const CardProbe& probe) {
  dialog.probe = probe;
  dialog.list = LIST_DEVICES;
  dialog.highlight = firstFoundDevice(probe);
  dialog.deviceHighlight = dialog.highlight;
  dialog.setup = setupForDevice(probe, dialog.highlight);
  dialog.status = DIALOG_OPEN;
}

int dialogListLength(const SetupDialog& dialog) {
  if (dialog.list == LIST_DEVICES)
    return DEVICE_COUNT;
  return settingChoiceCount(dialog.setup.device, dialog.list);
}

// Once the dialog is chosen or cancelled, further keys change nothing and the final status is
// returned again.
int pressDialogKey(SetupDialog& dialog, uint8_t scanCode) {
  if (dialog.status != DIALOG_OPEN)
    return dialog.status;
  const int last = dialogListLength(dialog) - 1;
  switch (scanCode) {
  case SCAN_UP:
    if (dialog.highlight > 0)
      --dialog.highlight;
    break;
  case SCAN_DOWN:
    if (dialog.highlight < last)
      ++dialog.highlight;
    break;
  case SCAN_PAGE_UP:
    dialog.highlight = 0;
    break;
  case SCAN_PAGE_DOWN:
    dialog.highlight = last;
    break;
  case SCAN_ENTER:
    if (dialog.list == LIST_DEVICES) {
      chooseDevice(dialog);
    } else {
      // The value is stored before moving on, because enterList may close the dialog and the
      // caller then reads the setup as final.
      setSetupValue(dialog.setup, dialog.list,
                    settingChoiceValue(dialog.setup.device, dialog.list, dialog.highlight));
      enterList(dialog, nextSettingList(dialog.setup.device, dialog.list));
    }
    break;
  case SCAN_ESCAPE:
    if (dialog.list == LIST_DEVICES) {
      dialog.status = DIALOG_CANCELLED;
    } else {
      // Escape leaves any settings list for the device list, not for the previous setting. The
      // values picked so far stay in the setup until a device is chosen again, which replaces them
      // all.
      dialog.list = LIST_DEVICES;
      dialog.highlight = dialog.deviceHighlight;
    }
    break;
  default:
    break;
  }
  return dialog.status;
}
