#include "scenario_folder.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

#include "io/errors.hpp"

namespace vq::prepare {

namespace fs = std::filesystem;

ScenarioFolder::ScenarioFolder(const std::string &destination) : destination_(destination)
{
    while (destination_.size() > 1 && destination_.back() == '/')
        destination_.pop_back();
    std::error_code ec;
    if (fs::exists(fs::symlink_status(destination_, ec)))
        throw OutputError(destination_ + ": exists already; choose another --out or remove it first");
    fs::path parent = fs::path(destination_).parent_path();
    if (parent.empty()) parent = ".";
    if (!fs::is_directory(parent, ec)) throw OutputError(parent.string() + ": no such folder for --out");
    // the hidden name is built by appending: GCC 12 warns falsely (-Wrestrict)
    // on "." + a temporary string
    std::string hidden = ".";
    hidden += fs::path(destination_).filename().string();
    hidden += ".partial-XXXXXX";
    const std::string pattern = (parent / hidden).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        throw OutputError(parent.string() + ": cannot create a folder there: " + std::strerror(errno));
    temp_ = buf.data();
    // mkdtemp makes the folder for its owner alone; the scenario folder is
    // made as mkdir would make it, under the umask
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temp_.c_str(), 0777 & ~mask);
    fs::create_directory(temp_ + "/output", ec);
    if (ec) {
        const std::string why = ec.message();
        fs::remove_all(temp_, ec);
        throw OutputError(destination_ + "/output: cannot be created: " + why);
    }
}

ScenarioFolder::~ScenarioFolder()
{
    if (committed_) return;
    std::error_code ec;
    fs::remove_all(temp_, ec);
}

void ScenarioFolder::commit()
{
    // rename() would replace an empty folder made meanwhile; refuse that too
    std::error_code ec;
    if (fs::exists(fs::symlink_status(destination_, ec)))
        throw OutputError(destination_ + ": was created by someone else meanwhile; nothing written there");
    if (std::rename(temp_.c_str(), destination_.c_str()) != 0)
        throw OutputError(destination_ + ": cannot be put in place: " + std::strerror(errno));
    committed_ = true;
}

} // namespace vq::prepare
