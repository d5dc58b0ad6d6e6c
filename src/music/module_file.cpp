// SPDX-License-Identifier: GPL-2.0-or-later
// The module side of the music service: a module file read into a player,
// and released again. It knows nothing of the output: it calls only the
// shared state and the platform. The output side (music_output.cpp) calls
// into it, never the other way.
#include "music/module_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "music/module_file_bounds.h"
#include "music/music.h"
#include "music/music_errors.h"
#include "music/music_state.h"
#include "platform/pc/pc.h"

namespace {

constexpr const char* NOT_S3M_REASON = "not a Scream Tracker 3 module";
constexpr const char* OUT_OF_MEMORY_REASON = "not enough memory for the module";

// A module file read whole into memory; on failure musicError and its
// message say why.
int32_t readModuleFile(const char* fileName, uint8_t*& bytes, std::size_t& size) {
  bytes = nullptr;
  size = 0;
  if (!fileName) {
    noteMusicFailure(MUSIC_ERROR_FILE_MISSING, nullptr, "no module file named");
    return musicError;
  }
  const char* reason = nullptr;
  std::FILE* file = fileOpenRead(fileName, reason);
  if (!file) {
    // A FIFO, a device or a folder is there but cannot be read as a module.
    const bool refused = std::strcmp(reason, FILE_NOT_REGULAR) == 0;
    noteMusicFailure(refused ? MUSIC_ERROR_FILE_UNREADABLE : MUSIC_ERROR_FILE_MISSING, fileName,
                     reason);
    return musicError;
  }
  // A first byte tells an empty file from one that cannot be read at all
  // (a device gone away) before its size is asked.
  const int first = std::fgetc(file);
  if (first == EOF) {
    const bool failed = std::ferror(file) != 0;
    const int cause = errno;
    std::fclose(file);
    if (failed)
      noteMusicFailure(MUSIC_ERROR_FILE_UNREADABLE, fileName, std::strerror(cause));
    else
      noteMusicFailure(MUSIC_ERROR_NOT_S3M, fileName, NOT_S3M_REASON);
    return musicError;
  }
  long length = -1;
  if (std::fseek(file, 0, SEEK_END) == 0)
    length = std::ftell(file);
  if (length <= 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    const int cause = errno;
    std::fclose(file);
    noteMusicFailure(MUSIC_ERROR_FILE_UNREADABLE, fileName, std::strerror(cause));
    return musicError;
  }
  if (static_cast<unsigned long>(length) > MODULE_FILE_LIMIT) {
    std::fclose(file);
    char tooBig[96];
    std::snprintf(tooBig, sizeof tooBig, "too big (%ld bytes); a module may be at most %d MiB",
                  length, static_cast<int>(MODULE_FILE_LIMIT >> 20));
    noteMusicFailure(MUSIC_ERROR_TOO_BIG, fileName, tooBig);
    return musicError;
  }
  size = static_cast<std::size_t>(length);
  bytes = static_cast<uint8_t*>(std::malloc(size));
  if (!bytes) {
    std::fclose(file);
    noteMusicFailure(MUSIC_ERROR_OUT_OF_MEMORY, fileName, OUT_OF_MEMORY_REASON);
    return musicError;
  }
  const std::size_t got = std::fread(bytes, 1, size, file);
  const bool failed = std::ferror(file) != 0;
  const int cause = errno;
  std::fclose(file);
  if (got != size) {
    std::free(bytes);
    bytes = nullptr;
    noteMusicFailure(MUSIC_ERROR_FILE_UNREADABLE, fileName,
                     failed ? std::strerror(cause) : "the file ended while it was read");
    return musicError;
  }
  return MUSIC_OK;
}

// MUSIC_OK for an S3M module; the library gives no type at all only when
// the memory for its answer ran out.
int32_t moduleTypeCheck(openmpt_module* player) {
  const char* type = openmpt_module_get_metadata(player, "type");
  if (!type)
    return MUSIC_ERROR_OUT_OF_MEMORY;
  const bool s3m = std::strcmp(type, "s3m") == 0;
  openmpt_free_string(type);
  return s3m ? MUSIC_OK : MUSIC_ERROR_NOT_S3M;
}

} // namespace

openmpt_module* createModulePlayer(const uint8_t* bytes, std::size_t size, int32_t& error) {
  int openmptError = OPENMPT_ERROR_OK;
  openmpt_module* player = openmpt_module_create_from_memory2(
      bytes, size, openmpt_log_func_silent, nullptr, openmpt_error_func_store, nullptr,
      &openmptError, nullptr, nullptr);
  if (!player) {
    error = openmptError == OPENMPT_ERROR_OUT_OF_MEMORY ? MUSIC_ERROR_OUT_OF_MEMORY
                                                        : MUSIC_ERROR_NOT_S3M;
    return nullptr;
  }
  error = moduleTypeCheck(player);
  if (error != MUSIC_OK) {
    openmpt_module_destroy(player);
    return nullptr;
  }
  error = MUSIC_OK;
  return player;
}

MusicModule* musicLoad(const char* fileName) {
  uint8_t* bytes = nullptr;
  std::size_t size = 0;
  musicError = readModuleFile(fileName, bytes, size);
  if (musicError != MUSIC_OK)
    return nullptr;
  char reason[128];
  if (checkModuleBounds(bytes, size, reason, sizeof reason) != 0) {
    std::free(bytes);
    noteMusicFailure(MUSIC_ERROR_CUT_SHORT, fileName, reason);
    return nullptr;
  }
  int32_t error = MUSIC_OK;
  openmpt_module* player = createModulePlayer(bytes, size, error);
  if (!player) {
    std::free(bytes);
    noteMusicFailure(error, fileName,
                     error == MUSIC_ERROR_OUT_OF_MEMORY ? OUT_OF_MEMORY_REASON : NOT_S3M_REASON);
    return nullptr;
  }
  MusicModule* module = static_cast<MusicModule*>(std::malloc(sizeof(MusicModule)));
  if (!module) {
    openmpt_module_destroy(player);
    std::free(bytes);
    noteMusicFailure(MUSIC_ERROR_OUT_OF_MEMORY, fileName, OUT_OF_MEMORY_REASON);
    return nullptr;
  }
  *module = MusicModule{player, bytes, size, false, musicService.loaded};
  musicService.loaded = module;
  return module;
}

void releaseModule(MusicModule* module) {
  for (MusicModule** link = &musicService.loaded; *link; link = &(*link)->next) {
    if (*link == module) {
      *link = module->next;
      break;
    }
  }
  if (module->player)
    openmpt_module_destroy(module->player);
  std::free(module->fileBytes);
  std::free(module);
}
