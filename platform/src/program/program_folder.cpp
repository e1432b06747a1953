// Whether the program can run from the folder it lies in: every file of its
// own is named by a Windows-shaped path below that folder, which must reach
// the same folder on this system.
#include <string>

#include "kxp/program.h"

namespace kxp {

std::string ProgramFolderRefusal() {
  const std::string path = ProgramPath();
  if (path.empty())
    return "This program cannot tell which folder it lies in: the system gives no path for it (it gives none "
           "longer than " +
           std::to_string(kLongestPath) + " bytes). Start it from a folder with a shorter path.";
  const std::size_t cut = path.find_last_of('/');
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  const std::string head = name + " cannot run from its folder\n" + folder + "\n";
  if (folder.size() > kLongestProgramFolder)
    return head + "The folder's path is " + std::to_string(folder.size()) + " bytes long; the longest " + name +
           " runs from is " + std::to_string(kLongestProgramFolder) +
           " bytes, so that the full path of every file in it stays within the system's " +
           std::to_string(kLongestPath) + ". Move it to a folder with a shorter path.";
  std::size_t from = 0;
  while (from < path.size()) {
    std::size_t to = path.find('/', from);
    if (to == std::string::npos) to = path.size();
    const std::string component = path.substr(from, to - from);
    if (component.find('\\') != std::string::npos)
      return head + "The name \"" + component + "\" in its path holds a backslash, which " + name +
             " reads as a separator between two folders. Rename it.";
    from = to + 1;
  }
  return std::string();
}

}  // namespace kxp
