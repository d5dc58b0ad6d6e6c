// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/setup_dialog_screen.h"

#include <cstdio>
#include <cstring>

#include "platform/pc/pc.h"

namespace {

// Repaints the whole text screen from the dialog's state on each call, without changing that
// state. Painting runs from back to front: bars and backdrop, then the frame and its shadow, then
// the rows, the summary and the cursor, since later cells overwrite earlier ones. The box is
// measured afresh from the current list's length, so it resizes and stays centred as the user
// moves between lists.
constexpr uint8_t ATTRIBUTE_BACKDROP = 0x13; // cyan shade on blue
constexpr uint8_t ATTRIBUTE_BAR = 0x70;      // black on grey
constexpr uint8_t ATTRIBUTE_FRAME = 0x1F;
constexpr uint8_t ATTRIBUTE_CHOSEN = 0x1E; // yellow on blue
constexpr uint8_t ATTRIBUTE_SHADOW = 0x08;
constexpr uint8_t BACKDROP_CHARACTER = 0xB1;
constexpr int BOX_WIDTH = 44;

// CP437 double-line frame.
constexpr uint8_t FRAME_TOP_LEFT = 0xC9;
constexpr uint8_t FRAME_TOP_RIGHT = 0xBB;
constexpr uint8_t FRAME_BOTTOM_LEFT = 0xC8;
constexpr uint8_t FRAME_BOTTOM_RIGHT = 0xBC;
constexpr uint8_t FRAME_HORIZONTAL = 0xCD;
constexpr uint8_t FRAME_VERTICAL = 0xBA;

void putText(int row, int column, const char* text, uint8_t attribute) {
  for (int i = 0; text[i]; ++i)
    textPutCell(row, column + i, static_cast<uint8_t>(text[i]), attribute);
}

// An odd leftover column goes to the right: 11 characters on an 80-column row start at column 34.
void putCentred(int row, const char* text, uint8_t attribute) {
  putText(row, (TEXT_COLUMNS - static_cast<int>(std::strlen(text))) / 2, text, attribute);
}

// Fills up to but not including `to`.
void fillRow(int row, int from, int to, uint8_t character, uint8_t attribute) {
  for (int column = from; column < to; ++column)
    textPutCell(row, column, character, attribute);
}

// Keeps the character and changes only its colours, so the backdrop shows through the shadow; the
// backdrop must therefore be drawn first.
void shadeCell(int row, int column) {
  textPutCell(row, column, textCellCharacter(row, column), ATTRIBUTE_SHADOW);
}

// `index` must be a row of the current list, as it is used to look up the name or value directly.
void itemText(const SetupDialog& dialog, int index, char* text, std::size_t size) {
  if (dialog.list == LIST_DEVICES) {
    std::snprintf(text, size, "%s", SOUND_DEVICES[index].name);
    return;
  }
  settingChoiceText(dialog.list, settingChoiceValue(dialog.setup.device, dialog.list, index), text,
                    size);
}

void drawFrame(const DialogBox& box, const char* title) {
  const int right = box.left + box.width - 1;
  const int bottom = box.top + box.height - 1;
  for (int row = box.top; row <= bottom; ++row)
    fillRow(row, box.left, right + 1, ' ', ATTRIBUTE_FRAME);
  // The edges stop short of the corner cells, which are put separately below.
  fillRow(box.top, box.left + 1, right, FRAME_HORIZONTAL, ATTRIBUTE_FRAME);
  fillRow(bottom, box.left + 1, right, FRAME_HORIZONTAL, ATTRIBUTE_FRAME);
  for (int row = box.top + 1; row < bottom; ++row) {
    textPutCell(row, box.left, FRAME_VERTICAL, ATTRIBUTE_FRAME);
    textPutCell(row, right, FRAME_VERTICAL, ATTRIBUTE_FRAME);
  }
  textPutCell(box.top, box.left, FRAME_TOP_LEFT, ATTRIBUTE_FRAME);
  textPutCell(box.top, right, FRAME_TOP_RIGHT, ATTRIBUTE_FRAME);
  textPutCell(bottom, box.left, FRAME_BOTTOM_LEFT, ATTRIBUTE_FRAME);
  textPutCell(bottom, right, FRAME_BOTTOM_RIGHT, ATTRIBUTE_FRAME);
  char heading[BOX_WIDTH];
  // The title overwrites the middle of the top edge, so it comes after that edge is drawn. The
  // buffer limits it to 43 characters, less than the box width, which keeps the centring offset
  // from going negative.
  std::snprintf(heading, sizeof heading, " %s ", title);
  putText(box.top, box.left + (box.width - static_cast<int>(std::strlen(heading))) / 2, heading,
          ATTRIBUTE_FRAME);
  // The shadow falls two columns to the right and one row below, starting one row down and two
  // columns in, so the box seems to stand off the backdrop. Both loops shade the lower right
  // cells, which does no harm.
  for (int row = box.top + 1; row <= bottom + 1; ++row) {
    shadeCell(row, right + 1);
    shadeCell(row, right + 2);
  }
  for (int column = box.left + 2; column <= right + 2; ++column)
    shadeCell(bottom + 1, column);
}

} // namespace

DialogBox dialogBox(const SetupDialog& dialog) {
  DialogBox box;
  box.width = BOX_WIDTH;
  // Four rows beyond the items: an edge and a blank row above and below. With 5 items on a 25-row
  // screen the height is 9, the top row 8, the items fill rows 10 to 14 and the bottom edge is row
  // 16.
  box.height = dialogListLength(dialog) + 4;
  box.left = (TEXT_COLUMNS - box.width) / 2;
  box.top = (TEXT_ROWS - box.height) / 2;
  box.firstItemRow = box.top + 2;
  return box;
}

void drawSetupDialog(const SetupDialog& dialog) {
  fillRow(0, 0, TEXT_COLUMNS, ' ', ATTRIBUTE_BAR);
  putCentred(0, "Sound Setup", ATTRIBUTE_BAR);
  for (int row = 1; row < TEXT_ROWS - 1; ++row)
    fillRow(row, 0, TEXT_COLUMNS, BACKDROP_CHARACTER, ATTRIBUTE_BACKDROP);
  fillRow(TEXT_ROWS - 1, 0, TEXT_COLUMNS, ' ', ATTRIBUTE_BAR);
  putText(TEXT_ROWS - 1, 1,
          dialog.list == LIST_DEVICES
              ? "\x18\x19 Move   PgUp/PgDn First/Last   Enter Choose   Esc Cancel"
              : "\x18\x19 Move   PgUp/PgDn First/Last   Enter Choose   Esc Back to devices",
          ATTRIBUTE_BAR);

  const DialogBox box = dialogBox(dialog);
  drawFrame(box, dialog.list == LIST_DEVICES ? "Select sound device" : settingTitle(dialog.list));
  const int n = dialogListLength(dialog);
  char text[BOX_WIDTH];
  for (int i = 0; i < n; ++i) {
    const int row = box.firstItemRow + i;
    const bool lit = i == dialog.highlight;
    const uint8_t attribute = lit ? DIALOG_ATTRIBUTE_HIGHLIGHT : DIALOG_ATTRIBUTE_ITEM;
    // The bar is cleared across the full inner width first, so the highlight reaches past the end
    // of a short text.
    fillRow(row, box.left + 2, box.left + box.width - 2, ' ', attribute);
    itemText(dialog, i, text, sizeof text);
    putText(row, box.left + 4, text, attribute);
  }
  if (dialog.list != LIST_DEVICES) {
    // The device and the settings chosen so far.
    char summary[TEXT_COLUMNS];
    std::snprintf(summary, sizeof summary, "%s", SOUND_DEVICES[dialog.setup.device].name);
    // Only lists before the current one are shown; this one and later ones still hold starting
    // values the user has not confirmed.
    for (int setting = 0; setting < dialog.list; ++setting) {
      if (!deviceUsesSetting(dialog.setup.device, setting))
        continue;
      settingChoiceText(setting, setupValue(dialog.setup, setting), text, sizeof text);
      const std::size_t used = std::strlen(summary);
      // Appends at the terminator. The used length is always below the buffer size, so the
      // remaining size is at least 1 and a long summary is cut, not overrun.
      std::snprintf(summary + used, sizeof summary - used, ", %s", text);
    }
    // The row just below the box holds its shadow, so the summary goes one row further down.
    putCentred(box.top + box.height + 1, summary, ATTRIBUTE_CHOSEN);
  }
  // The cursor follows the highlight, resting inside the bar one column left of the text.
  textSetCursor(box.firstItemRow + dialog.highlight, box.left + 3);
}
