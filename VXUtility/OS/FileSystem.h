#pragma once
// Folder creation with every missing parent.

#include <string>
#include <sys/types.h>

// Creates the folder and its missing parents; each failure writes an assertion
// record and gives false. Paths of 256 characters or more are refused.
// `mode` applies to the folders created here (before the umask).
bool createDirectoryRecursive(const wchar_t* path, mode_t mode = 0777);
bool createDirectoryRecursive(const std::wstring& path, mode_t mode = 0777);

// Creates the folder and its missing parents without a record for single
// failures; true when the folder exists afterwards. An absent path or one too
// long (259 bytes with its separator) gives false.
bool createDirectoryA(const char* path, mode_t mode = 0777);
bool createDirectoryA(const std::string& path, mode_t mode = 0777);

// True when the path names an existing folder.
bool isDirectoryA(const char* path);
