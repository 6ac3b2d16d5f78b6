// Where the history goes without --db: beside info.ini where this user can write, else the user's
// state folder from the environment; an existing history is used where it is.
#include "history/history_location.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "support/temp_dir.h"
#if !defined(_WIN32)
#include <sys/stat.h>

#include "support/without_dac_override.h"
#endif

namespace quorvel::cli {
namespace {

namespace fs = std::filesystem;

class HistoryLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = test::MakeTempDir("quorvel-history-location-");
    ASSERT_FALSE(root.empty());
    fs::create_directories(root / "site");
    fs::create_directories(root / "home");
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root / "site", fs::perms::owner_all, ec);
    fs::remove_all(root, ec);
  }
  Environment With(std::map<std::string, std::string> variables) const {
    return [variables](const char* name) -> std::optional<std::string> {
      const auto found = variables.find(name);
      if (found == variables.end()) return std::nullopt;
      return found->second;
    };
  }
  void Touch(const fs::path& file) const {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "";
  }

  fs::path root;
};

TEST_F(HistoryLocationTest, BesideInfoIniWhereItCanBeWritten) {
  const HistoryLocation location =
      DefaultHistoryLocation(root / "site", With({{"HOME", (root / "home").string()}}));
  EXPECT_EQ(location.path, root / "site" / kHistoryFileName);
  // Finding out left nothing behind.
  EXPECT_TRUE(fs::is_empty(root / "site"));
}

#if defined(_WIN32)
TEST_F(HistoryLocationTest, TheStateFolderIsInLocalAppData) {
  EXPECT_EQ(StateFolder(With({{"LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local"}})),
            fs::path(L"C:\\Users\\u\\AppData\\Local\\Quorvel"));
  EXPECT_EQ(StateFolder(With({{"HOME", "C:\\Users\\u"}})), fs::path());
}
#else
TEST_F(HistoryLocationTest, ElseInTheStateFolderTheEnvironmentNames) {
  fs::permissions(root / "site", fs::perms::owner_read | fs::perms::owner_exec);
  const test::WithoutDacOverride asAUser;
  const std::string home = (root / "home").string();
  const std::string state = (root / "state").string();
  struct Case {
    std::map<std::string, std::string> variables;
    fs::path expected;  // empty: no place
  };
  const Case cases[] = {
      {{{"HOME", home}}, root / "home/.local/state/quorvel" / kHistoryFileName},
      {{{"HOME", home}, {"XDG_STATE_HOME", state}}, root / "state/quorvel" / kHistoryFileName},
      // A relative XDG folder does not count.
      {{{"HOME", home}, {"XDG_STATE_HOME", "state"}},
       root / "home/.local/state/quorvel" / kHistoryFileName},
      {{{"HOME", ""}}, {}},
      {{{"HOME", "relative"}}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    const HistoryLocation location = DefaultHistoryLocation(root / "site", With(c.variables));
    EXPECT_EQ(location.path, c.expected);
    if (c.expected.empty()) {
      EXPECT_NE(location.error.find("--db"), std::string::npos);
    }
  }
}

#endif

TEST_F(HistoryLocationTest, AnExistingHistoryIsUsedWhereItIs) {
#if defined(_WIN32)
  const Environment environment = With({{"LOCALAPPDATA", (root / "home").string()}});
#else
  const Environment environment = With({{"HOME", (root / "home").string()}});
#endif
  const fs::path inState = StateFolder(environment) / kHistoryFileName;
  ASSERT_FALSE(StateFolder(environment).empty());
  Touch(inState);
  EXPECT_EQ(DefaultHistoryLocation(root / "site", environment).path, inState);
  Touch(root / "site" / kHistoryFileName);
  EXPECT_EQ(DefaultHistoryLocation(root / "site", environment).path,
            root / "site" / kHistoryFileName);
}

#if !defined(_WIN32)
// Another user's history beside info.ini (root's, say): a writer goes to its own state folder
// and says so, naming both; a reader reads it where it is until the state folder has one.
TEST_F(HistoryLocationTest, AHistoryThisUserMayNotWriteGivesWayToTheStateFolder) {
  const fs::path beside = root / "site" / kHistoryFileName;
  const fs::path inState = root / "home/.local/state/quorvel" / kHistoryFileName;
  const Environment environment = With({{"HOME", (root / "home").string()}});
  Touch(beside);
  fs::permissions(beside, fs::perms::owner_read);
  fs::permissions(root / "site", fs::perms::owner_read | fs::perms::owner_exec);
  const test::WithoutDacOverride asAUser;
  struct Case {
    HistoryUse use;
    bool stateHasOne;
    fs::path expected;
  };
  const Case cases[] = {
      {HistoryUse::Write, false, inState},
      {HistoryUse::Read, false, beside},
      {HistoryUse::Write, true, inState},
      {HistoryUse::Read, true, inState},
  };
  for (const Case& c : cases) {
    if (c.stateHasOne) Touch(inState);
    const HistoryLocation location = DefaultHistoryLocation(root / "site", environment, c.use);
    EXPECT_EQ(location.path, c.expected);
    if (c.expected == inState) {
      EXPECT_NE(location.notice.find(beside.string()), std::string::npos) << location.notice;
      EXPECT_NE(location.notice.find(inState.string()), std::string::npos) << location.notice;
    } else {
      EXPECT_EQ(location.notice, "");
    }
  }
  EXPECT_FALSE(HistoryWritable(beside));
  EXPECT_TRUE(HistoryWritable(inState));
}

TEST_F(HistoryLocationTest, TheStateFolderIsMadeForTheUserAlone) {
  const fs::path file = root / "home/.local/state/quorvel" / kHistoryFileName;
  std::string error;
  ASSERT_TRUE(MakeHistoryFolder(file, error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  fs::permissions(root / "home", fs::perms::owner_read | fs::perms::owner_exec);
  const test::WithoutDacOverride asAUser;
  EXPECT_FALSE(MakeHistoryFolder(root / "home/other/x.db", error));
  EXPECT_NE(error.find("--db"), std::string::npos);
}

#endif

}  // namespace
}  // namespace quorvel::cli
