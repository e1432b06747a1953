// Folder listings kept for ResolvePath's search without regard to case, so
// that repeated misses in one folder look a name up instead of reading the
// whole folder again.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

#include "files_internal.h"
#include "kxp/paths_test.h"

// A kept listing holds, for each name folded to lower case, the name a
// reading of the folder finds first with that folding: what the search
// answers. It answers only while it is known to be the folder as it is now.
// Every use takes a fresh stat of the folder; the folder's device and inode
// find its listing, so a folder replaced by another of the same name is read
// anew. Then one of two rules holds:
//
// - Watched (the usual case): the kernel reports every name made, removed or
//   renamed in the folder (inotify), by this program or any other on this
//   machine, and the reports are applied to the listing before each use. The
//   watch is placed before the folder is read, so no change falls between
//   the reading and the reports, and a change within the same clock tick is
//   reported like any other. That is what lets the file layer's own copies
//   into a folder join its listing without a reading each: folding in only
//   the names the layer itself makes would miss a name another program, or
//   this one through other calls, made in the same tick, since a folder's
//   stamps would not tell the two states apart. Only file systems known to
//   be this machine's alone are watched: on a network file system, changes
//   made by another machine are not reported. A changed stamp with no report
//   since the last use, or a change of the folder's own permissions, means a
//   change the reports did not cover: the folder is read again.
// - Not watched (no watch could be placed, or another file system): the
//   listing answers while the folder's stamp (device, inode, permissions,
//   size, link count, change and modification times to the nanosecond) is
//   the one it had when it was read. A folder's times come from the kernel's
//   coarse clock, which trails the precise clock by up to a tick, cut to what
//   the file system keeps: whole seconds on some, two seconds on FAT. A name
//   made right after the reading, in the same tick, leaves the stamp as it
//   was. So such a listing is kept only when the folder's last change is
//   older than the moment before the reading by more than kSettleNs: a later
//   change then gets a later time. A folder changed in the last seconds is
//   read on every search, as before.
//
// Which name of several that differ only in case a reading finds first
// depends on the file system's order, which may change as names come and
// go; a listing holding such names is dropped at the first report.
//
// Listings are bounded (kKeptFolders folders, kKeptNames names in all, the
// least recently used dropped first) and shared by all threads under one
// lock; a child made by fork starts with none, since its reports would come
// from the parent's queue.

namespace kxp {
namespace {

// Kept listings, least recently used dropped first.
constexpr size_t kKeptFolders = 16;
// Names in all kept listings; a folder with more is read on every search.
constexpr size_t kKeptNames = 1u << 17;
// How much older than its reading a folder's last change must be for an
// unwatched listing to be kept: two seconds of stamp (FAT's) and a tick.
constexpr int64_t kSettleNs = 3'000'000'000;
constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr uint32_t kWatchedEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_ONLYDIR;

// Byte by byte lower case, as strcasecmp folds in the current locale.
using CaseFold = std::array<unsigned char, 256>;

CaseFold CurrentFold() {
  CaseFold fold;
  for (int c = 0; c < 256; ++c) fold[c] = static_cast<unsigned char>(std::tolower(c));
  return fold;
}

std::string Folded(const char* name, const CaseFold& fold) {
  std::string key(name);
  for (char& c : key) c = static_cast<char>(fold[static_cast<unsigned char>(c)]);
  return key;
}

// What a stat of a folder says about it; equal stamps mean an unchanged folder
// (within the limits the file comment gives).
struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  nlink_t links = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
};

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameAccess(const Stamp& a, const Stamp& b) { return a.mode == b.mode && a.uid == b.uid && a.gid == b.gid; }

bool SameStamp(const Stamp& a, const Stamp& b) {
  return a.dev == b.dev && a.ino == b.ino && SameAccess(a, b) && a.links == b.links && a.size == b.size &&
         SameTime(a.modified, b.modified) && SameTime(a.changed, b.changed);
}

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * kNsPerSecond + t.tv_nsec; }

struct KeptFolder {
  Stamp stamp;                                        // as at the last use
  std::unordered_map<std::string, std::string> first;  // folded name -> the first name on disk with it
  bool twins = false;     // some folded name stands for two names or more
  int watch = -1;         // the inotify watch, -1 when not watched
  bool reported = false;  // a change was reported since the stamp was taken
};

struct ListingState {
  std::mutex lock;
  std::list<KeptFolder> folders;  // most recently used first
  size_t names = 0;               // names in all kept listings
  CaseFold fold = CurrentFold();  // the folding the kept names were made with
  int reports = -1;               // the inotify descriptor, -1 until opened
  bool noReports = false;         // inotify could not be opened
  uint64_t readings = 0;          // folders read whole, for tests
  // Test settings (kxp/paths_test.h).
  bool watch = true;
  bool wholeSeconds = false;
  int64_t clockOffsetNs = 0;
};

void ForgetAll(ListingState& s, bool unwatch);

// fork copies the lock as the parent's threads left it and shares the
// report queue with the parent: the child closes its end, keeps no listing,
// and leaves the parent's watches alone.
void LockForFork();
void UnlockAfterFork();
void ForgetInChild();

ListingState& Listings() {
  static ListingState* s = [] {
    auto* state = new ListingState;
    pthread_atfork(LockForFork, UnlockAfterFork, ForgetInChild);
    return state;
  }();
  return *s;
}

void LockForFork() { Listings().lock.lock(); }
void UnlockAfterFork() { Listings().lock.unlock(); }
void ForgetInChild() {
  ListingState& s = Listings();
  if (s.reports >= 0) close(s.reports);
  s.reports = -1;
  ForgetAll(s, false);
  s.lock.unlock();
}

Stamp StampOf(const ListingState& s, const struct stat& st) {
  Stamp t;
  t.dev = st.st_dev;
  t.ino = st.st_ino;
  t.mode = st.st_mode;
  t.uid = st.st_uid;
  t.gid = st.st_gid;
  t.modified = st.st_mtim;
  t.changed = st.st_ctim;
  if (s.wholeSeconds) {
    t.modified.tv_nsec = 0;
    t.changed.tv_nsec = 0;
  } else {
    t.links = st.st_nlink;
    t.size = st.st_size;
  }
  return t;
}

void Drop(ListingState& s, std::list<KeptFolder>::iterator it, bool unwatch = true) {
  if (unwatch && it->watch >= 0) inotify_rm_watch(s.reports, it->watch);
  s.names -= it->first.size();
  s.folders.erase(it);
}

void ForgetAll(ListingState& s, bool unwatch) {
  while (!s.folders.empty()) Drop(s, s.folders.begin(), unwatch);
}

std::list<KeptFolder>::iterator Watched(ListingState& s, int watch) {
  for (auto it = s.folders.begin(); it != s.folders.end(); ++it)
    if (it->watch == watch) return it;
  return s.folders.end();
}

// A reported name joins or leaves its folder's listing. Where the name's
// folding already stands for a name, the listing goes: for another name,
// which one a reading would find first is not known; for the same name, the
// report may be half of an exchange of two names (renameat2), whose other
// half reports that name as moved away although it stays.
void ApplyReport(ListingState& s, std::list<KeptFolder>::iterator it, const inotify_event& e) {
  KeptFolder& kept = *it;
  kept.reported = true;
  if (kept.twins) return Drop(s, it);
  const std::string key = Folded(e.name, s.fold);
  auto found = kept.first.find(key);
  if (e.mask & (IN_CREATE | IN_MOVED_TO)) {
    if (found != kept.first.end()) return Drop(s, it);
    kept.first.emplace(key, e.name);
    if (++s.names > kKeptNames) Drop(s, it);
  } else if (found != kept.first.end()) {
    if (found->second != e.name) return Drop(s, it);
    kept.first.erase(found);
    --s.names;
  }
}

// Applies every report waiting in the queue.
void TakeReports(ListingState& s) {
  if (s.reports < 0) return;
  alignas(inotify_event) char buf[16384];
  for (;;) {
    ssize_t n = read(s.reports, buf, sizeof(buf));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto& e = *reinterpret_cast<const inotify_event*>(buf + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e.len);
      if (e.mask & IN_Q_OVERFLOW) {
        ForgetAll(s, true);
        continue;
      }
      auto it = Watched(s, e.wd);
      if (it == s.folders.end()) continue;  // a folder dropped since
      if (e.mask & IN_IGNORED) {
        it->watch = -1;  // the kernel removed the watch already
        Drop(s, it);
      } else if (e.mask & (IN_DELETE_SELF | IN_UNMOUNT)) {
        Drop(s, it);
      } else if (e.mask & IN_ATTRIB) {
        if (e.len == 0) Drop(s, it);  // the folder's own permissions may have changed
      } else if (e.len > 0) {
        ApplyReport(s, it, e);
      }
    }
  }
}

// File systems whose every change is made by this machine's kernel, which
// reports it.
bool LocalFileSystem(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<uint64_t>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // XFS
    case 0x9123683E:  // Btrfs
    case 0xF2F52010:  // F2FS
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
    case 0x794C7630:  // overlayfs
    case 0x4D44:      // FAT
    case 0x2011BAB0:  // exFAT
    case 0x5346544E:  // NTFS
    case 0x7366746E:  // NTFS (ntfs3)
      return true;
    default:
      return false;
  }
}

// Watches the open folder fd; -1 when it cannot.
int WatchFolder(ListingState& s, int fd) {
  if (!s.watch || !LocalFileSystem(fd)) return -1;
  if (s.reports < 0 && !s.noReports) {
    s.reports = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    s.noReports = s.reports < 0;
  }
  if (s.reports < 0) return -1;
  // Through the open descriptor, so the watch is on the folder read even if
  // its name now stands for another.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return inotify_add_watch(s.reports, self.c_str(), kWatchedEvents);
}

int64_t ListingClockNs(const ListingState& s) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now) + s.clockOffsetNs;
}

// Reads the folder whole; keeps its listing where one of the rules above
// allows, and answers from the reading.
std::string ReadFolder(ListingState& s, const std::string& dir, const std::string& key) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::string();
  ++s.readings;
  const int64_t readAt = ListingClockNs(s);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return std::string();
  }
  KeptFolder kept;
  kept.stamp = StampOf(s, st);
  // The folder may be kept already if its name changed hands since the stat
  // above: one watch must not serve two listings.
  for (auto it = s.folders.begin(); it != s.folders.end(); ++it) {
    if (it->stamp.dev == kept.stamp.dev && it->stamp.ino == kept.stamp.ino) {
      Drop(s, it);
      break;
    }
  }
  kept.watch = WatchFolder(s, fd);
  DIR* d = fdopendir(fd);
  if (!d) {
    if (kept.watch >= 0) inotify_rm_watch(s.reports, kept.watch);
    close(fd);
    return std::string();
  }
  while (dirent* e = readdir(d)) {
    if (!kept.first.emplace(Folded(e->d_name, s.fold), e->d_name).second) kept.twins = true;
  }
  closedir(d);
  auto found = kept.first.find(key);
  std::string answer = found == kept.first.end() ? std::string() : found->second;

  const bool settled = Nanoseconds(kept.stamp.modified) < readAt - kSettleNs &&
                       Nanoseconds(kept.stamp.changed) < readAt - kSettleNs;
  if ((kept.watch < 0 && !settled) || kept.first.size() > kKeptNames) {
    if (kept.watch >= 0) inotify_rm_watch(s.reports, kept.watch);
    return answer;
  }
  while (!s.folders.empty() && (s.folders.size() >= kKeptFolders || s.names + kept.first.size() > kKeptNames))
    Drop(s, std::prev(s.folders.end()));
  s.names += kept.first.size();
  s.folders.push_front(std::move(kept));
  return answer;
}

// Whether the kept listing still stands for the folder now stamped so.
bool StillCurrent(KeptFolder& kept, const Stamp& now) {
  if (SameStamp(kept.stamp, now)) return true;
  if (kept.watch < 0 || !kept.reported || !SameAccess(kept.stamp, now)) return false;
  kept.stamp = now;
  kept.reported = false;
  return true;
}

}  // namespace

std::string FindNameInFolder(const std::string& dir, const std::string& name) {
  ListingState& s = Listings();
  const CaseFold fold = CurrentFold();
  std::lock_guard<std::mutex> hold(s.lock);
  if (fold != s.fold) {
    ForgetAll(s, true);
    s.fold = fold;
  }
  const std::string key = Folded(name.c_str(), s.fold);
  TakeReports(s);
  struct stat st;
  if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    const Stamp now = StampOf(s, st);
    for (auto it = s.folders.begin(); it != s.folders.end(); ++it) {
      if (it->stamp.dev != now.dev || it->stamp.ino != now.ino) continue;
      if (!StillCurrent(*it, now)) {
        Drop(s, it);
        break;
      }
      s.folders.splice(s.folders.begin(), s.folders, it);
      auto found = it->first.find(key);
      return found == it->first.end() ? std::string() : found->second;
    }
  }
  return ReadFolder(s, dir, key);
}

// --- Test settings ---

void WatchKeptFolders(bool on) {
  ListingState& s = Listings();
  std::lock_guard<std::mutex> hold(s.lock);
  s.watch = on;
  if (!on) ForgetAll(s, true);
}

void UseWholeSecondFolderStamps(bool on) {
  ListingState& s = Listings();
  std::lock_guard<std::mutex> hold(s.lock);
  s.wholeSeconds = on;
  ForgetAll(s, true);
}

void SetListingClockOffset(int64_t seconds) {
  ListingState& s = Listings();
  std::lock_guard<std::mutex> hold(s.lock);
  s.clockOffsetNs = seconds * kNsPerSecond;
}

void ResetFolderListings() {
  ListingState& s = Listings();
  std::lock_guard<std::mutex> hold(s.lock);
  ForgetAll(s, true);
  s.watch = true;
  s.wholeSeconds = false;
  s.clockOffsetNs = 0;
}

uint64_t FolderReadings() {
  ListingState& s = Listings();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.readings;
}

}  // namespace kxp
