#pragma once
// Why writing a file failed, in the words a person needs: "disk full", "permission denied", "folder
// missing"; any other error number in the system's own words.
#include <string>

std::string WriteFailureReason(int errorNumber);
