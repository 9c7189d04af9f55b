// Shared libraries, the platform layer's loader (see platform.h). A library in a folder is copied
// whole into memory of the program's own, checked there, and the loader is handed that copy: what
// was checked is what is loaded, whatever happens to the file meanwhile.
#include "engine/support/platform.h"

#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U // (kernels from 6.3: the memory file may be mapped to run)
#endif

namespace {

thread_local std::string t_libError;

// A library loaded from a folder: the memory file holding its bytes, by whose name the loader knows
// it, the file it was read from and what that file was then (a library loaded again from the same
// file, unchanged, is the one loaded: the loader's own rule for a file), and how many loads it has.
struct LoadedCopy {
    int fd;
    std::string path;
    uint64_t device, inode, size;
    int64_t changed, changedNs;
    int loads;
};
std::mutex g_loadedMutex;
std::map<void *, LoadedCopy> g_loaded; // by handle
// The memory files of libraries the loader kept after their last Platform_FreeLibrary: they stay
// open, so that no other library gets their names.
std::vector<int> g_kept;

// The most a library read from a folder may hold (its copy is kept in memory while it is loaded).
const uint64_t kMaxLibraryBytes = 256ull << 20;

// What this program is, as an ELF file says it.
#if __SIZEOF_POINTER__ == 8
const unsigned char kOwnClass = ELFCLASS64;
#else
const unsigned char kOwnClass = ELFCLASS32;
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const unsigned char kOwnByteOrder = ELFDATA2LSB;
#else
const unsigned char kOwnByteOrder = ELFDATA2MSB;
#endif
#if defined(__x86_64__)
const unsigned kOwnMachine = EM_X86_64;
#elif defined(__aarch64__)
const unsigned kOwnMachine = EM_AARCH64;
#elif defined(__i386__)
const unsigned kOwnMachine = EM_386;
#elif defined(__arm__)
const unsigned kOwnMachine = EM_ARM;
#elif defined(__riscv)
const unsigned kOwnMachine = EM_RISCV;
#elif defined(__powerpc64__)
const unsigned kOwnMachine = EM_PPC64;
#elif defined(__s390x__)
const unsigned kOwnMachine = EM_S390;
#else
#error "the ELF machine number of the processor this program is built for is missing here"
#endif

const char *MachineName(unsigned machine) {
    switch (machine) {
    case EM_386:
        return "x86 (32-bit)";
    case EM_X86_64:
        return "x86-64";
    case EM_ARM:
        return "ARM (32-bit)";
    case EM_AARCH64:
        return "ARM64";
    case EM_RISCV:
        return "RISC-V";
    case EM_PPC:
        return "PowerPC";
    case EM_PPC64:
        return "PowerPC 64";
    case EM_MIPS:
        return "MIPS";
    case EM_S390:
        return "IBM Z";
    default:
        return nullptr;
    }
}

std::string Said(const char *format, unsigned long long a = 0, unsigned long long b = 0) {
    char text[256];
    snprintf(text, sizeof text, format, a, b);
    return text;
}

// The end of `length` bytes from `offset`: false when it lies past what 64 bits hold.
bool EndOf(uint64_t offset, uint64_t length, uint64_t *end) {
    if (length > UINT64_MAX - offset) return false;
    *end = offset + length;
    return true;
}

// Why these bytes are no shared library this program can load whole, or "" when they are one: an
// ELF shared object of this program's class, byte order and machine whose program headers,
// segments, section headers and sections all lie within the bytes (a copy cut short announces more
// than it holds, wherever it was cut), with a segment to load and a dynamic section within it.
std::string ImageProblem(const unsigned char *bytes, uint64_t size) {
    if (size == 0) return "not a shared library: the file is empty";
    if (size < SELFMAG || memcmp(bytes, ELFMAG, SELFMAG) != 0) {
        if (size >= 2 && bytes[0] == 'M' && bytes[1] == 'Z')
            return "not a shared library of this system: a Windows library (DLL)";
        return "not a shared library: the file has no ELF header";
    }
    typedef ElfW(Ehdr) Header;
    // What is announced past the bytes the file holds makes it cut short, as long as a library
    // could hold it.
    auto cut = [size](uint64_t announced) {
        if (announced > kMaxLibraryBytes)
            return Said("a damaged library: its headers announce %llu bytes", announced);
        return Said("the library is cut short: the file holds %llu bytes, its headers announce %llu", size,
                    announced);
    };
    if (size <= EI_DATA) return cut(sizeof(Header));
    if (bytes[EI_CLASS] != kOwnClass) {
        if (bytes[EI_CLASS] == ELFCLASS32 || bytes[EI_CLASS] == ELFCLASS64)
            return Said("a %llu-bit library: this program is %llu-bit",
                        bytes[EI_CLASS] == ELFCLASS32 ? 32 : 64, kOwnClass == ELFCLASS32 ? 32 : 64);
        return Said("not a shared library: an ELF file of unknown class %llu", bytes[EI_CLASS]);
    }
    if (bytes[EI_DATA] != kOwnByteOrder) {
        if (bytes[EI_DATA] == ELFDATA2LSB || bytes[EI_DATA] == ELFDATA2MSB)
            return bytes[EI_DATA] == ELFDATA2MSB ? "a big-endian library: this program is little-endian"
                                                 : "a little-endian library: this program is big-endian";
        return Said("not a shared library: an ELF file of unknown byte order %llu", bytes[EI_DATA]);
    }
    if (size < sizeof(Header)) return cut(sizeof(Header));
    Header header;
    memcpy(&header, bytes, sizeof header);
    switch (header.e_type) {
    case ET_DYN:
        break;
    case ET_EXEC:
        return "not a shared library: a program";
    case ET_REL:
        return "not a shared library: an object file (.o)";
    case ET_CORE:
        return "not a shared library: a core dump";
    default:
        return Said("not a shared library: an ELF file of type %llu", header.e_type);
    }
    if (header.e_machine != kOwnMachine) {
        const char *theirs = MachineName(header.e_machine);
        std::string why = theirs
                              ? std::string("a library for another processor (") + theirs + ")"
                              : Said("a library for another processor (ELF machine %llu)", header.e_machine);
        return why + ": this program runs on " + MachineName(kOwnMachine);
    }

    // Where the headers say the rest lies; what cannot lie anywhere makes the library damaged.
    const std::string damaged = "a damaged library: ";
    typedef ElfW(Phdr) Segment;
    typedef ElfW(Shdr) Section;
    uint64_t announced = sizeof(Header), end = 0;
    if (header.e_phnum == 0 || header.e_phnum == PN_XNUM || header.e_phentsize != sizeof(Segment))
        return damaged + "its program headers cannot be read";
    if (!EndOf(header.e_phoff, (uint64_t)header.e_phnum * sizeof(Segment), &end))
        return damaged + "its program headers lie past any end";
    if (end > size) return cut(end);
    announced = std::max(announced, end);
    int loads = 0;
    std::vector<Segment> segments(header.e_phnum);
    const Segment *dynamic = nullptr;
    for (unsigned i = 0; i < header.e_phnum; i++) {
        Segment &s = segments[i];
        memcpy(&s, bytes + header.e_phoff + (uint64_t)i * sizeof(Segment), sizeof s);
        if (s.p_filesz > 0) {
            if (!EndOf(s.p_offset, s.p_filesz, &end)) return damaged + "a segment lies past any end";
            announced = std::max(announced, end);
        }
        if (s.p_type == PT_LOAD) {
            loads++;
            if (s.p_filesz > s.p_memsz) return damaged + "a segment holds more than it takes in memory";
        }
        if (s.p_type == PT_DYNAMIC) dynamic = &s;
    }
    if (header.e_shoff != 0) {
        if (header.e_shentsize != sizeof(Section)) return damaged + "its section headers cannot be read";
        uint64_t count = header.e_shnum;
        if (count == 0) {
            // (more sections than the header's field holds: section 0 holds their number)
            if (!EndOf(header.e_shoff, sizeof(Section), &end))
                return damaged + "its section headers lie past any end";
            if (end > size) return cut(std::max(announced, end));
            Section first;
            memcpy(&first, bytes + header.e_shoff, sizeof first);
            count = first.sh_size;
        }
        if (count > UINT64_MAX / sizeof(Section) || !EndOf(header.e_shoff, count * sizeof(Section), &end))
            return damaged + "its section headers lie past any end";
        if (end > size) return cut(std::max(announced, end));
        announced = std::max(announced, end);
        for (uint64_t i = 0; i < count; i++) {
            Section s;
            memcpy(&s, bytes + header.e_shoff + i * sizeof(Section), sizeof s);
            if (s.sh_type == SHT_NOBITS || s.sh_size == 0) continue;
            if (!EndOf(s.sh_offset, s.sh_size, &end)) return damaged + "a section lies past any end";
            announced = std::max(announced, end);
        }
    }
    if (announced > size) return cut(announced);
    if (loads == 0) return damaged + "it has no segment to load";
    if (!dynamic) return "not a shared library: it has no dynamic section";
    bool inside = false;
    for (const Segment &s : segments) {
        uint64_t loadEnd = 0, dynamicEnd = 0;
        inside = inside || (s.p_type == PT_LOAD && EndOf(s.p_vaddr, s.p_memsz, &loadEnd) &&
                            EndOf(dynamic->p_vaddr, dynamic->p_memsz, &dynamicEnd) &&
                            dynamic->p_vaddr >= s.p_vaddr && dynamicEnd <= loadEnd);
    }
    if (!inside) return damaged + "its dynamic section lies outside what it loads";
    return std::string();
}

// A memory file of the program's own named for the library (the loader may map it to run), or -1.
int MemoryFile(const char *path) {
    const char *slash = strrchr(path, '/');
    std::string name = slash ? slash + 1 : path;
    if (name.size() > 200) name.resize(200);
    int fd = memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING | MFD_EXEC);
    if (fd < 0 && errno == EINVAL) fd = memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    return fd;
}

// Copies what the open file holds into a memory file that nothing can change afterwards (sealed
// against writes, growing and shrinking) and checks it: the memory file, or -1 with the reason.
int CheckedCopy(int in, const char *path, std::string *why) {
    const int copy = MemoryFile(path);
    if (copy < 0) {
        *why = std::string("cannot hold a copy of the library: ") + strerror(errno);
        return -1;
    }
    uint64_t total = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *why = strerror(errno);
            close(copy);
            return -1;
        }
        if (got == 0) break;
        total += (uint64_t)got;
        if (total > kMaxLibraryBytes) {
            *why = Said("more than %llu MB, too large for a library", kMaxLibraryBytes >> 20);
            close(copy);
            return -1;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(copy, buffer + done, (size_t)(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                *why =
                    std::string("cannot hold a copy of the library: ") + strerror(put < 0 ? errno : ENOSPC);
                close(copy);
                return -1;
            }
            done += put;
        }
    }
    if (fcntl(copy, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        *why = std::string("cannot hold a copy of the library: ") + strerror(errno);
        close(copy);
        return -1;
    }
    const void *bytes = total ? mmap(nullptr, (size_t)total, PROT_READ, MAP_PRIVATE, copy, 0) : nullptr;
    if (bytes == MAP_FAILED) {
        *why = std::string("cannot hold a copy of the library: ") + strerror(errno);
        close(copy);
        return -1;
    }
    *why = ImageProblem(static_cast<const unsigned char *>(bytes), total);
    if (bytes) munmap(const_cast<void *>(bytes), (size_t)total);
    if (!why->empty()) {
        close(copy);
        return -1;
    }
    return copy;
}

// The loader's name of a memory file of ours.
std::string OpenName(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// The loader's reason with the library's own name wherever it says the name of the copy.
std::string NamedAsTheFile(std::string why, int fd, const std::string &file) {
    const std::string opened = OpenName(fd);
    for (size_t at = why.find(opened); at != std::string::npos; at = why.find(opened, at + file.size()))
        why.replace(at, opened.size(), file);
    return why;
}

} // namespace

void *Platform_LoadLibrary(const char *path) {
    if (!path || !path[0]) {
        t_libError = "no library name";
        return nullptr;
    }
    if (!strchr(path, '/') && !strchr(path, '\\')) {
        // a library of the system, which the loader finds on its own search path
        void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        const char *e = h ? nullptr : dlerror();
        t_libError = h ? "" : e ? e : "cannot load library";
        return h;
    }
    // A library in a folder is read as every file is: opened without waiting, only when it is a
    // regular file (a FIFO put there would stop the loader for good). Its bytes are copied and
    // checked, and the loader is handed the copy: a file cut short (an interrupted copy), swapped
    // or cut at its name meanwhile can never make it read past an end.
    const int in = Platform_OpenForReading(path, nullptr);
    if (in < 0) {
        t_libError = std::string(path) + ": cannot open shared object file: " + Platform_FileError();
        return nullptr;
    }
    struct stat st;
    if (fstat(in, &st) != 0) {
        t_libError = std::string(path) + ": " + strerror(errno);
        close(in);
        return nullptr;
    }
    char resolved[4096];
    const std::string file = Platform_ResolvePath(path, resolved, sizeof resolved) ? resolved : path;
    LoadedCopy loaded{-1,
                      file,
                      (uint64_t)st.st_dev,
                      (uint64_t)st.st_ino,
                      (uint64_t)st.st_size,
                      (int64_t)st.st_mtim.tv_sec,
                      (int64_t)st.st_mtim.tv_nsec,
                      1};
    // The same file, unchanged, loaded before and still loaded: its copy, under a name of its own
    // for this load (the loader finds the library it has by the copy's identity).
    int copy = -1;
    {
        std::lock_guard<std::mutex> lock(g_loadedMutex);
        for (const auto &[handle, l] : g_loaded) {
            (void)handle;
            if (l.device == loaded.device && l.inode == loaded.inode && l.size == loaded.size &&
                l.changed == loaded.changed && l.changedNs == loaded.changedNs) {
                copy = fcntl(l.fd, F_DUPFD_CLOEXEC, 0);
                break;
            }
        }
    }
    std::string why;
    const bool again = copy >= 0;
    if (!again) copy = CheckedCopy(in, path, &why);
    close(in);
    if (copy < 0) {
        t_libError = std::string(path) + ": " + why;
        return nullptr;
    }
    const std::string opened = OpenName(copy);
    void *h = dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        // the loader's reason, with the library's own name for the copy's
        const char *e = dlerror();
        t_libError = NamedAsTheFile(e ? e : "cannot load library", copy, path);
        close(copy);
        return nullptr;
    }
    t_libError.clear();
    std::lock_guard<std::mutex> lock(g_loadedMutex);
    auto found = g_loaded.find(h);
    if (found != g_loaded.end()) {
        // a library loaded already (the loader knows it by its first copy's name)
        found->second.loads++;
        close(copy);
    } else {
        loaded.fd = copy;
        g_loaded.emplace(h, loaded);
    }
    return h;
}

void *Platform_GetProc(void *library, const char *name) {
    if (!library || !name) return nullptr;
    dlerror();
    void *p = dlsym(library, name);
    if (!p) {
        const char *e = dlerror();
        t_libError = e ? e : "symbol not found";
        // (the loader names a library of a folder by its copy's name: the user knows the file's)
        std::lock_guard<std::mutex> lock(g_loadedMutex);
        auto found = g_loaded.find(library);
        if (found != g_loaded.end())
            t_libError = NamedAsTheFile(t_libError, found->second.fd, found->second.path);
    }
    return p;
}

void Platform_FreeLibrary(void *library) {
    if (!library) return;
    dlclose(library);
    std::lock_guard<std::mutex> lock(g_loadedMutex);
    auto found = g_loaded.find(library);
    if (found == g_loaded.end() || --found->second.loads > 0) return;
    const int fd = found->second.fd;
    g_loaded.erase(found);
    // The loader may keep a library it was asked to unload: its copy stays open then.
    const std::string name = OpenName(fd);
    if (void *still = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(still);
        g_kept.push_back(fd);
        return;
    }
    close(fd);
}

const char *Platform_LibraryError(void) {
    return t_libError.c_str();
}

const char *Platform_LibraryFile(void *library) {
    if (!library) return "";
    {
        std::lock_guard<std::mutex> lock(g_loadedMutex);
        auto found = g_loaded.find(library);
        if (found != g_loaded.end()) return found->second.path.c_str();
    }
    struct link_map *map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) return map->l_name;
    return "";
}
