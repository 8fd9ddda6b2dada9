// The files a test finds in a folder it made.
#ifndef ZARVEL_TESTS_SUPPORT_FOLDER_H_
#define ZARVEL_TESTS_SUPPORT_FOLDER_H_

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zarvel::testing {

// The names of the entries of `folder`, sorted.
inline std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zarvel::testing

#endif  // ZARVEL_TESTS_SUPPORT_FOLDER_H_
