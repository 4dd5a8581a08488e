#pragma once
// UTF-16 <-> UTF-8 for paths: the container's interface speaks UTF-16, the file system UTF-8.
#include <string>

std::string PathToUtf8(const std::u16string& path);
std::u16string PathFromUtf8(const std::string& path);
