// The module side of the music service: a module file read into a player,
// and released again. It knows nothing of the output; the output side
// (music_output.cpp) calls into it, never the other way.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "music/music.h"
#include "music/music_errors.h"
#include "music/music_state.h"

namespace {

// A module file read whole into memory; error code on failure.
int32_t readModuleFile(const char* fileName, uint8_t*& bytes, std::size_t& size) {
  bytes = nullptr;
  size = 0;
  std::FILE* file = fileName ? std::fopen(fileName, "rb") : nullptr;
  if (!file)
    return MUSIC_ERROR_FILE_MISSING;
  // A first byte tells an empty file from one that cannot be read at all
  // (a directory, a device gone away) before its size is asked.
  const int first = std::fgetc(file);
  if (first == EOF) {
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? MUSIC_ERROR_FILE_UNREADABLE : MUSIC_ERROR_NOT_S3M;
  }
  long length = -1;
  if (std::fseek(file, 0, SEEK_END) == 0)
    length = std::ftell(file);
  if (length <= 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return MUSIC_ERROR_FILE_UNREADABLE;
  }
  size = static_cast<std::size_t>(length);
  bytes = static_cast<uint8_t*>(std::malloc(size));
  if (!bytes) {
    std::fclose(file);
    return MUSIC_ERROR_OUT_OF_MEMORY;
  }
  const std::size_t got = std::fread(bytes, 1, size, file);
  std::fclose(file);
  if (got != size) {
    std::free(bytes);
    bytes = nullptr;
    return MUSIC_ERROR_FILE_UNREADABLE;
  }
  return MUSIC_OK;
}

bool isScreamTracker3(openmpt_module* player) {
  const char* type = openmpt_module_get_metadata(player, "type");
  const bool s3m = type && std::strcmp(type, "s3m") == 0;
  openmpt_free_string(type);
  return s3m;
}

} // namespace

// A player for the module's bytes, or null with the reason in `error`.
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
  if (!isScreamTracker3(player)) {
    openmpt_module_destroy(player);
    error = MUSIC_ERROR_NOT_S3M;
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
  openmpt_module* player = createModulePlayer(bytes, size, musicError);
  if (!player) {
    std::free(bytes);
    return nullptr;
  }
  MusicModule* module = static_cast<MusicModule*>(std::malloc(sizeof(MusicModule)));
  if (!module) {
    openmpt_module_destroy(player);
    std::free(bytes);
    musicError = MUSIC_ERROR_OUT_OF_MEMORY;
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
