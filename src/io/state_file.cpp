/*
 * Writes and reads a checkpoint: a text header with notes, a table of parts and a SHA-256 of
 * itself, then the parts' bytes back to back. StateWriter keeps only pointers to the parts, so
 * their data must stay alive and unchanged until written or staged. write_unsettled and stage
 * return an UnsettledFile under a temporary name; settle completes it, syncs it and renames it
 * into place. StateReader verifies the header, the sizes and the checksums before it is handed
 * out. One made by from_file opens the file again for each part it is asked for.
 */
#include "io/state_file.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/crc32c.hpp"
#include "io/errors.hpp"
#include "io/interruption.hpp"
#include "io/output_file.hpp"
#include "io/sha256.hpp"

namespace vq {

namespace {

// header() starts with this line and from_header demands it. The line break belongs to it, so
// "state 10" does not pass for "state 1".
constexpr std::string_view first_line = "vornaquell state 1\n";

// A note's value on one line: backslash and line break escaped.
std::string escaped(const std::string &v)
{
    // A raw line break would end the note early, and two in a row would look like the end of the
    // header. The backslash is doubled so that unescaped can tell a real one from an escape.
    std::string out;
    for (const char c : v) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string unescaped(std::string_view v)
{
    std::string out;
    // Read from left to right in pairs, so a doubled backslash followed by n gives a backslash and
    // an n, not a line break. A single backslash at the very end is kept.
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (v[k] == '\\' && k + 1 < v.size()) {
            ++k;
            out += v[k] == 'n' ? '\n' : v[k];
        } else {
            out += v[k];
        }
    }
    return out;
}

// The checksums of the parts, computed side by side: a checkpoint of a
// large grid is mostly a few big fields.
std::vector<std::string> digests(const std::vector<std::pair<const char *, std::size_t>> &parts)
{
    // Sized before the loop, so that each thread assigns only its own element and the order of the
    // parts is kept.
    std::vector<std::string> out(parts.size());
    const long n = static_cast<long>(parts.size());
#pragma omp parallel for schedule(dynamic, 1)
    for (long k = 0; k < n; ++k) {
        const auto &p = parts[static_cast<std::size_t>(k)];
        char text[9];
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc32c(p.first, p.second)));
        out[static_cast<std::size_t>(k)] = text;
    }
    return out;
}

[[noreturn]] void damaged(const std::string &file, const std::string &why)
{
    throw InputError(file + ": the checkpoint is damaged (" + why + "); it cannot be continued from");
}

} // namespace

void StateWriter::note(const std::string &key, const std::string &value)
{
    // The key is not escaped: it must hold no space or line break and must not be "part", because
    // from_header splits the line at its first space. When a key is given twice, the reader keeps
    // the later value.
    notes_.emplace_back(key, escaped(value));
}

void StateWriter::part(const std::string &name, const void *data, std::size_t n)
{
    // The order of calls is the order in the file. The name must hold no space or line break, as
    // from_header takes it up to the first space.
    parts_.push_back({name, static_cast<const char *>(data), n});
}

std::string StateWriter::header() const
{
    std::vector<std::pair<const char *, std::size_t>> spans;
    for (const Part &p : parts_)
        spans.emplace_back(p.data, p.size);
    return header(digests(spans));
}

std::string StateWriter::header(const std::vector<std::string> &sums) const
{
    std::string h(first_line);
    for (const auto &[k, v] : notes_)
        h.append(k).append(" ").append(v).append("\n");
    for (std::size_t k = 0; k < parts_.size(); ++k)
        h.append("part ")
            .append(parts_[k].name)
            .append(" ")
            .append(std::to_string(parts_[k].size))
            .append(" ")
            .append(sums[k])
            .append("\n");
    // Taken before the "header " line is appended, so the digest covers exactly the bytes in front
    // of that line; from_header hashes the same range.
    const std::string sum = hex(sha256(h.data(), h.size()));
    return h.append("header ").append(sum).append("\n\n");
}

std::string StateWriter::bytes() const
{
    std::string b = header();
    for (const Part &p : parts_)
        b.append(p.data, p.size);
    return b;
}

void StateWriter::write(const std::string &file) const
{
    UnsettledFile f = write_unsettled(file);
    settle(f);
}

// The temporary, created empty (the leftover of a run killed while it
// wrote one removed first).
UnsettledFile StateWriter::create(const std::string &file, bool direct) const
{
    UnsettledFile f;
    f.file = file;
    f.temp = temporary_name(file);
    f.counts_on = counts_on_;
    ::unlink(f.temp.c_str());
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
#ifdef O_DIRECT
    if (direct) {
        f.fd = ::open(f.temp.c_str(), flags | O_DIRECT, 0666);
        f.direct = f.fd >= 0;
        // Only EINVAL leads to a second, ordinary open; after another error direct stays set, the
        // open below is skipped and errno still tells the cause.
        if (f.fd < 0 && errno == EINVAL) direct = false; // a file system without direct I/O
    }
#endif
    if (!direct) f.fd = ::open(f.temp.c_str(), flags, 0666);
    if (f.fd < 0) {
        const int err = errno;
        throw OutputError(file + ": cannot create the checkpoint (does its folder exist and is it writable?) (" +
                          std::strerror(err) + ")");
    }
    // Registered once the file exists. From here on, whoever renames or removes the temporary must
    // also call forget_temporary, as settle and the failure paths do.
    track_temporary(f.temp);
    return f;
}

UnsettledFile StateWriter::write_unsettled(const std::string &file) const
{
    // The checksums are computed before the temporary is created, so a failure here leaves no file
    // behind.
    const std::string head = header();
    UnsettledFile f = create(file, false);
    const auto fail = [&](const char *why) {
        const int err = errno;
        ::close(f.fd);
        ::unlink(f.temp.c_str());
        forget_temporary(f.temp);
        throw OutputError(file + ": " + why + " (" + std::strerror(err) + ")");
    };
    const auto put = [&](const char *p, std::size_t n) {
        while (n > 0) {
            const ssize_t w = ::write(f.fd, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) fail("writing the checkpoint failed");
            p += w;
            n -= static_cast<std::size_t>(w);
        }
    };
    put(head.data(), head.size());
    for (const Part &p : parts_)
        put(p.data, p.size);
    // The descriptor stays open and nothing has been synced yet; the file gets its final name only
    // in settle.
    return f;
}

UnsettledFile StateWriter::stage(const std::string &file, StagingArea &room) const
{
    // The header holds the checksums, a fixed eight digits each: its length
    // is known before they are.
    const std::size_t head = header(std::vector<std::string>(parts_.size(), "00000000")).size();
    // Offsets in the staging area equal offsets in the file. With a header of 200 bytes and parts
    // of 1000 and 50, at holds 200 and 1200, and size ends at 1250.
    std::size_t size = head;
    std::vector<std::size_t> at;
    for (const Part &p : parts_) {
        at.push_back(size);
        size += p.size;
    }
    // What does not fit is written to the temporary at once, and wanted records how much room it
    // would have taken. Either way the parts' data is no longer needed when stage returns.
    if (size > room.capacity()) {
        UnsettledFile f = write_unsettled(file);
        f.wanted = size;
        return f;
    }
    UnsettledFile f = create(file, true);
    // each part a piece at a time: its checksum taken while the piece is in
    // the core's cache, then copied from there
    constexpr std::size_t piece = std::size_t{256} << 10;
    std::vector<std::string> sums(parts_.size());
    const long n = static_cast<long>(parts_.size());
#pragma omp parallel for schedule(dynamic, 1)
    for (long k = 0; k < n; ++k) {
        const Part &p = parts_[static_cast<std::size_t>(k)];
        char *to = room.data() + at[static_cast<std::size_t>(k)];
        std::uint32_t crc = 0;
        // Each call continues from the checksum of the pieces before it, so the result equals that
        // of one pass over the whole part, which is what the reader compares. The parts fill
        // separate ranges of the room, so the threads do not collide.
        for (std::size_t b = 0; b < p.size; b += piece) {
            const std::size_t m = std::min(piece, p.size - b);
            crc = crc32c(p.data + b, m, crc);
            std::memcpy(to + b, p.data + b, m);
        }
        char text[9];
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
        sums[static_cast<std::size_t>(k)] = text;
    }
    // With real sums of eight digits this header is as long as the one measured above, so it ends
    // exactly where the first part begins.
    const std::string h = header(sums);
    std::memcpy(room.data(), h.data(), h.size());
    // This points into room and is no copy: the room must not be reused before settle has written
    // it out.
    f.staged = room.data();
    f.size = size;
    return f;
}

namespace {

std::string folder_of(const std::string &file)
{
    // "run/state" gives "run/", and a bare name gives ".", the current folder.
    const std::size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? "." : file.substr(0, slash + 1);
}

void sync_path(const std::string &path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return; // removed since: nothing of it to keep
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void settle(UnsettledFile &f)
{
    const auto fail = [&](const char *why) {
        // Saved before the cleanup can change errno. The temporary is gone after a failure, so f
        // cannot be settled again.
        const int err = errno;
        if (f.fd >= 0) ::close(f.fd);
        f.fd = -1;
        ::unlink(f.temp.c_str());
        forget_temporary(f.temp);
        throw OutputError(f.file + ": " + why + " (" + std::strerror(err) + ")");
    };
    if (f.staged && !write_staged(f.fd, f.direct, f.staged, f.size)) fail("writing the checkpoint failed");
    f.staged = nullptr;
    // What the checkpoint counts on, and the folders that name it, on the
    // disk before the checkpoint: the file system's other files are not the
    // run's business.
    std::sort(f.counts_on.begin(), f.counts_on.end());
    // unique drops only neighbouring duplicates, hence the sort before it. The same is done for
    // the folders, so ten files in one folder cost one sync of that folder.
    f.counts_on.erase(std::unique(f.counts_on.begin(), f.counts_on.end()), f.counts_on.end());
    std::vector<std::string> folders;
    for (const std::string &c : f.counts_on) {
        sync_path(c, O_RDONLY);
        folders.push_back(folder_of(c));
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string &d : folders)
        sync_path(d, O_RDONLY | O_DIRECTORY);
    // Must come before the rename; otherwise a power cut could leave the final name on a file
    // whose contents never reached the disk.
    if (::fsync(f.fd) != 0) fail("writing the checkpoint to the disk failed");
    const int fd = f.fd;
    // Cleared first, so that fail does not close the descriptor again when close reports an error.
    f.fd = -1;
    if (::close(fd) != 0) fail("writing the checkpoint failed");
    // Replaces an earlier checkpoint in one step; up to here that one stands untouched under its
    // name.
    if (::rename(f.temp.c_str(), f.file.c_str()) != 0) fail("cannot put the checkpoint in place under its name");
    forget_temporary(f.temp);
    // the rename itself on the disk too
    sync_path(folder_of(f.file), O_RDONLY | O_DIRECTORY);
}

// The notes and the table of the parts from the header (up to and with its
// empty line), checked against its digest and the size of the file.
StateReader StateReader::from_header(std::string_view all, std::size_t file_size, const std::string &file)
{
    StateReader r;
    r.file_ = file;
    // all may be just the beginning of the file, while file_size is the length of the whole of it.
    if (all.substr(0, first_line.size()) != first_line)
        throw InputError(file + ": not a checkpoint of vornaquell (its first line is not '" +
                         std::string(first_line.substr(0, first_line.size() - 1)) + "')");
    // Note values hold no raw line breaks, so the first empty line is the end of the header.
    const std::size_t end = all.find("\n\n");
    if (end == std::string_view::npos) damaged(file, "its header is cut short");
    // Keeps the first of the two line breaks, so that the last line ends in one like the others.
    const std::string_view head = all.substr(0, end + 1);
    // The digest line is the last one, hence the search from the back. A match must also start a
    // line, which rules out the same word inside a note's value.
    const std::size_t last = head.rfind("header ", head.size() - 2);
    if (last == std::string_view::npos || (last > 0 && head[last - 1] != '\n'))
        damaged(file, "its header has no checksum");
    // 7 is the length of "header "; 8 leaves out the line break at the end as well.
    const std::string_view sum = head.substr(last + 7, head.size() - last - 8);
    if (hex(sha256(head.data(), last)) != sum) damaged(file, "the checksum of its header does not match");

    // The first part starts after both line breaks. Offsets are not stored in the file but added
    // up from the sizes, so the table must be read in its own order.
    std::size_t offset = end + 2;
    std::size_t pos = first_line.size();
    while (pos < last) {
        const std::size_t eol = head.find('\n', pos);
        const std::string_view line = head.substr(pos, eol - pos);
        pos = eol + 1;
        const std::size_t sp = line.find(' ');
        const std::string key(line.substr(0, sp));
        const std::string_view rest = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
        if (key != "part") {
            r.notes_[key] = unescaped(rest);
            continue;
        }
        // For "depth 800 0a1b2c3d" a is 5 and b is 9, which gives the size "800" and the checksum
        // after it. With one space or none a equals b, and the line is refused.
        const std::size_t a = rest.find(' '), b = rest.rfind(' ');
        const std::string name(rest.substr(0, a));
        const std::string_view size = rest.substr(a + 1, b - a - 1), crc = rest.substr(b + 1);
        Place p{offset, 0, 0};
        const auto whole = [](std::string_view t, auto &v, int base) {
            const auto got = std::from_chars(t.data(), t.data() + t.size(), v, base);
            // from_chars stops at the first character that does not fit, so the end is compared
            // too: "80x" is refused, and so is a number too large for its type.
            return got.ec == std::errc() && got.ptr == t.data() + t.size();
        };
        if (a == b || !whole(size, p.size, 10) || !whole(crc, p.crc, 16))
            damaged(file, "a line of its table of parts is unreadable");
        r.parts_[name] = p;
        offset += p.size;
    }
    // offset has now passed the last part and is the exact length the file must have.
    if (file_size < offset)
        damaged(file, "it is cut short: " + std::to_string(file_size) + " of " + std::to_string(offset) + " bytes");
    if (file_size > offset) damaged(file, std::to_string(file_size - offset) + " bytes follow its last part");
    return r;
}

StateReader StateReader::from_file(const std::string &file)
{
    // not held by a named pipe: a file that is none is refused as read_whole_file refuses it
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return from_bytes(read_whole_file(file), file); // says why it cannot be read
    // Closes the descriptor on every way out, including the exceptions thrown by damaged.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return from_bytes(read_whole_file(file), file);
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    const auto read = [&](std::size_t offset, char *p, std::size_t n) {
        while (n > 0) {
            const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            // A result of 0 means the file ended before the size that fstat gave.
            if (got <= 0) damaged(file, "it cannot be read to its end");
            p += got;
            offset += static_cast<std::size_t>(got);
            n -= static_cast<std::size_t>(got);
        }
    };
    // the header, read until its empty line
    constexpr std::size_t longest_header = std::size_t{16} << 20;
    std::string head;
    // Tries 64 KiB, 256 KiB, 1 MiB, 4 MiB and 16 MiB, never more than the file holds. If no empty
    // line turns up, from_header refuses the header as cut short.
    for (std::size_t want = 1u << 16;; want *= 4) {
        head.resize(std::min(std::min(want, longest_header), size));
        read(0, head.data(), head.size());
        if (head.find("\n\n") != std::string::npos || head.size() == size || head.size() == longest_header) break;
    }
    StateReader r = from_header(head, size, file);
    // every part checked, a block at a time
    std::vector<char> block(std::size_t{4} << 20);
    for (const auto &[name, p] : r.parts_) {
        std::uint32_t crc = 0;
        // Only one block is held in memory, however large the part is.
        for (std::size_t k = 0; k < p.size; k += block.size()) {
            const std::size_t n = std::min(block.size(), p.size - k);
            read(p.offset + k, block.data(), n);
            crc = crc32c(block.data(), n, crc);
        }
        if (crc != p.crc) damaged(file, "the checksum of its part '" + name + "' does not match");
    }
    return r;
}

StateReader StateReader::from_bytes(std::string bytes, const std::string &file)
{
    StateReader r = from_header(bytes, bytes.size(), file);
    r.in_memory_ = true;
    // Moved only after from_header has finished with its view of the bytes. The spans below must
    // point into r.bytes_, since moving a short string can change its address.
    r.bytes_ = std::move(bytes);
    std::vector<std::pair<const char *, std::size_t>> spans;
    std::vector<const std::pair<const std::string, Place> *> order;
    for (const auto &e : r.parts_) {
        spans.emplace_back(r.bytes_.data() + e.second.offset, e.second.size);
        // Filled in step with spans, so that sums[k] belongs to order[k].
        order.push_back(&e);
    }
    const std::vector<std::string> sums = digests(spans);
    for (std::size_t k = 0; k < order.size(); ++k) {
        char text[9];
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(order[k]->second.crc));
        if (sums[k] != text) damaged(file, "the checksum of its part '" + order[k]->first + "' does not match");
    }
    return r;
}

void StateReader::read_at(std::size_t offset, void *p, std::size_t n) const
{
    if (in_memory_) {
        std::memcpy(p, bytes_.data() + offset, n);
        return;
    }
    const int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw InputError(file_ + ": the checkpoint cannot be read again (" + std::strerror(errno) + ")");
    char *c = static_cast<char *>(p);
    while (n > 0) {
        const ssize_t got = ::pread(fd, c, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ::close(fd);
            // The descriptor is closed before this call, which does not return.
            damaged(file_, "it changed while it was read");
        }
        c += got;
        offset += static_cast<std::size_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    ::close(fd);
}

const StateReader::Place &StateReader::place(const std::string &name) const
{
    const auto it = parts_.find(name);
    if (it == parts_.end())
        throw InputError(file_ + ": the checkpoint holds no part '" + name +
                         "' (was it written by another build of vornaquell?)");
    return it->second;
}

const std::string *StateReader::note(const std::string &key) const
{
    const auto it = notes_.find(key);
    // The pointer refers to the reader's own entry and lives no longer than the reader. A missing
    // note gives null, whereas a missing part makes place throw.
    return it == notes_.end() ? nullptr : &it->second;
}

std::string StateReader::part(const std::string &name) const
{
    const Place &p = place(name);
    std::string b(p.size, '\0');
    read_at(p.offset, b.data(), p.size);
    // The file was opened anew by its name and may have been replaced since from_file checked it.
    // Bytes in memory were checked by from_bytes and need no second look.
    if (!in_memory_ && crc32c(b.data(), b.size()) != p.crc) damaged(file_, "it changed while it was read");
    return b;
}

void StateReader::copy(const std::string &name, void *p, std::size_t n) const
{
    const Place &at = place(name);
    // Checked before anything is copied, so that p, which has room for n bytes, is neither overrun
    // nor left partly filled.
    if (at.size != n)
        throw InputError(file_ + ": the part '" + name + "' of the checkpoint holds " + std::to_string(at.size) +
                         " bytes where this run keeps " + std::to_string(n));
    read_at(at.offset, p, n);
    // By now p is already overwritten, so after this exception its contents must not be used.
    if (!in_memory_ && crc32c(p, n) != at.crc) damaged(file_, "it changed while it was read");
}

} // namespace vq
