// Picture files of any content through both loaders and the viewport copy;
// what an MGB load stores is checked against the format read packet by
// packet.
#include <algorithm>
#include <utility>
#include <vector>

#include "device/arith.h"
#include "display/screen.h"
#include "fuzz/entries/entries.h"
#include "fuzz/entries/machine.h"
#include "images/bmp.h"
#include "images/image_store.h"

namespace vistrell::fuzz {

namespace {

struct Viewport {
  int16_t x;
  int16_t y;
  uint16_t flags;
};

// Corners, far edges, negative offsets and every wrap combination. Few:
// a tiny wrapped picture costs 160 moves a row.
constexpr Viewport viewports[] = {
    {0, 0, 0}, {-100, -50, 3}, {4093, 250, 1}, {-5000, -300, 2}, {32767, -32768, 3},
};

// Checks what a load left behind; 0 when it is consistent.
int check_load(int32_t result) {
  if (result != 0 && result != 1 && result != 2 && result > -1) return 10;
  if (result != 0) return 0;
  if (image_width > MAX_STORED_WIDTH) return 11;
  uint16_t w = 0;
  uint16_t h = 0;
  get_image_size(&w, &h);
  if (w != image_width || h != image_height) return 12;
  return 0;
}

// The store as a copy of its four banks.
using Store = std::vector<uint8_t>;

Store store_bytes() {
  Store bytes;
  const size_t bank_bytes = static_cast<size_t>(bank_rows) * ROW_UNIT_BYTES;
  for (uint8_t* bank : banks)
    if (bank != nullptr) bytes.insert(bytes.end(), bank, bank + bank_bytes);
  return bytes;
}

// An MGB file read byte by byte as the format defines it, writing what
// each row decodes into a copy of the store: the slow and plain reading
// that the loader's fixed-size moves and read window must agree with.
class MgbModel {
public:
  MgbModel(const uint8_t* data, size_t size, Store store)
      : data_(data), size_(size), store_(std::move(store)) {}

  // Reads the file; true when every stored row was read whole.
  bool read() {
    if (size_ < 12) return false;
    const uint8_t coding = data_[0];
    const uint16_t width = read_le16(data_ + 4);
    const uint16_t height = read_le16(data_ + 8);
    if ((coding != 0 && coding != 1) || width == 0 || height == 0) return false;
    units_ = row_units_of(width);
    const uint32_t unit_pixels = uint32_t{static_cast<uint16_t>(units_)} * ROW_UNIT_PIXELS;
    used_ = std::min<uint32_t>(width, unit_pixels) / 4;
    raw_size_ = (uint32_t{width} + 3) / 4;
    const uint32_t capacity = 4 * static_cast<uint32_t>(rows_per_bank_of(units_));
    const uint32_t kept = std::min<uint32_t>(height, capacity);
    at_ = 12;
    for (uint32_t i = kept; i < height; ++i) {
      uint32_t bytes = raw_size_;
      if (coding == 1) {
        uint16_t length = 0;
        if (!row_length(&length)) return false;
        if (length != 0) bytes = length;
      }
      if (size_ - at_ < bytes) return false;
      at_ += bytes;
    }
    for (int32_t r = static_cast<int32_t>(kept) - 1; r >= 0; --r) {
      uint16_t length = 0;
      if (coding == 1 && !row_length(&length)) return false;
      if (!(length == 0 ? raw_row(r) : packed_row(r, length))) return false;
    }
    return true;
  }

  const Store& store() const { return store_; }

private:
  bool row_length(uint16_t* length) {
    if (size_ - at_ < 2) return false;
    *length = read_le16(data_ + at_);
    at_ += 2;
    return *length <= 32767;
  }

  // Writes a byte of stored row `row` into the copy, at the place the
  // store gives the row in its bank.
  void put(int32_t row, uint32_t column, uint8_t value) {
    const int32_t bank = row / rows_per_bank_of(units_);
    const size_t in_bank = static_cast<size_t>(stored_row_address(row, units_) - banks[bank]);
    const size_t bank_bytes = static_cast<size_t>(bank_rows) * ROW_UNIT_BYTES;
    store_[static_cast<size_t>(bank) * bank_bytes + in_bank + column] = value;
  }

  // A raw row: its first used bytes, as many as the file has.
  bool raw_row(int32_t row) {
    const uint32_t there = static_cast<uint32_t>(std::min<size_t>(used_, size_ - at_));
    for (uint32_t i = 0; i < there; ++i)
      put(row, i, data_[at_ + i]);
    if (there < used_ || size_ - at_ < raw_size_) return false;
    at_ += raw_size_;
    return true;
  }

  // A run-length row of `length` packet bytes, packet by packet, until the
  // used bytes are full; the packets the file has count when it ends inside.
  bool packed_row(int32_t row, uint16_t length) {
    const uint32_t there = static_cast<uint32_t>(std::min<size_t>(length, size_ - at_));
    const uint8_t* const packets = data_ + at_;
    uint32_t in = 0;
    uint32_t done = 0;
    while (in < length && done < used_) {
      if (in >= there) return false;
      const uint8_t header = packets[in++];
      const uint32_t count = header & 0x7Fu;
      const uint32_t taken = std::min(count, used_ - done);
      if ((header & 0x80u) != 0) {
        if (in >= length || in >= there) return false;
        const uint8_t value = packets[in++];
        for (uint32_t i = 0; i < taken; ++i)
          put(row, done + i, value);
        done += taken;
      } else {
        if (in + count > length) return false;
        for (uint32_t i = 0; i < taken; ++i) {
          if (in + i >= there) return false;
          put(row, done + i, packets[in + i]);
        }
        in += count;
        done += taken;
      }
    }
    if (there < length) return false;
    at_ += length;
    return true;
  }

  const uint8_t* data_;
  size_t size_;
  Store store_;
  int16_t units_ = 1;
  uint32_t used_ = 0;
  uint32_t raw_size_ = 0;
  size_t at_ = 0;
};

void draw_everywhere() {
  for (const Viewport& v : viewports)
    draw_viewport(v.x, v.y, v.flags);
}

} // namespace

int picture_entry(const uint8_t* data, std::size_t size) {
  FuzzMachine& m = FuzzMachine::get();
  m.write("FUZZ.BMP", data, size);
  m.write("FUZZ.MGB", data, size);

  int32_t result = load_picture("C:\\FUZZ.BMP");
  if (const int bad = check_load(result)) return bad;
  draw_everywhere();

  MgbModel model(data, size, store_bytes());
  const bool model_read = model.read();
  result = load_picture("C:\\FUZZ.MGB");
  if (const int bad = check_load(result)) return 20 + bad;
  if ((result == 0) != model_read) return 30;
  if (store_bytes() != model.store()) return 31;
  draw_everywhere();
  return 0;
}

} // namespace vistrell::fuzz
