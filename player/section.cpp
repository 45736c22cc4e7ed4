// Section navigation for Page Up / Page Down: repositions the open script on
// a line that does not start with "-" (previous, next, first or last,
// relative to section_pos), so that the player's next read starts there.
#include "player/section.h"

#include "device/platform.h"
#include "player/script.h"
#include "state/state.h"

#include "device/forbidden.h"

// Leaves the script at the start of the goal line of the mode and returns
// 0, or puts it back where it stood and returns -1.
int16_t seek_section(dos_file* script, uint16_t mode) {
  const int32_t start = file_tell(script);
  if (start < 0) return -1;
  mode = static_cast<uint16_t>(mode & 0x11u);
  if ((mode & 1u) == 0) file_seek(script, 0, FILE_SEEK_SET);
  int32_t last = -1;
  char line[LINE_BUFFER_BYTES];
  for (;;) {
    const int32_t cur = file_tell(script);
    if (cur < 0) break;
    if (file_gets(line, LINE_BUFFER_BYTES, script) == nullptr) break;
    if (line[0] == '-') continue;
    int32_t target = -2; // none yet: keep searching
    if (mode == 0x10) {
      target = cur;
    } else if (mode == 0) {
      if (cur >= section_pos) target = last;
    } else if (mode == 1) {
      if (cur > section_pos) target = cur;
    }
    if (target == -2) {
      last = cur;
      continue;
    }
    if (target < 0) {
      file_seek(script, start, FILE_SEEK_SET);
      return -1;
    }
    file_seek(script, target, FILE_SEEK_SET);
    return 0;
  }
  if (last >= 0) {
    file_seek(script, last, FILE_SEEK_SET);
    return 0;
  }
  file_seek(script, start, FILE_SEEK_SET);
  return -1;
}
