#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "music/music.h"
#include "music/music_errors.h"
#include "music/music_state.h"
#include "platform/pc/pc.h"

char musicLoadError[160] = {};

namespace {

constexpr const char* NOT_S3M_TEXT = "not a Scream Tracker 3 module";
constexpr const char* OUT_OF_MEMORY_TEXT = "not enough memory for the module";

int32_t loadFailure(int32_t error, const char* fileName, const char* reason) {
  std::snprintf(musicLoadError, sizeof musicLoadError, "%s: %s", fileName ? fileName : "(none)",
                reason);
  return error;
}

// A module file read whole into memory; error code on failure, with the
// reason in musicLoadError.
int32_t readModuleFile(const char* fileName, uint8_t*& bytes, std::size_t& size) {
  bytes = nullptr;
  size = 0;
  const char* reason = nullptr;
  std::FILE* file = fileOpenRead(fileName, reason);
  if (!file) {
    // A FIFO, a device or a directory is there but cannot be read as a module.
    const bool refused = std::strcmp(reason, FILE_NOT_REGULAR) == 0;
    return loadFailure(refused ? MUSIC_ERROR_FILE_UNREADABLE : MUSIC_ERROR_FILE_MISSING, fileName,
                       reason);
  }
  // A first byte tells an empty file from one that cannot be read at all
  // (a device gone away) before its size is asked.
  const int first = std::fgetc(file);
  if (first == EOF) {
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    return failed ? loadFailure(MUSIC_ERROR_FILE_UNREADABLE, fileName, std::strerror(error))
                  : loadFailure(MUSIC_ERROR_NOT_S3M, fileName, NOT_S3M_TEXT);
  }
  long length = -1;
  if (std::fseek(file, 0, SEEK_END) == 0)
    length = std::ftell(file);
  if (length <= 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return loadFailure(MUSIC_ERROR_FILE_UNREADABLE, fileName, "cannot be read");
  }
  size = static_cast<std::size_t>(length);
  bytes = static_cast<uint8_t*>(std::malloc(size));
  if (!bytes) {
    std::fclose(file);
    return loadFailure(MUSIC_ERROR_OUT_OF_MEMORY, fileName, OUT_OF_MEMORY_TEXT);
  }
  const std::size_t got = std::fread(bytes, 1, size, file);
  std::fclose(file);
  if (got != size) {
    std::free(bytes);
    bytes = nullptr;
    return loadFailure(MUSIC_ERROR_FILE_UNREADABLE, fileName, "cannot be read");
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
  musicLoadError[0] = '\0';
  uint8_t* bytes = nullptr;
  std::size_t size = 0;
  musicError = readModuleFile(fileName, bytes, size);
  if (musicError != MUSIC_OK)
    return nullptr;
  openmpt_module* player = createModulePlayer(bytes, size, musicError);
  if (!player) {
    std::free(bytes);
    loadFailure(musicError, fileName,
                musicError == MUSIC_ERROR_OUT_OF_MEMORY ? OUT_OF_MEMORY_TEXT : NOT_S3M_TEXT);
    return nullptr;
  }
  MusicModule* module = static_cast<MusicModule*>(std::malloc(sizeof(MusicModule)));
  if (!module) {
    openmpt_module_destroy(player);
    std::free(bytes);
    musicError = loadFailure(MUSIC_ERROR_OUT_OF_MEMORY, fileName, OUT_OF_MEMORY_TEXT);
    return nullptr;
  }
  *module = MusicModule{player, bytes, size, false};
  return module;
}

void musicFree(MusicModule* module) {
  musicError = MUSIC_OK;
  if (!module)
    return;
  bool playing;
  {
    std::lock_guard<std::mutex> guard(musicService.lock);
    playing = musicService.playing == module;
  }
  // Freeing what the output still reads would crash it: stop it first.
  if (playing)
    musicStop();
  if (module->player)
    openmpt_module_destroy(module->player);
  std::free(module->fileBytes);
  std::free(module);
  musicError = MUSIC_OK;
}
