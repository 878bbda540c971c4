#pragma once
// The records of a NetCDF file kept a second time, in a plain file that only
// grows. A run killed inside the storage library's write can leave the
// NetCDF file unreadable; the bytes of this log that a checkpoint counted
// were on the disk before the checkpoint was, and a kill can only add a
// record cut short after them. A continued run cuts the log back to the
// checkpoint's length and builds the NetCDF file again from it.
//
// A record: its kind and the count of its values (two uint32), the
// simulated time (double), then the values (float), in the machine's byte
// order: the log lives only as long as the run and its continuations.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vq {

class RecordLog {
  public:
    enum Kind : std::uint32_t { snapshot = 'S', boundary_row = 'B' };
    struct Head {
        Kind kind;
        std::uint32_t values;
        double time;
    };

    // Creates the log `file`, empty; throws OutputError naming it.
    explicit RecordLog(std::string file);
    // The log as a checkpoint counted it: its first `keep` bytes, what a
    // later, killed run appended cut off; read from the start. Throws
    // InputError naming the file when it is missing or shorter.
    static RecordLog reopen(std::string file, std::uint64_t keep);
    ~RecordLog();
    RecordLog(RecordLog &&o) noexcept;
    RecordLog(const RecordLog &) = delete;
    RecordLog &operator=(const RecordLog &) = delete;
    RecordLog &operator=(RecordLog &&) = delete;

    // A record of `h.values` values, given by append() in one or more pieces.
    void begin(const Head &h);
    void append(const float *v, std::size_t n);
    std::uint64_t size() const { return size_; }

    // The next record's head, read from the log; false at its end. Throws
    // InputError for a record cut short or of a kind unknown.
    bool next(Head &h);
    // n values of the record being read.
    void read(float *v, std::size_t n);

    // Removes the file: the NetCDF file it backs is complete.
    void remove();
    const std::string &file() const { return file_; }

  private:
    RecordLog() = default;
    void put(const void *p, std::size_t n);
    void get(void *p, std::size_t n);
    std::string file_;
    int fd_ = -1;
    std::uint64_t size_ = 0, read_ = 0;
};

} // namespace vq
