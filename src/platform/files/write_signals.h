// SPDX-License-Identifier: GPL-2.0-or-later
// What every program does first about its writes: a write past the file size
// limit (SIGXFSZ) or to a pipe whose reader has gone (SIGPIPE) would end the
// process silently, leaving its temporary files behind. Ignored, both make
// the write fail with EFBIG or EPIPE, which the program reports with the
// file's name.
#pragma once

void ignoreWriteSignals();
