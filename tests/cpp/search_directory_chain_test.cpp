#include "lookups/search/ignore/directory_chain.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "search_test_tree.hpp"

namespace {

using vyr::search::DirectoryChain;

// Whether `fd` is the directory at `path`.
bool is_directory_at(int fd, const std::string& path) {
  struct stat by_fd {};
  struct stat by_path {};
  return fd >= 0 && fstat(fd, &by_fd) == 0 && stat(path.c_str(), &by_path) == 0 &&
         by_fd.st_dev == by_path.st_dev && by_fd.st_ino == by_path.st_ino;
}

TEST(DirectoryChain, ClimbsBackThroughDirectoriesItClosedOnTheWayDown) {
  TestTree tree;
  tree.directory("a/b/c/d");
  DirectoryChain chain(1);  // only the innermost stays open
  ASSERT_TRUE(chain.open_root(tree.root()));
  std::string path = tree.root();
  for (const char* name : {"a", "b", "c", "d"}) {
    ASSERT_TRUE(chain.enter(name));
    path += std::string("/") + name;
    EXPECT_TRUE(is_directory_at(chain.innermost(), path)) << path;
  }
  EXPECT_FALSE(chain.enter("missing"));
  EXPECT_EQ(chain.size(), 5u);
  for (const char* name : {"d", "c", "b", "a"}) {
    ASSERT_TRUE(chain.leave());
    path.resize(path.size() - std::string(name).size() - 1);
    EXPECT_TRUE(is_directory_at(chain.innermost(), path)) << path;
  }
  EXPECT_TRUE(chain.leave());
  EXPECT_TRUE(chain.empty());
}

TEST(DirectoryChain, DoesNotEnterLinks) {
  TestTree tree;
  tree.directory("real");
  tree.link("link", tree.path("real"));
  DirectoryChain chain;
  ASSERT_TRUE(chain.open_root(tree.root()));
  EXPECT_FALSE(chain.enter("link"));
  EXPECT_TRUE(chain.enter("real"));
}

// Runs `body` in a child process that permissions bind (not root); gives its exit status.
int run_as_other_user(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// "locked" can be listed but not searched, so its ".." cannot be opened.
void make_locked_directory(const TestTree& tree) {
  tree.directory("a/locked");
  chmod(tree.path("a/locked").c_str(), 0444);
}

TEST(DirectoryChain, ReopensByNamesWhenDotDotCannotBeSearched) {
  TestTree tree;
  make_locked_directory(tree);
  EXPECT_EQ(run_as_other_user([&] {
              DirectoryChain chain(1);
              if (!chain.open_root(tree.root()) || !chain.enter("a") || !chain.enter("locked"))
                return 1;
              if (!chain.leave()) return 2;
              return is_directory_at(chain.innermost(), tree.path("a")) ? 0 : 3;
            }),
            0);
}

TEST(DirectoryChain, AParentReplacedMeanwhileIsNotReopened) {
  TestTree tree;
  make_locked_directory(tree);
  chmod(tree.root().c_str(), 0777);
  EXPECT_EQ(run_as_other_user([&] {
              DirectoryChain chain(1);
              if (!chain.open_root(tree.root()) || !chain.enter("a") || !chain.enter("locked"))
                return 1;
              // The name "a" now holds another directory.
              if (rename(tree.path("a").c_str(), tree.path("old").c_str()) != 0 ||
                  mkdir(tree.path("a").c_str(), 0755) != 0) {
                return 2;
              }
              if (chain.leave() || chain.innermost() >= 0) return 3;
              // The root was not replaced: it is found again by its path.
              if (!chain.leave()) return 4;
              return is_directory_at(chain.innermost(), tree.root()) ? 0 : 5;
            }),
            0);
}

}  // namespace
