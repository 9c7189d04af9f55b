/*
 * Translates access lists between text and the bytes of the system's attributes, with one tag
 * table serving both directions. SetAccessList parses the whole text before it touches the file,
 * so a malformed entry found on the way leaves the old list in place. AccessList reads the entries
 * back in stored order, and AccessOf adds them to the mode and owners for comparison.
 */
#include "tests/common/file_access.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

namespace tkt {

namespace {

// The bytes of an access list: a version word (2), then one entry of 8 bytes each (tag, rights,
// id; little-endian), in the order of their tags and ids.
const uint32_t kVersion = 2;
// Fills the id field of entries that name nobody, such as the owner's or the mask.
const uint32_t kNoId = 0xFFFFFFFFu;
struct Tag {
    uint16_t value;
    const char *word;
    bool named; // the entry names a user or a group
};
const Tag kTags[] = {{0x01, "user", false}, {0x02, "user", true},  {0x04, "group", false},
                     {0x08, "group", true}, {0x10, "mask", false}, {0x20, "other", false}};

struct Entry {
    uint16_t tag, rights;
    uint32_t id;
};

void Put16(std::string &out, uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}
void Put32(std::string &out, uint32_t v) {
    for (int i = 0; i < 4; i++)
        out += char((v >> (8 * i)) & 0xFF);
}

} // namespace

bool SetAccessList(const std::string &path, const std::string &text, bool folderDefault) {
    std::vector<Entry> entries;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        // kind:id:rwx
        const size_t a = word.find(':'), b = word.rfind(':');
        // The first and last colon must differ and three characters must follow the last:
        // "user::rw-" has them at 4 and 5, while "user:rw-" has only one and is refused.
        if (a == std::string::npos || a == b || word.size() - b - 1 != 3) {
            errno = EINVAL;
            return false;
        }
        const std::string kind = word.substr(0, a), id = word.substr(a + 1, b - a - 1),
                          r = word.substr(b + 1);
        const Tag *tag = nullptr;
        // "user" and "group" each stand twice in the table, so the id decides: "user::rw-" finds
        // 0x01, "user:1:r--" finds 0x02, and "mask:1:r--" finds nothing.
        for (const Tag &t : kTags)
            if (kind == t.word && t.named == !id.empty()) tag = &t;
        if (!tag) {
            errno = EINVAL;
            return false;
        }
        uint16_t rights = 0;
        // Each letter counts only in its own place, worth 4, 2 and 1: "rw-" gives 6, and "wr-" is
        // refused.
        for (int i = 0; i < 3; i++) {
            if (r[i] == "rwx"[i])
                rights |= uint16_t(4 >> i);
            else if (r[i] != '-') {
                errno = EINVAL;
                return false;
            }
        }
        entries.push_back({tag->value, rights, id.empty() ? kNoId : (uint32_t)std::stoul(id)});
    }
    // The kernel refuses a list whose tags are out of order, so the text may give its entries in
    // any order.
    std::sort(entries.begin(), entries.end(),
              [](const Entry &x, const Entry &y) { return x.tag != y.tag ? x.tag < y.tag : x.id < y.id; });
    std::string bytes;
    Put32(bytes, kVersion);
    for (const Entry &e : entries) {
        Put16(bytes, e.tag);
        Put16(bytes, e.rights);
        Put32(bytes, e.id);
    }
    const char *name = folderDefault ? "system.posix_acl_default" : "system.posix_acl_access";
    return setxattr(path.c_str(), name, bytes.data(), bytes.size(), 0) == 0;
}

std::string AccessList(const std::string &path) {
    unsigned char bytes[4096];
    const ssize_t n = getxattr(path.c_str(), "system.posix_acl_access", bytes, sizeof bytes);
    // A failed read returns -1, so a missing file and a file without a list both give the empty
    // text.
    if (n < 4) return "";
    std::string text;
    // Entries start after the 4-byte version word; a trailing piece shorter than 8 bytes is
    // ignored.
    for (ssize_t at = 4; at + 8 <= n; at += 8) {
        const uint16_t tag = uint16_t(bytes[at] | bytes[at + 1] << 8);
        const uint16_t rights = uint16_t(bytes[at + 2] | bytes[at + 3] << 8);
        const uint32_t id = uint32_t(bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16) |
                            uint32_t(bytes[at + 7]) << 24;
        const Tag *found = nullptr;
        for (const Tag &t : kTags)
            if (t.value == tag) found = &t;
        if (!text.empty()) text += ' ';
        // Only named entries show their id, so the filler id of the others never reaches the text;
        // an unknown tag shows as "?".
        text += std::string(found ? found->word : "?") + ":" +
                (found && found->named ? std::to_string(id) : std::string()) + ":";
        for (int i = 0; i < 3; i++)
            text += (rights & (4 >> i)) ? "rwx"[i] : '-';
    }
    return text;
}

bool FolderTakesAccessLists(const std::string &folder) {
    const std::string probe = folder + "/.access-list-probe";
    FILE *f = std::fopen(probe.c_str(), "w");
    if (!f) return false;
    std::fclose(f);
    // The entry for user 1 asks for more than the permission bits can express, so the file system
    // has to store a real list.
    const bool takes = SetAccessList(probe, "user::rw- user:1:r-- group::--- mask::r-- other::---");
    unlink(probe.c_str());
    return takes;
}

std::string AccessOf(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "missing";
    char text[64];
    // The mask 07777 keeps the set-id and sticky bits but drops the file type.
    std::snprintf(text, sizeof text, "mode %04o uid %u gid %u", unsigned(st.st_mode & 07777),
                  unsigned(st.st_uid), unsigned(st.st_gid));
    const std::string list = AccessList(path);
    return list.empty() ? std::string(text) : std::string(text) + " acl " + list;
}

} // namespace tkt
