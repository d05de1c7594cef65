#pragma once

#include <windows.h>

#include <optional>
#include <span>

#include "platform/file_system.h"

namespace de103::platform {

// The file that an open handle is: its volume's serial number (the 32-bit one that
// GetFileInformationByHandle gives) and its index on the volume (the low 64 bits of its file
// id, which are that index on NTFS and under wine). nullopt for a handle that is no disk file
// (a pipe, a console); a disk file whose identity no way below reads whole is said to be one
// whose inode alone, or nothing, is known (IdentityPart), never no file: a check of the same
// file then errs on the side of the same, instead of being passed over.
std::optional<FileId> file_id_of(HANDLE handle);

// The ways of reading it, each nullopt where it fails: GetFileInformationByHandle, which a
// handle that wine made of a Unix descriptor (a redirection of a Unix shell) refuses; the file
// id with the volume's serial number from GetVolumeInformationByHandleW; and the handle's final
// path name, opened anew and read the first way.
std::optional<FileId> id_by_file_information(HANDLE handle);
std::optional<FileId> id_by_file_id(HANDLE handle);
std::optional<FileId> id_by_final_path(HANDLE handle);
// The file id alone, for a handle whose volume cannot be read (IdentityPart::inode).
std::optional<FileId> index_by_file_id(HANDLE handle);

using IdentityWay = std::optional<FileId> (*)(HANDLE);

// The first of `ways` that reads the identity whole; else the first of `partial_ways` that reads
// a part of it; else a file of which nothing is known.
FileId first_identity(HANDLE handle, std::span<const IdentityWay> ways,
                      std::span<const IdentityWay> partial_ways);

}  // namespace de103::platform
