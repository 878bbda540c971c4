#pragma once
// An output file that is whole under its final name, or not there at all.
//
// It is written under a temporary name in its own folder, ".NAME.tmp", and
// renamed over NAME when complete, as editors and package managers write:
// a run stopped half-way, a full disk or a second signal leave NAME as it
// was (the previous run's file, or none), never a file cut short. The
// rename also replaces a symbolic link standing under NAME instead of
// writing through it to a file elsewhere. A file that grows during the run
// (a time series) is put in place early with publish() and then only grows
// by whole records.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vq {

// ".NAME.tmp" in the folder of `file`.
std::string temporary_name(const std::string &file);

// Whether `path` is the file (device and inode) `dev`, `ino`.
bool is_same_file(const std::string &path, dev_t dev, ino_t ino);

class OutputFile {
  public:
    // Creates the temporary; throws OutputError naming `file` when it cannot.
    explicit OutputFile(std::string file);
    // The file as a run stopped at a checkpoint left it, to go on growing:
    // it must stand under its name and begin with `keep` bytes ending in
    // `tail`; what follows (records written after the checkpoint) is cut
    // off. Throws InputError naming the file when it is not so.
    static std::unique_ptr<OutputFile> reopen(std::string file, std::size_t keep, std::string_view tail);
    // A file neither closed nor published is abandoned: its temporary is removed.
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Appends n bytes; a stop asked for by a signal is taken here, before the
    // bytes are written (Interrupted), so that a stopped run abandons the file.
    void write(const char *data, std::size_t n);
    // Puts the file in place under its final name now and goes on writing to it.
    void publish();
    // Completes the file: closes it and, unless published, renames it into place.
    void close();
    // False when the published file no longer stands under its name (removed,
    // or its folder replaced).
    bool in_place() const;
    // Bytes in the file so far.
    std::size_t size() const { return size_; }
    // The bytes written so far on the disk (fsync); throws OutputError.
    void sync();
    // The last n bytes written (fewer in a shorter file), read back.
    std::string last_bytes(std::size_t n) const;
    const std::string &name() const { return name_; }

  private:
    OutputFile() = default;
    void fail(const std::string &why);
    std::string name_, temp_;
    int fd_ = -1;
    bool published_ = false;
    std::size_t size_ = 0;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

// The whole file at once.
void write_text_file(const std::string &file, const std::string &text);

} // namespace vq
