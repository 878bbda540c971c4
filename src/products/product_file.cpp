/*
 * Rows gather in memory and go to an OutputFile in flush(); its OutputErrors become a stored
 * message instead of an exception. report() throws that message later, and save() and resume()
 * carry it into a continued run. Once out_ is null, flush() and put_in_place() do nothing.
 */
#include "products/product_file.hpp"

#include "io/errors.hpp"

namespace vq {

ProductTable::~ProductTable()
{
    // An exception leaving a destructor would end the program.
    try {
        flush();
    } catch (...) {
    }
}

void ProductTable::fail(const std::string &why)
{
    // The first message wins, so a later error cannot hide the original cause.
    if (failure_.empty()) failure_ = why;
    out_.reset();
    rows_.clear();
}

bool ProductTable::open()
{
    try {
        out_ = std::make_unique<OutputFile>(name_);
    } catch (const OutputError &e) {
        fail(e.what());
    }
    return is_open();
}

void ProductTable::put_in_place()
{
    if (!out_) return;
    try {
        flush();
        // flush() may have failed and reset out_, hence the second test.
        if (out_) out_->publish();
    } catch (const OutputError &e) {
        fail(e.what());
    }
}

void ProductTable::flush()
{
    if (!out_ || rows_.empty()) return;
    try {
        out_->write(rows_.data(), rows_.size());
    } catch (const OutputError &e) {
        fail(e.what());
    }
    rows_.clear();
}

void ProductTable::report() const
{
    if (!failure_.empty()) throw OutputError(failure_);
    if (out_ && !out_->in_place())
        throw OutputError(name_ + ": the file was removed or replaced during the run (was the output folder deleted "
                                  "or made again?); the rows written to it are lost");
}

namespace {

// The last bytes of a table, which a continuation finds again: its last rows.
constexpr std::size_t tail_bytes = 4096;

} // namespace

void ProductTable::save(StateWriter &w, const std::string &key)
{
    // Flushed first, so that the size and tail saved below cover these rows.
    flush();
    if (out_) {
        try {
            out_->sync();
        } catch (const OutputError &e) {
            fail(e.what());
        }
    }
    const std::size_t size = out_ ? out_->size() : 0;
    const std::string tail = out_ ? out_->last_bytes(tail_bytes) : std::string();
    w.value(key + ".bytes", size);
    w.text(key + ".tail", tail);
    w.text(key + ".failure", failure_);
}

void ProductTable::resume(const StateReader &r, const std::string &key)
{
    failure_ = r.text(key + ".failure");
    rows_.clear();
    out_.reset();
    // An earlier failure persists: no file is reopened, and report() throws the old message.
    if (!failure_.empty()) return;
    out_ = OutputFile::reopen(name_, r.value<std::size_t>(key + ".bytes"), r.text(key + ".tail"));
}

void ProductTable::close()
{
    flush();
    report();
    if (!out_) return;
    // Moved out first, so is_open() is false even if close() throws.
    std::unique_ptr<OutputFile> f = std::move(out_);
    f->close();
}

} // namespace vq
