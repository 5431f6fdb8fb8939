/*
 * Checks the shared-library wrapper: TeskLoadLibrary opens a library and on failure writes the
 * loader's message into a caller's buffer, TeskGetProcAddress looks up exports, and
 * TeskFreeLibrary releases the handle. Each test keeps what it loaded in module_, so the fixture's
 * TearDown frees it once and counts a failed free as a test failure. The tests also pin down what
 * a host of plug-ins relies on: exports stay out of the global symbol namespace, a library with
 * unresolved symbols is refused at load, and error text is cut to the buffer without writing past
 * it.
 */
#include "platform/Library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace {

using AnswerFunction = int (*)();

const char* const kLibrary = TESK_TEST_LIBRARY;
const char* const kUnresolvedLibrary = TESK_TEST_UNRESOLVED_LIBRARY;
const char* const kMissingLibrary = "/nonexistent-tesk-folder/libmissing.so";

// Unloads whatever a test loaded.
class LibraryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (module_ != nullptr) {
      EXPECT_TRUE(TeskFreeLibrary(module_));
    }
  }

  HMODULE module_ = nullptr;
};

TEST_F(LibraryTest, LoadsAndFindsAnExport) {
  // Starts non-empty so the message printed by ASSERT_NE shows whether the loader wrote to the
  // buffer at all.
  char error[256] = "untouched";
  module_ = TeskLoadLibrary(kLibrary, error, sizeof error);
  ASSERT_NE(module_, nullptr) << error;
  auto answer = reinterpret_cast<AnswerFunction>(
      TeskGetProcAddress(module_, "TeskTestLibraryAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
}

TEST_F(LibraryTest, UnknownExportIsNull) {
  // A null buffer with size 0 is accepted, so a caller that does not want the error text need not
  // supply a buffer.
  module_ = TeskLoadLibrary(kLibrary, nullptr, 0);
  ASSERT_NE(module_, nullptr);
  EXPECT_EQ(TeskGetProcAddress(module_, "TeskTestNoSuchExport"), nullptr);
  EXPECT_EQ(TeskGetProcAddress(module_, nullptr), nullptr);
  EXPECT_EQ(TeskGetProcAddress(nullptr, "TeskTestLibraryAnswer"), nullptr);
}

// Plug-ins export the same entry-point names; one plug-in's exports must not
// become visible to the process (and so to the next plug-in) as a side effect.
TEST_F(LibraryTest, ExportsStayLocalToTheLibrary) {
  module_ = TeskLoadLibrary(kLibrary, nullptr, 0);
  ASSERT_NE(module_, nullptr);
  // dlsym with RTLD_DEFAULT searches the global namespace, so finding the export there would mean
  // the library's symbols were made global.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "TeskTestLibraryAnswer"), nullptr);
}

// A library calling a function nobody defines must be refused at load time,
// not crash the host on its first call.
TEST_F(LibraryTest, UnresolvedSymbolsFailTheLoad) {
  char error[512] = "";
  module_ = TeskLoadLibrary(kUnresolvedLibrary, error, sizeof error);
  EXPECT_EQ(module_, nullptr);
  EXPECT_NE(std::string(error).find("TeskTestMissingFunction"),
            std::string::npos)
      << error;
}

TEST_F(LibraryTest, MissingFileReportsTheLoaderMessage) {
  char error[512] = "";
  EXPECT_EQ(TeskLoadLibrary(kMissingLibrary, error, sizeof error), nullptr);
  EXPECT_NE(std::string(error).find(kMissingLibrary), std::string::npos)
      << error;
}

TEST_F(LibraryTest, ErrorMessageIsCutToTheBuffer) {
  char full[512] = "";
  ASSERT_EQ(TeskLoadLibrary(kMissingLibrary, full, sizeof full), nullptr);
  const size_t length = std::strlen(full);
  ASSERT_GT(length, 10u);

  // Sizes 1 and 8 force truncation, length drops only the last character, and length + 1 fits the
  // whole message; size 8, for example, keeps 7 characters plus the terminator.
  for (size_t size : {size_t{1}, size_t{8}, length, length + 1}) {
    // The buffer is longer than any size tried and prefilled with 'x', so error[size] is the first
    // byte outside the allowed region and must still read 'x'.
    std::vector<char> error(length + 8, 'x');
    EXPECT_EQ(TeskLoadLibrary(kMissingLibrary, error.data(), size), nullptr);
    const size_t kept = std::min(length, size - 1);
    EXPECT_EQ(std::string(error.data()), std::string(full, kept)) << size;
    EXPECT_EQ(error[size], 'x') << "wrote past a buffer of " << size;
  }

  char untouched = 'x';
  // Size 0 allows no write at all, not even a terminator.
  EXPECT_EQ(TeskLoadLibrary(kMissingLibrary, &untouched, 0), nullptr);
  EXPECT_EQ(untouched, 'x');
  EXPECT_EQ(TeskLoadLibrary(kMissingLibrary, nullptr, 64), nullptr);
}

TEST_F(LibraryTest, NullPathIsAnErrorNotTheProgramItself) {
  char error[128] = "";
  // dlopen with a null name returns a handle to the main program, so a null path has to be refused
  // and reported as an error.
  EXPECT_EQ(TeskLoadLibrary(nullptr, error, sizeof error), nullptr);
  EXPECT_STRNE(error, "");
}

TEST_F(LibraryTest, FreeRejectsNull) { EXPECT_FALSE(TeskFreeLibrary(nullptr)); }

}  // namespace
