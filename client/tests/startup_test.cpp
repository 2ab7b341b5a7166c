/*
 * Tests run_startup. It makes sure the configuration file and background picture exist, hands the
 * picture to the drawing layer, draws the board and returns the server address read from the
 * configuration. Missing files are written with defaults into a writable program directory; for an
 * installed program, FilePlaces points at a player folder filled from a system default or from the
 * built-in. Existing files are read and never rewritten. Anything that is not a regular file, or
 * is a truncated large picture, reads as nothing and is left as it is. RecordingLayer logs each
 * drawing call as text so call order can be compared.
 */
#include <board/picture.h>
#include <client/built_in.h>
#include <client/file_places.h>
#include <client/startup.h>
#include <client/texts.h>

#include <test_support/client_fakes.h>
#include <test_support/files.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>

namespace client {
namespace {

namespace fs = std::filesystem;

const std::string default_config = "[SCG]\r\nIP=127.0.0.1\r\nDK=24093\r\n";

using test_support::read_file;
using test_support::write_file;

class Startup : public ::testing::Test {
 protected:
  // The server it would connect to.
  ServerAddress start() { return run_startup(run_dir_, StartupSeams{layer, controls}); }

  test_support::TempDir temp_{"client-run"};
  // Declared after temp_ so it is initialised from a directory that already exists.
  const fs::path run_dir_ = temp_.path();
  test_support::RecordingLayer layer;
  test_support::FakeControls controls;
};

TEST_F(Startup, AnEmptyDirectoryGetsBothDefaultFilesAndTheDefaultServer) {
  const ServerAddress server = start();

  // The default configuration is written byte for byte, CRLF line ends included.
  EXPECT_EQ(read_file(run_dir_ / "SConfig.ini"), default_config);
  const std::span<const std::uint8_t> picture = built_in::default_background();
  const std::string picture_file = read_file(run_dir_ /
                                             "\xE8\x83\x8C\xE6\x99\xAF"
                                             "2.png");  // 背景2.png in UTF-8
  EXPECT_EQ(picture_file, std::string(picture.begin(), picture.end()));
  // This 400 by 400 picture reaches the layer unchanged, unlike the 1600-wide one further down,
  // which is scaled.
  EXPECT_EQ(layer.picture, picture_file);
  EXPECT_EQ(server, (ServerAddress{"127.0.0.1", 24093}));
  EXPECT_TRUE(controls.nickname_focused);
}

TEST_F(Startup, TheBuiltInBackgroundIsA400By400RgbPng) {
  const std::span<const std::uint8_t> png = built_in::default_background();
  const std::optional<board::Picture> picture = board::decode_png(png);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 400);
  EXPECT_EQ(picture->height, 400);
  ASSERT_GT(png.size(), 25u);
  // In a PNG file, the 8-byte signature and the IHDR length, type, width and height fields take 24
  // bytes, so bytes 24 and 25 are bit depth and colour type.
  EXPECT_EQ(png[24], 8);  // bit depth
  EXPECT_EQ(png[25], 2);  // colour type: RGB without alpha
}

TEST_F(Startup, AnExistingConfigurationIsReadButNeverRewritten) {
  struct Case {
    std::string contents;
    std::string address;
    std::int32_t port;
  };
  // A missing IP gives an empty host and a missing DK gives port 0. Key names match in any case,
  // full-width digits count, and DK=7x reads as 7 from its leading digits.
  const Case cases[] = {
      {"[SCG]\r\nIP=10.0.0.5\r\n", "10.0.0.5", 0},
      {"[scg]\ndk=  5000  \n", "", 5000},
      // Full-width digits ２４０９３ give the same port as ASCII ones.
      {"[SCG]\r\nIP=localhost\r\nDK=\xA3\xB2\xA3\xB4\xA3\xB0\xA3\xB9\xA3\xB3\r\n", "localhost",
       24093},
      {"[SCG]\r\nDK=7x\r\n", "", 7},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    write_file(run_dir_ / "SConfig.ini", c.contents);

    const ServerAddress server = start();

    // Comparing the file byte for byte shows startup rewrote nothing, not even line ends.
    EXPECT_EQ(read_file(run_dir_ / "SConfig.ini"), c.contents);
    EXPECT_EQ(server, (ServerAddress{c.address, c.port}));
  }
}

// An installed client cannot write beside itself (root can, so the tests say so instead of
// asking the file system).
class InstalledStartup : public Startup {
 protected:
  ServerAddress start_installed() { return run_startup(places_, StartupSeams{layer, controls}); }

  test_support::TempDir home_{"client-home"};
  test_support::TempDir system_{"client-system"};
  // The program directory is not writable. The player folder is under home_, and the system
  // folders are tried in order, the first one absent.
  FilePlaces places_{
      run_dir_, false, home_ / "config/five-in-a-row", {system_ / "missing", system_ / "defaults"}};
};

TEST_F(InstalledStartup, MissingFilesAreKeptInThePlayersFolderFromTheSystemsDefaults) {
  struct Case {
    std::string system_default;  // empty: none installed
    std::string config;
    ServerAddress server;
  };
  const std::string packaged = "[SCG]\r\nIP=127.0.0.1\r\nDK=19730\r\n";
  const Case cases[] = {
      {packaged, packaged, {"127.0.0.1", 19730}},
      {"", default_config, {"127.0.0.1", 24093}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    // Clearing both folders gives each row a fresh start with only its own system default present.
    fs::remove_all(home_.path() / "config");
    fs::remove_all(system_ / "defaults");
    if (!c.system_default.empty()) {
      fs::create_directories(system_ / "defaults");
      write_file(system_ / "defaults/SConfig.ini", c.system_default);
    }

    const ServerAddress server = start_installed();

    EXPECT_EQ(read_file(places_.user_dir / "SConfig.ini"), c.config);
    const std::span<const std::uint8_t> picture = built_in::default_background();
    EXPECT_EQ(read_file(background_path(places_.user_dir)),
              std::string(picture.begin(), picture.end()));
    // The player folder is created readable, writable and searchable by its owner alone.
    EXPECT_EQ(fs::status(places_.user_dir).permissions(), fs::perms::owner_all);
    EXPECT_EQ(server, c.server);
    // Nothing is written beside the installed program.
    EXPECT_TRUE(fs::is_empty(run_dir_));
  }
}

// The system's default is there but cannot be read (here not a regular file: the tests run as
// root, whom no file's rights stop): the built-in serves, and is not kept; once the default can
// be read, the player's copy is made from it.
TEST_F(InstalledStartup, AnUnreadableSystemDefaultIsReadOnceItCanBeInsteadOfFreezingTheBuiltIn) {
  const fs::path system_config = system_ / "defaults/SConfig.ini";
  // A directory where the system file should be makes that default unreadable.
  fs::create_directories(system_config);  // a directory where the file should be

  EXPECT_EQ(start_installed(), (ServerAddress{"127.0.0.1", 24093}));
  // The built-in address serves but is not copied, so a default that later becomes readable is
  // still picked up.
  EXPECT_FALSE(fs::exists(places_.user_dir / "SConfig.ini"));

  fs::remove(system_config);
  const std::string packaged = "[SCG]\r\nIP=192.0.2.7\r\nDK=19730\r\n";
  write_file(system_config, packaged);
  EXPECT_EQ(start_installed(), (ServerAddress{"192.0.2.7", 19730}));
  EXPECT_EQ(read_file(places_.user_dir / "SConfig.ini"), packaged);
}

TEST_F(InstalledStartup, FilesBesideTheProgramAreUsedAndThePlayersOwnNeverRewritten) {
  write_file(run_dir_ / "SConfig.ini", "[SCG]\nIP=beside\nDK=1\n");
  fs::create_directories(places_.user_dir);
  write_file(background_path(places_.user_dir), "the player's picture");
  write_file(places_.user_dir / "SConfig.ini", "[SCG]\nIP=mine\n");

  // The configuration beside the program wins over the player's, while the background comes from
  // the player folder because none lies beside the program. Neither file is rewritten or copied.
  EXPECT_EQ(start_installed(), (ServerAddress{"beside", 1}));
  EXPECT_EQ(layer.picture, "the player's picture");
  EXPECT_EQ(read_file(places_.user_dir / "SConfig.ini"), "[SCG]\nIP=mine\n");
  EXPECT_FALSE(fs::exists(background_path(run_dir_)));
}

TEST_F(InstalledStartup, WithoutAHomeTheFilesStayBesideTheProgramAsBefore) {
  // With an empty player folder path, files go into the program directory despite run_dir_writable
  // being false.
  places_.user_dir.clear();

  start_installed();

  // Root could write them; an ordinary player would find them missing and fail to connect.
  EXPECT_EQ(read_file(run_dir_ / "SConfig.ini"), default_config);
}

TEST(FilePlaces, AProgramBelowUsrIsInstalledAndKeepsItsFilesInThePlayersFolder) {
  struct Case {
    fs::path run_dir;
    bool writable;
  };
  const Case cases[] = {
      {"/usr/bin", false},
      {"/usr/local/games", false},
      {fs::temp_directory_path(), true},
      {"/usrx", false},  // not below /usr, but not there to be written either
  };
  for (const Case& c : cases) {
    const FilePlaces places = FilePlaces::for_program_in(c.run_dir);
    EXPECT_EQ(places.run_dir_writable, c.writable) << c.run_dir;
    // The player folder name is the same whichever directory the program runs from.
    EXPECT_EQ(places.user_dir.filename(), "five-in-a-row");
  }
}

TEST_F(Startup, ADirectoryInPlaceOfTheFilesIsLeftAloneAndReadsAsEmpty) {
  fs::create_directory(run_dir_ / "SConfig.ini");
  fs::create_directory(background_path(run_dir_));

  // Directories in place of the files give an empty host, port 0 and a picture of zero bytes, and
  // they stay directories.
  EXPECT_EQ(start(), (ServerAddress{"", 0}));

  EXPECT_TRUE(fs::is_directory(run_dir_ / "SConfig.ini"));
  EXPECT_TRUE(fs::is_directory(background_path(run_dir_)));
  EXPECT_EQ(layer.calls.front(), "picture 0");
}

// Whatever is not a regular file is left as it is and reads as an unreadable file, without
// blocking; a huge file is read only as far as its bound.
TEST_F(Startup, SpecialAndHugeFilesReadAsUnreadableAndStayAsTheyAre) {
  // A FIFO would block a plain open-and-read, so it must be recognised without reading.
  const auto fifo = [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); };
  // A symlink to /dev/zero has no end, so reading it must stop at a bound.
  const auto zeros = [](const fs::path& p) { fs::create_symlink("/dev/zero", p); };
  const auto sparse = [](const fs::path& p) {
    std::ofstream{p};
    // A sparse file of 1 << 30 bytes (1 GiB) is a regular file but far larger than any accepted
    // picture or configuration.
    fs::resize_file(p, std::uintmax_t{1} << 30);
  };
  using Make = std::function<void(const fs::path&)>;
  for (const Make& make : {Make(fifo), Make(zeros), Make(sparse)}) {
    fs::remove_all(run_dir_);
    fs::create_directory(run_dir_);
    layer.calls.clear();
    make(run_dir_ / "SConfig.ini");
    make(background_path(run_dir_));
    // The file type is captured before startup to prove afterwards that none of these was
    // replaced.
    const auto kind = fs::symlink_status(background_path(run_dir_)).type();

    EXPECT_EQ(start(), (ServerAddress{"", 0}));
    EXPECT_EQ(layer.calls.front(), "picture 0");
    EXPECT_EQ(fs::symlink_status(run_dir_ / "SConfig.ini").type(), kind);
    EXPECT_EQ(fs::symlink_status(background_path(run_dir_)).type(), kind);
  }
}

TEST_F(Startup, ABackgroundLargerThanTheBoardIsHandedOverScaledToIt) {
  board::Picture wide{1600, 2, std::vector<std::uint8_t>(1600 * 2 * 4, 255)};
  for (std::size_t i = 0; i < wide.rgba.size(); i += 8)
    wide.rgba[i] = 0;  // red in every second column
  const std::vector<std::uint8_t> png = board::encode_png(wide);
  write_file(background_path(run_dir_), std::string(png.begin(), png.end()));

  start();

  const auto shown = board::decode_png(
      {reinterpret_cast<const std::uint8_t*>(layer.picture.data()), layer.picture.size()});
  ASSERT_TRUE(shown);
  // The width halves from 1600 to 800 while the height stays 2.
  EXPECT_EQ(shown->width, 800);
  EXPECT_EQ(shown->height, 2);
  EXPECT_EQ(std::vector<std::uint8_t>(shown->rgba.begin(), shown->rgba.begin() + 4),
            (std::vector<std::uint8_t>{128, 255, 255, 255}));
}

TEST_F(Startup, ATruncatedLargeBackgroundIsNoPicture) {
  board::Picture wide{1600, 200, std::vector<std::uint8_t>(1600 * 200 * 4)};
  for (std::size_t i = 0; i < wide.rgba.size(); ++i)
    wide.rgba[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
  const std::vector<std::uint8_t> png = board::encode_png(wide);
  // Only the first half of the encoded bytes is written, so the file cannot be decoded.
  write_file(background_path(run_dir_), std::string(png.begin(), png.begin() + png.size() / 2));

  start();

  // The layer receives zero bytes, unlike an existing small file that is handed over whatever it
  // holds.
  EXPECT_EQ(layer.calls.front(), "picture 0");
}

TEST_F(Startup, AnExistingBackgroundIsUsedAsItIsWhateverItHolds) {
  write_file(background_path(run_dir_), "not a picture");

  start();

  EXPECT_EQ(read_file(background_path(run_dir_)), "not a picture");
  // The bytes go to the layer unchecked, and the file is not replaced with the built-in.
  EXPECT_EQ(layer.picture, "not a picture");
}

TEST_F(Startup, ThePictureIsSetBeforeTheGridFrameAndMarksAreDrawnThenShown) {
  start();

  // The expected calls are the picture first, then 15 horizontal and vertical line pairs from 50
  // to 750 in steps of 50. Next come a 3-wide frame from 40 to 760, then five dots 6 pixels across
  // centred on 400,400 and the four 200/600 points, and a final flush.
  std::vector<std::string> expected{"picture " +
                                    std::to_string(built_in::default_background().size())};
  for (int v = 50; v <= 750; v += 50) {
    const std::string at = std::to_string(v);
    expected.push_back("line 50 " + at + " 750 " + at);
    expected.push_back("line " + at + " 50 " + at + " 750");
  }
  for (const char* call :
       {"brush_style 0", "brush_color 0", "pen_width 3", "rectangle 40 40 760 760", "brush_style 1",
        "brush_color 0", "ellipse 397 397 403 403", "ellipse 197 197 203 203",
        "ellipse 597 197 603 203", "ellipse 197 597 203 603", "ellipse 597 597 603 603", "flush"}) {
    expected.push_back(call);
  }
  // Comparing the whole list checks both the order of the calls and that nothing else was drawn.
  EXPECT_EQ(layer.calls, expected);
}

}  // namespace
}  // namespace client
