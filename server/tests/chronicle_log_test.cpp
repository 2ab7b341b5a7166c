/*
 * Checks that ChronicleLog loads its logging library only at the first log call, walking a list of
 * candidate paths. It also checks that a missing library or function is reported once, and that
 * the default list looks beside the program and then on the system path. A recording library
 * exports counters, and RecordedCalls reads them through dlsym. RecordedCalls and
 * recording_library_loaded probe with RTLD_NOLOAD, so probing never loads the library itself. Once
 * loaded, the library stays loaded for the whole process, so counts are taken relative to
 * earlier_calls.
 */
#include <server/chronicle_log.h>

#include <posix/run_directory.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace {

using server::ChronicleLog;

// Reads back what the recording stand-in was called with, through the handle the log loaded.
struct RecordedCalls {
  // RTLD_NOLOAD yields a handle only if the library is already loaded, and it adds a reference
  // that the destructor drops.
  RecordedCalls() : library(::dlopen(RECORDING_CHRONICLE, RTLD_NOW | RTLD_NOLOAD)) {}
  ~RecordedCalls() {
    if (library != nullptr) ::dlclose(library);
  }
  int count() const {
    // Each accessor looks up its symbol on every call and needs a non-null library, hence the
    // ASSERT_NE before any use.
    return reinterpret_cast<int (*)()>(::dlsym(library, "recorded_call_count"))();
  }
  std::string text(int i) const {
    return reinterpret_cast<const char* (*)(int)>(::dlsym(library, "recorded_text"))(i);
  }
  int category(int i) const {
    return reinterpret_cast<int (*)(int)>(::dlsym(library, "recorded_category"))(i);
  }

  void* library;
};

bool recording_library_loaded() {
  // The handle is released at once: only the answer is kept, and the probe leaves the load count
  // as it found it.
  void* library = ::dlopen(RECORDING_CHRONICLE, RTLD_NOW | RTLD_NOLOAD);
  if (library != nullptr) ::dlclose(library);
  return library != nullptr;
}

// Calls recorded before this test, when an earlier test in the same process loaded the stand-in.
int earlier_calls() { return recording_library_loaded() ? RecordedCalls().count() : 0; }

TEST(ChronicleLog, LibraryIsLoadedAtTheFirstLogCallNotBefore) {
  const bool loaded_before = recording_library_loaded();
  const int before = earlier_calls();
  std::vector<std::string> missing;
  ChronicleLog log({RECORDING_CHRONICLE}, [&](std::string_view m) { missing.emplace_back(m); });
  // Constructing the log alone must not load anything.
  EXPECT_EQ(recording_library_loaded(), loaded_before);
  log.log("\xB5\xB1\xC7\xB0", 8);  // 当前
  log.log("second", 3);
  const RecordedCalls calls;
  ASSERT_NE(calls.library, nullptr);
  // Indices start at the earlier count: with 3 calls already recorded, this run's calls are
  // entries 3 and 4.
  ASSERT_EQ(calls.count(), before + 2);
  EXPECT_EQ(calls.text(before), "\xB5\xB1\xC7\xB0");
  EXPECT_EQ(calls.category(before), 8);
  EXPECT_EQ(calls.text(before + 1), "second");
  EXPECT_EQ(calls.category(before + 1), 3);
  EXPECT_TRUE(missing.empty());
}

TEST(ChronicleLog, LaterCandidateIsTriedWhenTheFirstCannotBeLoaded) {
  const int before = earlier_calls();
  std::vector<std::string> missing;
  ChronicleLog log({"/nonexistent/libChronicle.so", RECORDING_CHRONICLE},
                   [&](std::string_view m) { missing.emplace_back(m); });
  log.log("x", 1);
  const RecordedCalls calls;
  ASSERT_NE(calls.library, nullptr);
  EXPECT_EQ(calls.count(), before + 1);
  EXPECT_TRUE(missing.empty());
}

TEST(ChronicleLog, MissingLibraryOrFunctionIsReportedOnceNamingBoth) {
  const bool loaded_before = recording_library_loaded();
  // Cases: only a missing path, a library lacking the function found before a good one, and no
  // candidates at all.
  const std::vector<std::vector<std::string>> cases = {
      {"/nonexistent/libChronicle.so"},
      {CHRONICLE_WITHOUT_FUNCTION, RECORDING_CHRONICLE},  // the library found first is the one used
      {},
  };
  for (const auto& candidates : cases) {
    std::vector<std::string> missing;
    ChronicleLog log(candidates, [&](std::string_view m) { missing.emplace_back(m); });
    log.log("first", 8);
    log.log("second", 8);
    // Two log calls still give one report, so the failure is remembered, not retried.
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("libChronicle.so"), std::string::npos) << missing[0];
    EXPECT_NE(missing[0].find(" Chronicle"), std::string::npos) << missing[0];
  }
  // No case may leave the recording library loaded, because the one lacking the function is taken
  // first and stops the search.
  EXPECT_EQ(recording_library_loaded(), loaded_before);
}

TEST(ChronicleLog, DefaultSearchIsBesideTheProgramThenTheSystemPath) {
  const std::vector<std::string> candidates = ChronicleLog::default_candidates();
  ASSERT_EQ(candidates.size(), 2u);
  const std::string run_directory = posix::run_directory().string();
  EXPECT_EQ(candidates[0], run_directory + "/libChronicle.so");
  EXPECT_EQ(candidates[1], "libChronicle.so");
  EXPECT_FALSE(run_directory.empty());
  EXPECT_NE(run_directory.back(), '/');
}

}  // namespace
