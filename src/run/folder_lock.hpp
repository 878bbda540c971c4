#pragma once
// One run per scenario folder. A run holds an exclusive advisory lock
// (flock) on the folder itself from before it writes anything to its end; a
// second run in the same folder is refused at once. The system lets the lock
// go when the program ends, however it ends, so no lock file is left behind
// and no stale lock can block the next run.
#include <stdexcept>
#include <string>

namespace vq {

// Another run holds the folder: exit status 1, nothing touched.
struct FolderBusy : std::runtime_error {
    explicit FolderBusy(const std::string &msg) : std::runtime_error(msg) {}
};

class FolderLock {
  public:
    // Locks `folder`; throws FolderBusy when another process holds it. Where
    // the file system keeps no locks, warns and goes on without.
    explicit FolderLock(const std::string &folder = ".");
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

  private:
    int fd_ = -1;
};

} // namespace vq
