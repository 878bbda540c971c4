#include "products/product_file.hpp"

#include "io/errors.hpp"

namespace vq {

ProductTable::~ProductTable()
{
    try {
        flush();
    } catch (...) {
    }
}

void ProductTable::fail(const std::string &why)
{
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

void ProductTable::close()
{
    flush();
    report();
    if (!out_) return;
    std::unique_ptr<OutputFile> f = std::move(out_);
    f->close();
}

} // namespace vq
