// Who may do what with a file, for the tests of what a replaced file keeps: its access list (the
// system.posix_acl_access attribute, set and read here in its own bytes, so that no tool of the
// system is needed), its owner, group and permission bits, as one text to compare before and after.
#pragma once

#include <string>

namespace tkt {

// Sets the access list of the file or folder at path from its text, entries as `getfacl` writes
// them, separated by spaces: "user::rw- user:1:rw- group::--- mask::rw- other::---" (users and
// groups by number). With `folderDefault`, the folder's default list (what a new file made in it
// takes). False with errno set when it cannot be (ENOTSUP: the file system keeps no access lists;
// EINVAL: the text is no list).
bool SetAccessList(const std::string &path, const std::string &text, bool folderDefault = false);
// The access list of the file at path in the same text (entries in the system's order), or ""
// when it has none.
std::string AccessList(const std::string &path);
// Whether files in the folder can carry an access list (a file made there to ask is removed).
bool FolderTakesAccessLists(const std::string &folder);
// "mode 4755 uid 0 gid 0" and, when the file has an access list, " acl <its text>": what the file at
// path (a link there followed) lets whom do; "missing" when nothing is there.
std::string AccessOf(const std::string &path);

} // namespace tkt
