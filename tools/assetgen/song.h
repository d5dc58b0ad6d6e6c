// SPDX-License-Identifier: GPL-2.0-or-later
// The music: seven channels in A minor, about a minute, looping to its second order.
#pragma once

#include "tools/assetgen/s3m_writer.h"

enum SongChannel : int {
  CHANNEL_KICK,
  CHANNEL_SNARE,
  CHANNEL_HATS,
  CHANNEL_BASS,
  CHANNEL_LEAD,
  CHANNEL_CHORD,
  CHANNEL_ECHO,
  SONG_CHANNELS,
};

S3mModule composeSong();
