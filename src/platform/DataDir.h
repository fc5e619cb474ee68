#pragma once
// Where the designer data (data/*.json) lives, found at run time so that an
// installed tree runs from anywhere.
#include <filesystem>
#include <string>

namespace Tarnwick::Platform {

// $TARNWICK_DATA_DIR when set; else the data folder of an installed tree
// (<prefix>/share/tarnwick/data beside <prefix>/bin); else, for a program of
// the build tree, the source tree's data folder. Found once per process.
const std::string& DataDir();

// The rule for a given executable and value of TARNWICK_DATA_DIR (null when
// unset). Without a match it names the installed location, so that errors
// say where the data was expected.
std::string FindDataDir(const std::filesystem::path& executable, const char* environment);

}  // namespace Tarnwick::Platform
