#pragma once
// A scenario folder written whole or not at all: everything goes into a
// temporary folder beside the destination, which is renamed into place at
// the end; on any failure the temporary folder is removed.
#include <string>

namespace vq::prepare {

class ScenarioFolder {
  public:
    // Refuses (OutputError) a destination that exists already, or a parent
    // folder where nothing can be created.
    explicit ScenarioFolder(const std::string &destination);
    ~ScenarioFolder();
    ScenarioFolder(const ScenarioFolder &) = delete;
    ScenarioFolder &operator=(const ScenarioFolder &) = delete;

    // The path of a file inside the folder being written.
    std::string path(const std::string &name) const { return temp_ + "/" + name; }
    // Renames the folder into place.
    void commit();

  private:
    std::string destination_, temp_;
    bool committed_ = false;
};

} // namespace vq::prepare
