// The free functions of device/platform.h, forwarded to the installed
// platform. Without one, files and far memory are unavailable and the
// screen is a dummy block, so stray calls stay harmless.

#include "device/platform.h"
#include "host/platform/handheld_platform.h"

namespace vistrell::host {
namespace {
// Not owned: the platform behind it has to outlive the scope that installed it.
Platform* installed = nullptr; // the platform the free functions reach
} // namespace

// Keeps the pointer it finds, so scopes nest: with A installed, a scope for B remembers A and puts
// it back at its end. Scopes therefore have to end in the reverse order of their start.
PlatformScope::PlatformScope(Platform& platform) : previous_(installed) { installed = &platform; }
PlatformScope::~PlatformScope() { installed = previous_; }

Platform* installed_platform() { return installed; }

} // namespace vistrell::host

using vistrell::host::installed_platform;

namespace {
// Looks the platform up afresh on each call, so a stream has to be used under the same installed
// platform that opened it.
vistrell::host::FileLayer* layer() {
  vistrell::host::Platform* p = installed_platform();
  return p ? &p->files() : nullptr;
}
} // namespace

uint8_t* screen_memory() {
  // One static block shared by the calls made without a platform: zero at first, it then keeps
  // whatever was written to it.
  static uint8_t dummy[SCREEN_BYTES];
  vistrell::host::Platform* p = installed_platform();
  return p ? p->screen().data() : dummy;
}

void* far_alloc(uint32_t bytes) {
  vistrell::host::Platform* p = installed_platform();
  return p ? p->heap().allocate(bytes) : nullptr;
}

// The block goes to the heap of the platform installed now, which has to be the one whose
// far_alloc gave it.
void far_free(void* block) {
  if (vistrell::host::Platform* p = installed_platform()) p->heap().release(block);
}

dos_file* file_open(const char* path, const char* mode) {
  vistrell::host::FileLayer* files = layer();
  // To the caller a null name looks the same as a missing platform: no stream.
  if (!files || !path || !mode) return nullptr;
  return files->open(path, mode);
}

int16_t file_close(dos_file* file) {
  vistrell::host::FileLayer* files = layer();
  return files ? files->close(file) : int16_t{-1};
}

uint32_t file_read(void* buffer, uint32_t bytes, dos_file* file) {
  vistrell::host::FileLayer* files = layer();
  return files ? files->read(buffer, bytes, file) : 0u;
}

uint32_t file_write(const void* buffer, uint32_t bytes, dos_file* file) {
  vistrell::host::FileLayer* files = layer();
  return files ? files->write(buffer, bytes, file) : 0u;
}

int16_t file_getc(dos_file* file) {
  vistrell::host::FileLayer* files = layer();
  // Without a platform a stream reads as already at its end, so a loop that runs until FILE_EOF
  // stops at once.
  return files ? files->getc(file) : int16_t{FILE_EOF};
}

int16_t file_ungetc(int16_t byte, dos_file* file) {
  vistrell::host::FileLayer* files = layer();
  return files ? files->ungetc(byte, file) : int16_t{FILE_EOF};
}

char* file_gets(char* buffer, int16_t size, dos_file* file) {
  vistrell::host::FileLayer* files = layer();
  return files ? files->gets(buffer, size, file) : nullptr;
}

int16_t file_seek(dos_file* file, int32_t offset, int16_t whence) {
  vistrell::host::FileLayer* files = layer();
  return files ? files->seek(file, offset, whence) : int16_t{-1};
}

int32_t file_tell(dos_file* file) {
  vistrell::host::FileLayer* files = layer();
  return files ? files->tell(file) : -1;
}

int16_t file_replace(const char* from, const char* to) {
  vistrell::host::FileLayer* files = layer();
  if (!files || !from || !to) return -1;
  return files->replace(from, to);
}

int16_t file_remove(const char* path) {
  vistrell::host::FileLayer* files = layer();
  if (!files || !path) return -1;
  return files->remove(path);
}
