/*
 * Tests the XDG directory helpers against made-up environments, so each case controls exactly
 * which variables are set. A map-backed lookup stands in for the process environment. One test
 * compares against the real account entry of the effective user, and one creates directories under
 * a temporary folder.
 */
#include <posix/xdg_dirs.h>

#include <test_support/files.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace posix::xdg {
namespace {

namespace fs = std::filesystem;

// The map is moved into the lambda, so the returned c_str pointers stay valid while the
// Environment lives. An absent name gives null, as an unset variable would.
Environment environment_of(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> const char* {
    const auto found = values.find(name);
    return found == values.end() ? nullptr : found->second.c_str();
  };
}

TEST(XdgDirs, UserDirectoriesFollowTheVariablesOrFallBackBelowHome) {
  struct Case {
    std::map<std::string, std::string> environment;
    fs::path config, data;
  };
  // With HOME alone, each helper appends its fallback, for example "/home/ann" plus ".config".
  const Case cases[] = {
      {{{"HOME", "/home/ann"}}, "/home/ann/.config", "/home/ann/.local/share"},
      {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/dat"}},
       "/cfg",
       "/dat"},
      // Relative and empty values are not paths the rules accept: they count as unset.
      {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "rel/cfg"}, {"XDG_DATA_HOME", ""}},
       "/home/ann/.config",
       "/home/ann/.local/share"},
  };
  for (const Case& c : cases) {
    const Environment environment = environment_of(c.environment);
    EXPECT_EQ(config_home(environment), c.config);
    EXPECT_EQ(data_home(environment), c.data);
  }
}

TEST(XdgDirs, WithoutHomeTheAccountsHomeDirectoryServes) {
  // An empty environment has no HOME, so the account database's home for the effective user is the
  // expected base.
  const Environment environment = environment_of({});
  const fs::path account_home = ::getpwuid(::geteuid())->pw_dir;
  EXPECT_EQ(config_home(environment), account_home / ".config");
  EXPECT_EQ(data_home(environment), account_home / ".local/share");
}

TEST(XdgDirs, SystemConfigDirectoriesComeInOrderWithEtcXdgAsDefault) {
  EXPECT_EQ(config_dirs(environment_of({})), std::vector<fs::path>{"/etc/xdg"});
  EXPECT_EQ(config_dirs(environment_of({{"XDG_CONFIG_DIRS", ""}})),
            std::vector<fs::path>{"/etc/xdg"});
  // "rel" is relative, and the empty entries from "::" and the trailing colon are skipped. "/a"
  // and "/b/c" keep their order.
  EXPECT_EQ(config_dirs(environment_of({{"XDG_CONFIG_DIRS", "/a:rel::/b/c:"}})),
            (std::vector<fs::path>{"/a", "/b/c"}));
}

TEST(XdgDirs, MissingDirectoriesAreMadePrivateAndExistingOnesKept) {
  test_support::TempDir temp("xdg");
  const fs::path dir = temp / "one/two";
  // The missing parent "one" is created as well. The permission bits of both are then checked for
  // 0700.
  ASSERT_TRUE(make_private_directories(dir));
  for (const fs::path& made : {temp / "one", dir}) {
    struct stat info;
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u) << made;
  }
  // A directory that already exists is accepted as it is.
  EXPECT_TRUE(make_private_directories(dir));
  test_support::write_file(temp / "file", "x");
  // A regular file is not a directory. A path below it fails because its parent cannot be made.
  EXPECT_FALSE(make_private_directories(temp / "file"));
  EXPECT_FALSE(make_private_directories(temp / "file/below"));
}

}  // namespace
}  // namespace posix::xdg
