#pragma once

#include <sys/types.h>

#include <filesystem>

#include "Platform/Logger.h"

namespace quillmere {

// The store's general logger (category "general").
const Logger& storeLog();

// File helpers of the history store. Failures of removal and creation throw
// StoreError::io with a whole sentence; permission failures are only logged.

// What is at a path, links not followed: nothing, a regular file, or
// anything else (a link, a directory, a FIFO, a socket, a device).
enum class EntryKind { missing, regularFile, other };
EntryKind entryKind(const std::filesystem::path& path);

// Removes the entry when there is one: a link itself, never its target; a
// directory only when it is empty.
void removeItemIfPresent(const std::filesystem::path& path);
// Creates the directory and its missing parents, each 0700. An existing
// directory is no failure.
void createPrivateDirectory(const std::filesystem::path& path);
// Sets the permission bits of a regular file or a directory, through a
// descriptor of that entry itself. A link is never followed, and a FIFO or a
// device is left alone.
void restrictPermissions(const std::filesystem::path& path, mode_t mode);
// 0700 for the directory. Linux has no per-directory "exclude from backup"
// mark, so there is nothing more to set here.
void protectDirectory(const std::filesystem::path& path);

}  // namespace quillmere
