/*
 * Gives each fixture test its own freshly emptied folder, removed again after the test, and fills
 * and reads images so that pixel bytes can be compared while padding and spare bits are ignored.
 * Rows and MakePatterned both rely on UsedRowBytes to know where a row's pixel bytes end.
 */
#include "TestImages.h"

#include <unistd.h>

#include <algorithm>
#include <string>

void TempDirTest::SetUp() {
  // A parameterised test's name holds a "/" ("GivesTheFilePixels/3"), which
  // would make a folder inside a folder that TearDown leaves behind.
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '-');
  // The process id keeps two processes running the same test apart, and remove_all first clears
  // anything an earlier run left under that name.
  Folder = std::filesystem::path(::testing::TempDir()) / ("tesk-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(Folder);
  std::filesystem::create_directories(Folder);
  TempDir = Folder.string();
}

void TempDirTest::TearDown() {
  TempDir.clear();
  std::filesystem::remove_all(Folder);
}

size_t TempDirTest::FilesInTempDir() const {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Folder)) ++n;
  return n;
}

void MakePatterned(TBigBitmap& image, TPixelFormat format, int width, int height, uint32_t seed) {
  image.SetPixelFormat(format);
  image.SetWidth(width);
  image.SetHeight(height);
  size_t used = UsedRowBytes(image);
  // The seed is mixed once, then each byte takes bits 16 to 23 of the next state; only the used
  // bytes of each row are written, so padding keeps whatever the image held.
  uint32_t state = seed * 2654435761u + 12345;
  for (int r = 0; r < height; ++r) {
    uint8_t* row = image.GetScanline(r);
    for (size_t i = 0; i < used; ++i) {
      state = state * 1103515245u + 12345;
      row[i] = static_cast<uint8_t>(state >> 16);
    }
  }
}

size_t UsedRowBytes(const TBigBitmap& image) {
  return static_cast<size_t>(BytesPerScanline(image.GetWidth(), image.Description().dsBmih.biBitCount, 8));
}

std::vector<std::vector<uint8_t>> Rows(const TBigBitmap& image) {
  std::vector<std::vector<uint8_t>> rows;
  size_t used = UsedRowBytes(image);
  int bits = image.Description().dsBmih.biBitCount;
  // For a 9-pixel 1-bit row, used is 2 bytes and spare is 7, so the mask 0xFF << 7 keeps only the
  // top bit of the last byte.
  int spare = static_cast<int>(used * 8 - static_cast<size_t>(image.GetWidth()) * bits);
  for (int r = 0; r < image.GetHeight(); ++r) {
    const uint8_t* row = image.GetScanline(r);
    std::vector<uint8_t> bytes(row, row + used);
    // Bits past the last pixel of a 1- or 4-bit row mean nothing.
    if (spare > 0 && !bytes.empty()) bytes.back() &= static_cast<uint8_t>(0xFF << spare);
    rows.push_back(std::move(bytes));
  }
  return rows;
}
