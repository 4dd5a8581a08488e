#pragma once
// The user's folders as the desktop names them, without Qt, so the neural process and the program find
// the same working folder. The documents folder follows the XDG rules that Qt's
// QStandardPaths::DocumentsLocation follows: XDG_DOCUMENTS_DIR from $XDG_CONFIG_HOME/user-dirs.dirs
// (default ~/.config/user-dirs.dirs), else ~/Documents.
#include <filesystem>
#include <string>

namespace UserFolders {

// The user's documents folder, created when missing. Empty when neither it nor the home folder exists.
std::filesystem::path Documents();

// The per-user working folder of the program and the neural process: <documents>/RerudUruvi/<sub>,
// each level created when missing. Falls back to the home folder when there is no documents folder.
std::filesystem::path Working(const std::string& sub);

} // namespace UserFolders
