#pragma once
// A table of a product (a CSV file) that grows by whole rows during the run.
//
// It is put in place under its name at the start, with its header and first
// rows (written under a temporary name and renamed, see OutputFile: a link
// standing under the name is replaced, not written through), and then only
// ever ends on a whole row: the rows of a time step are gathered and written
// in large pieces, never a part of one. A run stopped by a failure or a
// signal keeps the rows up to its last whole step.
//
// As for every product, a file that cannot be created or written, or that is
// removed or replaced during the run, is kept as a failure and reported when
// the product is asked (at the next snapshot or at the end), after the
// snapshot writer has had its say.
#include <memory>
#include <string>

#include "io/output_file.hpp"
#include "io/state_file.hpp"

namespace vq {

class ProductTable {
  public:
    explicit ProductTable(std::string name) : name_(std::move(name)) {}
    // Writes the rows gathered so far and closes the file.
    ~ProductTable();
    ProductTable(const ProductTable &) = delete;
    ProductTable &operator=(const ProductTable &) = delete;

    // Creates the file; false (the failure kept) when it cannot be.
    bool open();
    bool is_open() const { return out_ != nullptr; }
    // Whole rows are appended here.
    std::string &rows() { return rows_; }
    // Puts the file with the rows so far (the header, the first rows) in place.
    void put_in_place();
    // After the rows of a step: writes them once there are enough for a large write.
    void rows_added()
    {
        if (rows_.size() >= flush_size) flush();
    }
    // Throws OutputError for a failure kept, or when the file no longer
    // stands under its name.
    void report() const;
    // Writes the last rows, reports and closes.
    void close();
    const std::string &name() const { return name_; }

    // At a checkpoint: the rows so far written and on the disk, and under
    // `key` what resume() needs to find the file as it is now.
    void save(StateWriter &w, const std::string &key);
    // Continues the file saved under `key`: the rows up to the checkpoint
    // are kept, those after it (of a run killed later) cut off. Throws
    // InputError when the file is not the one saved.
    void resume(const StateReader &r, const std::string &key);

  private:
    static constexpr std::size_t flush_size = std::size_t{1} << 16;
    void flush();
    void fail(const std::string &why);

    std::string name_;
    std::string rows_;
    std::unique_ptr<OutputFile> out_;
    std::string failure_;
};

} // namespace vq
