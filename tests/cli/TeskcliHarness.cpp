/*
 * Implements the test harness. RunTeskcli forks, points the child's stdout and stderr at two memfd
 * files, execs the built program, waits, and then reads both files back. MakeBmp writes BMP bytes
 * by hand: file header, OS/2 or 40-byte header, optional bit-field masks, colour table, then rows
 * of PatternByte values padded to four bytes, bottom-up unless TopDown. ExpectedRow and UsedBytes
 * both yield a row's used bytes with spare trailing bits cleared, so a fixture row and a loaded
 * row compare equal. The TTeskcliTest members write, read and list files in the per-test folder.
 */
#include "TeskcliHarness.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The child wrote through the same open file description, so the shared offset sits at the end.
// Rewinding is needed, or nothing would be read. Reading stops at end of file or on an error.
std::string ReadAll(int file) {
  std::string text;
  ::lseek(file, 0, SEEK_SET);
  char buffer[4096];
  ssize_t count;
  while ((count = ::read(file, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(count));
  return text;
}

// Little-endian: low byte first. Bits above 16 are dropped.
void Put16(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
  Put16(bytes, value & 0xFFFF);
  Put16(bytes, value >> 16);
}

// Rounds up to whole bytes: width 5 at 1 bit gives 1, and width 9 at 4 bits gives (36+7)/8 = 5.
int UsedRowBytes(int width, int bits) { return (width * bits + 7) / 8; }

// Width 5 at 1 bit leaves 8−5 = 3 spare bits, and 0xFF<<3 truncates to 0xF8, keeping the five high
// bits where the pixels sit. `row` must not be empty when bits are spare.
void ClearUnusedBits(std::vector<uint8_t>& row, int width, int bits) {
  int spare = UsedRowBytes(width, bits) * 8 - width * bits;
  if (spare > 0) row.back() &= static_cast<uint8_t>(0xFF << spare);
}

}  // namespace

// "a\n\nb" gives {"a", "", "b"}, and an empty Out gives no lines.
std::vector<std::string> TRunResult::OutLines() const {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < Out.size()) {
    size_t end = Out.find('\n', start);
    if (end == std::string::npos) end = Out.size();
    lines.push_back(Out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Status stays −1 whenever the child could not be run or did not exit normally.
TRunResult RunTeskcli(const std::vector<std::string>& args) {
  TRunResult result;
  // Anonymous files rather than pipes: the child may fill either stream
  // without the parent having to drain both at once.
  int out = ::memfd_create("teskcli-out", MFD_CLOEXEC);
  // MFD_CLOEXEC closes these descriptors at exec, but dup2's copies on 1 and 2 do not carry the
  // flag, so only stdout and stderr reach the program.
  int err = ::memfd_create("teskcli-err", MFD_CLOEXEC);
  if (out < 0 || err < 0) {
    ADD_FAILURE() << "memfd_create: " << std::strerror(errno);
    return result;
  }
  std::vector<char*> argv;
  // The path is also passed as argv[0].
  std::string program = TESKCLI_PATH;
  argv.push_back(program.data());
  // execv needs non-const char pointers, so the arguments are copied into strings that outlive the
  // fork.
  std::vector<std::string> copies = args;
  for (auto& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t child = ::fork();
  // If execv fails, the child ends with status 127 without running any of the parent's exit
  // handlers.
  if (child == 0) {
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "could not run " << program;
  } else if (WIFEXITED(status)) {
    result.Status = WEXITSTATUS(status);
  } else {
    ADD_FAILURE() << program << " ended abnormally (status " << status << ")";
  }
  // The streams are read only after the wait, so the child has finished writing.
  result.Out = ReadAll(out);
  result.Err = ReadAll(err);
  ::close(out);
  ::close(err);
  return result;
}

// Byte 2 of row 1 is 2·37 + 101 + 5 = 180. Larger values wrap modulo 256.
uint8_t PatternByte(int index, int row) { return static_cast<uint8_t>(index * 37 + row * 101 + 5); }

std::vector<uint8_t> ExpectedRow(const TBmpFixture& fixture, int row) {
  std::vector<uint8_t> bytes(static_cast<size_t>(UsedRowBytes(fixture.Width, fixture.Bits)));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = PatternByte(static_cast<int>(i), row);
  ClearUnusedBits(bytes, fixture.Width, fixture.Bits);
  return bytes;
}

std::vector<uint8_t> UsedBytes(const uint8_t* row, int width, int bits) {
  std::vector<uint8_t> bytes(row, row + UsedRowBytes(width, bits));
  ClearUnusedBits(bytes, width, bits);
  return bytes;
}

// For an 8-bit info-header BMP with 256 colours, the pixel offset is 14+40+1024 = 1078. A 21-pixel
// row takes (168+31)/32·4 = 24 bytes.
std::vector<uint8_t> MakeBmp(const TBmpFixture& f) {
  const bool bitFields = f.Compression == BI_BITFIELDS;
  const uint32_t headerSize = f.Os2 ? 12 : 40;
  const uint32_t tableSize = static_cast<uint32_t>(f.Colors.size()) * (f.Os2 ? 3 : 4);
  const uint32_t offset = 14 + headerSize + (bitFields ? 12 : 0) + tableSize;
  const int rowBytes = (f.Width * f.Bits + 31) / 32 * 4;

  std::vector<uint8_t> bytes = {'B', 'M'};
  // Total file size: header part plus padded rows.
  Put32(bytes, offset + static_cast<uint32_t>(rowBytes * f.Height));
  Put32(bytes, 0);
  Put32(bytes, offset);
  Put32(bytes, headerSize);
  if (f.Os2) {
    Put16(bytes, static_cast<uint32_t>(f.Width));
    Put16(bytes, static_cast<uint32_t>(f.Height));
    Put16(bytes, 1);
    Put16(bytes, static_cast<uint32_t>(f.Bits));
  } else {
    Put32(bytes, static_cast<uint32_t>(f.Width));
    // A negative height marks top-down row order in the 40-byte header.
    Put32(bytes, static_cast<uint32_t>(f.TopDown ? -f.Height : f.Height));
    Put16(bytes, 1);
    Put16(bytes, static_cast<uint32_t>(f.Bits));
    Put32(bytes, f.Compression);
    Put32(bytes, static_cast<uint32_t>(rowBytes * f.Height));
    // The two resolution fields, followed by the count of used colours and of important colours.
    Put32(bytes, 2835);
    Put32(bytes, 2835);
    Put32(bytes, static_cast<uint32_t>(f.Colors.size()));
    Put32(bytes, 0);
    if (bitFields)
      for (uint32_t mask : f.Masks) Put32(bytes, mask);
  }
  for (const TRGBQuad& c : f.Colors) {
    // Entries are stored blue, green, red, followed by a zero fourth byte in the 40-byte format.
    // OS/2 entries take three bytes.
    bytes.insert(bytes.end(), {c.rgbBlue, c.rgbGreen, c.rgbRed});
    if (!f.Os2) bytes.push_back(0);
  }
  for (int k = 0; k < f.Height; ++k) {
    // Bottom-up files store the last picture row first, and each row is padded with zeros to the
    // 4-byte stride.
    int row = f.TopDown ? k : f.Height - 1 - k;
    std::vector<uint8_t> used = ExpectedRow(f, row);
    used.resize(static_cast<size_t>(rowBytes), 0);
    bytes.insert(bytes.end(), used.begin(), used.end());
  }
  return bytes;
}

// count 2 gives levels 0 and 255. max() keeps count 1 from dividing by zero and gives level 0.
std::vector<TRGBQuad> GrayColors(int count) {
  std::vector<TRGBQuad> colors;
  for (int i = 0; i < count; ++i) {
    auto v = static_cast<uint8_t>(i * 255 / std::max(count - 1, 1));
    colors.push_back(TRGBQuad{v, v, v, 0});
  }
  return colors;
}

std::vector<TRGBQuad> SomeColors(int count) {
  std::vector<TRGBQuad> colors;
  for (int i = 0; i < count; ++i)
    colors.push_back(TRGBQuad{static_cast<uint8_t>(i * 7 + 3), static_cast<uint8_t>(200 - i / 2),
                              static_cast<uint8_t>(i * 13 + 40), 0});
  return colors;
}

// Red 0x12, green 0x34 and blue 0x56 become 0x123456.
std::vector<uint32_t> RgbValues(const std::vector<TRGBQuad>& colors) {
  std::vector<uint32_t> values;
  for (const TRGBQuad& c : colors)
    values.push_back(uint32_t{c.rgbRed} << 16 | uint32_t{c.rgbGreen} << 8 | c.rgbBlue);
  return values;
}

// Parent folders are created, so names with subfolders can be written.
std::string TTeskcliTest::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::string path = PathOf(name);
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(file.good()) << "could not write " << path;
  return path;
}

// A file that cannot be opened reads as an empty vector.
std::vector<uint8_t> TTeskcliTest::ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The names are sorted so that two listings compare equal regardless of directory order.
std::vector<std::string> TTeskcliTest::FolderContents() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
