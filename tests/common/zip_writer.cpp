/*
 * Passes each in-memory member through minizip's open, write and close calls in list order,
 * gathering the results in one flag.
 */
#include "tests/common/zip_writer.h"

#include <zip.h>

#include <cstring>

namespace tkt {

bool WriteZip(const std::string &path, const std::vector<std::pair<std::string, std::string>> &members) {
    zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf) return false;
    bool ok = true;
    for (const auto &m : members) {
        zip_fileinfo zi;
        std::memset(&zi, 0, sizeof zi);
        // After one failure `ok` short-circuits these calls for every later member.
        ok = ok &&
             zipOpenNewFileInZip(zf, m.first.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION) == ZIP_OK &&
             zipWriteInFileInZip(zf, m.second.data(), (unsigned)m.second.size()) == ZIP_OK &&
             zipCloseFileInZip(zf) == ZIP_OK;
    }
    // zipClose stands first so that it runs, and releases the handle, even when `ok` is already
    // false.
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

} // namespace tkt
