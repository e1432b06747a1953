// How kxp::ResolvePath keeps folder listings for its search without regard
// to case. By default a kept folder is watched for changes; a test can turn
// the watches off, read folder stamps as a file system that keeps whole
// seconds gives them, or move the clock a listing counts as read by, so as to
// reach each way a kept listing is checked, and it can count readings. It
// can also forget the current folder each drive keeps (_chdrive, _chdir).
#pragma once

#include <cstdint>

namespace kxp {

// Watches on kept folders (on by default); off forgets the listings kept.
void WatchKeptFolders(bool on);
// Folder stamps cut to whole seconds, without size and link count (off by
// default); either way forgets the listings kept.
void UseWholeSecondFolderStamps(bool on);
// A listing counts as read this many seconds later than it is (0 by default).
void SetListingClockOffset(int64_t seconds);
// Forgets every kept listing and restores the defaults above.
void ResetFolderListings();
// How many folders the search has read whole so far.
uint64_t FolderReadings();

// Forgets the current folder every drive keeps, so each starts at its root
// again, as in a process that has changed no drive.
void ForgetDriveFolders();

}  // namespace kxp
