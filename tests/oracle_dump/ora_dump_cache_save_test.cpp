// Saving the position cache: runs that save the cache of one dump at the
// same time never lose it to one another, and a save that fails leaves
// nothing behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TK/tk_exception.h"
#include "oracle_dump/ora_dump_position_cache.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::scoped_env;

std::vector<std::string> folder_names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

// Enough tables that writing the cache takes a while.
void fill_many_tables(ora_dump_file_context& context, const std::string& dump_path) {
  context.m_dump_path = dump_path;
  context.m_str_version = "EXPORT:V10.02.01";
  context.m_str_username = "SCOTT";
  context.m_pmap_tables = std::make_unique<ora_dump_file_context::table_map>();
  for (int n = 0; n < 2000; ++n) {
    table_pos& table = (*context.m_pmap_tables)[L"TABLE_" + std::to_wstring(n)];
    table.start_pos = n * 10;
    table.end_pos = n * 10 + 9;
  }
}

class CacheSave : public ::testing::Test {
 protected:
  test_support::temp_dir m_dir;
  test_support::temp_dir m_home;
  scoped_env m_home_env{"HOME", m_home.path()};
  scoped_env m_config_env{"XDG_CONFIG_HOME", m_home.file("config")};
};

TEST_F(CacheSave, ConcurrentSavesLeaveOneWholeCacheBesideTheDump) {
  ora_dump_file_context context;
  fill_many_tables(context, m_dir.file("many.dmp"));
  constexpr int kThreads = 6;
  constexpr int kSaves = 15;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> savers;
  for (int t = 0; t < kThreads; ++t) {
    savers.emplace_back([&, t] {
      for (int n = 0; n < kSaves; ++n) {
        try {
          context.save(100000);
        } catch (const tk_exception&) {
          ++failures[t];
        }
      }
    });
  }
  for (auto& saver : savers) saver.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << t;
  EXPECT_EQ(folder_names(m_dir.path()), std::vector<std::string>{"many.wpc"});
  // None went to the fallback in the home folder.
  EXPECT_TRUE(folder_names(m_home.path()).empty());
  ora_dump_file_context loaded;
  ASSERT_TRUE(loaded.load_if(context.m_dump_path, 100000));
  EXPECT_EQ(loaded.m_pmap_tables->size(), 2000u);
}

TEST_F(CacheSave, AFailedSaveLeavesNoTemporaryFile) {
  // Folders hold both names: neither place can take the cache, even for
  // root.
  std::filesystem::create_directory(m_dir.file("held.wpc"));
  std::filesystem::create_directory(m_home.file("held.wpc"));
  ora_dump_file_context context;
  fill_many_tables(context, m_dir.file("held.dmp"));
  EXPECT_THROW(context.save(100000), tk_exception);
  EXPECT_EQ(folder_names(m_dir.path()), std::vector<std::string>{"held.wpc"});
  EXPECT_EQ(folder_names(m_home.path()), std::vector<std::string>{"held.wpc"});
  EXPECT_TRUE(std::filesystem::is_empty(m_dir.file("held.wpc")));
}

}  // namespace
