// SPDX-License-Identifier: GPL-2.0-or-later
// The ten files the show reads from its folder.
#pragma once

constexpr const char* SHOW_FILES[] = {"title1.dat", "title2.dat", "title3.dat", "title4.dat",
                                      "title5.dat", "title6.dat", "title7.dat", "level01.bi2",
                                      "keys.dat",   "demo.s3m"};
