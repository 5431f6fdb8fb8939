#pragma once

// Helpers shared by the image-core tests: a private temporary folder for pixel
// stores, images filled with a known pattern, and row comparison.

#include "Biggraphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Points TempDir at a fresh folder for each test and removes it afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Number of entries in the folder (the stores unlink their files at once).
  size_t FilesInTempDir() const;

  std::filesystem::path Folder;
};

// A width × height image of `format` whose stored bytes follow a pattern that
// differs per row and column (padding bytes stay 0xFF as made).
void MakePatterned(TBigBitmap& image, TPixelFormat format, int width, int height, uint32_t seed = 1);

// The meaningful bytes of each row, top row first.
std::vector<std::vector<uint8_t>> Rows(const TBigBitmap& image);

// Bytes per row that hold pixels (without padding).
size_t UsedRowBytes(const TBigBitmap& image);
