#pragma once

#include <sys/types.h>

#include <filesystem>

#include "Platform/Logger.h"

namespace quillmere {

// The store's general logger (category "general").
const Logger& storeLog();

// File helpers of the history store. Failures of removal and creation throw
// StoreError::io with a whole sentence; permission failures are only logged.

// Removes the file when it exists.
void removeItemIfPresent(const std::filesystem::path& path);
// Creates the directory and its missing parents, each 0700. An existing
// directory is no failure.
void createPrivateDirectory(const std::filesystem::path& path);
// Sets the file's permission bits when it exists.
void restrictPermissions(const std::filesystem::path& path, mode_t mode);
// 0700 for the directory. Linux has no per-directory "exclude from backup"
// mark, so there is nothing more to set here.
void protectDirectory(const std::filesystem::path& path);

}  // namespace quillmere
