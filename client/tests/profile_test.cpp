/*
 * Checks read_profile_string against INI texts written to a temporary SConfig.ini. It covers
 * section and key lookup, trimming of values, separators, encodings, the cut-off for over-long
 * values, and paths that are missing or are not files. The fixture owns a temporary directory, and
 * ip_of writes the given contents and then reads key IP of section SCG, so each table row is one
 * full write-then-read cycle.
 */
#include <client/profile.h>

#include <test_support/files.h>

#include <gtest/gtest.h>

#include <fstream>

namespace client {
namespace {

namespace fs = std::filesystem;

class Profile : public ::testing::Test {
 protected:
  // Overwrites the same file on each call, so rows run in a loop never see each other's contents.
  std::string ip_of(const std::string& contents) {
    test_support::write_file(file(), contents);
    return read_profile_string(file(), "SCG", "IP");
  }
  fs::path file() const { return dir_ / "SConfig.ini"; }

  test_support::TempDir dir_{"client-profile"};
};

TEST_F(Profile, ReadsTheValueOfTheKeyInItsSection) {
  // Each pair is file contents and the expected IP value. Section and key match in any letter
  // case, blanks around the value go, and the first of two equal keys wins. A missing section, key
  // or file reads as an empty string.
  const std::pair<std::string, std::string> cases[] = {
      {"[SCG]\r\nIP=127.0.0.1\r\nDK=24093\r\n", "127.0.0.1"},
      {"[scg]\r\nip = host.example \t\r\n", "host.example"},
      {"[Other]\r\nIP=1.1.1.1\r\n[SCG]\r\nIP=2.2.2.2\r\n", "2.2.2.2"},
      {"[SCG]\r\nIP=first\r\nIP=second\r\n", "first"},
      {"[SCG]\r\nIP=a;b # c\r\n", "a;b # c"},    // nothing is a comment inside a value
      {"[SCG]\r\nIP=x\r\n  indented\r\n", "x"},  // no continuation lines
      {"[SCG]\nIP=\xB7\xFE\xCE\xF1\xC6\xF7\n", "\xB7\xFE\xCE\xF1\xC6\xF7"},  // GBK bytes kept
      {"[SCG]\r\nIP=\r\n", ""},
      {"[SCG]\r\nIP:1.2.3.4\r\n", ""},       // only "=" separates
      {"[SCG]\r\nIP:x=y\r\nIP=z\r\n", "z"},  // that key is "IP:x"
      {"[SCG]\r\nIP=host:1\r\n", "host:1"},
      {"\xEF\xBB\xBF[SCG]\nIP=bom\n", "bom"},
      {"[SCG]\nIP=no line end", "no line end"},
      {std::string("[SCG]\r\nIP=10.0. \0\0000.1\r\n", 23), "10.0."},  // a text ends at a zero byte
      {"[Other]\r\nIP=1.1.1.1\r\n", ""},
      {"IP=1.1.1.1\r\n", ""},
      {"[SCG]\r\nDK=1\r\n", ""},
      {"", ""},
  };
  for (const auto& [contents, value] : cases) {
    // The rows share one assertion, so the trace tags any failure with the contents that caused
    // it.
    SCOPED_TRACE(contents);
    EXPECT_EQ(ip_of(contents), value);
  }
}

TEST_F(Profile, ALongValueIsCutAndTheLinesAfterItStillCount) {
  const std::string long_value(20000, '7');
  std::ofstream(file(), std::ios::binary) << "[SCG]\r\nIP=" << long_value << "\r\nDK=24093\r\n";

  // The expected value is the first max_profile_value characters; the DK check then shows that the
  // rest of the over-long line is skipped rather than read as new lines.
  EXPECT_EQ(read_profile_string(file(), "SCG", "IP"), long_value.substr(0, max_profile_value));
  EXPECT_EQ(read_profile_string(file(), "SCG", "DK"), "24093");
}

TEST_F(Profile, AMissingFileReadsAsEmpty) {
  // A path that does not exist and a path that is a directory both read as an empty string instead
  // of failing.
  EXPECT_EQ(read_profile_string(dir_ / "absent.ini", "SCG", "IP"), "");
  EXPECT_EQ(read_profile_string(dir_.path(), "SCG", "IP"), "");  // a directory
}

}  // namespace
}  // namespace client
