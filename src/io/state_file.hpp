#pragma once
// A file of saved state (a checkpoint): a few lines of text that say what it
// is, whose it is and what it holds, then its parts one after the other as
// raw bytes.
//
//   vornaquell state 1
//   KEY VALUE                        notes of the writer, one a line
//   part NAME BYTES CRC32C           one line a part, in the order of the data
//   header SHA256                    the digest of every line above
//   (an empty line, then the bytes of the parts)
//
// Every part carries its checksum and the header its digest, so that a file cut
// short, damaged on the disk or changed by hand is known as such before
// anything is taken from it. The file is written under a temporary name,
// flushed to the disk and renamed into place: a run killed while it writes
// keeps the file it wrote before. The two halves can be taken apart: once
// the bytes are written, the caller may change what they came from while
// the system takes them to the disk. A file may be written from a staging
// area (io/state_staging.hpp), so that the caller waits only for a copy in
// memory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "io/state_staging.hpp"

namespace vq {

// A file of saved state under its temporary name, its bytes in the system's
// hands or in a staging area: neither surely on the disk nor in place yet.
struct UnsettledFile {
    std::string file, temp;
    int fd = -1;
    // the bytes still to be written, from a staging area; none when they
    // were written already
    const char *staged = nullptr;
    std::size_t size = 0;
    bool direct = false; // fd was opened for direct I/O
    // the bytes a staging area would have needed, where it was too small
    std::size_t wanted = 0;
    // files the checkpoint counts on: on the disk before it is in place
    std::vector<std::string> counts_on;
};

// Writes what is staged, flushes the files it counts on and then the file
// itself to the disk, renames it into place and flushes the rename too;
// throws OutputError naming the file, whose temporary is then removed.
// Touches nothing but these files and the staging area: it may run on a
// thread of its own.
void settle(UnsettledFile &f);

class StateWriter {
  public:
    // A note of the header; the value is one line (line breaks are escaped).
    void note(const std::string &key, const std::string &value);
    // A part held by the caller until the file is written: not copied.
    void part(const std::string &name, const void *data, std::size_t n);
    // A file the checkpoint counts on (one the run does not write again
    // when it continues): flushed to the disk before it is put in place.
    void counts_on(const std::string &file) { counts_on_.push_back(file); }
    // A part copied now: a value, or a text.
    template <class T> void value(const std::string &name, const T &v)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        std::string &b = owned_.emplace_back(sizeof(T), '\0');
        std::memcpy(b.data(), &v, sizeof(T));
        part(name, b.data(), b.size());
    }
    void text(const std::string &name, std::string v)
    {
        std::string &b = owned_.emplace_back(std::move(v));
        part(name, b.data(), b.size());
    }

    // Temporary, fsync, rename, fsync of the folder; throws OutputError
    // naming the file. A stop asked for by a signal waits until it is done.
    void write(const std::string &file) const;
    // The first half: every byte written under the temporary name. The
    // parts are no longer needed once it returns.
    UnsettledFile write_unsettled(const std::string &file) const;
    // The same, the bytes copied into `room` by the threads of the run
    // (their checksums taken on the way), to be written by settle(); where
    // the room is too small, written as write_unsettled() writes them, and
    // the size it lacked noted. The room must stay as it is until settled.
    UnsettledFile stage(const std::string &file, StagingArea &room) const;
    // The whole file in memory (the digests are those write() computes).
    std::string bytes() const;

  private:
    struct Part {
        std::string name;
        const char *data;
        std::size_t size;
    };
    std::string header() const;
    std::string header(const std::vector<std::string> &sums) const;
    UnsettledFile create(const std::string &file, bool direct) const;
    std::vector<std::pair<std::string, std::string>> notes_;
    std::vector<Part> parts_;
    std::deque<std::string> owned_;
    std::vector<std::string> counts_on_;
};

class StateReader {
  public:
    // Checks a whole file, a block at a time; throws InputError naming it
    // when it cannot be read, is no file of saved state, or is damaged or
    // cut short. Only its header is kept: a part is read from the file when
    // it is taken (and checked again), so that a continued run does not
    // hold its state twice.
    static StateReader from_file(const std::string &file);
    // The same for bytes held in memory; `file` names them in messages.
    static StateReader from_bytes(std::string bytes, const std::string &file);

    const std::string &file() const { return file_; }
    // A note of the header; null when the writer left it out.
    const std::string *note(const std::string &key) const;
    bool has(const std::string &name) const { return parts_.count(name) != 0; }
    // The bytes of a part; throws InputError when the file holds no such part.
    std::string part(const std::string &name) const;
    // A part into n bytes at p; throws InputError when it holds another size.
    void copy(const std::string &name, void *p, std::size_t n) const;
    template <class T> T value(const std::string &name) const
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T v;
        copy(name, &v, sizeof(T));
        return v;
    }
    std::string text(const std::string &name) const { return part(name); }

  private:
    struct Place {
        std::size_t offset, size; // in the file
        std::uint32_t crc;
    };
    static StateReader from_header(std::string_view head, std::size_t file_size, const std::string &file);
    void read_at(std::size_t offset, void *p, std::size_t n) const;
    const Place &place(const std::string &name) const;
    std::string file_;
    bool in_memory_ = false;
    std::string bytes_; // the whole file, for one given in memory
    std::map<std::string, std::string> notes_;
    std::map<std::string, Place> parts_;
};

} // namespace vq
