// Checkpoint files: the digest that guards them, their damage found before
// anything is taken from them, and the continuations a run refuses.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "io/crc32c.hpp"
#include "io/errors.hpp"
#include "io/output_file.hpp"
#include "io/sha256.hpp"
#include "io/state_file.hpp"
#include "products/record_log.hpp"
#include "support/process.hpp"
#include "support/product_scenario.hpp"

namespace vq::testing {
namespace {

// Each text is hashed twice, in one call and through an object fed piece by piece, and both must
// give the same published digest, so the buffering between calls is checked along with the rounds.
TEST(Sha256, GivesTheDigestsOfTheStandard)
{
    const std::string million(1000000, 'a');
    const struct {
        std::string text;
        const char *digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(hex(sha256(c.text.data(), c.text.size())), c.digest) << c.text.size() << " bytes";
        // the same text added in uneven pieces
        Sha256 h;
        // The step and the length are the same expression, so the pieces abut without gap or
        // overlap: from k = 0 they are 1, 2, 4, 8, 16, 32 and 64 bytes long, then at k = 127 the
        // remainder 30 gives 31. substr shortens the last piece to what is left.
        for (std::size_t k = 0; k < c.text.size(); k += 1 + k % 97)
            h.add(c.text.substr(k, 1 + k % 97));
        EXPECT_EQ(hex(h.finish()), c.digest);
    }
}

TEST(Crc32c, GivesTheCheckValueOfTheStandard)
{
    EXPECT_EQ(crc32c("123456789", 9), 0xE3069283u);
    EXPECT_EQ(crc32c("", 0), 0u);
    // 32 bytes of zeros and of ones (RFC 3720, B.4)
    const std::string zeros(32, '\0'), ones(32, '\xff');
    EXPECT_EQ(crc32c(zeros.data(), 32), 0x8A9136AAu);
    EXPECT_EQ(crc32c(ones.data(), 32), 0x62A8AB43u);
}

TEST(Crc32c, LongTextsGiveTheBitwiseChecksum)
{
    // Long texts are checked in blocks side by side and joined: every length
    // around the joins gives the checksum of the definition, bit by bit.
    const auto bitwise = [](const std::string &t) {
        // The definition with the low bit first: the register starts as all ones, each byte enters
        // at its low end, eight shifts follow, and the result is inverted.
        std::uint32_t c = ~0u;
        // Read as unsigned, since a negative char would be sign-extended and flip the upper 24
        // bits of the register too.
        for (const unsigned char b : t) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
        }
        return ~c;
    };
    // 73805 bytes, which is three times 3 * 8192 and a tail of 77.
    std::string text(3 * 3 * 8192 + 77, '\0');
    std::uint32_t x = 12345u;
    for (char &c : text) {
        // Unsigned arithmetic wraps modulo 2^32, so the text is the same in each run. The top byte
        // is taken because the low bits of such a generator repeat after short periods.
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    // One byte less than 3 * 8192, exactly that, and 5 more; then twice that with 8 more, and the
    // whole text.
    for (const std::size_t n : {std::size_t{3 * 8192 - 1}, std::size_t{3 * 8192}, std::size_t{3 * 8192 + 5},
                                std::size_t{6 * 8192 + 8}, text.size()})
        EXPECT_EQ(crc32c(text.data(), n), bitwise(text.substr(0, n))) << n << " bytes";
}

// A small checkpoint in memory with one entry of each kind, shared by the two tests below. The
// line break in the note has to survive the text header, whose end is found by a blank line.
std::string state_bytes()
{
    static const std::vector<float> eta = {0.5f, -1.25f, 3.0f};
    StateWriter w;
    w.note("program", "vornaquell test\nwith a line break");
    w.part("flow.eta", eta.data(), eta.size() * sizeof(float));
    w.value("clock.time", 12.5f);
    w.text("gauges.tail", "a,1\n");
    return w.bytes();
}

TEST(StateFile, ReadsBackWhatWasWritten)
{
    const StateReader r = StateReader::from_bytes(state_bytes(), "c.vqstate");
    ASSERT_NE(r.note("program"), nullptr);
    EXPECT_EQ(*r.note("program"), "vornaquell test\nwith a line break");
    EXPECT_EQ(r.value<float>("clock.time"), 12.5f);
    EXPECT_EQ(r.text("gauges.tail"), "a,1\n");
    std::vector<float> eta(3);
    r.copy("flow.eta", eta.data(), 12);
    EXPECT_EQ(eta, (std::vector<float>{0.5f, -1.25f, 3.0f}));
    // The part holds 12 bytes and 8 are asked for: a size that differs is an error, not a partial
    // copy.
    EXPECT_THROW(r.copy("flow.eta", eta.data(), 8), InputError); // another grid
    EXPECT_THROW(r.part("flow.qx"), InputError);
}

TEST(StateFile, DamageIsFoundAndNamed)
{
    const std::string good = state_bytes();
    // The header ends at the first blank line, so this is where the parts begin, with flow.eta
    // first.
    const std::size_t data = good.find("\n\n") + 2;
    // Flips one bit in a copy. The length stays the same, so only a checksum can tell.
    const auto flipped = [&](std::size_t at) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ 0x10);
        return b;
    };
    // The cuts and the extra byte change the length, while the two flips keep it: data + 5 lies
    // within the 12 bytes of flow.eta, and 12 past the start of "program" lies in the text of the
    // note, inside the header.
    const struct {
        std::string bytes;
        const char *message;
    } cases[] = {
        {"hello\n", "not a checkpoint of vornaquell"},
        {good.substr(0, 40), "its header is cut short"},
        {good.substr(0, good.size() - 3), "it is cut short"},
        {good + "x", "1 bytes follow its last part"},
        {flipped(data + 5), "the checksum of its part 'flow.eta' does not match"},
        {flipped(good.find("program") + 12), "the checksum of its header does not match"},
    };
    // held in memory, and read from a file a block at a time
    const fs::path d = fresh_folder("state_damage");
    const std::string file = (d / "c.vqstate").string();
    for (const auto &c : cases)
        for (const bool on_disk : {false, true}) {
            try {
                if (on_disk) {
                    write_file(file, c.bytes);
                    StateReader::from_file(file);
                } else {
                    StateReader::from_bytes(c.bytes, file);
                }
                ADD_FAILURE() << "accepted: " << c.message;
            } catch (const InputError &e) {
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
                // rfind from position 0 matches only at the very start, so the message has to open
                // with the name of the file, also when the bytes came from memory.
                EXPECT_EQ(std::string(e.what()).rfind(file + ": ", 0), 0u) << e.what();
            }
        }
    // a good file gives its parts from the disk, and a part changed after the
    // check is found when it is taken
    write_file(file, good);
    const StateReader r = StateReader::from_file(file);
    EXPECT_EQ(r.text("gauges.tail"), "a,1\n");
    // The reader was opened on the good bytes and is still in use. Its check at opening cannot
    // cover this change, so copy has to verify the part again as it reads it.
    write_file(file, flipped(data + 5));
    std::vector<float> eta(3);
    EXPECT_THROW(r.copy("flow.eta", eta.data(), 12), InputError);
    fs::remove_all(d);
}

// Through a staging area the file holds the same bytes as written directly:
// whole blocks of direct I/O and a last part block through the cache, a file
// of whole blocks only, one shorter than a block, and a room too small.
TEST(StateFile, StagedFilesHoldTheBytesOfADirectWrite)
{
    const fs::path d = fresh_folder("state_staged");
    const std::string file = (d / "c.vqstate").string();
    std::string data(5 * direct_block, '\0');
    for (std::size_t k = 0; k < data.size(); ++k)
        data[k] = static_cast<char>(k * 7 + 3);
    // a file of one part, `bytes` long in all
    const auto sized = [&](std::size_t bytes) {
        // Finds the part length that makes the whole file `bytes` long, header included. The first
        // pass tries n = bytes and overshoots by the header, say H, so n becomes bytes - H. The
        // next pass corrects for a header that changed length with the size it records, and the
        // third builds the part that is returned. Adding before subtracting keeps the unsigned sum
        // from wrapping.
        std::size_t n = bytes;
        std::string part;
        for (int k = 0; k < 3; ++k) {
            part = data.substr(0, n);
            StateWriter w;
            w.part("field", part.data(), part.size());
            n = n + bytes - w.bytes().size();
        }
        return part;
    };
    StagingArea room;
    room.reserve(4 * direct_block);
    // The area may be larger than asked for, so the case that must not fit is sized from
    // capacity().
    ASSERT_GE(room.capacity(), 4 * direct_block);
    const struct {
        std::size_t bytes;
        bool fits;
    } cases[] = {{3 * direct_block + 17, true}, {3 * direct_block, true}, {200, true}, {room.capacity() + 1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        // In the case that must not fit, the part alone fills the room and the header takes the
        // file past it. Its length is then not c.bytes, which is why the exact length is asserted
        // only for the others.
        const std::string part = c.fits ? sized(c.bytes) : std::string(room.capacity(), 'x');
        StateWriter w;
        w.part("field", part.data(), part.size());
        w.counts_on((d / "gone.mdt").string()); // removed since: no harm
        if (c.fits) {
            ASSERT_EQ(w.bytes().size(), c.bytes);
        }
        UnsettledFile f = w.stage(file, room);
        EXPECT_EQ(f.staged != nullptr, c.fits);
        // When the room is too small, nothing is staged and `wanted` reports the bytes the file
        // needs; settle still has to produce the complete file.
        EXPECT_EQ(f.wanted, c.fits ? 0u : w.bytes().size());
        settle(f);
        EXPECT_EQ(read_file(file), w.bytes());
        EXPECT_FALSE(fs::exists(temporary_name(file)));
    }
    fs::remove_all(d);
}

// A run of the product scenario stopped by SIGTERM once it has written a checkpoint.
fs::path stopped_run()
{
    const fs::path d = product_folder("checkpoint_stopped");
    write_file(d / "gauges.txt", "beach 20 5\n");
    std::string ctl = read_file(d / "vornaquell.ctl");
    ctl.replace(0, ctl.find('\n'), "2.0 4000.0 4.0"); // long enough to be stopped
    write_file(d / "vornaquell.ctl", ctl);
    const Child c = start_program(d, {"--gauges", "gauges.txt", "--checkpoint-every", "20"});
    // The signal is sent only once a checkpoint exists, as the tests continue from it.
    EXPECT_TRUE(wait_for_file(c, d / "output/checkpoint.vqstate"));
    ::kill(c.pid, SIGTERM);
    const RunResult r = finish_program(c);
    // 128 + 15, the shell's status for a program ended by SIGTERM.
    EXPECT_EQ(r.status, 143) << r.err;
    EXPECT_NE(r.err.find("continue with --restart output/checkpoint.vqstate"), std::string::npos) << r.err;
    return d;
}

// (A good checkpoint goes on to the end: see kill_restart_test.py.)
TEST(Checkpoint, ContinuationsOfAnotherRunAreRefusedBeforeAnythingIsWritten)
{
    const fs::path d = stopped_run();
    const std::string gauges = read_file(d / "output/gauges.csv");
    const std::string depth = read_file(d / "depth.mdt");
    {
        // A well-formed checkpoint whose notes name another program, so it is refused for its
        // origin and not for damage. The message shortens the build to its first 12 characters.
        StateWriter w;
        w.note("program", "vornaquell 0.0.1");
        w.note("build", "0123456789abcdef");
        w.write((d / "other_program.vqstate").string());
    }
    std::string damaged = read_file(d / "output/checkpoint.vqstate");
    damaged[damaged.size() - 7] = static_cast<char>(damaged[damaged.size() - 7] ^ 1);
    write_file(d / "damaged.vqstate", damaged);
    const std::string args = "--gauges gauges.txt --checkpoint-every 20 --restart ";
    // The options that are compared leave out --checkpoint-every and --restart: a run with just
    // these two is reported as having ''.
    const struct {
        const char *name;
        std::string args;
        std::function<void()> change, undo;
        const char *message;
    } cases[] = {
        {"missing", args + "output/none.vqstate", [] {}, [] {}, "output/none.vqstate: cannot open"},
        {"damaged", args + "damaged.vqstate", [] {}, [] {}, "damaged.vqstate: the checkpoint is damaged"},
        {"another program", args + "other_program.vqstate", [] {}, [] {},
         "was written by another program (vornaquell 0.0.1, build 0123456789ab)"},
        {"other options", "--checkpoint-every 20 --restart output/checkpoint.vqstate", [] {}, [] {},
         "written for other options ('--gauges gauges.txt'; this run has '')"},
        {"another time-step rule", args + "output/checkpoint.vqstate --courant 0.45,0.6", [] {}, [] {},
         "written for other options ('--gauges gauges.txt'; this run has '--gauges gauges.txt --courant "
         "0.45,0.6')"},
        {"a changed input", args + "output/checkpoint.vqstate",
         [&] { write_file(d / "mask.dat", read_file(d / "mask.dat") + "\n"); },
         [&] {
             std::string m = read_file(d / "mask.dat");
             write_file(d / "mask.dat", m.substr(0, m.size() - 1));
         },
         "written for other inputs: the non-erodible mask (vornaquell.ctl, record 11), mask.dat, has changed since"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const RunResult r = run_program(d, c.args);
        // Undone before the checks, so that the next case starts from the original inputs even if
        // this one fails.
        c.undo();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file(d / "output/gauges.csv"), gauges);
        EXPECT_EQ(read_file(d / "depth.mdt"), depth);
    }
    fs::remove_all(d);
}

TEST(Checkpoint, OneThatCannotBeWrittenIsWarnedOfAndTheRunGoesOn)
{
    const fs::path plain = product_folder("checkpoint_plain");
    const fs::path blocked = product_folder("checkpoint_blocked");
    // A directory of that name keeps the temporary file from being created, whatever the user's
    // permissions.
    fs::create_directory(blocked / "output/.checkpoint.vqstate.tmp"); // where its temporary would go
    const RunResult a = run_program(plain, "--maxima");
    const RunResult b = run_program(blocked, "--maxima --checkpoint-every 10");
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    // Failed checkpoints may show in the error stream only: the standard output and the products
    // match the plain run byte for byte.
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(b.err.find("output/checkpoint.vqstate: cannot create the checkpoint"), std::string::npos) << b.err;
    EXPECT_NE(b.err.find("the run goes on without this checkpoint"), std::string::npos) << b.err;
    for (const char *f : {"output/max_depth.mdt", "output/eta010.mdt", "depth.mdt"})
        EXPECT_EQ(read_file(plain / f), read_file(blocked / f)) << f;
    fs::remove_all(plain);
    fs::remove_all(blocked);
}

TEST(RecordLog, IsCutBackToTheCheckpointAndRefusedWhenShorterOrDamaged)
{
    const fs::path d = fresh_folder("record_log");
    const std::string file = (d / "log").string();
    const std::vector<float> row = {0.5f, -1.0f, 2.0f};
    std::uint64_t counted = 0;
    {
        // The inner scope destroys the log, and so ends its use of the file, before it is
        // reopened.
        RecordLog log(file);
        log.begin({RecordLog::boundary_row, 3, 0.25});
        log.append(row.data(), 3);
        // Taken between the two records, as a checkpoint would count it. The second record
        // announces 3 values but gets 1, and reopening at this count has to drop it whole.
        counted = log.size();
        log.begin({RecordLog::snapshot, 3, 1.5}); // a record the kill cut short
        log.append(row.data(), 1);
    }
    RecordLog log = RecordLog::reopen(file, counted);
    EXPECT_EQ(fs::file_size(file), counted);
    RecordLog::Head h{};
    ASSERT_TRUE(log.next(h));
    EXPECT_EQ(h.kind, RecordLog::boundary_row);
    EXPECT_EQ(h.values, 3u);
    EXPECT_EQ(h.time, 0.25);
    std::vector<float> back(3);
    log.read(back.data(), 3);
    EXPECT_EQ(back, row);
    EXPECT_FALSE(log.next(h));

    // Reads every record as well as reopening, since damage may show only when a record's head is
    // read.
    const auto refused = [&](std::uint64_t keep, const std::string &message) {
        try {
            RecordLog r = RecordLog::reopen(file, keep);
            while (r.next(h))
                r.read(back.data(), h.values);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const InputError &e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    };
    refused(counted + 1, "fewer than the " + std::to_string(counted + 1) + " the checkpoint counted");
    // The length is exactly what was counted, so the length check passes and the first head has to
    // be refused by its kind.
    write_file(d / "log", std::string(counted, '\x7f'));
    refused(counted, "of no known kind");
    fs::remove(file);
    // A missing file is an error even when no bytes are to be kept.
    refused(0, "cannot be opened");
    fs::remove_all(d);
}

} // namespace
} // namespace vq::testing
