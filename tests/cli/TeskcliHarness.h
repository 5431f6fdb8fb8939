#pragma once

// Runs the real teskcli program on small BMP files written by the test itself,
// byte by byte, so the expected pixels never depend on the writer under test.

#include "platform/Section.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TRunResult {
  int Status = -1;
  std::string Out;
  std::string Err;
  // Standard output split at line ends; a final partial line is kept.
  std::vector<std::string> OutLines() const;
};

// Runs teskcli with `args` (no shell in between) and collects both streams.
TRunResult RunTeskcli(const std::vector<std::string>& args);

// A BMP to write: the rows hold PatternByte values, the colour table `Colors`.
struct TBmpFixture {
  int Width = 1;
  int Height = 1;
  int Bits = 8;
  uint32_t Compression = BI_RGB;
  bool Os2 = false;
  bool TopDown = false;
  std::vector<TRGBQuad> Colors = {};
  uint32_t Masks[3] = {0, 0, 0};  // written after a 40-byte header for BI_BITFIELDS
};

// Byte `index` of picture row `row` (0 = top), before the unused low bits of a
// row's last byte are cleared.
uint8_t PatternByte(int index, int row);

// The used bytes of picture row `row`, unused trailing bits cleared.
std::vector<uint8_t> ExpectedRow(const TBmpFixture& fixture, int row);
// The same for a row as stored in memory.
std::vector<uint8_t> UsedBytes(const uint8_t* row, int width, int bits);

std::vector<uint8_t> MakeBmp(const TBmpFixture& fixture);

std::vector<TRGBQuad> GrayColors(int count);
std::vector<TRGBQuad> SomeColors(int count);  // distinct, far from gray

// A colour table as 0xRRGGBB values, which compare and print readably.
std::vector<uint32_t> RgbValues(const std::vector<TRGBQuad>& colors);

// A fresh folder per test, removed afterwards.
class TTeskcliTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return (Folder / name).string(); }
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::string WriteBmp(const std::string& name, const TBmpFixture& fixture) const {
    return WriteFile(name, MakeBmp(fixture));
  }
  static std::vector<uint8_t> ReadFile(const std::string& path);
  // Names of everything in the folder, sorted; shows leftover temporary files.
  std::vector<std::string> FolderContents() const;

  TScratchFolder Scratch{"teskcli-test"};
  std::filesystem::path Folder = Scratch.Path;
};
