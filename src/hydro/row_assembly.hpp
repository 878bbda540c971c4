#pragma once
// The assembly of the rows of a momentum system, as the line relaxations
// take it.

namespace vq {

// Assembles rows j0..j1 of a momentum system (rows outside its range are
// left alone); the rows are independent of one another. A reference to the
// caller's callable, which holds the parts of the state the rows read.
class RowAssembly {
  public:
    template <class F>
    explicit RowAssembly(const F &f)
        : f_(&f), rows_([](const void *g, int j0, int j1) { (*static_cast<const F *>(g))(j0, j1); })
    {
    }
    void operator()(int j0, int j1) const { rows_(f_, j0, j1); }

  private:
    const void *f_;
    void (*rows_)(const void *, int, int);
};

} // namespace vq
