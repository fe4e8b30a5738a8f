// The profile as a file among others: whose it is, who may write it, where a
// link leads, and what a write leaves in the folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "prf_test_support.h"

namespace {

using namespace prf_test;

struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// A profile holding S/K = "old".
void make_profile(const std::string& path) {
  HINI hini = PrfOpenProfile(0, path.c_str());
  ASSERT_NE(hini, NULLHANDLE);
  ASSERT_TRUE(PrfWriteProfileString(hini, "S", "K", "17"));
  ASSERT_TRUE(PrfCloseProfile(hini));
}

// A profile nobody may write (mode 0444) in a folder everyone may write, so a
// rename could replace it: every kind of write fails as a PM call fails, reads
// keep working, and the file and folder stay exactly as they were.
TEST(PrfFile, ProfileTheUserMayNotWriteIsNeverReplaced) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string path = dir.file("readonly.ini");
  make_profile(path);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const Bytes before = read_file(path);
  const ino_t inode = stat_of(path).st_ino;

  const int outcome = run_unprivileged([&] {
    HINI hini = PrfOpenProfile(0, path.c_str());
    if (hini == NULLHANDLE) return 10;
    last_error();
    if (PrfWriteProfileString(hini, "S", "K", "99") || last_error() != PMERR_OPENING_INI_FILE) return 11;
    if (PrfWriteProfileData(hini, "S", nullptr, nullptr, 0) || last_error() != PMERR_OPENING_INI_FILE) return 12;
    // The handle shows the file, not the refused change.
    if (PrfQueryProfileInt(hini, "S", "K", -1) != 17) return 13;
    if (!os2_prf_begin_batch(hini) || !PrfWriteProfileString(hini, "S", "New", "1")) return 14;
    if (os2_prf_end_batch(hini, TRUE) || last_error() != PMERR_OPENING_INI_FILE) return 15;
    if (PrfQueryProfileInt(hini, "S", "New", -1) != -1) return 16;
    return PrfCloseProfile(hini) ? 0 : 17;
  });
  EXPECT_EQ(outcome, 0);
  EXPECT_EQ(read_file(path), before);
  EXPECT_EQ(stat_of(path).st_ino, inode);
  EXPECT_EQ(stat_of(path).st_mode & 07777, 0444u);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"readonly.ini"});
}

// root writing a user's private profile must leave it the user's.
TEST(PrfFile, ReplacedProfileKeepsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string path = dir.file("users.ini");
  make_profile(path);
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  HINI hini = PrfOpenProfile(0, path.c_str());
  ASSERT_NE(hini, NULLHANDLE);
  ASSERT_TRUE(PrfWriteProfileString(hini, "S", "K", "18"));
  ASSERT_TRUE(PrfCloseProfile(hini));
  const struct stat st = stat_of(path);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // And the user can still use it.
  EXPECT_EQ(run_unprivileged([&] {
              HINI own = PrfOpenProfile(0, path.c_str());
              if (own == NULLHANDLE) return 10;
              if (PrfQueryProfileInt(own, "S", "K", -1) != 18) return 11;
              if (!PrfWriteProfileString(own, "S", "K", "19")) return 12;
              return PrfCloseProfile(own) ? 0 : 13;
            }),
            0);
}

// A profile reached through a symbolic link is written where the link points;
// the link stays a link and nothing is left in either folder.
TEST(PrfFile, ProfileBehindALinkIsUpdatedWhereTheLinkPoints) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "real");
  const std::string target = dir.file("real/target.ini");
  make_profile(target);
  const std::string link = dir.file("link.ini");
  ASSERT_EQ(::symlink("real/target.ini", link.c_str()), 0);

  HINI hini = PrfOpenProfile(0, link.c_str());
  ASSERT_NE(hini, NULLHANDLE);
  ASSERT_TRUE(PrfWriteProfileString(hini, "S", "K", "20"));
  ASSERT_TRUE(PrfCloseProfile(hini));

  EXPECT_TRUE(S_ISLNK(stat_of(link).st_mode));
  EXPECT_EQ(std::filesystem::read_symlink(link), "real/target.ini");
  HINI check = PrfOpenProfile(0, target.c_str());
  EXPECT_EQ(PrfQueryProfileInt(check, "S", "K", -1), 20);
  PrfCloseProfile(check);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.ini", "real"}));
  EXPECT_EQ(std::vector<std::string>{"target.ini"},
            (std::vector<std::string>{std::filesystem::directory_iterator(dir.path() / "real")->path().filename()}));
}

// An open file with an flock on it, as a process that holds a lock keeps it.
class HeldLock {
 public:
  HeldLock(const std::string& path, int flags) : m_fd(::open(path.c_str(), flags | O_CLOEXEC, 0600)) {
    EXPECT_GE(m_fd, 0) << path;
    EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0) << path;
  }
  ~HeldLock() { ::close(m_fd); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int m_fd;
};

// Anyone who may read the profile can flock it; that must not stop a writer.
// The write runs in a child that an alarm ends should it hang.
TEST(PrfFile, ALockTakenByAReaderDoesNotStopWriters) {
  TempDir dir;
  const std::string path = dir.file("read.ini");
  make_profile(path);
  HeldLock reader(path, O_RDONLY);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(30);
    HINI hini = PrfOpenProfile(0, path.c_str());
    ::_exit(hini != NULLHANDLE && PrfWriteProfileString(hini, "S", "K", "21") && PrfCloseProfile(hini) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  HINI check = PrfOpenProfile(0, path.c_str());
  EXPECT_EQ(PrfQueryProfileInt(check, "S", "K", -1), 21);
  PrfCloseProfile(check);
}

// A writer that keeps the writer lock (here the test, through the lock file
// beside the profile) makes others give up after a bounded wait: the call
// fails, the file stays as it was; once the lock is free, writes go through.
TEST(PrfFile, AWriterThatKeepsTheLockMakesOthersFailNotHang) {
  TempDir dir;
  const std::string path = dir.file("busy.ini");
  make_profile(path);
  const Bytes before = read_file(path);
  HINI hini = PrfOpenProfile(0, path.c_str());
  ASSERT_NE(hini, NULLHANDLE);
  {
    HeldLock writer(path + ".lock", O_WRONLY | O_CREAT);
    last_error();
    EXPECT_FALSE(PrfWriteProfileString(hini, "S", "K", "22"));
    EXPECT_EQ(last_error(), ULONG{PMERR_OPENING_INI_FILE});
    EXPECT_EQ(read_file(path), before);
    EXPECT_EQ(PrfQueryProfileInt(hini, "S", "K", -1), 17);
  }
  // The lock file its holder left behind is taken over and removed.
  EXPECT_TRUE(PrfWriteProfileString(hini, "S", "K", "23"));
  EXPECT_EQ(PrfQueryProfileInt(hini, "S", "K", -1), 23);
  ASSERT_TRUE(PrfCloseProfile(hini));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"busy.ini"});
}

// A symbolic link planted under the lock file's name (where a writer would
// create it) is never followed: the link's target is neither opened, created,
// written nor given another owner or mode, the link stays, and once it is
// gone writes go through again. The targets live in a folder of their own,
// watched for any access.
TEST(PrfFile, ALinkPlantedAsTheLockFileIsNeverFollowed) {
  struct Case {
    const char* name;
    bool target_exists;
  };
  const Case cases[] = {{"link to another file", true}, {"link to a name yet to be made", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    std::filesystem::create_directory(dir.path() / "elsewhere");
    const std::string target = dir.file("elsewhere/victim");
    if (c.target_exists) {
      write_file(target, bytes_of("not the profile's"));
      ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
      if (::geteuid() == 0) {
        ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
      }
    }
    struct stat before {};
    const bool had_target = ::lstat(target.c_str(), &before) == 0;
    ASSERT_EQ(had_target, c.target_exists);

    const std::string path = dir.file("planted.ini");
    make_profile(path);
    const Bytes profile = read_file(path);
    HINI hini = PrfOpenProfile(0, path.c_str());
    ASSERT_NE(hini, NULLHANDLE);
    const std::string lock = path + ".lock";
    ASSERT_EQ(::symlink(target.c_str(), lock.c_str()), 0);

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (dir.path() / "elsewhere").c_str(), IN_ALL_EVENTS), 0);
    last_error();
    // Refused (the link is no lock a writer can hold), or written without
    // it; never through it.
    const bool written = PrfWriteProfileString(hini, "S", "K", "25");
    if (!written) {
      EXPECT_EQ(last_error(), ULONG{PMERR_OPENING_INI_FILE});
    }
    alignas(inotify_event) char events[4096];
    const ssize_t seen = ::read(watch, events, sizeof events);
    EXPECT_LT(seen, 0) << "the link's target was accessed";
    ::close(watch);

    struct stat after {};
    EXPECT_EQ(::lstat(target.c_str(), &after) == 0, had_target) << "made through the link";
    if (had_target) {
      EXPECT_EQ(read_file(target), bytes_of("not the profile's"));
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_EQ(after.st_gid, before.st_gid);
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
      EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
    EXPECT_TRUE(S_ISLNK(stat_of(lock).st_mode));
    EXPECT_EQ(std::filesystem::read_symlink(lock), target);
    if (!written) {
      EXPECT_EQ(read_file(path), profile);
    }
    EXPECT_EQ(PrfQueryProfileInt(hini, "S", "K", -1), written ? 25 : 17);

    ASSERT_EQ(::unlink(lock.c_str()), 0);
    EXPECT_TRUE(PrfWriteProfileString(hini, "S", "K", "26"));
    EXPECT_EQ(PrfQueryProfileInt(hini, "S", "K", -1), 26);
    ASSERT_TRUE(PrfCloseProfile(hini));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"elsewhere", "planted.ini"}));
  }
}

// A lock file that another user planted beside the profile (in a sticky
// folder the owner cannot remove it) and holds, open to nobody or to all,
// never blocks the owner's writes; it stays where it is.
TEST(PrfFile, ALockFileOfAnotherUserDoesNotStopTheOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  constexpr uid_t kOtherUser = 4242;
  for (const mode_t mode : {mode_t{0}, mode_t{0666}}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    const std::string path = dir.file("planted.ini");
    make_profile(path);
    HeldLock planted(path + ".lock", O_WRONLY | O_CREAT);
    ASSERT_EQ(::chown((path + ".lock").c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod((path + ".lock").c_str(), mode), 0);
    HINI hini = PrfOpenProfile(0, path.c_str());
    ASSERT_NE(hini, NULLHANDLE);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(PrfWriteProfileString(hini, "S", "K", "24"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "it waited for the lock";
    ASSERT_TRUE(PrfCloseProfile(hini));
    HINI check = PrfOpenProfile(0, path.c_str());
    EXPECT_EQ(PrfQueryProfileInt(check, "S", "K", -1), 24);
    PrfCloseProfile(check);
    EXPECT_EQ(stat_of(path + ".lock").st_uid, kOtherUser);
  }
}

// Temporary files of writers that died are removed by the next write; one a
// live writer holds, names of other patterns and other users' files stay.
TEST(PrfFile, LeftoversOfDeadWritersAreRemovedByTheNextWrite) {
  TempDir dir;
  const std::string path = dir.file("litter.ini");
  make_profile(path);
  const std::vector<std::string> dead = {"litter.ini.tmpAb12Cd", "litter.ini.tmp000000"};
  const std::vector<std::string> kept = {"litter.ini.tmpLive01", "litter.ini.tmp12345", "litter.ini.tmp1234567",
                                         "litter.ini.tmp-_-_-_", "other.ini.tmpAb12Cd", "litter.ini.old"};
  for (const std::string& name : dead) write_file(dir.file(name), bytes_of("half a profile"));
  for (const std::string& name : kept) write_file(dir.file(name), bytes_of("not ours to remove"));
  std::vector<std::string> expected = kept;
  expected.push_back("litter.ini");
  if (::geteuid() == 0) {
    // Another user's leftover is that user's business.
    write_file(dir.file("litter.ini.tmpNobody"), bytes_of("someone else's"));
    ASSERT_EQ(::chown(dir.file("litter.ini.tmpNobody").c_str(), kNobody, kNobody), 0);
    expected.push_back("litter.ini.tmpNobody");
  }
  std::sort(expected.begin(), expected.end());
  HeldLock live(dir.file("litter.ini.tmpLive01"), O_RDONLY);

  HINI hini = PrfOpenProfile(0, path.c_str());
  ASSERT_NE(hini, NULLHANDLE);
  ASSERT_TRUE(PrfWriteProfileString(hini, "S", "K", "24"));
  ASSERT_TRUE(PrfCloseProfile(hini));
  EXPECT_EQ(dir.entries(), expected);
}

}  // namespace
